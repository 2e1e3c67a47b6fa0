/*
 * Shows one day of the food journal and lets the user change it. build() creates the fixed widgets
 * once; afterwards sync() copies DietTrackerState into them at each changed signal, so a handler
 * that changes the journal calls the state and leaves the redraw to sync(). Member chips, meal
 * cards and the note text are redone only when a stored signature, revision or flag differs.
 * Sheets and dialogs are coroutines started from clicks, and after a co_await they check a
 * QPointer to the tab before using it.
 */
#include "features/diet/presentation/daily_tracker_tab.h"

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/diet/data/food_catalogue.h"
#include "features/diet/presentation/diet_widgets.h"
#include "features/diet/presentation/food_logger.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMetricWidth = 128;

// The button shows an icon alone, so the tooltip doubles as the accessible name; without it a
// screen reader would have no text to read.
QToolButton* iconButton(const QString& icon, const QString& tooltip, QWidget* parent, const QString& objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(MaterialIcons::icon(icon, AppTheme::current().colors.onSurface, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

MessageOptions green(int durationMs = 4000) {
    MessageOptions options;
    options.background = diet_ui::successGreen();
    options.durationMs = durationMs;
    return options;
}

QString grams(double value) { return QString::number(value, 'f', 1); }

}  // namespace

// The order matters: sync() writes through pointers that build() fills, so the widgets must exist
// before the signal is connected. The direct sync() at the end shows the present state without
// waiting for a first change.
DailyTrackerTab::DailyTrackerTab(DietTrackerState& state, const Clock& clock, std::function<void(int)> selectTab,
                                 QWidget* parent)
    : QWidget(parent), state_(state), clock_(clock), selectTab_(std::move(selectTab)) {
    setObjectName(QStringLiteral("dailyTrackerTab"));
    build();
    connect(&state_, &Observable::changed, this, &DailyTrackerTab::sync);
    sync();
}

// Lays the page out from top to bottom in one scrolling column. The day row, hub, nutrition card
// and notes come from their own builders, while the member chips and meal cards get only empty
// hosts here, which rebuildMembers() and rebuildMeals() fill from sync().
void DailyTrackerTab::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollColumn page = scrollColumn(this, 980, QMargins(20, 16, 20, 28));
    outer->addWidget(page.scroll);
    QVBoxLayout* column = page.layout;
    column->setSpacing(16);
    const TextScale& t = AppTheme::current().text;

    column->addWidget(buildDayRow());
    members_ = new QWidget(page.column);
    members_->setObjectName(QStringLiteral("memberSelector"));
    auto* memberColumn = new QVBoxLayout(members_);
    memberColumn->setContentsMargins(0, 0, 0, 0);
    memberColumn->setSpacing(6);
    memberColumn->addWidget(diet_ui::label(QStringLiteral("Tracking For:"), t.labelLarge, members_));
    auto* chipHost = new QWidget(members_);
    memberChips_ = new QHBoxLayout(chipHost);
    memberChips_->setContentsMargins(0, 0, 0, 0);
    memberChips_->setSpacing(8);
    memberColumn->addWidget(chipHost);
    column->addWidget(members_);

    column->addWidget(buildHub());
    column->addWidget(buildNutrition());
    column->addWidget(diet_ui::label(QStringLiteral("Your meal journal"), t.titleLarge, page.column));
    column->addWidget(diet_ui::label(
        QStringLiteral("Choose a meal, find your food, and adjust the portion. Photos are optional."), t.bodyMedium,
        page.column));
    auto* mealsHost = new QWidget(page.column);
    meals_ = new QVBoxLayout(mealsHost);
    meals_->setContentsMargins(0, 0, 0, 0);
    meals_->setSpacing(12);
    column->addWidget(mealsHost);
    column->addWidget(buildNotes());
    TextStyle foot = t.bodySmall;
    foot.color = AppTheme::current().colors.onSurfaceVariant;
    column->addWidget(diet_ui::label(QStringLiteral("Your journal is a record of your habits. Nutrition estimates and "
                                                    "device readings are not medical measurements."),
                                     foot, page.column, QStringLiteral("journalFootnote")));
    column->addStretch(1);

    // Clicking the button, rather than calling the state, keeps the keyboard reload and the mouse
    // on one path.
    FormKeys::reloadOn(this, [this] { refresh_->click(); });
}

// Creates the day controls with no text on the calendar button; sync() sets that text and decides
// what is enabled. The clicks only call state_ or open the day picker, and a new day reaches the
// screen through the changed signal.
QWidget* DailyTrackerTab::buildDayRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    previous_ = iconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous day"), row, QStringLiteral("previousDay"));
    calendar_ = diet_ui::outlinedButton(QString(), row, QStringLiteral("calendarButton"));
    calendar_->setIcon(MaterialIcons::icon(u"calendar_today", AppTheme::current().colors.primary, 18));
    calendar_->setToolTip(QStringLiteral("Choose a day"));
    next_ = iconButton(QStringLiteral("chevron_right"), QStringLiteral("Next day"), row, QStringLiteral("nextDay"));
    today_ = diet_ui::outlinedButton(QStringLiteral("Today"), row, QStringLiteral("todayButton"));
    refresh_ = diet_ui::outlinedButton(QStringLiteral("Refresh"), row, QStringLiteral("refreshDay"));
    refresh_->setIcon(MaterialIcons::icon(u"refresh", AppTheme::current().colors.primary, 18));
    refresh_->setToolTip(QStringLiteral("Reload this day (F5)"));
    layout->addWidget(previous_);
    layout->addWidget(calendar_);
    layout->addWidget(next_);
    layout->addWidget(today_);
    layout->addStretch(1);
    layout->addWidget(refresh_);
    connect(previous_, &QToolButton::clicked, this, [this] { state_.changeDate(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { state_.changeDate(1); });
    connect(calendar_, &QPushButton::clicked, this, [this] { fireAndForget(pickDateFromCalendar()); });
    connect(today_, &QPushButton::clicked, this, [this] { state_.selectDay(state_.journalToday()); });
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(state_.refresh()); });
    return row;
}

