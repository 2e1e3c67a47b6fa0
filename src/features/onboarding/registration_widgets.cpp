/*
 * Builds the form parts of the registration pages and checks their input. Text and pick fields
 * pass through the same steps: an edit is named and given its icon, then set between a caption and
 * a hidden error line. Choice boxes keep three things per row, the short text, the long text and
 * the value, and are read and set by value. FormChecks later fills the error lines and moves the
 * focus to the first failing field. The returned structs hold plain pointers; the widgets belong
 * to their Qt parents.
 */
#include "features/onboarding/registration_widgets.h"
#include "core/widgets/accessible_names.h"

#include "core/theme/app_theme.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace RegistrationUi {

namespace {

// The Material Icons name of each symbol.
QStringView glyphName(Glyph g) {
    // There is no default branch, so a compiler that checks enum switches can warn when a new
    // symbol has no name here.
    switch (g) {
    case Glyph::Upload: return u"upload";
    case Glyph::Camera: return u"photo_camera";
    case Glyph::AddPhoto: return u"add_photo_alternate";
    case Glyph::Delete: return u"delete";
    case Glyph::Storefront: return u"storefront";
    case Glyph::Send: return u"send";
    case Glyph::Check: return u"check";
    case Glyph::Work: return u"work";
    case Glyph::Info: return u"info";
    case Glyph::Number: return u"tag";
    }
    return {};
}

// The open list of a choice box draws each row's long text; the closed box shows the display
// text, the short one.
class LongTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call comes first because it fills in the text from the display role, which would
    // overwrite the long one. A row without a long text keeps its short text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString text = index.data(Qt::UserRole + 1).toString();
        if (!text.isEmpty()) option->text = text;
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base measures through initStyleOption, so the width fits the long text. The height
        // is raised to at least 36: a 22 pixel row becomes 36, a 40 pixel row stays 40.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 36));
        return size;
    }
};

}  // namespace

QIcon glyph(Glyph g, const QColor& color, int size) { return MaterialIcons::icon(glyphName(g), color, size); }

QLabel* glyphLabel(Glyph g, const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(MaterialIcons::pixmap(glyphName(g), color, size, parent ? parent->devicePixelRatioF() : 0));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QColor tint(const QColor& c, qreal opacity) {
    QColor out = c;
    out.setAlphaF(opacity);
    return out;
}

QLabel* label(const QString& text, QWidget* parent, const QString& objectName, int pixelSize, int weight, const QColor& color,
              bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    // Plain text keeps Qt from guessing the format, so a caption or message holding "<b>" shows
    // those characters.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    l->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3; background: transparent;")
                         .arg(pixelSize)
                         .arg(weight)
                         .arg(css(color)));
    return l;
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The Ignored policy, with the zero minimum width below, lets the layout set the width.
    // Otherwise a long text would push the form wider, and each shortened text would alter the
    // label's own size request.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Shortens from full_ and not from the label's current text, so widening the label brings the cut
// words back. text() may therefore return the shortened form.
void ElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }

SectionCard sectionCard(QWidget* parent, const QString& objectName, const QString& title, const QString& subtitle,
                        const QIcon& icon, const QColor& accent) {
    SectionCard out;
    out.card = new QFrame(parent);
    out.card->setObjectName(objectName);
    out.card->setProperty("stepCard", true);
    out.card->setAttribute(Qt::WA_StyledBackground, true);
    auto* col = new QVBoxLayout(out.card);
    col->setContentsMargins(20, 18, 20, 20);
    col->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    auto* iconLabel = new QLabel(out.card);
    iconLabel->setPixmap(icon.pixmap(24, 24));
    iconLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    head->addWidget(iconLabel, 0, Qt::AlignTop);
    out.title = label(title, out.card, objectName + QStringLiteral("Title"), 17, 800, QColor(0xFF0F172A));
    head->addWidget(out.title, 1);
    out.completed = MaterialIcons::label(u"check_circle", QColor(0xFF16A34A), 24, out.card);
    out.completed->setObjectName(objectName + QStringLiteral("Completed"));
    out.completed->hide();
    head->addWidget(out.completed, 0, Qt::AlignTop);
    col->addLayout(head);
    out.subtitle = label(subtitle, out.card, objectName + QStringLiteral("Subtitle"), 13, 400, QColor(0xFF64748B));
    col->addWidget(out.subtitle);
    col->addSpacing(10);
    out.body = new QVBoxLayout();
    out.body->setSpacing(12);
    col->addLayout(out.body);
    Q_UNUSED(accent);
    return out;
}

