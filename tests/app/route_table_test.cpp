// The named-route table, the offer-link token and the signed-out host and keyword rules.

#include "app/route_table.h"

#include <QTest>

// Feeds names and addresses as text to the three lookups of RouteTable and compares the results,
// with no window or server involved. forName takes the name as it is, while offerToken and
// signedOutScreen take a StartAddress built by address(). Several rows put two matching words into
// one address to fix which rule wins, so changing the order of the rules shows up here. The
// lookups share no state, so the tests can run in any order.
Q_DECLARE_METATYPE(RouteScreen)

namespace {

// Empty text gives a default StartAddress, the same as an application started without an address,
// instead of going through the parser.
StartAddress address(const QString& text) { return text.isEmpty() ? StartAddress() : StartAddress::fromArgument(text); }

}  // namespace

class RouteTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // registration asks for the sign-in screen to open in its registration form. In these rows it
    // is true only together with Login, as the doctor and student registrations have screens of
    // their own.
    void namedRoutes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RouteScreen>("screen");
        QTest::addColumn<bool>("registration");

        QTest::newRow("doctor-login") << "/doctor-login" << RouteScreen::DoctorLogin << false;
        QTest::newRow("doctor-login upper case") << "/Doctor-Login" << RouteScreen::DoctorLogin << false;
        QTest::newRow("student-login") << "student-login" << RouteScreen::StudentLogin << false;
        QTest::newRow("register-doctor") << "/register-doctor" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("clinic-registration") << "/clinic-registration" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("student-registration") << "/student-registration" << RouteScreen::StudentRegistration << false;
        QTest::newRow("register-student") << "/register-student" << RouteScreen::StudentRegistration << false;
        QTest::newRow("register-patient") << "/register-patient" << RouteScreen::Login << true;
        QTest::newRow("register alone") << "/register" << RouteScreen::Login << true;
        QTest::newRow("app-download") << "/app-download" << RouteScreen::AppDownloadPortal << false;
        QTest::newRow("download in a fragment") << "/#/download" << RouteScreen::AppDownloadPortal << false;
        // /login gives the same result as an unknown name: the router, which then picks the
        // sign-in screen itself.
        QTest::newRow("login only") << "/login" << RouteScreen::RootRouter << false;
        QTest::newRow("root") << "/" << RouteScreen::RootRouter << false;
        QTest::newRow("empty") << "" << RouteScreen::RootRouter << false;
        QTest::newRow("unknown") << "/something-else" << RouteScreen::RootRouter << false;
        // The first matching row wins: doctor sign-in before any registration word.
        QTest::newRow("doctor-login beats register") << "/doctor-login/register" << RouteScreen::DoctorLogin << false;
        QTest::newRow("register-doctor beats register") << "/register-doctor" << RouteScreen::ClinicRegistration << false;
        // Registration comes before download for a route name. For a start address the order is
        // the reverse: the same path /register/download opens the download page in signedOut_data.
        QTest::newRow("registration beats download") << "/register/download" << RouteScreen::Login << true;
        // The bracket opens a host that is never closed, so this is not a valid URL. The words
        // must still be found in the plain text.
        QTest::newRow("unreadable name still read as text") << "http://[bad/doctor-login" << RouteScreen::DoctorLogin << false;
    }
    void namedRoutes() {
        QFETCH(QString, name);
        QFETCH(RouteScreen, screen);
        QFETCH(bool, registration);
        const ScreenChoice choice = RouteTable::forName(name);
        QCOMPARE(RouteTable::screenName(choice.screen), RouteTable::screenName(screen));
        QCOMPARE(choice.startInRegistration, registration);
    }

    // An empty expected token means that no value may be returned at all, not that an empty one
    // is.
    void offerToken_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("token");  // empty: no offer page

        QTest::newRow("fragment with its own query") << "https://app.velmora.example/#/doctor-offer?token=abc123" << "abc123";
        QTest::newRow("fragment without leading slash") << "https://app.velmora.example/#doctor-offer?token=xyz" << "xyz";
        QTest::newRow("path with a query") << "https://app.velmora.example/doctor-offer?token=T-1" << "T-1";
        // Both places carry a token, q before the # and f after it. The one in the address's own
        // query is taken.
        QTest::newRow("query wins over fragment") << "https://app.velmora.example/doctor-offer?token=q#/x?token=f" << "q";
        QTest::newRow("token keeps its case") << "https://app.velmora.example/#/doctor-offer?token=AbC" << "AbC";
        // The query has to be split before it is unescaped: token=a%26b&x=1 splits into a%26b and
        // x=1, and the first then becomes a&b. Unescaping first would cut the token down to a.
        QTest::newRow("escaped ampersand stays in the token")
            << "https://app.velmora.example/#/doctor-offer?token=a%26b&x=1" << "a&b";
        QTest::newRow("offer page without a token") << "https://app.velmora.example/#/doctor-offer" << "";
        QTest::newRow("empty token") << "https://app.velmora.example/#/doctor-offer?token=" << "";
        // Case matters for the offer word, unlike in route names, where /Doctor-Login is accepted.
        QTest::newRow("offer word in capitals is no offer link")
            << "https://app.velmora.example/#/Doctor-Offer?token=abc" << "";
        QTest::newRow("token without the offer word") << "https://app.velmora.example/#/login?token=abc" << "";
        QTest::newRow("empty address") << "" << "";
    }
    void offerToken() {
        QFETCH(QString, start);
        QFETCH(QString, token);
        const auto found = RouteTable::offerToken(address(start));
        QCOMPARE(found.value_or(QString()), token);
        // value_or makes "no token" and "empty token" look alike, so this second check tells them
        // apart.
        QCOMPARE(found.has_value(), !token.isEmpty());
    }

    // The number that opens a row name is the place of its keyword rule, and "precedes" rows match
    // two rules at once. The host rules are tried before all of these.
    void signedOut_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<RouteScreen>("screen");
        QTest::addColumn<bool>("registration");

        // No start address on the desktop: the patient sign-in.
        QTest::newRow("empty address") << "" << RouteScreen::Login << false;
        // Host rules.
        QTest::newRow("doctor host bare root") << "https://doctor.velmora.example/" << RouteScreen::DoctorLogin << false;
        QTest::newRow("doctor host register path") << "https://doctor.velmora.example/register" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("doctor host register fragment") << "https://doctor.velmora.example/#/register" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("doctor host role doctor") << "https://doctor.velmora.example/?role=Doctor" << RouteScreen::ClinicRegistration << false;
        // On the application's host the same path opens the student sign-in. A doctor host keeps
        // to doctor screens whatever student words follow.
        QTest::newRow("doctor host student words ignored") << "https://doctor.velmora.example/student-login" << RouteScreen::DoctorLogin << false;
        QTest::newRow("student host bare") << "https://student.velmora.example" << RouteScreen::StudentLogin << false;
        QTest::newRow("student host register") << "https://student.velmora.example/#/register" << RouteScreen::StudentRegistration << false;
        QTest::newRow("student host role") << "https://student.velmora.example/?role=student" << RouteScreen::StudentRegistration << false;
        QTest::newRow("host in capitals") << "https://DOCTOR.velmora.example/" << RouteScreen::DoctorLogin << false;
        // Keyword rules.
        QTest::newRow("1 doctor-login in capitals") << "https://app.velmora.example/#/DOCTOR-LOGIN" << RouteScreen::DoctorLogin << false;
        QTest::newRow("1 doctor-login in path") << "https://app.velmora.example/doctor-login" << RouteScreen::DoctorLogin << false;
        QTest::newRow("2 student-login") << "https://app.velmora.example/#/student-login" << RouteScreen::StudentLogin << false;
        // role=doctor alone would give the clinic registration by rule 3, but the fragment meets
        // rule 2 first.
        QTest::newRow("2 precedes 3") << "https://app.velmora.example/?role=doctor#/student-login" << RouteScreen::StudentLogin << false;
        QTest::newRow("3 register-doctor") << "https://app.velmora.example/#/register-doctor" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("3 clinic-registration path") << "https://app.velmora.example/clinic-registration" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("3 role doctor") << "https://app.velmora.example/?role=doctor" << RouteScreen::ClinicRegistration << false;
        // The word counts even as the value of an unrelated parameter such as next.
        QTest::newRow("3 doctor-registration in query") << "https://app.velmora.example/?next=doctor-registration" << RouteScreen::ClinicRegistration << false;
        QTest::newRow("4 student-registration") << "https://app.velmora.example/#/student-registration" << RouteScreen::StudentRegistration << false;
        QTest::newRow("4 register-student path") << "https://app.velmora.example/register-student" << RouteScreen::StudentRegistration << false;
        QTest::newRow("4 role student") << "https://app.velmora.example/?role=STUDENT" << RouteScreen::StudentRegistration << false;
        QTest::newRow("5 download") << "https://app.velmora.example/#/download" << RouteScreen::AppDownloadPortal << false;
        // Here the word appears in the host alone, so rule 5 looks at more than path, query and
        // fragment.
        QTest::newRow("5 download in host") << "https://download.velmora.example/" << RouteScreen::AppDownloadPortal << false;
        QTest::newRow("5 precedes 6") << "https://app.velmora.example/register/download" << RouteScreen::AppDownloadPortal << false;
        QTest::newRow("6 register fragment") << "https://app.velmora.example/#/register-consultation" << RouteScreen::Login << true;
        QTest::newRow("6 patient-register path") << "https://app.velmora.example/patient-register" << RouteScreen::Login << true;
        QTest::newRow("6 mode register") << "https://app.velmora.example/?mode=Register" << RouteScreen::Login << true;
        QTest::newRow("6 role customer") << "https://app.velmora.example/?role=customer" << RouteScreen::Login << true;
        QTest::newRow("6 role patient") << "https://app.velmora.example/?role=patient" << RouteScreen::Login << true;
        QTest::newRow("6 word in query only") << "https://app.velmora.example/?next=register-patient" << RouteScreen::Login << true;
        QTest::newRow("7 login") << "https://app.velmora.example/#/consultation-pharmacy-login" << RouteScreen::Login << false;
        QTest::newRow("8 website") << "https://app.velmora.example/website" << RouteScreen::AppDownloadPortal << false;
        // A plain sign-in is also the result when nothing matches, so the login rule makes a
        // difference only by coming before the website rule, as here.
        QTest::newRow("7 precedes 8") << "https://app.velmora.example/website/login" << RouteScreen::Login << false;
        QTest::newRow("9 nothing") << "https://app.velmora.example/" << RouteScreen::Login << false;
        // "Downloads" contains "download" once case is ignored, so even a local path meets rule 5.
        // The match is on part of a word, not on a whole segment.
        QTest::newRow("a file address") << "file:///home/user/Downloads" << RouteScreen::AppDownloadPortal << false;
    }
    void signedOut() {
        QFETCH(QString, start);
        QFETCH(RouteScreen, screen);
        QFETCH(bool, registration);
        const ScreenChoice choice = RouteTable::signedOutScreen(address(start));
        QCOMPARE(RouteTable::screenName(choice.screen), RouteTable::screenName(screen));
        QCOMPARE(choice.startInRegistration, registration);
    }
};

// The lookups work on text and need no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(RouteTableTest)
#include "route_table_test.moc"
