#pragma once

// A real HTTP/1.1 server on the loopback interface that stands in for the platform's JSON API
// in tests, in the screenshot tool and in the local platform (tools/local_platform). Replies are
// scripted per method and path; every request that arrives is recorded so tests can check exactly
// what the client sent.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

using Json = nlohmann::ordered_json;

struct MultipartPart {
  QByteArray name;
  QByteArray fileName;
  QByteArray contentType;
  QByteArray data;
  bool isFile = false;
};

struct RecordedRequest {
  QByteArray method;
  QByteArray target;   // the request target exactly as sent, percent-encoding included
  QString path;        // decoded, without the query
  QUrlQuery query;
  QMap<QByteArray, QByteArray> headers;  // keys lower-cased
  QByteArray body;     // de-chunked when the body came chunked
  QList<MultipartPart> parts;  // filled for multipart/form-data bodies

  // The body parsed as JSON; a null value when the body is empty or not JSON.
  Json json() const;
  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const;
};
Q_DECLARE_METATYPE(RecordedRequest)

struct FakeReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";  // no Content-Type header when empty
  QList<QPair<QByteArray, QByteArray>> headers;
  int delayMs = 0;
  // Close the connection without writing a byte. Qt's HTTP stack silently sends a request once
  // more when its connection closes before any reply byte, so one failed attempt of a
  // QNetworkAccessManager client consumes two replies: a one-shot drop alone is absorbed by that
  // resend, and the log shows the request twice. Use a standing drop (or two one-shots) to make
  // the client see the failure.
  bool dropConnection = false;

  static FakeReply json(const Json& body, int status = 200);
  static FakeReply raw(int status, QByteArray body, QByteArray contentType = "application/json");
  static FakeReply empty(int status = 204);
  static FakeReply drop();
  // The same reply, written only after `ms` milliseconds.
  FakeReply after(int ms) const {
    FakeReply delayed = *this;
    delayed.delayMs = ms;
    return delayed;
  }
};

class FakeApiServer : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<FakeReply(const RecordedRequest&)>;

  explicit FakeApiServer(QObject* parent = nullptr);
  ~FakeApiServer() override;

  // Listens on 127.0.0.1 only; port 0 lets the system choose a free one.
  bool start(quint16 port = 0);
  QString errorString() const;
  quint16 port() const;
  QString baseUrl() const;

  // A path ending in "*" matches every path that begins with the text before the star. When
  // several routes match, an exact path wins over a wildcard and a longer wildcard over a
  // shorter one; one-shot replies of any matching route are used before standing ones.
  void on(const QByteArray& method, const QString& path, FakeReply reply);
  void on(const QByteArray& method, const QString& path, Handler handler);
  void enqueue(const QByteArray& method, const QString& path, FakeReply reply);
  void reset();

  QList<RecordedRequest> requests() const;
  // Paths here match like routes, so a trailing "*" selects a whole family of requests.
  QList<RecordedRequest> requests(const QByteArray& method, const QString& path) const;
  int count(const QByteArray& method, const QString& path) const;
  void clearLog();
  // A long-running server (the local platform) keeps no log; tests keep it on.
  void setRecording(bool on) { recording_ = on; }
  // Every byte read from every connection so far: a test that sends a request in parts waits
  // for each part to have been read.
  qint64 bytesRead() const { return bytesRead_; }

Q_SIGNALS:
  void requestReceived(const RecordedRequest& request);
  // A reply's bytes were handed to the connection: a client cannot have read it before this.
  void replyWritten(const QByteArray& method, const QString& path);

private:
  struct Route {
    QByteArray method;
    QString pattern;
    std::deque<FakeReply> oneShots;
    Handler standing;
  };
  struct Connection;

  void acceptPending();
  void readFrom(Connection* connection);
  void dispatch(Connection* connection, RecordedRequest request, bool closeAfter);
  void flush(Connection* connection);
  void forget(Connection* connection);
  Route& route(const QByteArray& method, const QString& pattern);
  FakeReply answer(const RecordedRequest& request);

  QTcpServer* server_ = nullptr;
  QList<Route> routes_;
  QList<RecordedRequest> log_;
  QHash<QTcpSocket*, std::shared_ptr<Connection>> connections_;
  bool recording_ = true;
  qint64 bytesRead_ = 0;
};
