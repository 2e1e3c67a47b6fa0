/*
 * Builds the tab's page from the tracker state and replaces it whole when that state changes:
 * rebuild() picks one of four views, has it built and puts it in the layout where the old page
 * was. User input goes the other way, as widgets call setters, saves or dialogs on the state,
 * whose changed signal comes back through scheduleRebuild(). The page is short-lived, so edits
 * belong in the state and not in widgets. Scroll position and keyboard focus are carried from the
 * old page to the new one by object name, which makes those names part of how the tab works. Saves
 * and dialogs that take time run as coroutines started from the click handlers.
 */
#include "features/diet/presentation/menstrual_cycle_tab.h"

#include "core/app/async.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/diet/data/menstrual_cycle.h"
#include "features/diet/presentation/diet_widgets.h"
#include "features/diet/presentation/menstrual_dialogs.h"
#include "features/diet/presentation/menstrual_tracker_state.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The builders below share these colours. Style sheets take them through name(), which gives
// "#rrggbb" and drops any alpha, so a translucent colour put here would come out opaque in a
// sheet.
const QColor kAccent(menstrual::kAccent);
const QColor kAccentTint(0xFDF2F8);
const QColor kInk(0x1F2937);
const QColor kMuted(0x6B7280);

// The style tail keeps a label from painting over the tinted card or gradient it lies on. A later
// setStyleSheet() on the label replaces its whole sheet, which is why the badge, the day chip and
// the counts state their own text colour again.
QLabel* label(const QString& text, qreal pointSize = 0, int weight = 400, const QColor& color = kInk) {
    return diet_ui::fontLabel(text, QString(), pointSize, weight, color, QStringLiteral(" background: transparent; border: none;"));
}

// Returns a frame without a parent; the layout it is added to takes it over. The column is handed
// back through the pointer, belongs to the frame and is where the caller puts the content. The
// vertical margin is 2 less than the horizontal one: 16 gives 16 at the sides and 14 above and
// below, 12 gives 12 and 10.
QFrame* box(const QString& name, const QString& style, QVBoxLayout** column, int margin = 16) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    // The id selector keeps border and background on this frame alone; a bare rule would be
    // inherited by the child widgets too. Both values go into one arg() call, which fills the
    // markers in a single pass, so the style text is not searched for markers again.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(name, style));
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(margin, margin - 2, margin, margin - 2);
    (*column)->setSpacing(8);
    return frame;
}

QFrame* whiteCard(const QString& name, QVBoxLayout** column) {
    return box(name, QStringLiteral("background: white; border: 1px solid #F3E8EE; border-radius: 16px;"), column);
}

// A button's "&" would otherwise mark a shortcut letter and vanish from its text.
QString buttonText(QString text) {
    // Works on its own copy of the text, so "Save & Recalculate Cycle" becomes "Save &&
    // Recalculate Cycle" and is drawn with one "&". The callers give the accessible name the plain
    // text, as no shortcut handling is wanted there.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Makes the solid button for a card's main action. The object name is needed for more than
// styling: rebuild() finds the button of the new page by it and gives the focus back. A null
// iconName means no icon.
QPushButton* filled(const QString& text, const QString& name, const char* iconName = nullptr) {
    auto* button = new QPushButton(buttonText(text));
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (iconName) button->setIcon(MaterialIcons::icon(QString::fromLatin1(iconName), Qt::white, 18));
    // The second rule is needed because the first one also matches a disabled button, which would
    // then look as if it could still be pressed while a save is running.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                         " padding: 10px 18px; font-weight: 700; }"
                                         "QPushButton:disabled { background: #E5A3C0; }")
                              .arg(kAccent.name()));
    return button;
}

// The lighter counterpart of filled(), with the same rules for name and icon. The one colour
// passed to arg() fills both %1 markers, so text and border stay in step.
QPushButton* outlined(const QString& text, const QString& name, const char* iconName = nullptr) {
    auto* button = new QPushButton(buttonText(text));
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (iconName) button->setIcon(MaterialIcons::icon(QString::fromLatin1(iconName), kAccent, 18));
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 10px;"
                                         " padding: 8px 14px; font-weight: 600; }"
                                         "QPushButton:disabled { color: #D8A3BC; border-color: #F0C8DA; }")
                              .arg(kAccent.name()));
    return button;
}

// A choice chip: selected chips in the accent with bold text, the others neutral.
QPushButton* chip(const QString& text, bool selected, const QString& name) {
    auto* button = new QPushButton(buttonText(text));
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCheckable(true);
    // Qt toggles a checkable button by itself on a click, but the style below is chosen once from
    // "selected". The chip's new look therefore comes with the next page, built from the state,
    // and not from the click.
    button->setChecked(selected);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                                    " border-radius: 15px; padding: 5px 12px; font-weight: 700; }")
                                         .arg(kAccent.name())
                                   : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid #E5E7EB;"
                                                    " border-radius: 15px; padding: 5px 12px; }")
                                         .arg(kInk.name()));
    return button;
}

// The visible caption of a combo box is a separate label, so the accessible name ties the two
// together for a screen reader. Callers fill in the stored value first and listen to activated,
// which fires on a user's choice and not on a change made in code; building a page thus writes
// nothing back to the state.
QComboBox* combo(const QString& name, const QString& accessibleName) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    return box;
}

// A row of chips that wraps onto as many rows as it needs.
QWidget* chipRows(const QList<QPushButton*>& chips, int perRow) {
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QHBoxLayout* row = nullptr;
    // With 6 chips and perRow 4, rows open at i = 0 and i = 4, and they are closed with a stretch
    // at i = 3 and at the last chip, i = 5. An empty list gives an empty host. perRow must be
    // above zero, as it is a divisor here.
    for (int i = 0; i < chips.size(); ++i) {
        if (i % perRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(6);
            // The row joins the column before any chip is added to it, so the chips find the host
            // through the row and become its children.
            column->addLayout(row);
        }
        row->addWidget(chips[i]);
        // The stretch takes up the width left over. Without it the buttons would grow to fill the
        // row, and a last row of one chip would become a single wide bar.
        if (i % perRow == perRow - 1 || i == chips.size() - 1) row->addStretch(1);
    }
    return host;
}

// The cycle's progress: a rounded track filled in the accent.
class CycleProgressBar : public QWidget {
public:
    // The fill is a share from which the text makes a percentage: 0.25 reads "Cycle progress 25%",
    // since a "%" with no digit after it is no marker. It is fixed for the life of the bar; a new
    // value arrives with a new bar on the next rebuild.
    explicit CycleProgressBar(double fill) : fill_(fill) {
        setObjectName(QStringLiteral("cycleProgress"));
        setFixedHeight(10);
        setAccessibleName(QStringLiteral("Cycle progress %1%").arg(qRound(fill * 100)));
        setProperty("fill", fill);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // An alpha of 70 out of 255 leaves the track about 27% white, so the gradient of the card
        // behind it shows through.
        painter.setBrush(QColor(255, 255, 255, 70));
        // The radius is half of the fixed height of 10, which makes the ends half circles. A
        // change of the height needs a change of both radii.
        painter.drawRoundedRect(rect(), 5, 5);
        // The pixel width is worked out at each paint from the current width, so the filled part
        // follows a resize without any stored size. When it comes to zero nothing is drawn, and
        // the bare track remains.
        const int filled = menstrual::fillWidth(width(), fill_);
        if (filled > 0) {
            painter.setBrush(QColor(0xFBCFE8));
            painter.drawRoundedRect(QRect(0, 0, filled, height()), 5, 5);
        }
    }

private:
    double fill_;
};

