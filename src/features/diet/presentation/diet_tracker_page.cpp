/*
 * Shows one of four views in a stack: progress, a profile failure, the questionnaire or the tabs.
 * The state object is made and starts loading in the constructor, while the widgets wait for the
 * first show. From then on the state's change signal drives sync, which picks the view from the
 * state alone. Buttons and tabs act on the state and not on the stack, so their effect comes back
 * through that same signal.
 */
#include "features/diet/presentation/diet_tracker_page.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/diet/presentation/daily_tracker_tab.h"
#include "features/diet/presentation/diet_intake_view.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/diet_widgets.h"
#include "features/diet/presentation/insights_tab.h"
#include "features/diet/presentation/meal_photo_flow.h"
#include "features/diet/presentation/menstrual_cycle_tab.h"
#include "features/diet/presentation/menstrual_tracker_state.h"
#include "features/diet/presentation/steps_rewards_tab.h"
#include "features/diet/presentation/meal_plan_tab.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

DietAndNutritionTrackerPage::DietAndNutritionTrackerPage(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("dietTrackerPage"));
    // The state is a child of the page and is deleted with it. The registry is kept by reference
    // and used again in build and showIntake, so it must outlive the page.
    state_ = new DietTrackerState(DietRepository(services), MenstrualRepository(services), services.get<Clock>(), this);
    // Nothing listens to the state yet. Changes signalled before the first show are picked up by
    // the sync call that ends build.
    state_->start();
}

DietAndNutritionTrackerPage::~DietAndNutritionTrackerPage() = default;

// The order is fixed by build, which takes the titles by index, and by the places that use tab 4
// for the cycle tab and tab 0 for the daily tracker. Moving a title means changing those numbers
// too.
QStringList DietAndNutritionTrackerPage::tabTitles() {
    return {QStringLiteral("Daily Tracker"), QStringLiteral("Meal plan"), QStringLiteral("Insights"),
            QStringLiteral("Steps & rewards"), QStringLiteral("🌸 Menstrual & Fertility")};
}

// Qt sends this event at each show, so built_ is what keeps a second show from building the
// widgets twice.
void DietAndNutritionTrackerPage::showEvent(QShowEvent* event) {
    // Only the selected page is ever seen: the others cost nothing until they first show.
    if (!built_) build();
    QWidget::showEvent(event);
}

