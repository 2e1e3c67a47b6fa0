// The first-clinic setup form: its checks, its request, and what follows a creation.

#include "app/root_router.h"
#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/progress_button.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/clinics/presentation/clinic_setup_screen.h"
#include "features/auth/sign_in_test_helpers.h"
#include "features/home/presentation/home_dashboard.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Compares JSON values by their compact text, which also makes a failure readable.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

#include <memory>
#include <optional>

namespace {

using Fields = ClinicSetupScreen::Fields;

// A form that passes validation as it stands, so a test can spoil one field and know that the
// error comes from that field. The clinic type and state are not set here and keep the defaults of
// Fields.
Fields validFields() {
    Fields f;
    f.name = QStringLiteral("Sunrise Clinic");
    f.email = QStringLiteral("desk@sunrise.in");
    f.phone = QStringLiteral("9876543210");
    f.address = QStringLiteral("12 MG Road");
    f.city = QStringLiteral("Hyderabad");
    f.pinCode = QStringLiteral("500001");
    return f;
}

// The user as the server reports it. clinicRoles maps a clinic id to a comma-separated list of
// roles, as in {"c9": "owner,doctor"}; the default empty object stands for a user who belongs to
// no clinic.
Json clinicUser(const Json& clinicRoles = Json::object()) {
    return {{"id", "u1"}, {"full_name", "Asha Rao"}, {"system_role", "clinic_user"}, {"clinic_roles", clinicRoles}};
}

// The router over a clinic user without clinics, showing the setup screen; `firstList` is the
// reply to the run's first clinic-list load.
struct SetupApp {
    // The replies are registered and the user signed in before the window exists, because the
    // window starts loading from the fake server as soon as it runs. The caller must declare env
    // before this object, so that the services outlive the window that uses them.
    explicit SetupApp(TestServices& env, std::optional<FakeReply> firstList = std::nullopt) {
        // The standing reply: an empty list, which leads the router to the setup screen.
        env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array()));
        // A queued reply is served once, ahead of the standing one. A failed first load is
        // therefore followed by an empty list on retry, without the test changing anything.
        if (firstList) env.server.enqueue("GET", QStringLiteral("/clinics/mine"), *firstList);
        env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
        env.signInAs(clinicUser());
        window = std::make_unique<VelmoraApp>(env.services(), VelmoraApp::routerRoot());
        router = qobject_cast<RootRouter*>(window->navigator().root());
        window->show();
        // The result of the wait is not checked here. After a timeout screen() is still null,
        // which is what QVERIFY(app.screen()) in the tests catches.
        waitUntil([&] { return screen() != nullptr; });
    }
    // Asks the router afresh at each call, since the current screen changes during a test. The
    // cast gives null once another screen, such as the dashboard, is showing, and the tests use
    // that to see that the form was left.
    ClinicSetupScreen* screen() const { return qobject_cast<ClinicSetupScreen*>(router->currentScreen()); }
    // Finds a widget by object name and type anywhere below the setup screen. It dereferences
    // screen() without a check, so a condition that may run while the router changes screens must
    // test app.screen() first. An unknown name or a wrong type gives null.
    template <typename T>
    T* field(const char* name) const { return screen()->findChild<T*>(QString::fromLatin1(name)); }
    // Sets the six text inputs directly, without key events. The clinicType and state of the given
    // Fields are not applied: both combo boxes keep what the screen has chosen, and a test that
    // needs another value sets it itself.
    void fill(const Fields& f) const {
        field<QLineEdit>("clinicName")->setText(f.name);
        field<QLineEdit>("clinicEmail")->setText(f.email);
        field<QLineEdit>("clinicPhone")->setText(f.phone);
        field<QPlainTextEdit>("clinicAddress")->setPlainText(f.address);
        field<QLineEdit>("clinicCity")->setText(f.city);
        field<QLineEdit>("clinicPinCode")->setText(f.pinCode);
    }
    std::unique_ptr<VelmoraApp> window;
    // Not owned: it points into the window and is valid only as long as the window lives.
    RootRouter* router = nullptr;
};

}  // namespace

