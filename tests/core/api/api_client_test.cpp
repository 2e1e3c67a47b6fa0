/*
 * Drives ApiClient over real loopback connections and checks what callers get back and what goes
 * out on the wire. A test puts tokens straight into the secret store, tells the fake server how to
 * answer, runs one or more requests to their end and then reads three witnesses: the result, the
 * server's record of requests, and the store together with expiredCount. The counts matter as much
 * as the results, since much of the client's contract is about when a request may be sent again:
 * after a dropped connection, after a 401, or not at all.
 */
#include "core/api/api_client.h"
#include "core/storage/token_storage.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The tokens most tests start with. Several checks spell the header out as "Bearer old-access", so
// a change here must be made there too.
const QString kAccess = QStringLiteral("old-access");
const QString kRefresh = QStringLiteral("old-refresh");

// Comparing the serialised text also checks key order and the way numbers are written.
QByteArray dumped(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// Runs two requests side by side and waits for both.
template<typename A, typename B>
QCoro::Task<std::pair<AsyncResult<A>, AsyncResult<B>>> together(QCoro::Task<A> first, QCoro::Task<B> second) {
  // QCoro tasks start running when they are created, so both requests are already under way before
  // the first co_await below. attempt() turns a thrown error into part of the result; without it,
  // a failure of the first request would leave this coroutine before the second one's outcome was
  // collected.
  auto a = attempt(std::move(first));
  auto b = attempt(std::move(second));
  auto ra = co_await std::move(a);
  auto rb = co_await std::move(b);
  co_return std::pair{std::move(ra), std::move(rb)};
}

// A port on the loopback interface where nothing listens.
// A loopback port that refuses connections for as long as the returned socket lives: bound but
// not listening. A port merely found free could be taken meanwhile by a test running beside this
// one, whose server would then answer.
std::unique_ptr<QTcpSocket> closedPort() {
  auto holder = std::make_unique<QTcpSocket>();
  // Port 0 lets the system pick a free port; the caller reads it from localPort(). Going on
  // without a port would make the test meaningless, so the whole run is aborted.
  if (!holder->bind(QHostAddress::LocalHost, 0)) qFatal("No free loopback port.");
  return holder;
}

// The server answers 401 until the request carries the given token.
FakeApiServer::Handler needsToken(const QString& token, Json body) {
  // Token and body are captured by value because the server keeps the handler long after this call
  // has returned. The answer depends on the header alone, so one handler serves both the refused
  // first try and the repeat after a refresh.
  return [token, body](const RecordedRequest& request) {
    if (request.header("authorization") != "Bearer " + token.toUtf8()) {
      return FakeReply::json({{"detail", "Not authenticated"}}, 401);
    }
    return FakeReply::json(body);
  };
}

// The explicit length 17 is the whole text: 9 bytes for the first line and 8 for the second, line
// breaks included. These three samples are the openings of files, enough for the client to tell
// the media type from the content.
QByteArray pdfBytes() { return QByteArray("%PDF-1.7\n%binary\n", 17); }
QByteArray jpegBytes() { return QByteArray::fromHex("ffd8ffe000104a464946"); }
QByteArray pngBytes() { return QByteArray::fromHex("89504e470d0a1a0a0000"); }

}  // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the slot of the
// same name. init() and cleanup() run around every row, so no row sees tokens, routes or recorded
// requests of another.
class ApiClientTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();

  // Transient retry
  void getRetriesDroppedConnectionAfterRealWaits();
  void thirdDroppedAttemptReachesCaller_data();
  void thirdDroppedAttemptReachesCaller();
  void writeDroppedAfterSendingIsNotRepeated_data();
  void writeDroppedAfterSendingIsNotRepeated();
  void writeToClosedPortIsTriedThreeTimes_data();
  void writeToClosedPortIsTriedThreeTimes();
  void replacingPoolKeepsRunningRequests();
  void destroyingTheClientEndsRequestsInFlight();

  // Idle time-out
  void silentServerFailsAfterTheIdleTimeOut_data();
  void silentServerFailsAfterTheIdleTimeOut();
  void slowAnswerWithinTheIdleTimeOutArrives();

  // Replies
  void errorReplyIsNotRetried_data();
  void errorReplyIsNotRetried();
  void emptyReplyGivesNull_data();
  void emptyReplyGivesNull();
  void successBodyIsDecoded_data();
  void successBodyIsDecoded();
  void nonJsonSuccessIsFormatError();
  void writeAnsweredWithoutJson_data();
  void writeAnsweredWithoutJson();
  void replyKeepsKeyOrder();
  void getBytesReturnsBodyOrFails();

  // Headers, paths, origins
  void jsonVerbHeaders_data();
  void jsonVerbHeaders();
  void requestBodiesAreJson();
  void pathWithoutSlashIsRejected_data();
  void pathWithoutSlashIsRejected();
  void redirectIsAnErrorAndNotFollowed();

  // Session retry
  void concurrent401sShareOneRefresh();
  void missingRefreshTokenEndsSessionWithoutRequest();
  void refreshReplies_data();
  void refreshReplies();
  void stillUnauthorizedAfterRefreshEndsSession();
  void unauthenticated401DoesNotRefresh();

  // Uploads
  void uploadMediaTypeAndFileName_data();
  void uploadMediaTypeAndFileName();
  void uploadWithoutFileSendsFieldsOnly();
  void multiUploadSendsDescribedFilesInOrder();
  void multiUploadSendsTokenOnlyWhenAuth();
  void multiUpload401IsPlainError();
  void upload401TwiceEndsSession();
  void upload401ThenRefreshSucceeds();

private:
  void storeTokens(const QString& access, const std::optional<QString>& refresh);
  std::optional<QString> stored(const QString& key) const;

  // Owns the server, the secret store and the client under test; null between tests.
  std::unique_ptr<TestServices> env;
  // Calls of the session-expired callback in the current row. A session that ends must bring
  // exactly 1, and a request that is cured or has nothing to do with the session 0.
  int expiredCount = 0;
};

// The names are labels for the branches of the test rather than HTTP methods: UPLOAD goes out as a
// POST, and REFRESH is a GET whose 401 makes the client call the refresh route.
void ApiClientTest::silentServerFailsAfterTheIdleTimeOut_data() {
  QTest::addColumn<QByteArray>("method");
  QTest::newRow("GET") << QByteArray("GET");
  QTest::newRow("POST") << QByteArray("POST");
  QTest::newRow("upload") << QByteArray("UPLOAD");
  QTest::newRow("token refresh") << QByteArray("REFRESH");
}

void ApiClientTest::silentServerFailsAfterTheIdleTimeOut() {
  QFETCH(QByteArray, method);
  // Must be set before the request starts and be far shorter than the server's silence, so that
  // only the client's own limit can end the wait.
  env->api().setIdleTimeout(300ms);
  // The server takes the request and says nothing for ten minutes.
  const FakeReply never = FakeReply::json({{"late", true}}).after(600000);
  env->server.on("GET", "/slow", never);
  env->server.on("POST", "/slow", never);
  env->server.on("POST", "/auth/refresh", never);
  // This route answers at once. The silence in the REFRESH row comes from /auth/refresh, which the
  // client calls because of this 401.
  env->server.on("GET", "/refused", FakeReply::json({{"detail", "Expired"}}, 401));
  storeTokens(kAccess, kRefresh);

  QElapsedTimer clock;
  clock.start();
  std::exception_ptr error;
  if (method == "GET") error = runTask(env->api().get(QStringLiteral("/slow"))).error;
  if (method == "POST") error = runTask(env->api().post(QStringLiteral("/slow"), Json{{"n", 1}})).error;
  if (method == "UPLOAD") {
    error = runTask(env->api().postMultipart(QStringLiteral("/slow"), {{QStringLiteral("a"), QStringLiteral("1")}})).error;
  }
  if (method == "REFRESH") error = runTask(env->api().get(QStringLiteral("/refused"))).error;
  const qint64 waited = clock.elapsed();  // a coarse timer may fire up to 5 % early

  if (method == "REFRESH") {
    // A refresh that never answers cannot cure the 401: the session ends instead of hanging.
    QCOMPARE(errorText(error), QStringLiteral("Expired"));
    QCOMPARE(env->server.count("POST", "/auth/refresh"), 1);
    // The caller sees the text of the first 401 and not a time-out, and the session is reported as
    // ended once.
    QCOMPARE(expiredCount, 1);
    return;
  }
  const auto failure = errorAs<NetworkError>(error);
  QVERIFY2(failure, qPrintable(errorText(error)));
  QCOMPARE(failure->text(), QString::fromLatin1(ApiClient::kIdleTimeoutText));
  // The limit is 300 ms, and 5 % early would be 285, so 250 leaves some room. The upper bound
  // shows that the request did not wait anywhere near the ten minutes of the server.
  QVERIFY2(waited >= 250 && waited < 3000, qPrintable(QString::number(waited)));
  // Neither a read nor a write is sent again after the server had it.
  QCOMPARE(env->server.count(method == "GET" ? "GET" : "POST", "/slow"), 1);
}

