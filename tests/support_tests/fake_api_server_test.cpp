/*
 * Checks the loopback HTTP server that other tests script, from both sides of the wire. Most tests
 * register replies, send a request through a real QNetworkAccessManager and compare the answer and
 * the server's log of recorded requests. Where the framing itself matters, such as split,
 * pipelined, chunked or malformed requests, a plain socket client sends exact bytes instead.
 * Client and server are driven by the same event loop, so waiting is done with runTask and
 * waitUntil rather than with blocking calls. A new server and network manager are made for each
 * test, so replies and logs do not carry over.
 */
#include "support/async_test.h"
#include "support/fake_api_server.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// A copy of what a finished reply held, so that it can be examined after the QNetworkReply is
// gone.
struct Response {
  // Stays 0 when no status line arrived, as with a dropped connection: the attribute is then unset
  // and toInt gives 0.
  int status = 0;
  QByteArray body;
  QByteArray contentType;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QList<QNetworkReply::RawHeaderPair> headers;

  // HTTP header names ignore case, so the lookup does too. The first match wins, and a missing
  // header gives an empty value, the same as a header that is present but empty.
  QByteArray header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
      if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
  }
};

// Takes the reply once it has finished. readAll drains the body, so a second call on the same
// reply would find it empty.
Response collect(QNetworkReply* reply) {
  Response response;
  response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  response.body = reply->readAll();
  response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  response.error = reply->error();
  response.headers = reply->rawHeaderPairs();
  return response;
}

// The request, verb and body are taken by value because the coroutine suspends, and references to
// a caller's temporaries could dangle by the time it resumes. The network manager and the
// multipart are plain pointers: they stay the caller's and must live until the task has ended.
QCoro::Task<Response> exchange(QNetworkAccessManager* nam, QNetworkRequest request, QByteArray verb,
                               QByteArray body, QHttpMultiPart* multipart) {
  // A multipart takes the place of the body, which is then ignored. The unique_ptr deletes the
  // reply when the coroutine ends, after collect has copied what is needed.
  std::unique_ptr<QNetworkReply> reply(multipart ? nam->sendCustomRequest(request, verb, multipart)
                                                 : nam->sendCustomRequest(request, verb, body));
  // Waits just when the reply is still running: a finished signal that had already been sent would
  // not come again, and the task would hang.
  if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
  co_return collect(reply.get());
}

// A plain socket client for the cases where the exact bytes on the wire matter.
class RawClient {
public:
  // Leaves the outcome in connected, which tests verify before they send, so a failed connection
  // shows up there and not as a missing response.
  explicit RawClient(quint16 port) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    connected = waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
  }

  // The flush hands the bytes to the system at once instead of at the next turn of the event loop,
  // so successive calls are written separately.
  void send(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
  }

  // The next complete response (status line, headers and a Content-Length body), or an empty
  // text when none arrives in time.
  QByteArray readResponse(int timeoutMs = 5000) {
    QByteArray response;
    const bool complete = waitUntil(
        [&] {
          // The buffer outlives the call. Bytes that belong to a later response stay in it for the
          // next readResponse, which is how two pipelined answers are told apart.
          buffer += socket.readAll();
          const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
          if (headEnd < 0) return false;
          // Without a Content-Length header the body counts as empty, which suits a 204.
          qsizetype length = 0;
          for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
            // The header name with its colon is 15 characters, so the value starts at offset 15.
            // Splitting at the line feed leaves a carriage return at the end of the line, and
            // trimmed removes it along with the leading space.
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
          }
          // The 4 is the blank line that ends the headers. For the body "b" with its quotes,
          // Content-Length is 3, so the response is complete at headEnd + 7 bytes; until then the
          // wait goes on.
          if (buffer.size() < headEnd + 4 + length) return false;
          response = buffer.left(headEnd + 4 + length);
          buffer.remove(0, response.size());
          return true;
        },
        timeoutMs);
    return complete ? response : QByteArray();
  }

  // A socket that did not connect is also in the unconnected state and would pass at once, so
  // check connected before relying on this.
  bool waitForClose(int timeoutMs = 5000) {
    return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
  }

  QTcpSocket socket;
  QByteArray buffer;
  bool connected = false;
};

