/*
 * Drives the menstrual cycle tab and its state together against a fake server, from the first load
 * to the requests that saving sends. A test scripts the replies, acts on widgets found by object
 * name, then waits for the view, the state or the request log to change, because loads and saves
 * finish later. All but the last test build a TabHarness, whose record decides whether the tab
 * opens on onboarding or on the cycle view. A reply has to be scripted before the action that asks
 * for it, and a save is followed by a reload, so the GET reply matters after a POST too.
 */
#include "features/diet/presentation/menstrual_cycle_tab.h"

#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/diet/presentation/menstrual_dialogs.h"
#include "features/diet/presentation/menstrual_tracker_state.h"
#include "support/async_test.h"
#include "support/fake_api_server.h"
#include "support/fakes.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString kPath = QStringLiteral("/patient-portal/menstrual-tracker");

// Several values are odd or absent so that the view has to cope: the current day 31 exceeds the
// 28-day cycle, there are no predictions, day 2 has no log, day 3 has a flow outside the choices
// and a mood of commas, and the second history entry has a start that isn't a date.
Json cycleRecord() {
    return Json::parse(R"({
      "has_data": true, "has_logged_before": true,
      "cycle": {"last_period_date": "2026-12-07", "cycle_length_days": 28, "current_cycle_day": 31,
                "phase_name": "Luteal Phase", "phase_description": "Progesterone is high.",
                "phase_nutrition_advice": ["Magnesium-rich foods", "Warm soups"]},
      "daily_logs": {"1": {"flow": "Heavy"}, "3": {"flow": "Gushing", "mood": " , ,"}},
      "history": [{"start_date": "2026-11-09"}, {"start_date": "sometime", "cycle_length": 30, "flow": "Light"}]
    })");
}

// The window owns both the state and the tab. Members are destroyed in reverse order, so env must
// stay declared before window: the services then outlive the objects that use them.
struct TabHarness {
    TestServices env;
    MenstrualTrackerState* state = nullptr;
    QWidget window;
    MenstrualCycleTab* tab = nullptr;

    // The GET reply is scripted before the state and the tab exist, so the first load finds it
    // whichever of them starts it. setMember comes last, when the tab is already there to follow
    // the change.
    explicit TabHarness(const Json& record) {
        env.signInAs({{"id", "u3"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
        env.server.on("GET", kPath, FakeReply::json(record));
        state = new MenstrualTrackerState(MenstrualRepository(env.services()), env.services().get<Clock>(), &window);
        window.resize(1100, 820);
        tab = new MenstrualCycleTab(*state, &window);
        tab->resize(window.size());
        window.show();
        state->setMember(std::nullopt);
    }
    // The view alone isn't enough: during a reload the tab can already stand on the wanted view,
    // so loading must have ended too. The result is false if the wait gives up, so callers check
    // it with QVERIFY.
    bool settled(MenstrualCycleTab::View view) {
        return waitUntil([&] { return tab->view() == view && !state->isLoading(); });
    }
    template <typename T = QWidget>
    T* find(const QString& name) {
        return tab->findChild<T*>(name);
    }
    // A missing label yields a marker such as "<no cycleDay>" instead of a null dereference, so a
    // comparison fails with the label's name and a waitUntil can poll while the label is being
    // rebuilt.
    QString text(const QString& name) {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    // Dialogs are looked for among the application's top-level windows and only while visible, so
    // one that was closed but not yet deleted isn't returned for a later one of the same name. The
    // result is null if none appears in time or the widget isn't a QDialog.
    QDialog* dialog(const QString& name) {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == name && w->isVisible()) found = qobject_cast<QDialog*>(w);
            }
            return found != nullptr;
        });
        return found;
    }
};

}  // namespace

class MenstrualCycleTabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onboardingUntilTheFirstSave() {
        TabHarness h(Json::parse(R"({"has_data": false, "has_logged_before": false})"));
        QVERIFY(h.settled(MenstrualCycleTab::View::onboarding));
        // No date yet: the button says so and sends nothing.
        h.find<QPushButton>("activateTracker")->click();
        QVERIFY(MessageBar::current(h.tab));
        QCOMPARE(MessageBar::current(h.tab)->text(), QStringLiteral("Please select your last period start date first 🌸"));
        QCOMPARE(h.env.server.count("POST", kPath), 0);

