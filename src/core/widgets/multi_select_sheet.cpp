/*
 * Lets the user pick several strings from a list and keeps the choice as a QStringList. The free
 * functions hold the rules and texts and touch no widgets. In the sheet, a click goes through
 * tick(), which computes the new choice with toggled(), redraws with sync() and then emits
 * chosenChanged. MultiSelectSheet::open() passes that signal to a callback, through which the
 * field stores the choice, restyles itself and emits its own chosenChanged. Field and sheet each
 * hold their own copy, brought level after every tick, so closing the sheet has nothing left to
 * commit.
 */
#include "core/widgets/multi_select_sheet.h"

#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace MultiSelect {

// Works on its own copy of the list, so the caller's stays as it was. With the exclusive option
// "None", ticking "None" on {"A", "B"} gives {"None"}, and ticking "A" after that gives {"A"}.
QStringList toggled(QStringList chosen, const QString& option, bool ticked, const QString& noneOption) {
    if (!noneOption.isEmpty() && option == noneOption) {
        // Clearing comes first in both directions: unticking the exclusive option leaves an empty
        // list, which reads as the placeholder rather than as "None".
        chosen.clear();
        if (ticked) chosen << noneOption;
        return chosen;
    }
    if (!noneOption.isEmpty()) chosen.removeAll(noneOption);
    if (ticked) {
        // The check keeps an entry from being listed twice. New entries go to the end, so the
        // order is that of ticking, not that of the options.
        if (!chosen.contains(option)) chosen << option;
    } else {
        chosen.removeAll(option);
    }
    return chosen;
}

// A list that holds the exclusive option beside other entries, as a caller may pass in, still
// counts as not made.
bool selectionMade(const QStringList& chosen, const QString& noneOption) {
    return !chosen.isEmpty() && (noneOption.isEmpty() || !chosen.contains(noneOption));
}

QString shownText(const QStringList& chosen, const QString& placeholder, const QString& noneOption) {
    if (chosen.isEmpty()) return placeholder;
    // The field reads "None" whatever the wording of the exclusive option itself.
    if (!noneOption.isEmpty() && chosen.contains(noneOption)) return QStringLiteral("None");
    return chosen.join(QStringLiteral(", "));
}

QString doneText(const QStringList& chosen, const QString& noneOption) {
    if (!noneOption.isEmpty() && chosen.contains(noneOption)) return QStringLiteral("Done (None Selected)");
    // Counts every chosen entry, including those with no check box: two ticked options plus one
    // unlisted entry give "Done (3 Selected)", and an empty choice gives "Done (0 Selected)".
    qsizetype count = chosen.size();
    if (!noneOption.isEmpty()) count -= chosen.count(noneOption);
    return QStringLiteral("Done (%1 Selected)").arg(count);
}

}  // namespace MultiSelect