// Compares JSON as text, so that QCOMPARE can print both sides when they differ.
QByteArray dump(const Json& json) {
  return QByteArray::fromStdString(json.dump());
}

// For the empty text of a timed-out readResponse, indexOf gives -1 and left gives an empty line,
// so the comparison in the test fails without a crash.
QByteArray statusLine(const QByteArray& response) {
  return response.left(response.indexOf("\r\n"));
}

// Expects a response that contains the blank line. Empty text is harmless as well: -1 + 4 is
// offset 3, past its end, and mid then returns nothing.
QByteArray bodyOf(const QByteArray& response) {
  return response.mid(response.indexOf("\r\n\r\n") + 4);
}

}  // namespace

// Qt Test calls init before and cleanup after every test slot, so a test can count requests and
// bytes from zero.
class FakeApiServerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();

  void answersScriptedRepliesPerMethodAndPath();
  void recordsTheRequest();
  void handlerSeesTheRequest();
  void oneShotRepliesComeFirstInOrder();
  void wildcardRoutes();
  void unmatchedRequestGets404();
  void failingHandlerGives500();
  void delayedReplyDoesNotHoldUpOthers();
  void droppedConnectionIsANetworkError();
  void keepAliveServesSequentialRequests();
  void pipelinedRequestsAreAnsweredInOrder();
  void fragmentedRequestIsReassembled();
  void chunkedBodyIsDecoded();
  void connectionCloseIsHonoured();
  void malformedRequestGets400();
  void multipartPartsAreParsed();
  void rawTargetKeepsPercentEncoding();
  void signalAndLogHelpers();
  void resetForgetsRepliesAndLog();
  void jsonOfNonJsonBodyIsNull();

private:
  Response send(const QByteArray& verb, const QString& pathAndQuery, const QByteArray& body = {},
                const QList<QPair<QByteArray, QByteArray>>& headers = {}, QHttpMultiPart* multipart = nullptr);
  QUrl url(const QString& pathAndQuery) const { return QUrl(server->baseUrl() + pathAndQuery); }

  std::unique_ptr<FakeApiServer> server;
  std::unique_ptr<QNetworkAccessManager> nam;
};

// A failed QVERIFY here makes Qt Test skip the test slot, so the tests can rely on a listening
// server and a usable base URL.
void FakeApiServerTest::init() {
  server = std::make_unique<FakeApiServer>();
  QVERIFY(server->start());
  QVERIFY(server->port() != 0);
  QCOMPARE(server->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server->port()));
  nam = std::make_unique<QNetworkAccessManager>();
  nam->setProxy(QNetworkProxy::NoProxy);  // loopback only, whatever the environment says
}

// The client side goes first, which ends its open connections while the server still exists.
void FakeApiServerTest::cleanup() {
  nam.reset();
  server.reset();
}

// Runs one exchange to its end. A network error is not an exception: it comes back in
// Response::error with result.ok() still true. If the task itself throws, the caller gets a
// default Response, whose status 0 fails any check for a real status.
Response FakeApiServerTest::send(const QByteArray& verb, const QString& pathAndQuery, const QByteArray& body,
                                 const QList<QPair<QByteArray, QByteArray>>& headers, QHttpMultiPart* multipart) {
  QNetworkRequest request(url(pathAndQuery));
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  AsyncResult<Response> result = runTask(exchange(nam.get(), request, verb, body, multipart));
  if (!result.ok()) {
    qWarning() << "exchange failed";
    return {};
  }
  return *result.value;
}

