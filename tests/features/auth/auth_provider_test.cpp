/*
 * Checks the session rules of AuthProvider against a scripted server and an in-memory secret
 * store. A test seeds the store, registers replies by method and path, runs one provider task to
 * its end, and then compares status, user, error text, stored tokens and the requests the server
 * recorded. Replies have to be registered before the task that needs them, and a notification
 * recorder is attached after the set-up so that it sees only the changes under test. Request
 * bodies and users are compared as text, so key order counts as well as content.
 */
#include "core/api/api_errors.h"
#include "core/storage/token_storage.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_provider.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QLoggingCategory>
#include <QTest>

#include <memory>

// Json values travel through QTest data columns, and those are stored by meta type.
Q_DECLARE_METATYPE(Json)

namespace {

// The same id is written out in the expected request bodies below, so changing it here means
// changing those literals too.
const QString kDeviceId = QStringLiteral("1700000000000000-abcdefghi");

// Comparing dumped text is stricter than comparing values: two objects with the same members in
// another order differ here.
QByteArray dumped(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// The tokens and "extra" are here to be dropped: they must not show up in the user that is built
// from this reply.
Json signInReply() {
  return {{"access_token", "acc-1"},   {"refresh_token", "ref-1"},   {"user_id", 17},
          {"full_name", "Asha Rao"},   {"phone_number", "9876543210"}, {"staff_id", "ST-9"},
          {"system_role", "doctor"},   {"doctor_stream", "homeopathy"}, {"extra", "ignored"}};
}

// Records what the session looked like at each notification.
struct Notifications {
  // Values are read inside the signal, so the lists hold the state listeners could see at that
  // moment, not the final one. The lambda keeps the address of this object, so a recorder must not
  // be copied or moved. Changes made before construction are not in the lists.
  explicit Notifications(AuthProvider& auth) {
    QObject::connect(&auth, &Observable::changed, &auth, [this, &auth] {
      loading << auth.isLoading();
      statuses << auth.status();
    });
  }
  QList<bool> loading;
  QList<AuthStatus> statuses;
};

// Captures every message the program logs while it lives.
class LogCapture {
public:
  // The instance pointer is set before the handler goes in, so a message arriving right after
  // installation already has somewhere to go. Only one capture can be live at a time, because a
  // second one would overwrite the pointer.
  LogCapture() {
    current = this;
    previous = qInstallMessageHandler(&LogCapture::handle);
  }
  // Reverse order of the constructor: the old handler is back before the pointer is cleared.
  ~LogCapture() {
    qInstallMessageHandler(previous);
    current = nullptr;
  }
  QStringList messages;

private:
  // Qt takes a plain function pointer without user data, which is why the handler is static and
  // finds its object through a static pointer. Text is kept as "category: message", for example
  // "default: capture check". Messages are not passed on to the previous handler, so they stay out
  // of the normal output during a capture.
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (current) current->messages << QString::fromLatin1(context.category ? context.category : "") + ": " + message;
  }
  static inline LogCapture* current = nullptr;
  QtMessageHandler previous = nullptr;
};

}  // namespace

// QTest runs the private slots as tests. A slot ending in _data supplies the rows for the slot of
// the same name, and init and cleanup wrap each test and each row, so rows do not share state.
class AuthProviderTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();

  // Start-up check
  void noStoredTokenMeansSignedOutWithoutRequest();
  void storedTokenConfirmedByServer();
  void unconfirmedSessionIsDroppedAsExpired_data();
  void unconfirmedSessionIsDroppedAsExpired();
  void unreadableSecretStoreEndsSignedOut();

  // Sign-in
  void requestOtpBody_data();
  void requestOtpBody();
  void requestOtpFailureSetsError_data();
  void requestOtpFailureSetsError();
  void verifyOtpBodyAndProvisionalUser();
  void provisionalUserDefaultsRoleAndKeepsMissingKeys();
  void verifyOtpOmitsEmptyPortalAndStoresEmptyRefreshToken();
  void verifyOtpWithoutAccessTokenFails();
  void verifyOtpFailureKeepsStatus();
  void failedFullUserLoadKeepsProvisionalUser();
  void lateFullUserAfterLogoutIsIgnored();

  // Registration
  void registrationBody_data();
  void registrationBody();
  void registrationFailsWhenUserCannotBeLoaded();
  void registrationRefusedSetsError();

  // Ending the session
  void logoutTellsServerAndClearsTokens();
  void logoutWithServerUnreachableEndsSessionLocally();
  void handleSessionExpiredEndsSession();
  void uncuredUnauthorizedReplyExpiresSession();
  void refreshCurrentUser();

  // Helpers
  void userName_data();
  void userName();
  void roleHelpers_data();
  void roleHelpers();
  void systemRole_data();
  void systemRole();

  // Secrets
  void noSecretIsLogged();

private:
  // Gives nullopt for a missing key and an engaged, possibly empty, string for a present one.
  // Tests rely on the difference between "token deleted" and "empty token stored".
  std::optional<QString> stored(const QString& key) const;

  // Rebuilt for each test or row; references obtained from it are valid only until cleanup.
  std::unique_ptr<TestServices> env;
};

// A known device id is put in the store first, so the request bodies that carry it can be compared
// byte for byte.
void AuthProviderTest::init() {
  env = std::make_unique<TestServices>();
  env->secrets->set(TokenStorage::kDeviceIdKey, kDeviceId);
}

void AuthProviderTest::cleanup() { env.reset(); }

std::optional<QString> AuthProviderTest::stored(const QString& key) const {
  const auto& values = env->secrets->values();
  if (!values.contains(key)) return std::nullopt;
  return values.value(key);
}

// ---------------------------------------------------------------------------------------------
// Start-up check