// daysTo() counts forward from the date to today: a start on the 3rd seen on the 10th reads "7
// days ago", and a start today reads "0 days ago".
QString daysAgoText(const QDate& date, const QDate& today) {
    return QStringLiteral("%1 (%2 days ago)").arg(menstrual::formatDate(date, today)).arg(date.daysTo(today));
}

}  // namespace

// The state is kept by reference and not owned, so it must outlive the tab. The layout has to
// exist before the first rebuild(), which adds the page to it.
MenstrualCycleTab::MenstrualCycleTab(MenstrualTrackerState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("menstrualCycleTab"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // A change only queues a redraw. Rebuilding straight from the signal would replace the page
    // while the handler that caused the change may still be running.
    connect(&state_, &Observable::changed, this, &MenstrualCycleTab::scheduleRebuild);
    // Passing this as the context ends the connection with the tab, so a message sent later cannot
    // reach a destroyed widget.
    connect(&state_, &MenstrualTrackerState::message, this, [this](const QString& text, bool failure) {
        MessageOptions options;
        options.kind = failure ? MessageKind::error : MessageKind::normal;
        // Only a plain message is tinted in the accent; a failure keeps the default background
        // that goes with its kind.
        if (!failure) options.background = kAccent;
        options.durationMs = 4000;
        MessageBar::show(this, text, options);
    });
    // Fills the tab at once, so that it is not blank until the state's first change. The member
    // selector is not set yet and is missing from this first page.
    rebuild();
}

// The factory is kept and called again for each onboarding or cycle page, because the widget it
// made before goes away with its page. It must therefore return a new widget on each call. An
// empty factory leaves the selector out, and the loading and failure pages do not show one.
void MenstrualCycleTab::setMemberSelector(std::function<QWidget*()> factory) {
    memberSelector_ = std::move(factory);
    rebuild();
}

void MenstrualCycleTab::scheduleRebuild() {
    // A save notifies several times in a row: the tab redraws once for them.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // A zero timer fires once control is back in the event loop. If one handler causes three
    // changes, the first sets the flag and starts the timer, the other two return early, and one
    // rebuild shows the end result. With this as context, the timer lapses if the tab is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work starts, so a change raised while the page is being built can
        // queue a further redraw and is not lost.
        rebuildQueued_ = false;
        rebuild();
    });
}

// Notes focus and scroll of the old page, removes it, chooses the view, builds the new page and
// then puts focus and scroll back. The first step has to come before the removal, and the last one
// has to wait for the new page's layout.
void MenstrualCycleTab::rebuild() {
    rebuildQueued_ = false;
    QWidget* focus = QApplication::focusWidget();
    // Taken before the page is hidden, as hiding moves the focus elsewhere. The ancestor test
    // limits this to widgets inside the tab, so a redraw does not pull the focus away from another
    // part of the window.
    const QString focusName = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    int scroll = 0;
    const View before = view_;
    if (page_) {
        // Only the onboarding and cycle pages have an area of this name; after a loading or
        // failure page the value stays 0.
        if (auto* area = page_->findChild<QScrollArea*>(QStringLiteral("menstrualScroll"))) scroll = area->verticalScrollBar()->value();
        // Hiding comes first because a widget without a parent is a window of its own. Taking the
        // parent away removes the page from the layout at once, and deleteLater() keeps its
        // widgets alive until the event loop runs, in case one of them is still in the middle of
        // emitting a signal.
        page_->hide();
        page_->setParent(nullptr);
        page_->deleteLater();
    }
    // The order of these tests matters. A load outside a save shows the loading page even if a
    // record is already there, and only when no load is running do the record and the error
    // decide.
    if (state_.isLoading() && !state_.isSaving()) {
        view_ = View::loading;
    } else if (state_.isLoading()) {
        // The reload that ends a save keeps the view in place; its inputs are disabled meanwhile.
        view_ = state_.showsCycleView() ? View::cycle : View::onboarding;
    } else if (!state_.hasRecord() && state_.loadError()) {
        // A load error takes over the page only when there is no record. If one was loaded
        // earlier, it stays on view in spite of the error.
        view_ = View::failure;
    } else if (!state_.hasRecord()) {
        // Neither record nor error means that no load has finished yet, so this shows the same
        // page as a running load and not an empty form.
        view_ = View::loading;
    } else {
        view_ = state_.showsCycleView() ? View::cycle : View::onboarding;
    }
    // Each builder returns a page without a parent; addWidget() below makes it a child of the tab.
    // The lookups for scroll and focus use this new page, so they cannot hit a widget of the old
    // one.
    switch (view_) {
    case View::loading: page_ = buildLoading(); break;
    case View::failure: page_ = buildFailure(); break;
    case View::onboarding: page_ = buildOnboarding(); break;
    case View::cycle: page_ = buildCycleView(); break;
    }
    layout_->addWidget(page_);
    // Changing a chip or a stepper keeps the view and should not make the page jump. After a
    // switch from one view to another the old offset would mean nothing, so the new page starts at
    // the top.
    if (view_ == before) {
        if (auto* area = page_->findChild<QScrollArea*>(QStringLiteral("menstrualScroll"))) {
            // The scroll bar has no range until the layout has run, and setting the value now
            // would cut it down to that range. Using the area as context drops the timer if this
            // page is replaced before it fires.
            QTimer::singleShot(0, area, [area, scroll] { area->verticalScrollBar()->setValue(scroll); });
        }
    }
    if (!focusName.isEmpty()) {
        // The lookup takes the first widget with that name, so a widget that can hold the focus
        // needs a name of its own within the page. If the new page has no such widget, the focus
        // is left alone.
        if (QWidget* again = page_->findChild<QWidget*>(focusName)) {
            // This timer hangs on the tab and not on the widget, so the widget can be deleted by
            // another rebuild before it fires; the guarded pointer then reads as null.
            QPointer<QWidget> guard = again;
            QTimer::singleShot(0, this, [guard] {
                if (guard && guard->isVisible()) guard->setFocus(Qt::OtherFocusReason);
            });
        }
    }
}

QWidget* MenstrualCycleTab::buildLoading() {
    return diet_ui::loadingPage(nullptr, kAccent, QStringLiteral("menstrualLoading"), QStringLiteral("Loading the cycle tracker"));
}

QWidget* MenstrualCycleTab::buildFailure() {
    const FailurePage failure =
        diet_ui::centredFailure(nullptr, QStringLiteral("menstrualFailure"), QStringLiteral("The cycle tracker could not be loaded."));
    // Replaces the general text with the reason held by the state. The failure view is chosen only
    // when there is an error, so the empty fallback is just there to satisfy the optional.
    failure.text->setText(state_.loadError().value_or(QString()));
    // A click handler cannot await the load, so it is started and left to run. The handler does
    // not touch the page: the next page comes from the state's changed signal.
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(state_.load()); });
    return failure.page;
}

