/*
 * Builds the labels, buttons, pills, cards, banner and choice dialog that the sign-in screens
 * share, and moves those screens on the navigator. Texts go through plainLabel, which gives a
 * label either a style sheet of its own or just a font and palette, depending on what styles it
 * from above. The widgets are created with the caller's parent, which owns them. Work that waits
 * on a dialog or a pushed page runs in coroutines, which take their arguments by value and hold
 * what may disappear meanwhile through QPointer.
 */
#include "features/auth/presentation/sign_in_widgets.h"
#include "core/widgets/accessible_names.h"

#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "core/theme/velmora_3d_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/visibility.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Whether a style sheet above styles the label by its name, or by where it sits (the theme colours
// the labels of dialogs and message bars). Such a label keeps a style sheet of its own, so that its
// declarations and the styled ones combine as they always have.
bool styledBySheets(const QWidget* parent, const QString& objectName) {
    // This is a substring test, so a rule for "QLabel#cardTitle" also counts for a label named
    // "card". Such a match only costs that label a style sheet of its own.
    const QString byName = QStringLiteral("QLabel#") + objectName;
    // The walk starts at the parent because the label has no sheet yet. With a null parent only
    // the application's sheet below is looked at.
    for (const QWidget* w = parent; w; w = w->parentWidget()) {
        if (qobject_cast<const QDialog*>(w) || w->property("messageBar").toBool()) return true;
        if (!objectName.isEmpty() && w->styleSheet().contains(byName)) return true;
    }
    // Without the check for an empty name, the search text would be the bare "QLabel#" and match a
    // rule for any named label.
    return !objectName.isEmpty() && qApp->styleSheet().contains(byName);
}

// A plain-text label that remembers its height for each width and its minimum size. Layouts
// ask for both again and again while they settle (and again after every style change), and each
// answer of QLabel is a full text layout. The answers belong to the text, font and margins they
// were worked out for.
class PlainLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        // Must run before the lookup: the setters of QLabel do not tell this class about a change,
        // so stale heights are only noticed here.
        checkState();
        const auto known = heights_.constFind(width);
        if (known != heights_.constEnd()) return known.value();
        const int height = QLabel::heightForWidth(width);
        // Keeps the table small while a window is being resized: it holds at most 33 widths, and
        // the next new width empties it and starts again.
        if (heights_.size() > 32) heights_.clear();
        heights_.insert(width, height);
        return height;
    }

    QSize minimumSizeHint() const override {
        checkState();
        // An invalid size means "not worked out yet"; checkState puts it back to that after a
        // change.
        if (!minimum_.isValid()) minimum_ = QLabel::minimumSizeHint();
        return minimum_;
    }

private:
    // Everything the remembered sizes are taken to depend on. If a label starts to use another
    // property that changes its layout, add it here, or old sizes will be returned after it
    // changes.
    struct State {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        bool wrap = false;
        Qt::Alignment alignment;
        bool operator==(const State&) const = default;
    };

    void checkState() const {
        // The values are matched to the members of State by position, so both lists must keep the
        // same order.
        State now{text(), font(), contentsMargins(), margin(), indent(), wordWrap(), alignment()};
        if (state_ && *state_ == now) return;
        state_ = std::move(now);
        heights_.clear();
        minimum_ = QSize();
    }

    // Mutable because the layouts ask through const methods, which still have to fill and empty
    // these.
    mutable std::optional<State> state_;
    mutable QHash<int, int> heights_;
    mutable QSize minimum_;
};

}  // namespace

namespace SignInUi {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName, int pixelSize, int weight,
                   const QColor& color, bool wrap) {
    auto* label = new PlainLabel(parent);
    // Set before the text, so that markup in a server message appears as typed characters and is
    // at no point read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    if (styledBySheets(parent, objectName)) {
        // Fonts and colours from a style sheet win over setFont and setPalette, so under such a
        // sheet the label has to state its looks the same way.
        QString css = QStringLiteral("font-size: %1px; font-weight: %2; background: transparent;").arg(pixelSize).arg(weight);
        if (color.isValid()) css += QStringLiteral(" color: %1;").arg(color.name(QColor::HexArgb));
        label->setStyleSheet(css);
        return label;
    }
    // A style sheet of its own would be parsed and matched for this one label; the font and the
    // palette give the same looks for nothing.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    // Font weights use the 100 to 900 scale of CSS, so 600 gives the same weight here as in the
    // style sheet branch.
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    // The default colour is invalid, which leaves the label with the colour it inherits.
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

QLabel* fieldCaption(const QString& text, QWidget* parent, const QString& objectName) {
    return plainLabel(text, parent, objectName, 13, 600, QColor(0xFF1E293B), false);
}