void AuthProviderTest::noStoredTokenMeansSignedOutWithoutRequest() {
  AuthProvider& auth = env->auth();
  QCOMPARE(auth.status(), AuthStatus::unknown);
  Notifications notes(auth);

  QVERIFY(runTask(auth.checkExistingSession()).ok());

  QCOMPARE(auth.status(), AuthStatus::unauthenticated);
  QVERIFY(!auth.sessionExpired());
  QVERIFY(auth.user().is_null());
  QVERIFY(env->server.requests().isEmpty());
  QCOMPARE(notes.statuses, QList<AuthStatus>{AuthStatus::unauthenticated});
}

// A stored token alone does not sign anyone in: the status becomes authenticated once "/auth/me"
// has answered with a map, and that map becomes the user unchanged. One notification covers both
// the new status and the new user.
void AuthProviderTest::storedTokenConfirmedByServer() {
  env->secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("stored-access"));
  const Json me = {{"id", "u1"}, {"full_name", "Ravi K"}, {"clinic_roles", {{"c1", "owner"}}}};
  env->server.on("GET", "/auth/me", FakeReply::json(me));
  Notifications notes(env->auth());

  QVERIFY(runTask(env->auth().checkExistingSession()).ok());

  QCOMPARE(env->auth().status(), AuthStatus::authenticated);
  QCOMPARE(dumped(env->auth().user()), dumped(me));
  QVERIFY(!env->auth().sessionExpired());
  QCOMPARE(env->server.requests("GET", "/auth/me").first().header("authorization"), QByteArray("Bearer stored-access"));
  QCOMPARE(notes.statuses, QList<AuthStatus>{AuthStatus::authenticated});
}

// Four ways in which "/auth/me" can fail to confirm a token. All must end alike, so a dropped
// connection at start-up costs the session just as a refusal does.
void AuthProviderTest::unconfirmedSessionIsDroppedAsExpired_data() {
  QTest::addColumn<QByteArray>("failure");
  QTest::newRow("token refused") << QByteArray("refused");
  QTest::newRow("no connection") << QByteArray("drop");
  QTest::newRow("server error") << QByteArray("500");
  QTest::newRow("reply not a map") << QByteArray("list");
}

void AuthProviderTest::unconfirmedSessionIsDroppedAsExpired() {
  QFETCH(QByteArray, failure);
  env->secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("stored-access"));
  env->secrets->set(TokenStorage::kRefreshTokenKey, QStringLiteral("stored-refresh"));
  if (failure == "refused") {
    env->server.on("GET", "/auth/me", FakeReply::json({{"detail", "Invalid token"}}, 401));
    // A 401 leads to an attempt at refreshing the token, so that has to be refused as well for the
    // session to count as lost.
    env->server.on("POST", "/auth/refresh", FakeReply::json({{"detail", "Expired"}}, 401));
  } else if (failure == "drop") {
    env->server.on("GET", "/auth/me", FakeReply::drop());
  } else if (failure == "500") {
    env->server.on("GET", "/auth/me", FakeReply::raw(500, "oops", "text/plain"));
  } else {
    // This reply has a good status and valid JSON, but [1,2] is an array and cannot serve as a
    // user.
    env->server.on("GET", "/auth/me", FakeReply::json(Json::array({1, 2})));
  }

  // The task itself succeeds in all four rows; the bad outcome is told through the status and the
  // expired flag, not through a task error.
  QVERIFY(runTask(env->auth().checkExistingSession()).ok());

  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().sessionExpired());
  QVERIFY(env->auth().user().is_null());
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  // The device id outlives the session. Only the two tokens are removed, so a later sign-in
  // presents the same device.
  QCOMPARE(stored(TokenStorage::kDeviceIdKey), kDeviceId);
}

void AuthProviderTest::unreadableSecretStoreEndsSignedOut() {
  env->secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("stored-access"));
  // Failing is switched on after the token has been written, so a token exists but cannot be read.
  env->secrets->setFailing(true);
  Notifications notes(env->auth());

  QVERIFY(runTask(env->auth().checkExistingSession()).ok());

  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().user().is_null());
  // The number of notifications is left open here; at least one is needed so that listeners leave
  // the unknown state.
  QVERIFY(!notes.statuses.isEmpty());
  QVERIFY(env->server.requests().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Sign-in

void AuthProviderTest::requestOtpBody_data() {
  QTest::addColumn<QString>("loginId");
  QTest::addColumn<QString>("password");
  QTest::addColumn<std::optional<QString>>("portal");
  QTest::addColumn<QByteArray>("body");

  // Completes the bodies below. It starts at "device_id" because the optional "portal" key comes
  // directly before it.
  const QByteArray tail = R"("device_id":"1700000000000000-abcdefghi","device_label":"This device"})";
  QTest::newRow("doctor portal, trimmed id")
      << "  dr.asha@clinic.in \t" << " pa ss " << std::optional<QString>("doctor")
      << QByteArray(R"({"email":"dr.asha@clinic.in","password":" pa ss ","doctor_stream":null,"portal":"doctor",)") + tail;
  QTest::newRow("mobile number, no portal")
      << "9876543210" << "pw" << std::optional<QString>()
      << QByteArray(R"({"email":"9876543210","password":"pw","doctor_stream":null,)") + tail;
  QTest::newRow("empty portal left out")
      << "ST-001" << "pw" << std::optional<QString>("")
      << QByteArray(R"({"email":"ST-001","password":"pw","doctor_stream":null,)") + tail;
  // Checks JSON escaping: the password p\w" has to arrive as p\\w\" and the id a"b as a\"b.
  QTest::newRow("quotes escaped") << "a\"b" << "p\\w\"" << std::optional<QString>("patient")
                                  << QByteArray(R"({"email":"a\"b","password":"p\\w\"","doctor_stream":null,"portal":"patient",)") + tail;
}

void AuthProviderTest::requestOtpBody() {
  QFETCH(QString, loginId);
  QFETCH(QString, password);
  QFETCH(std::optional<QString>, portal);
  QFETCH(QByteArray, body);
  env->startSignedOut();
  // A token left from an earlier session must not go with a sign-in request.
  env->secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("stale-access"));
  env->server.on("POST", "/auth/login/request-otp", FakeReply::json({{"message", "Code sent"}}));
  Notifications notes(env->auth());

  // Two levels of outcome: ok() says the task ran through, and the value says whether the server
  // accepted the request. The value can be read only when the first holds.
  const auto result = runTask(env->auth().requestLoginOtp(loginId, password, portal));

  QVERIFY(result.ok());
  QVERIFY(*result.value);
  QCOMPARE(env->auth().error(), std::nullopt);
  QVERIFY(!env->auth().isLoading());
  // One notification when the request starts and one when it ends. Raising the flag and clearing
  // the old error therefore must not notify separately.
  QCOMPARE(notes.loading, QList<bool>({true, false}));
  // Asking for a code is only the first step of signing in, so success does not change the status.
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  const auto requests = env->server.requests("POST", "/auth/login/request-otp");
  QCOMPARE(requests.size(), 1);
  QCOMPARE(requests.first().body, body);
  QVERIFY(!requests.first().hasHeader("authorization"));
  QCOMPARE(requests.first().header("content-type"), QByteArray("application/json"));
}