// Stacks the hero, two error cards, the save status line and a two by two grid of actions. The
// error cards are built up front with empty text; sync() fills, shows and hides them, so an error
// can come and go without the layout being built again.
QWidget* DailyTrackerTab::buildHub() {
    auto* hub = new QWidget(this);
    auto* column = new QVBoxLayout(hub);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new WellnessHero(QStringLiteral("Small habits. Real progress."),
                                       QStringLiteral("Log what you eat, keep water close, and make room for movement."),
                                       false, hub));
    const TextScale& t = AppTheme::current().text;
    const AppColors& c = AppTheme::current().colors;

    // Builds one error card and appends it to column, so the order of calls is the order on
    // screen. The label and button go back through the two pointer arguments, which lets the
    // caller keep them in members for sync() and connect the button.
    auto errorCard = [&](const QString& name, QLabel** text, QPushButton** button, const QString& buttonText) {
        auto* card = new QFrame(hub);
        card->setObjectName(name);
        // The selector names this one card by its object name; a bare QFrame rule would also reach
        // the labels inside, since QLabel derives from QFrame, and draw a border round each.
        card->setStyleSheet(QStringLiteral("#%1 { background: #FDECEA; border: 1px solid #F5C2C0; border-radius: 14px; }")
                                .arg(name));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 10, 10);
        auto* icon = new QLabel(card);
        MaterialIcons::setOn(icon, u"error_outline", c.error, 22);
        row->addWidget(icon);
        TextStyle style = t.bodyMedium;
        style.color = QColor(0xB7, 0x1C, 0x1C);
        *text = diet_ui::label(QString(), style, card, name + QStringLiteral("Text"));
        row->addWidget(*text, 1);
        *button = diet_ui::outlinedButton(buttonText, card, name + QStringLiteral("Button"));
        row->addWidget(*button);
        column->addWidget(card);
        return card;
    };
    dayErrorCard_ = errorCard(QStringLiteral("dayLoadError"), &dayErrorText_, &reloadDay_, QStringLiteral("Reload this day"));
    saveErrorCard_ = errorCard(QStringLiteral("saveError"), &saveErrorText_, &retrySave_, QStringLiteral("Retry save"));
    connect(reloadDay_, &QPushButton::clicked, this, [this] { fireAndForget(state_.loadDay(state_.selectedDay())); });
    connect(retrySave_, &QPushButton::clicked, this, [this] { fireAndForget(state_.retryFailedSaves()); });

    auto* status = new QHBoxLayout();
    status->setSpacing(8);
    statusIcon_ = new QLabel(hub);
    statusText_ = diet_ui::label(QString(), t.bodyMedium, hub, QStringLiteral("saveStatus"));
    status->addWidget(statusIcon_);
    status->addWidget(statusText_, 1);
    column->addLayout(status);

    auto* tiles = new QGridLayout();
    tiles->setHorizontalSpacing(12);
    tiles->setVerticalSpacing(12);
    logMeal_ = new WellnessAction(MaterialIcons::icon(u"restaurant", Qt::white, 22), QStringLiteral("Log a meal"),
                                  QStringLiteral("Choose meal & portion"),
                                  [this] { fireAndForget(chooseMealToLog()); }, ThreeDIconVariant::gold, hub);
    logMeal_->setObjectName(QStringLiteral("logMealAction"));
    addWater_ = new WellnessAction(MaterialIcons::icon(u"water_drop", Qt::white, 22), QStringLiteral("Add water"),
                                   QString(), [this] { fireAndForget(chooseWaterAmount()); }, ThreeDIconVariant::teal, hub);
    addWater_->setObjectName(QStringLiteral("addWaterAction"));
    // Walking and Achievements both lead to tab index 3. selectTab_ may be an empty std::function,
    // and calling an empty one throws std::bad_function_call, hence the test before each call.
    walking_ = new WellnessAction(MaterialIcons::icon(u"directions_walk", Qt::white, 22), QStringLiteral("Walking"),
                                  QStringLiteral("Steps & daily progress"),
                                  [this] { if (selectTab_) selectTab_(3); }, ThreeDIconVariant::emerald, hub);
    walking_->setObjectName(QStringLiteral("walkingAction"));
    achievements_ = new WellnessAction(MaterialIcons::icon(u"emoji_events", Qt::white, 22), QStringLiteral("Achievements"),
                                       QStringLiteral("See milestones & rewards"),
                                       [this] { if (selectTab_) selectTab_(3); }, ThreeDIconVariant::sage, hub);
    achievements_->setObjectName(QStringLiteral("achievementsAction"));
    tiles->addWidget(logMeal_, 0, 0);
    tiles->addWidget(addWater_, 0, 1);
    tiles->addWidget(walking_, 1, 0);
    tiles->addWidget(achievements_, 1, 1);
    column->addLayout(tiles);
    return hub;
}