// Qt Test runs the private slots in order and feeds each slot from its _data partner where there
// is one. The checks and the request body are tested through static functions with no window. The
// tests that need the screen each build their own TestServices and SetupApp, so no reply, request
// or typed text passes from one to the next.
class ClinicSetupScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row replaces one field of the valid form and names the error text expected for that
    // field.
    void validation_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");  // empty: passes

        QTest::newRow("name of blanks") << "name" << "   " << "Required";
        // A line break counts as blank too, which matters because the address is a multi-line
        // input.
        QTest::newRow("address of blanks") << "address" << " \n " << "Required";
        QTest::newRow("city of blanks") << "city" << "  " << "Required";
        QTest::newRow("email without at sign") << "email" << "desk.sunrise.in" << "Enter a valid email";
        // The lower limit of the email check: a lone at sign is enough, with nothing required
        // before or after it.
        QTest::newRow("any text with an at sign") << "email" << "@" << "";
        // This row and the next hold the boundary: nine digits are refused and ten accepted. The
        // PIN rows do the same with five and six.
        QTest::newRow("nine digits") << "phone" << "987654321" << "Enter a 10-digit number";
        QTest::newRow("ten digits") << "phone" << "9876543210" << "";
        QTest::newRow("five digit PIN") << "pinCode" << "50000" << "6 digits";
        QTest::newRow("six digit PIN") << "pinCode" << "500001" << "";
    }
    void validation() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Fields f = validFields();
        // A pointer to member selects the error that belongs to the row's field, so one body
        // serves all rows. A row with a new field name needs its own line below; otherwise the
        // pointer stays null and must not be dereferenced.
        std::optional<QString> ClinicSetupScreen::FieldErrors::*member = nullptr;
        if (field == QLatin1String("name")) { f.name = value; member = &ClinicSetupScreen::FieldErrors::name; }
        if (field == QLatin1String("address")) { f.address = value; member = &ClinicSetupScreen::FieldErrors::address; }
        if (field == QLatin1String("city")) { f.city = value; member = &ClinicSetupScreen::FieldErrors::city; }
        if (field == QLatin1String("email")) { f.email = value; member = &ClinicSetupScreen::FieldErrors::email; }
        if (field == QLatin1String("phone")) { f.phone = value; member = &ClinicSetupScreen::FieldErrors::phone; }
        if (field == QLatin1String("pinCode")) { f.pinCode = value; member = &ClinicSetupScreen::FieldErrors::pinCode; }
        const auto errors = ClinicSetupScreen::validate(f);
        // A missing error reads as an empty string, which is how the table writes "passes".
        QCOMPARE((errors.*member).value_or(QString()), message);
        // The other fields are valid, so the whole form is in order exactly when this field has no
        // message. This also catches an error reported for a field the row did not touch.
        QCOMPARE(errors.ok(), message.isEmpty());
    }

    // Spaces around the values are dropped, while the line break inside the address stays: " 12 MG
    // Road\nNear park " is sent as "12 MG Road\nNear park".
    void bodyIsTrimmed() {
        Fields f = validFields();
        f.name = QStringLiteral("  Sunrise Clinic ");
        f.email = QStringLiteral(" desk@sunrise.in ");
        f.address = QStringLiteral(" 12 MG Road\nNear park ");
        f.clinicType = QStringLiteral("multi_doctor");
        f.state = QStringLiteral("Kerala");
        const Json body = ClinicSetupScreen::bodyFor(f);
        // The comparison works on dumped text and Json keeps its keys in insertion order, so this
        // also fixes the order in which bodyFor adds them.
        QCOMPARE_JSON(body, Json({{"name", "Sunrise Clinic"}, {"email", "desk@sunrise.in"}, {"phone_number", "9876543210"},
                             {"address", "12 MG Road\nNear park"}, {"city", "Hyderabad"}, {"pin_code", "500001"},
                             {"clinic_type", "multi_doctor"}, {"state", "Kerala"}}));
    }

    void choicesAndDefaults() {
        QCOMPARE(ClinicSetupScreen::states().size(), 18);
        QCOMPARE(ClinicSetupScreen::states().front(), QStringLiteral("Andhra Pradesh"));
        QCOMPARE(ClinicSetupScreen::states().back(), QStringLiteral("Other"));
        TestServices env;
        SetupApp app(env);
        QVERIFY(app.screen());
        // The item's data is the value sent to the server, as opposed to the label the user reads;
        // the state below has its visible text compared instead.
        QCOMPARE(app.field<QComboBox>("clinicType")->currentData().toString(), QStringLiteral("individual"));
        QCOMPARE(app.field<QComboBox>("clinicType")->count(), 4);
        QCOMPARE(app.field<QComboBox>("clinicState")->currentText(), QStringLiteral("Telangana"));
    }

    // Key events go through the field's own input handling, which setText() could bypass. The
    // first text holds twelve digits, 987654321099, and the field keeps the first ten; the PIN
    // text holds seven, 5000012, and the field keeps six.
    void numberFieldsTakeDigitsOnly() {
        TestServices env;
        SetupApp app(env);
        QLineEdit* phone = app.field<QLineEdit>("clinicPhone");
        QTest::keyClicks(phone, QStringLiteral("98a76-54321099"));
        QCOMPARE(phone->text(), QStringLiteral("9876543210"));
        QLineEdit* pin = app.field<QLineEdit>("clinicPinCode");
        QTest::keyClicks(pin, QStringLiteral("50x00012"));
        QCOMPARE(pin->text(), QStringLiteral("500001"));
    }

    void invalidFormSendsNothing() {
        TestServices env;
        SetupApp app(env);
        // A widget counts as visible only when its parents are shown too, so the form has to be on
        // screen before the error labels can be checked for visibility below.
        QVERIFY(waitUntil([&] { return app.field<QWidget>("createClinicButton") && app.field<QWidget>("createClinicButton")->isVisible(); }));
        app.field<ProgressButton>("createClinicButton")->click();
        // A request sent by mistake might start shortly after the click. Without this pause and
        // the wait for open replies, the count could be read too early and be 0 for the wrong
        // reason.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics")), 0);
        QCOMPARE(app.field<QLabel>("clinicNameError")->text(), QStringLiteral("Required"));
        QVERIFY(app.field<QLabel>("clinicNameError")->isVisible());
        QCOMPARE(app.field<QLabel>("clinicPhoneError")->text(), QStringLiteral("Enter a 10-digit number"));
        QCOMPARE(app.field<QLabel>("clinicPinCodeError")->text(), QStringLiteral("6 digits"));
        // The input itself is marked as well, through a dynamic property, besides the label that
        // shows the text.
        QCOMPARE(app.field<QLineEdit>("clinicName")->property("error").toBool(), true);
    }

    // Fills in and submits the form with key events alone. Typing goes to whichever widget has the
    // focus, so a wrong tab order would put text into the wrong field and show up in the request
    // compared at the end.
    void keyboardAloneCreatesTheClinic() {
        using namespace signin_test;
        TestServices env;
        SetupApp app(env);
        // Registered before the form is sent, since the user's roles are loaded again after the
        // creation.
        env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(clinicUser({{"c9", "owner,doctor"}})));
        env.server.on("POST", QStringLiteral("/clinics"), FakeReply::json({{"id", "c9"}, {"name", "Sunrise Clinic"}}));
        QVERIFY(waitForFocus(QStringLiteral("clinicName")));
        typeHere(QStringLiteral("Sunrise Clinic"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("clinicType"));
        // Typing in a combo box selects the item that starts with those letters. Here that item
        // carries "multi_doctor", as the request shows.
        typeHere(QStringLiteral("Multi"));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("desk@sunrise.in"));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("9876543210"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("clinicAddress"));
        // Return in the address starts its second line; Tab leaves it.
        typeHere(QStringLiteral("12 MG Road"));
        press(Qt::Key_Return);
        typeHere(QStringLiteral("Indiranagar"));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("Bengaluru"));
        press(Qt::Key_Tab);
        typeHere(QStringLiteral("560038"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("clinicState"));
        typeHere(QStringLiteral("Kar"));
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("createClinicButton"));
        // Qt reports Shift+Tab as Key_Backtab. Two steps back from the button pass the state and
        // reach the PIN, a single-line field where Return submits the form.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("clinicPinCode"));
        press(Qt::Key_Return);

        // The dashboard appears only after the creation was answered, so the request is certain to
        // be recorded by then.
        QVERIFY(waitUntil([&] { return qobject_cast<HomeDashboard*>(app.router->currentScreen()) != nullptr; }));
        const auto posts = env.server.requests("POST", QStringLiteral("/clinics"));
        // Exactly one request: the Return typed in the address must not have submitted the form as
        // well.
        QCOMPARE(posts.size(), 1);
        // The outer parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE_JSON(posts.front().json(), (Json{{"name", "Sunrise Clinic"},
                                                  {"email", "desk@sunrise.in"},
                                                  {"phone_number", "9876543210"},
                                                  {"address", "12 MG Road\nIndiranagar"},
                                                  {"city", "Bengaluru"},
                                                  {"pin_code", "560038"},
                                                  {"clinic_type", "multi_doctor"},
                                                  {"state", "Karnataka"}}));
    }

    // Only the name is filled in, so the email is the first field in form order with an error. The
    // phone, address, city and PIN are invalid too, but must not take the focus.
    void refusedFormPutsTheFocusOnTheFirstFieldToCorrect() {
        using namespace signin_test;
        TestServices env;
        SetupApp app(env);
        QVERIFY(waitForFocus(QStringLiteral("clinicName")));
        typeHere(QStringLiteral("Sunrise Clinic"));
        press(Qt::Key_Return);
        QVERIFY(waitForFocus(QStringLiteral("clinicEmail")));
        QVERIFY(app.field<QLabel>("clinicEmailError")->isVisible());
        QVERIFY(!app.field<QLabel>("clinicNameError")->isVisible());
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics")), 0);
    }

    // Follows a creation from the click to the dashboard. The roles must be renewed before the
    // dashboard opens, since its tools depend on them.
    void createdClinicOpensTheDashboardWithFreshRoles() {
        TestServices env;
        SetupApp app(env);
        // The server now knows the user as the new clinic's owner and doctor.
        env.server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(clinicUser({{"c9", "owner,doctor"}})));
        FakeReply created = FakeReply::json({{"id", "c9"}, {"name", "Sunrise Clinic"}});
        // Holds the reply back long enough for the busy state to be seen; an immediate answer
        // could replace the form before the wait below looks at it.
        created.delayMs = 150;
        env.server.on("POST", QStringLiteral("/clinics"), created);
        QStringList toolsOnFirstShow;
        // The tools are read inside the signal, at the moment the dashboard becomes current.
        // Reading them after the wait could miss a dashboard that opened with the old roles and
        // corrected itself later.
        connect(app.router, &RootRouter::screenChanged, this, [&](QWidget* w) {
            if (auto* dashboard = qobject_cast<HomeDashboard*>(w)) toolsOnFirstShow = dashboard->visibleClinicTools();
        });
        Fields f = validFields();
        f.name = QStringLiteral(" Sunrise Clinic ");
        app.fill(f);
        ClinicSetupScreen* screen = app.screen();
        app.field<ProgressButton>("createClinicButton")->click();
        // While the clinic is created the form stays, its button busy.
        QVERIFY(waitUntil([&] { return app.screen() && app.field<ProgressButton>("createClinicButton")->isBusy(); }));
        // The same object, not merely the same kind of screen: a rebuilt form would have lost the
        // typed text.
        QCOMPARE(app.screen(), screen);
        QCOMPARE(app.field<ProgressButton>("createClinicButton")->text(), QStringLiteral("Creating clinic…"));
        QVERIFY(!app.field<ProgressButton>("createClinicButton")->isEnabled());

        QVERIFY(waitUntil([&] { return qobject_cast<HomeDashboard*>(app.router->currentScreen()) != nullptr; }));
        QCOMPARE_JSON(env.server.requests("POST", QStringLiteral("/clinics")).front().json()["name"], Json("Sunrise Clinic"));
        // The expected tools come from the dashboard's own rule for the two roles, so this checks
        // which roles were in force and not the list of tools itself.
        QCOMPARE(toolsOnFirstShow, HomeDashboard::clinicToolsFor({QStringLiteral("owner"), QStringLiteral("doctor")}, false));
        // The clinic list still answers empty, so the selected id cannot have come from there;
        // "c9" appears only in the creation's reply and in the renewed roles.
        QCOMPARE(env.services().get<ClinicProvider>().selectedClinicId(), std::optional<QString>(QStringLiteral("c9")));
    }

    // A clinic list that fails is not "no clinic": the reason, "Try Again" and "Sign out", and no
    // form that would make a second clinic.
    void aFailedClinicListOffersRetryAndSignOutOnly_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // A refusal with a detail shows that text unchanged. The two rows after it arrive with
        // status 200 and must still count as failures.
        QTest::newRow("refused") << 503 << QByteArray(R"({"detail": "Clinic service down"})") << "Clinic service down";
        QTest::newRow("unreadable") << 200 << QByteArray("<html>maintenance</html>")
                                    << "Exception: The server's reply could not be read.";
        // Readable JSON of the wrong shape. Taking it for an empty list would offer the form to
        // someone who may already have a clinic.
        QTest::newRow("not a list") << 200 << QByteArray(R"({"clinics": []})") << "Exception: The server's reply could not be read.";
    }
    void aFailedClinicListOffersRetryAndSignOutOnly() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        TestServices env;
        // The content type follows from the body's first character: the HTML page starts with '<',
        // the JSON rows do not.
        SetupApp app(env, FakeReply::raw(status, body, body.startsWith('<') ? "text/html" : "application/json"));
        QVERIFY(app.screen());
        QCOMPARE(app.field<QLabel>("clinicSetupError")->text(), error);
        QVERIFY(app.field<QLabel>("clinicSetupError")->isVisible());
        // The form's widgets exist in this state but are hidden, so their visibility is checked
        // and not their absence.
        QVERIFY(!app.field<ProgressButton>("createClinicButton")->isVisible());
        QVERIFY(!app.field<QLineEdit>("clinicName")->isVisible());
        auto* retry = app.field<QPushButton>("clinicListRetry");
        auto* signOut = app.field<QPushButton>("clinicSetupSignOut");
        QVERIFY(retry->isVisible() && signOut->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Try Again"));
        QCOMPARE(signOut->text(), QStringLiteral("Sign out"));
        QVERIFY(signin_test::waitForFocus("clinicListRetry"));

        // Try Again loads the list once more; a list that holds no clinic offers the form.
        const int loads = env.server.count("GET", QStringLiteral("/clinics/mine"));
        QTest::mouseClick(app.field<QPushButton>("clinicListRetry"), Qt::LeftButton);
        // Counted from the number just before the click, so it does not matter how many loads the
        // start itself made.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/mine")) == loads + 1; }));
        QVERIFY(waitUntil([&] { return app.screen() && app.field<ProgressButton>("createClinicButton")->isVisible(); }));
        QVERIFY(!app.field<QWidget>("clinicListFailure")->isVisible());
        QVERIFY(!app.field<QLabel>("clinicSetupError")->isVisible());
        QVERIFY(app.field<QLineEdit>("clinicName")->isVisible());
    }

    void signOutFromAFailedClinicList() {
        TestServices env;
        SetupApp app(env, FakeReply::json({{"detail", "Clinic service down"}}, 503));
        QVERIFY(app.screen());
        QTest::mouseClick(app.field<QPushButton>("clinicSetupSignOut"), Qt::LeftButton);
        // The session ends first and the router follows it, so each change gets its own wait.
        QVERIFY(waitUntil([&] { return env.services().get<AuthProvider>().status() == AuthStatus::unauthenticated; }));
        QVERIFY(waitUntil([&] { return app.screen() == nullptr; }));
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics")), 0);
    }

    // A refusal leaves the form ready for a correction: same screen, same values, and a button
    // that can be clicked again.
    void refusedCreationKeepsTheTypedForm() {
        TestServices env;
        SetupApp app(env);
        env.server.on("POST", QStringLiteral("/clinics"), FakeReply::json({{"detail", "A clinic with this email exists"}}, 400));
        app.fill(validFields());
        // Differs from the default "Telangana", so a form that was reset would show.
        app.field<QComboBox>("clinicState")->setCurrentText(QStringLiteral("Kerala"));
        ClinicSetupScreen* screen = app.screen();
        app.field<ProgressButton>("createClinicButton")->click();
        QVERIFY(waitUntil([&] { return app.field<QLabel>("clinicSetupError")->isVisible(); }));
        QCOMPARE(app.screen(), screen);
        QCOMPARE(app.field<QLabel>("clinicSetupError")->text(), QStringLiteral("A clinic with this email exists"));
        QCOMPARE(app.field<QLineEdit>("clinicName")->text(), QStringLiteral("Sunrise Clinic"));
        QCOMPARE(app.field<QComboBox>("clinicState")->currentText(), QStringLiteral("Kerala"));
        QVERIFY(!app.field<ProgressButton>("createClinicButton")->isBusy());
        QVERIFY(app.field<ProgressButton>("createClinicButton")->isEnabled());
    }
};

// The screen consists of widgets and needs the QApplication that this macro creates.
QTEST_MAIN(ClinicSetupScreenTest)
#include "clinic_setup_screen_test.moc"