// The error text is the server's "detail" when there is one. The 429 reply has only "message",
// which is not used, so the text falls back to a general sentence with the status number. A
// dropped connection has its own sentence.
void AuthProviderTest::requestOtpFailureSetsError_data() {
  QTest::addColumn<QByteArray>("failure");
  QTest::addColumn<QString>("error");
  QTest::newRow("refused with detail") << QByteArray("401") << "Invalid email or password";
  QTest::newRow("refused without detail") << QByteArray("429") << "Something went wrong (429).";
  QTest::newRow("connection dropped") << QByteArray("drop") << "The connection to the server was lost. Please try again.";
}

void AuthProviderTest::requestOtpFailureSetsError() {
  QFETCH(QByteArray, failure);
  QFETCH(QString, error);
  env->startSignedOut();
  if (failure == "401") {
    env->server.on("POST", "/auth/login/request-otp", FakeReply::json({{"detail", "Invalid email or password"}}, 401));
  } else if (failure == "429") {
    env->server.on("POST", "/auth/login/request-otp", FakeReply::json({{"message", "slow down"}}, 429));
  } else {
    env->server.on("POST", "/auth/login/request-otp", FakeReply::drop());
  }
  Notifications notes(env->auth());

  const auto result = runTask(env->auth().requestLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("pw")));

  QVERIFY(result.ok());
  QVERIFY(!*result.value);
  QCOMPARE(env->auth().error(), std::optional<QString>(error));
  QVERIFY(!env->auth().isLoading());
  QCOMPARE(notes.loading, QList<bool>({true, false}));
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  // One attempt in all three rows: a dropped POST is not repeated, and a 401 on sign-in does not
  // set off a token refresh.
  QCOMPARE(env->server.count("POST", "/auth/login/request-otp"), 1);
  QCOMPARE(env->server.count("POST", "/auth/refresh"), 0);

  // The next attempt starts without the old error.
  env->server.on("POST", "/auth/login/request-otp", FakeReply::json(Json::object()));
  // Succeeds only because the reply just registered takes the place of the failing one for the
  // same method and path.
  QVERIFY(*runTask(env->auth().requestLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("pw"))).value);
  QCOMPARE(env->auth().error(), std::nullopt);
}

// Verifying the code signs the user in straight away with a provisional user taken from the reply,
// and the full user from "/auth/me" follows in the background. Both stages are checked, each with
// its own user.
void AuthProviderTest::verifyOtpBodyAndProvisionalUser() {
  env->startSignedOut();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json(signInReply()));
  const Json me = {{"id", 17}, {"full_name", "Dr. Asha Rao"}, {"system_role", "clinic_user"}, {"email", "a@b.in"}};
  // The delay keeps the full user away long enough for the provisional one to be examined. With an
  // immediate answer the checks right after the task could already meet the final user.
  env->server.on("GET", "/auth/me", FakeReply::json(me).after(200));
  Notifications notes(env->auth());

  const auto result =
      runTask(env->auth().verifyLoginOtp(QStringLiteral(" dr.asha@clinic.in "), QStringLiteral("493817"), "doctor"));

  QVERIFY(result.ok());
  QVERIFY(*result.value);
  QCOMPARE(env->auth().status(), AuthStatus::authenticated);
  QVERIFY(!env->auth().isLoading());
  QCOMPARE(env->auth().error(), std::nullopt);
  // "id" and "user_id" both come from the reply's "user_id", here 17. The remaining keys are a
  // fixed selection in a fixed order, which keeps tokens and unknown members out of the user.
  QCOMPARE(dumped(env->auth().user()),
           QByteArray(R"({"id":17,"user_id":17,"full_name":"Asha Rao","phone_number":"9876543210","staff_id":"ST-9",)"
                      R"("system_role":"doctor","doctor_stream":"homeopathy"})"));
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), QStringLiteral("acc-1"));
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), QStringLiteral("ref-1"));

  const auto verify = env->server.requests("POST", "/auth/login/verify-otp");
  QCOMPARE(verify.size(), 1);
  // The e-mail goes out trimmed, and the code is sent as text under its own key in place of the
  // password.
  QCOMPARE(verify.first().body,
           QByteArray(R"({"email":"dr.asha@clinic.in","code":"493817","doctor_stream":null,"portal":"doctor",)"
                      R"("device_id":"1700000000000000-abcdefghi","device_label":"This device"})"));
  QVERIFY(!verify.first().hasHeader("authorization"));

  // The full user replaces the provisional one as soon as it arrives.
  QVERIFY(waitUntil([&] { return json::str(env->auth().user(), "full_name") == QStringLiteral("Dr. Asha Rao"); }));
  QCOMPARE(dumped(env->auth().user()), dumped(me));
  QCOMPARE(env->server.requests("GET", "/auth/me").first().header("authorization"), QByteArray("Bearer acc-1"));
  // True and false come from the verification itself; the second false is the notification for the
  // full user, which arrives without loading being raised again. This can be checked only after
  // the wait above.
  QCOMPARE(notes.loading, QList<bool>({true, false, false}));
  QCOMPARE(notes.statuses.last(), AuthStatus::authenticated);
}

