#pragma once

#include "core/json/json_util.h"

#include <QString>

#include <exception>
#include <string>

// Every failure that reaches a screen carries the text the screen shows unchanged.
class AppError : public std::exception {
public:
    explicit AppError(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};

// The server answered outside 200..299. The text is the reply's "detail" or
// "Something went wrong (<status>).", with no prefix.
class ApiException : public AppError {
public:
    ApiException(QString detail, int status, Json detailValue = Json())
        : AppError(std::move(detail)), status_(status), detailValue_(std::move(detailValue)) {}
    // The text of a reply's "detail": a text as it stands; a list or an object as the messages it
    // holds, joined with "; " (an object's entries as "key: value"), never as JSON.
    static QString detailText(const Json& detail);
    const QString& detail() const noexcept { return text(); }
    int status() const noexcept { return status_; }
    // The reply's "detail" as it came (null when the reply had none), for a screen that reads a
    // structured refusal.
    const Json& detailValue() const noexcept { return detailValue_; }

private:
    int status_;
    Json detailValue_;
};

// A failure the client raises itself, e.g. "Failed to download: 404"; shown as "Exception: <message>".
class PlainError : public AppError {
public:
    explicit PlainError(const QString& message) : AppError(QStringLiteral("Exception: ") + message), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A reply that could not be read: not JSON, or not of the shape the caller needs. The client
// raises it itself, so it reads "Exception: " and a plain sentence; what exactly was wrong
// (message()) is for the developer, not for the person at the screen.
class FormatError : public AppError {
public:
    explicit FormatError(const QString& message) : AppError(QString::fromLatin1(kUnreadableReplyText)), message_(message) {}
    const QString& message() const noexcept { return message_; }

    static constexpr const char* kUnreadableReplyText = "Exception: The server's reply could not be read.";

protected:
    // For a value the user typed: its message is the sentence shown.
    FormatError(const QString& message, const QString& text) : AppError(text), message_(message) {}

private:
    QString message_;
};

// A write the server answered with success whose reply could not be read. The change may well
// have been made, so the screen must not offer the same write again as if nothing happened.
class AcceptedReplyError : public FormatError {
public:
    explicit AcceptedReplyError(const QString& message) : FormatError(message, QString::fromLatin1(kText)) {}

    static constexpr const char* kText =
        "The server accepted the change but its reply could not be read. Refresh before trying again.";
    // Whether the failure is one of these.
    static bool is(std::exception_ptr failure);
};

// The HTTP client could not complete the exchange; the text is the client's own error, except
// for a connection that the server or the network dropped, which reads kConnectionLostText.
class NetworkError : public AppError {
public:
    NetworkError(QString text, int code, bool transient, bool beforeSending)
        : AppError(textFor(std::move(text), code)), code_(code), transient_(transient), beforeSending_(beforeSending) {}
    int code() const noexcept { return code_; }
    bool isTransient() const noexcept { return transient_; }
    // True when the request certainly never reached the server (refused, no such host, no route).
    bool failedBeforeSending() const noexcept { return beforeSending_; }

    static constexpr const char* kConnectionLostText = "The connection to the server was lost. Please try again.";
    // The transport's codes (QNetworkReply::NetworkError) of a connection closed under a request.
    static constexpr int kRemoteHostClosed = 2;
    static constexpr int kProxyConnectionClosed = 102;

private:
    static QString textFor(QString text, int code);

    int code_;
    bool transient_;
    bool beforeSending_;
};

// The secure store refused a read, write or delete. The store's own words (D-Bus or library
// text) are kept for the log; what a screen would show is plain.
class SecretStoreError : public AppError {
public:
    explicit SecretStoreError(QString detail)
        : AppError(QStringLiteral("The system keyring could not be used.")), detail_(std::move(detail)) {}
    const QString& detail() const noexcept { return detail_; }

private:
    QString detail_;
};

// The text a screen shows for any failure caught as std::exception_ptr / std::exception.
QString errorText(const std::exception& e);
QString errorText(std::exception_ptr e);
// The same without a leading "Exception: ", for the screens that remove that prefix.
QString errorTextWithoutPrefix(std::exception_ptr e);