QWidget* DailyTrackerTab::buildNutrition() {
    QFrame* card = diet_ui::card(this, QStringLiteral("nutritionCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    const TextScale& t = AppTheme::current().text;
    auto* header = new QHBoxLayout();
    header->addWidget(diet_ui::label(QStringLiteral("Nutrition at a glance"), t.titleMedium, card), 1);
    editGoals_ = diet_ui::outlinedButton(QStringLiteral("Edit daily goals"), card, QStringLiteral("editGoals"));
    editGoals_->setIcon(MaterialIcons::icon(u"tune", AppTheme::current().colors.primary, 18));
    header->addWidget(editGoals_);
    column->addLayout(header);
    connect(editGoals_, &QPushButton::clicked, this, [this] { fireAndForget(openEditGoalsModal()); });
    targetText_ = diet_ui::label(QString(), t.bodyMedium, card, QStringLiteral("calorieTarget"));
    column->addWidget(targetText_);

    auto* tiles = new QWidget(card);
    auto* flow = new FlowLayout(tiles, 10, 10);
    // The order of this table is a contract with sync(), whose values list holds calories,
    // protein, carbs, fat, fibre and water and is matched by position. A metric added here needs a
    // value at the same place there, or values.at(i) runs past its end.
    const struct {
        const char* label;
        const char* unit;
        const char16_t* icon;
    } metrics[] = {{"Food energy", "kcal", u"local_fire_department"}, {"Protein", "g", u"egg"},
                   {"Carbs", "g", u"grain"}, {"Fat", "g", u"opacity"}, {"Fibre", "g", u"eco"},
                   {"Water", "ml", u"water_drop"}};
    for (const auto& m : metrics) {
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("metric_") + QLatin1String(m.label));
        tile->setFixedWidth(kMetricWidth);
        tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F1F8F6; border-radius: 12px; }").arg(tile->objectName()));
        auto* box = new QVBoxLayout(tile);
        box->setContentsMargins(12, 10, 12, 10);
        box->setSpacing(2);
        auto* icon = new QLabel(tile);
        MaterialIcons::setOn(icon, QString::fromUtf16(m.icon), diet_ui::accent(), 20);
        box->addWidget(icon);
        QLabel* value = diet_ui::label(QString(), t.titleMedium, tile, QStringLiteral("metricValue"));
        // The unit travels with the label as a dynamic property, so sync() can write, say, "12.0
        // g" without a second table.
        value->setProperty("unit", QString::fromLatin1(m.unit));
        box->addWidget(value);
        box->addWidget(diet_ui::label(QString::fromLatin1(m.label), t.bodySmall, tile));
        flow->addWidget(tile);
        metricValues_ << value;
    }
    column->addWidget(tiles);
    return card;
}