// Keys missing from the reply appear as null in the provisional user instead of being left out, so
// readers find the same set of keys each time. The role is the exception: it falls back to
// "clinic_user".
void AuthProviderTest::provisionalUserDefaultsRoleAndKeepsMissingKeys() {
  const Json reply = {{"access_token", "a"}, {"user_id", "u-5"}, {"full_name", "Meena"}};
  QCOMPARE(dumped(AuthProvider::provisionalUser(reply)),
           QByteArray(R"({"id":"u-5","user_id":"u-5","full_name":"Meena","phone_number":null,"staff_id":null,)"
                      R"("system_role":"clinic_user","doctor_stream":null})"));

  // Through a real sign-in: "/auth/me" decides the role afterwards.
  env->startSignedOut();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json(reply));
  // Again delayed, so the default role can be seen before "customer" replaces it.
  env->server.on("GET", "/auth/me", FakeReply::json({{"id", "u-5"}, {"system_role", "customer"}}).after(100));
  QVERIFY(*runTask(env->auth().verifyLoginOtp(QStringLiteral("m@x.in"), QStringLiteral("111111"), "patient")).value);
  QCOMPARE(env->auth().systemRole(), QStringLiteral("clinic_user"));
  QVERIFY(waitUntil([&] { return env->auth().systemRole() == QStringLiteral("customer"); }));
}

// Passing QString() gives a portal that is present but empty, which is treated like no portal. The
// code "000111" must stay a string, or its leading zeros would be lost.
void AuthProviderTest::verifyOtpOmitsEmptyPortalAndStoresEmptyRefreshToken() {
  env->startSignedOut();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json({{"access_token", "acc-2"}, {"user_id", 1}}));
  env->server.on("GET", "/auth/me", FakeReply::json({{"id", 1}}));

  QVERIFY(*runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("000111"), QString())).value);

  QCOMPARE(env->server.requests("POST", "/auth/login/verify-otp").first().body,
           QByteArray(R"({"email":"a@b.in","code":"000111","doctor_stream":null,)"
                      R"("device_id":"1700000000000000-abcdefghi","device_label":"This device"})"));
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), QStringLiteral("acc-2"));
  // The reply had no refresh token, and an empty string is stored for it. A missing key would make
  // the helper return nullopt and fail this comparison.
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), QString());
}

// A successful HTTP status is not enough: without "access_token" the sign-in fails, nothing is
// stored and the full user is not requested. The error must be non-empty, but its wording is not
// fixed here.
void AuthProviderTest::verifyOtpWithoutAccessTokenFails() {
  env->startSignedOut();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json({{"user_id", 3}, {"message", "ok"}}));

  const auto result = runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("123456"), "patient"));

  QVERIFY(result.ok());
  QVERIFY(!*result.value);
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().error().has_value());
  QVERIFY(!env->auth().error()->isEmpty());
  QVERIFY(!env->auth().isLoading());
  QVERIFY(env->auth().user().is_null());
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(env->server.count("GET", "/auth/me"), 0);
}

void AuthProviderTest::verifyOtpFailureKeepsStatus() {
  // A session that expired earlier: a failed code leaves both the status and the flag alone.
  env->signInAs({{"id", 1}});
  // Raises the expired flag, so the test can tell "left alone" from "never set".
  env->auth().handleSessionExpired();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json({{"detail", "Invalid or expired code"}}, 400));
  Notifications notes(env->auth());

  const auto result = runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("999999"), "doctor"));

  QVERIFY(!*result.value);
  QCOMPARE(env->auth().error(), std::optional<QString>(QStringLiteral("Invalid or expired code")));
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().sessionExpired());
  QCOMPARE(notes.loading, QList<bool>({true, false}));

  // A successful sign-in leaves the flag unchanged too.
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json(signInReply()));
  QVERIFY(*runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("123456"), "doctor")).value);
  QCOMPARE(env->auth().status(), AuthStatus::authenticated);
  QVERIFY(env->auth().sessionExpired());
}

// The opposite of registration: once the code has been accepted, a failing "/auth/me" neither ends
// the session nor shows an error, and the provisional user stays.
void AuthProviderTest::failedFullUserLoadKeepsProvisionalUser() {
  env->startSignedOut();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json(signInReply()));
  env->server.on("GET", "/auth/me", FakeReply::raw(500, "{}"));

  QVERIFY(*runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("123456"), "doctor")).value);
  // The background request must have been made and answered before the checks. Without these two
  // waits they could pass merely because the failure had not arrived yet.
  QVERIFY(waitUntil([&] { return env->server.count("GET", "/auth/me") == 1; }));
  QVERIFY(env->waitForReplies());

  QCOMPARE(env->auth().status(), AuthStatus::authenticated);
  QCOMPARE(json::str(env->auth().user(), "full_name"), QStringLiteral("Asha Rao"));
  QCOMPARE(env->auth().error(), std::nullopt);
}