void ApiClientTest::slowAnswerWithinTheIdleTimeOutArrives() {
  // The answer takes 300 ms, less than a third of the limit, so a slow machine does not turn a
  // good reply into a time-out.
  env->api().setIdleTimeout(1000ms);
  env->server.on("GET", "/slow", FakeReply::json({{"ok", true}}).after(300));
  env->server.on("POST", "/slow", FakeReply::json({{"ok", true}}).after(300));
  const auto read = runTask(env->api().get(QStringLiteral("/slow")));
  QVERIFY2(read.ok(), qPrintable(errorText(read.error)));
  const auto write = runTask(env->api().post(QStringLiteral("/slow"), Json::object()));
  QVERIFY2(write.ok(), qPrintable(errorText(write.error)));
  QCOMPARE(json::isTrue(*write.value, "ok"), true);
}

void ApiClientTest::init() {
  // Fresh services give each row an empty store and a server without routes. The counter is
  // cleared by hand because the test object itself lives through all the rows.
  env = std::make_unique<TestServices>();
  expiredCount = 0;
  env->api().setOnSessionExpired([this] { ++expiredCount; });
}

// Ends the client and the server now, together with replies still being held back, instead of
// letting them run on into the next test.
void ApiClientTest::cleanup() { env.reset(); }

void ApiClientTest::storeTokens(const QString& access, const std::optional<QString>& refresh) {
  // Writes to the store directly, past the client and TokenStorage. Without a refresh value the
  // key stays absent, which is a different case from an empty string; refreshReplies() has a row
  // for the latter.
  env->secrets->set(TokenStorage::kAccessTokenKey, access);
  if (refresh) env->secrets->set(TokenStorage::kRefreshTokenKey, *refresh);
}

std::optional<QString> ApiClientTest::stored(const QString& key) const {
  const auto& values = env->secrets->values();
  // An absent key gives nullopt and not an empty string, so a test can tell a token that was
  // removed from one that was overwritten with nothing.
  if (!values.contains(key)) return std::nullopt;
  return values.value(key);
}

// ---------------------------------------------------------------------------------------------
// Transient retry

void ApiClientTest::destroyingTheClientEndsRequestsInFlight() {
  // A request still waiting when the application shuts down must not leave its caller suspended
  // for ever (and its coroutine frames leaked): it fails as cancelled.
  env->server.on("GET", "/slow", FakeReply::json("late").after(5000));
  // A client of its own is needed here, since it must die while the server stays up. Store and
  // tokens are declared before the client because it refers to them and they have to outlive it.
  MemorySecretStore secrets;
  TokenStorage tokens(secrets);
  auto client = std::make_unique<ApiClient>(tokens, env->server.baseUrl());
  std::optional<AsyncResult<Json>> outcome;
  // The lambda captures nothing and takes what it needs as parameters. It is a temporary that is
  // gone at the end of this statement, while the coroutine is still suspended; captured values
  // would go with it, but parameters live in the coroutine frame. The returned task is dropped on
  // purpose: the coroutine carries on and leaves its result in outcome.
  [](ApiClient& api, std::optional<AsyncResult<Json>>& out) -> QCoro::Task<void> {
    out = co_await attempt(api.get(QStringLiteral("/slow")));
  }(*client, outcome);
  // Only once the server has seen the request is it truly in flight. Destroying the client earlier
  // would test a request that had not left yet.
  QVERIFY(waitUntil([this] { return env->server.count("GET", "/slow") == 1; }));
  QVERIFY(!outcome);

  client.reset();
  // The reply is due after 5000 ms, so an outcome within 1000 ms can come only from the client's
  // destruction.
  QVERIFY(waitUntil([&outcome] { return outcome.has_value(); }, 1000));
  QVERIFY(!outcome->ok());
}

void ApiClientTest::getRetriesDroppedConnectionAfterRealWaits() {
  env->api().setRetryDelays(250ms, 500ms);
  // Qt's HTTP stack quietly sends a request once more when the connection closes before any
  // reply byte, so each failed attempt of the client reaches the server twice.
  int seen = 0;
  env->server.on("GET", "/records", [&seen](const RecordedRequest&) {
    // The trace is: requests 1 and 2 are the first attempt, then a wait of 250 ms; 3 and 4 are the
    // second, then 500 ms; request 5 is the third attempt and is answered.
    return ++seen <= 4 ? FakeReply::drop() : FakeReply::json({{"ok", true}});
  });

  QElapsedTimer timer;
  timer.start();
  const auto result = runTask(env->api().get(QStringLiteral("/records")));
  const qint64 elapsed = timer.elapsed();

  QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
  QCOMPARE(dumped(*result.value), QByteArray(R"({"ok":true})"));
  QCOMPARE(seen, 5);
  // The two waits add up to 250 + 500 = 750 ms. A client that retried at once would get the same
  // reply but fail here.
  QVERIFY2(elapsed >= 750, qPrintable(QString::number(elapsed)));
}

void ApiClientTest::thirdDroppedAttemptReachesCaller_data() {
  QTest::addColumn<bool>("bytes");
  QTest::newRow("get") << false;
  QTest::newRow("getBytes") << true;
}

void ApiClientTest::thirdDroppedAttemptReachesCaller() {
  QFETCH(bool, bytes);
  // The route drops every request, so the retries run out. The caller must then get the last
  // network error with its own code, whether it asked for JSON or for bytes.
  env->server.on("GET", "/records", FakeReply::drop());

  std::exception_ptr error;
  if (bytes) {
    error = runTask(env->api().getBytes(QStringLiteral("/records"))).error;
  } else {
    error = runTask(env->api().get(QStringLiteral("/records"))).error;
  }

  const auto network = errorAs<NetworkError>(error);
  QVERIFY2(network, qPrintable(errorText(error)));
  QCOMPARE(network->code(), int(QNetworkReply::RemoteHostClosedError));
  QVERIFY(!network->text().isEmpty());
  // Three attempts of the client, each sent twice by the HTTP stack.
  QCOMPARE(env->server.count("GET", "/records"), 6);
}

void ApiClientTest::writeDroppedAfterSendingIsNotRepeated_data() {
  // Every kind of write is listed because each has its own call on the client, and a repeat of any
  // of them could make the server apply a change twice.
  QTest::addColumn<QByteArray>("method");
  QTest::newRow("post") << QByteArray("POST");
  QTest::newRow("post without body") << QByteArray("POST-EMPTY");
  QTest::newRow("put") << QByteArray("PUT");
  QTest::newRow("patch") << QByteArray("PATCH");
  QTest::newRow("delete") << QByteArray("DELETE");
  QTest::newRow("upload") << QByteArray("UPLOAD");
  QTest::newRow("multi upload") << QByteArray("UPLOAD-MULTI");
}

void ApiClientTest::writeDroppedAfterSendingIsNotRepeated() {
  QFETCH(QByteArray, method);
  storeTokens(kAccess, kRefresh);
  // Turns the label into the method seen by the server: both uploads become POST, and "POST-EMPTY"
  // is cut at the hyphen to "POST". The route must be registered under that name or it would not
  // match.
  const QByteArray wireMethod = method.startsWith("UPLOAD") ? QByteArray("POST") : method.split('-').first();
  env->server.on(wireMethod, "/orders", FakeReply::drop());
  ApiClient& api = env->api();
  const Json body = {{"item", "a"}};
  const QString path = QStringLiteral("/orders");
  const MultipartFile file{QByteArray("data"), QStringLiteral("a.png"), QStringLiteral("file"), {}};

  std::exception_ptr error;
  if (method == "POST") error = runTask(api.post(path, body)).error;
  if (method == "POST-EMPTY") error = runTask(api.post(path)).error;
  if (method == "PUT") error = runTask(api.put(path, body)).error;
  if (method == "PATCH") error = runTask(api.patch(path, body)).error;
  if (method == "DELETE") error = runTask(api.del(path)).error;
  if (method == "UPLOAD") error = runTask(api.postMultipart(path, {{"k", "v"}}, file)).error;
  if (method == "UPLOAD-MULTI") error = runTask(api.postMultipartMulti(path, {{"k", "v"}}, {file})).error;

  const auto network = errorAs<NetworkError>(error);
  QVERIFY2(network, qPrintable(errorText(error)));
  QCOMPARE(network->code(), int(QNetworkReply::RemoteHostClosedError));
  QCOMPARE(network->text(), QStringLiteral("The connection to the server was lost. Please try again."));
  // The server had the request and may have acted on it, so the outcome is unknown to the client.
  // That is why this flag is false and the count below stays at 1, where a dropped GET would have
  // been tried again.
  QVERIFY(!network->failedBeforeSending());
  QCOMPARE(env->server.count(wireMethod, "/orders"), 1);
  QCOMPARE(expiredCount, 0);
}