// Two methods on one path are separate routes: GET, POST and DELETE on "/items" each get their own
// reply. The compared bodies also fix the JSON form, compact and without spaces.
void FakeApiServerTest::answersScriptedRepliesPerMethodAndPath() {
  FakeReply created = FakeReply::json({{"id", 7}}, 201);
  // Extra headers go on the reply object before it is registered and must reach the client next to
  // the standard ones.
  created.headers.append({QByteArray("X-Request-Id"), QByteArray("abc")});
  server->on("GET", "/items", FakeReply::json(Json::array({1, 2})));
  server->on("POST", "/items", created);
  server->on("GET", "/text", FakeReply::raw(200, "plain words", "text/plain; charset=utf-8"));
  server->on("DELETE", "/items", FakeReply::empty());

  const Response list = send("GET", "/items");
  QCOMPARE(list.status, 200);
  QCOMPARE(list.body, QByteArray("[1,2]"));
  QCOMPARE(list.contentType, QByteArray("application/json"));

  const Response post = send("POST", "/items", "{}");
  QCOMPARE(post.status, 201);
  QCOMPARE(post.body, QByteArray(R"({"id":7})"));
  QCOMPARE(post.header("X-Request-Id"), QByteArray("abc"));

  const Response text = send("GET", "/text");
  QCOMPARE(text.body, QByteArray("plain words"));
  QCOMPARE(text.contentType, QByteArray("text/plain; charset=utf-8"));

  const Response deleted = send("DELETE", "/items");
  QCOMPARE(deleted.status, 204);
  QCOMPARE(deleted.error, QNetworkReply::NoError);
  QVERIFY(deleted.body.isEmpty());

  // The connection is still usable after the body-less 204.
  QCOMPARE(send("GET", "/items").status, 200);
}

void FakeApiServerTest::recordsTheRequest() {
  server->on("PUT", "/profile/me", FakeReply::json({{"ok", true}}));
  // The query holds a plain value and one with escapes: %C3%BC is the two-byte UTF-8 form of "ü".
  const Response response = send("PUT", "/profile/me?tab=2&name=J%C3%BCrgen", R"({"name":"Ann","age":30})",
                                 {{"Content-Type", "application/json"}, {"Authorization", "Bearer t0k"}});
  QCOMPARE(response.status, 200);

  const QList<RecordedRequest> log = server->requests();
  QCOMPARE(log.size(), 1);
  const RecordedRequest& request = log.first();
  QCOMPARE(request.method, QByteArray("PUT"));
  QCOMPARE(request.path, QStringLiteral("/profile/me"));
  // The target is the request line's text with query and escapes untouched, while path above has
  // the query cut off.
  QCOMPARE(request.target, QByteArray("/profile/me?tab=2&name=J%C3%BCrgen"));
  QCOMPARE(request.query.queryItemValue("tab"), QStringLiteral("2"));
  QCOMPARE(request.query.queryItemValue("name", QUrl::FullyDecoded), QString::fromUtf8("Jürgen"));
  // Lookups in the recorded request ignore case, whatever spelling the client put on the wire.
  QCOMPARE(request.header("authorization"), QByteArray("Bearer t0k"));
  QCOMPARE(request.header("AUTHORIZATION"), QByteArray("Bearer t0k"));
  QVERIFY(request.hasHeader("Content-Type"));
  // hasHeader is needed to tell a missing header from an empty one, since header gives empty text
  // for both.
  QVERIFY(!request.hasHeader("X-Missing"));
  QVERIFY(request.header("X-Missing").isEmpty());
  QCOMPARE(request.body, QByteArray(R"({"name":"Ann","age":30})"));
  QCOMPARE(dump(request.json()), dump({{"name", "Ann"}, {"age", 30}}));
  // Parts are filled from a multipart body; a JSON body leaves the list empty.
  QVERIFY(request.parts.isEmpty());
}

// A route can hold a function instead of a fixed reply. It is run with the recorded request, so
// the answer can depend on the query, here q=hello.
void FakeApiServerTest::handlerSeesTheRequest() {
  server->on("GET", "/echo", [](const RecordedRequest& request) {
    return FakeReply::json({{"q", request.query.queryItemValue("q").toStdString()}}, 202);
  });
  const Response response = send("GET", "/echo?q=hello");
  QCOMPARE(response.status, 202);
  QCOMPARE(response.body, QByteArray(R"({"q":"hello"})"));
}