// The reply with the full user is held back until after logout. It belongs to a session that no
// longer exists, so applying it would bring back a user in a signed-out provider.
void AuthProviderTest::lateFullUserAfterLogoutIsIgnored() {
  env->startSignedOut();
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json(signInReply()));
  env->server.on("GET", "/auth/me", FakeReply::json({{"id", 17}, {"full_name", "Late"}}).after(600));
  env->server.on("POST", "/auth/logout-all", FakeReply::empty(204));

  QVERIFY(*runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), QStringLiteral("123456"), "doctor")).value);
  QVERIFY(runTask(env->auth().logout()).ok());
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);

  // Waits past the delayed reply, as the checks below prove something only when it has had its
  // chance to do harm.
  QVERIFY(waitUntil([&] { return env->server.count("GET", "/auth/me") == 1; }));
  QVERIFY(env->waitForReplies());
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().user().is_null());
  // "Patient" is the name given when there is no user at all.
  QCOMPARE(env->auth().userName(), QStringLiteral("Patient"));
}

// ---------------------------------------------------------------------------------------------
// Registration

void AuthProviderTest::registrationBody_data() {
  QTest::addColumn<QString>("referral");
  QTest::addColumn<bool>("allOptionals");
  QTest::addColumn<QByteArray>("body");

  // Leaves the object open on purpose; each row closes it after adding its optional part.
  const QByteArray head = R"({"phone_number":"9876543210","password":"pw 1","full_name":"Asha Rao","system_role":"customer")";
  const QByteArray optionals =
      R"(,"email":"asha@x.in","date_of_birth":"1990-04-01","gender":"female","city":"Pune","state":"MH",)"
      R"("pincode":"411001","otp_code":"123456")";
  QTest::newRow("referral trimmed and upper case") << "  ab12cd " << true
                                                   << head + optionals + R"(,"referral_code":"AB12CD"})";
  QTest::newRow("blank referral left out") << "   " << true << head + optionals + "}";
  QTest::newRow("empty optionals left out") << "" << false << head + "}";
  QTest::newRow("only referral") << "x9" << false << head + R"(,"referral_code":"X9"})";
}

void AuthProviderTest::registrationBody() {
  QFETCH(QString, referral);
  QFETCH(bool, allOptionals);
  QFETCH(QByteArray, body);
  env->startSignedOut();
  env->server.on("POST", "/auth/register", FakeReply::json({{"access_token", "acc-r"}, {"refresh_token", "ref-r"}}));
  const Json me = {{"id", 99}, {"full_name", "Asha Rao"}, {"system_role", "customer"}};
  env->server.on("GET", "/auth/me", FakeReply::json(me));

  RegistrationInput input;
  input.phoneNumber = QStringLiteral("9876543210");
  input.password = QStringLiteral("pw 1");
  input.fullName = QStringLiteral("Asha Rao");
  input.referralCode = referral;
  // In the other rows these fields keep their initial state, which must lead to no key in the
  // body.
  if (allOptionals) {
    input.email = QStringLiteral("asha@x.in");
    input.dateOfBirth = QStringLiteral("1990-04-01");
    input.gender = QStringLiteral("female");
    input.city = QStringLiteral("Pune");
    input.state = QStringLiteral("MH");
    input.pincode = QStringLiteral("411001");
    input.otpCode = QStringLiteral("123456");
  }
  Notifications notes(env->auth());

  const auto result = runTask(env->auth().registerPatient(input));

  QVERIFY(result.ok());
  QVERIFY(*result.value);
  const auto sent = env->server.requests("POST", "/auth/register");
  QCOMPARE(sent.size(), 1);
  QCOMPARE(sent.first().body, body);
  QVERIFY(!sent.first().hasHeader("authorization"));
  QCOMPARE(env->auth().status(), AuthStatus::authenticated);
  // Unlike code verification, registration waits for "/auth/me" before it finishes. The full user
  // is there at once, and the loading list below has no third entry from a later update.
  QCOMPARE(dumped(env->auth().user()), dumped(me));
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), QStringLiteral("acc-r"));
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), QStringLiteral("ref-r"));
  // The new token has to be in place before the user is requested, because that request already
  // carries it.
  QCOMPARE(env->server.requests("GET", "/auth/me").first().header("authorization"), QByteArray("Bearer acc-r"));
  QCOMPARE(notes.loading, QList<bool>({true, false}));
}

// Registration has no provisional user to fall back on, so a failing "/auth/me" makes the whole
// call fail even though the account request was accepted. The error shown is the one from the user
// request.
void AuthProviderTest::registrationFailsWhenUserCannotBeLoaded() {
  env->startSignedOut();
  env->server.on("POST", "/auth/register", FakeReply::json({{"access_token", "acc-r"}}));
  env->server.on("GET", "/auth/me", FakeReply::json({{"detail", "User lookup failed"}}, 500));
  RegistrationInput input;
  input.phoneNumber = QStringLiteral("9876543210");
  input.password = QStringLiteral("pw");
  input.fullName = QStringLiteral("Asha");

  const auto result = runTask(env->auth().registerPatient(input));

  QVERIFY(result.ok());
  QVERIFY(!*result.value);
  QCOMPARE(env->auth().error(), std::optional<QString>(QStringLiteral("User lookup failed")));
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(!env->auth().isLoading());
  QVERIFY(env->auth().user().is_null());
}

