// The online consultation of the local platform: its case is in the patient's register, the case
// workspace opens the online prescription dialog for it, and the shared prescription is answered
// with the platform's message; a body without instructions is refused.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "core/platform/platform_services.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/dispensary/dispensary_test_helpers.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/presentation/medicine_row_editor.h"
#include "core/widgets/progress_button.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Covers sharing a prescription for an online consultation, once through the widgets and once
// through the bare route. The first test fetches the patient's cases, opens the online one in the
// case screen, fills in the dialog and waits for the message in the window. The second posts a
// body directly and expects a refusal.
class OnlinePrescriptionRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shareFromTheWorkspaceOfTheOnlineCase() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        const auto cases = runTask(env.api().get(QStringLiteral("/clinics/c1/patients/p1/cases")));
        QVERIFY(cases.ok());
        Json online;
        // A case counts as online when it carries an appointment id. With no such case the
        // variable stays null and the comparison below fails; with several the last one wins.
        for (const Json& c : *cases.value)
            if (json::has(c, "appointment_id")) online = c;
        QCOMPARE(json::str(online, "appointment_id"), QStringLiteral("oa-1"));
        QVERIFY(json::isTrue(online, "is_online"));

        ScreenWindow win(env);
        auto* screen = win.push(new CaseDetailScreen(env.services(), QStringLiteral("c1"), online));
        auto* open = screen->findChild<QPushButton*>(QStringLiteral("openPrescription"));
        QVERIFY(open->isEnabled());
        open->click();
        HomeoPrescriptionDialog* d = nullptr;
        // The dialog appears some time after the click, so the search is repeated until it exists
        // and is visible. The assignment comes first, which keeps isVisible() from being called on
        // a null pointer.
        QVERIFY(waitUntil([&] { return (d = screen->findChild<HomeoPrescriptionDialog*>()) && d->isVisible(); }));
        d->setPurchaseMode(MedicinePurchaseMode::ship);
        d->rows().first()->nameField()->setText(QStringLiteral("Bryonia Alba"));
        d->rows().first()->potencyField()->setText(QStringLiteral("30C"));
        d->instructionsField()->setPlainText(QStringLiteral("Warm fluids; review in a week."));
        d->primaryButton()->click();
        // The message follows the platform's answer, so it is polled for and not read straight
        // after the click.
        QVERIFY(waitUntil([&] { return messageBarText(win.window.get()) == QStringLiteral("Prescription shared with Meera Iyer"); }));
    }

    void refusesAPrescriptionWithoutInstructions() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        // The content is a single blank, so this also covers instructions that are present but
        // hold no text.
        const Json body = {{"content", " "}, {"medicine_purchase_mode", "none"}, {"medicines", Json::array()}};
        const auto refused = runTask(env.api().post(QStringLiteral("/online/appointments/oa-1/prescription"), body));
        QVERIFY(!refused.ok());
        const auto unknown = runTask(env.api().post(QStringLiteral("/online/appointments/oa-404/prescription"), body));
        QVERIFY(!unknown.ok());
    }
};

QTEST_MAIN(OnlinePrescriptionRoutesTest)
#include "online_prescription_routes_test.moc"