namespace {

// The object name is the one rebuild() looks for to carry the scroll position over, so both pages
// that scroll must be made here. Qt wants the content to have its layout before setWidget(), which
// also takes ownership of it. The area takes no focus itself, so the Tab key goes straight to the
// inputs inside.
QScrollArea* scrollingColumn(QWidget* content) {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("menstrualScroll"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    return area;
}

}  // namespace

// The form shown until the state asks for the cycle view. Each choice goes into the state as it is
// made, and the save button at the end passes no values along; it only starts the save. Rebuilding
// the form halfway therefore loses nothing.
QWidget* MenstrualCycleTab::buildOnboarding() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);
    if (memberSelector_) column->addWidget(memberSelector_());

    QVBoxLayout* welcome = nullptr;
    QFrame* welcomeCard = box(QStringLiteral("menstrualWelcome"),
                              QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #FCE7F3, stop:1 #FDF2F8);"
                                             " border-radius: 18px;"),
                              &welcome, 20);
    welcome->addWidget(label(QStringLiteral("Welcome to Menstrual & Fertility Tracker 🌸"), 15, 800, kAccent));
    welcome->addWidget(label(QStringLiteral("100% personalized cycle calculation with zero assumptions"), 0, 500, kMuted));
    QVBoxLayout* info = nullptr;
    QFrame* infoBox = box(QStringLiteral("menstrualInfo"), QStringLiteral("background: white; border-radius: 12px;"), &info, 12);
    info->addWidget(label(QStringLiteral("Please provide the starting date of your last period and your typical cycle duration "
                                         "below. We will calculate your exact cycle phases, ovulation window, fertility status, "
                                         "and customized homeopathic diet recommendations."),
                          0, 400, kInk));
    welcome->addWidget(infoBox);
    column->addWidget(welcomeCard);

    QVBoxLayout* form = nullptr;
    QFrame* formCard = whiteCard(QStringLiteral("menstrualSetup"), &form);
    form->addWidget(label(QStringLiteral("Cycle Setup & Details"), 12, 700));
    form->addWidget(label(QStringLiteral("When did your last period start? *"), 0, 600));
    const QDate today = state_.today();
    auto* date = new QPushButton;
    date->setObjectName(QStringLiteral("onboardingStartDate"));
    date->setCursor(Qt::PointingHandCursor);
    const auto& start = state_.lastPeriodDate();
    // Whether a date is chosen decides text, icon colour and style together. Without one the
    // button reads as a prompt in the muted colour; with one it shows the date and its distance
    // from today in the accent.
    date->setText(start ? daysAgoText(*start, today) : QStringLiteral("Tap to select your last period start date"));
    // The text alone would be read out as a bare date, so the name says first what the date is
    // for.
    date->setAccessibleName(QStringLiteral("Last period start: ") + date->text());
    date->setIcon(MaterialIcons::icon(u"calendar_today", start ? kAccent : kMuted, 18));
    date->setStyleSheet(start ? QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: 1.5px solid %1;"
                                               " border-radius: 10px; background: %2; color: %1; font-weight: 700; }")
                                    .arg(kAccent.name(), kAccentTint.name())
                              : QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: 1px solid #E5E7EB;"
                                               " border-radius: 10px; background: white; color: %1; }")
                                    .arg(kMuted.name()));
    // Only a running save greys this button out. The other reason for refusing, a state that
    // cannot save, is dealt with in pickStartDate().
    date->setEnabled(!state_.isSaving());
    connect(date, &QPushButton::clicked, this, [this] { pickStartDate(false); });
    form->addWidget(date);

    auto* lengths = new QHBoxLayout;
    auto* cycleColumn = new QVBoxLayout;
    cycleColumn->addWidget(label(QStringLiteral("Cycle Length"), 0, 600));
    auto* cycle = combo(QStringLiteral("onboardingCycleLength"), QStringLiteral("Cycle Length"));
    // The number travels as item data, so the handler need not parse "28 days". The range gives 25
    // entries with 21 at index 0 and 28 at index 7.
    for (int d = 21; d <= 45; ++d) cycle->addItem(QStringLiteral("%1 days").arg(d), d);
    // A stored length outside 21 to 45 is not found and gives -1, which leaves the box with
    // nothing selected. The value in the state stays as it was.
    cycle->setCurrentIndex(cycle->findData(state_.cycleLengthDays()));
    connect(cycle, &QComboBox::activated, this, [this, cycle](int i) { state_.setCycleLengthDays(cycle->itemData(i).toInt()); });
    cycleColumn->addWidget(cycle);
    auto* durationColumn = new QVBoxLayout;
    durationColumn->addWidget(label(QStringLiteral("Period Duration"), 0, 600));
    auto* duration = combo(QStringLiteral("onboardingPeriodDuration"), QStringLiteral("Period Duration"));
    // Eight entries, again with the number as data: 3 is at index 0 and 5 at index 2. A duration
    // outside 3 to 10 leaves this box without a selection as well.
    for (int d = 3; d <= 10; ++d) duration->addItem(QStringLiteral("%1 days").arg(d), d);
    duration->setCurrentIndex(duration->findData(state_.periodDurationDays()));
    connect(duration, &QComboBox::activated, this,
            [this, duration](int i) { state_.setPeriodDurationDays(duration->itemData(i).toInt()); });
    durationColumn->addWidget(duration);
    lengths->addLayout(cycleColumn, 1);
    lengths->addLayout(durationColumn, 1);
    form->addLayout(lengths);

    // Builds one titled group of chips. What sets a single choice apart from a multiple choice is
    // only the pair of functions: "on" tells whether a value is selected, and "tap" hands a
    // clicked value to the state. The lambda's own references are used just while the form is
    // being built.
    const auto chipGroup = [&](const QString& title, const QStringList& values, const std::function<bool(const QString&)>& on,
                               const std::function<void(const QString&)>& tap, const QString& prefix) {
        form->addWidget(label(title, 0, 600));
        QList<QPushButton*> chips;
        for (int i = 0; i < values.size(); ++i) {
            const QString value = values[i];
            // The index makes names such as onboardingFlow0 and onboardingFlow1, so after a click
            // the focus returns to the chip in the same place.
            QPushButton* c = chip(value, on(value), QStringLiteral("%1%2").arg(prefix).arg(i));
            // Copies of tap and value go into the handler. It runs long after this function has
            // returned, when references to the arguments and to the loop's value would be
            // dangling.
            connect(c, &QPushButton::clicked, this, [tap, value] { tap(value); });
            chips << c;
        }
        form->addWidget(chipRows(chips, 4));
    };
    chipGroup(QStringLiteral("Typical Flow Intensity"), menstrual::onboardingFlows(),
              [this](const QString& v) { return v == state_.flowIntensity(); },
              [this](const QString& v) { state_.setFlowIntensity(v); }, QStringLiteral("onboardingFlow"));
    chipGroup(QStringLiteral("Cramps / Pain Level"), menstrual::crampsLevels(),
              [this](const QString& v) { return v == state_.crampsLevel(); },
              [this](const QString& v) { state_.setCrampsLevel(v); }, QStringLiteral("onboardingCramps"));
    // The one group that allows several values: it asks whether the list contains the value, and a
    // tap adds or removes it through toggleSymptom(). The two groups above compare with a single
    // stored value, so a new choice there replaces the old one.
    chipGroup(QStringLiteral("Symptoms (Optional)"), menstrual::onboardingSymptoms(),
              [this](const QString& v) { return state_.selectedSymptoms().contains(v); },
              [this](const QString& v) { state_.toggleSymptom(v); }, QStringLiteral("onboardingSymptom"));

    auto* activate = filled(state_.isSaving() ? QStringLiteral("Saving…") : QStringLiteral("Calculate & Activate My Cycle Tracker 🌸"),
                            QStringLiteral("activateTracker"));
    activate->setEnabled(state_.canSave());
    connect(activate, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the button's enabled state dates from the last build
        // and a redraw may still be queued.
        if (!state_.canSave()) return;
        // A missing date does not disable the button. It stays clickable so that the user is told
        // what to fill in, and no save is started.
        if (!state_.lastPeriodDate()) {
            MessageOptions options;
            options.background = kAccent;
            options.durationMs = 4000;
            MessageBar::show(this, QStringLiteral("Please select your last period start date first 🌸"), options);
            return;
        }
        fireAndForget(state_.save());
    });
    form->addWidget(activate);
    column->addWidget(formCard);
    column->addStretch(1);
    return scrollingColumn(content);
}