void AuthProviderTest::registrationRefusedSetsError() {
  env->startSignedOut();
  env->server.on("POST", "/auth/register", FakeReply::json({{"detail", "Phone number already registered"}}, 409));
  RegistrationInput input;
  input.phoneNumber = QStringLiteral("9876543210");
  input.password = QStringLiteral("pw");
  input.fullName = QStringLiteral("Asha");

  const auto result = runTask(env->auth().registerPatient(input));

  QVERIFY(!*result.value);
  QCOMPARE(env->auth().error(), std::optional<QString>(QStringLiteral("Phone number already registered")));
  // A refusal ends the attempt at once; the user is not requested without a token from the reply.
  QCOMPARE(env->server.count("GET", "/auth/me"), 0);
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
}

// ---------------------------------------------------------------------------------------------
// Ending the session

void AuthProviderTest::logoutTellsServerAndClearsTokens() {
  env->signInAs({{"id", 1}, {"full_name", "Asha"}});
  // Ends a first session as expired and then starts another, so the flag has been raised once
  // before logout is expected to leave it down.
  env->auth().handleSessionExpired();
  env->signInAs({{"id", 1}, {"full_name", "Asha"}});
  env->server.on("POST", "/auth/logout-all", FakeReply::json({{"ok", true}}));
  Notifications notes(env->auth());

  QVERIFY(runTask(env->auth().logout()).ok());

  const auto sent = env->server.requests("POST", "/auth/logout-all");
  QCOMPARE(sent.size(), 1);
  QCOMPARE(sent.first().body, QByteArray("{}"));
  // The request still carries the session's token, so the token has to be read before the store is
  // cleared.
  QCOMPARE(sent.first().header("authorization"), QByteArray("Bearer test-access-token"));
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(!env->auth().sessionExpired());
  QVERIFY(env->auth().user().is_null());
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kDeviceIdKey), kDeviceId);
  QCOMPARE(notes.statuses, QList<AuthStatus>{AuthStatus::unauthenticated});
}

// Logout must work offline: telling the server is only an attempt, and its failure neither fails
// the task nor keeps the tokens. The expired flag stays down, since the user chose to leave.
void AuthProviderTest::logoutWithServerUnreachableEndsSessionLocally() {
  env->signInAs({{"id", 1}});
  env->server.on("POST", "/auth/logout-all", FakeReply::drop());

  QVERIFY(runTask(env->auth().logout()).ok());

  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(!env->auth().sessionExpired());
  QVERIFY(env->auth().user().is_null());
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  // A write that may have reached the server is not sent again.
  QCOMPARE(env->server.count("POST", "/auth/logout-all"), 1);
}

void AuthProviderTest::handleSessionExpiredEndsSession() {
  env->signInAs({{"id", 1}, {"full_name", "Asha"}});
  Notifications notes(env->auth());

  // A plain call and not a task: status, flag and user have changed by the time it returns, which
  // the next three checks rely on.
  env->auth().handleSessionExpired();

  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().sessionExpired());
  QVERIFY(env->auth().user().is_null());
  // Clearing the store may finish after the call has returned, hence the wait. The refresh token
  // is then checked without another wait, so it must be gone by the time the access token is.
  QVERIFY(waitUntil([&] { return !stored(TokenStorage::kAccessTokenKey).has_value(); }));
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kDeviceIdKey), kDeviceId);
  QCOMPARE(notes.statuses, QList<AuthStatus>{AuthStatus::unauthenticated});

  // Running it again is harmless.
  env->auth().handleSessionExpired();
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
}

// Covers the path from any API request to the session: "/patients" answers 401, the refresh is
// refused too, and the provider is told that the session has expired. No method of the provider is
// called directly.
void AuthProviderTest::uncuredUnauthorizedReplyExpiresSession() {
  env->signInAs({{"id", 1}});
  env->server.on("GET", "/patients", FakeReply::json({{"detail", "Not authenticated"}}, 401));
  env->server.on("POST", "/auth/refresh", FakeReply::json({{"detail", "Expired"}}, 401));

  const auto result = runTask(env->api().get(QStringLiteral("/patients")));

  // The caller gets the error of its own request, "Not authenticated", and not the "Expired" of
  // the refresh behind it.
  QCOMPARE(errorText(result.error), QStringLiteral("Not authenticated"));
  QCOMPARE(env->auth().status(), AuthStatus::unauthenticated);
  QVERIFY(env->auth().sessionExpired());
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
}

void AuthProviderTest::refreshCurrentUser() {
  env->signInAs({{"id", 1}, {"full_name", "Old"}});
  env->server.on("GET", "/auth/me", FakeReply::json({{"id", 1}, {"full_name", "New"}}));
  QVERIFY(runTask(env->auth().refreshCurrentUser()).ok());
  QCOMPARE(env->auth().userName(), QStringLiteral("New"));

  // A failure changes nothing.
  env->server.on("GET", "/auth/me", FakeReply::raw(503, {}));
  // The task reports success although the server answered 503; the old user and the status are
  // simply kept. A failed refresh of the user is no reason to sign out.
  QVERIFY(runTask(env->auth().refreshCurrentUser()).ok());
  QCOMPARE(env->auth().userName(), QStringLiteral("New"));
  QCOMPARE(env->auth().status(), AuthStatus::authenticated);
}

// ---------------------------------------------------------------------------------------------
// Helpers

