/*
 * Answers HTTP/1.x requests on the loopback interface with replies that a test has scripted, and
 * logs what came in. Bytes go from acceptPending to readFrom, which cuts whole requests out of a
 * connection's buffer; dispatch logs each one and asks answer for a reply, and flush writes the
 * replies in request order. Connections are shared pointers in connections_, keyed by socket, and
 * signal handlers may remove one at almost any step, so the functions hold their own pointer and
 * look the socket up again. Call start before port or baseUrl.
 */
#include "fake_api_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <exception>

namespace {

// A request head that never ends is a broken client; give up instead of buffering forever.
constexpr qsizetype kMaxHeadBytes = 1 << 20;

// An unlisted code gets a neutral phrase, so a test may script any status and the status line
// stays well formed.
QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
  }
}

// HTTP forbids a body (and so a length) on these answers.
bool statusHasBody(int status) {
  return !(status < 200 || status == 204 || status == 304);
}

// -1 when the pattern does not match; otherwise a score where higher means more specific.
int matchScore(const QString& pattern, const QString& path) {
  if (pattern.endsWith(QLatin1Char('*'))) {
    const QStringView prefix = QStringView(pattern).chopped(1);
    return path.startsWith(prefix) ? int(prefix.size()) : -1;
  }
  return pattern == path ? INT_MAX : -1;
}

bool methodMatches(const QByteArray& registered, const QByteArray& actual) {
  return registered.compare(actual, Qt::CaseInsensitive) == 0;
}

// Splits "a; b=\"c;d\"; e" at the semicolons that are not inside quotes.
QList<QByteArray> splitParameters(const QByteArray& value) {
  QList<QByteArray> pieces;
  QByteArray current;
  bool quoted = false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value.at(i);
    // An escaped character is copied together with its backslash, so an escaped quote does not end
    // the quoted text. Removing the backslash is left to unquote, which needs to see it.
    if (quoted && c == '\\' && i + 1 < value.size()) {
      current.append(c);
      current.append(value.at(++i));
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      pieces.append(current.trimmed());
      current.clear();
      continue;
    }
    current.append(c);
  }
  pieces.append(current.trimmed());
  return pieces;
}

// Text without quotes on both ends is only trimmed. Inside quotes each escaping backslash goes and
// the character after it stays, so "a\"b" becomes a"b.
QByteArray unquote(QByteArray value) {
  value = value.trimmed();
  if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) return value;
  QByteArray out;
  for (qsizetype i = 1; i < value.size() - 1; ++i) {
    if (value.at(i) == '\\' && i + 1 < value.size() - 1) ++i;
    out.append(value.at(i));
  }
  return out;
}

// The parameters of a header value such as a content type or a content disposition, with
// lower-cased names. The leading token (the type itself) is left out.
QMap<QByteArray, QByteArray> headerParameters(const QByteArray& value) {
  QMap<QByteArray, QByteArray> params;
  const QList<QByteArray> pieces = splitParameters(value);
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const qsizetype eq = pieces.at(i).indexOf('=');
    // Pieces with no name or no equals sign are skipped. The split is at the first equals sign, so
    // boundary=a=b keeps a=b as its value; of repeated names the last one wins.
    if (eq <= 0) continue;
    params.insert(pieces.at(i).left(eq).trimmed().toLower(), unquote(pieces.at(i).mid(eq + 1)));
  }
  return params;
}

QByteArray mediaType(const QByteArray& contentType) {
  return splitParameters(contentType).value(0).toLower();
}

// Header lines of a request head or of a multipart part; later duplicates are joined with ", ".
QMap<QByteArray, QByteArray> parseHeaderLines(const QList<QByteArray>& lines) {
  QMap<QByteArray, QByteArray> headers;
  for (const QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    // Lines without a colon, or with nothing before it, are ignored and do not make the request
    // malformed.
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    auto it = headers.find(name);
    if (it == headers.end()) {
      headers.insert(name, value);
    } else {
      *it += ", " + value;
    }
  }
  return headers;
}

QList<QByteArray> splitLines(const QByteArray& block) {
  QList<QByteArray> lines = block.split('\n');
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  return lines;
}