// Each card reads the state for itself and none depends on another, so their order here is only
// the order on the page. The stretch at the end collects spare height; without it the cards would
// be pulled apart in a tall window.
QWidget* MenstrualCycleTab::buildCycleView() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);
    if (memberSelector_) column->addWidget(memberSelector_());
    column->addWidget(buildPeriodStartCard());
    column->addWidget(buildHero());
    column->addWidget(buildDayLogCard());
    column->addWidget(buildSettingsCard());
    column->addWidget(buildFertilityCard());
    column->addWidget(buildNutritionCard());
    column->addWidget(buildHistory());
    column->addStretch(1);
    return scrollingColumn(content);
}

// The shortcut for a period that starts today. Its button goes straight to the state without a
// date picker or a question in between, unlike the buttons in the settings card that ask for a
// date.
QWidget* MenstrualCycleTab::buildPeriodStartCard() {
    QVBoxLayout* column = nullptr;
    QFrame* card = box(QStringLiteral("periodStartCard"),
                       QStringLiteral("background: %1; border: 1px solid #FBCFE8; border-radius: 16px;").arg(kAccentTint.name()),
                       &column);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(QStringLiteral("Got your period today?"), 12, 700, kAccent));
    texts->addWidget(label(QStringLiteral("Mark today as Day 1 of your new cycle & activate 5-day flow tracking."), 0, 400, kMuted));
    row->addLayout(texts, 1);
    auto* today = filled(QStringLiteral("I Got Periods Today"), QStringLiteral("gotPeriodsToday"), "water_drop");
    // Follows canSave() at build time, so the button is greyed out for as long as the state would
    // not take the change.
    today->setEnabled(state_.canSave());
    connect(today, &QPushButton::clicked, this, [this] { fireAndForget(state_.markPeriodReceivedToday()); });
    row->addWidget(today, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return card;
}

// Shows the figures found in the record's "cycle" map and works out none of them here, apart from
// the bar's fill. The day and the countdown are said to be unavailable when they are missing,
// since an invented number would look like a real one.
QWidget* MenstrualCycleTab::buildHero() {
    const Json cycle = json::mapAt(state_.record(), "cycle");
    const QDate today = state_.today();
    QVBoxLayout* column = nullptr;
    QFrame* hero = box(QStringLiteral("cycleHero"),
                       QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #9D174D, stop:1 #BE185D);"
                                      " border-radius: 20px;"),
                       &column, 20);
    auto* header = new QHBoxLayout;
    auto* heroTitle = label(QStringLiteral("MENSTRUAL CYCLE & VITALITY"), 8.5, 800, QColor(0xFBCFE8));
    // A wrapping label next to a stretch can be squeezed into a narrow column of words, so the
    // title and the badge are kept on one line.
    heroTitle->setWordWrap(false);
    header->addWidget(heroTitle);
    header->addStretch(1);
    auto* badge = label(json::isTrue(cycle, "is_fertile_now") ? QStringLiteral("🔥 Peak Fertile") : QStringLiteral("🌸 Active Cycle"),
                        8.5, 700, Qt::white);
    badge->setObjectName(QStringLiteral("fertileBadge"));
    badge->setWordWrap(false);
    badge->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,0.18); border-radius: 10px; padding: 3px 10px;"));
    header->addWidget(badge);
    column->addLayout(header);

    auto* figures = new QHBoxLayout;
    auto* dayColumn = new QVBoxLayout;
    // Presence is tested separately from the value, as a default number could not be told from a
    // real one. With the day present the line reads like "Cycle Day 12" at 22 points; the longer
    // sentence for a missing day gets 13 points so that it fits the same column.
    const bool hasDay = json::has(cycle, "current_cycle_day");
    auto* day = label(hasDay ? QStringLiteral("Cycle Day %1").arg(json::integer(cycle, "current_cycle_day"))
                             : QStringLiteral("Cycle day not available"),
                      hasDay ? 22 : 13, 800, Qt::white);
    day->setObjectName(QStringLiteral("cycleDay"));
    dayColumn->addWidget(day);
    // The length, unlike the day, has a fallback: without a value the line reads "of 28-Day
    // Cycle".
    auto* of = label(QStringLiteral("of %1-Day Cycle").arg(json::integer(cycle, "cycle_length_days", 28)), 0, 500, QColor(0xFCE7F3));
    of->setObjectName(QStringLiteral("cycleLengthLine"));
    dayColumn->addWidget(of);
    figures->addLayout(dayColumn, 1);
    QVBoxLayout* countdown = nullptr;
    QFrame* countdownBox = box(QStringLiteral("countdownBox"), QStringLiteral("background: rgba(255,255,255,0.14); border-radius: 12px;"),
                               &countdown, 12);
    countdown->addWidget(label(QStringLiteral("Next Period Starts In:"), 8.5, 600, QColor(0xFCE7F3)));
    // "0 Days" is a valid countdown and must stay distinct from a missing one, so the test is for
    // the key and not for a number above zero.
    const bool hasCountdown = json::has(cycle, "days_until_next_period");
    auto* days = label(hasCountdown ? QStringLiteral("%1 Days").arg(json::integer(cycle, "days_until_next_period"))
                                    : QStringLiteral("Not available"),
                       hasCountdown ? 16 : 11, 800, Qt::white);
    days->setObjectName(QStringLiteral("nextPeriodDays"));
    countdown->addWidget(days);
    // The date line is added only if the value parses as a date; otherwise the box ends with the
    // day count and leaves no empty line.
    if (const auto next = menstrual::parseDate(json::at(cycle, "next_period_date"))) {
        auto* nextDate = label(menstrual::formatDate(*next, today), 8.5, 500, QColor(0xFCE7F3));
        nextDate->setObjectName(QStringLiteral("nextPeriodDate"));
        countdown->addWidget(nextDate);
    }
    figures->addWidget(countdownBox);
    column->addLayout(figures);

    QVBoxLayout* phase = nullptr;
    QFrame* phaseBox = box(QStringLiteral("phaseBox"), QStringLiteral("background: rgba(255,255,255,0.12); border-radius: 12px;"),
                           &phase, 12);
    auto* phaseName = label(json::str(cycle, "phase_name", QStringLiteral("Menstrual Phase (Period Flow)")), 11, 700, Qt::white);
    phaseName->setObjectName(QStringLiteral("phaseName"));
    phase->addWidget(phaseName);
    phase->addWidget(label(json::str(cycle, "phase_description", QStringLiteral("Cycle tracking active.")), 0, 400, QColor(0xFCE7F3)));
    column->addWidget(phaseBox);
    // The bar gets its fill when it is made, from the same map as the figures above, so the two
    // agree until the next rebuild replaces both.
    column->addWidget(new CycleProgressBar(menstrual::progressFill(cycle)));

    // Without a readable date there is nothing to correct here, so text and button are left out
    // together. The settings card offers the same correction whether or not this row is shown.
    if (const auto last = menstrual::parseDate(json::at(cycle, "last_period_date"))) {
        auto* row = new QHBoxLayout;
        auto* previous = label(QStringLiteral("Previous Period Started: ") + menstrual::formatDate(*last, today), 0, 500, Qt::white);
        previous->setObjectName(QStringLiteral("previousPeriodStarted"));
        row->addWidget(previous, 1);
        auto* correct = new QPushButton(QStringLiteral("Correct Date"));
        correct->setObjectName(QStringLiteral("heroCorrectDate"));
        correct->setAccessibleName(QStringLiteral("Correct Date"));
        correct->setCursor(Qt::PointingHandCursor);
        correct->setEnabled(state_.canSave());
        correct->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,0.22); color: white; border: none;"
                                              " border-radius: 10px; padding: 3px 10px; font-weight: 600; }"
                                              "QPushButton:disabled { color: rgba(255,255,255,0.5); }"));
        // Passing true marks the chosen date as a correction of the start already stored, not as
        // the start of a new period; the flag travels with the date to the state.
        connect(correct, &QPushButton::clicked, this, [this] { pickStartDate(true); });
        row->addWidget(correct);
        column->addLayout(row);
    }
    return hero;
}