void AuthProviderTest::userName_data() {
  QTest::addColumn<Json>("user");
  QTest::addColumn<QString>("name");

  QTest::newRow("full name") << Json{{"full_name", "Asha Rao"}, {"name", "Other"}} << "Asha Rao";
  QTest::newRow("full name trimmed") << Json{{"full_name", "  Asha Rao \n"}} << "Asha Rao";
  QTest::newRow("name when full name absent") << Json{{"name", "Ravi"}} << "Ravi";
  QTest::newRow("name when full name null") << Json{{"full_name", nullptr}, {"name", "Ravi"}} << "Ravi";
  // Here "asha.rao123" loses its digits, the dot separates the words, and each word gets a
  // capital: "Asha Rao".
  QTest::newRow("empty full name, dotted e-mail with digits")
      << Json{{"full_name", ""}, {"email", "asha.rao123@example.com"}} << "Asha Rao";
  // An empty full name is present, so "name" is not consulted; with no e-mail either, the result
  // is "Patient".
  QTest::newRow("empty full name wins over name") << Json{{"full_name", ""}, {"name", "Ravi"}} << "Patient";
  QTest::newRow("empty name, no e-mail") << Json{{"full_name", ""}} << "Patient";
  QTest::newRow("no user") << Json() << "Patient";
  QTest::newRow("empty map") << Json::object() << "Patient";
  // Underscore and dot both separate words, and the rest of each word is put in lower case, so
  // JOHN becomes John.
  QTest::newRow("full name is an address") << Json{{"full_name", "JOHN_doe.smith@x.com"}} << "John Doe Smith";
  // "12345" holds no letters and yields no words, so the e-mail is used: "mary.k" gives "Mary K".
  QTest::newRow("address without words falls to e-mail")
      << Json{{"full_name", "12345@x.com"}, {"email", "mary.k@x.com"}} << "Mary K";
  QTest::newRow("address without words, no e-mail") << Json{{"full_name", "1.2_3@x.com"}} << "Patient";
  QTest::newRow("e-mail without at sign") << Json{{"email", "asha.rao"}} << "Patient";
  QTest::newRow("blank e-mail") << Json{{"email", "   "}} << "Patient";
  QTest::newRow("e-mail with empty local part") << Json{{"email", "@x.com"}} << "Patient";
  // The double underscore must not produce an empty word or a second blank.
  QTest::newRow("e-mail trimmed") << Json{{"email", "  ravi__kumar@x.com "}} << "Ravi Kumar";
  // The cut is at the first at sign: "a.b" remains from "a.b@c@d".
  QTest::newRow("only first at sign counts") << Json{{"full_name", "a.b@c@d"}} << "A B";
  // Changing case has to work on Unicode letters, as a byte-wise version would leave the first and
  // the fifth character wrong.
  QTest::newRow("non-ascii letters") << Json{{"full_name", QStringLiteral("\u00fcmit.\u00c7ELIK@x").toStdString()}}
                                     << QStringLiteral("\u00dcmit \u00c7elik");
  QTest::newRow("numeric name") << Json{{"full_name", 42}} << "42";
  // Without an at sign the text is not split, so the dots stay.
  QTest::newRow("dots inside a real name stay") << Json{{"full_name", "Dr. A. Rao"}} << "Dr. A. Rao";
}

void AuthProviderTest::userName() {
  QFETCH(Json, user);
  QFETCH(QString, name);
  QCOMPARE(AuthProvider::displayNameOf(user), name);
  // The static helper is checked for each row. A signed-in user has to be a map, so the row
  // without a user stops there.
  if (user.is_object()) {
    env->signInAs(user);
    QCOMPARE(env->auth().userName(), name);
  }
}

// The role text is returned as stored. The yes/no helpers split it at commas and compare the
// pieces exactly, blanks and case included, and "owner" satisfies both. The list trims its pieces
// and drops empty ones.
void AuthProviderTest::roleHelpers_data() {
  QTest::addColumn<Json>("roles");  // the clinic's "clinic_roles" value
  QTest::addColumn<QString>("roleText");
  QTest::addColumn<bool>("doctor");
  QTest::addColumn<bool>("receptionist");
  QTest::addColumn<QStringList>("list");

  QTest::newRow("bare comma") << Json("owner,doctor") << "owner,doctor" << true << true << QStringList{"owner", "doctor"};
  // The second piece is " receptionist" with its blank, so isReceptionist is false although the
  // trimmed list shows the role.
  QTest::newRow("blank after comma") << Json("doctor, receptionist") << "doctor, receptionist" << true << false
                                     << QStringList{"doctor", "receptionist"};
  QTest::newRow("receptionist first") << Json("receptionist, doctor") << "receptionist, doctor" << false << true
                                      << QStringList{"receptionist", "doctor"};
  QTest::newRow("owner alone") << Json("owner") << "owner" << true << true << QStringList{"owner"};
  QTest::newRow("blank before owner") << Json(" owner") << " owner" << false << false << QStringList{"owner"};
  QTest::newRow("medical staff") << Json("medical_staff") << "medical_staff" << false << false
                                 << QStringList{"medical_staff"};
  // The empty piece between the commas matches nothing and does not appear in the list.
  QTest::newRow("empty part") << Json("receptionist,,doctor") << "receptionist,,doctor" << true << true
                              << QStringList{"receptionist", "doctor"};
  QTest::newRow("case matters") << Json("Doctor") << "Doctor" << false << false << QStringList{"Doctor"};
  QTest::newRow("empty") << Json("") << "" << false << false << QStringList{};
  QTest::newRow("absent") << Json() << "" << false << false << QStringList{};
}

void AuthProviderTest::roleHelpers() {
  QFETCH(Json, roles);
  QFETCH(QString, roleText);
  QFETCH(bool, doctor);
  QFETCH(bool, receptionist);
  QFETCH(QStringList, list);
  // Another clinic holds "owner", so a helper that looked at the wrong clinic would answer true in
  // rows that expect false.
  Json clinicRoles = {{"other", "owner"}};
  // For the "absent" row the clinic gets no key at all, not a null value.
  if (!roles.is_null()) clinicRoles["c-1"] = roles;
  env->signInAs({{"id", 1}, {"clinic_roles", clinicRoles}});
  const AuthProvider& auth = env->auth();

  QCOMPARE(auth.roleForClinic(QStringLiteral("c-1")), roleText);
  QCOMPARE(auth.isDoctor(QStringLiteral("c-1")), doctor);
  QCOMPARE(auth.isReceptionist(QStringLiteral("c-1")), receptionist);
  QCOMPARE(auth.rolesForClinic(QStringLiteral("c-1")), list);
}