// Queued replies are used up one by one before the standing reply is consulted, even though that
// was registered first. The four GETs therefore give "first", "second" with status 500, and then
// "standing" twice, since a standing reply is not consumed.
void FakeApiServerTest::oneShotRepliesComeFirstInOrder() {
  server->on("GET", "/status", FakeReply::json("standing"));
  server->enqueue("GET", "/status", FakeReply::json("first"));
  server->enqueue("GET", "/status", FakeReply::json("second", 500));

  QCOMPARE(send("GET", "/status").body, QByteArray(R"("first")"));
  const Response second = send("GET", "/status");
  QCOMPARE(second.status, 500);
  QCOMPARE(second.body, QByteArray(R"("second")"));
  QCOMPARE(send("GET", "/status").body, QByteArray(R"("standing")"));
  QCOMPARE(send("GET", "/status").body, QByteArray(R"("standing")"));
  // One-shots are per method as well.
  QCOMPARE(send("POST", "/status").status, 404);
}

void FakeApiServerTest::wildcardRoutes() {
  server->on("GET", "/files/*", FakeReply::json("any file"));
  server->on("GET", "/files/special/*", FakeReply::json("special"));
  server->on("GET", "/files/exact", FakeReply::json("exact"));
  server->enqueue("GET", "/files/*", FakeReply::json("once"));

  // A one-shot of a wider route still goes before a standing reply of a narrower one.
  QCOMPARE(send("GET", "/files/exact").body, QByteArray(R"("once")"));
  // With the one-shot gone, the exact route beats both the wildcard that also matches and the
  // order of registration.
  QCOMPARE(send("GET", "/files/exact").body, QByteArray(R"("exact")"));
  // Two wildcards match here and the longer prefix wins.
  QCOMPARE(send("GET", "/files/special/x").body, QByteArray(R"("special")"));
  // The star covers further slashes, so "a/b" matches, and the query takes no part in the
  // matching.
  QCOMPARE(send("GET", "/files/a/b?c=d").body, QByteArray(R"("any file")"));
  // The slash before the star is literal, so a path that merely starts with the same letters does
  // not match.
  QCOMPARE(send("GET", "/filesystem").status, 404);

  // The log can be counted by pattern too: two requests for "exact", one for "special/x" and one
  // for "a/b" make 4, while "/filesystem" is left out. It counts by path, not by the route that
  // answered.
  QCOMPARE(server->count("GET", "/files/*"), 4);
  QCOMPARE(server->count("GET", "/files/exact"), 2);
}

// A request without a route still gets a proper answer and is logged. The message names the method
// and the path without "?x=1", so a test that forgot to script a reply can see which one.
void FakeApiServerTest::unmatchedRequestGets404() {
  server->on("GET", "/known", FakeReply::json({}));
  const Response response = send("PATCH", "/unknown/path?x=1");
  QCOMPARE(response.status, 404);
  QCOMPARE(response.error, QNetworkReply::ContentNotFoundError);
  QCOMPARE(response.body, QByteArray(R"({"detail":"Not found: PATCH /unknown/path"})"));
  QCOMPARE(server->count("PATCH", "/unknown/path"), 1);
}

void FakeApiServerTest::failingHandlerGives500() {
  server->on("GET", "/boom", [](const RecordedRequest&) -> FakeReply { throw std::runtime_error("bad script"); });
  // Must come before the request. It also works as a check: Qt Test fails the test if the expected
  // warning does not appear.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("threw"));
  const Response response = send("GET", "/boom");
  QCOMPARE(response.status, 500);
  // Parsing and dumping again compares the content of the body and not its spacing.
  QCOMPARE(dump(Json::parse(response.body.toStdString())), dump({{"detail", "Fake handler failed: bad script"}}));
}

