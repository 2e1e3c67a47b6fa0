// The questionnaire against the fake server: the refusals of the first step, the prefilled and the
// asked age and gender, each step's conditional questions, answers kept across steps, the saved
// body with a failure and its retry, one save at a time, and completion bringing the tabs back.

#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/multi_select_sheet.h"
#include "features/diet/presentation/diet_intake_view.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the real intake view, and in the last case the whole tracker page, inside a Navigator
// while a fake server answers. Cases press keys and buttons or call the step methods, then read
// the JSON that was posted, so what is shown and what is saved are checked together. The cases
// share no state: each one builds its own services, and all but the last do so through the
// harness. Both the steps and the save may finish later through the event loop, which is why
// results are often polled with waitUntil.
const QString kProfile = QStringLiteral("/patient-portal/diet/profile");

// Picks an entry as a user would. setCurrentIndex alone does not emit activated, which Qt keeps
// for user choices, so the signal is emitted by hand for views that listen to it. The text must
// match an entry exactly, including case. By default a failed QVERIFY2 returns from this helper
// only, so the calling case carries on after the failure is recorded.
void choose(QComboBox* box, const QString& text) {
    const int at = box->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    box->setCurrentIndex(at);
    Q_EMIT box->activated(at);
}

// Members are destroyed in reverse order, so the navigator goes before the services the view was
// built with. The completion callback captures this, so a harness must stay where it was
// constructed.
struct IntakeHarness {
    explicit IntakeHarness(Json profile) {
        env.signInAs(fixtures::patient());
        // The standing reply, so a save succeeds unless a case queues another answer first.
        env.server.on("POST", kProfile, FakeReply::json({{"intake_completed", true}}));
        navigator.resize(1100, 900);
        view = new ComprehensiveDietIntakeView(env.services(), std::move(profile), [this] { ++completed; }, nullptr);
        navigator.setRoot(view);
        navigator.show();
        // Drops whatever was logged during setup, so that count and at(0) in the cases refer only
        // to requests made afterwards.
        env.server.clearLog();
    }
    // Searches the whole widget tree under the view and gives null when the name or the type does
    // not match; cases that dereference the result rely on the widget existing.
    template <typename T = QWidget>
    T* find(const QString& name) { return view->findChild<T*>(name); }
    QString message() const { return messageBarText(view); }
    // isVisibleTo asks whether the widget would show if the view did, so it does not depend on the
    // window being on screen. A missing widget also counts as not visible, so a negative check
    // passes for absent and hidden alike.
    bool visible(const QString& name) { return find(name) && find(name)->isVisibleTo(view); }

    TestServices env;
    Navigator navigator;
    ComprehensiveDietIntakeView* view = nullptr;
    int completed = 0;
};

}  // namespace

class DietIntakeViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAProfileAgeGenderAndWeightAreAskedNotInvented() {
        IntakeHarness h{Json()};
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == h.find("intakeAge"); }));
        QVERIFY(h.find<QLineEdit>("intakeWeight")->text().isEmpty());
        // Return in the field acts as the next button, and here it is refused because the age is
        // still empty.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(h.view->currentStep(), 0);
        QCOMPARE(h.find<QLabel>("intakeStepError")->text(), QStringLiteral("Please enter your age in years."));
        QTest::keyClicks(h.find<QLineEdit>("intakeAge"), "29");
        choose(h.find<QComboBox>("intakeGender"), "Male");
        // Age and gender are answered by now, so the decimal comma is the only thing left to
        // refuse.
        h.find<QLineEdit>("intakeWeight")->setText("70,5");
        h.view->nextStep();
        QCOMPARE(h.view->currentStep(), 0);
        QCOMPARE(h.find<QLabel>("intakeStepError")->text(), QStringLiteral("Please enter your weight in kg, such as 65.5."));
        // Surrounding spaces are accepted; the same text ends up as the number 70.5 in the posted
        // body.
        h.find<QLineEdit>("intakeWeight")->setText(" 70.5 ");
        h.find<QLineEdit>("intakeWeight")->setFocus();
        QTest::keyClick(h.find<QLineEdit>("intakeWeight"), Qt::Key_Return);
        QCOMPARE(h.view->currentStep(), 1);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == h.find("intakeWorkoutType"); }));
        h.view->nextStep();
        QCOMPARE(h.view->currentStep(), 2);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == h.find("intakeLiving"); }));
        // On the last step Return saves instead of moving on, so completion is awaited without
        // pressing the save button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.completed == 1; }));
        const Json body = h.env.server.requests("POST", kProfile).at(0).json();
        QCOMPARE(int(body.size()), 32);
        QCOMPARE(json::integer(body, "age"), 29);
        QCOMPARE(json::str(body, "gender"), QStringLiteral("Male"));
        QCOMPARE(body["weight_kg"].get<double>(), 70.5);
        QCOMPARE(json::str(body, "blood_pressure"), QStringLiteral("Normal"));
        // Comparing the dumped text tells an empty object from null or an empty list.
        QCOMPARE(QString::fromStdString(body["smartwatch_data"].dump()), QStringLiteral("{}"));
        QCOMPARE(h.message(), QStringLiteral("🎉 Health & Diet Profile Saved! Your customized nutrition plan is ready."));
    }

    void aStoredProfileShowsTheAccountsAgeAndGender() {
        // The age is stored as text and the profession in a short form, to show that both are
        // still understood.
        IntakeHarness h{Json::parse(R"J({"age":"34","gender":"Female","weight_kg":62.5,"blood_pressure":"Normal (120/80 mmHg)",
                                        "profession":"Teaching","workout_type":"Gym (Weight Training & Cardio)"})J")};
        QCOMPARE(h.find<QLabel>("accountLine")->text(),
                 QStringLiteral("Age: 34 Years  •  Gender: Female (Sourced from verified account profile)"));
        // With a known age and gender the two inputs are not created at all, rather than hidden.
        QVERIFY(!h.find("intakeAge") && !h.find("intakeGender"));
        QCOMPARE(h.find<QLineEdit>("intakeWeight")->text(), QStringLiteral("62.5"));
        QCOMPARE(h.find<QComboBox>("intakeBloodPressure")->currentText(), QStringLiteral("Normal (120/80 mmHg)"));
        h.view->nextStep();
        QCOMPARE(h.find<QComboBox>("intakeProfession")->currentText(), QStringLiteral("Teaching / Academics"));
        // The stored gym workout already makes the days question apply; the next choices switch it
        // off and on again.
        QVERIFY(h.visible("intakeWorkoutDays"));
        choose(h.find<QComboBox>("intakeWorkoutType"), "Sedentary / No Workout");
        QVERIFY(!h.visible("intakeWorkoutDays"));
        choose(h.find<QComboBox>("intakeWorkoutType"), "Home Workout / Yoga / Calisthenics");
        choose(h.find<QComboBox>("intakeWorkoutDays"), "Daily (7 days)");
        // Answers survive moving between steps.
        h.view->previousStep();
        h.view->nextStep();
        QCOMPARE(h.find<QComboBox>("intakeWorkoutDays")->currentText(), QStringLiteral("Daily (7 days)"));
        h.view->nextStep();
        QVERIFY(runTask(h.view->submitIntake()).ok());
        const Json body = h.env.server.requests("POST", kProfile).at(0).json();
        // The box showed the longer option text, but since nobody changed it the stored short
        // value is what goes back.
        QCOMPARE(json::str(body, "profession"), QStringLiteral("Teaching"));
        QCOMPARE(json::str(body, "workout_days_per_week"), QStringLiteral("Daily (7 days)"));
        QCOMPARE(json::integer(body, "age"), 34);
    }

    void eachStepsConditionalQuestions() {
        IntakeHarness h{Json::parse(R"J({"age":34,"gender":"Female","weight_kg":60})J")};
        QVERIFY(!h.visible("intakeDiabetesStage"));
        h.find<QCheckBox>("intakeDiabetic")->click();
        QVERIFY(h.visible("intakeDiabetesStage"));
        choose(h.find<QComboBox>("intakeDiabetesStage"), "Pre-diabetes");
        h.find<QCheckBox>("intakeThyroid")->click();
        QVERIFY(h.visible("intakeThyroidType"));
        h.find<QLineEdit>("intakeCustomCondition")->setText("  Celiac ");
        h.find<QPushButton>("intakeAddCondition")->click();
        QVERIFY(h.find<QLineEdit>("intakeCustomCondition")->text().isEmpty());
        QCOMPARE(h.find<MultiSelectField>("intakeDiseases")->shownText(), QStringLiteral("Celiac"));
        // The card count is polled, because the cards need not have settled when the click
        // returns.
        QVERIFY(waitUntil([&] { return h.view->findChildren<QWidget*>("diseaseCard").size() == 1; }));
        h.view->nextStep();
        h.view->nextStep();
        // Two steps on, the food preference is still the default Vegetarian, so the days question
        // stays hidden until Eggetarian is chosen.
        QVERIFY(!h.visible("intakeNonVegDays"));
        choose(h.find<QComboBox>("intakeFoodPreference"), "Eggetarian");
        QVERIFY(h.visible("intakeNonVegDays"));
        choose(h.find<QComboBox>("intakeLiving"), "Bachelor / Living Alone");
        QVERIFY(h.find<QLabel>("intakeLivingInfo")->text().startsWith(QStringLiteral("🍳 Bachelor / With Friends")));
        QVERIFY(!h.visible("intakeSmokingFrequency"));
        h.find<QCheckBox>("intakeSmokes")->click();
        QVERIFY(h.visible("intakeSmokingFrequency"));
        QVERIFY(runTask(h.view->submitIntake()).ok());
        const Json body = h.env.server.requests("POST", kProfile).at(0).json();
        QCOMPARE(json::str(body, "diabetes_stage"), QStringLiteral("Pre-diabetes"));
        // The thyroid type was never picked; ticking the box is enough to send the default type.
        // The smoking frequency below works the same way.
        QCOMPARE(json::str(body, "thyroid_type"), QStringLiteral("Hypothyroidism (Underactive)"));
        QCOMPARE(QString::fromStdString(body["existing_diseases"].dump()), QStringLiteral(R"J(["Celiac"])J"));
        // The capacity follows from the living situation chosen above, without a question of its
        // own being answered here.
        QCOMPARE(json::str(body, "cooking_capacity"), QStringLiteral("Quick 15-Min 1-Pan Meals"));
        QCOMPARE(json::str(body, "smoking_frequency"), QStringLiteral("Occasional / Social"));
        // Left untouched, the next day's preference follows the new food preference.
        QCOMPARE(json::str(body, "next_day_preference"), QStringLiteral("Eggetarian"));
    }

    void aFailedSaveKeepsEverythingAndCanBeRepeated() {
        IntakeHarness h{Json::parse(R"J({"age":34,"gender":"Female","weight_kg":60})J")};
        // The queued reply is used once, for the first save; the repeat then falls back to the
        // harness's standing success. The body is empty, so the message can only be built from the
        // status code.
        FakeReply failed = FakeReply::raw(500, QByteArray());
        // The delay keeps the first save running while the second press arrives.
        failed.delayMs = 100;
        h.env.server.enqueue("POST", kProfile, failed);
        h.view->nextStep();
        h.view->nextStep();
        auto* save = h.find<QPushButton>("intakeSave");
        save->click();
        save->click();  // a second press while the first runs starts nothing
        QVERIFY(waitUntil([&] { return !h.view->isSubmitting(); }));
        QCOMPARE(h.env.server.count("POST", kProfile), 1);
        QCOMPARE(h.message(), QStringLiteral("Error saving profile: Something went wrong (500)."));
        QCOMPARE(h.completed, 0);
        // The view stays on the last step after the failure, so the repeat needs no walking
        // through the steps.
        QCOMPARE(h.view->currentStep(), 2);
        QVERIFY(save->isEnabled());
        save->click();
        QVERIFY(waitUntil([&] { return h.completed == 1; }));
        QCOMPARE(h.env.server.count("POST", kProfile), 2);
    }

    void completionBringsTheTabsBack() {
        TestServices env;
        env.signInAs(fixtures::patient());
        bool saved = false;
        // The saved flag ties the two replies together: the profile reads as incomplete until a
        // POST has set it, which is what makes the page switch from questionnaire to tabs. The
        // age, gender and weight are present from the start, so the first step passes unaided.
        env.server.on("GET", kProfile, [&saved](const RecordedRequest&) {
            return FakeReply::json({{"intake_completed", saved}, {"profile", {{"age", 40}, {"gender", "Male"}, {"weight_kg", 80}}}});
        });
        env.server.on("POST", kProfile, [&saved](const RecordedRequest&) {
            saved = true;
            return FakeReply::json({{"intake_completed", true}});
        });
        env.server.on("GET", QStringLiteral("/patient-portal/nutrition/daily-log"), FakeReply::json({{"items", Json::array()}}));
        Navigator navigator;
        navigator.resize(1100, 900);
        auto* page = new DietAndNutritionTrackerPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.show();
        ComprehensiveDietIntakeView* view = nullptr;
        // The view is looked up on every poll and kept in the outer variable, since the page
        // creates it only after its own loading.
        QVERIFY(waitUntil([&] { return (view = page->findChild<ComprehensiveDietIntakeView*>()) && view->isVisible(); }));
        view->nextStep();
        view->nextStep();
        // Cleared just before saving, so the single requests counted below are those that
        // completion causes, not the first load.
        env.server.clearLog();
        view->findChild<QPushButton*>("intakeSave")->click();
        QVERIFY(waitUntil([&] { return page->tabs() && page->currentView() == page->tabs()->parentWidget(); }));
        QCOMPARE(env.server.count("GET", "/patient-portal/family-members"), 1);
        QCOMPARE(env.server.count("GET", kProfile), 1);
        QCOMPARE(env.server.count("GET", "/patient-portal/nutrition/daily-log"), 1);
        // The Settings pill brings it back, from step 0.
        page->findChild<QPushButton*>("dietSettings")->click();
        // Searched for again instead of reusing the earlier pointer, which belongs to the
        // questionnaire that was finished.
        QVERIFY(waitUntil([&] { return (view = page->findChild<ComprehensiveDietIntakeView*>()) && view->isVisible(); }));
        QCOMPARE(view->currentStep(), 0);
        QVERIFY(!view->findChild<QLineEdit*>("intakeAge"));
    }
};

// The widgets need a QApplication, which this macro creates before running the cases.
QTEST_MAIN(DietIntakeViewTest)
#include "diet_intake_view_test.moc"