void ApiClientTest::writeToClosedPortIsTriedThreeTimes_data() {
  QTest::addColumn<QByteArray>("method");
  QTest::newRow("post") << QByteArray("POST");
  QTest::newRow("delete") << QByteArray("DELETE");
  QTest::newRow("upload") << QByteArray("UPLOAD");
}

void ApiClientTest::writeToClosedPortIsTriedThreeTimes() {
  QFETCH(QByteArray, method);
  TokenStorage& tokens = env->tokens();
  // Has to live until the end of the test: once the socket is gone, another process may take the
  // port and answer.
  const std::unique_ptr<QTcpSocket> closed = closedPort();
  ApiClient api(tokens, QStringLiteral("http://127.0.0.1:%1").arg(closed->localPort()));
  // Nothing can be counted on a closed port, so the waits tell how often it was tried: a
  // second and a third attempt each come after their own wait.
  api.setRetryDelays(150ms, 300ms);
  const QString path = QStringLiteral("/orders");

  QElapsedTimer timer;
  timer.start();
  std::exception_ptr error;
  if (method == "POST") error = runTask(api.post(path, Json{{"a", 1}})).error;
  if (method == "DELETE") error = runTask(api.del(path)).error;
  if (method == "UPLOAD") {
    error = runTask(api.postMultipart(path, {}, MultipartFile{QByteArray("x"), "a.pdf", "file", {}})).error;
  }
  const qint64 elapsed = timer.elapsed();

  const auto network = errorAs<NetworkError>(error);
  QVERIFY2(network, qPrintable(errorText(error)));
  QCOMPARE(network->code(), int(QNetworkReply::ConnectionRefusedError));
  // No connection was made, so the server cannot have seen the write. That makes repeating it
  // harmless, unlike the writes in writeDroppedAfterSendingIsNotRepeated().
  QVERIFY(network->failedBeforeSending());
  // Three attempts have two waits between them, 150 + 300 = 450 ms. With a single retry the time
  // could be as short as 150 ms.
  QVERIFY2(elapsed >= 450, qPrintable(QString::number(elapsed)));
  QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void ApiClientTest::replacingPoolKeepsRunningRequests() {
  // Held back for 600 ms so that it is still running while the other request fails and is tried
  // again.
  env->server.on("GET", "/slow", FakeReply::json("slow").after(600));
  // Two drops: the client sees one failed attempt and replaces its connection pool.
  env->server.enqueue("GET", "/flaky", FakeReply::drop());
  // Queued replies are used up first, one per request; after them the standing reply of on()
  // answers.
  env->server.enqueue("GET", "/flaky", FakeReply::drop());
  env->server.on("GET", "/flaky", FakeReply::json("flaky"));

  const auto [slow, flaky] =
      QCoro::waitFor(together(env->api().get(QStringLiteral("/slow")), env->api().get(QStringLiteral("/flaky"))));

  QVERIFY2(slow.ok(), qPrintable(errorText(slow.error)));
  QVERIFY2(flaky.ok(), qPrintable(errorText(flaky.error)));
  QCOMPARE(dumped(*slow.value), QByteArray(R"("slow")"));
  QCOMPARE(dumped(*flaky.value), QByteArray(R"("flaky")"));
  // One request shows that the slow call survived on its old connection, and was not cut off and
  // quietly sent again.
  QCOMPARE(env->server.count("GET", "/slow"), 1);
  // Two drops for the first attempt, the second being the repeat by Qt's stack, and one answered
  // request for the retry.
  QCOMPARE(env->server.count("GET", "/flaky"), 3);
}

// ---------------------------------------------------------------------------------------------
// Replies

void ApiClientTest::errorReplyIsNotRetried_data() {
  // The rows set out how an error text is found. A usable "detail" in a JSON object is shown as
  // text; when the body is empty, is not JSON, is not an object or holds no usable detail, the
  // text is built from the status, as in "Something went wrong (500).".
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QString>("text");

  QTest::newRow("post 500 no detail") << QByteArray("POST") << 500 << QByteArray(R"({"error":"x"})")
                                      << QByteArray("application/json") << "Something went wrong (500).";
  QTest::newRow("post 500 detail") << QByteArray("POST") << 500 << QByteArray(R"({"detail":"Database down"})")
                                   << QByteArray("application/json") << "Database down";
  QTest::newRow("get 500") << QByteArray("GET") << 500 << QByteArray() << QByteArray("application/json")
                           << "Something went wrong (500).";
  QTest::newRow("get 503 detail") << QByteArray("GET") << 503 << QByteArray(R"({"detail":"Busy"})")
                                  << QByteArray("application/json") << "Busy";
  QTest::newRow("not json") << QByteArray("POST") << 502 << QByteArray("<html>Bad gateway</html>")
                            << QByteArray("text/html") << "Something went wrong (502).";
  // The word "detail" occurs in the body, but as a list element and not as a key, so it does not
  // count.
  QTest::newRow("json list body") << QByteArray("GET") << 400 << QByteArray(R"(["detail"])")
                                  << QByteArray("application/json") << "Something went wrong (400).";
  QTest::newRow("detail null") << QByteArray("POST") << 400 << QByteArray(R"({"detail":null})")
                               << QByteArray("application/json") << "Something went wrong (400).";
  QTest::newRow("detail number") << QByteArray("POST") << 409 << QByteArray(R"({"detail":42})")
                                 << QByteArray("application/json") << "42";
  // A whole number sent as a float loses its fraction: 3.0 is shown as 3.
  QTest::newRow("detail integral float") << QByteArray("POST") << 409 << QByteArray(R"({"detail":3.0})")
                                         << QByteArray("application/json") << "3";
  QTest::newRow("detail bool") << QByteArray("POST") << 409 << QByteArray(R"({"detail":false})")
                               << QByteArray("application/json") << "false";
  // For a list of validation errors only each entry's "msg" is shown; the "loc" path is left out.
  // An entry without "msg" is written as key and value, as the rows below show.
  QTest::newRow("detail list") << QByteArray("POST") << 422
                               << QByteArray(R"({"detail": [ {"loc": ["body","email"], "msg": "bad"} ]})")
                               << QByteArray("application/json") << "bad";
  // Pairs keep the order of the reply, here b before a, and are joined with "; ".
  QTest::newRow("detail map") << QByteArray("PUT") << 400 << QByteArray(R"({"detail": {"b": 1, "a": "x"}})")
                              << QByteArray("application/json") << "b: 1; a: x";
  QTest::newRow("detail mixed list") << QByteArray("POST") << 400 << QByteArray(R"({"detail": ["a", {"b": 1}]})")
                                     << QByteArray("application/json") << "a; b: 1";
  // An empty list would give an empty message, so it counts as no detail at all.
  QTest::newRow("detail empty list") << QByteArray("POST") << 422 << QByteArray(R"({"detail": []})")
                                     << QByteArray("application/json") << "Something went wrong (422).";
  // Error bodies follow the declared charset just as successful ones do: E9 alone is é in
  // ISO-8859-1.
  QTest::newRow("detail latin1") << QByteArray("PATCH") << 400 << QByteArray("{\"detail\":\"caf\xe9\"}")
                                 << QByteArray("application/json; charset=iso-8859-1") << QStringLiteral("caf\u00e9");
  QTest::newRow("detail utf8") << QByteArray("DELETE") << 404 << QByteArray("{\"detail\":\"Not found \xe2\x9c\x93\"}")
                               << QByteArray("application/json") << QStringLiteral("Not found \u2713");
  QTest::newRow("empty 404") << QByteArray("DELETE") << 404 << QByteArray() << QByteArray()
                             << "Something went wrong (404).";
}

void ApiClientTest::errorReplyIsNotRetried() {
  QFETCH(QByteArray, method);
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(QByteArray, contentType);
  QFETCH(QString, text);
  storeTokens(kAccess, kRefresh);
  env->server.on(method, "/things", FakeReply::raw(status, body, contentType));
  const QString path = QStringLiteral("/things");
  ApiClient& api = env->api();

  std::exception_ptr error;
  // One branch matches each row; the calls differ in signature and result type, so only the error
  // is carried on to the common checks.
  if (method == "GET") error = runTask(api.get(path)).error;
  if (method == "POST") error = runTask(api.post(path, Json{{"a", 1}})).error;
  if (method == "PUT") error = runTask(api.put(path, Json::object())).error;
  if (method == "PATCH") error = runTask(api.patch(path, Json::object())).error;
  if (method == "DELETE") error = runTask(api.del(path)).error;

  const auto api_error = errorAs<ApiException>(error);
  QVERIFY2(api_error, qPrintable(errorText(error)));
  QCOMPARE(api_error->status(), status);
  QCOMPARE(api_error->detail(), text);
  QCOMPARE(errorText(error), text);  // no prefix
  QCOMPARE(env->server.count(method, path), 1);
  // Tokens are stored, so a refresh would have been possible. None of the statuses in the rows is
  // 401, and no other error may set one off.
  QCOMPARE(env->server.count("POST", "/auth/refresh"), 0);
}

void ApiClientTest::emptyReplyGivesNull_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("contentType");
  // None of these bodies holds a single byte, which is not valid JSON. The client must treat that
  // as "no value" whatever the status or the content type says, and not as an unreadable reply.
  QTest::newRow("204") << 204 << QByteArray();
  QTest::newRow("200 json empty") << 200 << QByteArray("application/json");
  QTest::newRow("200 no type") << 200 << QByteArray();
  QTest::newRow("201 empty") << 201 << QByteArray("text/plain");
}