void DietAndNutritionTrackerPage::build() {
    // Set first because sync returns at once while it is false, and the sync call at the end of
    // build has to do its work.
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    loading_ = diet_ui::loadingPage(stack_, diet_ui::accent(), QString(), QStringLiteral("Loading the journal"));
    loading_->setObjectName(QStringLiteral("dietLoading"));
    stack_->addWidget(loading_);

    const FailurePage failure =
        diet_ui::centredFailure(stack_, QStringLiteral("dietProfileFailure"), QStringLiteral("Your health and diet profile could not be loaded."));
    profileFailure_ = failure.page;
    profileFailureText_ = failure.text;
    // Retry asks for the profile alone. Its reply changes the state, and sync then leaves the
    // failure view by itself.
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(state_->loadComprehensiveProfile()); });
    stack_->addWidget(profileFailure_);

    // The host stays in the stack for good and the questionnaire comes and goes inside it, so sync
    // has a fixed page to switch to even before a form exists.
    intakeHost_ = new QWidget(stack_);
    auto* intakeLayout = new QVBoxLayout(intakeHost_);
    intakeLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(intakeHost_);

    tabsPage_ = new QWidget(stack_);
    auto* tabsColumn = new QVBoxLayout(tabsPage_);
    tabsColumn->setContentsMargins(0, 8, 0, 0);
    tabs_ = new QTabWidget(tabsPage_);
    tabs_->setObjectName(QStringLiteral("dietTabs"));
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setExpanding(false);
    tabs_->tabBar()->setUsesScrollButtons(true);
    const QColor icon = AppTheme::current().colors.onSurfaceVariant;
    // The tab gets a function for switching tabs, so it needs no pointer to the tab widget. The
    // index it passes follows the order of the addTab calls below.
    tracker_ = new DailyTrackerTab(*state_, services_.get<Clock>(), [this](int index) { tabs_->setCurrentIndex(index); },
                                   tabs_);
    QStringList titles = tabTitles();
    // A tab's "&" would otherwise mark a shortcut letter.
    for (QString& title : titles) title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    tabs_->addTab(tracker_, MaterialIcons::icon(u"track_changes", icon, 18), titles[0]);
    mealPlan_ = new MealPlanTab(services_, *state_, tabs_);
    tabs_->addTab(mealPlan_, MaterialIcons::icon(u"restaurant_menu", icon, 18), titles[1]);
    insights_ = new InsightsTab(*state_, [this] { tabs_->setCurrentIndex(0); }, tabs_);
    tabs_->addTab(insights_, MaterialIcons::icon(u"auto_awesome", icon, 18), titles[2]);
    stepsRewards_ = new StepsRewardsTab(*state_, services_, tabs_);
    tabs_->addTab(stepsRewards_, MaterialIcons::icon(u"directions_walk", icon, 18), titles[3]);
    connect(state_, &DietTrackerState::notice, this, [this](const QString& text, bool failure) {
        if (failure) {
            MessageBar::showError(this, text);
        } else {
            MessageBar::show(this, text);
        }
    });
    connect(state_, &DietTrackerState::rewardGranted, this, [this] { DietRewards::showBadgeCelebration(this, services_); });
    tracker_->setMealPhotoAction([this] {
        fireAndForget(MealPhotoFlow::openSlotSheet(this, *state_, services_.get<FileDialogs>()));
    });
    // The cycle tab works on the cycle state owned by the diet state, so a member chosen there
    // also changes the journal on the other tabs.
    cycle_ = new MenstrualCycleTab(state_->menstrual(), tabs_);
    cycle_->setMemberSelector([this] { return memberSelector(); });
    tabs_->addTab(cycle_, MaterialIcons::icon(u"favorite", QColor(0xBE, 0x18, 0x5D), 18), titles[4]);
    // The tab is there only for a person the cycle tracker applies to.
    tabs_->setTabVisible(4, state_->isMenstrualEligible());
    settings_ = new QPushButton(QStringLiteral("Settings"), tabs_);
    settings_->setObjectName(QStringLiteral("dietSettings"));
    settings_->setIcon(MaterialIcons::icon(u"settings", diet_ui::accent(), 18));
    settings_->setToolTip(QStringLiteral("Update Health & Diet Profile"));
    settings_->setCursor(Qt::PointingHandCursor);
    settings_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,105,92,0.10); color: #00695C; border: none;"
                                            " border-radius: 15px; padding: 6px 14px; margin: 2px 8px; font-weight: 600; }"));
    tabs_->setCornerWidget(settings_, Qt::TopRightCorner);
    // This only marks the intake as not completed in memory. The change signal then makes sync
    // replace the tabs with a fresh questionnaire.
    connect(settings_, &QPushButton::clicked, state_, &DietTrackerState::showQuestionnaire);
    tabsColumn->addWidget(tabs_);
    stack_->addWidget(tabsPage_);

    connect(state_, &Observable::changed, this, &DietAndNutritionTrackerPage::sync);
    // Runs after sync, since Qt calls slots in the order they were connected. The first test ends
    // it early on the many changes that leave eligibility as it was.
    connect(state_, &Observable::changed, this, [this] {
        if (tabs_->isTabVisible(4) == state_->isMenstrualEligible()) return;
        // Leaving the tab before hiding it lands the user on the daily tracker, where Qt would
        // otherwise choose another tab itself.
        if (!state_->isMenstrualEligible() && tabs_->currentIndex() == 4) tabs_->setCurrentIndex(0);
        tabs_->setTabVisible(4, state_->isMenstrualEligible());
    });
    // Catches up with whatever the loads have brought since the constructor started them.
    sync();
}

QWidget* DietAndNutritionTrackerPage::currentView() const { return stack_ ? stack_->currentWidget() : nullptr; }