// Walks from delimiter to delimiter; text before the first one is skipped. When the body breaks
// off, the parts read so far are returned and the unfinished one is left out.
QList<MultipartPart> parseMultipart(const QByteArray& body, const QByteArray& boundary) {
  QList<MultipartPart> parts;
  if (boundary.isEmpty()) return parts;
  const QByteArray delimiter = "--" + boundary;
  // The line break before a delimiter belongs to the delimiter, so it must be part of the search
  // text or each part's data would end with two extra bytes.
  const QByteArray innerDelimiter = "\r\n" + delimiter;

  qsizetype pos = body.indexOf(delimiter);
  if (pos < 0) return parts;
  pos += delimiter.size();
  while (pos < body.size()) {
    // After a delimiter comes either "--" (the end) or the line break that opens a part.
    if (body.mid(pos, 2) == "--") break;
    const qsizetype lineEnd = body.indexOf("\r\n", pos);
    if (lineEnd < 0) break;
    const qsizetype headStart = lineEnd + 2;
    qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
    qsizetype dataStart = headEnd + 4;
    // The empty line comes at once here, so the search above has found a later one, perhaps inside
    // the data, or none. Both offsets are set again before headEnd is tested.
    if (body.mid(headStart, 2) == "\r\n") {  // a part without headers
      headEnd = headStart;
      dataStart = headStart + 2;
    }
    if (headEnd < 0) break;
    const qsizetype next = body.indexOf(innerDelimiter, dataStart);
    if (next < 0) break;

    const QMap<QByteArray, QByteArray> headers =
        parseHeaderLines(splitLines(body.mid(headStart, headEnd - headStart)));
    const QByteArray disposition = headers.value("content-disposition");
    const QMap<QByteArray, QByteArray> params = headerParameters(disposition);
    MultipartPart part;
    part.name = params.value("name");
    // Presence decides, not content: a file field sent with an empty file name still counts as a
    // file.
    part.isFile = params.contains("filename");
    part.fileName = params.value("filename");
    part.contentType = headers.value("content-type");
    part.data = body.mid(dataStart, next - dataStart);
    parts.append(part);

    pos = next + innerDelimiter.size();
  }
  return parts;
}

// Incomplete makes readFrom wait and parse the request again from its start when more bytes
// arrive; Malformed ends the connection with a 400.
enum class BodyState { Incomplete, Complete, Malformed };

// Reads a chunked body that starts at `from`; on success `end` is the offset just past it.
BodyState readChunked(const QByteArray& buffer, qsizetype from, QByteArray& body, qsizetype& end) {
  // Example from offset 0: "4\r\nWiki\r\n0\r\n\r\n" reads size 4, takes "Wiki" from offset 3,
  // moves to 9, reads size 0 and finds the empty line at 12, so `end` is 14.
  body.clear();
  qsizetype pos = from;
  for (;;) {
    const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
    if (lineEnd < 0) return BodyState::Incomplete;
    QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
    const qsizetype extension = sizeText.indexOf(';');
    // Sizes are hexadecimal, so "1a" means 26 bytes; anything after a semicolon is a chunk
    // extension and is dropped.
    if (extension >= 0) sizeText.truncate(extension);
    bool ok = false;
    const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
    if (!ok || size < 0) return BodyState::Malformed;
    pos = lineEnd + 2;
    if (size == 0) {
      // Trailer fields, then the empty line that ends the message.
      for (;;) {
        const qsizetype trailerEnd = buffer.indexOf("\r\n", pos);
        if (trailerEnd < 0) return BodyState::Incomplete;
        const bool last = trailerEnd == pos;
        pos = trailerEnd + 2;
        if (last) {
          end = pos;
          return BodyState::Complete;
        }
      }
    }
    // The 2 stands for the line break that closes the chunk, which must have arrived too before it
    // can be checked.
    if (buffer.size() < pos + size + 2) return BodyState::Incomplete;
    if (buffer.mid(pos + size, 2) != "\r\n") return BodyState::Malformed;
    body.append(buffer.constData() + pos, size);
    pos += size + 2;
  }
}