void FakeApiServerTest::delayedReplyDoesNotHoldUpOthers() {
  FakeReply slow = FakeReply::json("slow");
  slow.delayMs = 1500;
  server->on("GET", "/slow", slow);
  server->on("GET", "/fast", FakeReply::json("fast"));

  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<QNetworkReply> slowReply(nam->get(QNetworkRequest(url("/slow"))));
  // The fast request is sent after the slow one has reached the server, so the order of arrival is
  // certain. The slow reply keeps its connection busy, and the network manager opens another one
  // for the second request.
  QVERIFY(waitUntil([&] { return server->count("GET", "/slow") == 1; }));
  std::unique_ptr<QNetworkReply> fastReply(nam->get(QNetworkRequest(url("/fast"))));

  QVERIFY(waitUntil([&] { return fastReply->isFinished(); }));
  // Has to be checked as soon as the fast reply is in, while the 1500 ms delay is still running.
  QVERIFY(!slowReply->isFinished());
  QCOMPARE(fastReply->readAll(), QByteArray(R"("fast")"));

  QVERIFY(waitUntil([&] { return slowReply->isFinished(); }));
  // 1400 against a delay of 1500 leaves 100 ms of slack for timers that fire a little early.
  QVERIFY(clock.elapsed() >= 1400);
  QCOMPARE(slowReply->error(), QNetworkReply::NoError);
  QCOMPARE(slowReply->readAll(), QByteArray(R"("slow")"));
}

// A drop is a reply that closes the connection without an answer. It is tried through the network
// manager, on the raw socket and with a delay, because client code sees the first as a network
// error with no status.
void FakeApiServerTest::droppedConnectionIsANetworkError() {
  server->on("POST", "/upload", FakeReply::drop());
  const Response response = send("POST", "/upload", R"({"a":1})", {{"Content-Type", "application/json"}});
  QCOMPARE(response.error, QNetworkReply::RemoteHostClosedError);
  QCOMPARE(response.status, 0);
  // At least one and not exactly one, because the network manager may send a request again when
  // its connection closes without an answer.
  QVERIFY(server->count("POST", "/upload") >= 1);
  QCOMPARE(dump(server->requests().first().json()), dump({{"a", 1}}));

  // On the wire: the request is taken in full, then the connection closes with nothing written.
  server->clearLog();
  RawClient client(server->port());
  QVERIFY(client.connected);
  // The declared length is 2 and the body is "hi", so the request is complete and the close cannot
  // be put down to missing input.
  client.send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi");
  QVERIFY(client.waitForClose());
  QVERIFY(client.socket.readAll().isEmpty());
  QCOMPARE(server->requests().size(), 1);
  QCOMPARE(server->requests().first().body, QByteArray("hi"));

  // A delayed drop fails the same way, and the server keeps serving new connections.
  FakeReply lateDrop = FakeReply::drop();
  // The delay applies to drops as it does to ordinary replies.
  lateDrop.delayMs = 100;
  server->on("GET", "/late", lateDrop);
  QCOMPARE(send("GET", "/late").error, QNetworkReply::RemoteHostClosedError);
  server->on("GET", "/fine", FakeReply::json("ok"));
  QCOMPARE(send("GET", "/fine").body, QByteArray(R"("ok")"));
}

// Two requests go over one socket, the second after the first answer has been read. The first
// answer is a 204 on purpose: stray body bytes after it would be taken for the start of the next
// response.
void FakeApiServerTest::keepAliveServesSequentialRequests() {
  server->on("GET", "/a", FakeReply::empty(204));
  server->on("GET", "/b", FakeReply::json("b"));
  RawClient client(server->port());
  QVERIFY(client.connected);

  client.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
  const QByteArray first = client.readResponse();
  QCOMPARE(statusLine(first), QByteArray("HTTP/1.1 204 No Content"));
  QVERIFY(first.contains("Connection: keep-alive"));

  client.send("GET /b HTTP/1.1\r\nHost: x\r\n\r\n");
  const QByteArray second = client.readResponse();
  QCOMPARE(statusLine(second), QByteArray("HTTP/1.1 200 OK"));
  // Three bytes, because the JSON string "b" is sent with its quotes.
  QVERIFY(second.contains("Content-Length: 3\r\n"));
  QCOMPARE(bodyOf(second), QByteArray(R"("b")"));
  QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
  QCOMPARE(server->requests().size(), 2);
}

