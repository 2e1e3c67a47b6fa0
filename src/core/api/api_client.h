#pragma once

#include "core/api/api_errors.h"
#include "core/api/http_transport.h"
#include "core/api/multipart.h"
#include "core/config/app_config.h"
#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class TokenStorage;

// The one client of the platform API. Adds the bearer token, decodes JSON replies, retries a
// dropped connection, refreshes the token once on a 401 and ends the session when that fails.
class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(TokenStorage& tokens, QString baseUrl = kApiBaseUrl(), QObject* parent = nullptr);
    ~ApiClient() override;

    const QString& baseUrl() const { return baseUrl_; }

    // Run when a 401 cannot be cured; safe to run more than once.
    void setOnSessionExpired(std::function<void()> callback) { onSessionExpired_ = std::move(callback); }

    // JSON verbs. A null Json result means the reply had no body. The writes throw an
    // AcceptedReplyError for a 2xx reply that is not JSON; a caller that never reads the reply
    // awaits them through accepted().
    QCoro::Task<Json> get(QString path, bool auth = true);
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt, bool auth = true);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    // DELETE; any 2xx is success, the body is not read.
    QCoro::Task<void> del(QString path);
    QCoro::Task<QByteArray> getBytes(QString path);
    // GET of a JSON reply whose body the caller decodes itself (a long list, through
    // core/json/fast_json.h): the body in UTF-8, as received when it already is, undecoded.
    // Everything else is as get(): retries, the 401 refresh, an error reply's "detail".
    QCoro::Task<QByteArray> getJsonBytes(QString path, bool auth = true);

    QCoro::Task<Json> postMultipart(QString path, MultipartFields fields,
                                    std::optional<MultipartFile> file = std::nullopt);
    QCoro::Task<Json> postMultipartMulti(QString path, MultipartFields fields, QList<MultipartFile> files,
                                         bool auth = true);

    QCoro::Task<std::optional<QString>> getToken();

    // Requests sent and not yet answered (retries and a token refresh included). A caller's code
    // after its awaited reply has run once this drops, which is what tests wait for.
    int requestsRunning() const { return running_; }

    // A request that receives nothing for this long fails as a network failure (kIdleTimeoutText)
    // and is not repeated: a server that accepted the connection and never answers must not keep
    // a screen busy for ever. Tests shorten it.
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout = HttpTransport::kDefaultIdleTimeout;
    static constexpr const char* kIdleTimeoutText =
        "The server did not answer in time. Please check your connection and try again.";
    void setIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }

    // Waits before the second and third attempt of a dropped request. Tests shorten them.
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds second) {
        retryDelays_ = {first, second};
    }

    // Upload helpers, public for tests and for screens that preview an upload.
    static QString mediaTypeFor(const QByteArray& bytes, const QString& fileName, const QString& contentType);
    static QString fileNameFor(const QString& fileName, const QString& mediaType);

    struct RawReply {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    // Turns a reply into decoded JSON or an ApiException.
    static Json handleReply(const RawReply& reply);
    // The same for the reply of a write: a 2xx body that is not JSON is an AcceptedReplyError,
    // since the server made the change whatever its body says.
    static Json handleWriteReply(const RawReply& reply);
    // Awaits a write whose caller does not read the reply: any 2xx is success, an unreadable body
    // included. Failures of the exchange itself and refusals still throw.
    static QCoro::Task<void> accepted(QCoro::Task<Json> write);
    // An ApiException for a reply outside 200..299.
    static void throwIfFailed(const RawReply& reply);
    // A successful reply's body in UTF-8, moved out when it already is; else an ApiException.
    static QByteArray utf8Body(RawReply&& reply);
    // Decodes a body in the character set its content type names.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);
    // The multipart/form-data body of an upload: the text fields, then one part per file with bytes.
    static QByteArray multipartBody(const MultipartFields& fields, const QList<MultipartFile>& files,
                                    const QByteArray& boundary);

private:
    class RunningRequest;
    enum class Retry { Transient, BeforeSendingOnly };
    struct Outgoing {
        QByteArray method;
        QString path;
        std::optional<QByteArray> body;
        bool auth = true;
        Retry retry = Retry::Transient;
    };

    QCoro::Task<RawReply> send(Outgoing request);
    QCoro::Task<RawReply> sendWithRetry(const Outgoing& request);
    QCoro::Task<RawReply> sendOnce(const Outgoing& request);
    QCoro::Task<RawReply> sendUpload(QString path, MultipartFields fields, QList<MultipartFile> files,
                                     bool auth);
    QCoro::Task<bool> refreshToken();
    QCoro::Task<bool> runRefresh();
    QCoro::Task<void> endSession();

    QUrl urlFor(const QString& path) const;
    bool sameOrigin(const QUrl& url) const;
    QCoro::Task<std::optional<QString>> bearerFor(const QUrl& url, bool auth);

    // Connection pools: a pool that saw a dropped connection is retired, not torn down, so that
    // requests still running on it finish.
    HttpPool* acquirePool();
    void releasePool(HttpPool* pool);
    void retirePool(HttpPool* pool);

    TokenStorage& tokens_;
    QString baseUrl_;
    QUrl baseUrlParsed_;
    std::function<void()> onSessionExpired_;
    HttpPool* pool_ = nullptr;
    QHash<HttpPool*, int> inFlight_;
    QList<HttpPool*> retired_;
    class RefreshFlight* pendingRefresh_ = nullptr;
    bool shuttingDown_ = false;
    int running_ = 0;
    std::chrono::milliseconds idleTimeout_ = kDefaultIdleTimeout;
    std::pair<std::chrono::milliseconds, std::chrono::milliseconds> retryDelays_{std::chrono::milliseconds(250),
                                                                                 std::chrono::milliseconds(500)};
};

// Whether a failure of the HTTP client counts as a dropped connection worth retrying.
bool isTransientNetworkFailure(QNetworkReply::NetworkError code, const QString& text);
// Whether a failure certainly happened before any byte of the request reached the server.
bool failedBeforeSending(QNetworkReply::NetworkError code, const QString& text);
