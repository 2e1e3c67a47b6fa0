// The diet journal on the local platform: the fixture patient finds her completed profile, her
// two family members and today's journal; a written day is what the next page reads back, per
// member, and another patient is asked for the questionnaire.

#include "local_platform.h"

#include "features/diet/presentation/diet_intake_view.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/family_members_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

bool settled(DietAndNutritionTrackerPage* page) {
    return !page->state().isLoading() && !page->state().isSaving() && page->tabs() &&
           page->currentView() == page->tabs()->parentWidget();
}

}  // namespace

class DietRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWrittenDayIsReadBackPerMember() {
        TestServices env;
        env.clock->current = QDateTime::currentDateTimeUtc();
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        QWidget window;
        window.resize(1280, 900);
        auto* page = new DietAndNutritionTrackerPage(env.services(), &window);
        window.show();
        QVERIFY(waitUntil([&] { return settled(page); }));
        DietTrackerState& state = page->state();
        QCOMPARE(int(state.familyMembers().size()), 2);
        QCOMPARE(int(state.day().items.size()), 3);
        QCOMPARE(state.targetCalories().value_or(0), 1850);
        const qint64 water = state.day().waterMl;
        QVERIFY(state.addWater(250));
        QVERIFY(waitUntil([&] { return !state.isSaving(); }));
        QVERIFY(!state.hasFailedSaves());

        state.selectMember(QStringLiteral("fm-101"));
        QVERIFY(waitUntil([&] { return settled(page) && state.targetCalories() == 1600; }));
        QVERIFY(state.day().items.empty());
        QVERIFY(state.addWater(500));
        QVERIFY(waitUntil([&] { return !state.isSaving(); }));
        delete page;

        auto* again = new DietAndNutritionTrackerPage(env.services(), &window);
        again->show();
        QVERIFY(waitUntil([&] { return settled(again); }));
        QCOMPARE(again->state().day().waterMl, water + 250);
        again->state().selectMember(QStringLiteral("fm-101"));
        QVERIFY(waitUntil([&] { return settled(again) && again->state().day().waterMl == 500; }));
        delete again;
        QTest::qWait(1);
    }

    void aNewcomerFillsTheQuestionnaireAndKeepsAFamily() {
        TestServices env;
        env.clock->current = QDateTime::currentDateTimeUtc();
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::dietNewcomer(), "email"), QStringLiteral("patient")));
        QWidget window;
        window.resize(1280, 900);
        auto* page = new DietAndNutritionTrackerPage(env.services(), &window);
        window.show();
        ComprehensiveDietIntakeView* view = nullptr;
        QVERIFY(waitUntil([&] { return (view = page->findChild<ComprehensiveDietIntakeView*>()) && view->isVisible(); }));
        view->findChild<QLineEdit*>("intakeAge")->setText("27");
        auto* gender = view->findChild<QComboBox*>("intakeGender");
        gender->setCurrentIndex(0);
        Q_EMIT gender->activated(0);
        view->findChild<QLineEdit*>("intakeWeight")->setText("58");
        view->nextStep();
        view->nextStep();
        view->findChild<QPushButton*>("intakeSave")->click();
        QVERIFY(waitUntil([&] { return settled(page); }));
        QVERIFY(page->state().familyMembers().empty());
        QCOMPARE(json::integer(page->state().dietProfile(), "age"), 27);

        auto* family = new FamilyMembersPage(env.services(), &window);
        family->show();
        QVERIFY(waitUntil([&] { return !family->isLoading(); }));
        QVERIFY(family->members().empty());
        const auto added = runTask(env.api().post(QStringLiteral("/patient-portal/family-members"),
                                                  Json{{"full_name", "Kiran Pillai"}, {"relation", "Husband"}}));
        QVERIFY(added.ok());
        QVERIFY(runTask(family->load()).ok());
        QCOMPARE(int(family->members().size()), 1);
        QVERIFY(runTask(page->state().loadFamilyAndInitialData()).ok());
        QCOMPARE(page->state().familyMembers().at(0).fullName, QStringLiteral("Kiran Pillai"));
        delete family;
        delete page;
        QTest::qWait(1);
    }
};

QTEST_MAIN(DietRoutesTest)
#include "diet_routes_test.moc"