        // The lengths, flow, cramps and symptoms go with the save the date pick makes.
        auto* length = h.find<QComboBox>("onboardingCycleLength");
        QCOMPARE(length->count(), 25);
        length->setCurrentIndex(length->findData(30));
        // setCurrentIndex doesn't emit activated, which Qt sends only for a user's choice, so the
        // test emits it to reach the state.
        Q_EMIT length->activated(length->currentIndex());
        QVERIFY(waitUntil([&] { return h.state->cycleLengthDays() == 30; }));
        h.find<QPushButton>("onboardingFlow2")->click();  // Heavy
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("onboardingSymptom1") != nullptr; }));
        h.find<QPushButton>("onboardingSymptom1")->click();  // Mood Swings
        QVERIFY(waitUntil([&] { return h.state->selectedSymptoms() == QStringList{"Mood Swings"}; }));
        // A second tap on a selected symptom removes it, a third puts it back at the end.
        h.find<QPushButton>("onboardingSymptom0")->click();
        QVERIFY(waitUntil([&] { return h.state->selectedSymptoms().size() == 2; }));
        // The order is that of the taps, not of the buttons: symptom 1 was tapped before symptom
        // 0.
        QCOMPARE(h.state->selectedSymptoms(), (QStringList{"Mood Swings", "Bloating"}));

        h.env.server.on("POST", kPath, FakeReply::json(cycleRecord()));
        // The reload after the save has to return the new record as well; the reply scripted at
        // the start still says has_data is false and would lead back to onboarding.
        h.env.server.on("GET", kPath, FakeReply::json(cycleRecord()));
        h.find<QPushButton>("onboardingStartDate")->click();
        QDialog* picker = h.dialog("cycleDatePicker");
        QVERIFY(picker);
        QCOMPARE(picker->findChild<QLabel*>("cycleDatePickerHelp")->text(), QStringLiteral("SELECT PERIOD START DATE"));
        auto* calendar = picker->findChild<QCalendarWidget*>("cycleCalendar");
        // The picker opens two weeks before the state's today, and its range starts on 1 January
        // two years back: for any today in 2027 that is 1 January 2025.
        QCOMPARE(calendar->selectedDate(), h.state->today().addDays(-14));
        QCOMPARE(calendar->minimumDate(), QDate(h.state->today().year() - 2, 1, 1));
        calendar->setSelectedDate(QDate(2026, 12, 7));
        picker->findChild<QPushButton*>("cycleDatePickerConfirm")->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kPath) == 1; }));
        const Json body = h.env.server.requests("POST", kPath).first().json();
        QCOMPARE(body["last_period_start_date"], Json("2026-12-07"));
        // There was no earlier start date to replace, so the old date is null and the save isn't
        // marked as a correction.
        QVERIFY(body["old_period_start_date"].is_null());
        QCOMPARE(body["is_date_correction"], Json(false));
        QCOMPARE(body["cycle_length_days"], Json(30));
        QCOMPARE(body["flow_intensity"], Json("Heavy"));
        QCOMPARE(body["symptoms"], Json::array({"Mood Swings", "Bloating"}));
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        QVERIFY(waitUntil([&] { return messageBarText(h.tab) == QStringLiteral("Period start date set! 🌸"); }));
    }

    void theCycleViewShowsTheRecordAndSaysWhatIsMissing() {
        TabHarness h(cycleRecord());
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        QCOMPARE(h.text("cycleDay"), QStringLiteral("Cycle Day 31"));
        QCOMPARE(h.text("cycleLengthLine"), QStringLiteral("of 28-Day Cycle"));
        // Day 31 of 28 would fill about 1.11 of the bar, so the fraction is capped at 1.
        QCOMPARE(h.find<QWidget>("cycleProgress")->property("fill").toDouble(), 1.0);
        QCOMPARE(h.text("fertileBadge"), QStringLiteral("🌸 Active Cycle"));
        QCOMPARE(h.text("nextPeriodDays"), QStringLiteral("Not available"));
        QVERIFY(!h.find<QLabel>("nextPeriodDate"));
        QCOMPARE(h.text("highFertilityDates"), QStringLiteral("Not available yet for this cycle."));
        QCOMPARE(h.text("lowFertilityDates"), QStringLiteral("Not available yet for this cycle."));
        QVERIFY(!h.find<QLabel>("highFertilityAdvice"));
        QCOMPARE(h.text("nutritionHeading"), QStringLiteral("Phase Nutrition Guide: Luteal Phase"));
        QCOMPARE(h.tab->findChildren<QFrame*>("nutritionLine").size(), 2);
        QCOMPARE(h.text("previousPeriodStarted"), QStringLiteral("Previous Period Started: Mon, 7 Dec 2026"));
        const auto titles = h.tab->findChildren<QLabel*>("historyTitle");
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles[0]->text(), QStringLiteral("Mon, 9 Nov 2026"));
        QCOMPARE(titles[1]->text(), QStringLiteral("sometime"));
        const auto subtitles = h.tab->findChildren<QLabel*>("historySubtitle");
        // This entry has nothing but a start date, so all four values on the line are fallbacks.
        // The second entry overrides just the length and the flow, and its unreadable start is
        // shown as it was stored.
        QCOMPARE(subtitles[0]->text(), QStringLiteral("Cycle: 28 days • Duration: 5 days • Flow: Medium • Cramps: None"));
        QCOMPARE(subtitles[1]->text(), QStringLiteral("Cycle: 30 days • Duration: 5 days • Flow: Light • Cramps: None"));
    }

    void theDayStripCountsFromTheStartAndMarksLoggedDays() {
        TabHarness h(cycleRecord());
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        QStringList texts;
        for (int d = 1; d <= 5; ++d) texts << h.find<QToolButton>(QStringLiteral("periodDay%1").arg(d))->text();
        // The labels are day/month without leading zeros, counted from the last period date: day 1
        // is 7 December, so day 5 is 7 + 4 = 11 December.
        QCOMPARE(texts, (QStringList{"Day 1\n7/12", "Day 2\n8/12", "Day 3\n9/12", "Day 4\n10/12", "Day 5\n11/12"}));
        QCOMPARE(h.find<QToolButton>("periodDay1")->property("logged").toBool(), true);
        QCOMPARE(h.find<QToolButton>("periodDay2")->property("logged").toBool(), false);
        // Day 1 is selected at first, so the list shows that day's stored flow.
        QCOMPARE(h.find<QComboBox>("dayFlow")->currentText(), QStringLiteral("Heavy"));
        // Day 3's stored flow is not among the choices: the list stands on "Medium", the value stays.
        h.find<QToolButton>("periodDay3")->click();
        QVERIFY(waitUntil([&] { return h.text("selectedDayChip") == QStringLiteral("Day 3 of 5"); }));
        QCOMPARE(h.find<QComboBox>("dayFlow")->currentText(), QStringLiteral("Medium"));
        QCOMPARE(h.state->flowIntensity(), QStringLiteral("Gushing"));
        // Its mood of only commas selects no mood: the field shows its placeholder.
        QCOMPARE(h.text("moodFieldText"), QStringLiteral("Select Mood & Energy..."));
        QCOMPARE(h.find<QPushButton>("saveDayLog")->text(), QStringLiteral("Save Period Day 3 Log"));
    }

    void theMoodDialogKeepsOneMoodAndCancelChangesNothing() {
        TabHarness h(cycleRecord());
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        h.state->setMoods({QStringLiteral("Happy & Energetic")});
        QVERIFY(waitUntil([&] { return h.text("moodFieldText") == QStringLiteral("Happy & Energetic"); }));
        // The click must return while the dialog is still open. If it ran a nested event loop, the
        // lines below that find and operate the dialog wouldn't be reached until it closed.
        h.find<QPushButton>("moodField")->click();
        QDialog* dialog = h.dialog("cycleMultiSelect");
        QVERIFY(dialog);
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) box->setChecked(false);
        dialog->findChild<QPushButton*>("cycleMultiSelectDone")->click();
        // Confirming with every box unticked doesn't leave the mood empty; it falls back to "Calm
        // & Balanced".
        QVERIFY(waitUntil([&] { return h.state->selectedMoods() == QStringList{"Calm & Balanced"}; }));
        QCOMPARE(h.state->moodState(), QStringLiteral("Calm & Balanced"));

        h.state->setSymptoms({QStringLiteral("Not in the catalogue")});
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("symptomField") != nullptr; }));
        h.tab->openSymptomsDialog();
        dialog = h.dialog("cycleMultiSelect");
        QVERIFY(dialog);
        const auto boxes = dialog->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 11);
        boxes[0]->setChecked(true);
        boxes[3]->setChecked(true);
        dialog->findChild<QPushButton*>("cycleMultiSelectCancel")->click();
        // The cancelled dialog must be hidden before the next one is opened, because dialog()
        // returns a visible match and both have the same object name.
        QVERIFY(waitUntil([&] { return !dialog->isVisible(); }));
        QCOMPARE(h.state->selectedSymptoms(), QStringList{"Not in the catalogue"});
        h.tab->openSymptomsDialog();
        dialog = h.dialog("cycleMultiSelect");
        dialog->findChildren<QCheckBox*>()[3]->setChecked(true);
        dialog->findChild<QPushButton*>("cycleMultiSelectDone")->click();
        QVERIFY(waitUntil([&] { return h.state->selectedSymptoms().size() == 2; }));
        // A stored symptom that the dialog doesn't know survives Done, and the newly ticked one is
        // added after it.
        QCOMPARE(h.state->selectedSymptoms(), (QStringList{"Not in the catalogue", "Lower Backache"}));
    }

    void saveButtonsWaitForTheRunningSave() {
        TabHarness h(cycleRecord());
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        FakeReply slow = FakeReply::json(cycleRecord());
        // The delay keeps the save in flight long enough for the disabled buttons to be observed;
        // with an immediate reply the wait below could miss them.
        slow.delayMs = 300;
        h.env.server.on("POST", kPath, slow);
        h.find<QLineEdit>("periodNotes")->setText(QStringLiteral("typed"));
        // setText emits textChanged but not textEdited, so the signal that typing would send is
        // emitted by hand.
        Q_EMIT h.find<QLineEdit>("periodNotes")->textEdited(QStringLiteral("typed"));
        h.find<QPushButton>("saveDayLog")->click();
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("skippedMonth") && !h.find<QPushButton>("skippedMonth")->isEnabled(); }));
        for (const char* name : {"saveDayLog", "saveRecalculate", "gotPeriodsToday", "periodCameEarly", "changeCorrectDate",
                                 "heroCorrectDate"}) {
            QVERIFY2(!h.find<QPushButton>(QString::fromLatin1(name))->isEnabled(), name);
        }
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("skippedMonth")->isEnabled(); }));
        QCOMPARE(h.env.server.count("POST", kPath), 1);
        QCOMPARE(h.env.server.requests("POST", kPath).first().json()["notes"], Json("typed"));
        // The notes survive the save and its reload.
        QCOMPARE(h.find<QLineEdit>("periodNotes")->text(), QStringLiteral("typed"));
    }

    void thePastPeriodDialogSavesOnceAndKeepsItsValuesOnFailure() {
        TabHarness h(cycleRecord());
        QVERIFY(h.settled(MenstrualCycleTab::View::cycle));
        // The failure comes first: the server's detail text must reach the message bar after
        // "Error: ", with the dialog still open and its values kept for another try.
        h.env.server.on("POST", kPath, FakeReply::json(Json{{"detail", "Overlaps the current cycle"}}, 409));
        h.find<QPushButton>("logPastPeriod")->click();
        QDialog* dialog = h.dialog("pastPeriodDialog");
        QVERIFY(dialog);
        auto* past = qobject_cast<PastPeriodDialog*>(dialog);
        QCOMPARE(past->values().startDate, h.state->today().addDays(-28));
        QCOMPARE(past->values().cramps, QStringLiteral("Mild"));
        QCOMPARE(dialog->findChild<QComboBox*>("pastCycleLength")->count(), 9);
        dialog->findChild<QLineEdit*>("pastPeriodNotes")->setText(QStringLiteral("late"));
        auto* save = dialog->findChild<QPushButton*>("pastPeriodSave");
        save->click();
        // Checked without a wait, since the button has to be disabled within the first click.
        // QAbstractButton::click does nothing on a disabled button, which is what stops the second
        // press.
        QVERIFY(!save->isEnabled());
        save->click();  // a second press while the first runs sends nothing more
        QVERIFY(waitUntil([&] { return save->isEnabled(); }));
        QCOMPARE(h.env.server.count("POST", kPath), 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(past->values().notes, QStringLiteral("late"));
        QVERIFY(MessageBar::current(h.tab));
        QCOMPARE(MessageBar::current(h.tab)->text(), QStringLiteral("Error: Overlaps the current cycle"));

        h.env.server.on("POST", kPath, FakeReply::json(Json::object()));
        // The pointer turns null when the dialog is deleted, so the wait can check it without
        // touching freed memory, whether the dialog is only hidden or already gone.
        QPointer<QDialog> open = dialog;
        save->click();
        // The dialog closes, and is deleted, once the server took the period.
        QVERIFY(waitUntil([&] { return !open || !open->isVisible(); }));
        QCOMPARE(h.env.server.requests("POST", kPath).last().json()["notes"], Json("late"));
    }

    // Built without TabHarness because the first load has to fail. The tab holds on to the state,
    // so it is declared after it and destroyed first.
    void aFailedFirstLoadShowsRetry() {
        TestServices env;
        env.signInAs({{"id", "u3"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
        env.server.on("GET", kPath, FakeReply::json(Json{{"detail", "Tracker unavailable"}}, 503));
        MenstrualTrackerState state(MenstrualRepository(env.services()), env.services().get<Clock>());
        MenstrualCycleTab tab(state);
        tab.show();
        state.setMember(QStringLiteral("fm1"));
        QVERIFY(waitUntil([&] { return tab.view() == MenstrualCycleTab::View::failure; }));
        QVERIFY(tab.findChild<QPushButton*>("menstrualFailureRetry"));
        // The reply is replaced before the retry is pressed. An empty object counts as a
        // successful load without data, so the tab goes to onboarding instead of back to the
        // failure view.
        env.server.on("GET", kPath, FakeReply::json(Json::object()));
        tab.findChild<QPushButton*>("menstrualFailureRetry")->click();
        QVERIFY(waitUntil([&] { return tab.view() == MenstrualCycleTab::View::onboarding; }));
    }
};

QTEST_MAIN(MenstrualCycleTabTest)
#include "menstrual_cycle_tab_test.moc"