// One set of inputs serves five days. Choosing a day in the strip changes the day selected in the
// state, the next page shows the state's values for flow, cramps, moods, symptoms and notes, and
// the save button files them under that day's number.
QWidget* MenstrualCycleTab::buildDayLogCard() {
    QVBoxLayout* column = nullptr;
    QFrame* card = whiteCard(QStringLiteral("dayLogCard"), &column);
    const int selected = state_.selectedPeriodDay();
    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("5-Day Period Log & Symptoms"), 12, 700), 1);
    auto* dayChip = label(QStringLiteral("Day %1 of 5").arg(selected), 8.5, 700, kAccent);
    dayChip->setObjectName(QStringLiteral("selectedDayChip"));
    dayChip->setWordWrap(false);
    dayChip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                               .arg(kAccent.name(), kAccentTint.name()));
    header->addWidget(dayChip);
    column->addLayout(header);
    column->addWidget(label(QStringLiteral("Symptoms & flow are active for the 5 days of your period. If you missed logging on any day, "
                                           "tap that day below to record retroactively:"),
                            0, 400, kMuted));

    // The day strip: always five days, from the cycle's start date (or today).
    auto* strip = new QWidget;
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(8);
    // The entry for day d is at index d - 1, so day 1 takes dates[0] and day 5 takes dates[4].
    const auto dates = menstrual::dayChipDates(state_.record(), state_.today());
    for (int d = 1; d <= 5; ++d) {
        // The logs are keyed by text, not by number, so day 3 is looked up as "3".
        const bool logged = state_.periodDailyLogs().contains(std::to_string(d));
        const bool isSelected = d == selected;
        auto* dayButton = new QToolButton;
        dayButton->setObjectName(QStringLiteral("periodDay%1").arg(d));
        dayButton->setToolButtonStyle(logged ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
        if (logged) dayButton->setIcon(MaterialIcons::icon(u"check", isSelected ? Qt::white : kAccent, 14));
        dayButton->setText(QStringLiteral("Day %1\n%2").arg(d).arg(menstrual::chipDateText(dates[size_t(d - 1)])));
        // The screen reader gets the date in full form and the tick as a word, for example "Period
        // day 2", then the date, then ", logged". The icon alone would say nothing to it.
        dayButton->setAccessibleName(QStringLiteral("Period day %1, %2%3")
                                         .arg(d)
                                         .arg(menstrual::formatDate(dates[size_t(d - 1)], state_.today()))
                                         .arg(logged ? QStringLiteral(", logged") : QString()));
        dayButton->setProperty("logged", logged);
        dayButton->setCheckable(true);
        dayButton->setChecked(isSelected);
        dayButton->setCursor(Qt::PointingHandCursor);
        // Selection is tested before the logged state, so a day that is both looks selected. It
        // still shows its tick, drawn in white above because the accent would vanish on an accent
        // background.
        dayButton->setStyleSheet(isSelected ? QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: 12px;"
                                                             " padding: 6px 12px; font-weight: 700; }")
                                                  .arg(kAccent.name())
                                 : logged ? QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %2;"
                                                           " border-radius: 12px; padding: 6px 12px; }")
                                                .arg(kAccentTint.name(), kAccent.name())
                                          : QStringLiteral("QToolButton { background: white; color: %1; border: 1px solid #E5E7EB;"
                                                           " border-radius: 12px; padding: 6px 12px; }")
                                                .arg(kInk.name()));
        // The day number is captured by value; the loop variable is gone by the time the button is
        // clicked.
        connect(dayButton, &QToolButton::clicked, this, [this, d] { state_.selectPeriodDay(d); });
        stripRow->addWidget(dayButton);
    }
    stripRow->addStretch(1);
    // Five buttons can be wider than a narrow window. In an area of its own the strip scrolls
    // sideways, where otherwise it would force a minimum width on the whole page.
    auto* stripScroll = new QScrollArea;
    stripScroll->setWidgetResizable(true);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setFocusPolicy(Qt::NoFocus);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setWidget(strip);
    stripScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    // A scroll area does not shrink to its content's height by itself, so it is fixed to what the
    // strip asks for plus 6 pixels. This must come after the buttons are added, or the height
    // would be that of an empty row.
    stripScroll->setFixedHeight(strip->sizeHint().height() + 6);
    column->addWidget(stripScroll);

    // Adds a captioned list and wires it to one setter. The setter is copied into the handler,
    // which outlives this call.
    const auto pickList = [&](const QString& title, const QString& name, const QStringList& values, const QString& current,
                              const QString& standBy, const std::function<void(const QString&)>& set) {
        column->addWidget(label(title, 0, 600));
        auto* list = combo(name, title);
        list->addItems(values);
        // A stored value outside the list shows the stand-by choice; it is sent unchanged until
        // the user picks another.
        list->setCurrentText(values.contains(current) ? current : standBy);
        connect(list, &QComboBox::activated, this, [list, set](int i) { set(list->itemText(i)); });
        column->addWidget(list);
    };
    pickList(QStringLiteral("1. Period Flow Intensity:"), QStringLiteral("dayFlow"), menstrual::dayFlows(), state_.flowIntensity(),
             QStringLiteral("Medium"), [this](const QString& v) { state_.setFlowIntensity(v); });
    pickList(QStringLiteral("2. Cramps / Pelvic Pain Level:"), QStringLiteral("dayCramps"), menstrual::dayCramps(),
             state_.crampsLevel(), QStringLiteral("None"), [this](const QString& v) { state_.setCrampsLevel(v); });

    // Makes a button that looks like a drop-down field: the joined choices, their number and an
    // arrow. The dialog is given as a pointer to a member function, so the two fields differ only
    // in texts, items and the dialog they open.
    const auto multiField = [&](const QString& title, const QString& name, const QStringList& items, const QString& placeholder,
                                void (MenstrualCycleTab::*open)()) {
        column->addWidget(label(title, 0, 600));
        auto* field = new QPushButton;
        field->setObjectName(name);
        field->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(field);
        row->setContentsMargins(12, 6, 10, 6);
        const QString joined = items.join(QStringLiteral(", "));
        auto* text = label(QString(), 0, 400, items.isEmpty() ? kMuted : kInk);
        text->setObjectName(name + QStringLiteral("Text"));
        text->setWordWrap(false);
        text->setText(items.isEmpty() ? placeholder : joined);
        text->setToolTip(joined);
        text->setMinimumWidth(40);
        // With an ignored width hint a long list of choices is cut off inside the field and does
        // not widen the card. The tool tip holds the full list for that case.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The labels cover most of the button, so mouse events are let through them and a click
        // anywhere in the field counts as a click on the button.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        auto* count = label(QString::number(items.size()), 8, 700, Qt::white);
        count->setObjectName(name + QStringLiteral("Count"));
        count->setWordWrap(false);
        count->setAlignment(Qt::AlignCenter);
        count->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 9px; padding: 1px 7px;").arg(kAccent.name()));
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        count->setFixedHeight(18);
        row->addWidget(count, 0, Qt::AlignVCenter);
        auto* arrow = new QLabel;
        MaterialIcons::setOn(arrow, u"arrow_drop_down", kMuted, 20);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(arrow);
        field->setAccessibleName(QStringLiteral("%1 %2").arg(title, items.isEmpty() ? placeholder : joined));
        // A push button works out its size from its own text and icon, which are empty here, and
        // not from the layout placed on it. The minimum height makes room for the row.
        field->setMinimumHeight(38);
        field->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #E5E7EB; border-radius: 10px; }"));
        connect(field, &QPushButton::clicked, this, open);
        column->addWidget(field);
    };
    multiField(QStringLiteral("3. Mood & Energy (Multi-Select Dropdown):"), QStringLiteral("moodField"), state_.selectedMoods(),
               QStringLiteral("Select Mood & Energy..."), &MenstrualCycleTab::openMoodDialog);
    multiField(QStringLiteral("4. Physical Symptoms (Multi-Select Dropdown):"), QStringLiteral("symptomField"),
               state_.selectedSymptoms(), QStringLiteral("Select Physical Symptoms..."), &MenstrualCycleTab::openSymptomsDialog);

    auto* notes = new QLineEdit;
    notes->setObjectName(QStringLiteral("periodNotes"));
    notes->setAccessibleName(QStringLiteral("Day %1 notes").arg(selected));
    notes->setPlaceholderText(QStringLiteral("Day %1 specific notes or observations (optional)...").arg(selected));
    notes->setText(state_.notes());
    // textEdited fires on the user's typing and not on the setText() above, so filling the field
    // from the state does not send the same text back.
    connect(notes, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setNotes(text); });
    column->addWidget(notes);

    auto* save = filled(state_.isSaving() ? QStringLiteral("Saving…") : QStringLiteral("Save Period Day %1 Log").arg(selected),
                        QStringLiteral("saveDayLog"), "save");
    save->setEnabled(state_.canSave());
    connect(save, &QPushButton::clicked, this, [this] {
        MenstrualTrackerState::SaveOptions options;
        // The day is read at the click and not captured while building, so the log goes to the day
        // that is selected in the state at that moment.
        options.logDayNumber = state_.selectedPeriodDay();
        fireAndForget(state_.save(options));
    });
    column->addWidget(save);
    return card;
}