// On one connection HTTP/1.1 answers must leave in the order of the requests, even when a later
// one is ready sooner. The first reply waits 300 ms and the second has no delay, so a server that
// answered as soon as it could would swap them.
void FakeApiServerTest::pipelinedRequestsAreAnsweredInOrder() {
  FakeReply slow = FakeReply::json("one");
  slow.delayMs = 300;
  server->on("GET", "/one", slow);
  server->on("POST", "/two", FakeReply::json("two"));
  RawClient client(server->port());
  QVERIFY(client.connected);

  // Both requests in one write, the second split right inside its body.
  client.send("GET /one HTTP/1.1\r\nHost: x\r\n\r\nPOST /two HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab");
  // Once the first request is logged, the rest of the second body is sent while the delayed answer
  // is normally still pending. The server has to keep "ab" until "cde" completes the declared 5
  // bytes.
  QVERIFY(waitUntil([&] { return server->count("GET", "/one") == 1; }));
  client.send("cde");

  // The delayed first answer still leaves before the immediate second one.
  QCOMPARE(bodyOf(client.readResponse()), QByteArray(R"("one")"));
  // This answer may have arrived together with the first one; readResponse then takes it from what
  // was left in the buffer.
  QCOMPARE(bodyOf(client.readResponse()), QByteArray(R"("two")"));
  QCOMPARE(server->requests("POST", "/two").first().body, QByteArray("abcde"));
}

// Every possible split point is tried, including those inside the request line, inside a line
// break and inside the body. The request must still be logged once, with its whole 11-byte body.
void FakeApiServerTest::fragmentedRequestIsReassembled() {
  server->on("POST", "/frag", FakeReply::json("ok"));
  RawClient client(server->port());
  QVERIFY(client.connected);

  const QByteArray request = "POST /frag?x=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nhello world";
  // Each byte reaches the server on its own before the next one is sent.
  qint64 sent = 0;
  for (char c : request) {
    client.send(QByteArray(1, c));
    ++sent;
    // bytesRead counts from the start of this test's server, so it must equal the number of bytes
    // sent. Without this wait TCP could join several bytes into one read and the split would not
    // be tested.
    QVERIFY(waitUntil([&] { return server->bytesRead() == sent; }));
  }
  QCOMPARE(bodyOf(client.readResponse()), QByteArray(R"("ok")"));
  QCOMPARE(server->requests().size(), 1);
  QCOMPARE(server->requests().first().body, QByteArray("hello world"));
}

void FakeApiServerTest::chunkedBodyIsDecoded() {
  server->on("POST", "/chunked", FakeReply::json("ok"));
  RawClient client(server->port());
  QVERIFY(client.connected);

  // The headers and one whole 5-byte chunk, but no closing chunk, so the request is still open
  // when this has been read.
  const QByteArray head = "POST /chunked HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n";
  client.send(head);
  // The server has read and parsed all of it, so a request logged early would show now.
  QVERIFY(waitUntil([&] { return server->bytesRead() == head.size(); }));
  QCOMPARE(server->count("POST", "/chunked"), 0);  // not logged before it is complete
  // Chunk sizes are hexadecimal. "1" with an extension carries a single space, "A" carries ten
  // digits and "0" ends the body, with a trailer header after it. The decoded body is 5 + 1 + 10 =
  // 16 bytes, with no trace of the extension or the trailer.
  client.send("1;ext=1\r\n \r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n");
  QCOMPARE(bodyOf(client.readResponse()), QByteArray(R"("ok")"));
  QCOMPARE(server->requests().first().body, QByteArray("hello 0123456789"));
}