// Builds the foldable note. The toggled signal of the checkable header drives the visibility of
// the body, so an unchecked header and a hidden body must start out in agreement, or the first
// click would change nothing on screen.
QWidget* DailyTrackerTab::buildNotes() {
    QFrame* card = diet_ui::card(this, QStringLiteral("notesCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 12);
    notesHeader_ = new QToolButton(card);
    notesHeader_->setObjectName(QStringLiteral("notesHeader"));
    notesHeader_->setText(QStringLiteral("Daily notes"));
    notesHeader_->setIcon(MaterialIcons::icon(u"notes", diet_ui::accent(), 20));
    notesHeader_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    notesHeader_->setCheckable(true);
    notesHeader_->setAutoRaise(true);
    column->addWidget(notesHeader_);
    notesBody_ = new QWidget(card);
    auto* body = new QVBoxLayout(notesBody_);
    body->setContentsMargins(0, 4, 0, 0);
    QLabel* caption = diet_ui::label(QStringLiteral("How was your day?"), AppTheme::current().text.labelLarge, notesBody_);
    notes_ = new QPlainTextEdit(notesBody_);
    notes_->setObjectName(QStringLiteral("dayNotes"));
    notes_->setPlaceholderText(QStringLiteral("Appetite, energy or anything you want to remember."));
    // Tab leaves the editor instead of inserting a tab character, so the keyboard can move on to
    // the save button.
    notes_->setTabChangesFocus(true);
    notes_->setFixedHeight(QFontMetrics(notes_->font()).lineSpacing() * 3 + 18);
    caption->setBuddy(notes_);
    body->addWidget(caption);
    body->addWidget(notes_);
    saveNote_ = diet_ui::filledButton(QStringLiteral("Save note"), notesBody_, QStringLiteral("saveNote"));
    body->addWidget(saveNote_, 0, Qt::AlignRight);
    column->addWidget(notesBody_);
    notesBody_->setVisible(false);
    connect(notesHeader_, &QToolButton::toggled, notesBody_, &QWidget::setVisible);
    // Each edit goes to the state at once, before Save note is clicked. applyingNotes_ is set
    // while sync() fills the editor, because setPlainText() emits textChanged too and the loaded
    // text would otherwise come back to the state as if the user had typed it.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        if (!applyingNotes_) state_.setNotes(notes_->toPlainText());
    });
    connect(saveNote_, &QPushButton::clicked, this, [this] { fireAndForget(saveNote()); });
    return card;
}

// Brings the page in line with state_ and can be run again at will once build() is done. Texts and
// enabled flags are written every time, while chips, meal cards and the note are replaced only on
// a relevant change, which keeps focus and cursor in place.
void DailyTrackerTab::sync() {
    const bool saving = state_.isSaving();
    const bool canChange = state_.canChangeJournal();
    const bool today = state_.isShowingToday();
    calendar_->setText(today ? QStringLiteral("Today") : journal::dayIso(state_.selectedDay()));
    // The arrows and the calendar are off while a save runs. Next is also off on the journal's
    // today, so the arrow cannot lead into the future, and the Today button is hidden there
    // because it would lead nowhere new.
    previous_->setEnabled(!saving);
    calendar_->setEnabled(!saving);
    next_->setEnabled(!saving && !today);
    today_->setVisible(!today);

    rebuildMembers();

    const auto& loadError = state_.dayLoadError();
    dayErrorCard_->setVisible(loadError.has_value());
    dayErrorText_->setText(loadError.value_or(QString()));
    const auto saveError = state_.saveError();
    saveErrorCard_->setVisible(saveError.has_value());
    saveErrorText_->setText(saveError.value_or(QString()));
    retrySave_->setEnabled(!saving);
    const AppColors& c = AppTheme::current().colors;
    switch (state_.saveStatus()) {
    case DietTrackerState::SaveStatus::saving:
        MaterialIcons::setOn(statusIcon_, u"sync", diet_ui::accent(), 20);
        statusText_->setText(QStringLiteral("Saving your changes…"));
        break;
    case DietTrackerState::SaveStatus::unsaved:
        MaterialIcons::setOn(statusIcon_, u"cloud_off", c.error, 20);
        statusText_->setText(QStringLiteral("Unsaved changes"));
        break;
    case DietTrackerState::SaveStatus::saved:
        MaterialIcons::setOn(statusIcon_, u"cloud_done", diet_ui::accent(), 20);
        statusText_->setText(QStringLiteral("Changes save automatically"));
        break;
    }
    logMeal_->setEnabled(canChange);
    addWater_->setEnabled(canChange);
    addWater_->setSubtitle(QString::number(state_.day().waterMl) + QStringLiteral(" / ") +
                           QString::number(state_.waterGoalMl()) + QStringLiteral(" ml"));

    // An unset target gets no default here, unlike in openEditGoalsModal(), so the page does not
    // show a goal that was never set.
    const auto target = state_.targetCalories();
    targetText_->setText(target ? QStringLiteral("Food energy target: ") + QString::number(*target) +
                                      QStringLiteral(" kcal. Estimates depend on your logged portions.")
                                : QStringLiteral("Nutrition estimates from the food and portions you log."));
    const journal::Totals totals = state_.totals();
    // Same order as the metrics table in buildNutrition(). Water comes from the day itself, the
    // other five figures from totals().
    const QStringList values{QString::number(totals.calories), grams(totals.protein), grams(totals.carbs),
                             grams(totals.fat),               grams(totals.fiber),   QString::number(state_.day().waterMl)};
    for (int i = 0; i < metricValues_.size(); ++i) {
        metricValues_[i]->setText(values.at(i) + QStringLiteral(" ") + metricValues_[i]->property("unit").toString());
    }

    // canChange is compared as well because each card sets its add and remove buttons from it when
    // built; comparing the items alone would leave those buttons in their old enabled state once
    // the journal becomes locked or unlocked.
    if (state_.itemsRevision() != shownItemsRevision_ || canChange != shownCanChange_) rebuildMeals();
    // The note is refilled only for a new day revision. setPlainText() moves the cursor to the
    // start and clears the undo history, so doing it at each changed signal would disturb someone
    // who is typing.
    if (state_.dayRevision() != shownDayRevision_) {
        shownDayRevision_ = state_.dayRevision();
        applyingNotes_ = true;
        notes_->setPlainText(state_.day().notes);
        applyingNotes_ = false;
    }
    saveNote_->setEnabled(canChange && !saving);
}