QPushButton* flatButton(const QString& text, const char* variant, QWidget* parent, const QString& objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Style sheets select on this, as in QPushButton[variant="text"]. It is set before the button
    // is first shown, so no repolish is needed.
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void addLeadingIcon(QLineEdit* field, QStringView icon, const QColor& color) {
    AccessibleNames::addDecoration(field, MaterialIcons::icon(icon, color, 20));
}

// The field's echo mode is the only state: each click reads it, flips it and sets icon and tooltip
// to match. The action starts as "Show password", so the field should already be masked when this
// is called.
QAction* addVisibilityToggle(QLineEdit* field, const QString& objectName, const QColor& color) {
    auto* action = field->addAction(MaterialIcons::icon(u"visibility", color, 20), QLineEdit::TrailingPosition);
    action->setObjectName(objectName);
    action->setToolTip(QStringLiteral("Show password"));
    QPointer<QLineEdit> guard(field);
    QObject::connect(action, &QAction::triggered, field, [guard, action, color] {
        if (!guard) return;
        // This is the state before the click: a masked field turns readable, and the action then
        // offers to hide the text again.
        const bool hidden = guard->echoMode() == QLineEdit::Password;
        guard->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        action->setIcon(MaterialIcons::icon(hidden ? u"visibility_off" : u"visibility", color, 20));
        action->setToolTip(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    });
    return action;
}

QWidget* pill(const QString& text, std::optional<QStringView> icon, const QColor& foreground, const QColor& background,
              QWidget* parent, const QString& objectName, int pixelSize) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName.isEmpty() ? QStringLiteral("pill") : objectName);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    // Qt draws no rounding at all when a radius exceeds half the height, so the height is fixed.
    const int height = pixelSize + 14;
    frame->setFixedHeight(height);
    // The sheet selects by object name, so the border radius and background stay off the labels
    // inside. A pixel size of 12 gives height 26 and radius 13; 11 gives height 25 and, by integer
    // division, radius 12, which is still within half the height.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                             .arg(frame->objectName(), background.name(QColor::HexArgb))
                             .arg(height / 2));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(6);
    if (icon) row->addWidget(MaterialIcons::label(*icon, foreground, pixelSize + 3, frame));
    row->addWidget(plainLabel(text, frame, {}, pixelSize, 700, foreground, false));
    // Maximum keeps the pill from being stretched wider than its content.
    frame->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return frame;
}

QFrame* card(QWidget* parent, const QString& objectName, int radius) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFFFFF; border: 1px solid #E2E8F0; border-radius: %2px; }")
                             .arg(objectName)
                             .arg(radius));
    // Takes the same radius as the style sheet, so that the corners of shadow and card agree.
    new BoxShadowCaster(frame, Care3DShadows::cardMd, radius, BoxShadowCaster::Fill::Opaque);
    return frame;
}

void reportStepFailure(std::exception_ptr) { qWarning("A sign-in step could not be handled."); }

ErrorBanner::ErrorBanner(QWidget* parent, const QString& objectName) : QFrame(parent) {
    // The name must be final here: setMessage later builds the style sheet's selector and the text
    // label's name from it.
    setObjectName(objectName);
    hide();
}

// text_ also tells whether the banner is built, so later messages only replace the text.
// Visibility follows whether there is a message at all: an empty string still shows the box, and
// nullopt hides it.
void ErrorBanner::setMessage(const std::optional<QString>& message) {
    // Most screens open without an error: the banner's style sheet and children wait for one.
    if (!text_ && message) {
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("QFrame#%1 { background: #FEF2F2; border: 1px solid #FECACA; border-radius: 12px; }")
                          .arg(objectName()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto* icon = MaterialIcons::label(u"error", QColor(0xFFDC2626), 20, this);
        row->addWidget(icon, 0, Qt::AlignTop);
        text_ = plainLabel(QString(), this, objectName() + QStringLiteral("Text"), 13, 500, QColor(0xFF991B1B));
        row->addWidget(text_, 1);
    }
    if (text_) text_->setText(message.value_or(QString()));
    setShown(this, message.has_value());
}

// The choice is taken by value because the coroutine still needs it after the caller's own copy
// may be gone.
QCoro::Task<bool> askChoice(QWidget* parent, ChoiceDialog choice) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(choice.objectName);
    dialog->setWindowTitle(choice.title);
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    titleRow->addWidget(MaterialIcons::label(choice.icon, QColor(0xFFDC2626), 26, dialog));
    titleRow->addWidget(plainLabel(choice.title, dialog, choice.titleName, 20, 700, QColor(0xFF102A43), false), 1);
    layout->addLayout(titleRow);
    layout->addWidget(plainLabel(choice.message, dialog, choice.messageName, 14, 400, QColor(0xFF334155)));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    // The addresses tell the two buttons apart. Looks and outcome are independent: the text button
    // may be the one that accepts.
    for (const DialogChoice* c : {&choice.textButton, &choice.filledButton}) {
        auto* button = new QPushButton(c->text, dialog);
        button->setObjectName(c->objectName);
        if (c == &choice.textButton) button->setProperty("variant", "text");
        // The filled button is the main action: it has the focus and answers Return.
        if (c == &choice.filledButton) button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, dialog, c->accepts ? &QDialog::accept : &QDialog::reject);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    const int result = co_await openDialog(dialog);
    // The dialog is a child of the parent and may have been deleted with it during the wait; the
    // QPointer is null then.
    if (dialog) dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

void leaveAfterSignIn(QWidget* screen) {
    Navigator* nav = Navigator::of(screen);
    if (!nav) return;
    if (nav->canPop()) {
        nav->pop();
    } else {
        nav->popToRoot();
    }
}

namespace {
// The route name is copied into the coroutine, since the reference given to pushPage may not
// outlive that call.
QCoro::Task<void> pushAndForget(QPointer<Navigator> nav, QWidget* page, QString routeName) {
    if (!nav) co_return;
    co_await nav->push(page, routeName);
}
}  // namespace

void pushPage(QWidget* from, QWidget* page, const QString& routeName) {
    Navigator* nav = Navigator::of(from);
    if (!nav) {
        // The page is handed over by the caller, so it is deleted here when there is no navigator
        // to take it.
        delete page;
        return;
    }
    fireAndForget(pushAndForget(nav, page, routeName));
}

void closePage(QWidget* page) {
    if (Navigator* nav = Navigator::of(page)) nav->popPage(page);
}

}  // namespace SignInUi