// A client that asks for the connection to be closed gets its answer first, with the same header
// sent back, and the close after it.
void FakeApiServerTest::connectionCloseIsHonoured() {
  server->on("GET", "/bye", FakeReply::json("bye"));
  RawClient client(server->port());
  QVERIFY(client.connected);

  // The request after the closing one is never read.
  client.send("GET /bye HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\nGET /bye HTTP/1.1\r\nHost: x\r\n\r\n");
  const QByteArray response = client.readResponse();
  QVERIFY(response.contains("Connection: close"));
  QCOMPARE(bodyOf(response), QByteArray(R"("bye")"));
  QVERIFY(client.waitForClose());
  // Counted after the close, when a second request read by mistake would already be in the log.
  QCOMPARE(server->count("GET", "/bye"), 1);
}

// The line has no target and no HTTP version, so it cannot be routed. The server warns, answers
// 400 and closes the connection, and leaves the request out of the log.
void FakeApiServerTest::malformedRequestGets400() {
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("malformed"));
  RawClient client(server->port());
  QVERIFY(client.connected);
  client.send("NONSENSE\r\n\r\n");
  QCOMPARE(statusLine(client.readResponse()), QByteArray("HTTP/1.1 400 Bad Request"));
  QVERIFY(client.waitForClose());
  QVERIFY(server->requests().isEmpty());
}

// Sends one text field and one file through Qt's own multipart writer and checks that the server
// takes them apart again, byte for byte.
void FakeApiServerTest::multipartPartsAreParsed() {
  server->on("POST", "/documents", FakeReply::json({{"id", 1}}, 201));

  auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart field;
  field.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant(R"(form-data; name="title")"));
  field.setBody("Lab report");
  multipart->append(field);

  // Binary bytes with line breaks and dashes that look like a boundary must come back intact.
  QByteArray bytes("\x89PNG\r\n\x1a\n\0\x01--\r\n--x\r\n", 18);
  // 70000 more bytes make the body large enough that it usually arrives in several reads, so the
  // parts have to be cut from the reassembled body.
  bytes.append(QByteArray(70000, 'z'));
  QHttpPart file;
  file.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("image/png"));
  // The file name has a semicolon inside its quotes. Splitting the header at every semicolon would
  // cut the name to "scan".
  file.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QVariant(R"(form-data; name="file"; filename="scan; 1.png")"));
  file.setBody(bytes);
  multipart->append(file);

  const Response response = send("POST", "/documents", {}, {}, multipart);
  // The network manager does not take over the multipart. It is deleted after send has returned,
  // when the reply has finished and no longer reads from it.
  delete multipart;
  QCOMPARE(response.status, 201);

  const RecordedRequest request = server->requests().first();
  QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
  QCOMPARE(request.parts.size(), 2);
  QCOMPARE(request.parts.at(0).name, QByteArray("title"));
  // The title part has no filename and counts as a field, whereas the second part has one and
  // counts as a file.
  QCOMPARE(request.parts.at(0).isFile, false);
  QVERIFY(request.parts.at(0).fileName.isEmpty());
  QCOMPARE(request.parts.at(0).data, QByteArray("Lab report"));
  QCOMPARE(request.parts.at(1).name, QByteArray("file"));
  QCOMPARE(request.parts.at(1).isFile, true);
  QCOMPARE(request.parts.at(1).fileName, QByteArray("scan; 1.png"));
  QCOMPARE(request.parts.at(1).contentType, QByteArray("image/png"));
  QCOMPARE(request.parts.at(1).data, bytes);
  // A multipart body is not JSON, and json() says so with null instead of throwing.
  QVERIFY(request.json().is_null());
}