// The query is cut off before the path is decoded, so an encoded question mark stays in the path:
// "/a%3Fb?c=1" gives the path "/a?b" and the query c=1.
void fillTarget(RecordedRequest& request) {
  QByteArray originForm = request.target;
  // A request through a proxy names the whole address; keep only its path and query.
  const qsizetype scheme = originForm.indexOf("://");
  // The leading slash is tested as well, since an ordinary path may carry a whole address in its
  // query.
  if (scheme > 0 && !originForm.startsWith('/')) {
    const qsizetype slash = originForm.indexOf('/', scheme + 3);
    originForm = slash < 0 ? QByteArray("/") : originForm.mid(slash);
  }
  const qsizetype question = originForm.indexOf('?');
  const QByteArray rawPath = question < 0 ? originForm : originForm.left(question);
  request.path = QUrl::fromPercentEncoding(rawPath);
  if (question >= 0) request.query = QUrlQuery(QString::fromUtf8(originForm.mid(question + 1)));
}

QByteArray serialize(const FakeReply& reply, bool headOnly, bool closeAfter) {
  QList<QPair<QByteArray, QByteArray>> headers;
  const bool hasBody = statusHasBody(reply.status);
  if (!reply.contentType.isEmpty()) headers.append({"Content-Type", reply.contentType});
  // Sent for HEAD as well: the length is that of the body a GET would get, while the body itself
  // is held back below.
  if (hasBody) headers.append({"Content-Length", QByteArray::number(reply.body.size())});
  headers.append({"Connection", QByteArray(closeAfter ? "close" : "keep-alive")});
  // Headers given by the test replace the generated ones of the same name.
  for (const auto& extra : reply.headers) {
    headers.removeIf([&](const QPair<QByteArray, QByteArray>& h) {
      return h.first.compare(extra.first, Qt::CaseInsensitive) == 0;
    });
  }
  // Added only after the loop, so a name that the test gives twice, such as Set-Cookie, is sent
  // twice.
  headers.append(reply.headers);

  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  for (const auto& header : headers) out += header.first + ": " + header.second + "\r\n";
  out += "\r\n";
  if (hasBody && !headOnly) out += reply.body;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Json RecordedRequest::json() const {
  // An empty, blank or unreadable body gives a null value, the same as a body that is the word
  // null; look at `body` to tell them apart.
  if (body.trimmed().isEmpty()) return Json();
  try {
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? Json() : parsed;
  } catch (const std::exception&) {
    return Json();
  }
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
  return headers.value(name.toLower());
}

// Tells an absent header from an empty one, for which header() returns the same empty bytes.
bool RecordedRequest::hasHeader(const QByteArray& name) const {
  return headers.contains(name.toLower());
}

FakeReply FakeReply::json(const Json& body, int status) {
  FakeReply reply;
  reply.status = status;
  // dump throws on text that is not valid UTF-8. Inside a handler, answer turns that into a 500.
  reply.body = QByteArray::fromStdString(body.dump());
  return reply;
}

FakeReply FakeReply::raw(int status, QByteArray body, QByteArray contentType) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

FakeReply FakeReply::empty(int status) {
  FakeReply reply;
  reply.status = status;
  // Without a type no Content-Type line is written; a status that may have a body still gets
  // Content-Length 0.
  reply.contentType.clear();
  return reply;
}

// flush hangs up when it reaches this reply, so the other fields are not sent. A delay set on it
// still runs first.
FakeReply FakeReply::drop() {
  FakeReply reply;
  reply.dropConnection = true;
  return reply;
}

// ---------------------------------------------------------------------------------------------

struct FakeApiServer::Connection {
  // One request's place in the queue. The id lets a delay timer find its entry again after others
  // have left.
  struct Pending {
    quint64 id = 0;
    std::optional<FakeReply> reply;  // empty while a delay runs
    bool headOnly = false;
    bool closeAfter = false;
    QByteArray method;
    QString path;
  };

  QPointer<QTcpSocket> socket;
  // Bytes received but not yet used: part of a request, or several sent in one go.
  QByteArray buffer;
  bool closing = false;  // no further requests are read on this connection
  quint64 nextId = 0;
  // Answers leave in the order the requests came, so a slow answer holds back later ones on
  // the same connection, as HTTP/1.1 demands; other connections are not affected.
  std::deque<Pending> pending;
};

FakeApiServer::FakeApiServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  // Lets the request travel through queued connections and signal spies.
  qRegisterMetaType<RecordedRequest>();
  connect(server_, &QTcpServer::newConnection, this, &FakeApiServer::acceptPending);
}