// Rebuilds the chips when the joined ids, relations and names differ from the last ones, and
// otherwise only updates which chip is checked. The test for memberGroup_ covers the first run:
// with no family members the signature is empty and equals an empty stored one, yet the group must
// exist for the loop at the end.
void DailyTrackerTab::rebuildMembers() {
    const auto& members = state_.familyMembers();
    QString signature;
    for (const FamilyMemberModel& m : members) signature += m.id + QLatin1Char('\n') + m.relation + m.fullName + QLatin1Char('\n');
    if (signature != memberSignature_ || !memberGroup_) {
        memberSignature_ = signature;
        delete memberGroup_;
        // Deleting a layout item does not delete its widget, so both are deleted here. For the
        // trailing stretch widget() is null, and deleting null does nothing.
        while (QLayoutItem* item = memberChips_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        memberGroup_ = diet_ui::exclusiveGroup(this);
        auto add = [this](const QString& text, const DietTrackerState::Member& id) {
            QPushButton* chip = diet_ui::chip(text, memberChips_->parentWidget());
            chip->setObjectName(QStringLiteral("memberChip"));
            // The patient's own chip carries an invalid QVariant and not an empty string, so
            // having no member stays distinct from any member id in the comparison below.
            chip->setProperty("memberId", id ? QVariant(*id) : QVariant());
            memberGroup_->addButton(chip);
            memberChips_->addWidget(chip);
            connect(chip, &QPushButton::clicked, this, [this, id] { state_.selectMember(id); });
        };
        add(QStringLiteral("👤 Myself (Primary)"), std::nullopt);
        for (const FamilyMemberModel& m : members) add(m.relation + QStringLiteral(": ") + m.fullName, m.id);
        memberChips_->addStretch(1);
        diet_ui::keyboardChoice(memberGroup_);
    }
    members_->setVisible(!members.empty());
    const auto& selected = state_.selectedMemberId();
    for (QAbstractButton* b : memberGroup_->buttons()) {
        const QVariant id = b->property("memberId");
        const bool on = selected ? (id.isValid() && id.toString() == *selected) : !id.isValid();
        if (b->isChecked() != on) b->setChecked(on);
    }
}

// Builds the card of one meal slot from its entries, each paired with its position in the day's
// item list. An empty slot still gets a card, with a short line in place of rows, so food can be
// added to it. The label also serves as the accessible name, which mealCardTitles() reads back,
// and as the slot passed to openAddFoodModal().
QWidget* DailyTrackerTab::mealCard(const QString& label, const std::vector<std::pair<int, Json>>& entries, bool canChange) {
    QFrame* card = diet_ui::card(this, QStringLiteral("mealCard_") + label);
    card->setAccessibleName(label);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(8);
    const TextScale& t = AppTheme::current().text;
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(new ThreeDIconBadge(MaterialIcons::icon(u"restaurant", Qt::white, 20), 38, 20,
                                          ThreeDIconVariant::sage, {}, card));
    header->addWidget(diet_ui::label(label, t.titleMedium, card, QStringLiteral("mealTitle")), 1);
    QToolButton* add = iconButton(QStringLiteral("add_circle"), QStringLiteral("Add food to ") + label, card,
                                  QStringLiteral("addFood"));
    add->setEnabled(canChange);
    header->addWidget(add);
    connect(add, &QToolButton::clicked, this, [this, label] { fireAndForget(openAddFoodModal(label)); });
    column->addLayout(header);
    if (entries.empty()) {
        TextStyle muted = t.bodyMedium;
        muted.color = AppTheme::current().colors.onSurfaceVariant;
        column->addWidget(diet_ui::label(QStringLiteral("Nothing logged yet."), muted, card, QStringLiteral("mealEmpty")));
    }
    for (const auto& [index, entry] : entries) {
        auto* row = new QHBoxLayout();
        auto* text = new QVBoxLayout();
        text->setSpacing(0);
        text->addWidget(diet_ui::label(journal::entryTitle(entry), t.bodyLarge, card, QStringLiteral("entryTitle")));
        TextStyle sub = t.bodySmall;
        sub.color = AppTheme::current().colors.onSurfaceVariant;
        text->addWidget(diet_ui::label(journal::entrySubtitle(entry), sub, card, QStringLiteral("entrySubtitle")));
        row->addLayout(text, 1);
        QToolButton* remove = iconButton(QStringLiteral("close"), QStringLiteral("Remove food"), card,
                                         QStringLiteral("removeFood"));
        remove->setEnabled(canChange);
        // The position counts through the whole day's list, not this card: the second row here may
        // be item 5. It holds only until the list changes, which is why sync() rebuilds the cards
        // when itemsRevision() moves. The lambda takes its own copy because entries is gone once
        // rebuildMeals() returns.
        const int at = index;
        connect(remove, &QToolButton::clicked, this, [this, at] { removeJournalMeal(at); });
        row->addWidget(remove);
        column->addLayout(row);
    }
    return card;
}

// Replaces all meal cards: the old ones are dropped, the items are sorted into slots in their
// original order, and one card is built per slot. If the focus was inside an old card, it moves to
// the add button of the first new one, so a keyboard user does not lose their place when that card
// is deleted.
void DailyTrackerTab::rebuildMeals() {
    shownItemsRevision_ = state_.itemsRevision();
    const bool canChange = state_.canChangeJournal();
    shownCanChange_ = canChange;
    const bool hadFocus = !mealCards_.isEmpty() && std::any_of(mealCards_.begin(), mealCards_.end(), [](QWidget* w) {
        return w->isAncestorOf(QApplication::focusWidget());
    });
    for (QWidget* card : mealCards_) {
        meals_->removeWidget(card);
        card->hide();
        // A rebuild can start from a click on a remove button inside one of these cards, by way of
        // the changed signal. That button is then still in its own click handler, so deletion
        // waits for the event loop; leaving the layout and hiding make the card disappear at once.
        card->deleteLater();
    }
    mealCards_.clear();
    // The four meals first; entries whose slot is none of them (a custom "Pre-Workout", a
    // server "Brunch") get a card of their own so they can be seen and removed.
    QStringList labels = food_catalogue::mealSlots();
    std::vector<std::vector<std::pair<int, Json>>> grouped(labels.size());
    const auto& items = state_.day().items;
    for (int i = 0; i < int(items.size()); ++i) {
        const QString slot = journal::mealSlot(items[std::size_t(i)]);
        qsizetype at = -1;
        for (qsizetype l = 0; l < labels.size(); ++l) {
            if (labels[l].compare(slot, Qt::CaseInsensitive) == 0) at = l;
        }
        // labels and grouped grow together, so one index serves both. With four standard slots, a
        // first item in "Brunch" adds label 4 and a later "brunch" finds it, as the comparison
        // ignores case; both land on the card titled "Brunch".
        if (at < 0) {
            labels << slot;
            grouped.emplace_back();
            at = labels.size() - 1;
        }
        grouped[std::size_t(at)].emplace_back(i, items[std::size_t(i)]);
    }
    for (qsizetype l = 0; l < labels.size(); ++l) {
        QWidget* card = mealCard(labels[l], grouped[std::size_t(l)], canChange);
        meals_->addWidget(card);
        mealCards_ << card;
    }
    if (hadFocus && !mealCards_.isEmpty()) {
        if (auto* add = mealCards_.first()->findChild<QToolButton*>(QStringLiteral("addFood"))) FormKeys::focusNow(add);
    }
}

QStringList DailyTrackerTab::mealCardTitles() const {
    QStringList titles;
    for (QWidget* card : mealCards_) titles << card->accessibleName();
    return titles;
}

// ---- actions

QCoro::Task<void> DailyTrackerTab::openAddFoodModal(QString mealLabel) {
    // The callback holds a QPointer and drops the item if the tab is gone by the time food is
    // logged. mealLabel is taken by value, so the coroutine keeps its own copy even if the card
    // whose click passed it is rebuilt in the meantime.
    QPointer<DailyTrackerTab> self(this);
    co_await FoodSearchAndLogModal::open(this, clock_, [self](const Json& item) {
        if (self) self->onFoodLogged(item);
    }, mealLabel);
}

// Adds the logged food to the day and reports it. The message reads the item that addItem()
// returns and not the one passed in, so it shows the name, calories and meal as stored. When
// nothing comes back, the day load error text is shown instead.
void DailyTrackerTab::onFoodLogged(const Json& item) {
    const std::optional<Json> stored = state_.addItem(item);
    if (!stored) {
        MessageBar::showError(this, QString::fromLatin1(DietTrackerState::kDayLoadErrorText));
        return;
    }
    MessageBar::show(this,
                     QStringLiteral("Added \"") + json::str(*stored, "name") + QStringLiteral("\" (+") +
                         json::text(json::at(*stored, "calories")) + QStringLiteral(" kcal) to ") +
                         json::str(*stored, "meal_type") + QStringLiteral("! 🍽️"),
                     green());
}

// index is a position in the day's full item list, as given to mealCard(). When removeItem()
// returns nothing, no message appears and there is nothing to undo. Otherwise the removal record
// is copied into the Undo action, which can run much later, hence its QPointer check.
void DailyTrackerTab::removeJournalMeal(int index) {
    const auto removal = state_.removeItem(index);
    if (!removal) return;
    QPointer<DailyTrackerTab> self(this);
    MessageOptions options;
    options.durationMs = 24 * 60 * 60 * 1000;  // until the user acts on it or another message replaces it
    options.actionLabel = QStringLiteral("Undo");
    options.action = [self, removal] {
        if (self) self->state_.undoRemoval(*removal);
    };
    MessageBar::show(this, QStringLiteral("Food removed."), options);
}

// Asks for a meal in a bottom sheet and passes the answer on to openAddFoodModal(). Each button
// closes the sheet with a string, either a slot name or "Photo"; an invalid QVariant means that no
// choice was made, and nothing follows.
QCoro::Task<void> DailyTrackerTab::chooseMealToLog() {
    QPointer<DailyTrackerTab> self(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("mealChooser"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 16);
    column->addWidget(diet_ui::label(QStringLiteral("Which meal are you logging?"), AppTheme::current().text.titleLarge, content));
    // A photo is a meal of the patient's own journal, today.
    if (mealPhotoAction_ && state_.showsStepTracker()) {
        auto* photo = diet_ui::outlinedButton(QStringLiteral("Add a meal photo"), content, QStringLiteral("chooseMeal_photo"));
        photo->setIcon(MaterialIcons::icon(u"photo_camera", diet_ui::accent(), 20));
        column->addWidget(photo);
        QObject::connect(photo, &QPushButton::clicked, content, [content] { BottomSheet::close(content, QStringLiteral("Photo")); });
    }
    for (const QString& slot : food_catalogue::mealSlots()) {
        auto* button = diet_ui::outlinedButton(food_catalogue::slotSign(slot) + QStringLiteral("  ") + slot, content,
                                               QStringLiteral("chooseMeal_") + slot);
        column->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, content, [content, slot] { BottomSheet::close(content, slot); });
    }
    column->addStretch(1);
    const QVariant chosen = co_await BottomSheet::open(this, content, 0.5);
    if (!self || !chosen.isValid()) co_return;
    if (chosen.toString() == QLatin1String("Photo")) {
        // Tested again because the action may have changed while the sheet was open.
        if (self->mealPhotoAction_) self->mealPhotoAction_();
        co_return;
    }
    co_await self->openAddFoodModal(chosen.toString());
}

// The sheet's result is an amount in millilitres, negative for taking water away, so adding and
// removing share the one addWater() call. An invalid QVariant, when no row was chosen, changes
// nothing.
QCoro::Task<void> DailyTrackerTab::chooseWaterAmount() {
    QPointer<DailyTrackerTab> self(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("waterSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(8);
    column->addWidget(diet_ui::label(QStringLiteral("How much did you drink?"), AppTheme::current().text.titleLarge, content));
    const struct {
        int amount;
        const char* title;
        const char* subtitle;
    } rows[] = {{150, "150 ml", "Small cup"}, {250, "250 ml", "Glass"}, {500, "500 ml", "Bottle"}, {-250, "Remove 250 ml", ""}};
    for (const auto& r : rows) {
        QString text = QString::fromLatin1(r.title);
        if (*r.subtitle) text += QStringLiteral(" — ") + QString::fromLatin1(r.subtitle);
        auto* button = diet_ui::outlinedButton(text, content, QStringLiteral("water_%1").arg(r.amount));
        button->setIcon(MaterialIcons::icon(r.amount < 0 ? u"undo" : u"local_drink", diet_ui::accent(), 20));
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 14px;"));
        // Taking 250 ml away needs at least that much logged: 250 may go to 0, while at 200 the
        // button is off, as the result would be -50.
        if (r.amount < 0) button->setEnabled(state_.day().waterMl >= 250);
        column->addWidget(button);
        const int amount = r.amount;
        QObject::connect(button, &QPushButton::clicked, content, [content, amount] { BottomSheet::close(content, amount); });
    }
    column->addStretch(1);
    const QVariant amount = co_await BottomSheet::open(this, content, 0.5);
    if (!self || !amount.isValid()) co_return;
    self->state_.addWater(amount.toInt());
}

// Edits the calorie, water and step goals in one dialog. The fields are its children and are held
// by plain pointers, so they can be read only while it exists. Its parent is the window, which may
// be destroyed during the co_await and take the dialog along, hence a QPointer for the dialog as
// well as for the tab.
QCoro::Task<void> DailyTrackerTab::openEditGoalsModal() {
    QPointer<DailyTrackerTab> self(this);
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("goalsDialog"));
    dialog->setWindowTitle(QStringLiteral("Custom Daily Health Goals"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(10);
    const TextScale& t = AppTheme::current().text;
    column->addWidget(diet_ui::label(QStringLiteral("Custom Daily Health Goals"), t.titleLarge, dialog));
    column->addWidget(diet_ui::label(QStringLiteral("Personalize your daily energy, hydration, and activity benchmarks:"),
                                     t.bodyMedium, dialog));
    auto numberField = [&](const QString& caption, qint64 value, const QString& name) {
        QLabel* l = diet_ui::label(caption, t.labelLarge, dialog);
        auto* edit = new QLineEdit(QString::number(value), dialog);
        edit->setObjectName(name);
        // This is only a hint to on-screen keyboards; a hardware keyboard can still enter other
        // characters, and saveGoals() receives the text as typed.
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        l->setBuddy(edit);
        column->addWidget(l);
        column->addWidget(edit);
        return edit;
    };
    QLineEdit* calories = numberField(QStringLiteral("Daily Calorie Target (kcal)"),
                                      state_.targetCalories().value_or(DietTrackerState::kDefaultCalorieTarget),
                                      QStringLiteral("goalCalories"));
    QLineEdit* water = numberField(QStringLiteral("Daily Water Goal (ml)"), state_.waterGoalMl(), QStringLiteral("goalWater"));
    QLineEdit* steps = numberField(QStringLiteral("Daily Steps Goal"), state_.stepsGoal(), QStringLiteral("goalSteps"));
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = diet_ui::outlinedButton(QStringLiteral("Cancel"), dialog, QStringLiteral("goalsCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise. With that off here, Enter
    // goes to the default Save button even when Cancel has the focus.
    cancel->setAutoDefault(false);
    auto* save = diet_ui::filledButton(QStringLiteral("Save Goals"), dialog, QStringLiteral("goalsSave"));
    save->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    calories->setFocus();
    const int result = co_await openDialog(dialog);
    // The dialog is read after it closed, so it is deleted here rather than on close.
    if (dialog) dialog->deleteLater();
    // deleteLater() only queues the deletion, so the fields are still there to be read just below.
    // A lost tab, a lost dialog or any result but Accepted ends here with the goals unchanged.
    if (!self || result != QDialog::Accepted || !dialog) co_return;
    self->state_.saveGoals(calories->text(), water->text(), steps->text());
    MessageBar::show(self, QStringLiteral("Daily goals updated successfully!"), green());
}

// Lets the user pick a day and passes it to selectDay(). The dialog follows the lifetime rules of
// the goals dialog: parented to the window, kept after closing so that the calendar can be read,
// then deleted through the event loop.
QCoro::Task<void> DailyTrackerTab::pickDateFromCalendar() {
    QPointer<DailyTrackerTab> self(this);
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("dayPicker"));
    dialog->setWindowTitle(QStringLiteral("Choose a day"));
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("dayCalendar"));
    // The range is the journal's own: a year back from the journal day, up to the journal day.
    calendar->setDateRange(state_.earliestDay(), state_.journalToday());
    // The calendar keeps its selection within its range, so the range is set first and the
    // selected day is then placed inside it.
    calendar->setSelectedDate(state_.selectedDay());
    calendar->setGridVisible(false);
    column->addWidget(calendar);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = diet_ui::outlinedButton(QStringLiteral("Cancel"), dialog, QStringLiteral("dayPickerCancel"));
    cancel->setAutoDefault(false);
    auto* choose = diet_ui::filledButton(QStringLiteral("Choose"), dialog, QStringLiteral("dayPickerChoose"));
    choose->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(choose);
    column->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(choose, &QPushButton::clicked, dialog, &QDialog::accept);
    // activated comes from a double click or Enter on a date, which picks the day without the
    // Choose button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    calendar->setFocus();
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !dialog) co_return;
    self->state_.selectDay(calendar->selectedDate());
}

// Hands the editor text to the state once more, so that what is saved is what stands in the editor
// at the click, then waits for the save. The message appears only on success; when state_ has a
// save error, sync() shows it with the retry button.
QCoro::Task<void> DailyTrackerTab::saveNote() {
    QPointer<DailyTrackerTab> self(this);
    state_.setNotes(notes_->toPlainText());
    const bool saved = co_await state_.saveNote();
    if (!self || !saved) co_return;
    MessageBar::show(self, QStringLiteral("Journal saved."));
}