void ApiClientTest::emptyReplyGivesNull() {
  QFETCH(int, status);
  QFETCH(QByteArray, contentType);
  env->server.on("GET", "/empty", FakeReply::raw(status, {}, contentType));
  env->server.on("POST", "/empty", FakeReply::raw(status, {}, contentType));
  env->server.on("DELETE", "/empty", FakeReply::raw(status, {}, contentType));

  const auto got = runTask(env->api().get(QStringLiteral("/empty")));
  QVERIFY2(got.ok(), qPrintable(errorText(got.error)));
  QVERIFY(got.value->is_null());
  const auto posted = runTask(env->api().post(QStringLiteral("/empty"), Json::object()));
  QVERIFY2(posted.ok(), qPrintable(errorText(posted.error)));
  QVERIFY(posted.value->is_null());
  const auto deleted = runTask(env->api().del(QStringLiteral("/empty")));
  // A delete hands back no value, so success is all there is to check.
  QVERIFY2(deleted.ok(), qPrintable(errorText(deleted.error)));
}

void ApiClientTest::successBodyIsDecoded_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QByteArray>("contentType");
  // The reply is a single JSON string, so the expected text shows directly which charset was used.
  // In UTF-8 é is the two bytes C3 A9, in ISO-8859-1 the one byte E9; a wrong choice gives either
  // two odd characters or a replacement character.
  QTest::addColumn<QString>("expected");  // the decoded string value

  QTest::newRow("json utf8 default") << QByteArray("\"caf\xc3\xa9\"") << QByteArray("application/json")
                                     << QStringLiteral("caf\u00e9");
  QTest::newRow("json latin1 charset") << QByteArray("\"caf\xe9\"")
                                       << QByteArray("application/json; charset=iso-8859-1")
                                       << QStringLiteral("caf\u00e9");
  // The charset name is found inside quotes and without regard to case.
  QTest::newRow("quoted charset upper") << QByteArray("\"caf\xe9\"")
                                        << QByteArray("application/json; charset=\"ISO-8859-1\"")
                                        << QStringLiteral("caf\u00e9");
  // Without a charset the default depends on the type: plain text is read as ISO-8859-1, while the
  // JSON types in these rows are read as UTF-8.
  QTest::newRow("text plain no charset is latin1") << QByteArray("\"caf\xe9\"") << QByteArray("text/plain")
                                                   << QStringLiteral("caf\u00e9");
  QTest::newRow("text plain utf8 charset") << QByteArray("\"caf\xc3\xa9\"")
                                           << QByteArray("text/plain; charset=utf-8") << QStringLiteral("caf\u00e9");
  QTest::newRow("problem json is utf8") << QByteArray("\"\xe2\x9c\x93\"") << QByteArray("application/problem+json")
                                        << QStringLiteral("\u2713");
  // E9 is not complete UTF-8. The bad byte becomes U+FFFD and the rest of the reply is still
  // delivered, so one broken character does not cost the whole answer.
  QTest::newRow("invalid utf8 replaced") << QByteArray("\"caf\xe9\"") << QByteArray("application/json")
                                         << QStringLiteral("caf\ufffd");
  // The mark EF BB BF must be taken off before parsing; it is not part of the text.
  QTest::newRow("utf8 byte order mark") << QByteArray("\xef\xbb\xbf\"caf\xc3\xa9\"")
                                        << QByteArray("application/json; charset=UTF-8") << QStringLiteral("caf\u00e9");
}

void ApiClientTest::successBodyIsDecoded() {
  QFETCH(QByteArray, body);
  QFETCH(QByteArray, contentType);
  QFETCH(QString, expected);
  env->server.on("GET", "/text", FakeReply::raw(200, body, contentType));

  const auto result = runTask(env->api().get(QStringLiteral("/text")));
  QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
  QVERIFY(result.value->is_string());
  QCOMPARE(json::text(*result.value), expected);
}

void ApiClientTest::nonJsonSuccessIsFormatError() {
  env->server.on("GET", "/page", FakeReply::raw(200, "<html>hello</html>", "text/html"));
  const auto result = runTask(env->api().get(QStringLiteral("/page")));
  // A 200 with a page instead of JSON is an error of its own kind, neither ApiException nor null.
  // The server did answer, so even a GET is not tried again.
  QVERIFY(errorAs<FormatError>(result.error));
  QCOMPARE(errorText(result.error), QStringLiteral("Exception: The server's reply could not be read."));
  QCOMPARE(env->server.count("GET", "/page"), 1);
}

void ApiClientTest::writeAnsweredWithoutJson_data() {
  QTest::addColumn<QByteArray>("method");
  // Tells whether the caller needs the reply's content. If so, the unreadable page is an error; if
  // not, the write counts as done.
  QTest::addColumn<bool>("replyRead");
  for (const QByteArray& method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("PATCH"), QByteArray("DELETE"),
                                  QByteArray("UPLOAD")}) {
    QTest::addRow("%s, reply not read", method.constData()) << method << false;
    // A delete has no reply value to read, so it gets one row instead of two.
    if (method != "DELETE") QTest::addRow("%s, reply read", method.constData()) << method << true;
  }
}

void ApiClientTest::writeAnsweredWithoutJson() {
  QFETCH(QByteArray, method);
  QFETCH(bool, replyRead);
  storeTokens(kAccess, kRefresh);
  const QByteArray wire = method == "UPLOAD" ? QByteArray("POST") : method;
  env->server.on(wire, "/things/1", FakeReply::raw(200, "<html>Saved</html>", "text/html"));
  ApiClient& api = env->api();
  // Starts the write afresh on each call and returns its task, so both branches below can use the
  // same request, once bare and once wrapped in accepted().
  auto write = [&]() -> QCoro::Task<Json> {
    if (method == "POST") return api.post(QStringLiteral("/things/1"), Json{{"a", 1}});
    if (method == "PUT") return api.put(QStringLiteral("/things/1"), Json{{"a", 1}});
    if (method == "PATCH") return api.patch(QStringLiteral("/things/1"), Json{{"a", 1}});
    if (method == "UPLOAD") return api.postMultipart(QStringLiteral("/things/1"), MultipartFields{{QStringLiteral("a"), QStringLiteral("1")}});
    return [](ApiClient& client) -> QCoro::Task<Json> {
      co_await client.del(QStringLiteral("/things/1"));
      co_return Json();
    }(api);
  };
  if (replyRead) {
    const auto result = runTask(write());
    QVERIFY(!result.ok());
    // The server said 200, so the change is most likely made. A separate error type lets callers
    // tell this from a failed write, and its text asks the user to refresh first, since trying
    // again could make the change twice.
    QVERIFY(AcceptedReplyError::is(result.error));
    QCOMPARE(errorText(result.error),
             QStringLiteral("The server accepted the change but its reply could not be read. Refresh before trying again."));
  } else if (method == "DELETE") {
    QVERIFY2(runTask(api.del(QStringLiteral("/things/1"))).ok(), "a delete answered 200 failed");
  } else {
    // accepted() takes the write's task and turns the unreadable reply into success, for callers
    // that only want to know that the change was taken.
    const auto result = runTask(ApiClient::accepted(write()));
    QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
  }
  // Never sent twice, whatever the caller made of the reply.
  QCOMPARE(env->server.count(wire, "/things/1"), 1);
}