FakeApiServer::~FakeApiServer() {
  // Sockets would otherwise report their disconnection into a half-destroyed server.
  const auto connections = connections_;
  // Emptied first, so a signal raised during the teardown finds no connection; the local copy
  // keeps them alive for the loop.
  connections_.clear();
  for (const auto& connection : connections) {
    if (!connection->socket) continue;
    connection->socket->disconnect(this);
    connection->socket->abort();
    delete connection->socket.data();
  }
  server_->close();
}

// Port 0 lets the system choose a free one, which port() then reports. A second call while
// listening succeeds and ignores its argument.
bool FakeApiServer::start(quint16 port) {
  if (server_->isListening()) return true;
  return server_->listen(QHostAddress::LocalHost, port);
}

QString FakeApiServer::errorString() const {
  return server_->errorString();
}

// Gives 0 until the server listens, so an address built before start is of no use.
quint16 FakeApiServer::port() const {
  return server_->serverPort();
}

QString FakeApiServer::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Keeps one route per method and pattern, so a standing answer and queued ones share it. The
// reference points into routes_ and may not outlive the next append; callers use it at once.
FakeApiServer::Route& FakeApiServer::route(const QByteArray& method, const QString& pattern) {
  for (Route& existing : routes_) {
    if (methodMatches(existing.method, method) && existing.pattern == pattern) return existing;
  }
  routes_.append(Route{method.toUpper(), pattern, {}, {}});
  return routes_.last();
}

void FakeApiServer::on(const QByteArray& method, const QString& path, FakeReply reply) {
  // Replaces an earlier standing answer but leaves the queued replies of the route in place.
  route(method, path).standing = [reply](const RecordedRequest&) { return reply; };
}

void FakeApiServer::on(const QByteArray& method, const QString& path, Handler handler) {
  route(method, path).standing = std::move(handler);
}

void FakeApiServer::enqueue(const QByteArray& method, const QString& path, FakeReply reply) {
  // Queued replies are used once each, first in first out. When they run out the standing answer
  // applies, or a 404 if there is none.
  route(method, path).oneShots.push_back(std::move(reply));
}

// Open connections stay, and so do replies already chosen and waiting for their delay, since those
// have left their routes.
void FakeApiServer::reset() {
  routes_.clear();
  log_.clear();
}

QList<RecordedRequest> FakeApiServer::requests() const {
  return log_;
}

QList<RecordedRequest> FakeApiServer::requests(const QByteArray& method, const QString& path) const {
  QList<RecordedRequest> matching;
  for (const RecordedRequest& request : log_) {
    // The path may be a pattern here too, and is compared with the decoded path without its query.
    if (methodMatches(method, request.method) && matchScore(path, request.path) >= 0) matching.append(request);
  }
  return matching;
}

int FakeApiServer::count(const QByteArray& method, const QString& path) const {
  return int(requests(method, path).size());
}

void FakeApiServer::clearLog() {
  log_.clear();
}

