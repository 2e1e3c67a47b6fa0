// Screens draw and call; their area's repository under data/ sends the requests. A screen, dialog,
// sheet or state object of src/features that names the API client (its header, a reference, a
// look-up in the registry, a call) fails here, with the file and line.

#include "support/source_tree.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Screens whose requests are being moved into their repositories right now: the online doctor's,
// the administration consoles', the diet tracker's and the store's, and the case screen, which
// opens the online prescription dialog with the client until that dialog takes its repository.
// The list only shrinks: a listed file that no longer names the client fails the test until it is
// taken off.
const QStringList kNotYetMoved = {
    QStringLiteral("admin/medical_admin_screen.cpp"),
    QStringLiteral("admin/platform_admin_screen.cpp"),
    QStringLiteral("admin/presentation/catalogue_tab.cpp"),
    QStringLiteral("admin/presentation/catalogue_tab.h"),
    QStringLiteral("admin/presentation/clinics_tab.cpp"),
    QStringLiteral("admin/presentation/clinics_tab.h"),
    QStringLiteral("admin/presentation/doctor_registry_tab.cpp"),
    QStringLiteral("admin/presentation/doctor_registry_tab.h"),
    QStringLiteral("admin/presentation/loyalty_rules_editor.cpp"),
    QStringLiteral("admin/presentation/loyalty_rules_editor.h"),
    QStringLiteral("admin/presentation/medicine_store_tab.cpp"),
    QStringLiteral("admin/presentation/medicine_store_tab.h"),
    QStringLiteral("admin/presentation/orders_tab.cpp"),
    QStringLiteral("admin/presentation/orders_tab.h"),
    QStringLiteral("admin/presentation/platform_admin_state.cpp"),
    QStringLiteral("admin/presentation/platform_admin_state.h"),
    QStringLiteral("admin/presentation/promotions_tab.cpp"),
    QStringLiteral("admin/presentation/promotions_tab.h"),
    QStringLiteral("cases/presentation/case_detail_screen.cpp"),
    QStringLiteral("diet/presentation/diet_intake_view.cpp"),
    QStringLiteral("diet/presentation/diet_tracker_page.cpp"),
    QStringLiteral("diet/presentation/diet_tracker_state.cpp"),
    QStringLiteral("diet/presentation/diet_tracker_state.h"),
    QStringLiteral("diet/presentation/family_members_page.cpp"),
    QStringLiteral("diet/presentation/family_members_page.h"),
    QStringLiteral("diet/presentation/menstrual_tracker_state.cpp"),
    QStringLiteral("diet/presentation/menstrual_tracker_state.h"),
    QStringLiteral("diet/presentation/steps_rewards_tab.cpp"),
    QStringLiteral("online_doctors/doctor_consultation_room_screen.cpp"),
    QStringLiteral("online_doctors/doctor_online_consultations_screen.cpp"),
    QStringLiteral("online_doctors/doctor_online_consultations_screen.h"),
    QStringLiteral("online_doctors/doctor_profiles_screen.cpp"),
    QStringLiteral("online_doctors/doctor_profiles_screen.h"),
    QStringLiteral("online_doctors/homeo_prescription_dialog.cpp"),
    QStringLiteral("online_doctors/homeo_prescription_dialog.h"),
    QStringLiteral("online_doctors/online_medical_doctor_dashboard.cpp"),
    QStringLiteral("online_doctors/online_medical_doctor_dashboard.h"),
    QStringLiteral("online_doctors/presentation/doctor_dashboard_forms.cpp"),
    QStringLiteral("online_doctors/presentation/doctor_dashboard_forms.h"),
    QStringLiteral("online_doctors/presentation/doctor_profile_form_dialog.cpp"),
    QStringLiteral("online_doctors/presentation/doctor_profile_form_dialog.h"),
    QStringLiteral("online_doctors/presentation/medicine_row_editor.cpp"),
    QStringLiteral("online_doctors/presentation/medicine_row_editor.h"),
    QStringLiteral("online_doctors/presentation/whatsapp_inquiries_dialog.cpp"),
    QStringLiteral("online_doctors/presentation/whatsapp_inquiries_dialog.h"),
    QStringLiteral("patient_portal/store/address_editor_dialog.cpp"),
    QStringLiteral("patient_portal/store/addresses_page.cpp"),
    QStringLiteral("patient_portal/store/cart_views.cpp"),
    QStringLiteral("patient_portal/store/checkout_dialog.cpp"),
    QStringLiteral("patient_portal/store/store_state.cpp"),
    QStringLiteral("patient_portal/store/wishlist_tab.cpp"),
};

// Files of src/features outside a data/ folder: everything that is not a repository or a rule.
QStringList screenFiles() {
    const QString root = sourceTreePath(QStringLiteral("src/features"));
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.split(QLatin1Char('/')).contains(QStringLiteral("data"))) continue;
        files << relative;
    }
    files.sort();
    return files;
}

// "file:line: text" for every line that names the client.
QStringList clientMentions(const QString& relative) {
    QFile file(sourceTreePath(QStringLiteral("src/features/") + relative));
    if (!file.open(QIODevice::ReadOnly)) return {relative + QStringLiteral(": cannot be read")};
    static const QRegularExpression kClient(QStringLiteral("\\bApiClient\\b|core/api/api_client\\.h"));
    QStringList found;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (kClient.match(text).hasMatch()) found << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(text);
    }
    return found;
}

}  // namespace

class ScreensSendNoRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theScanSeesTheScreens() {
        // A scan of the wrong folder would find nothing and pass: it must see the known screens.
        const QStringList files = screenFiles();
        QVERIFY(files.contains(QStringLiteral("settings/presentation/settings_screen.cpp")));
        QVERIFY(files.contains(QStringLiteral("onboarding/registration_wizard.cpp")));
        QVERIFY(!files.contains(QStringLiteral("settings/data/clinic_profile_repository.cpp")));
        QVERIFY(files.size() > 100);
        // And the matcher finds the client where it belongs.
        QVERIFY(!clientMentions(QStringLiteral("settings/data/clinic_profile_repository.cpp")).isEmpty());
    }

    void noScreenNamesTheApiClient() {
        QStringList found;
        for (const QString& file : screenFiles()) {
            if (!kNotYetMoved.contains(file)) found << clientMentions(file);
        }
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }

    void theListOfScreensStillToMoveOnlyShrinks() {
        const QStringList files = screenFiles();
        QStringList stale;
        for (const QString& file : kNotYetMoved) {
            if (!files.contains(file) || clientMentions(file).isEmpty()) stale << file;
        }
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("take off the list: ") + stale.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(ScreensSendNoRequestsTest)
#include "screens_send_no_requests_test.moc"