void ApiClientTest::replyKeepsKeyOrder() {
  env->server.on("GET", "/ordered",
                 FakeReply::raw(200, R"({"zeta":1,"alpha":{"y":2,"b":3},"mid":[1,2.5,"x",null,true]})"));
  const auto result = runTask(env->api().get(QStringLiteral("/ordered")));
  QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
  // Sorted keys would put alpha first. The text also shows that 1 stays an integer beside 2.5 and
  // that null and true come through unchanged.
  QCOMPARE(dumped(*result.value), QByteArray(R"({"zeta":1,"alpha":{"y":2,"b":3},"mid":[1,2.5,"x",null,true]})"));
  QVERIFY(json::at(*result.value, "zeta").is_number_integer());
}

void ApiClientTest::getBytesReturnsBodyOrFails() {
  storeTokens(kAccess, kRefresh);
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end.
  const QByteArray binary = QByteArray("\x00\x01\xff\xfe%PDF", 8);
  env->server.on("GET", "/files/1", FakeReply::raw(200, binary, "application/octet-stream"));
  env->server.on("GET", "/files/2", FakeReply::json({{"detail", "No such file"}}, 404));

  const auto ok = runTask(env->api().getBytes(QStringLiteral("/files/1")));
  QVERIFY2(ok.ok(), qPrintable(errorText(ok.error)));
  QCOMPARE(*ok.value, binary);
  const auto request = env->server.requests("GET", "/files/1").first();
  QCOMPARE(request.header("authorization"), QByteArray("Bearer old-access"));
  // The JSON content type goes out with this request too, although it carries no body and asks for
  // binary data.
  QCOMPARE(request.header("content-type"), QByteArray("application/json"));

  const auto missing = runTask(env->api().getBytes(QStringLiteral("/files/2")));
  const auto plain = errorAs<PlainError>(missing.error);
  QVERIFY2(plain, qPrintable(errorText(missing.error)));
  // Downloads report failures differently from the JSON calls: a PlainError with the status only.
  // The server's own detail, "No such file", is not shown.
  QCOMPARE(plain->message(), QStringLiteral("Failed to download: 404"));
  QCOMPARE(errorText(missing.error), QStringLiteral("Exception: Failed to download: 404"));
  QCOMPARE(env->server.count("GET", "/files/2"), 1);
}

// ---------------------------------------------------------------------------------------------
// Headers, paths, origins

void ApiClientTest::jsonVerbHeaders_data() {
  QTest::addColumn<QByteArray>("call");
  QTest::addColumn<bool>("tokenStored");
  QTest::addColumn<bool>("expectBearer");

  const QList<QByteArray> authenticated = {"GET", "POST", "PUT", "PATCH", "DELETE", "BYTES"};
  for (const QByteArray& call : authenticated) {
    QTest::addRow("%s with token", call.constData()) << call << true << true;
    // Without a stored token the request still goes out, just with no authorization header, rather
    // than failing or sending an empty one.
    QTest::addRow("%s without token", call.constData()) << call << false << false;
  }
  // Here a token is stored but the call is made with auth false, so the header must stay away for
  // that reason alone.
  QTest::newRow("GET auth false") << QByteArray("GET-NOAUTH") << true << false;
  QTest::newRow("POST auth false") << QByteArray("POST-NOAUTH") << true << false;
}

void ApiClientTest::jsonVerbHeaders() {
  QFETCH(QByteArray, call);
  QFETCH(bool, tokenStored);
  QFETCH(bool, expectBearer);
  if (tokenStored) storeTokens(kAccess, kRefresh);
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    env->server.on(method, "/h", FakeReply::json({{"ok", true}}));
  }
  ApiClient& api = env->api();
  const QString path = QStringLiteral("/h");

  std::exception_ptr error;
  if (call == "GET") error = runTask(api.get(path)).error;
  if (call == "GET-NOAUTH") error = runTask(api.get(path, false)).error;
  if (call == "POST") error = runTask(api.post(path, Json{{"a", 1}})).error;
  if (call == "POST-NOAUTH") error = runTask(api.post(path, Json{{"a", 1}}, false)).error;
  if (call == "PUT") error = runTask(api.put(path, Json{{"a", 1}})).error;
  if (call == "PATCH") error = runTask(api.patch(path, Json{{"a", 1}})).error;
  if (call == "DELETE") error = runTask(api.del(path)).error;
  if (call == "BYTES") error = runTask(api.getBytes(path)).error;
  QVERIFY2(!error, qPrintable(errorText(error)));

  const auto requests = env->server.requests();
  // Exactly one request also guards the list of branches above: a label that matched none of them
  // would leave the error null and be noticed only here.
  QCOMPARE(requests.size(), 1);
  QCOMPARE(requests.first().header("content-type"), QByteArray("application/json"));
  QCOMPARE(requests.first().hasHeader("authorization"), expectBearer);
  if (expectBearer) QCOMPARE(requests.first().header("authorization"), QByteArray("Bearer old-access"));
}

void ApiClientTest::requestBodiesAreJson() {
  env->server.on("POST", "/b", FakeReply::json(nullptr));
  env->server.on("PUT", "/b", FakeReply::json(nullptr));
  // Covers what serialising could change: a letter outside ASCII, the order of keys, a nested list
  // and a null member that must not be dropped.
  const Json body = {{"name", "Zoë"}, {"a", 1}, {"list", {1, 2}}, {"none", nullptr}};

  QVERIFY(runTask(env->api().post(QStringLiteral("/b"), body)).ok());
  QVERIFY(runTask(env->api().post(QStringLiteral("/b"))).ok());
  QVERIFY(runTask(env->api().put(QStringLiteral("/b"), Json::object())).ok());

  const auto posts = env->server.requests("POST", "/b");
  QCOMPARE(posts.size(), 2);
  // The ë goes out as its two UTF-8 bytes C3 AB and not as an escape sequence.
  QCOMPARE(posts[0].body, QByteArray("{\"name\":\"Zo\xc3\xab\",\"a\":1,\"list\":[1,2],\"none\":null}"));
  // A post without a body sends no bytes at all; it is not turned into "null" or "{}".
  QVERIFY(posts[1].body.isEmpty());
  QCOMPARE(env->server.requests("PUT", "/b").first().body, QByteArray("{}"));
}

void ApiClientTest::pathWithoutSlashIsRejected_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("relative") << "auth/me";
  QTest::newRow("empty") << "";
  // Put straight behind a base address, text starting with "@" would make that address count as
  // user information and what follows as the host. The request would then go elsewhere, so a path
  // has to start with a slash.
  QTest::newRow("other host") << "@evil.example/x";
  QTest::newRow("absolute url") << "http://127.0.0.1:1/x";
}

void ApiClientTest::pathWithoutSlashIsRejected() {
  QFETCH(QString, path);
  storeTokens(kAccess, kRefresh);
  const auto got = runTask(env->api().get(path));
  QVERIFY(errorAs<PlainError>(got.error));
  const auto posted = runTask(env->api().post(path, Json::object()));
  QVERIFY(errorAs<PlainError>(posted.error));
  const auto uploaded = runTask(env->api().postMultipartMulti(path, {}, {}));
  QVERIFY(errorAs<PlainError>(uploaded.error));
  // The paths are turned down before anything reaches the network; the error alone would not show
  // that.
  QVERIFY(env->server.requests().isEmpty());
}

