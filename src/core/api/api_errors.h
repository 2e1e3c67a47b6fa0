#pragma once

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
    ApiException(QString detail, int status) : AppError(std::move(detail)), status_(status) {}
    const QString& detail() const noexcept { return text(); }
    int status() const noexcept { return status_; }

private:
    int status_;
};

// A failure the client raises itself, e.g. "Failed to download: 404"; shown as "Exception: <message>".
class PlainError : public AppError {
public:
    explicit PlainError(const QString& message) : AppError(QStringLiteral("Exception: ") + message), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A reply or a value that could not be read; shown as "FormatException: <message>".
class FormatError : public AppError {
public:
    explicit FormatError(const QString& message)
        : AppError(QStringLiteral("FormatException: ") + message), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The HTTP client could not complete the exchange; the text is the client's own error.
class NetworkError : public AppError {
public:
    NetworkError(QString text, int code, bool transient, bool beforeSending)
        : AppError(std::move(text)), code_(code), transient_(transient), beforeSending_(beforeSending) {}
    int code() const noexcept { return code_; }
    bool isTransient() const noexcept { return transient_; }
    // True when the request certainly never reached the server (refused, no such host, no route).
    bool failedBeforeSending() const noexcept { return beforeSending_; }

private:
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
