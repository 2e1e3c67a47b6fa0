#include "core/api/api_client.h"

#include "core/api/http_transport.h"
#include "core/api/reply_checks.h"
#include "core/storage/token_storage.h"

#include <QCoroSignal>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <memory>

// Shares one token refresh among every request that is answered 401 while it runs.
class RefreshFlight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished(bool ok);
};

namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json");

bool containsAny(const QString& lowered, std::initializer_list<const char*> needles) {
    for (const char* n : needles) {
        if (lowered.contains(QLatin1String(n))) return true;
    }
    return false;
}

QByteArray charsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray value = p.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
            return value.toLower();
        }
    }
    return {};
}

// Names in a Content-Disposition header must not break out of their quotes or the header line.
QString headerSafe(QString name) {
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    name.remove(QLatin1Char('"'));
    return name;
}

static_assert(NetworkError::kRemoteHostClosed == QNetworkReply::RemoteHostClosedError);
static_assert(NetworkError::kProxyConnectionClosed == QNetworkReply::ProxyConnectionClosedError);

// The failure of a reply that has no HTTP status.
NetworkError networkFailure(const HttpReply& reply) {
    if (reply.timedOut()) {
        // Not transient: the server may be working on it, and waiting once more would double
        // the wait for an answer that is not coming.
        return NetworkError(QString::fromLatin1(ApiClient::kIdleTimeoutText), QNetworkReply::TimeoutError, false, false);
    }
    auto code = static_cast<QNetworkReply::NetworkError>(reply.error());
    QString text = reply.errorString();
    if (code == QNetworkReply::ContentReSendError) {
        // The connection closed after a once-only body went out (see HttpRequest::bodyAtMostOnce).
        code = QNetworkReply::RemoteHostClosedError;
        text = QStringLiteral("Connection closed");
    }
    return NetworkError(text, static_cast<int>(code), isTransientNetworkFailure(code, text),
                        failedBeforeSending(code, text));
}

// Resumes from the event loop once the timer has fired. QCoro's own timer awaiter lives in its
// library, which the program would load for this alone, and its signal awaiter binds the private
// argument of QTimer::timeout to a null reference. The queued call dies with the timer, so a
// waiting coroutine destroyed with its frame is never resumed.
struct TimerFired {
    QTimer& timer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QObject::connect(&timer, &QTimer::timeout, &timer, [waiting] { waiting.resume(); },
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        timer.start();
    }
    void await_resume() const noexcept {}
};

// Waits the whole time: a coarse timer may fire up to 5 % early.
QCoro::Task<void> preciseSleep(std::chrono::milliseconds wait) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.setInterval(wait);
    co_await TimerFired{timer};
}

