// The HTTP stack over Qt Network, built as a module that the program loads at its first request
// (see core/api/http_transport.h). Only Qt links into it: it calls nothing of the program.

#include "core/api/http_transport.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// A request body that can be read only once: it refuses to rewind, so Qt cannot send it again.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return data_.size() - offset_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, data_.size() - offset_);
        if (n <= 0) return n == 0 ? 0 : -1;
        std::memcpy(out, data_.constData() + offset_, static_cast<size_t>(n));
        offset_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 offset_ = 0;
};

constexpr const char* kTimedOut = "velmoraIdleTimedOut";

// Aborts a reply that receives nothing (and sends nothing) for the limit.
class IdleWatch final : public QObject {
public:
    IdleWatch(QNetworkReply* reply, std::chrono::milliseconds limit) : QObject(reply) {
        timer_.setSingleShot(true);
        timer_.setInterval(limit);
        const auto activity = [this] {
            if (timer_.isActive()) timer_.start();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, activity);
        connect(reply, &QNetworkReply::downloadProgress, this, activity);
        connect(reply, &QNetworkReply::uploadProgress, this, activity);
        connect(reply, &QNetworkReply::finished, &timer_, &QTimer::stop);
        connect(&timer_, &QTimer::timeout, reply, [reply] {
            reply->setProperty(kTimedOut, true);
            reply->abort();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

class QtHttpReply final : public HttpReply {
public:
    explicit QtHttpReply(QNetworkReply* reply) : reply_(reply) {}
    // Released after it has finished signalling, never from inside that signal.
    ~QtHttpReply() override {
        if (reply_) reply_->deleteLater();
    }

    bool isFinished() const override { return !reply_ || reply_->isFinished(); }
    void onFinished(std::function<void()> done) override {
        if (!reply_) return;
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [done = std::move(done)] { done(); },
                         Qt::SingleShotConnection);
    }
    int httpStatus() const override {
        if (!reply_) return 0;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() ? std::max(0, status.toInt()) : 0;
    }
    QByteArray readAll() override {
        if (!reply_) return {};
        // The body goes into a buffer with room behind it for a JSON parser's look-ahead, so that
        // a long list reply is parsed where it lies instead of being copied once more.
        QByteArray body;
        body.reserve(reply_->bytesAvailable() + kHttpBodySlack);
        for (qint64 available; (available = reply_->bytesAvailable()) > 0;) {
            const qsizetype at = body.size();
            if (body.capacity() - at < available + kHttpBodySlack) body.reserve(at + available + kHttpBodySlack);
            body.resize(at + available);
            const qint64 got = reply_->read(body.data() + at, available);
            body.resize(at + std::max<qint64>(got, 0));
            if (got <= 0) break;
        }
        return body;
    }
    QByteArray contentType() const override {
        return reply_ ? reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray() : QByteArray();
    }
    bool timedOut() const override { return reply_ && reply_->property(kTimedOut).toBool(); }
    int error() const override { return reply_ ? reply_->error() : QNetworkReply::OperationCanceledError; }
    QString errorString() const override { return reply_ ? reply_->errorString() : QStringLiteral("Operation canceled"); }

private:
    // Gone only with its manager, when the pool's owner is destroyed.
    QPointer<QNetworkReply> reply_;
};

class QtHttpPool final : public HttpPool {
public:
    explicit QtHttpPool(QObject* parent) : HttpPool(parent), manager_(new QNetworkAccessManager(this)) {
        manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    std::unique_ptr<HttpReply> send(const HttpRequest& request) override {
        QNetworkRequest req(request.url);
        for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
        QNetworkReply* reply = nullptr;
        if (request.bodyAtMostOnce) {
            const QByteArray body = request.body.value_or(QByteArray());
            req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
            req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto* device = new OneShotBody(body, nullptr);
            reply = manager_->sendCustomRequest(req, request.method, device);
            device->setParent(reply);
        } else if (request.body) {
            reply = manager_->sendCustomRequest(req, request.method, *request.body);
        } else {
            reply = manager_->sendCustomRequest(req, request.method);
        }
        new IdleWatch(reply, request.idleTimeout);
        return std::make_unique<QtHttpReply>(reply);
    }

    void abortAll() override {
        for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) reply->abort();
    }

private:
    QNetworkAccessManager* manager_;
};

}  // namespace

extern "C" Q_DECL_EXPORT HttpPool* velmora_new_http_pool(QObject* parent) { return new QtHttpPool(parent); }