void FakeApiServerTest::rawTargetKeepsPercentEncoding() {
  server->on("GET", "/auth/check-availability", FakeReply::json({{"available", true}}));
  server->on("GET", "/files/*", FakeReply::json("file"));

  // Built from encoded bytes so that %40 is still an escape when the request is sent; the target
  // must show it unchanged while the decoded query gives "@".
  QNetworkRequest request(QUrl::fromEncoded(server->baseUrl().toLatin1() + "/auth/check-availability?email=a%40b.c"));
  AsyncResult<Response> result = runTask(exchange(nam.get(), request, "GET", {}, nullptr));
  QVERIFY(result.ok());
  QCOMPARE(result.value->status, 200);
  const RecordedRequest recorded = server->requests().first();
  QCOMPARE(recorded.target, QByteArray("/auth/check-availability?email=a%40b.c"));
  QCOMPARE(recorded.query.queryItemValue("email", QUrl::FullyDecoded), QStringLiteral("a@b.c"));

  RawClient client(server->port());
  QVERIFY(client.connected);
  // Sent over the socket so that no URL class can change the escapes on the way. %20 is a space,
  // %2F a slash and %2B a plus sign.
  client.send("GET /files/my%20scan%2Fv2.pdf?n=%2B1 HTTP/1.1\r\nHost: x\r\n\r\n");
  QCOMPARE(bodyOf(client.readResponse()), QByteArray(R"("file")"));
  const RecordedRequest file = server->requests().last();
  QCOMPARE(file.target, QByteArray("/files/my%20scan%2Fv2.pdf?n=%2B1"));
  // The path is decoded, so the escaped slash looks like a real one here. A test that must tell
  // them apart has to compare target.
  QCOMPARE(file.path, QStringLiteral("/files/my scan/v2.pdf"));
  QCOMPARE(file.query.queryItemValue("n", QUrl::FullyDecoded), QStringLiteral("+1"));
}

// The signal is sent for every request, including the POST to "/b", which has no route. Counting
// by path ignores the query, so "/a" and "/a?page=2" make 2.
void FakeApiServerTest::signalAndLogHelpers() {
  QSignalSpy spy(server.get(), &FakeApiServer::requestReceived);
  server->on("GET", "/a", FakeReply::json(1));
  send("GET", "/a");
  send("POST", "/b", "x");
  send("GET", "/a?page=2");

  QCOMPARE(spy.size(), 3);
  // Spied arguments are kept as QVariant, so the recorded request must be taken out with value.
  QCOMPARE(spy.at(1).at(0).value<RecordedRequest>().path, QStringLiteral("/b"));
  QCOMPARE(server->count("GET", "/a"), 2);
  QCOMPARE(server->count("POST", "/b"), 1);
  QCOMPARE(server->count("GET", "/b"), 0);
  const QList<RecordedRequest> pages = server->requests("GET", "/a");
  QCOMPARE(pages.size(), 2);
  QCOMPARE(pages.at(1).query.queryItemValue("page"), QStringLiteral("2"));
  QCOMPARE(server->requests().at(1).method, QByteArray("POST"));

  server->clearLog();
  QVERIFY(server->requests().isEmpty());
  QCOMPARE(send("GET", "/a").status, 200);  // replies survive clearing the log
}

// After a reset both the standing reply and the unused one-shot are gone. The server goes on
// listening: the requests get 404 and not a connection error.
void FakeApiServerTest::resetForgetsRepliesAndLog() {
  server->on("GET", "/a", FakeReply::json(1));
  server->enqueue("GET", "/b", FakeReply::json(2));
  QCOMPARE(send("GET", "/a").status, 200);

  server->reset();
  QVERIFY(server->requests().isEmpty());
  QCOMPARE(send("GET", "/a").status, 404);
  QCOMPARE(send("GET", "/b").status, 404);
}

// Works on a bare RecordedRequest without sending anything. Empty text, broken JSON and bytes that
// are not valid UTF-8 all give null, so a handler can call json() on any body. Spaces around valid
// JSON do not matter.
void FakeApiServerTest::jsonOfNonJsonBodyIsNull() {
  RecordedRequest request;
  QVERIFY(request.json().is_null());
  request.body = "{not json";
  QVERIFY(request.json().is_null());
  request.body = "\xff\xfe";
  QVERIFY(request.json().is_null());
  request.body = " [1, \"two\"] ";
  QCOMPARE(dump(request.json()), dump(Json::array({1, "two"})));
}

QTEST_GUILESS_MAIN(FakeApiServerTest)
#include "fake_api_server_test.moc"