// Waits for a reply to finish, resuming inside its finished signal. A reply aborted while its
// pool is being destroyed resumes its caller before it goes; QCoro's signal awaiter would resume
// through a queued call that dies with the reply.
struct ReplyFinished {
    HttpReply& reply;
    bool await_ready() const noexcept { return reply.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) const { reply.onFinished([waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

ReplyFinished finished(HttpReply& reply) { return ReplyFinished{reply}; }

}  // namespace

bool isTransientNetworkFailure(QNetworkReply::NetworkError code, const QString& text) {
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            break;
    }
    return containsAny(text.toLower(),
                       {"connection abort", "connection reset", "connection closed", "broken pipe", "errno = 103",
                        "errno = 104", "errno = 110", "failed host lookup", "software caused connection abort",
                        "network is unreachable", "connection refused", "os error:"});
}

bool failedBeforeSending(QNetworkReply::NetworkError code, const QString& text) {
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return true;
        default:
            break;
    }
    return containsAny(text.toLower(), {"connection refused", "failed host lookup", "network is unreachable"});
}

ApiClient::ApiClient(TokenStorage& tokens, QString baseUrl, QObject* parent)
    : QObject(parent),
      tokens_(tokens),
      baseUrl_(AppConfig::withoutTrailingSlashes(std::move(baseUrl))),
      baseUrlParsed_(baseUrl_) {}

ApiClient::~ApiClient() {
    // A coroutine awaiting a reply resumes only when the reply finishes; one deleted together with
    // its pool would leave the whole chain of awaiting coroutines suspended for ever. Finish
    // them now, as cancelled requests, while the bookkeeping they touch still exists.
    shuttingDown_ = true;
    const QList<HttpPool*> running = inFlight_.keys();
    for (HttpPool* pool : running) pool->abortAll();
}

// ---------------------------------------------------------------------------------------------
// Connection pools

HttpPool* ApiClient::acquirePool() {
    // A redirect is an error reply like any other (the pool follows none).
    if (!pool_) pool_ = HttpTransport::newPool(this);
    inFlight_[pool_] += 1;
    return pool_;
}

void ApiClient::releasePool(HttpPool* pool) {
    auto it = inFlight_.find(pool);
    if (it == inFlight_.end()) return;
    if (--it.value() > 0) return;
    inFlight_.erase(it);
    if (retired_.removeOne(pool)) pool->deleteLater();
}

void ApiClient::retirePool(HttpPool* pool) {
    if (pool != pool_) return;  // another failed request already replaced it
    pool_ = nullptr;
    if (inFlight_.value(pool, 0) == 0) {
        inFlight_.remove(pool);
        pool->deleteLater();
    } else {
        retired_.append(pool);
    }
}

// ---------------------------------------------------------------------------------------------
// Addresses and headers

QUrl ApiClient::urlFor(const QString& path) const {
    if (!path.startsWith(QLatin1Char('/'))) throw PlainError(QStringLiteral("Invalid API path: ") + path);
    QUrl url(baseUrl_ + path, QUrl::StrictMode);
    if (!url.isValid()) throw PlainError(QStringLiteral("Invalid API path: ") + path);
    return url;
}

bool ApiClient::sameOrigin(const QUrl& url) const {
    return url.scheme() == baseUrlParsed_.scheme() && url.host() == baseUrlParsed_.host() &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               baseUrlParsed_.port(baseUrlParsed_.scheme() == QLatin1String("https") ? 443 : 80);
}

QCoro::Task<std::optional<QString>> ApiClient::bearerFor(const QUrl& url, bool auth) {
    if (!auth || !sameOrigin(url)) co_return std::nullopt;
    auto token = co_await tokens_.getAccessToken();
    if (!token || token->isEmpty()) co_return std::nullopt;
    co_return token;
}

QCoro::Task<std::optional<QString>> ApiClient::getToken() { co_return co_await tokens_.getAccessToken(); }

// ---------------------------------------------------------------------------------------------
// Sending

QCoro::Task<ApiClient::RawReply> ApiClient::sendOnce(const Outgoing& request) {
    const QUrl url = urlFor(request.path);
    HttpRequest req{request.method, url, {{"Content-Type", kJsonType}}, request.body,
                    request.retry == Retry::BeforeSendingOnly, idleTimeout_};
    // The token is read afresh for every attempt: a refresh in between must be seen.
    if (const auto token = co_await bearerFor(url, request.auth)) {
        req.headers.append({"Authorization", "Bearer " + token->toUtf8()});
    }

    HttpPool* pool = acquirePool();
    const std::unique_ptr<HttpReply> reply = pool->send(req);
    QPointer<ApiClient> self(this);
    co_await finished(*reply);
    if (self && !shuttingDown_) releasePool(pool);

    // A reply cut off by the idle time-out may have a status but not its whole body.
    if (const int status = reply->httpStatus(); status > 0 && !reply->timedOut()) {
        co_return RawReply{status, reply->readAll(), reply->contentType()};
    }
    NetworkError failure = networkFailure(*reply);
    if (failure.isTransient() && self && !shuttingDown_) retirePool(pool);
    throw failure;
}

QCoro::Task<ApiClient::RawReply> ApiClient::sendWithRetry(const Outgoing& request) {
    QPointer<ApiClient> self(this);
    for (int failures = 0;; ++failures) {
        std::optional<std::chrono::milliseconds> wait;
        try {
            co_return co_await sendOnce(request);
        } catch (const NetworkError& e) {
            // A write repeated after the server may have seen it could be applied twice, so only
            // reads retry every dropped connection.
            const bool retryable = request.retry == Retry::Transient ? e.isTransient()
                                                                      : e.isTransient() && e.failedBeforeSending();
            if (!retryable || failures >= 2 || !self) throw;
            wait = failures == 0 ? retryDelays_.first : retryDelays_.second;
        }
        co_await preciseSleep(*wait);
        if (!self) throw PlainError(QStringLiteral("The request was cancelled."));
    }
}

// Counts one request from its start to its end, also when the client goes first.
class ApiClient::RunningRequest {
public:
    explicit RunningRequest(ApiClient* api) : api_(api) { ++api->running_; }
    ~RunningRequest() {
        if (api_) --api_->running_;
    }
    RunningRequest(const RunningRequest&) = delete;
    RunningRequest& operator=(const RunningRequest&) = delete;

private:
    QPointer<ApiClient> api_;
};

QCoro::Task<ApiClient::RawReply> ApiClient::send(Outgoing request) {
    QPointer<ApiClient> self(this);
    const RunningRequest running(this);
    RawReply reply = co_await sendWithRetry(request);
    if (!request.auth || reply.status != 401 || !self) co_return reply;

    const bool refreshed = co_await refreshToken();
    if (!self) co_return reply;
    if (refreshed) reply = co_await sendWithRetry(request);
    if (!self) co_return reply;
    if (!refreshed || reply.status == 401) co_await endSession();
    co_return reply;
}

QCoro::Task<void> ApiClient::endSession() {
    QPointer<ApiClient> self(this);
    try {
        co_await tokens_.clear();
    } catch (const std::exception&) {
        // The session ends either way; the expired flag sends the user to sign in again.
    }
    if (self && onSessionExpired_) onSessionExpired_();
}

// ---------------------------------------------------------------------------------------------
// Token refresh

QCoro::Task<bool> ApiClient::refreshToken() {
    if (pendingRefresh_) {
        QPointer<RefreshFlight> flight(pendingRefresh_);
        const bool ok = co_await qCoro(flight.data(), &RefreshFlight::finished);
        co_return ok;
    }
    auto* flight = new RefreshFlight(this);
    pendingRefresh_ = flight;
    QPointer<ApiClient> self(this);
    const bool ok = co_await runRefresh();
    if (self && pendingRefresh_ == flight) pendingRefresh_ = nullptr;
    Q_EMIT flight->finished(ok);
    flight->deleteLater();
    co_return ok;
}

QCoro::Task<bool> ApiClient::runRefresh() {
    try {
        const auto refresh = co_await tokens_.getRefreshToken();
        if (!refresh || refresh->isEmpty()) co_return false;

        Json body = Json::object();
        body["refresh_token"] = json::toStd(*refresh);
        const QUrl url = urlFor(QStringLiteral("/auth/refresh"));
        const HttpRequest req{"POST", url, {{"Content-Type", kJsonType}}, json::dump(body), true, idleTimeout_};
        HttpPool* pool = acquirePool();
        const std::unique_ptr<HttpReply> reply = pool->send(req);
        QPointer<ApiClient> self(this);
        co_await finished(*reply);
        if (!self || shuttingDown_) co_return false;
        releasePool(pool);
        if (reply->timedOut()) co_return false;

        const int status = reply->httpStatus();
        if (status < 200 || status > 299) co_return false;
        const auto parsed = json::parse(reply->readAll());
        if (!parsed || !parsed->is_object()) co_return false;
        // A success without a new access token cannot be used; keep the old refresh token when
        // the server did not rotate it.
        const auto access = json::optStr(*parsed, "access_token");
        if (!access || access->isEmpty()) co_return false;
        QString newRefresh = json::str(*parsed, "refresh_token");
        if (!json::has(*parsed, "refresh_token")) newRefresh = *refresh;
        co_await tokens_.saveTokens(*access, newRefresh);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Replies

namespace {

// The charset a body is read in: the one the reply names, else UTF-8 for JSON and Latin-1 for
// anything else.
QByteArray bodyCharset(const QByteArray& contentType) {
    QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
        charset = (mime == kJsonType || mime.endsWith("+json")) ? QByteArrayLiteral("utf-8") : QByteArrayLiteral("latin1");
    }
    return charset;
}

}  // namespace

QString ApiClient::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = bodyCharset(contentType);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

void ApiClient::throwIfFailed(const RawReply& reply) {
    if (reply.status < 200 || reply.status > 299) {
        QString message = QStringLiteral("Something went wrong (%1).").arg(reply.status);
        Json detailValue;
        if (const auto parsed = json::parse(decodeBody(reply.body, reply.contentType).toUtf8())) {
            if (parsed->is_object() && json::has(*parsed, "detail")) {
                detailValue = json::at(*parsed, "detail");
                const QString detail = ApiException::detailText(detailValue);
                if (!detail.isEmpty()) message = detail;
            }
        }
        throw ApiException(message, reply.status, std::move(detailValue));
    }
}

Json ApiClient::handleReply(const RawReply& reply) {
    throwIfFailed(reply);
    // A UTF-8 body goes to the parser as received: decoding a large reply to text and encoding it
    // back only to parse it costs two copies of it. The parser takes only valid UTF-8 and skips a
    // leading byte order mark as the decoder does, so whatever it accepts reads the same either
    // way; what it refuses (an empty body, a sequence the decoder would replace) takes the
    // decoding road below.
    const QByteArray charset = bodyCharset(reply.contentType);
    if (charset == "utf-8" || charset == "utf8") {
        if (auto parsed = json::parse(reply.body)) return std::move(*parsed);
    }
    const QString text = decodeBody(reply.body, reply.contentType);
    if (text.isEmpty()) return Json();
    auto parsed = json::parse(text.toUtf8());
    if (!parsed) ReplyChecks::throwNotJson();
    return std::move(*parsed);
}

Json ApiClient::handleWriteReply(const RawReply& reply) {
    throwIfFailed(reply);
    try {
        return handleReply(reply);
    } catch (const FormatError& unreadable) {
        throw AcceptedReplyError(unreadable.message());
    }
}

QCoro::Task<void> ApiClient::accepted(QCoro::Task<Json> write) {
    try {
        co_await std::move(write);
    } catch (const AcceptedReplyError&) {
        // The server took the change; its reply is not needed.
    }
}

// ---------------------------------------------------------------------------------------------
// Verbs

QCoro::Task<Json> ApiClient::get(QString path, bool auth) {
    Outgoing request{"GET", path, std::nullopt, auth, Retry::Transient};
    const RawReply reply = co_await send(std::move(request));
    co_return handleReply(reply);
}

QByteArray ApiClient::utf8Body(RawReply&& reply) {
    throwIfFailed(reply);
    if (const QByteArray charset = bodyCharset(reply.contentType); charset == "utf-8" || charset == "utf8") {
        return std::move(reply.body);
    }
    return decodeBody(reply.body, reply.contentType).toUtf8();
}

QCoro::Task<QByteArray> ApiClient::getJsonBytes(QString path, bool auth) {
    Outgoing request{"GET", path, std::nullopt, auth, Retry::Transient};
    RawReply reply = co_await send(std::move(request));
    co_return utf8Body(std::move(reply));
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> body, bool auth) {
    std::optional<QByteArray> encoded;
    if (body) encoded = json::dump(*body);
    Outgoing request{"POST", path, encoded, auth, Retry::BeforeSendingOnly};
    const RawReply reply = co_await send(std::move(request));
    co_return handleWriteReply(reply);
}

QCoro::Task<Json> ApiClient::put(QString path, Json body) {
    Outgoing request{"PUT", path, json::dump(body), true, Retry::BeforeSendingOnly};
    const RawReply reply = co_await send(std::move(request));
    co_return handleWriteReply(reply);
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body) {
    Outgoing request{"PATCH", path, json::dump(body), true, Retry::BeforeSendingOnly};
    const RawReply reply = co_await send(std::move(request));
    co_return handleWriteReply(reply);
}

QCoro::Task<void> ApiClient::del(QString path) {
    Outgoing request{"DELETE", path, std::nullopt, true, Retry::BeforeSendingOnly};
    const RawReply reply = co_await send(std::move(request));
    // Nobody reads a delete's reply: any 2xx is success.
    throwIfFailed(reply);
}

QCoro::Task<QByteArray> ApiClient::getBytes(QString path) {
    Outgoing request{"GET", path, std::nullopt, true, Retry::Transient};
    const RawReply reply = co_await send(std::move(request));
    if (reply.status < 200 || reply.status > 299) {
        throw PlainError(QStringLiteral("Failed to download: %1").arg(reply.status));
    }
    co_return reply.body;
}

// ---------------------------------------------------------------------------------------------
// Uploads

QString ApiClient::mediaTypeFor(const QByteArray& bytes, const QString& fileName, const QString& contentType) {
    if (bytes.size() >= 4) {
        const auto b = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (b[0] == 0x25 && b[1] == 0x50 && b[2] == 0x44 && b[3] == 0x46) return QStringLiteral("application/pdf");
        if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return QStringLiteral("image/jpeg");
        if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return QStringLiteral("image/png");
    }
    if (contentType.contains(QLatin1Char('/'))) {
        const QString base = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
        const QStringList parts = base.split(QLatin1Char('/'));
        if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) return parts[0] + QLatin1Char('/') + parts[1];
    }
    if (fileName.contains(QLatin1Char('.'))) {
        const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
        if (ext == QLatin1String("pdf")) return QStringLiteral("application/pdf");
        if (ext == QLatin1String("png")) return QStringLiteral("image/png");
        if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    }
    return QStringLiteral("image/jpeg");
}

QString ApiClient::fileNameFor(const QString& fileName, const QString& mediaType) {
    if (fileName.contains(QLatin1Char('.'))) return fileName;
    QString base = fileName.trimmed();
    if (base.isEmpty()) base = QStringLiteral("upload_document");
    const QString subtype = mediaType.section(QLatin1Char('/'), 1).toLower();
    if (subtype == QLatin1String("pdf")) return base + QStringLiteral(".pdf");
    if (subtype == QLatin1String("png")) return base + QStringLiteral(".png");
    if (subtype == QLatin1String("webp")) return base + QStringLiteral(".webp");
    return base + QStringLiteral(".jpg");
}

QByteArray ApiClient::multipartBody(const MultipartFields& fields, const QList<MultipartFile>& files,
                                     const QByteArray& boundary) {
    QByteArray body;
    const auto openPart = [&body, &boundary](const QString& disposition) {
        body += "--" + boundary + "\r\nContent-Disposition: " + disposition.toUtf8() + "\r\n";
    };
    for (const auto& [name, value] : fields.items()) {
        openPart(QStringLiteral("form-data; name=\"%1\"").arg(headerSafe(name)));
        body += "\r\n" + value.toUtf8() + "\r\n";
    }
    for (const MultipartFile& file : files) {
        if (!file.bytes) continue;
        const QString type = mediaTypeFor(*file.bytes, file.fileName, file.contentType);
        const QString name = headerSafe(fileNameFor(file.fileName, type));
        const QString field = file.field.isEmpty() ? QStringLiteral("file") : file.field;
        openPart(QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(headerSafe(field), name));
        body += "Content-Type: " + headerSafe(type).toUtf8() + "\r\n\r\n";
        body += *file.bytes + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QCoro::Task<ApiClient::RawReply> ApiClient::sendUpload(QString path, MultipartFields fields,
                                                       QList<MultipartFile> files, bool auth) {
    const QUrl url = urlFor(path);
    QPointer<ApiClient> self(this);
    const RunningRequest running(this);
    // A random boundary: no file's content can end its part early.
    QByteArray boundary = "velmora-boundary-";
    for (int i = 0; i < 4; ++i) boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const QByteArray body = multipartBody(fields, files, boundary);

    for (int failures = 0;; ++failures) {
        HttpRequest req{"POST", url, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, body, true,
                        idleTimeout_};
        if (const auto token = co_await bearerFor(url, auth)) {
            req.headers.append({"Authorization", "Bearer " + token->toUtf8()});
        }
        if (!self) throw PlainError(QStringLiteral("The request was cancelled."));

        // Each upload goes on a connection of its own. Both objects are released after the reply
        // has finished signalling, never from inside that signal.
        std::unique_ptr<HttpPool, void (*)(HttpPool*)> poolGuard(HttpTransport::newPool(nullptr),
                                                                    [](HttpPool* m) { m->deleteLater(); });
        std::unique_ptr<HttpReply> reply = poolGuard->send(req);
        co_await finished(*reply);

        if (const int status = reply->httpStatus(); status > 0 && !reply->timedOut()) {
            co_return RawReply{status, reply->readAll(), reply->contentType()};
        }
        // An upload is never repeated once the server may have received it.
        NetworkError failure = networkFailure(*reply);
        if (!failure.failedBeforeSending() || failures >= 2) throw failure;
        reply.reset();
        poolGuard.reset();
        co_await preciseSleep(failures == 0 ? retryDelays_.first : retryDelays_.second);
        if (!self) throw PlainError(QStringLiteral("The request was cancelled."));
    }
}

QCoro::Task<Json> ApiClient::postMultipart(QString path, MultipartFields fields, std::optional<MultipartFile> file) {
    QList<MultipartFile> files;
    if (file && file->bytes && !file->field.isEmpty()) files.append(*file);
    QPointer<ApiClient> self(this);
    RawReply reply = co_await sendUpload(path, fields, files, true);
    if (reply.status == 401 && self) {
        const bool refreshed = co_await refreshToken();
        if (self && refreshed) reply = co_await sendUpload(path, fields, files, true);
        if (self && (!refreshed || reply.status == 401)) co_await endSession();
    }
    co_return handleWriteReply(reply);
}

QCoro::Task<Json> ApiClient::postMultipartMulti(QString path, MultipartFields fields, QList<MultipartFile> files,
                                                bool auth) {
    const RawReply reply = co_await sendUpload(path, fields, files, auth);
    co_return handleWriteReply(reply);
}

#include "api_client.moc"