// Takes over the input by moving it into the new block. The caption's name is built from the
// error's: "cityError" gives "cityErrorCaption". While hidden, the error line takes no room in the
// layout.
LabelledInput labelled(QWidget* parent, const QString& caption, QWidget* input, const QString& errorName) {
    LabelledInput out;
    out.block = new QWidget(parent);
    auto* col = new QVBoxLayout(out.block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(5);
    out.caption = label(caption, out.block, errorName + QStringLiteral("Caption"), 13, 600, QColor(0xFF334155));
    col->addWidget(out.caption);
    input->setParent(out.block);
    col->addWidget(input);
    out.error = label(QString(), out.block, errorName, 12, 500, QColor(0xFFC62828));
    out.error->hide();
    col->addWidget(out.error);
    return out;
}

namespace {

// Names the edit, gives it its hint and leading icon, and sets it under its caption with room for
// its error line.
LabelledInput iconEdit(QWidget* parent, QLineEdit* edit, const QString& objectName, const QString& caption, const QIcon& icon,
                       const QString& hint) {
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    AccessibleNames::addDecoration(edit, icon);
    return labelled(parent, caption, edit, objectName + QStringLiteral("Error"));
}

}  // namespace

TextField textField(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon, const QString& hint) {
    TextField out;
    out.edit = new QLineEdit(parent);
    const LabelledInput l = iconEdit(parent, out.edit, objectName, caption, icon, hint);
    out.block = l.block;
    out.error = l.error;
    return out;
}

PickField::PickField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setCursor(Qt::PointingHandCursor);
    setProperty("pick", true);
    // A long pick shows its beginning, where the name is.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        setCursorPosition(0);
        setToolTip(text);
    });
}

void PickField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Focus is taken before the signal, so whatever the handler opens finds this field as the
        // focused one. Other mouse buttons keep the normal line edit behaviour.
        setFocus(Qt::MouseFocusReason);
        Q_EMIT pickRequested();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void PickField::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool altDown = key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    // These are the keys that usually open a dropdown. Accepting the event stops Return from
    // travelling on to a parent that might act on it.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4 || altDown) {
        Q_EMIT pickRequested();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

PickInput pickField(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon, const QString& hint) {
    PickInput out;
    out.edit = new PickField(parent);
    AccessibleNames::addDecoration(out.edit, MaterialIcons::icon(u"arrow_forward", QColor(0xFF94A3B8), 16), QLineEdit::TrailingPosition);
    const LabelledInput l = iconEdit(parent, out.edit, objectName, caption, icon, hint);
    out.block = l.block;
    out.error = l.error;
    return out;
}

bool isManualPick(const QString& pick) {
    return pick.contains(QStringLiteral("Other")) || pick.contains(QStringLiteral("Manually"));
}

// Typed text counts only with a manual pick. With the "Other" row, "  City College " gives "City
// College", while blanks alone give the row's own text. With a normal pick the typed text is
// ignored.
QString resolvedPick(const QString& pick, const QString& manual) {
    if (isManualPick(pick) && !manual.trimmed().isEmpty()) return manual.trimmed();
    return pick.trimmed();
}

QComboBox* choiceBox(QWidget* parent, const QString& objectName, const QList<RegistrationLists::Choice>& choices,
                     const QString& placeholder) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    auto* view = new QListView(box);
    view->setObjectName(objectName + QStringLiteral("List"));
    view->setItemDelegate(new LongTextDelegate(view));
    view->setTextElideMode(Qt::ElideRight);
    box->setView(view);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(10);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!placeholder.isEmpty()) box->setPlaceholderText(placeholder);
    setChoices(box, choices);
    // Clears the selection after filling, so the placeholder shows even if adding rows selected
    // the first one.
    if (!placeholder.isEmpty()) box->setCurrentIndex(-1);
    return box;
}

void setChoices(QComboBox* box, const QList<RegistrationLists::Choice>& choices) {
    // Signals stay blocked while the rows are replaced, so listeners do not react to a half-filled
    // box. They are not told of the new selection either; the caller has to update what depends on
    // it.
    const QSignalBlocker block(box);
    box->clear();
    for (const RegistrationLists::Choice& c : choices) {
        box->addItem(c.closedText, c.value);
        box->setItemData(box->count() - 1, c.listText, Qt::UserRole + 1);
    }
}

QString choiceValue(const QComboBox* box) { return box->currentIndex() >= 0 ? box->currentData().toString() : QString(); }

void selectValue(QComboBox* box, const QString& value) {
    const QSignalBlocker block(box);
    // findData gives -1 for an unknown value, which deselects, and choiceValue then returns an
    // empty string.
    box->setCurrentIndex(box->findData(value));
}

// Only pointers are stored, so the input and its label must outlive every later run().
void FormChecks::add(QWidget* input, QLabel* error, std::function<QString()> check) {
    checks_.append(Check{input, error, std::move(check)});
}

// Every check runs even after a failure, so all messages appear at once and old ones are cleared.
// Results "", "A", "B" show two errors, focus the second field and return false. With no checks
// the result is true.
bool FormChecks::run() {
    QWidget* first = nullptr;
    for (const Check& c : checks_) {
        const QString message = c.check();
        c.error->setText(message);
        c.error->setVisible(!message.isEmpty());
        AppTheme::setStyleProperty(c.input, "error", !message.isEmpty());
        if (!message.isEmpty() && !first) first = c.input;
    }
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        // Bring the failing field into view inside the page's scroll area.
        for (QWidget* w = first->parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(first, 40, 80);
                break;
            }
        }
    }
    return first == nullptr;
}

}  // namespace RegistrationUi
