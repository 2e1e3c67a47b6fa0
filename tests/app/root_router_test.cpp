// The router's decision as a pure function, and the router end to end against the loopback fake
// server: every role reaches its home, the clinic branch waits for the clinic list, and a session
// end resets the shared state (with the signed-out dialog after an expiry of a clinic session).

#include "app/root_router.h"
#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "features/cases/presentation/case_provider.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/home/presentation/home_dashboard.h"
#include "features/onboarding/doctor_offer_response_screen.h"
#include "features/patients/presentation/patient_provider.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "support/message_bar_text.h"
#include "support/portal_fixtures.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Runs decideRoute over a table of plain facts, then runs a real RootRouter inside a VelmoraApp
// window and watches which screen it settles on. The end-to-end tests script replies on
// env.server, set the session through env, open a RouterApp and poll the class name of the current
// screen. Session and clinic state live in the services of TestServices, which the window and the
// test share. TestServices is declared before RouterApp, so the window is destroyed first, while
// the objects it uses still exist.
Q_DECLARE_METATYPE(RouteScreen)
Q_DECLARE_METATYPE(AuthStatus)

namespace {

// Leaves a key out when its argument is empty or null instead of sending an empty value, so a test
// can see what the application assumes for an absent role or stream. clinicRoles pairs a clinic id
// with a comma-separated role list, for example c1 with "owner,doctor".
Json userJson(const QString& role, const QString& stream = {}, bool superadmin = false, const Json& clinicRoles = Json()) {
    Json user = {{"id", "u1"}, {"full_name", "Asha Rao"}, {"email", "asha@example.com"}};
    if (!role.isEmpty()) user["system_role"] = json::toStd(role);
    if (!stream.isEmpty()) user["doctor_stream"] = json::toStd(stream);
    if (superadmin) user["is_superadmin"] = true;
    if (!clinicRoles.is_null()) user["clinic_roles"] = clinicRoles;
    return user;
}

// One clinic whose id c1 must agree with the /clinics/c1/ paths and the clinicRoles used further
// down. The explicit Json::array keeps the body a list although it has a single entry.
Json clinicList() {
    return Json::array({{{"id", "c1"}, {"name", "Sunrise Clinic"}, {"address", "12 MG Road"}, {"clinic_type", "individual"}}});
}

// The search goes through all descendants of the window and matches the object name alertDialog.
// Hidden dialogs are skipped because a closed one can remain a child of the window for a while,
// and the tests count what the user sees.
QList<QDialog*> visibleAlerts(QWidget* window) {
    QList<QDialog*> out;
    for (QDialog* d : window->findChildren<QDialog*>(QStringLiteral("alertDialog"))) {
        if (d->isVisible()) out << d;
    }
    return out;
}

// A window with the router as its root, over a test registry.
struct RouterApp {
    // The start address has to be in the registry before the window is built, since the router may
    // make its first decision during construction. With an empty start nothing is provided, as
    // when the application is launched without an address.
    explicit RouterApp(TestServices& env, const QString& start = {}) {
        if (!start.isEmpty()) env.registry->provide(std::make_unique<StartAddress>(StartAddress::fromArgument(start)));
        window = std::make_unique<VelmoraApp>(env.services(), VelmoraApp::routerRoot());
        router = qobject_cast<RootRouter*>(window->navigator().root());
        window->show();
    }
    // The window is reset by hand because members are destroyed only after the destructor's body,
    // and the wait below has to come after the window is gone.
    ~RouterApp() {
        window.reset();
        // Let the pushers of pages the window closed hear it before the registry goes.
        (void)waitForPosted();
    }
    // Gives an empty string while there is no router or no screen, so waitFor can keep polling
    // without a null check of its own.
    QString screenClass() const {
        return router && router->currentScreen() ? QString::fromLatin1(router->currentScreen()->metaObject()->className())
                                                 : QString();
    }
    // The name must match the class exactly. The default of 5000 ms is a limit for slow machines,
    // not a delay: a test goes on as soon as the screen is there.
    bool waitFor(const QString& className, int ms = 5000) const {
        return waitUntil([&] { return screenClass() == className; }, ms);
    }
    std::unique_ptr<VelmoraApp> window;
    // Borrowed from the window's navigator, so it must not be used once window has been reset. It
    // is null if the root page is of another type.
    RootRouter* router = nullptr;
};

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The tests that need services make their own TestServices, so no session,
// reply or request count carries over.
class RootRouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The columns of type AuthStatus and RouteScreen depend on the metatype declarations at the
    // top. Values are streamed in column order and fetched by column name in decision().
    void decision_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<bool>("superadmin");
        QTest::addColumn<bool>("firstLoadEnded");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<RouteScreen>("screen");
        QTest::addColumn<bool>("clinicBranch");