FakeReply FakeApiServer::answer(const RecordedRequest& request) {
  QList<Route*> candidates;
  for (Route& candidate : routes_) {
    if (methodMatches(candidate.method, request.method) && matchScore(candidate.pattern, request.path) >= 0) {
      candidates.append(&candidate);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](const Route* a, const Route* b) {
    return matchScore(a->pattern, request.path) > matchScore(b->pattern, request.path);
  });

  for (Route* candidate : candidates) {
    if (!candidate->oneShots.empty()) {
      FakeReply reply = std::move(candidate->oneShots.front());
      candidate->oneShots.pop_front();
      return reply;
    }
  }
  for (Route* candidate : candidates) {
    if (!candidate->standing) continue;
    // Copy the handler: it may register routes of its own while it runs.
    const Handler handler = candidate->standing;
    // An exception must not escape into Qt's event loop, so it becomes a 500 that names the error
    // to the client. The candidate pointers are not used after the call, because a handler that
    // adds routes may move them.
    try {
      return handler(request);
    } catch (const std::exception& error) {
      qWarning() << "FakeApiServer: handler for" << request.method << request.path << "threw:" << error.what();
      return FakeReply::json({{"detail", std::string("Fake handler failed: ") + error.what()}}, 500);
    } catch (...) {
      qWarning() << "FakeApiServer: handler for" << request.method << request.path << "threw";
      return FakeReply::json({{"detail", "Fake handler failed"}}, 500);
    }
  }
  // Names the request, so a call that was not scripted can be recognised from the client's error.
  const QString detail = QStringLiteral("Not found: %1 %2").arg(QString::fromLatin1(request.method), request.path);
  return FakeReply::json({{"detail", detail.toStdString()}}, 404);
}

void FakeApiServer::acceptPending() {
  // One signal can stand for several waiting connections.
  while (server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connections_.insert(socket, connection);
    // The lambdas hold only the socket as a key and look the connection up, so a signal that comes
    // after forget does nothing.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      if (const auto connection = connections_.value(socket)) readFrom(connection.get());
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      if (const auto connection = connections_.value(socket)) forget(connection.get());
    });
    // Data may have come before readyRead was connected, and no signal would follow for it.
    if (socket->bytesAvailable() > 0) readFrom(connection.get());
  }
}

void FakeApiServer::forget(Connection* connection) {
  QTcpSocket* socket = connection->socket;
  connection->closing = true;
  connection->pending.clear();
  if (!socket) return;
  // Cut the signals before removing the entry, and delete the socket later, because this usually
  // runs inside one of the socket's own signals.
  socket->disconnect(this);
  connections_.remove(socket);  // may destroy `connection`
  socket->deleteLater();
}

void FakeApiServer::readFrom(Connection* connection) {
  // Keep the state alive even if a signal handler below closes the connection.
  const std::shared_ptr<Connection> keep = connections_.value(connection->socket);
  if (!keep) return;
  // A test may delete the server from a handler or signal during dispatch; this pointer shows it
  // before members are touched again.
  const QPointer<FakeApiServer> self(this);

  const QByteArray received = connection->socket->readAll();
  bytesRead_ += received.size();
  connection->buffer.append(received);
  // Handles all complete requests in the buffer. In this loop, return means wait for more bytes,
  // while break means the request is malformed.
  while (!connection->closing) {
    QByteArray& buffer = connection->buffer;
    // Stray line breaks between requests are allowed and ignored.
    qsizetype skip = 0;
    while (skip < buffer.size() && (buffer.at(skip) == '\r' || buffer.at(skip) == '\n')) ++skip;
    if (skip > 0) buffer.remove(0, skip);
    if (buffer.isEmpty()) return;

    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      if (buffer.size() > kMaxHeadBytes) break;  // answered as malformed below
      return;
    }
    const QList<QByteArray> lines = splitLines(buffer.left(headEnd));
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) break;

    RecordedRequest request;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    request.headers = parseHeaderLines(lines.mid(1));
    fillTarget(request);

    const qsizetype bodyStart = headEnd + 4;
    qsizetype end = bodyStart;
    // Chunked encoding is tested first because it overrides a length given beside it. With
    // neither, the body is empty and the request ends at its head.
    if (request.header("transfer-encoding").toLower().contains("chunked")) {
      const BodyState state = readChunked(buffer, bodyStart, request.body, end);
      if (state == BodyState::Incomplete) return;
      if (state == BodyState::Malformed) break;
    } else if (request.hasHeader("content-length")) {
      bool ok = false;
      const qlonglong length = request.header("content-length").toLongLong(&ok);
      if (!ok || length < 0) break;
      // Nothing is taken from the buffer yet, so the next read starts again with the complete
      // head.
      if (buffer.size() - bodyStart < length) return;
      request.body = buffer.mid(bodyStart, length);
      end = bodyStart + length;
    }
    // Removed before dispatch, since a handler that runs an event loop could re-enter readFrom and
    // would otherwise meet the same request again.
    buffer.remove(0, end);

    const QByteArray contentType = request.header("content-type");
    if (mediaType(contentType) == "multipart/form-data") {
      request.parts = parseMultipart(request.body, headerParameters(contentType).value("boundary"));
    }

    const QByteArray connectionHeader = request.header("connection").toLower();
    // HTTP/1.0 closes unless asked to keep the connection; HTTP/1.1 keeps it unless asked to
    // close.
    const bool closeAfter = requestLine.at(2) == "HTTP/1.0" ? !connectionHeader.contains("keep-alive")
                                                             : connectionHeader.contains("close");
    dispatch(connection, std::move(request), closeAfter);
    if (!self || !connections_.contains(keep->socket)) return;
  }
  if (connection->closing) return;

  // The request could not be read: answer once and hang up, since the stream is lost.
  qWarning() << "FakeApiServer: malformed request";
  connection->closing = true;
  connection->buffer.clear();
  FakeReply bad = FakeReply::json({{"detail", "Bad request"}}, 400);
  // Queued and not written directly, so earlier answers that are still delayed go out before the
  // 400.
  connection->pending.push_back({connection->nextId++, std::move(bad), false, true, {}, {}});
  flush(connection);
}