void DietAndNutritionTrackerPage::showIntake() {
    // sync comes here on each change while the questionnaire is on show. Without this return a
    // background load would add a second form on top of the one being filled in.
    if (intake_) return;
    // The form takes the profile by value, so a later change of the state's profile does not reach
    // a form that is already open.
    intake_ = new ComprehensiveDietIntakeView(services_, state_->dietProfile(), [this] {
        fireAndForget(state_->loadFamilyAndInitialData());
    }, intakeHost_);
    intakeHost_->layout()->addWidget(intake_);
}

// The order of the tests is the rule: loading hides everything else, and a failure is shown only
// while the intake is not known to be completed. With a completed intake and an error, the tabs
// stay.
void DietAndNutritionTrackerPage::sync() {
    if (!built_) return;
    const bool loading = state_->isLoading();
    QWidget* view = tabsPage_;
    if (loading) {
        view = loading_;
    } else if (state_->profileError() && !state_->intakeCompleted()) {
        profileFailureText_->setText(*state_->profileError());
        view = profileFailure_;
    } else if (!state_->intakeCompleted()) {
        view = intakeHost_;
    }
    // Each showing of the questionnaire starts again from the profile as it now stands.
    if (view != intakeHost_ && intake_) {
        // The form's completion callback may still be on the call stack here, so the form is
        // deleted from the event loop. Clearing the pointer at once lets the next showIntake build
        // a new one.
        intake_->deleteLater();
        intake_ = nullptr;
    }
    if (view == intakeHost_) showIntake();
    // Read before the switch, because hiding the current view makes Qt move the focus elsewhere.
    // With no focus widget at all the answer is false.
    const bool focusInside = isAncestorOf(QApplication::focusWidget());
    stack_->setCurrentWidget(view);
    // As the page is built anew after a load, the tabs open on the first one.
    if (view == tabsPage_ && wasLoading_) tabs_->setCurrentIndex(0);
    // Updated after the test above, which needs the value from the previous call. It starts as
    // true, so the first showing of the tabs counts as the end of a load as well.
    wasLoading_ = loading;
    // Keyboard focus that was in the page goes to the tab bar when the view that held it has given
    // way to the tabs. Focus outside the page is left alone.
    if (focusInside && view == tabsPage_ && !tabsPage_->isAncestorOf(QApplication::focusWidget())) {
        FormKeys::focusNow(tabs_->tabBar());
    }
}

// Returns a widget without a parent, so the caller takes it over. With no family members it is an
// empty widget and not null, which spares the caller a check.
QWidget* DietAndNutritionTrackerPage::memberSelector() {
    // "Tracking For:" the patient and each family member, as chips; only when there are members.
    if (state_->familyMembers().empty()) return new QWidget;
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("cycleMemberSelector"));
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Tracking For:"));
    caption->setTextFormat(Qt::PlainText);
    row->addWidget(caption);
    // The reference captures are sound because addChip is called only before this function
    // returns. The click handler runs later and therefore copies the member.
    const auto addChip = [&](const QString& name, const DietTrackerState::Member& member) {
        // A button also reads "&" as a shortcut mark, so "A & B" is set as "A && B" and appears
        // with one "&". The accessible name keeps the plain text.
        auto* chip = new QPushButton(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        chip->setAccessibleName(QStringLiteral("Tracking for ") + name);
        chip->setCheckable(true);
        chip->setChecked(state_->selectedMemberId() == member);
        chip->setCursor(Qt::PointingHandCursor);
        // The style is chosen once, from the selection at this moment. A new choice gets its
        // colours when the selector is built again.
        chip->setStyleSheet(chip->isChecked() ? QStringLiteral("QPushButton { background: #BE185D; color: white; border: none;"
                                                               " border-radius: 14px; padding: 4px 12px; font-weight: 700; }")
                                              : QStringLiteral("QPushButton { background: white; color: #374151; border: 1px solid"
                                                               " #E5E7EB; border-radius: 14px; padding: 4px 12px; }"));
        connect(chip, &QPushButton::clicked, this, [this, member] { state_->selectMember(member); });
        row->addWidget(chip);
    };
    // An empty member id stands for the patient, the same meaning it has in the state's
    // selectedMemberId_.
    addChip(QStringLiteral("Me"), std::nullopt);
    for (const FamilyMemberModel& member : state_->familyMembers()) addChip(member.fullName, member.id);
    row->addStretch(1);
    return host;
}