void ApiClientTest::redirectIsAnErrorAndNotFollowed() {
  storeTokens(kAccess, kRefresh);
  // A second server plays the foreign origin. It answers any path, so if the client followed the
  // redirect, the request would be recorded there and "stolen" would come back as a successful
  // reply.
  FakeApiServer elsewhere;
  QVERIFY(elsewhere.start());
  elsewhere.on("GET", "/*", FakeReply::json("stolen"));
  FakeReply redirect = FakeReply::raw(302, {}, {});
  redirect.headers.append({"Location", (elsewhere.baseUrl() + "/landing").toUtf8()});
  env->server.on("GET", "/moved", redirect);

  const auto result = runTask(env->api().get(QStringLiteral("/moved")));
  const auto api_error = errorAs<ApiException>(result.error);
  QVERIFY2(api_error, qPrintable(errorText(result.error)));
  // A redirect has no detail and is reported like any other status outside the successful ones.
  QCOMPARE(api_error->detail(), QStringLiteral("Something went wrong (302)."));
  // Gives a request that was wrongly started in the background time to arrive, before its absence
  // is checked.
  QTest::qWait(50);
  QVERIFY(elsewhere.requests().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Session retry

void ApiClientTest::concurrent401sShareOneRefresh() {
  storeTokens(kAccess, kRefresh);
  env->server.on("GET", "/a", needsToken("new-access", {{"a", 1}}));
  env->server.on("GET", "/b", needsToken("new-access", {{"b", 2}}));
  env->server.on("POST", "/auth/refresh",
                 FakeReply::json({{"access_token", "new-access"}, {"refresh_token", "new-refresh"}}).after(500));

  const auto [a, b] =
      QCoro::waitFor(together(env->api().get(QStringLiteral("/a")), env->api().get(QStringLiteral("/b"))));

  QVERIFY2(a.ok(), qPrintable(errorText(a.error)));
  QVERIFY2(b.ok(), qPrintable(errorText(b.error)));
  QCOMPARE(dumped(*a.value), QByteArray(R"({"a":1})"));
  QCOMPARE(dumped(*b.value), QByteArray(R"({"b":2})"));

  const auto refreshes = env->server.requests("POST", "/auth/refresh");
  QCOMPARE(refreshes.size(), 1);
  QCOMPARE(refreshes.first().body, QByteArray(R"({"refresh_token":"old-refresh"})"));
  QCOMPARE(refreshes.first().header("content-type"), QByteArray("application/json"));
  // The refresh proves itself by the token in its body; the expired access token is not sent
  // along.
  QVERIFY(!refreshes.first().hasHeader("authorization"));

  for (const char* path : {"/a", "/b"}) {
    const auto sent = env->server.requests("GET", QString::fromLatin1(path));
    // One refused try and one repeat for each path, and the repeat carries the token the shared
    // refresh brought.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer old-access"));
    QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer new-access"));
  }
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), QStringLiteral("new-access"));
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), QStringLiteral("new-refresh"));
  QCOMPARE(expiredCount, 0);
}

void ApiClientTest::missingRefreshTokenEndsSessionWithoutRequest() {
  // With no refresh token there is nothing to send, so the client must end the session straight
  // away and give the caller the first 401 as it came.
  storeTokens(kAccess, std::nullopt);
  env->secrets->set(TokenStorage::kDeviceIdKey, QStringLiteral("123-abcdefghi"));
  env->server.on("GET", "/me", FakeReply::json({{"detail", "Token expired"}}, 401));

  const auto result = runTask(env->api().get(QStringLiteral("/me")));

  const auto api_error = errorAs<ApiException>(result.error);
  QVERIFY2(api_error, qPrintable(errorText(result.error)));
  QCOMPARE(api_error->status(), 401);
  QCOMPARE(api_error->detail(), QStringLiteral("Token expired"));
  QCOMPARE(env->server.count("POST", "/auth/refresh"), 0);
  QCOMPARE(env->server.count("GET", "/me"), 1);
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  // Ending the session removes the two tokens only. The device id belongs to the installation and
  // has to survive a sign-out.
  QCOMPARE(stored(TokenStorage::kDeviceIdKey), QStringLiteral("123-abcdefghi"));
  QCOMPARE(expiredCount, 1);
}

void ApiClientTest::refreshReplies_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("storedRefresh");
  // Whether the refresh helped. If it did, the request succeeds and the next two columns hold the
  // stored tokens; if not, those columns are empty and unused, and the session ends.
  QTest::addColumn<bool>("cured");
  QTest::addColumn<QString>("newAccess");
  QTest::addColumn<QString>("newRefresh");  // as stored afterwards

  QTest::newRow("rotated") << 200 << QByteArray(R"({"access_token":"new-access","refresh_token":"new-refresh"})")
                           << "old-refresh" << true << "new-access" << "new-refresh";
  // A reply without a new refresh token does not mean the old one is void. Overwriting it with
  // nothing would end the session at the next 401.
  QTest::newRow("refresh token kept when absent")
      << 200 << QByteArray(R"({"access_token":"new-access"})") << "old-refresh" << true << "new-access"
      << "old-refresh";
  QTest::newRow("refresh token kept when null")
      << 200 << QByteArray(R"({"access_token":"new-access","refresh_token":null})") << "old-refresh" << true
      << "new-access" << "old-refresh";
  // Tokens sent as numbers are stored and used as text, and 201 counts as success as well as 200.
  QTest::newRow("numeric token as text") << 201 << QByteArray(R"({"access_token":12345,"refresh_token":678})")
                                         << "old-refresh" << true << "12345" << "678";
  // A successful status is not enough: without a usable access token the refresh has failed, and
  // the new refresh token in the reply is not kept either.
  QTest::newRow("2xx without access token") << 200 << QByteArray(R"({"refresh_token":"r2"})") << "old-refresh"
                                            << false << QString() << QString();
  QTest::newRow("empty access token") << 200 << QByteArray(R"({"access_token":""})") << "old-refresh" << false
                                      << QString() << QString();
  QTest::newRow("refused") << 401 << QByteArray(R"({"detail":"Refresh expired"})") << "old-refresh" << false
                           << QString() << QString();
  QTest::newRow("server error") << 500 << QByteArray() << "old-refresh" << false << QString() << QString();
  QTest::newRow("not json") << 200 << QByteArray("ok") << "old-refresh" << false << QString() << QString();
  QTest::newRow("json list") << 200 << QByteArray(R"(["new-access"])") << "old-refresh" << false << QString()
                             << QString();
  // An empty stored token counts as missing. The good reply is registered but not fetched, so the
  // refresh route is called 0 times.
  QTest::newRow("empty stored refresh token") << 200 << QByteArray(R"({"access_token":"new-access"})") << ""
                                              << false << QString() << QString();
}

void ApiClientTest::refreshReplies() {
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(QString, storedRefresh);
  QFETCH(bool, cured);
  QFETCH(QString, newAccess);
  QFETCH(QString, newRefresh);
  storeTokens(kAccess, storedRefresh);
  env->server.on("POST", "/auth/refresh", FakeReply::raw(status, body));
  env->server.on("POST", "/items", [](const RecordedRequest& request) {
    if (request.header("authorization") == "Bearer old-access") return FakeReply::json({{"detail", "Expired"}}, 401);
    // Echoes the header back, so the result itself shows which token the repeated request carried.
    return FakeReply::json({{"auth", request.header("authorization").toStdString()}});
  });

  const auto result = runTask(env->api().post(QStringLiteral("/items"), Json{{"n", 1}}));

  QCOMPARE(env->server.count("POST", "/auth/refresh"), storedRefresh.isEmpty() ? 0 : 1);
  if (cured) {
    QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
    QCOMPARE(json::str(*result.value, "auth"), QStringLiteral("Bearer ") + newAccess);
    QCOMPARE(stored(TokenStorage::kAccessTokenKey), newAccess);
    QCOMPARE(stored(TokenStorage::kRefreshTokenKey), newRefresh);
    QCOMPARE(expiredCount, 0);
    // The resent request carries the same body.
    const auto sent = env->server.requests("POST", "/items");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].body, QByteArray(R"({"n":1})"));
  } else {
    const auto api_error = errorAs<ApiException>(result.error);
    QVERIFY2(api_error, qPrintable(errorText(result.error)));
    QCOMPARE(api_error->status(), 401);
    QCOMPARE(api_error->detail(), QStringLiteral("Expired"));
    // A refresh that fails for any of these reasons ends the same way: both tokens are removed,
    // the session is reported as ended once, and the caller gets the first 401 and not the
    // refresh's own error.
    QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
    QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
    QCOMPARE(expiredCount, 1);
    QCOMPARE(env->server.count("POST", "/items"), 1);
  }
}