// Collects what shapes the calculation: start date, lengths, regularity and a skipped month. The
// steppers and the regularity list only change the state, and the button at the bottom saves them.
// The skipped-month button acts at once, and the date buttons go through the picker.
QWidget* MenstrualCycleTab::buildSettingsCard() {
    QVBoxLayout* column = nullptr;
    QFrame* card = whiteCard(QStringLiteral("cycleSettingsCard"), &column);
    column->addWidget(label(QStringLiteral("Cycle Parameters & Date Settings"), 12, 700));
    column->addWidget(label(QStringLiteral("If you entered a wrong date previously, tap 'Change / Correct Date' to set the correct "
                                           "previous period start date:"),
                            0, 400, kMuted));
    column->addWidget(label(QStringLiteral("Previous Period Start Date:"), 0, 600));
    auto* dateField = new QPushButton;
    dateField->setObjectName(QStringLiteral("changeCorrectDate"));
    dateField->setCursor(Qt::PointingHandCursor);
    // Without a stored date the text is empty and the button shows just its prompt, so the
    // optional is read only after it has been tested.
    const QString dateText = state_.lastPeriodDate() ? menstrual::formatDate(*state_.lastPeriodDate(), state_.today()) : QString();
    dateField->setText(dateText + QStringLiteral("      Change / Correct Date"));
    dateField->setAccessibleName(QStringLiteral("Previous Period Start Date %1, Change / Correct Date").arg(dateText));
    dateField->setIcon(MaterialIcons::icon(u"edit_calendar", kAccent, 18));
    dateField->setEnabled(state_.canSave());
    dateField->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 9px 12px; border: 1px solid #FBCFE8;"
                                            " border-radius: 10px; background: %1; color: %2; font-weight: 600; }"
                                            "QPushButton:disabled { color: #C4A5B4; }")
                                 .arg(kAccentTint.name(), kAccent.name()));
    connect(dateField, &QPushButton::clicked, this, [this] { pickStartDate(true); });
    column->addWidget(dateField);

    auto* steppers = new QHBoxLayout;
    // Passes a step of -1 or +1 to the given function and sets no limits itself; a new range
    // belongs in the state's step functions. The number shown is the one from build time and moves
    // with the next page.
    const auto stepper = [&](const QString& title, const QString& name, int value, const std::function<void(int)>& step) {
        auto* host = new QVBoxLayout;
        host->addWidget(label(title, 0, 600));
        auto* row = new QHBoxLayout;
        auto* minus = new QToolButton;
        // Names such as cycleLengthMinus and cycleLengthPlus let the focus return to the same
        // button after the redraw, so a keyboard user can press it several times in a row.
        minus->setObjectName(name + QStringLiteral("Minus"));
        minus->setAccessibleName(QStringLiteral("Shorter %1").arg(title));
        minus->setIcon(MaterialIcons::icon(u"remove", kAccent, 18));
        auto* plus = new QToolButton;
        plus->setObjectName(name + QStringLiteral("Plus"));
        plus->setAccessibleName(QStringLiteral("Longer %1").arg(title));
        plus->setIcon(MaterialIcons::icon(u"add", kAccent, 18));
        auto* shown = label(QStringLiteral("%1 Days").arg(value), 11, 700);
        shown->setObjectName(name + QStringLiteral("Value"));
        shown->setAlignment(Qt::AlignCenter);
        connect(minus, &QToolButton::clicked, this, [step] { step(-1); });
        connect(plus, &QToolButton::clicked, this, [step] { step(1); });
        row->addWidget(minus);
        row->addWidget(shown, 1);
        row->addWidget(plus);
        host->addLayout(row);
        steppers->addLayout(host, 1);
    };
    stepper(QStringLiteral("Cycle Length"), QStringLiteral("cycleLength"), state_.cycleLengthDays(),
            [this](int d) { state_.stepCycleLength(d); });
    stepper(QStringLiteral("Period Duration"), QStringLiteral("periodDuration"), state_.periodDurationDays(),
            [this](int d) { state_.stepPeriodDuration(d); });
    column->addLayout(steppers);

    column->addWidget(label(QStringLiteral("Cycle Regularity Status:"), 0, 600));
    auto* regularity = combo(QStringLiteral("cycleRegularity"), QStringLiteral("Cycle Regularity Status"));
    regularity->addItems(menstrual::regularities());
    // A stored value that is not in the list is shown as "Regular". This touches only the display:
    // the state keeps its value until the user picks an entry.
    regularity->setCurrentText(menstrual::regularities().contains(state_.cycleRegularity()) ? state_.cycleRegularity()
                                                                                              : QStringLiteral("Regular"));
    connect(regularity, &QComboBox::activated, this, [this, regularity](int i) { state_.setRegularity(regularity->itemText(i)); });
    column->addWidget(regularity);

    auto* buttons = new QHBoxLayout;
    auto* early = outlined(QStringLiteral("Period Came Early"), QStringLiteral("periodCameEarly"), "event");
    early->setEnabled(state_.canSave());
    // Opens the same picker as the correction buttons but passes false, so the date is treated as
    // a new start and not as a repair of the stored one.
    connect(early, &QPushButton::clicked, this, [this] { pickStartDate(false); });
    auto* skipped = outlined(QStringLiteral("Skipped Month"), QStringLiteral("skippedMonth"), "event_busy");
    skipped->setEnabled(state_.canSave());
    skipped->setProperty("skipped", state_.isSkipped());
    connect(skipped, &QPushButton::clicked, this, [this] { fireAndForget(state_.toggleSkippedMonth()); });
    buttons->addWidget(early, 1);
    buttons->addWidget(skipped, 1);
    column->addLayout(buttons);

    auto* recalculate = filled(state_.isSaving() ? QStringLiteral("Saving…") : QStringLiteral("Save & Recalculate Cycle"),
                               QStringLiteral("saveRecalculate"), "check");
    recalculate->setEnabled(state_.canSave());
    connect(recalculate, &QPushButton::clicked, this, [this] {
        MenstrualTrackerState::SaveOptions options;
        // Marks the save as a correction and names no log day, so this button and "Save Period
        // Day" differ in the options they pass, not in the save they call.
        options.isDateCorrection = true;
        fireAndForget(state_.save(options));
    });
    column->addWidget(recalculate);
    return card;
}