// Absent, null and empty all mean the same default, "clinic_user".
void AuthProviderTest::systemRole_data() {
  QTest::addColumn<Json>("user");
  QTest::addColumn<QString>("role");
  QTest::newRow("given") << Json{{"system_role", "super_admin"}} << "super_admin";
  QTest::newRow("absent") << Json{{"id", 1}} << "clinic_user";
  QTest::newRow("null") << Json{{"system_role", nullptr}} << "clinic_user";
  QTest::newRow("empty") << Json{{"system_role", ""}} << "clinic_user";
}

void AuthProviderTest::systemRole() {
  QFETCH(Json, user);
  QFETCH(QString, role);
  QCOMPARE(env->auth().systemRole(), QStringLiteral("clinic_user"));  // no user yet
  env->signInAs(user);
  QCOMPARE(env->auth().systemRole(), role);
  // These users have no "clinic_roles" member; the helpers must cope with that and answer "no
  // roles".
  QVERIFY(env->auth().rolesForClinic(QStringLiteral("c-1")).isEmpty());
  QVERIFY(!env->auth().isDoctor(QStringLiteral("c-1")));
}

// ---------------------------------------------------------------------------------------------
// Secrets

void AuthProviderTest::noSecretIsLogged() {
  const QString password = QStringLiteral("S3cret-Passw0rd!");
  const QString code = QStringLiteral("493817");
  // "Bearer" is in the list to catch a logged authorization header, even one with a token not
  // named here.
  const QStringList secrets = {password, code, "acc-TOKEN-1", "ref-TOKEN-1", "acc-TOKEN-2", "ref-TOKEN-2", "Bearer"};

  // Debug output is switched on for all categories first, as a filtered message would never reach
  // the capture.
  QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
  LogCapture log;
  qDebug("capture check");  // proves the handler sees messages

  env->startSignedOut();
  env->server.on("POST", "/auth/login/request-otp", FakeReply::json({{"message", "sent"}}));
  env->server.on("POST", "/auth/login/verify-otp",
                 FakeReply::json({{"access_token", "acc-TOKEN-1"}, {"refresh_token", "ref-TOKEN-1"}, {"user_id", 5}}));
  env->server.on("GET", "/auth/me", FakeReply::json({{"id", 5}, {"full_name", "Asha"}}));
  env->server.on("GET", "/patients", [](const RecordedRequest& request) {
    // Accepts only the second token. The first call with "acc-TOKEN-1" gets 401, the refresh
    // stores "acc-TOKEN-2", and the repeated request succeeds, so one get() exercises the whole
    // refresh path.
    if (request.header("authorization") != "Bearer acc-TOKEN-2") return FakeReply::json({{"detail", "Expired"}}, 401);
    return FakeReply::json(Json::array());
  });
  env->server.on("POST", "/auth/refresh",
                 FakeReply::json({{"access_token", "acc-TOKEN-2"}, {"refresh_token", "ref-TOKEN-2"}}));
  env->server.on("POST", "/auth/logout-all", FakeReply::drop());

  QVERIFY(*runTask(env->auth().requestLoginOtp(QStringLiteral("a@b.in"), password, QStringLiteral("doctor"))).value);
  QVERIFY(*runTask(env->auth().verifyLoginOtp(QStringLiteral("a@b.in"), code, QStringLiteral("doctor"))).value);
  QVERIFY(waitUntil([&] { return env->server.count("GET", "/auth/me") == 1; }));
  QVERIFY(runTask(env->api().get(QStringLiteral("/patients"))).ok());
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), QStringLiteral("acc-TOKEN-2"));

  // A refused refresh, a failed start-up check and an offline logout log nothing secret either.
  env->server.on("POST", "/auth/refresh", FakeReply::json({{"detail", "ref-TOKEN-2 revoked"}}, 401));
  // Now no token is accepted, so the refresh is tried again and refused. Its error text contains a
  // token, which shows whether server messages are copied into the log.
  env->server.on("GET", "/patients", FakeReply::json({{"detail", "Expired"}}, 401));
  QVERIFY(!runTask(env->api().get(QStringLiteral("/patients"))).ok());
  // The refused refresh ended the session and removed the tokens. One is put back so that the
  // start-up check has something to confirm and really contacts the server.
  env->secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("acc-TOKEN-1"));
  env->server.on("GET", "/auth/me", FakeReply::drop());
  QVERIFY(runTask(env->auth().checkExistingSession()).ok());
  QVERIFY(runTask(env->auth().logout()).ok());
  // Replies still under way could log something, so they have to be finished before the messages
  // are searched.
  QVERIFY(env->waitForReplies());

  // The filter rules apply to the whole process and would otherwise carry over into later tests.
  QLoggingCategory::setFilterRules(QString());
  // If the handler had caught nothing, the search below would pass without proving anything; this
  // line rules that out.
  QVERIFY(log.messages.contains(QStringLiteral("default: capture check")));
  for (const QString& message : log.messages) {
    for (const QString& secret : secrets) {
      // Case is ignored, so "bearer" in lower case is found as well.
      QVERIFY2(!message.contains(secret, Qt::CaseInsensitive), qPrintable(QStringLiteral("logged: ") + message));
    }
  }
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the definition.
QTEST_MAIN(AuthProviderTest)
#include "auth_provider_test.moc"