void FakeApiServer::dispatch(Connection* connection, RecordedRequest request, bool closeAfter) {
  // Logged before the answer is chosen, so a handler that counts requests includes its own.
  if (recording_) log_.append(request);
  // Chosen on arrival even if it is delayed, so queued replies are used up in the order requests
  // come.
  FakeReply reply = answer(request);

  if (closeAfter) connection->closing = true;
  const quint64 id = connection->nextId++;
  const bool headOnly = request.method == "HEAD";
  const int delayMs = reply.delayMs;
  if (delayMs > 0) {
    // Holds the place without a reply. If this one waits 200 ms and the next request on the
    // connection needs no delay, the next one's answer waits as well.
    connection->pending.push_back({id, std::nullopt, headOnly, closeAfter, request.method, request.path});
    // The timer must not keep a closed connection alive; if it is gone, or its entry was cleared,
    // the reply is discarded.
    const std::weak_ptr<Connection> weak = connections_.value(connection->socket);
    QTimer::singleShot(delayMs, this, [this, weak, id, reply = std::move(reply)]() mutable {
      const auto connection = weak.lock();
      if (!connection) return;
      for (auto& pending : connection->pending) {
        if (pending.id == id) pending.reply = std::move(reply);
      }
      flush(connection.get());
    });
  } else {
    connection->pending.push_back({id, std::move(reply), headOnly, closeAfter, request.method, request.path});
  }
  // Received before replied, for a test that follows both.
  const std::shared_ptr<Connection> keep = connections_.value(connection->socket);
  Q_EMIT requestReceived(request);
  if (delayMs <= 0 && keep) flush(connection);
}

void FakeApiServer::flush(Connection* connection) {
  const std::shared_ptr<Connection> keep = connections_.value(connection->socket);
  if (!keep) return;
  QTcpSocket* socket = connection->socket;
  // Stops at the first entry whose delay still runs, even if later ones are ready; the timer calls
  // flush again.
  while (!connection->pending.empty() && connection->pending.front().reply) {
    // Taken off the queue before writing, so a slot of replyWritten that leads back into flush
    // cannot send it twice.
    const Connection::Pending next = std::move(connection->pending.front());
    connection->pending.pop_front();
    if (next.reply->dropConnection) {
      connection->closing = true;
      connection->pending.clear();
      // Answers already queued for earlier requests still go out; this one gets nothing.
      socket->disconnectFromHost();
      return;
    }
    socket->write(serialize(*next.reply, next.headOnly, next.closeAfter));
    // Tells that the reply was handed to the socket, not that the client has received it.
    Q_EMIT replyWritten(next.method, next.path);
    if (next.closeAfter) {
      connection->closing = true;
      connection->pending.clear();
      // Sends what is buffered, then closes; `disconnected` then forgets the connection.
      socket->disconnectFromHost();
      return;
    }
  }
}