// Both windows come from the record's conception guide and are filled by the same lambda, which is
// given the two keys to read. The dates decide what is shown: with them the box may also carry
// advice, without them it holds one muted sentence.
QWidget* MenstrualCycleTab::buildFertilityCard() {
    const Json guide = json::mapAt(json::mapAt(state_.record(), "cycle"), "conception_guide");
    QVBoxLayout* column = nullptr;
    QFrame* card = whiteCard(QStringLiteral("fertilityCard"), &column);
    column->addWidget(label(QStringLiteral("Fertility & Conception Window Guide"), 12, 700));
    column->addWidget(label(QStringLiteral("Practical clinical guidance for planning or avoiding pregnancy:"), 0, 400, kMuted));
    // A window the server did not give is said to be unavailable: a fixed range of days would
    // ignore the person's own cycle, and here it would read as contraception advice.
    const auto windowBox = [&](const QString& name, const QString& style, const QString& heading, const char* datesKey,
                               const char* adviceKey, const QColor& color) {
        QVBoxLayout* inner = nullptr;
        QFrame* frame = box(name, style, &inner, 12);
        inner->addWidget(label(heading, 9, 700, color));
        const bool known = json::has(guide, datesKey);
        auto* dates = label(known ? json::str(guide, datesKey) : QStringLiteral("Not available yet for this cycle."), 0,
                            known ? 700 : 500, known ? kInk : kMuted);
        dates->setObjectName(name + QStringLiteral("Dates"));
        inner->addWidget(dates);
        // Advice is shown only together with its dates. Alone it would tell the user what to do
        // without saying when, so a guide with advice but no dates still reads as not available.
        if (known && json::has(guide, adviceKey)) {
            auto* advice = label(json::str(guide, adviceKey), 0, 400, kInk);
            advice->setObjectName(name + QStringLiteral("Advice"));
            inner->addWidget(advice);
        }
        column->addWidget(frame);
    };
    windowBox(QStringLiteral("highFertility"), QStringLiteral("background: %1; border-radius: 12px;").arg(kAccentTint.name()),
              QStringLiteral("Best Dates to Conceive (Intercourse Recommended)"), "best_pregnancy_dates",
              "pregnancy_intercourse_advice", kAccent);
    windowBox(QStringLiteral("lowFertility"), QStringLiteral("background: #ECFDF5; border-radius: 12px;"),
              QStringLiteral("Low Conception Window (Intercourse Can Be Skipped)"), "low_fertility_dates",
              "avoid_pregnancy_advice", QColor(0x047857));
    return card;
}