void ApiClientTest::stillUnauthorizedAfterRefreshEndsSession() {
  storeTokens(kAccess, kRefresh);
  // Refuses every token, the new one included. After one refresh and one repeat the client has to
  // give up; a refresh for each 401 would go on without end.
  env->server.on("GET", "/locked", FakeReply::json({{"detail", "No access"}}, 401));
  env->server.on("POST", "/auth/refresh", FakeReply::json({{"access_token", "new-access"}}));

  const auto result = runTask(env->api().get(QStringLiteral("/locked")));

  const auto api_error = errorAs<ApiException>(result.error);
  QVERIFY2(api_error, qPrintable(errorText(result.error)));
  QCOMPARE(api_error->detail(), QStringLiteral("No access"));
  QCOMPARE(env->server.count("POST", "/auth/refresh"), 1);
  const auto sent = env->server.requests("GET", "/locked");
  QCOMPARE(sent.size(), 2);
  QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer new-access"));
  // The access token stored a moment ago by the refresh is removed too, since the server has just
  // refused it.
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  QCOMPARE(expiredCount, 1);
}

void ApiClientTest::unauthenticated401DoesNotRefresh() {
  storeTokens(kAccess, kRefresh);
  // A 401 here is about the code that was typed in and says nothing about the session. With auth
  // false the client must pass the error on, without a refresh and without touching the stored
  // tokens.
  env->server.on("POST", "/auth/login/verify-otp", FakeReply::json({{"detail", "Invalid code"}}, 401));
  env->server.on("GET", "/public", FakeReply::json({}, 401));

  const auto posted = runTask(env->api().post(QStringLiteral("/auth/login/verify-otp"), Json{{"code", "1"}}, false));
  QCOMPARE(errorText(posted.error), QStringLiteral("Invalid code"));
  const auto got = runTask(env->api().get(QStringLiteral("/public"), false));
  QCOMPARE(errorText(got.error), QStringLiteral("Something went wrong (401)."));

  QCOMPARE(env->server.count("POST", "/auth/refresh"), 0);
  QCOMPARE(env->server.count("POST", "/auth/login/verify-otp"), 1);
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), kAccess);
  QCOMPARE(expiredCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Uploads

void ApiClientTest::uploadMediaTypeAndFileName_data() {
  // The media type is taken from the first source that gives one: the content, then the declared
  // type if it has the form of two parts with a slash, then the extension of the name, and last
  // image/jpeg. The name is trimmed and cleaned, becomes "upload_document" if nothing is left, and
  // gets an extension for the type only if it has none.
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("contentType");
  QTest::addColumn<QByteArray>("sentType");
  QTest::addColumn<QByteArray>("sentName");

  QTest::newRow("pdf bytes beat jpeg type") << pdfBytes() << "report" << "image/jpeg"
                                            << QByteArray("application/pdf") << QByteArray("report.pdf");
  QTest::newRow("no name webp type") << QByteArray("RIFFxxxxWEBP") << "" << "image/webp" << QByteArray("image/webp")
                                     << QByteArray("upload_document.webp");
  // An extension that says nothing about the type leaves image/jpeg, but it still counts as an
  // extension, so no ".jpg" is added.
  QTest::newRow("unknown extension") << QByteArray("plain bytes") << "scan.xyz" << "" << QByteArray("image/jpeg")
                                     << QByteArray("scan.xyz");
  QTest::newRow("jpeg bytes") << jpegBytes() << "photo" << "" << QByteArray("image/jpeg") << QByteArray("photo.jpg");
  // The content decides the type while the name stays as it was, even though the two then
  // disagree.
  QTest::newRow("png bytes beat pdf name") << pngBytes() << "x.pdf" << "" << QByteArray("image/png")
                                           << QByteArray("x.pdf");
  QTest::newRow("three pdf bytes are too few") << QByteArray("%PD") << "short" << "" << QByteArray("image/jpeg")
                                               << QByteArray("short.jpg");
  QTest::newRow("type parameters dropped") << QByteArray("abcd") << "scan" << " image/png ; q=1"
                                           << QByteArray("image/png") << QByteArray("scan.png");
  // The declared type is sent as it is. Having no extension of its own in these rules, it gets
  // ".jpg".
  QTest::newRow("other type jpg extension") << QByteArray("abcd") << "notes" << "text/plain"
                                            << QByteArray("text/plain") << QByteArray("notes.jpg");
  QTest::newRow("broken type falls to name") << QByteArray("abcd") << "Scan.PDF" << "image/"
                                             << QByteArray("application/pdf") << QByteArray("Scan.PDF");
  QTest::newRow("three part type falls to name") << QByteArray("abcd") << "a.webp" << "image/png/x"
                                                 << QByteArray("image/webp") << QByteArray("a.webp");
  QTest::newRow("png name") << QByteArray("abcd") << "photo.PNG" << "" << QByteArray("image/png")
                            << QByteArray("photo.PNG");
  QTest::newRow("jpeg name") << QByteArray("abcd") << "photo.jpeg" << "" << QByteArray("image/jpeg")
                             << QByteArray("photo.jpeg");
  QTest::newRow("blank name trimmed away") << QByteArray("abcd") << "   " << "application/pdf"
                                           << QByteArray("application/pdf") << QByteArray("upload_document.pdf");
  QTest::newRow("name trimmed") << QByteArray("abcd") << "  scan  " << "" << QByteArray("image/jpeg")
                                << QByteArray("scan.jpg");
  QTest::newRow("quotes and line breaks removed")
      << pdfBytes() << "a\"b\r\nc.pdf" << "" << QByteArray("application/pdf") << QByteArray("abc.pdf");
  // The name ends up inside a header of the part, where a line break would start a new header
  // line. With the breaks removed the rest is merely an odd file name.
  QTest::newRow("injected header removed") << QByteArray("abcd") << "x\r\nContent-Type: text/html\r\n.png" << ""
                                           << QByteArray("image/png")
                                           << QByteArray("xContent-Type: text/html.png");
}

void ApiClientTest::uploadMediaTypeAndFileName() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, fileName);
  QFETCH(QString, contentType);
  QFETCH(QByteArray, sentType);
  QFETCH(QByteArray, sentName);
  storeTokens(kAccess, kRefresh);
  env->server.on("POST", "/documents", FakeReply::json({{"id", 7}}));
  env->server.on("POST", "/documents/multi", FakeReply::json({{"id", 8}}));

  const auto single = runTask(env->api().postMultipart(QStringLiteral("/documents"), {{"kind", "report"}},
                                                        MultipartFile{bytes, fileName, "document", contentType}));
  QVERIFY2(single.ok(), qPrintable(errorText(single.error)));
  QCOMPARE(json::integer(*single.value, "id"), 7);
  // The same file goes through the second upload call as well, so that both stay bound to one set
  // of rules for type and name.
  const auto multi = runTask(env->api().postMultipartMulti(QStringLiteral("/documents/multi"), {},
                                                            {MultipartFile{bytes, fileName, "files", contentType}}));
  QVERIFY2(multi.ok(), qPrintable(errorText(multi.error)));

  const auto request = env->server.requests("POST", "/documents").first();
  QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
  QCOMPARE(request.header("authorization"), QByteArray("Bearer old-access"));
  QCOMPARE(request.parts.size(), 2);
  QCOMPARE(request.parts[0].name, QByteArray("kind"));
  QCOMPARE(request.parts[0].data, QByteArray("report"));
  QVERIFY(!request.parts[0].isFile);
  QCOMPARE(request.parts[1].name, QByteArray("document"));
  QVERIFY(request.parts[1].isFile);
  // The type and name are those of the part as the server parsed it, after quoting and transfer,
  // and not values asked of the client.
  QCOMPARE(request.parts[1].contentType, sentType);
  QCOMPARE(request.parts[1].fileName, sentName);
  QCOMPARE(request.parts[1].data, bytes);

  const auto multiRequest = env->server.requests("POST", "/documents/multi").first();
  QCOMPARE(multiRequest.parts.size(), 1);
  QCOMPARE(multiRequest.parts[0].name, QByteArray("files"));
  QCOMPARE(multiRequest.parts[0].contentType, sentType);
  QCOMPARE(multiRequest.parts[0].fileName, sentName);
}

