// The patient portal on the local platform: the fixture patient signs in and the portal's loaders
// find her coins, consultations, profile and referral record; a saved profile is what the next
// load reads.

#include "local_platform.h"

#include "features/patient_portal/premium_patient_portal.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/portal_top_bar.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QTest>

class PortalRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePatientsPortalLoadsAndSaves() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        env.services().get<TimerIntervals>().setScale(100);
        QWidget window;
        window.resize(1280, 800);
        auto* portal = new PremiumPatientPortal(env.services(), &window);
        window.show();
        PortalLoaders& loaders = portal->loaders();
        QVERIFY(waitUntil([&] {
            return loaders.profile->loaded() && !loaders.referralPage->loading() && loaders.invoices->loaded() &&
                   loaders.prescriptions->loaded() && !loaders.home->loadingRecent();
        }));
        QVERIFY(waitUntil([&] { return portal->topBar()->coinText() == QStringLiteral("120 Coins"); }));
        // Ready, started, later today or after, and awaiting payment while "waiting" (counted as paid).
        QCOMPARE(loaders.home->recent().size(), std::size_t(4));
        QCOMPARE(json::str(loaders.referralPage->info(), "referral_code"), QStringLiteral("ASHA26"));
        QCOMPARE(loaders.profile->fields().fullName, QStringLiteral("Asha Rao"));

        PortalRecords::ProfileFields edited = loaders.profile->fields();
        edited.preferredLanguage = QStringLiteral("Marathi");
        const auto saved = runTask(loaders.profile->save(edited));
        QVERIFY(saved.ok() && !saved.value->has_value());
        QVERIFY(runTask(loaders.profile->load()).ok());
        QCOMPARE(loaders.profile->fields().preferredLanguage, QStringLiteral("Marathi"));
        QCOMPARE(loaders.profile->fields().bloodGroup, QStringLiteral("B+"));
        delete portal;
        (void)waitForPosted();
    }
};

QTEST_MAIN(PortalRoutesTest)
#include "portal_routes_test.moc"