// Lists the advice for the current phase, one line for each entry. If the record has none, the
// loop adds nothing and the heading and the sentence below it stand alone.
QWidget* MenstrualCycleTab::buildNutritionCard() {
    const Json cycle = json::mapAt(state_.record(), "cycle");
    QVBoxLayout* column = nullptr;
    QFrame* card = box(QStringLiteral("nutritionCard"), QStringLiteral("background: #FFFBEB; border: 1px solid #FDE68A; border-radius: 16px;"),
                       &column);
    // Uses the same key and the same fallback as the phase name in the hero card, so the two cards
    // cannot name different phases.
    auto* heading = label(QStringLiteral("Phase Nutrition Guide: ") +
                              json::str(cycle, "phase_name", QStringLiteral("Menstrual Phase (Period Flow)")),
                          12, 700, QColor(0x92400E));
    heading->setObjectName(QStringLiteral("nutritionHeading"));
    column->addWidget(heading);
    column->addWidget(label(QStringLiteral("Clinical dietary recommendations tailored to your active hormone phase:"), 0, 400, kMuted));
    for (const QString& advice : json::textList(json::at(cycle, "phase_nutrition_advice"))) {
        auto* line = new QFrame;
        // The lines share one name, and the id selector below still matches each of them.
        // Repeating it does no harm to the focus handling in rebuild(), as these frames do not
        // take the focus.
        line->setObjectName(QStringLiteral("nutritionLine"));
        line->setStyleSheet(QStringLiteral("QFrame#nutritionLine { background: white; border-radius: 10px; }"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(10, 6, 10, 6);
        auto* leaf = new QLabel;
        MaterialIcons::setOn(leaf, u"eco", QColor(0x16A34A), 18);
        row->addWidget(leaf, 0, Qt::AlignTop);
        row->addWidget(label(advice), 1);
        column->addWidget(line);
    }
    return card;
}

// Shows the past cycles in the order in which the record lists them; nothing is sorted or filtered
// here. The button in the header is added before the list is looked at, so a past period can be
// entered with or without a history.
QWidget* MenstrualCycleTab::buildHistory() {
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Past Menstrual Cycles (1-Year)"), 12, 700), 1);
    auto* logPast = new QPushButton(QStringLiteral("Log Past Period"));
    logPast->setObjectName(QStringLiteral("logPastPeriod"));
    logPast->setAccessibleName(QStringLiteral("Log Past Period"));
    logPast->setFlat(true);
    logPast->setCursor(Qt::PointingHandCursor);
    logPast->setIcon(MaterialIcons::icon(u"add", kAccent, 18));
    logPast->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 700; }").arg(kAccent.name()));
    connect(logPast, &QPushButton::clicked, this, &MenstrualCycleTab::openPastPeriodDialog);
    header->addWidget(logPast);
    column->addLayout(header);
    const std::vector<Json> history = json::listOfMapsAt(state_.record(), "history");
    // With no entries a card explains the gap and offers the same dialog a second time. Its button
    // has a name of its own, so the focus lookup can tell it from the one in the header.
    if (history.empty()) {
        QVBoxLayout* empty = nullptr;
        QFrame* card = whiteCard(QStringLiteral("historyEmpty"), &empty);
        empty->addWidget(label(QStringLiteral("No previous cycle records recorded yet for the past 1 year."), 0, 400, kMuted));
        auto* button = outlined(QStringLiteral("Log Past Period / Cycle Data"), QStringLiteral("logPastPeriodEmpty"));
        connect(button, &QPushButton::clicked, this, &MenstrualCycleTab::openPastPeriodDialog);
        empty->addWidget(button, 0, Qt::AlignLeft);
        column->addWidget(card);
        return host;
    }
    for (const Json& entry : history) {
        QVBoxLayout* inner = nullptr;
        QFrame* card = whiteCard(QStringLiteral("historyEntry"), &inner);
        auto* row = new QHBoxLayout;
        auto* drop = new QLabel;
        MaterialIcons::setOn(drop, u"water_drop", kAccent, 22);
        row->addWidget(drop, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        const QString raw = json::str(entry, "start_date");
        const auto start = menstrual::parseDate(json::at(entry, "start_date"));
        // A start date that cannot be parsed is shown as it was stored, so the entry keeps a title
        // the user can recognise.
        auto* title = label(start ? menstrual::formatDate(*start, state_.today()) : raw, 0, 700);
        title->setObjectName(QStringLiteral("historyTitle"));
        texts->addWidget(title);
        // Missing fields are filled with usual values and not left blank: an entry with nothing
        // but a start date reads "Cycle: 28 days • Duration: 5 days • Flow: Medium • Cramps:
        // None".
        auto* subtitle = label(QStringLiteral("Cycle: %1 days • Duration: %2 days • Flow: %3 • Cramps: %4")
                                   .arg(json::integer(entry, "cycle_length", 28))
                                   .arg(json::integer(entry, "period_duration", 5))
                                   .arg(json::str(entry, "flow", QStringLiteral("Medium")))
                                   .arg(json::str(entry, "cramps", QStringLiteral("None"))),
                               0, 400, kMuted);
        subtitle->setObjectName(QStringLiteral("historySubtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        inner->addLayout(row);
        column->addWidget(card);
    }
    return host;
}

// Asks for a date in a dialog and hands the answer to the state. The flag picks the wording of the
// dialog and goes along with the date, so the state can tell a repaired start from a new one.
void MenstrualCycleTab::pickStartDate(bool isCorrection) {
    // Returns when the state cannot save and no save is running. If the running save is the only
    // obstacle, the picker may still open.
    if (!state_.canSave() && !state_.isSaving()) return;
    QPointer<MenstrualCycleTab> self(this);
    const auto range = menstrual::startDatePicker(state_.today(), state_.lastPeriodDate());
    const QString help = isCorrection ? QStringLiteral("SELECT CORRECT PREVIOUS PERIOD START DATE") : QStringLiteral("SELECT PERIOD START DATE");
    const QString confirm = isCorrection ? QStringLiteral("SAVE CORRECT DATE") : QStringLiteral("SELECT");
    // The lambda captures nothing and gets its values as parameters on purpose. Parameters are
    // copied into the coroutine's frame and live as long as it does, while captures live in the
    // lambda object, which is gone at the end of this statement although the coroutine is still
    // waiting for the dialog.
    fireAndForget([](QPointer<MenstrualCycleTab> tab, menstrual::PickerRange range, QString help, QString confirm,
                     bool isCorrection) -> QCoro::Task<void> {
        const auto chosen = co_await CycleDatePickerDialog::pick(tab, range, help, confirm);
        // The tab can be destroyed while the dialog is open, so it is tested before its state is
        // touched. No chosen date means the dialog was left without an answer, and nothing
        // changes.
        if (!tab || !chosen) co_return;
        co_await tab->state_.applyPickedStartDate(*chosen, isCorrection);
    }(self, range, help, confirm, isCorrection));
}

// The dialog is a child of the tab and not of the page, so a rebuild while it is open does not
// take it away. open() returns at once, which is why the dialog has to delete itself when it is
// closed.
void MenstrualCycleTab::openPastPeriodDialog() {
    auto* dialog = new PastPeriodDialog(state_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Follows the pattern of pickStartDate(), with parameters in place of captures and a guarded
// pointer across the wait. The moods stored now are passed in as the starting selection.
void MenstrualCycleTab::openMoodDialog() {
    QPointer<MenstrualCycleTab> self(this);
    fireAndForget([](QPointer<MenstrualCycleTab> tab) -> QCoro::Task<void> {
        const auto chosen = co_await CycleMultiSelectDialog::choose(tab, QStringLiteral("Select Mood & Energy"), menstrual::moods(),
                                                                    tab->state_.selectedMoods());
        // A dialog left without an answer keeps the old moods, whereas an answer with an empty
        // list clears them; the test is for an answer, not for its length. No save is started
        // here: the choice waits in the state for the day's save button.
        if (tab && chosen) tab->state_.setMoods(*chosen);
    }(self));
}

// Works like the mood dialog, but on the list of symptoms that the onboarding chips also toggle.
// Choices made during setup therefore appear here as the starting selection for as long as the
// state holds them.
void MenstrualCycleTab::openSymptomsDialog() {
    QPointer<MenstrualCycleTab> self(this);
    fireAndForget([](QPointer<MenstrualCycleTab> tab) -> QCoro::Task<void> {
        const auto chosen = co_await CycleMultiSelectDialog::choose(tab, QStringLiteral("Select Daily Symptoms"),
                                                                    menstrual::physicalSymptoms(), tab->state_.selectedSymptoms());
        if (tab && chosen) tab->state_.setSymptoms(*chosen);
    }(self));
}