        const auto A = AuthStatus::authenticated;
        const auto U = AuthStatus::unauthenticated;
        // The token sits in a query inside the fragment. decision() expects "tok" for any row that
        // ends on the offer page, so a new offer row has to use this token too.
        const QString offer = QStringLiteral("https://app.velmora.example/#/doctor-offer?token=tok");

        // The four booleans in the middle are superadmin, firstLoadEnded, loading and
        // hasSelection, in that order. Swapping two of them still compiles and quietly tests
        // another case.
        QTest::newRow("checking the stored session") << "" << AuthStatus::unknown << "" << "" << false << false << false << false << RouteScreen::Progress << false;
        QTest::newRow("offer link while checking") << offer << AuthStatus::unknown << "" << "" << false << false << false << false << RouteScreen::DoctorOffer << false;
        // All clinic facts are in place for the dashboard here, and the link still wins. The
        // clinic branch stays false, so the offer page does not set off a clinic load.
        QTest::newRow("offer link while a clinic user is signed in") << offer << A << "clinic_user" << "" << false << true << false << true << RouteScreen::DoctorOffer << false;
        QTest::newRow("offer page without token follows the session") << "https://app.velmora.example/#/doctor-offer" << A << "patient" << "" << false << false << false << false << RouteScreen::PatientPortal << false;
        QTest::newRow("patient") << "" << A << "patient" << "" << false << false << false << false << RouteScreen::PatientPortal << false;
        QTest::newRow("customer") << "" << A << "customer" << "" << false << false << false << false << RouteScreen::PatientPortal << false;
        // A patient stays in the patient portal whatever the superadmin flag says, while the flag
        // does lift a clinic_user to the platform administration further down. The role is
        // therefore looked at before the flag.
        QTest::newRow("patient flagged superadmin") << "" << A << "patient" << "" << true << false << false << false << RouteScreen::PatientPortal << false;
        QTest::newRow("student") << "" << A << "student" << "" << false << false << false << false << RouteScreen::StudentPractice << false;
        // The stream alone takes a clinic_user out of the clinic branch. The clinic facts are all
        // false here and the result is still the dashboard, not Progress.
        QTest::newRow("allopathy") << "" << A << "clinic_user" << "allopathy" << false << false << false << false << RouteScreen::OnlineDoctorDashboard << false;
        QTest::newRow("ayurveda") << "" << A << "clinic_user" << "ayurveda" << false << false << false << false << RouteScreen::OnlineDoctorDashboard << false;
        QTest::newRow("medical admin") << "" << A << "medical_admin" << "" << false << false << false << false << RouteScreen::MedicalAdmin << false;
        QTest::newRow("platform admin") << "" << A << "platform_admin" << "" << false << false << false << false << RouteScreen::PlatformAdmin << false;
        QTest::newRow("clinic user flagged superadmin") << "" << A << "clinic_user" << "" << true << true << false << true << RouteScreen::PlatformAdmin << false;
        // With its capital P this is not the patient role, so it falls through to the clinic
        // branch, where the loaded list and the selection give HomeDashboard.
        QTest::newRow("role compared exactly") << "" << A << "Patient" << "" << false << true << false << true << RouteScreen::HomeDashboard << true;
        QTest::newRow("unknown role takes the clinic branch") << "" << A << "nurse" << "" << false << true << false << false << RouteScreen::ClinicSetup << true;
        // A selection is not enough by itself. Until the first load has ended the answer is
        // Progress, since the selection has not been confirmed by a list.
        QTest::newRow("homeopathy before the first load") << "" << A << "clinic_user" << "homeopathy" << false << false << false << true << RouteScreen::Progress << true;
        // A reload after the first one also shows Progress, even though a clinic is already
        // selected.
        QTest::newRow("clinic list loading") << "" << A << "clinic_user" << "" << false << true << true << true << RouteScreen::Progress << true;
        QTest::newRow("clinic selected") << "" << A << "clinic_user" << "homeopathy" << false << true << false << true << RouteScreen::HomeDashboard << true;
        // The same facts as for a selected clinic except for the selection: once the load is over
        // and nothing is selected, the user is sent to the setup screen.
        QTest::newRow("no clinic") << "" << A << "clinic_user" << "" << false << true << false << false << RouteScreen::ClinicSetup << true;
        QTest::newRow("signed out, no address") << "" << U << "" << "" << false << false << false << false << RouteScreen::Login << false;
        QTest::newRow("signed out on a doctor host") << "https://doctor.velmora.example/" << U << "" << "" << false << false << false << false << RouteScreen::DoctorLogin << false;
    }
    void decision() {
        QFETCH(QString, start);
        QFETCH(AuthStatus, status);
        QFETCH(QString, role);
        QFETCH(QString, stream);
        QFETCH(bool, superadmin);
        QFETCH(bool, firstLoadEnded);
        QFETCH(bool, loading);
        QFETCH(bool, hasSelection);
        QFETCH(RouteScreen, screen);
        QFETCH(bool, clinicBranch);

        // Applies the same defaults as SessionFacts::of, which sessionFactsReadTheUser checks: an
        // empty role becomes clinic_user and the stream is lower-cased. decideRoute itself is
        // given facts that are already in this form.
        SessionFacts session{status, role.isEmpty() ? QStringLiteral("clinic_user") : role, stream.toLower(), superadmin};
        const RouteDecision d = decideRoute(start.isEmpty() ? StartAddress() : StartAddress::fromArgument(start), session,
                                            ClinicFacts{firstLoadEnded, loading, hasSelection});
        // Names are compared instead of enum values so that a mismatch prints both screens as
        // readable text.
        QCOMPARE(RouteTable::screenName(d.choice.screen), RouteTable::screenName(screen));
        QCOMPARE(d.clinicBranch, clinicBranch);
        if (screen == RouteScreen::DoctorOffer) QCOMPARE(d.choice.offerToken, QStringLiteral("tok"));
    }

    // The user has no system_role and a stream written "Ayurveda". The facts must come out as
    // clinic_user and "ayurveda", because decideRoute relies on the default and on the lower case.
    void sessionFactsReadTheUser() {
        TestServices env;
        env.signInAs(userJson(QString(), QStringLiteral("Ayurveda"), true));
        const SessionFacts facts = SessionFacts::of(env.auth());
        QCOMPARE(facts.systemRole, QStringLiteral("clinic_user"));
        QCOMPARE(facts.doctorStream, QStringLiteral("ayurveda"));
        QVERIFY(facts.isSuperadmin);
    }

    // The expected home is a class name, not a RouteScreen, because it is checked against the
    // widget that the router really shows.
    void eachRoleReachesItsHome_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<bool>("superadmin");
        QTest::addColumn<bool>("hasClinics");
        QTest::addColumn<QString>("home");

        QTest::newRow("patient") << "patient" << "" << false << false << "PremiumPatientPortal";
        QTest::newRow("student") << "student" << "" << false << false << "StudentPracticeScreen";
        QTest::newRow("allopathic clinic user") << "clinic_user" << "allopathy" << false << false << "OnlineMedicalDoctorDashboard";
        QTest::newRow("store administrator") << "medical_admin" << "" << false << false << "MedicalAdminScreen";
        QTest::newRow("platform administrator") << "platform_admin" << "" << false << false << "PlatformAdminScreen";
        // This user has a clinic as well, so the row shows that the flag leads past the clinic
        // branch and not merely that no clinic was found.
        QTest::newRow("superadmin") << "clinic_user" << "" << true << true << "PlatformAdminScreen";
        QTest::newRow("homoeopathic with clinics") << "clinic_user" << "homeopathy" << false << true << "HomeDashboard";
        QTest::newRow("homoeopathic without clinics") << "clinic_user" << "homeopathy" << false << false << "ClinicSetupScreen";
        // The empty role is left out of the user's JSON, so this run depends on the default role
        // clinic_user.
        QTest::newRow("no role, no stream, with clinics") << "" << "" << false << true << "HomeDashboard";
    }
    void eachRoleReachesItsHome() {
        QFETCH(QString, role);
        QFETCH(QString, stream);
        QFETCH(bool, superadmin);
        QFETCH(bool, hasClinics);
        QFETCH(QString, home);

        TestServices env;
        // Scripted for roles that should not ask for it too. An unwanted request is then answered
        // normally and shows up in the count at the end of the test.
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(hasClinics ? clinicList() : Json::array()));
        env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
        env.signInAs(userJson(role, stream, superadmin, {{"c1", "owner,doctor"}}));
        RouterApp app(env);
        QVERIFY2(app.waitFor(home), qPrintable(app.screenClass()));
        // Only a clinic user's run loads the clinic list.
        const bool clinicBranch = home == QLatin1String("HomeDashboard") || home == QLatin1String("ClinicSetupScreen");
        // An exact count catches both a needless load outside the clinic branch and a second load
        // within it.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/mine")), clinicBranch ? 1 : 0);
    }

    void signedInHomesOfferSignOut() {
        TestServices env;
        // The history and repertory paths also fall under this wildcard. They have entries of
        // their own because they answer with lists, while the other paths answer with an object.
        env.server.on("GET", QStringLiteral("/student/practice/*"), FakeReply::json(Json::object()));
        env.server.on("GET", QStringLiteral("/student/practice/history"), FakeReply::json(Json::array()));
        env.server.on("GET", QStringLiteral("/student/practice/repertory/*"), FakeReply::json(Json::array()));
        env.signInAs(userJson(QStringLiteral("student")));
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("StudentPracticeScreen")));
        auto* signOut = app.router->currentScreen()->findChild<QAbstractButton*>(QStringLiteral("studentSignOut"));
        QVERIFY(signOut);
        // findChild also returns hidden buttons, so finding the button does not yet prove that the
        // user can reach it.
        QVERIFY(waitUntil([&] { return signOut->isVisible(); }));
        signOut->click();
        // The student confirms the sign-out first.
        QAbstractButton* confirm = nullptr;
        // The dialog may open some time after the click, so the search is repeated until a button
        // with the text "Sign Out" turns up in a visible alert. The lambda stores it in confirm
        // for the click that follows.
        QVERIFY(waitUntil([&] {
            for (QDialog* d : visibleAlerts(app.window.get()))
                for (auto* b : d->findChildren<QAbstractButton*>())
                    if (b->text() == QLatin1String("Sign Out")) confirm = b;
            return confirm != nullptr;
        }));
        confirm->click();
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        QVERIFY(visibleAlerts(app.window.get()).isEmpty());
    }

    void clinicUserSeesProgressUntilTheFirstLoadEnds() {
        TestServices env;
        FakeReply slow = FakeReply::json(clinicList());
        // Keeps the load open long enough for the router to be seen waiting. An immediate reply
        // could hide a wrong screen in between.
        slow.delayMs = 300;
        env.server.on("GET", QStringLiteral("/clinics/mine"), slow);
        env.signInAs(userJson(QStringLiteral("clinic_user"), QStringLiteral("homeopathy")));
        RouterApp app(env);
        QStringList shown;
        // Records the screen changes from here on. The router made its first choice while the
        // window was built, before this connection, so that choice is read through decision()
        // below.
        connect(app.router, &RootRouter::screenChanged, this,
                [&](QWidget* w) { shown << QString::fromLatin1(w->metaObject()->className()); });
        QCOMPARE(app.router->decision().choice.screen, RouteScreen::Progress);
        QVERIFY(app.waitFor(QStringLiteral("HomeDashboard")));
        // A setup screen that flashes up between Progress and the dashboard could slip past a
        // polling check, but not past the recorded signals.
        QVERIFY2(!shown.contains(QStringLiteral("ClinicSetupScreen")), qPrintable(shown.join(',')));
    }

    // A failed load still counts as an ended one. With no clinic selected the router leaves
    // Progress for the setup screen, which shows the detail text of the reply, so the user is not
    // left waiting.
    void failedClinicLoadShowsTheSetupScreen() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json({{"detail", "Clinic service down"}}, 503));
        env.signInAs(userJson(QStringLiteral("clinic_user")));
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("ClinicSetupScreen")));
        auto* error = app.router->currentScreen()->findChild<QLabel*>(QStringLiteral("clinicSetupError"));
        QVERIFY(error);
        QCOMPARE(error->text(), QStringLiteral("Clinic service down"));
    }

    void offerLinkOpensTheOfferPageWhateverTheSession() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(clinicList()));
        env.signInAs(userJson(QStringLiteral("clinic_user")));
        RouterApp app(env, QStringLiteral("https://app.velmora.example/#/doctor-offer?token=OFFER-9"));
        QVERIFY(app.waitFor(QStringLiteral("DoctorOfferResponseScreen")));
        auto* page = qobject_cast<DoctorOfferResponseScreen*>(app.router->currentScreen());
        QCOMPARE(page->token(), QStringLiteral("OFFER-9"));
        // A load started late would go out through the event loop, so the loop runs for a moment
        // and open replies finish before the count of zero means anything.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/mine")), 0);
    }

    void notificationsThatKeepTheDecisionKeepTheScreen() {
        TestServices env;
        env.startSignedOut();
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        QWidget* screen = app.router->currentScreen();
        // Both signals are sent by hand with no change of state behind them, so the router has to
        // reach the same decision again.
        Q_EMIT env.auth().changed();
        Q_EMIT env.services().get<ClinicProvider>().changed();
        // A failed sign-in request notifies twice (loading on, then off with the error).
        env.server.on("POST", QStringLiteral("/auth/login/request-otp"), FakeReply::json({{"detail", "Wrong password"}}, 400));
        runTask(env.auth().requestLoginOtp(QStringLiteral("a@b.c"), QStringLiteral("x"), QStringLiteral("patient")));
        QTest::qWait(20);
        QVERIFY(env.waitForReplies());
        // Compares the widget itself, not its class. A newly built LoginScreen would have the
        // right name but would have lost what the user had typed.
        QCOMPARE(app.router->currentScreen(), screen);
    }

    void expiryOfAClinicSessionResetsStateAndTellsTheUserOnce() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(clinicList()));
        env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
        env.signInAs(userJson(QStringLiteral("clinic_user"), {}, false, {{"c1", "owner"}}));
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("HomeDashboard")));

        // The clinic's state objects hold this user's data.
        auto& patients = env.services().get<PatientProvider>();
        auto& cases = env.services().get<CaseProvider>();
        auto& repertorization = env.services().get<RepertorizationProvider>();
        // The queued reply is used up first and the standing one answers from then on: the first
        // loadPatients gets p1, and later requests for the list are refused with 401.
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"detail", "expired"}}, 401));
        env.server.enqueue("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(Json::array({{{"id", "p1"}}})));
        env.server.on("GET", QStringLiteral("/clinics/c1/patients/p1/cases"), FakeReply::json(Json::array({{{"id", "k1"}}})));
        runTask(patients.loadPatients(QStringLiteral("c1")));
        runTask(cases.loadCases(QStringLiteral("c1"), QStringLiteral("p1")));
        QCOMPARE(patients.patients().size(), size_t(1));
        QCOMPARE(cases.cases().size(), size_t(1));
        // No repertorization data is loaded in this test, so the reset can be seen only by its
        // signal. The spy is made after the loads so that it counts just what comes later.
        QSignalSpy repertorizationReset(&repertorization, &Observable::changed);

        // A page of the session stands above the dashboard.
        qobject_cast<HomeDashboard*>(app.router->currentScreen())->control(QStringLiteral("All Patients"))->click();
        // The depth counts the pages above the root: 0 is the router alone, 1 the patients page on
        // top of it. The session must take that page down when it ends.
        QCOMPARE(app.window->navigator().depth(), 1);

        // The token is refused and cannot be refreshed: the session expires.
        env.server.on("POST", QStringLiteral("/auth/refresh"), FakeReply::json({{"detail", "invalid"}}, 401));
        runTask(patients.loadPatients(QStringLiteral("c1")));
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        QVERIFY(waitUntil([&] { return visibleAlerts(app.window.get()).size() == 1; }));
        // A second refused request of the same ended session shows no second dialog.
        env.auth().handleSessionExpired();
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        const QList<QDialog*> alerts = visibleAlerts(app.window.get());
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.front()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("You are logged out"));
        QCOMPARE(alerts.front()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 QStringLiteral("Your session has expired or become invalid. Please sign in again."));

        QCOMPARE(app.window->navigator().depth(), 0);
        auto& clinics = env.services().get<ClinicProvider>();
        QVERIFY(clinics.clinics().empty());
        QVERIFY(!clinics.selectedClinicId());
        QVERIFY(patients.patients().empty());
        // The refused request may leave an error behind, which would greet the next user if the
        // reset cleared the list alone.
        QVERIFY(!patients.error());
        QVERIFY(cases.cases().empty());
        // The number of signals is left open; one is enough to show that the reset reached this
        // object.
        QVERIFY(repertorizationReset.count() >= 1);

        // "Sign in again" closes the dialog over the sign-in screen.
        QPushButton* button = alerts.front()->findChild<QPushButton*>();
        QCOMPARE(button->text(), QStringLiteral("Sign in again"));
        button->click();
        QVERIFY(waitUntil([&] { return visibleAlerts(app.window.get()).isEmpty(); }));
        QCOMPARE(app.screenClass(), QStringLiteral("LoginScreen"));
    }

    void noMessageOfTheEndedSessionStaysOverTheSignIn_data() {
        QTest::addColumn<bool>("expired");
        QTest::newRow("session expired") << true;
        QTest::newRow("signed out") << false;
    }
    void noMessageOfTheEndedSessionStaysOverTheSignIn() {
        QFETCH(bool, expired);
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(clinicList()));
        env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
        env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json(Json::object()));
        env.signInAs(userJson(QStringLiteral("clinic_user"), {}, false, {{"c1", "doctor"}}));
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("HomeDashboard")));
        auto* dashboard = qobject_cast<HomeDashboard*>(app.router->currentScreen());

        // A message of the session is showing when it ends.
        MessageBar::showError(dashboard, QStringLiteral("Error: Could not load the doctors"));
        if (expired) {
            // The dashboard's own request is refused and cannot be cured: its failure arrives after
            // the session ended, and must not be shown over the sign-in either.
            env.server.on("GET", QStringLiteral("/online/clinics/c1/doctors"), FakeReply::json({{"detail", "Not authenticated"}}, 401));
            env.server.on("POST", QStringLiteral("/auth/refresh"), FakeReply::json({{"detail", "invalid"}}, 401));
            dashboard->control(QStringLiteral("Toggle Availability"))->click();
        } else {
            // The clinic home signs out on this one click, whereas the student has to confirm in a
            // dialog first.
            dashboard->findChild<QAbstractButton*>(QStringLiteral("logoutButton"))->click();
        }
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        if (expired) {
            QVERIFY(waitUntil([&] { return visibleAlerts(app.window.get()).size() == 1; }));
            // One request in all: once the refresh has failed, the refused call is not sent again.
            QCOMPARE(env.server.count("GET", QStringLiteral("/online/clinics/c1/doctors")), 1);
        }
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(MessageBar::current(app.window.get()), nullptr);
        // The sign-in screen's own messages still show.
        MessageBar::showError(app.router->currentScreen(), QStringLiteral("Invalid credentials"));
        QCOMPARE(MessageBar::current(app.window.get())->text(), QStringLiteral("Invalid credentials"));
    }

    void aSignInsMessageDoesNotFollowOntoTheHome() {
        TestServices env;
        fixtures::scriptPortal(env.server, env.clock->todayIst());
        env.startSignedOut();
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        MessageBar::show(app.router->currentScreen(), QStringLiteral("A 6-digit login verification code has been sent to your registered email."));
        // Makes sure the message was really up. Otherwise the last check would hold even if
        // nothing had been cleared.
        QVERIFY(MessageBar::current(app.window.get()));
        env.signInAs(userJson(QStringLiteral("patient")));
        QVERIFY(app.waitFor(QStringLiteral("PremiumPatientPortal")));
        // Looks for the old text instead of an empty bar, which leaves the portal free to show a
        // message of its own.
        QVERIFY(!messageBarText(app.window.get()).contains(QStringLiteral("verification code")));
    }

    void plainSignOutResetsStateWithoutADialog() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(clinicList()));
        env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
        env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json(Json::object()));
        env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(Json::array({{{"id", "p1"}}})));
        env.signInAs(userJson(QStringLiteral("clinic_user"), {}, false, {{"c1", "doctor"}}));
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("HomeDashboard")));
        auto& patients = env.services().get<PatientProvider>();
        runTask(patients.loadPatients(QStringLiteral("c1")));
        QCOMPARE(patients.patients().size(), size_t(1));

        app.router->currentScreen()->findChild<QAbstractButton*>(QStringLiteral("logoutButton"))->click();
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        // The reset may finish shortly after the sign-in screen appears, so the selection is
        // polled. The patient list is read once it is gone.
        QVERIFY(waitUntil([&] { return !env.services().get<ClinicProvider>().selectedClinicId(); }));
        QVERIFY(patients.patients().empty());
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QVERIFY(visibleAlerts(app.window.get()).isEmpty());

        // The next clinic user's run loads the list afresh.
        env.signInAs(userJson(QStringLiteral("clinic_user"), {}, false, {{"c1", "doctor"}}));
        QVERIFY(app.waitFor(QStringLiteral("HomeDashboard")));
        // One load for each of the two runs in the same window. A count of 1 would mean that the
        // second user was given the list kept from the first.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/mine")), 2);
    }

    void endOfANonClinicSessionShowsNoDialog() {
        TestServices env;
        env.signInAs(userJson(QStringLiteral("patient")));
        RouterApp app(env);
        QVERIFY(app.waitFor(QStringLiteral("PremiumPatientPortal")));
        env.auth().handleSessionExpired();
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QVERIFY(visibleAlerts(app.window.get()).isEmpty());
        // No clinic-side state object was made for a patient's run.
        QVERIFY(!env.services().isMade<PatientProvider>());
    }

    void sessionEndingBeforeTheClinicLoadStartsSendsNoLoad() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(clinicList()));
        env.signInAs(userJson(QStringLiteral("clinic_user")));
        RouterApp app(env);
        // The branch is chosen but the load has not gone out yet. Nothing between here and the
        // expiry may run the event loop, or the load could start and the case would be lost.
        QVERIFY(app.router->decision().clinicBranch);
        env.auth().handleSessionExpired();
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        QTest::qWait(100);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/mine")), 0);
    }

    void namedRoutesOpenTheirScreenOrGoBackToTheRoot() {
        TestServices env;
        env.startSignedOut();
        RouterApp app(env);
        Navigator& nav = app.window->navigator();
        RouteTable::open(nav, env.services(), QStringLiteral("/app-download"));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(QString::fromLatin1(nav.currentPage()->metaObject()->className()), QStringLiteral("AppDownloadPortalScreen"));
        QCOMPARE(nav.currentRouteName(), QStringLiteral("/app-download"));
        // A route that leads to the router shows the root page rather than a second router.
        RouteTable::open(nav, env.services(), QStringLiteral("/login"));
        QCOMPARE(nav.depth(), 0);
        QCOMPARE(nav.currentPage(), app.router);
    }

    void unconfirmedStoredSessionStartsSignedOutWithoutADialog() {
        TestServices env;
        // Written straight into the store before the window exists, so that start() finds a saved
        // token to check.
        env.secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("stale"));
        env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json({{"detail", "boom"}}, 500));
        RouterApp app(env);
        QCOMPARE(app.router->decision().choice.screen, RouteScreen::Progress);
        // The status stays unknown, and the screen Progress, until start() has the token checked
        // with /auth/me.
        app.window->start();
        QVERIFY(app.waitFor(QStringLiteral("LoginScreen")));
        // The session is marked as expired, yet no dialog follows: no clinic session had been
        // running in this window, so there is nothing to explain to the user.
        QVERIFY(env.auth().sessionExpired());
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QVERIFY(visibleAlerts(app.window.get()).isEmpty());
    }
};

// These tests show widgets and so need the application object with a GUI that QTEST_MAIN sets up.
// The include after it brings in the meta-object code of a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(RootRouterTest)
#include "root_router_test.moc"
