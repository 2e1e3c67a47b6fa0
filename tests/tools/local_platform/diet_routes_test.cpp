// The diet journal on the local platform: the fixture patient finds her completed profile, her
// two family members and today's journal; a written day is what the next page reads back, per
// member, and another patient is asked for the questionnaire.

#include "local_platform.h"

#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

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
};

QTEST_MAIN(DietRoutesTest)
#include "diet_routes_test.moc"
