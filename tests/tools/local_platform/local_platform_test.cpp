// The local platform served in-process on the loopback fake server, driven through the real
// AuthRepository, AuthProvider, ClinicProvider and API client, as the application would.

#include "local_platform.h"

#include "core/api/api_errors.h"
#include "features/appointments/data/appointment_records.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/auth/data/auth_repository.h"
#include "core/api/api_client.h"
#include "features/cases/data/case_repository.h"
#include "features/patients/data/patient_repository.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/staff/data/staff_repository.h"
#include "features/prescription/data/prescription_records.h"
#include "features/prescription/data/prescription_repository.h"
#include "support/async_test.h"
#include "support/png_bytes.h"
#include "support/sign_in_as.h"
#include "support/test_services.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QBuffer>
#include <QImage>
#include "core/platform/platform_services.h"

#include <QTest>

// Runs the sign-in, clinic, staff, prescription, appointment, patient and online booking routes of
// the local platform through the application's own repositories and providers. Each test creates a
// Platform, which holds the services and the server they talk to, signs an account in where it
// needs one, and checks replies as well as refusals. Refusals go through failureOf(), which turns
// a failed task into a status and a text that can be compared in one line. Json is declared as a
// meta type because the data tables carry whole user records.
Q_DECLARE_METATYPE(Json)

namespace {

// The status and text of the failure of a task, or {0, ""} when it succeeded.
template <typename T>
std::pair<int, QString> failureOf(const AsyncResult<T>& result) {
    // Success has a value of its own, so a test can compare with {0, ""} and see the status and
    // text of an unexpected failure in its output.
    if (result.ok()) return {0, QString()};
    try {
        // The error is kept as an exception pointer, and throwing it again is the way to reach its
        // type. A failure that carries a server status keeps it, and other standard exceptions
        // come out as -1, which no HTTP status can equal.
        std::rethrow_exception(result.error);
    } catch (const ApiException& e) {
        return {e.status(), e.detail()};
    } catch (const std::exception& e) {
        return {-1, QString::fromUtf8(e.what())};
    }
}

// The order of the two members matters. The platform is built on the server inside env, so env has
// to be constructed first and destroyed last.
struct Platform {
    TestServices env;
    LocalPlatform platform{env.server};

    AuthRepository& repository() { return env.services().get<AuthRepository>(); }

    // The first of two steps: the password is checked and a code is issued. Tests call this and
    // verify() separately when they need to look between the steps.
    std::pair<int, QString> requestCode(const QString& loginId, const QString& password, const QString& portal) {
        return failureOf(runTask(repository().requestLoginOtp(loginId, password, portal)));
    }
    AsyncResult<Json> verify(const QString& loginId, const QString& code, const QString& portal) {
        return runTask(repository().verifyLoginOtp(loginId, code, portal));
    }
    // Does both steps at once and leaves the session signed in. Note that signInAs() takes the
    // portal before the password, the reverse of the order used here.
    bool signIn(const QString& loginId, const QString& password, const QString& portal) {
        return signInAs(env, loginId, portal, password);
    }
};

}  // namespace

class LocalPlatformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyAccountSignsInAndGetsItsOwnUser_data() {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("portal");
        for (const fixtures::Account& account : fixtures::accounts()) {
            const QString email = json::str(account.user, "email");
            QTest::newRow(qPrintable(account.title)) << email << account.user << account.portal;
        }
        // The two extra rows sign in with a staff id and with a mobile number, so the login field
        // is not limited to email addresses.
        QTest::newRow("receptionist by staff id")
            << QStringLiteral("sun-r01") << fixtures::receptionist() << QStringLiteral("doctor");
        QTest::newRow("patient by mobile number")
            << QStringLiteral("9123456780") << fixtures::patient() << QStringLiteral("patient");
    }

    // Runs the two sign-in steps for each account and compares the answer with that account's
    // fixture record, so that one account cannot receive another's user or token unnoticed.
    void everyAccountSignsInAndGetsItsOwnUser() {
        QFETCH(QString, loginId);
        QFETCH(Json, user);
        QFETCH(QString, portal);
        Platform p;

        QCOMPARE(p.requestCode(loginId, fixtures::password(), portal), std::make_pair(0, QString()));
        const auto verified = p.verify(loginId, fixtures::loginCode(), portal);
        QVERIFY(verified.ok());
        QCOMPARE(json::str(*verified.value, "user_id"), json::str(user, "id"));
        QCOMPARE(json::str(*verified.value, "system_role"), json::str(user, "system_role"));

        // The stored token is this account's own: "/auth/me" answers with this user.
        const auto me = runTask(p.repository().getMe());
        QVERIFY(me.ok());
        // The whole record is compared as text, so a field that is missing, added or changed fails
        // the test and both versions are printed.
        QCOMPARE(QByteArray::fromStdString(me.value->dump()), QByteArray::fromStdString(user.dump()));

        // The request carried what the sign-in screens send.
        const Json sent = p.env.server.requests("POST", "/auth/login/request-otp").last().json();
        QCOMPARE(json::str(sent, "portal"), portal);
        // Whatever was typed travels in the email field, including a staff id or a mobile number.
        QCOMPARE(json::str(sent, "email"), loginId);
    }

    // The role list is the one for clinic c1. The accounts without a role there must get an empty
    // list and no clinics at all.
    void theSessionShowsEachAccountsRoleAndClinics_data() {
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<QString>("systemRole");
        QTest::addColumn<QStringList>("rolesInSunrise");
        QTest::addColumn<int>("clinics");
        QTest::newRow("owner") << fixtures::clinicOwner() << "doctor"
                               << "clinic_user" << QStringList{"owner", "doctor"} << 1;
        QTest::newRow("receptionist") << fixtures::receptionist() << "doctor"
                                      << "clinic_user" << QStringList{"receptionist"} << 1;
        QTest::newRow("doctor without clinic") << fixtures::doctorWithoutClinic() << "doctor"
                                               << "clinic_user" << QStringList{} << 0;
        QTest::newRow("patient") << fixtures::patient() << "patient"
                                 << "patient" << QStringList{} << 0;
        QTest::newRow("student") << fixtures::student() << "student"
                                 << "student" << QStringList{} << 0;
    }

    void theSessionShowsEachAccountsRoleAndClinics() {
        QFETCH(Json, user);
        QFETCH(QString, portal);
        QFETCH(QString, systemRole);
        QFETCH(QStringList, rolesInSunrise);
        QFETCH(int, clinics);
        Platform p;
        QVERIFY(p.signIn(json::str(user, "email"), fixtures::password(), portal));
        QCOMPARE(p.env.auth().systemRole(), systemRole);
        // This is a list comparison, so the order counts as well: the owner has to come back as
        // owner first and doctor second.
        QCOMPARE(p.env.auth().rolesForClinic(QStringLiteral("c1")), rolesInSunrise);

        ClinicProvider& provider = p.env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        // A failed load could also leave the list empty. Checking the error first keeps a count of
        // zero from hiding a failure for the accounts without clinics.
        QCOMPARE(provider.error(), std::optional<QString>());
        QCOMPARE(int(provider.clinics().size()), clinics);
        if (clinics > 0) QCOMPARE(provider.selectedClinicId(), std::optional<QString>(QStringLiteral("c1")));
    }

    // A wrong password and an unknown address must give the same status and the same words. The
    // portal rows use the right password, so it is the choice of sign-in page that gets them
    // refused with 403.
    void refusalsNameTheirReason_data() {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("portal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        const QString owner = json::str(fixtures::clinicOwner(), "email");
        QTest::newRow("wrong password") << owner << "wrong"
                                        << "doctor" << 401 << "Incorrect email or password";
        QTest::newRow("unknown account") << "nobody@example.in" << fixtures::password() << "doctor" << 401
                                         << "Incorrect email or password";
        QTest::newRow("staff at the patient sign-in") << owner << fixtures::password() << "patient" << 403
                                                      << "This account signs in through the clinic staff sign-in.";
        QTest::newRow("patient at the student sign-in")
            << json::str(fixtures::patient(), "email") << fixtures::password() << "student" << 403
            << "This account signs in through the patient sign-in.";
    }

    void refusalsNameTheirReason() {
        QFETCH(QString, loginId);
        QFETCH(QString, password);
        QFETCH(QString, portal);
        QFETCH(int, status);
        QFETCH(QString, detail);
        Platform p;
        QCOMPARE(p.requestCode(loginId, password, portal), std::make_pair(status, detail));
        // No code was issued, so the right code does not sign in either.
        QCOMPARE(failureOf(p.verify(loginId, fixtures::loginCode(), portal)),
                 std::make_pair(400, QStringLiteral("Invalid or expired OTP")));
    }

    // The order of attempts carries the meaning. A wrong code and a wrong portal are both refused,
    // yet the right pair still works afterwards, so neither of the two failures uses up the code.
    // Only the successful sign-in does, which the last attempt shows.
    void aCodeWorksOnlyOnceAndOnlyForItsPortal() {
        Platform p;
        const QString student = json::str(fixtures::student(), "email");
        QCOMPARE(p.requestCode(student, fixtures::password(), "student"), std::make_pair(0, QString()));
        QCOMPARE(failureOf(p.verify(student, QStringLiteral("000000"), "student")).first, 400);
        QCOMPARE(failureOf(p.verify(student, fixtures::loginCode(), "doctor")).first, 400);
        QVERIFY(p.verify(student, fixtures::loginCode(), "student").ok());
        QCOMPARE(failureOf(p.verify(student, fixtures::loginCode(), "student")).first, 400);
    }

    void aRefusedAccessTokenIsRenewedWithTheRefreshToken() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::receptionist(), "email"), fixtures::password(), "doctor"));
        // Read before the renewal, because the renewal replaces the stored token and the old value
        // is needed for the checks below.
        const QString refresh = *runTask(p.env.tokens().getRefreshToken()).value.value();
        // Only the access token is spoiled. The refresh token stays valid, so the client can
        // recover without a new sign-in and getMe() succeeds as if nothing had happened.
        p.env.secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("not-a-token"));

        const auto me = runTask(p.repository().getMe());
        QVERIFY(me.ok());
        QCOMPARE(json::str(*me.value, "id"), json::str(fixtures::receptionist(), "id"));
        // Exactly one renewal is expected, so a client that keeps renewing in a loop would fail
        // here even though the user came back.
        QCOMPARE(p.env.server.requests("POST", "/auth/refresh").size(), 1);
        QCOMPARE(json::str(p.env.server.requests("POST", "/auth/refresh").first().json(), "refresh_token"), refresh);
        // The refresh token was rotated, and the old one is used up.
        QVERIFY(*runTask(p.env.tokens().getRefreshToken()).value.value() != refresh);
        // The used refresh token is sent once more by hand. It must be refused, since it was
        // exchanged for a new one during the renewal.
        QCOMPARE(failureOf(runTask(p.env.api().post(QStringLiteral("/auth/refresh"),
                                                    Json{{"refresh_token", json::toStd(refresh)}}, false))),
                 std::make_pair(401, QStringLiteral("Invalid refresh token")));
    }

    void signingOutEndsTheSessionOnTheServer() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        // The header is taken from the recorded request while the session is still open, since the
        // test needs the old token after logging out.
        const QByteArray bearer = p.env.server.requests("GET", "/auth/me").last().header("authorization");
        runTask(p.env.auth().logout());
        QCOMPARE(p.env.server.count("POST", "/auth/logout-all"), 1);

        // The request is made with a plain network manager so that it carries exactly the old
        // header. Going through the signed-out API client would test the client's state and not
        // whether the server has dropped the token.
        QNetworkRequest request(QUrl(p.env.server.baseUrl() + QStringLiteral("/auth/me")));
        request.setRawHeader("Authorization", bearer);
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(request);
        QVERIFY(waitUntil([reply] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        delete reply;
    }

    void theOwnersSettingsAreKeptAndTheLogoIsServedBack() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        ApiClient& api = p.env.api();
        // Before an upload there is no logo to fetch. The failure is not an ApiException, so
        // failureOf() reports it as -1 and not as an HTTP status.
        QCOMPARE(failureOf(runTask(api.getBytes(QStringLiteral("/clinics/c1/profile/logo")))).first, -1);
        // Only one field is sent. The clinic's name is read back below to show that a partial
        // update leaves the other fields as they were.
        QVERIFY(runTask(api.put(QStringLiteral("/clinics/c1/profile"), Json{{"upi_id", "new@upi"}})).ok());
        const auto profile = runTask(api.get(QStringLiteral("/clinics/c1/profile")));
        QCOMPARE(json::str(*profile.value, "upi_id"), QStringLiteral("new@upi"));
        QCOMPARE(json::str(*profile.value, "name"), QStringLiteral("Sunrise Homoeopathy Clinic"));
        // The length covers the 8 bytes of the PNG signature and the 4 letters after it. This is
        // not a picture that can be decoded, which is enough because the logo is only compared
        // byte for byte.
        MultipartFile logo{QByteArray("\x89PNG\r\n\x1a\nlogo", 12), QStringLiteral("clinic_logo.png"), QStringLiteral("logo"),
                           QStringLiteral("image/png")};
        QVERIFY(runTask(api.postMultipart(QStringLiteral("/clinics/c1/profile/logo"), {}, logo)).ok());
        QCOMPARE(*runTask(api.getBytes(QStringLiteral("/clinics/c1/profile/logo"))).value, *logo.bytes);
        QVERIFY(json::has(*runTask(api.get(QStringLiteral("/clinics/c1/profile"))).value, "logo_url"));
    }

    // Starts from the two profiles of the fixture, adds a third for a staff doctor without one,
    // edits it and gives it a photo. The staff list is read first because the new profile needs
    // that doctor's user id.
    void theOnlineDoctorProfilesAreCreatedEditedAndPictured() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        ApiClient& api = p.env.api();
        const Json staff = *runTask(api.get(QStringLiteral("/clinics/c1/staff"))).value;
        QStringList doctors;
        QString withoutProfile;
        for (const Json& row : staff) {
            // The role field can hold several roles joined by commas, such as
            // "receptionist,doctor", so it is searched and not compared as a whole.
            if (!json::str(row, "role").contains(QLatin1String("doctor"))) continue;
            doctors << json::str(row, "full_name");
            if (json::str(row, "full_name") == QLatin1String("Tara Bose")) withoutProfile = json::str(row, "id");
        }
        // The owner, the two online doctors and the profiles editor's two staff doctors.
        QCOMPARE(doctors.size(), 5);
        const QString list = QStringLiteral("/online/clinics/c1/doctors");
        Json profiles = *runTask(api.get(list)).value;
        QCOMPARE(int(profiles.size()), 2);
        QCOMPARE(json::str(profiles[0], "qualification"), QStringLiteral("BHMS, MD (Hom)"));
        const QUrl photo(json::str(profiles[0], "photo_url"));
        QVERIFY(photo.scheme() == QLatin1String("http"));
        // The photo address is absolute, while the client takes a path, so path and query are cut
        // out of it. Decoding the bytes proves that a real image is served and not some error
        // text.
        QVERIFY(!QImage::fromData(*runTask(api.getBytes(photo.path() + QStringLiteral("?") + photo.query())).value).isNull());

        const Json created = *runTask(api.post(list, Json{{"user_id", json::toStd(withoutProfile)}, {"name", "Tara Bose"},
                                                          {"consultation_fee", 300.0}})).value;
        const QString id = json::str(created, "id");
        QVERIFY(!id.isEmpty());
        // One user can have one profile. A second one for the same user id is a conflict, whatever
        // other fields are left out.
        QCOMPARE(failureOf(runTask(api.post(list, Json{{"user_id", json::toStd(withoutProfile)}}))).first, 409);
        QVERIFY(runTask(api.put(list + QStringLiteral("/") + id, Json{{"languages", "Malayalam"}})).ok());
        const QByteArray png = solidPng(8, 8, Qt::red);
        MultipartFile file{png, QStringLiteral("tara.png"), QStringLiteral("file"), QStringLiteral("image/png")};
        QVERIFY(runTask(api.postMultipart(list + QStringLiteral("/") + id + QStringLiteral("/photo"), {}, file)).ok());
        profiles = *runTask(api.get(list)).value;
        // Two profiles from the fixture and the new one make 3, so the refused duplicate has left
        // nothing behind.
        QCOMPARE(int(profiles.size()), 3);
        QCOMPARE(json::str(profiles.back(), "languages"), QStringLiteral("Malayalam"));
        // The photo address contains the profile's id, which ties the uploaded file to this doctor
        // and not to one of the others.
        QVERIFY(json::str(profiles.back(), "photo_url").contains(QStringLiteral("/local-files/doctor-photos/") + id));
    }

    // Creates an account as the owner, signs in with the staff id it was given, then returns to
    // the owner to remove it. The one repository is used throughout, whichever account is signed
    // in at the time.
    void aCreatedStaffAccountSignsInWithItsStaffIdUntilRemoved() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        StaffRepository staff(p.env.api());
        // The inner braces after roles hold two plain strings, so they form a JSON array and not a
        // key with its value.
        const Json body = {{"full_name", "Kiran Das"}, {"email", "kiran@sunrise.in"}, {"password", "kiran-26"},
                           {"roles", {"receptionist", "doctor"}}};
        const auto created = runTask(staff.createStaff(QStringLiteral("c1"), body));
        QVERIFY(created.ok());
        const QString staffId = json::str(*created.value, "staff_id");
        QVERIFY(staffId.startsWith(QLatin1String("SUN-R")));
        const auto list = runTask(staff.listStaff(QStringLiteral("c1")));
        // The owner, the receptionist, the two online doctors, the two staff doctors of the profiles
        // editor and the new account.
        QCOMPARE(int(list.value->size()), 7);
        // The new account is expected at the end of the list. Its roles were sent as an array and
        // come back as one string joined by commas.
        const Json row = list.value->back();
        QCOMPARE(json::str(row, "role"), QStringLiteral("receptionist,doctor"));
        // The owner's own account cannot be removed.
        QCOMPARE(failureOf(runTask(staff.removeStaff(QStringLiteral("c1"), QStringLiteral("u1")))).first, 400);

        // The generated staff id takes the place of the email, together with the password the
        // owner chose.
        QVERIFY(p.signIn(staffId, QStringLiteral("kiran-26"), "doctor"));
        QCOMPARE(p.env.auth().rolesForClinic(QStringLiteral("c1")), QStringList({"receptionist", "doctor"}));
        // The session still belongs to the new receptionist, so the owner has to sign in again
        // before removing the account.
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        QVERIFY(runTask(staff.removeStaff(QStringLiteral("c1"), json::str(row, "id"))).ok());
        // Seven accounts less the removed one leaves 6, so the attempt to remove the owner changed
        // nothing.
        QCOMPARE(int(runTask(staff.listStaff(QStringLiteral("c1"))).value->size()), 6);
    }

    void aClinicUserWithoutAClinicCreatesOneAndOwnsIt() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::doctorWithoutClinic(), "email"), fixtures::password(), "doctor"));
        ClinicProvider& provider = p.env.services().get<ClinicProvider>();
        runTask(provider.loadClinics());
        // No clinic is selected yet, so the id read after the creation must be that of the new
        // clinic.
        QVERIFY(!provider.selectedClinicId());

        const Json body = {{"name", "Lotus Clinic"},      {"email", "desk@lotus.in"}, {"phone_number", "9000011111"},
                           {"address", "4 Park Street"},  {"city", "Pune"},           {"pin_code", "411001"},
                           {"clinic_type", "individual"}, {"state", "Maharashtra"}};
        // The provider reports the outcome as a true or false value and keeps the reason of a
        // refusal in error(), which the end of this test relies on.
        QCOMPARE(runTask(provider.createClinicFull(body)).value, std::optional<bool>(true));
        const QString id = provider.selectedClinicId().value_or(QString());
        QVERIFY(!id.isEmpty());
        QCOMPARE(json::str(provider.clinics().back(), "name"), QStringLiteral("Lotus Clinic"));

        // The user held by the session was loaded before the clinic existed. It has to be fetched
        // again for the owner role to show.
        runTask(p.env.auth().refreshCurrentUser());
        QCOMPARE(p.env.auth().rolesForClinic(id), QStringList{QStringLiteral("owner")});
        // The provider is emptied first, so the selection that follows comes from the server's
        // list and not from what was left in memory.
        provider.reset();
        runTask(provider.loadClinics());
        QCOMPARE(provider.selectedClinicId(), std::optional<QString>(id));

        // A second clinic with the same e-mail address is refused with the server's reason.
        QCOMPARE(runTask(provider.createClinicFull(body)).value, std::optional<bool>(false));
        QCOMPARE(provider.error(), std::optional<QString>(QStringLiteral("A clinic with this email already exists.")));
    }

    // The road from a ranked remedy to the cart, the dispensary and the invoice on the quick
    // repertory's pseudo case, through the real prescription requests.
    void aQuickRepertoryCartIsCheckedOutAndBilled() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        PrescriptionRepository repo(p.env.services().get<ApiClient>());
        // This name stands where a case id would, so the cart, the checkout and the history work
        // here without a real case.
        const QString quick = QStringLiteral("quick_repertory");
        // Nux vomica is a stock item of the clinic, 6 left of a threshold of 10.
        const Json line = Prescribing::DoseChoice{}.body(QStringLiteral("rm1"));
        const auto added = runTask(repo.addToCart("c1", quick, line));
        QVERIFY(added.ok());
        // With 6 left and a threshold of 10 the item counts as low stock, and the cart still
        // accepts it.
        QCOMPARE(json::str(*added.value, "stock_status"), QStringLiteral("low_stock"));
        QCOMPARE(json::integer(*added.value, "quantity_available"), qint64(6));
        QCOMPARE(failureOf(runTask(repo.addToCart("c1", quick, line))).second, QStringLiteral("Nux vomica is already in the cart"));
        const auto cart = runTask(repo.getCart("c1", quick));
        // The refused second attempt must not have added a line, so the cart still holds one.
        QCOMPARE(cart.value->size(), std::size_t(1));
        // The line was built from a DoseChoice with its default values, so this text also fixes
        // what those defaults are.
        QCOMPARE(json::str(cart.value->front(), "dosage_summary"), QStringLiteral("3 pills night, 30 min before food"));

        const auto done = runTask(repo.checkout("c1", quick, 14, QStringLiteral("Avoid coffee")));
        QVERIFY(done.ok());
        QVERIFY(!json::isTrue(*done.value, "case_closed"));
        // A checkout empties the cart. The last check of this test depends on that when it expects
        // a second checkout to be refused.
        QVERIFY(runTask(repo.getCart("c1", quick)).value->empty());
        const auto history = runTask(repo.listCasePrescriptions("c1", quick));
        QCOMPARE(history.value->size(), std::size_t(1));
        // The billing sheet is asked for by prescription id, which is taken from the history here
        // and not from the checkout reply.
        const auto sheet = runTask(repo.getBillingSheet("c1", quick, json::str(history.value->front(), "id")));
        QVERIFY(sheet.ok());
        QCOMPARE(json::integer(*sheet.value, "follow_up_days"), 14);
        const QString code = json::str(json::listOfMapsAt(*sheet.value, "lines").front(), "remedy_code");
        const auto found = runTask(repo.lookupRemedyByCode("c1", code));
        // The first star opens the task's result and the second the remedy itself, which is a
        // separate optional value because a code may match nothing.
        QCOMPARE(json::str(**found.value, "name"), QStringLiteral("Nux vomica"));
        QCOMPARE(failureOf(runTask(repo.checkout("c1", quick, std::nullopt, {}))).second, QStringLiteral("The cart is empty"));
    }

    // Takes one booking through the desk's day: find the patient, book, mark as arrived, move to
    // tomorrow. Then it uses a fixture appointment for the notices and the consultation. The steps
    // build on each other, so their order cannot be changed freely.
    void theFrontDeskBooksMovesAndNotifies() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::receptionist(), "email"), fixtures::password(), "doctor"));
        AppointmentRepository repo(p.env.api());
        const QString today = appointments::dateString(QDate::currentDate());
        const auto day = runTask(repo.list("c1", {}));
        QVERIFY(day.ok());
        QCOMPARE(day.value->size(), size_t(8));  // the online consultation is the client's to drop

        // The desk searches the clinic's one register.
        const auto found = runTask(repo.searchPatient("c1", "patel"));
        QVERIFY(found.ok());
        QCOMPARE(found.value->size(), size_t(1));
        QCOMPARE(json::str(found.value->at(0), "full_name"), QStringLiteral("Vikram Patel"));
        const QString vikram = json::str(found.value->at(0), "id");
        const Json booking = {{"patient_id", json::toStd(vikram)}, {"appointment_date", json::toStd(today)}, {"appointment_time", "19:40"},
                              {"chief_complaint", "Fever"}, {"appointment_type", "IN_PERSON"}, {"fee_collection_status", "collected"}};
        const auto made = runTask(repo.createAppointment("c1", booking));
        QVERIFY(made.ok());
        // The very same booking is sent again, so the slot it holds itself is what makes the
        // second one fail.
        QCOMPARE(failureOf(runTask(repo.createAppointment("c1", booking))),
                 std::make_pair(409, QStringLiteral("This slot is already booked.")));
        const QString id = json::str(*made.value, "id");
        const auto slots = runTask(repo.bookedSlots("c1", today));
        QVERIFY(slots.ok());
        QVERIFY(appointments::daySlotsFrom(*slots.value).booked.contains("19:40"));

        QVERIFY(runTask(repo.markArrived("c1", id)).ok());
        // Arrival can be marked once. Repeating it is a conflict and not a silent success.
        QCOMPARE(failureOf(runTask(repo.markArrived("c1", id))).first, 409);
        QVERIFY(runTask(repo.reschedule("c1", id, appointments::dateString(QDate::currentDate().addDays(1)), "09:00")).ok());
        AppointmentQuery tomorrow;
        tomorrow.scope = "tomorrow";
        const auto moved = runTask(repo.list("c1", tomorrow));
        QVERIFY(moved.ok());
        // A count of one shows that nothing else lies on tomorrow, so the booking found there is
        // the one that was moved.
        QCOMPARE(moved.value->size(), size_t(1));
        QCOMPARE(json::str(moved.value->at(0), "patient_name"), QStringLiteral("Vikram Patel"));

        // The cursor is set one second into the past, so that a notice created right after it is
        // later than the cursor even when both fall within the same second.
        const QString since = appointments::cursorText(QDateTime::currentDateTimeUtc().addSecs(-1));
        // An empty list before the request shows that the single notice found afterwards was
        // caused by it.
        QCOMPARE(runTask(repo.receptionNotices("c1", since)).value->size(), size_t(0));
        QVERIFY(runTask(repo.requestNextPatient("c1", "a4")).ok());
        QCOMPARE(runTask(repo.receptionNotices("c1", since)).value->size(), size_t(1));

        const auto started = runTask(repo.startConsultation("c1", "a4"));
        QVERIFY(started.ok());
        QCOMPARE(json::str(*started.value, "case_id"), QStringLiteral("case-a4"));
        const auto report = runTask(repo.getReport("c1", today, today));
        QVERIFY(report.ok());
        // The report covers today alone. The booking made in this test lies on tomorrow by now, so
        // it is not part of the 7.
        QCOMPARE(json::integer(*report.value, "total"), qint64(7));
    }

    void aRegisteredPatientIsSignedInAndCanSignInAgain() {
        Platform p;
        const Json taken =
            runTask(
                p.env.api().get(
                    QStringLiteral("/auth/check-availability?email=ASHA%40example.in&phone_number=9000022222"), false))
                .value.value();
        // The address was sent partly in capitals and still counts as taken, so the comparison
        // ignores case. The free phone number gets no error field at all, which the comparison of
        // the full text makes sure of.
        QCOMPARE(
            QByteArray::fromStdString(taken.dump()),
            QByteArray(
                R"({"email_available":false,"email_error":"This email is already registered. Please sign in instead.","phone_available":true})"));

        RegistrationInput input;
        input.phoneNumber = QStringLiteral("9000022222");
        input.password = QStringLiteral("Care#Plan26");
        input.fullName = QStringLiteral("Asha Verma");
        input.email = QStringLiteral("asha.verma@example.in");
        input.city = QStringLiteral("Pune");
        // A wrong code comes first. The call returns false and leaves the reason in error(), and
        // no account may be created by it.
        input.otpCode = QStringLiteral("111111");
        QCOMPARE(runTask(p.env.auth().registerPatient(input)).value, std::optional<bool>(false));
        QCOMPARE(p.env.auth().error(), std::optional<QString>(QStringLiteral("Invalid or expired OTP")));

        // Only the code changes before the second try. Its success also shows that the refused
        // attempt did not reserve the address or the phone number.
        input.otpCode = fixtures::loginCode();
        QCOMPARE(runTask(p.env.auth().registerPatient(input)).value, std::optional<bool>(true));
        // A registered account gets the role customer, while the patient of the fixture has the
        // role patient. Code that looks for one of them has to know the other too.
        QCOMPARE(p.env.auth().systemRole(), QStringLiteral("customer"));
        QCOMPARE(json::str(p.env.auth().user(), "city"), QStringLiteral("Pune"));
        // Registration has already opened a session. It is closed here so that the sign-in below
        // has to rely on the stored password.
        runTask(p.env.auth().logout());

        QVERIFY(p.signIn(QStringLiteral("asha.verma@example.in"), QStringLiteral("Care#Plan26"),
                         QStringLiteral("patient")));
        QCOMPARE(p.env.auth().userName(), QStringLiteral("Asha Verma"));
    }

    // Asks for a reset code, sets a new password with it, and then tries both passwords: the old
    // one is refused at the first sign-in step and the new one signs in.
    void aResetPasswordReplacesTheOldOne() {
        Platform p;
        const QString patient = json::str(fixtures::patient(), "email");
        const Json sent =
            runTask(p.env.api().post(QStringLiteral("/auth/otp/send"),
                                     Json{{"email", json::toStd(patient)}, {"purpose", "password_reset"}}, false))
                .value.value();
        QCOMPARE(json::str(sent, "message"), QStringLiteral("A reset code was sent to ") + patient);
        // A phone number without an account is answered with 404, so no reset code is promised to
        // it.
        QCOMPARE(failureOf(runTask(p.env.api().post(QStringLiteral("/auth/otp/send"),
                                                    Json{{"phone_number", "9000000000"}, {"purpose", "password_reset"}},
                                                    false)))
                     .first,
                 404);

        const Json reset = {{"email", json::toStd(patient)},
                            {"code", json::toStd(fixtures::loginCode())},
                            {"new_password", "fresh-start"}};
        QVERIFY(runTask(p.env.api().post(QStringLiteral("/auth/otp/reset-password"), reset, false)).ok());
        QCOMPARE(p.requestCode(patient, fixtures::password(), "patient").first, 401);
        QVERIFY(p.signIn(patient, QStringLiteral("fresh-start"), QStringLiteral("patient")));
    }

    void aBookedSlotIsTakenAndWhatIsLeftOpensACheckout() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::patient(), "email"), fixtures::password(), "patient"));
        ApiClient& api = p.env.api();
        // Tomorrow is counted from the IST date, so the slots asked for lie ahead whatever the
        // time of day the test runs.
        const QString day = Clock::istDate(QDateTime::currentDateTimeUtc()).addDays(1).toString(Qt::ISODate);
        const QString slotsPath = QStringLiteral("/online/doctors/p-online-1/slots?date=") + day;
        const Json before = *runTask(api.get(slotsPath)).value;
        QString freeTime;
        // The first free slot is looked up and not assumed, so the test does not depend on which
        // times the fixture has taken. If all were booked, the check below would stop the test.
        for (const Json& slot : before.at("slots"))
            if (!json::isTrue(slot, "booked")) { freeTime = json::str(slot, "time"); break; }
        QVERIFY(!freeTime.isEmpty());
        const Json body{{"doctor_profile_id", "p-online-1"}, {"appointment_date", json::toStd(day)},
                        {"appointment_time", json::toStd(freeTime)}, {"chief_complaint", nullptr}, {"coupon_code", "CARE10"}};
        const auto booked = runTask(api.post(QStringLiteral("/online/appointments"), body));
        QVERIFY(booked.ok());
        QCOMPARE(json::integer(*booked.value, "amount"), qint64(550));   // 600 less 50
        QVERIFY(json::at(*booked.value, "payment_session").is_object());
        // The payment session counts in paise, a hundred to the rupee, so the 550 left after the
        // coupon becomes 55000.
        QCOMPARE(json::integer(json::at(*booked.value, "payment_session"), "amount_paise"), qint64(55000));
        // Stays false if the time disappears from the list. The slot therefore has to be still
        // listed and marked as booked.
        bool taken = false;
        const Json after = *runTask(api.get(slotsPath)).value;
        for (const Json& slot : after.at("slots"))
            if (json::str(slot, "time") == freeTime) taken = json::isTrue(slot, "booked");
        QVERIFY(taken);
        const Json doctors = *runTask(api.get(QStringLiteral("/online/doctors"))).value;
        QVERIFY(json::str(doctors.at(0), "photo_url").startsWith(QStringLiteral("http://127.0.0.1:")));
        // While the checkout is open the slot is gone for everybody else.
        QVERIFY(p.signIn(json::str(fixtures::student(), "email"), fixtures::password(), "student"));
        // The same body comes from another account this time. The slot is refused although the
        // first patient has not paid yet.
        QCOMPARE(failureOf(runTask(api.post(QStringLiteral("/online/appointments"), body))).first, 409);
    }

    // Builds up one patient with a family member, a case and a symptom, and reads each of them
    // back with a separate request. At the end the case is closed and must show up in the clinic's
    // records and in the patient's history.
    void aPatientWithFamilyCaseAndSymptomsIsKeptForLaterReads() {
        Platform p;
        QVERIFY(p.signIn(json::str(fixtures::clinicOwner(), "email"), fixtures::password(), "doctor"));
        ApiClient& api = p.env.api();
        PatientRepository patients(api);
        CaseRepository cases(api);
        const auto created = runTask(patients.create(QStringLiteral("c1"), Json{{"full_name", "Nisha Rao"}, {"phone", "9012345678"}}));
        QVERIFY(created.ok());
        const QString patientId = json::str(*created.value, "id");
        // New patients are listed first, so the one just created is at the front.
        QCOMPARE(json::str(runTask(patients.list(QStringLiteral("c1"))).value->front(), "id"), patientId);
        const QString base = QStringLiteral("/clinics/c1/patients/") + patientId;
        QVERIFY(runTask(api.post(base + QStringLiteral("/family-members"), Json{{"full_name", "Kiran Rao"}, {"relation", "Son"}})).ok());
        QCOMPARE(json::str(runTask(api.get(base + QStringLiteral("/family-members"))).value->at(0), "full_name"), QStringLiteral("Kiran Rao"));

        const auto made = runTask(cases.create(QStringLiteral("c1"), patientId, QStringLiteral("Migraine"), QString()));
        QVERIFY(made.ok());
        const QString casePath = QStringLiteral("/clinics/c1/cases/") + json::str(*made.value, "id");
        const auto symptom = runTask(api.post(casePath + QStringLiteral("/symptoms"), Json{{"complaint", "Migraine"}}));
        QVERIFY(symptom.ok());
        const QString symptomPath = casePath + QStringLiteral("/symptoms/") + json::str(*symptom.value, "id");
        QVERIFY(runTask(api.put(symptomPath, Json{{"complaint", "Migraine"}, {"location", "Right side"}})).ok());
        // The symptom must keep the id it was created with and take on the new location. As an
        // array of one it also shows that the update did not add a second symptom.
        const Json expected = Json::array({{{"complaint", "Migraine"}, {"location", "Right side"}, {"id", json::toStd(json::str(*symptom.value, "id"))}}});
        QCOMPARE(QString::fromStdString(runTask(api.get(casePath)).value->at("symptoms").dump()), QString::fromStdString(expected.dump()));
        QVERIFY(runTask(api.del(symptomPath)).ok());
        QVERIFY(runTask(api.get(casePath)).value->at("symptoms").empty());

        QVERIFY(runTask(cases.setStatus(QStringLiteral("c1"), json::str(*made.value, "id"))).ok());
        // The search text is in lower case and the name is not, so the search ignores case.
        const Json records = *runTask(api.get(QStringLiteral("/clinics/c1/patients/unified-records?patient_type=offline&q=nisha"))).value;
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(json::at(records.at(0), "case_count").get<int>(), 1);
        const Json history = *runTask(api.get(QStringLiteral("/clinics/c1/appointments/patients/") + patientId + QStringLiteral("/history"))).value;
        // The status was set above without naming one, so final is what setStatus() uses by
        // default.
        QCOMPARE(json::str(history.at("history").at(0), "status"), QStringLiteral("final"));
        // The first fixture patient also has the visits from before this run.
        const Json meera = *runTask(api.get(QStringLiteral("/clinics/c1/appointments/patients/p1/history"))).value;
        QCOMPARE(int(meera.at("history").size()), 2);
    }

    // Separates three kinds of refusal: 401 without a session, 403 for a signed-in account without
    // a role in the clinic, and 404 for a route the platform does not know.
    void unknownRequestsAndForeignClinicsAreRefused() {
        Platform p;
        QCOMPARE(failureOf(runTask(p.env.api().get(QStringLiteral("/auth/me")))).first, 401);
        QVERIFY(p.signIn(json::str(fixtures::student(), "email"), fixtures::password(), "student"));
        QCOMPARE(failureOf(runTask(p.env.api().get(QStringLiteral("/online/clinics/c1/doctors")))),
                 std::make_pair(403, QStringLiteral("You have no role in this clinic")));
        QCOMPARE(failureOf(runTask(p.env.api().get(QStringLiteral("/clinics/c1/patients")))),
                 std::make_pair(403, QStringLiteral("You have no role in this clinic")));
        // The reply names the method and the path, so a test that calls an unsupported route can
        // see from the failure text which one it was.
        QCOMPARE(failureOf(runTask(p.env.api().get(QStringLiteral("/auth/unknown")))),
                 std::make_pair(404, QStringLiteral("The local platform has no fixture for GET /auth/unknown")));
    }
};

QTEST_MAIN(LocalPlatformTest)
#include "local_platform_test.moc"