void ApiClientTest::uploadWithoutFileSendsFieldsOnly() {
  env->server.on("POST", "/profile", FakeReply::empty(204));
  // A QMap is sorted by key, so "city" goes out before "name" although it is written second. The
  // quotes and the accented letter must reach the server unchanged in the value.
  QMap<QString, QString> fields{{"name", "Asha \"A\" R\u00e9"}, {"city", "Pune"}};

  const auto noFile = runTask(env->api().postMultipart(QStringLiteral("/profile"), fields));
  QVERIFY2(noFile.ok(), qPrintable(errorText(noFile.error)));
  QVERIFY(noFile.value->is_null());
  // A file description without bytes, or without a field name, adds no part.
  QVERIFY(runTask(env->api().postMultipart(QStringLiteral("/profile"), fields,
                                           MultipartFile{std::nullopt, "a.pdf", "file", {}}))
              .ok());
  // Here a missing field name drops the file. postMultipartMulti() treats the same case
  // differently and sends the file under the name "file".
  QVERIFY(runTask(env->api().postMultipart(QStringLiteral("/profile"), fields,
                                           MultipartFile{QByteArray("abcd"), "a.pdf", QString(), {}}))
              .ok());

  const auto sent = env->server.requests("POST", "/profile");
  QCOMPARE(sent.size(), 3);
  for (const auto& request : sent) {
    QVERIFY(!request.hasHeader("authorization"));  // no token stored
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts[0].name, QByteArray("city"));
    QCOMPARE(request.parts[0].data, QByteArray("Pune"));
    QCOMPARE(request.parts[1].name, QByteArray("name"));
    QCOMPARE(QString::fromUtf8(request.parts[1].data), fields.value("name"));
    QVERIFY(!request.parts[1].isFile);
  }
}

void ApiClientTest::multiUploadSendsDescribedFilesInOrder() {
  storeTokens(kAccess, kRefresh);
  env->server.on("POST", "/register/documents", FakeReply::json({{"saved", 2}}));
  // One case for each entry: a name without extension, a file without bytes that must be skipped,
  // a file with neither name nor field, and a name with a space. The skipped one stands second, so
  // a shift in the order of the others would show.
  const QList<MultipartFile> files = {
      MultipartFile{pdfBytes(), "licence", "licence_file", {}},
      MultipartFile{std::nullopt, "skipped.png", "photo", "image/png"},
      MultipartFile{pngBytes(), "", QString(), {}},
      MultipartFile{QByteArray("abcd"), "id card.webp", "id_proof", "image/webp"},
  };

  const auto result = runTask(
      env->api().postMultipartMulti(QStringLiteral("/register/documents"), {{"user_id", "42"}, {"empty", ""}, {"a_last", "z"}}, files));
  QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
  QCOMPARE(json::integer(*result.value, "saved"), 2);

  // Text fields go out in the order given (not sorted), empty ones included, before the files.
  auto request = env->server.requests("POST", "/register/documents").first();
  // Three text fields and three files; the entry without bytes adds no part.
  QCOMPARE(request.parts.size(), 6);
  const QList<QList<QByteArray>> texts = {{"user_id", "42"}, {"empty", ""}, {"a_last", "z"}};
  for (int i = 0; i < texts.size(); ++i) {
    QVERIFY(!request.parts[i].isFile);
    QCOMPARE(request.parts[i].name, texts[i][0]);
    QCOMPARE(request.parts[i].data, texts[i][1]);
  }
  request.parts.remove(0, 2);  // the files follow the last text field
  const QList<QList<QByteArray>> expected = {
      {"licence_file", "licence.pdf", "application/pdf"},
      {"file", "upload_document.png", "image/png"},
      {"id_proof", "id card.webp", "image/webp"},
  };
  for (int i = 0; i < expected.size(); ++i) {
    // After the removal index 0 holds the last text field, so file i is found at i + 1.
    const MultipartPart& part = request.parts[i + 1];
    QVERIFY(part.isFile);
    QCOMPARE(part.name, expected[i][0]);
    QCOMPARE(part.fileName, expected[i][1]);
    QCOMPARE(part.contentType, expected[i][2]);
  }
  QCOMPARE(request.parts[1].data, pdfBytes());
  QCOMPARE(request.parts[3].data, QByteArray("abcd"));
}

void ApiClientTest::multiUploadSendsTokenOnlyWhenAuth() {
  storeTokens(kAccess, kRefresh);
  env->server.on("POST", "/up", FakeReply::json(nullptr));
  const QList<MultipartFile> files = {MultipartFile{QByteArray("abcd"), "a.pdf", "file", {}}};

  QVERIFY(runTask(env->api().postMultipartMulti(QStringLiteral("/up"), {}, files, true)).ok());
  // With auth false the token stays at home although one is stored.
  QVERIFY(runTask(env->api().postMultipartMulti(QStringLiteral("/up"), {}, files, false)).ok());

  const auto sent = env->server.requests("POST", "/up");
  QCOMPARE(sent.size(), 2);
  QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer old-access"));
  QVERIFY(!sent[1].hasHeader("authorization"));
  QVERIFY(!sent[1].header("content-type").startsWith("application/json"));
}

void ApiClientTest::multiUpload401IsPlainError() {
  storeTokens(kAccess, kRefresh);
  env->server.on("POST", "/up", FakeReply::json({{"detail", "Login first"}}, 401));
  // Would make a refresh succeed if one were tried, so its count of 0 below shows that this call
  // really makes no attempt.
  env->server.on("POST", "/auth/refresh", FakeReply::json({{"access_token", "new-access"}}));

  const auto result = runTask(env->api().postMultipartMulti(
      QStringLiteral("/up"), {}, {MultipartFile{QByteArray("abcd"), "a.pdf", "file", {}}}));

  const auto api_error = errorAs<ApiException>(result.error);
  QVERIFY2(api_error, qPrintable(errorText(result.error)));
  QCOMPARE(api_error->detail(), QStringLiteral("Login first"));
  QCOMPARE(env->server.count("POST", "/up"), 1);
  QCOMPARE(env->server.count("POST", "/auth/refresh"), 0);
  // Unlike postMultipart(), this call passes a 401 straight to its caller. The session is left as
  // it was: the token stays stored and no end is reported.
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), kAccess);
  QCOMPARE(expiredCount, 0);
}

void ApiClientTest::upload401TwiceEndsSession() {
  storeTokens(kAccess, kRefresh);
  env->server.on("POST", "/up", FakeReply::json({{"detail", "Not allowed"}}, 401));
  env->server.on("POST", "/auth/refresh",
                 FakeReply::json({{"access_token", "new-access"}, {"refresh_token", "new-refresh"}}));

  const auto result = runTask(env->api().postMultipart(QStringLiteral("/up"), {{"a", "b"}},
                                                        MultipartFile{pdfBytes(), "r.pdf", "file", {}}));

  const auto api_error = errorAs<ApiException>(result.error);
  QVERIFY2(api_error, qPrintable(errorText(result.error)));
  QCOMPARE(api_error->status(), 401);
  QCOMPARE(api_error->detail(), QStringLiteral("Not allowed"));
  const auto sent = env->server.requests("POST", "/up");
  QCOMPARE(sent.size(), 2);
  QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer old-access"));
  QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer new-access"));
  QCOMPARE(sent[1].parts.size(), 2);
  // The repeat must carry the whole form again. A body that was built once and already read to its
  // end would arrive empty on the second try.
  QCOMPARE(sent[1].parts[1].data, pdfBytes());
  QCOMPARE(env->server.count("POST", "/auth/refresh"), 1);
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::nullopt);
  // The refresh had just stored a new refresh token; the second 401 removes that one as well and
  // not only the access token.
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::nullopt);
  QCOMPARE(expiredCount, 1);
}

void ApiClientTest::upload401ThenRefreshSucceeds() {
  storeTokens(kAccess, kRefresh);
  // Refuses the first upload for its old token and takes the second, so two requests are expected
  // for one successful call.
  env->server.on("POST", "/up", needsToken("new-access", {{"uploaded", true}}));
  env->server.on("POST", "/auth/refresh", FakeReply::json({{"access_token", "new-access"}}));

  const auto result = runTask(env->api().postMultipart(QStringLiteral("/up"), {},
                                                        MultipartFile{pngBytes(), "p", "image", {}}));
  QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
  QVERIFY(json::isTrue(*result.value, "uploaded"));
  QCOMPARE(env->server.count("POST", "/up"), 2);
  QCOMPARE(stored(TokenStorage::kAccessTokenKey), QStringLiteral("new-access"));
  // The refresh reply brought no refresh token, so the one stored before remains in place.
  QCOMPARE(stored(TokenStorage::kRefreshTokenKey), kRefresh);
  QCOMPARE(expiredCount, 0);
}

// Creates the application object first; the client and the fake server both need its event loop,
// in one and the same process.
QTEST_MAIN(ApiClientTest)
#include "api_client_test.moc"
