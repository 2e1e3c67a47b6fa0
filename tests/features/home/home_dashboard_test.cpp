// The clinic home dashboard: greeting, role line, tools by role, the screens they open, the
// availability switch, the doctor setup reminder and the clinic logo.

#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/message_bar.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/home/presentation/home_dashboard.h"
#include "features/onboarding/doctor_first_time_setup_dialog.h"
#include "features/patients/presentation/patient_search_screen.h"
#include "support/async_test.h"
#include "support/png_bytes.h"
#include "support/test_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// Compares JSON values by their compact text, which also makes a failure readable.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))
#include <QToolButton>

#include <memory>

namespace {

// The order counts as well as the content: the lists are compared item by item with what the
// dashboard shows, and the Tab test walks the cards in this order.
const QStringList kAllClinicTools = {"Inventory & POS", "Follow-ups (WhatsApp)", "Doctor Profiles", "Staff Management",
                                     "Sales Reports",   "Clinic Settings",       "Toggle Availability"};

// Builds the usual clinic and then lays the extra keys over it. With {"clinic_type":
// "online_only"} the kind changes while the id, name and address stay. A key can be replaced or
// added this way but not removed.
Json clinicEntry(const Json& extra = Json::object()) {
    Json c = {{"id", "c1"}, {"name", "Sunrise Clinic"}, {"address", "12 MG Road"}, {"clinic_type", "individual"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
    return c;
}

// A signed-in clinic user on the dashboard of the selected clinic.
struct DashboardApp {
    // The order of the steps matters. The replies are registered first, then the user signs in,
    // then the clinics are loaded to the end, and only then is the window built, so the dashboard
    // starts with a user and a selected clinic. A test that needs further replies registers them
    // on the server before it creates this object.
    DashboardApp(TestServices& env, const QString& roles, const Json& clinic = clinicEntry(), const Json& userExtra = Json::object(),
                 bool setupRequired = false) {
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic})));
        env.server.on("GET", QStringLiteral("/online/doctor/me"),
                      FakeReply::json({{"first_time_setup_required", setupRequired}}));
        // The roles are one comma-separated text stored under the clinic's id, so a clinic passed
        // in must keep the id "c1" for the roles to apply to it.
        Json user = {{"id", "u1"}, {"full_name", "Asha Rao"}, {"system_role", "clinic_user"},
                     {"clinic_roles", {{"c1", json::toStd(roles)}}}};
        for (auto it = userExtra.begin(); it != userExtra.end(); ++it) user[it.key()] = it.value();
        env.signInAs(user);
        runTask(env.services().get<ClinicProvider>().loadClinics());
        // The window gets its first page from this callback. Keeping the pointer lets the tests
        // reach the dashboard directly, without searching the window for it.
        window = std::make_unique<VelmoraApp>(env.services(), [this](ServiceRegistry& r) {
            dashboard = new HomeDashboard(r);
            return dashboard;
        });
        window->show();
    }
    // The name must belong to a label on the dashboard, since the result of the search is used at
    // once.
    QString text(const char* objectName) const {
        return dashboard->findChild<QLabel*>(QString::fromLatin1(objectName))->text();
    }
    std::unique_ptr<VelmoraApp> window;
    HomeDashboard* dashboard = nullptr;
};

}  // namespace

class HomeDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Several roles give the union of their tools in the fixed order, without duplicates. An owner
    // has six and a doctor three, two of which the owner has too, so both roles together give all
    // seven. An online-only practice takes Inventory, Staff and Sales away from the owner, which
    // leaves three. No role, or one that is not known, gives an empty list.
    void toolsByRole_data() {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("onlineOnly");
        QTest::addColumn<QStringList>("tools");

        QTest::newRow("receptionist") << QStringList{"receptionist"} << false << QStringList{"Follow-ups (WhatsApp)"};
        QTest::newRow("medical staff") << QStringList{"medical_staff"} << false << QStringList{"Inventory & POS"};
        QTest::newRow("owner and doctor") << QStringList{"owner", "doctor"} << false << kAllClinicTools;
        QTest::newRow("owner only") << QStringList{"owner"} << false
                                    << QStringList{"Inventory & POS", "Follow-ups (WhatsApp)", "Doctor Profiles",
                                                   "Staff Management", "Sales Reports", "Clinic Settings"};
        QTest::newRow("doctor only") << QStringList{"doctor"} << false
                                     << QStringList{"Inventory & POS", "Follow-ups (WhatsApp)", "Toggle Availability"};
        QTest::newRow("online-only owner") << QStringList{"owner"} << true
                                           << QStringList{"Follow-ups (WhatsApp)", "Doctor Profiles", "Clinic Settings"};
        QTest::newRow("no roles") << QStringList{} << false << QStringList{};
        QTest::newRow("unknown role") << QStringList{"nurse"} << false << QStringList{};
    }
    void toolsByRole() {
        QFETCH(QStringList, roles);
        QFETCH(bool, onlineOnly);
        QFETCH(QStringList, tools);
        QCOMPARE(HomeDashboard::clinicToolsFor(roles, onlineOnly), tools);
    }

    // One sign is enough: the special address, the clinic's kind or the user's flag. The flag must
    // be a JSON boolean, so the text "true" leaves the practice an ordinary one.
    void onlineOnlyPractice_data() {
        QTest::addColumn<QByteArray>("clinic");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("onlineOnly");
        QTest::newRow("ordinary") << QByteArray(R"({"address":"12 MG Road","clinic_type":"individual"})") << QByteArray("{}") << false;
        QTest::newRow("by address") << QByteArray(R"({"address":"Online Video Consultation Practice"})") << QByteArray("{}") << true;
        QTest::newRow("by kind") << QByteArray(R"({"clinic_type":"online_only"})") << QByteArray("{}") << true;
        QTest::newRow("by the user's flag") << QByteArray("{}") << QByteArray(R"({"online_only":true})") << true;
        QTest::newRow("flag as text does not count") << QByteArray("{}") << QByteArray(R"({"online_only":"true"})") << false;
    }
    void onlineOnlyPractice() {
        QFETCH(QByteArray, clinic);
        QFETCH(QByteArray, user);
        QFETCH(bool, onlineOnly);
        QCOMPARE(HomeDashboard::isOnlineOnly(Json::parse(clinic.toStdString()), Json::parse(user.toStdString())), onlineOnly);
    }

    // The role line puts the roles in capitals, turns the underscore into a space and joins them
    // with a plus sign, so "owner" and "doctor" become "OWNER + DOCTOR". Missing values have their
    // own results: no roles give an empty line, an empty name gives the greeting without "Dr.",
    // and a clinic without a name gives the application's name.
    void texts() {
        QCOMPARE(HomeDashboard::roleLine({"owner", "doctor"}), QStringLiteral("OWNER + DOCTOR"));
        QCOMPARE(HomeDashboard::roleLine({"medical_staff"}), QStringLiteral("MEDICAL STAFF"));
        QCOMPARE(HomeDashboard::roleLine({}), QString());
        QCOMPARE(HomeDashboard::welcomeText(QStringLiteral("Asha Rao")), QStringLiteral("Welcome, Dr. Asha Rao"));
        QCOMPARE(HomeDashboard::welcomeText(QString()), QStringLiteral("Welcome, Doctor"));
        QCOMPARE(HomeDashboard::titleFor({{"name", "Sunrise"}}), QStringLiteral("Sunrise"));
        QCOMPARE(HomeDashboard::titleFor({{"id", "c1"}}), QStringLiteral("Velmora"));
    }

    void ownerAndDoctorSeeEverything() {
        TestServices env;
        // The space after the comma is deliberate input: the roles must be recognised with it,
        // just as they are in the tests that write "owner,doctor".
        DashboardApp app(env, QStringLiteral("owner, doctor"));
        QCOMPARE(app.text("dashboardWelcome"), QStringLiteral("Welcome, Dr. Asha Rao"));
        QCOMPARE(app.text("dashboardRoles"), QStringLiteral("OWNER + DOCTOR"));
        QCOMPARE(app.dashboard->findChild<AppBar*>()->title(), QStringLiteral("Sunrise Clinic"));
        QCOMPARE(app.dashboard->visibleClinicTools(), kAllClinicTools);
        // isVisibleTo() asks whether the card is hidden relative to the dashboard. A card that is
        // merely scrolled out of view still counts as visible, so the size of the window does not
        // affect the result.
        for (const QString& tool : HomeDashboard::commonTools()) QVERIFY(app.dashboard->control(tool)->isVisibleTo(app.dashboard));
        QVERIFY(app.dashboard->control(QStringLiteral("Online OPD"))->isVisibleTo(app.dashboard));
        QVERIFY(app.dashboard->control(QStringLiteral("Offline OPD"))->isVisibleTo(app.dashboard));
    }

    void receptionistAndMedicalStaff_data() {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<QString>("roleLine");
        QTest::addColumn<QStringList>("tools");
        QTest::newRow("receptionist") << "receptionist" << "RECEPTIONIST" << QStringList{"Follow-ups (WhatsApp)"};
        QTest::newRow("medical staff") << "medical_staff" << "MEDICAL STAFF" << QStringList{"Inventory & POS"};
        QTest::newRow("no roles") << "" << "" << QStringList{};
    }
    void receptionistAndMedicalStaff() {
        QFETCH(QString, roles);
        QFETCH(QString, roleLine);
        QFETCH(QStringList, tools);
        TestServices env;
        DashboardApp app(env, roles);
        QCOMPARE(app.dashboard->visibleClinicTools(), tools);
        auto* roleLabel = app.dashboard->findChild<QLabel*>(QStringLiteral("dashboardRoles"));
        // With no roles the label is hidden altogether, and its text is then not compared.
        QCOMPARE(roleLabel->isVisibleTo(app.dashboard), !roleLine.isEmpty());
        if (!roleLine.isEmpty()) QCOMPARE(roleLabel->text(), roleLine);
        // The common tools do not depend on the role, so they are there even for a user who has no
        // role in the clinic.
        for (const QString& tool : HomeDashboard::commonTools()) QVERIFY(app.dashboard->control(tool)->isVisibleTo(app.dashboard));
    }

    void onlineOnlyOwnerKeepsTheDispensary() {
        TestServices env;
        DashboardApp app(env, QStringLiteral("owner"), clinicEntry({{"clinic_type", "online_only"}}));
        QCOMPARE(app.dashboard->visibleClinicTools(),
                 (QStringList{"Follow-ups (WhatsApp)", "Doctor Profiles", "Clinic Settings"}));
        // The dispensary is one of the tools outside the clinic's own list, so it stays even
        // though Inventory is gone for an online-only practice.
        QVERIFY(app.dashboard->control(QStringLiteral("Dispensary"))->isVisibleTo(app.dashboard));
    }

    void clinicWithoutNameShowsTheApplicationName() {
        TestServices env;
        // Written out instead of using clinicEntry(), which always supplies a name.
        Json clinic = {{"id", "c1"}};
        DashboardApp app(env, QStringLiteral("owner"), clinic);
        QCOMPARE(app.dashboard->findChild<AppBar*>()->title(), QStringLiteral("Velmora"));
    }

    // The roles change on the server while the dashboard is open, and the same page must follow
    // without being opened again.
    void rolesFollowTheSession() {
        TestServices env;
        DashboardApp app(env, QStringLiteral("receptionist"));
        QCOMPARE(app.dashboard->visibleClinicTools(), QStringList{"Follow-ups (WhatsApp)"});
        env.server.on("GET", QStringLiteral("/auth/me"),
                      FakeReply::json({{"id", "u1"}, {"full_name", "Asha Rao"}, {"clinic_roles", {{"c1", "receptionist,owner"}}}}));
        // runTask() sees the refresh through to its end, so the new roles can be compared straight
        // away.
        runTask(env.auth().refreshCurrentUser());
        QCOMPARE(app.text("dashboardRoles"), QStringLiteral("RECEPTIONIST + OWNER"));
        // The owner's six tools already include the receptionist's follow-ups, so the two roles
        // together still give six.
        QCOMPARE(app.dashboard->visibleClinicTools().size(), 6);
    }

    // Some tools share a screen: both "Offline OPD" and "My Appointments" open the appointments,
    // and both "Patient Records" and "Case History" open the patient records. The class name alone
    // therefore does not tell which card was pressed.
    void toolsOpenTheirScreens_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("screen");
        QTest::newRow("Online OPD") << "Online OPD" << "DoctorOnlineConsultationsScreen";
        QTest::newRow("Offline OPD") << "Offline OPD" << "AppointmentsScreen";
        QTest::newRow("All Patients") << "All Patients" << "PatientSearchScreen";
        QTest::newRow("Patient Records") << "Patient Records" << "UnifiedPatientRecordsScreen";
        QTest::newRow("Repertory") << "Repertory & Rubrics" << "RepertorizationScreen";
        QTest::newRow("Dispensary") << "Dispensary" << "DispensaryScreen";
        QTest::newRow("My Appointments") << "My Appointments" << "AppointmentsScreen";
        QTest::newRow("Case History") << "Case History" << "UnifiedPatientRecordsScreen";
        QTest::newRow("Inventory") << "Inventory & POS" << "InventoryScreen";
        QTest::newRow("Follow-ups") << "Follow-ups (WhatsApp)" << "FollowUpsScreen";
        QTest::newRow("Doctor Profiles") << "Doctor Profiles" << "DoctorProfilesScreen";
        QTest::newRow("Staff") << "Staff Management" << "StaffScreen";
        QTest::newRow("Sales") << "Sales Reports" << "ReportsScreen";
        QTest::newRow("Settings") << "Clinic Settings" << "SettingsScreen";
    }
    void toolsOpenTheirScreens() {
        QFETCH(QString, tool);
        QFETCH(QString, screen);
        TestServices env;
        DashboardApp app(env, QStringLiteral("owner,doctor"));
        app.dashboard->control(tool)->click();
        Navigator& nav = app.window->navigator();
        QCOMPARE(nav.depth(), 1);
        // The name comes from Qt's meta object, so a screen needs its own Q_OBJECT macro. Without
        // it the name of its base class would be reported here.
        QCOMPARE(QString::fromLatin1(nav.currentPage()->metaObject()->className()), screen);
        // Applies to the patient search row alone, where the page must have been given the
        // selected clinic.
        if (auto* patients = qobject_cast<PatientSearchScreen*>(nav.currentPage())) QCOMPARE(patients->clinicId(), QStringLiteral("c1"));
        // The page's own back button returns to the unchanged dashboard.
        QToolButton* back = nav.currentPage()->findChild<QToolButton*>(QStringLiteral("appBarBack"));
        QVERIFY(back && back->isVisible());
        back->click();
        QVERIFY(waitUntil([&] { return nav.depth() == 0; }));
        // The pointers are compared, so this must be the very same dashboard and not a newly built
        // one.
        QCOMPARE(nav.currentPage(), app.dashboard);
    }

    void tabWalksTheToolsInVisualOrder() {
        TestServices env;
        DashboardApp app(env, QStringLiteral("owner,doctor"));
        // The application has no focus widget until one of its windows is active, so the
        // activation comes before any check of the focus.
        QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
        QStringList expected = {QStringLiteral("Online OPD"), QStringLiteral("Offline OPD")};
        // The visual order is the two OPD desks, then the common tools, then the clinic tools
        // allowed by the user's roles.
        expected << HomeDashboard::commonTools() << app.dashboard->visibleClinicTools();
        QTRY_COMPARE(QApplication::focusWidget(), app.dashboard->control(expected.first()));
        QStringList walked = {expected.first()};
        for (int i = 1; i < expected.size(); ++i) {
            // Each key goes to whichever widget has the focus at that moment, so a card that
            // failed to pass the focus on would show up as a repeated name. The accessible name of
            // a card equals its tool name, which makes the two lists comparable.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->accessibleName();
        }
        QCOMPARE(walked, expected);
        // Each card was scrolled into view as the focus reached it.
        QWidget* last = QApplication::focusWidget();
        // The visible region is cut off by the scroll area, so it equals the full rectangle only
        // when no edge of the card is hidden. It is checked for the last card, the one furthest
        // from where the walk began.
        QVERIFY(last->visibleRegion().boundingRect() == last->rect());
    }

    // Tab from "Logout" in the bar wraps to "Online OPD", scrolled away under the bar: the card
    // comes back whole into view.
    void tabFromLogoutShowsTheFirstCardWhole() {
        FocusRing::install();
        TestServices env;
        DashboardApp app(env, QStringLiteral("owner,doctor"));
        // A small window makes the page taller than its view, so that there is something to
        // scroll.
        app.window->resize(900, 560);
        QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
        QWidget* online = app.dashboard->control(QStringLiteral("Online OPD"));
        QTRY_COMPARE(QApplication::focusWidget(), online);
        auto* scroll = app.dashboard->findChild<QScrollArea*>(QStringLiteral("dashboardScroll"));
        // Moves to the bottom, so the first card is out of view although it had the focus a moment
        // ago.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto* logout = app.dashboard->findChild<QToolButton*>(QStringLiteral("logoutButton"));
        // The focus is given with the Tab reason, as if the user had reached the button by
        // keyboard.
        logout->setFocus(Qt::TabFocusReason);
        QTest::keyClick(logout, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), online);
        QVERIFY(online->visibleRegion().boundingRect() == online->rect());
    }

    // The number of tabs counts from "Online OPD", which has the focus at the start. One tab leads
    // to "Offline OPD" and two tabs to "All Patients", which opens the patient search.
    void keysOpenTheFocusedTool_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("screen");
        QTest::newRow("Return on the first desk") << 0 << int(Qt::Key_Return) << "DoctorOnlineConsultationsScreen";
        QTest::newRow("Return two tabs on") << 2 << int(Qt::Key_Return) << "PatientSearchScreen";
        QTest::newRow("keypad Enter") << 3 << int(Qt::Key_Enter) << "UnifiedPatientRecordsScreen";
        QTest::newRow("Space") << 1 << int(Qt::Key_Space) << "AppointmentsScreen";
    }
    void keysOpenTheFocusedTool() {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, screen);
        TestServices env;
        DashboardApp app(env, QStringLiteral("owner,doctor"));
        QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), app.dashboard->control(QStringLiteral("Online OPD")));
        for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The Enter key of the keypad arrives with the keypad modifier, unlike Return, so the
        // modifier is added for that key to match real input.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        Navigator& nav = app.window->navigator();
        QTRY_COMPARE(nav.depth(), 1);
        QCOMPARE(QString::fromLatin1(nav.currentPage()->metaObject()->className()), screen);
    }

    void toggleWithoutDoctorProfiles() {
        TestServices env;
        // An empty list is a valid answer and not a failure, so it leads to a hint for the doctor
        // instead of an error text.
        env.server.on("GET", QStringLiteral("/online/clinics/c1/doctors"), FakeReply::json(Json::array()));
        DashboardApp app(env, QStringLiteral("doctor"));
        app.dashboard->control(QStringLiteral("Toggle Availability"))->click();
        QVERIFY(waitUntil([&] { return MessageBar::current(app.dashboard) != nullptr; }));
        QCOMPARE(MessageBar::current(app.dashboard)->text(), QStringLiteral("No doctor profile found. Ask the owner to create one."));
        // The star stands for any doctor, so this shows that no profile was changed at all.
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/online/doctors/*")), 0);
    }

    // The two rows differ only in the server's answer, so the message must follow "online_enabled"
    // in the reply and not a state kept by the dashboard.
    void toggleSwitchesTheFirstProfile_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        QTest::newRow("now online") << true << "You are now online and accepting patient consultations.";
        QTest::newRow("now offline") << false << "You are now offline and not accepting patient consultations.";
    }
    void toggleSwitchesTheFirstProfile() {
        QFETCH(bool, online);
        QFETCH(QString, message);
        TestServices env;
        env.server.on("GET", QStringLiteral("/online/clinics/c1/doctors"),
                      FakeReply::json(Json::array({{{"id", "prof-7"}}, {{"id", "prof-8"}}})));
        env.server.on("PATCH", QStringLiteral("/online/doctors/prof-7/availability"), FakeReply::json({{"online_enabled", online}}));
        DashboardApp app(env, QStringLiteral("doctor"));
        app.dashboard->control(QStringLiteral("Toggle Availability"))->click();
        QVERIFY(waitUntil([&] { return MessageBar::current(app.dashboard) != nullptr; }));
        QCOMPARE(MessageBar::current(app.dashboard)->text(), message);
        QCOMPARE(MessageBar::current(app.dashboard)->kind(), MessageKind::normal);
        const auto patches = env.server.requests("PATCH", QStringLiteral("/online/doctors/*"));
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.front().path, QStringLiteral("/online/doctors/prof-7/availability"));
        // The request carries an empty object: it does not say which state is wanted, and the
        // reply tells which one resulted.
        QCOMPARE_JSON(patches.front().json(), Json::object());
    }

    // A refusal is shown with the server's own "detail" text. In the second row the request
    // succeeds but the body is an object instead of a list; there only the start of the message is
    // compared.
    void toggleFailureShowsTheError_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("refused") << QByteArray(R"({"detail":"Not a doctor here"})") << 403 << "Error: Not a doctor here";
        QTest::newRow("not a list") << QByteArray(R"({"id":"prof-7"})") << 200 << "Error: ";
    }
    void toggleFailureShowsTheError() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, prefix);
        TestServices env;
        env.server.on("GET", QStringLiteral("/online/clinics/c1/doctors"), FakeReply::raw(status, body));
        DashboardApp app(env, QStringLiteral("doctor"));
        app.dashboard->control(QStringLiteral("Toggle Availability"))->click();
        QVERIFY(waitUntil([&] { return MessageBar::current(app.dashboard) != nullptr; }));
        QVERIFY(MessageBar::current(app.dashboard)->text().startsWith(prefix));
        QCOMPARE(MessageBar::current(app.dashboard)->kind(), MessageKind::error);
        // The profile list must be read successfully before anything is switched, so neither
        // failure may lead to a change request.
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/online/doctors/*")), 0);
    }

    void doctorSetupReminder() {
        TestServices env;
        DashboardApp app(env, QStringLiteral("doctor"), clinicEntry(), Json::object(), /*setupRequired=*/true);
        QVERIFY(waitUntil([&] { return app.dashboard->doctorSetupRequired(); }));
        // The banner is looked up like a tool card, by its complete text, so a change to the
        // wording must be made here too.
        QAbstractButton* banner = app.dashboard->control(
            QStringLiteral("Doctor Profile setup is incomplete. Tap here to set consultation fees and shift availability."));
        QVERIFY(banner && banner->isVisible());
        // The setup dialog opens by itself; closing it without completing the setup does not
        // bring it straight back or send the check again and again.
        QVERIFY(waitUntil([] { return DoctorFirstTimeSetupDialog::showing() != nullptr; }));
        DoctorFirstTimeSetupDialog::showing()->done(QDialog::Rejected);
        // There is no event to wait for when a dialog must stay closed, so a fixed pause gives a
        // second dialog or a further check the time to appear.
        QTest::qWait(200);
        QVERIFY(env.waitForReplies());
        QVERIFY(!DoctorFirstTimeSetupDialog::showing());
        // The dashboard's check, the dialog's own check and the dialog's prefill.
        QCOMPARE(env.server.count("GET", QStringLiteral("/online/doctor/me")), 3);
        // The banner opens it again.
        banner->click();
        QVERIFY(waitUntil([] { return DoctorFirstTimeSetupDialog::showing() != nullptr; }));
        DoctorFirstTimeSetupDialog::showing()->done(QDialog::Rejected);
        // The dialog is looked up through a static function, so one left open here could still be
        // found by the next test, which expects none.
        QVERIFY(waitUntil([] { return DoctorFirstTimeSetupDialog::showing() == nullptr; }));
    }

    void noReminderWhenSetUp() {
        TestServices env;
        DashboardApp app(env, QStringLiteral("doctor"));
        // The waits go in order: the check has been sent, its reply has come in, and the posted
        // events have been handled. Without them the two checks below would pass simply because
        // the dashboard had not yet seen the answer.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/online/doctor/me")) == 1; }));
        QVERIFY(env.waitForReplies());
        QVERIFY(waitForPosted());
        QVERIFY(!app.dashboard->doctorSetupRequired());
        QVERIFY(!DoctorFirstTimeSetupDialog::showing());
    }

    void clinicLogo() {
        TestServices env;
        // One plain colour makes the logo easy to recognise after it has been fitted into the
        // label.
        const QByteArray png = solidPng(16, 16, Qt::red);
        env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::raw(200, png, "image/png"));
        DashboardApp app(env, QStringLiteral("owner"));
        auto* logo = app.dashboard->findChild<QLabel*>(QStringLiteral("clinicLogo"));
        // The label can hold another picture until the logo arrives, so the pixel is read again on
        // each try. The middle is used because it stays the same colour even if the edges are
        // scaled or rounded.
        QVERIFY(waitUntil([&] {
            const QImage shown = logo->pixmap().toImage();
            return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::red);
        }));
    }

    void withoutLogoTheApplicationMarkShows() {
        TestServices env;
        // A clinic without a logo answers with 404, which the dashboard must treat as an ordinary
        // case.
        env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::json({{"detail", "No logo"}}, 404));
        DashboardApp app(env, QStringLiteral("owner"));
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/profile/logo")) == 1; }));
        QVERIFY(env.waitForReplies());
        auto* logo = app.dashboard->findChild<QLabel*>(QStringLiteral("clinicLogo"));
        // The label must not be left empty. The middle pixel is then checked as in the logo test,
        // where red means that the clinic's logo is showing.
        QVERIFY(!logo->pixmap().isNull());
        const QImage shown = logo->pixmap().toImage();
        QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2) != QColor(Qt::red));
    }

    void logoutEndsTheSession() {
        TestServices env;
        // Registered before the dashboard exists, so the sign-out request finds an answer as soon
        // as the button is pressed.
        env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json(Json::object()));
        DashboardApp app(env, QStringLiteral("owner"));
        auto* logout = app.dashboard->findChild<QToolButton*>(QStringLiteral("logoutButton"));
        QCOMPARE(logout->toolTip(), QStringLiteral("Logout"));
        logout->click();
        // Signing out involves a request to the server, so the status is waited for instead of
        // being read right after the click.
        QVERIFY(waitUntil([&] { return env.auth().status() == AuthStatus::unauthenticated; }));
        // One click sends a single request, and it goes to the address that signs out all
        // sessions.
        QCOMPARE(env.server.count("POST", QStringLiteral("/auth/logout-all")), 1);
    }
};

// Creates the application object and runs the private slots as tests, with each _data slot
// supplying the rows for the slot of the same name. The class is declared in a .cpp file, so the
// generated .moc file has to be included after it, or its meta object code would be missing when
// linking.
QTEST_MAIN(HomeDashboardTest)
#include "home_dashboard_test.moc"