MultiSelectSheet::MultiSelectSheet(const QString& label, QStringList options, QStringList chosen, QString noneOption,
                                   QWidget* parent)
    : QWidget(parent), options_(std::move(options)), chosen_(std::move(chosen)), noneOption_(std::move(noneOption)) {
    setObjectName(QStringLiteral("multiSelectSheet"));
    const TextScale& t = AppTheme::current().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(8);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("multiSelectTitle"));
    title->setTextFormat(Qt::PlainText);
    AppTheme::applyTextStyle(title, t.titleMedium);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("multiSelectClose"));
    close->setIcon(MaterialIcons::icon(u"close", AppTheme::current().colors.onSurface, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    header->addWidget(close);
    column->addLayout(header);
    auto* line = new QLabel(QStringLiteral("Check all options that apply (multiple selection supported):"), this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    AppTheme::applyTextStyle(line, t.bodySmall);
    column->addWidget(line);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // One box is appended per option in the same order, so boxes_ and options_ share their
    // indexes. box() and sync() rely on this.
    for (const QString& option : options_) {
        auto* box = new QCheckBox(option, list);
        box->setObjectName(QStringLiteral("multiSelectOption"));
        box->setMinimumHeight(36);
        rows->addWidget(box);
        auto* rule = new QFrame(list);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: #ECEFF1;"));
        rows->addWidget(rule);
        boxes_ << box;
        // clicked comes from the user only, while toggled would also fire on setChecked(). With
        // it, sync() can set the boxes without running tick() again. The option is captured by
        // value because the lambda outlives the loop.
        connect(box, &QCheckBox::clicked, this, [this, option](bool ticked) { tick(option, ticked); });
    }
    // Takes up the spare height, so a short list stays packed at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    done_ = new QPushButton(this);
    done_->setObjectName(QStringLiteral("multiSelectDone"));
    done_->setProperty("variant", QStringLiteral("filled"));
    column->addWidget(done_);
    // Done and the close button do the same thing: each tick has already been reported, so neither
    // confirms or discards anything.
    connect(done_, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
    connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
    // Focus given to the sheet lands on the first check box; with no options the sheet has no
    // proxy.
    if (!boxes_.isEmpty()) setFocusProxy(boxes_.first());
    // Must come after the boxes and done_ exist, since it writes to all of them.
    sync();
}

// Returns null for an option the list does not offer; if an option is listed twice, the first box
// is returned.
QCheckBox* MultiSelectSheet::box(const QString& option) const {
    const qsizetype at = options_.indexOf(option);
    return at >= 0 ? boxes_.at(at) : nullptr;
}

// The boxes and the Done text are brought up to date before the signal goes out, so a listener
// finds the sheet already showing the new choice.
void MultiSelectSheet::tick(const QString& option, bool ticked) {
    chosen_ = MultiSelect::toggled(chosen_, option, ticked, noneOption_);
    sync();
    Q_EMIT chosenChanged(chosen_);
}

// Goes over all boxes, not just the clicked one, because a tick on or beside the exclusive option
// can change the others.
void MultiSelectSheet::sync() {
    for (qsizetype i = 0; i < options_.size(); ++i) {
        QCheckBox* box = boxes_.at(i);
        const bool on = chosen_.contains(options_.at(i));
        box->setChecked(on);
        box->setStyleSheet(on ? QStringLiteral("QCheckBox { color: %1; font-weight: 600; }")
                                    .arg(AppTheme::current().colors.primary.name())
                              : QString());
    }
    done_->setText(MultiSelect::doneText(chosen_, noneOption_));
}

// The reference parameters are used up before the first suspension, and the connection keeps its
// own copy of onChange, so the caller's lists and callback need not outlive the call.
QCoro::Task<void> MultiSelectSheet::open(QWidget* anyWidgetInWindow, const QString& label, const QStringList& options,
                                         const QStringList& chosen, const QString& noneOption,
                                         std::function<void(const QStringList&)> onChange) {
    auto* sheet = new MultiSelectSheet(label, options, chosen, noneOption);
    // With the sheet as context object, the connection ends when the sheet is destroyed.
    QObject::connect(sheet, &MultiSelectSheet::chosenChanged, sheet, [onChange](const QStringList& now) {
        // Calling an empty std::function would throw, so onChange may be left empty.
        if (onChange) onChange(now);
    });
    co_await BottomSheet::open(anyWidgetInWindow, sheet, SheetHeights{0.75, 0.4, 0.75});
}

MultiSelectField::MultiSelectField(const QString& label, const QString& placeholder, const QString& iconName,
                                   QStringList options, QString noneOption, const QColor& accent, QWidget* parent)
    : QPushButton(parent), label_(label), placeholder_(placeholder), options_(std::move(options)),
      noneOption_(std::move(noneOption)), accent_(accent) {
    setObjectName(QStringLiteral("multiSelectField"));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    MaterialIcons::setOn(icon, iconName, accent_, 20);
    // The icon, like the labels below, lets mouse events through, so a press anywhere on the field
    // reaches the button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppTheme::applyTextStyle(caption, AppTheme::current().text.labelMedium);
    column->addWidget(caption);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("multiSelectText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(text_);
    row->addLayout(column, 1);
    auto* arrow = new QLabel(this);
    MaterialIcons::setOn(arrow, u"arrow_drop_down", AppTheme::current().colors.onSurfaceVariant, 24);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    setMinimumHeight(64);
    connect(this, &QPushButton::clicked, this, [this] { fireAndForget(openSheet()); });
    restyle();
}

// Emits nothing: chosenChanged is left to changes made in the sheet, so a caller can restore a
// choice without hearing it back.
void MultiSelectField::setChosen(const QStringList& chosen) {
    chosen_ = chosen;
    restyle();
}

QString MultiSelectField::shownText() const { return MultiSelect::shownText(chosen_, placeholder_, noneOption_); }

void MultiSelectField::restyle() {
    const bool made = MultiSelect::selectionMade(chosen_, noneOption_);
    // Two lines at most, cut with an ellipsis.
    const QFontMetrics fm(text_->font());
    // The floor of 120 covers a label that is still narrow, as before its first layout. A label 90
    // px wide counts as 120; with an average character of 7 px the text may take 120 * 2 - 7 * 2 =
    // 226 px. The two characters held back allow for space lost where the line wraps.
    const int width = std::max(120, text_->width());
    QString shown = shownText();
    const QString firstCut = fm.elidedText(shown, Qt::ElideRight, width * 2 - fm.averageCharWidth() * 2);
    text_->setText(firstCut);
    // The tooltip carries the full text, since the label may show it cut.
    setToolTip(shown);
    text_->setStyleSheet(made ? QStringLiteral("color: #1B3A36; font-weight: 600;") : QStringLiteral("color: #6B7280;"));
    setStyleSheet(made ? QStringLiteral("MultiSelectField { background: #E8F5E9; border: 1.5px solid %1; border-radius: 12px;"
                                        " text-align: left; }")
                             .arg(accent_.name())
                       : QStringLiteral("MultiSelectField { background: white; border: 1px solid #CFD8DC; border-radius: 12px;"
                                        " text-align: left; }"));
}

QCoro::Task<void> MultiSelectField::openSheet() {
    // The field may be destroyed while the sheet is open, so the callback reaches it through a
    // guarded pointer and does nothing once it is gone. No member is touched after the co_await.
    QPointer<MultiSelectField> self(this);
    co_await MultiSelectSheet::open(this, label_, options_, chosen_, noneOption_, [self](const QStringList& now) {
        if (!self) return;
        // Stored before the signal is emitted, so chosen() already returns the new choice to
        // listeners.
        self->setChosen(now);
        Q_EMIT self->chosenChanged(now);
    });
}
