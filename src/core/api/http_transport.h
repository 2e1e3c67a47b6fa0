#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What ApiClient needs of an HTTP stack. The stack over Qt Network lives in a module of its own
// (network_module/), loaded at the first request: the network library and the Kerberos and proxy
// libraries it pulls in are not mapped before the first frame, which needs none of them.
// These types cross into that module, so they carry no moc-generated code.

namespace HttpTransport {
// How long a request may receive nothing before it fails (ApiClient's default; tests shorten it).
inline constexpr std::chrono::milliseconds kDefaultIdleTimeout{60000};
}  // namespace HttpTransport

// One request as ApiClient hands it over.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // The body goes out at most once. Qt's HTTP stack silently sends a request again when its
    // connection closes before the reply begins; a write the server may already have applied must
    // not go out twice, so such a reply fails instead.
    bool bodyAtMostOnce = false;
    // A reply that receives nothing (and sends nothing) for this long is aborted and reports
    // timedOut(); Qt has no such limit of its own.
    std::chrono::milliseconds idleTimeout = HttpTransport::kDefaultIdleTimeout;
};

// Room a reply body keeps behind its bytes: the JSON list decoder reads up to this far past the
// end (core/json/fast_json.h), and finds the room there instead of copying the body.
inline constexpr qsizetype kHttpBodySlack = 64;

// The reply to one request. Deleting it releases it once it has finished signalling.
class HttpReply {
public:
    virtual ~HttpReply() = default;
    virtual bool isFinished() const = 0;
    // Runs `done` once, inside the reply's finished signal. A reply aborted while its pool is being
    // destroyed runs it before it goes.
    virtual void onFinished(std::function<void()> done) = 0;
    // The HTTP status; 0 when none arrived.
    virtual int httpStatus() const = 0;
    // The whole body, with at least kHttpBodySlack bytes of capacity behind it.
    virtual QByteArray readAll() = 0;
    virtual QByteArray contentType() const = 0;
    // Whether the idle time-out cut the reply off.
    virtual bool timedOut() const = 0;
    // The failure as a QNetworkReply::NetworkError, and its text.
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
};

// A pool of connections: Qt's access manager. Redirects are not followed: following one could
// carry the bearer header somewhere else. Deleting the pool (deleteLater from inside a reply's
// signal) closes its connections.
class HttpPool : public QObject {
public:
    using QObject::QObject;
    virtual std::unique_ptr<HttpReply> send(const HttpRequest& request) = 0;
    // Aborts every reply still running; each finishes, as cancelled, before this returns.
    virtual void abortAll() = 0;
};

namespace HttpTransport {

// A new pool, a child of `parent` when one is given. The first call loads the network module;
// throws a NetworkError (not transient) when it cannot be loaded.
HttpPool* newPool(QObject* parent);

// Loads the module from this file alone from now on; an empty path goes back to the usual places.
// Tests point it at a file that is not there.
void useModuleFile(const QString& path);

// The module's entry point: `HttpPool* velmora_new_http_pool(QObject* parent)`.
inline constexpr const char* kEntryPoint = "velmora_new_http_pool";

}  // namespace HttpTransport
