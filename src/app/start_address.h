#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

// The address the application was started with. On the desktop it is the program's first
// argument (an entry link such as an offer link); without one it is an empty address, which
// opens the patient sign-in. The working directory is deliberately not used: a folder that
// happens to be named "Downloads" or "register" must not choose the first screen.
class StartAddress {
public:
    StartAddress() = default;
    explicit StartAddress(const QUrl& url) : url_(url) {}
    // Reads a program argument; text that is not an address gives an empty address.
    static StartAddress fromArgument(const QString& argument);

    const QUrl& url() const { return url_; }
    QString whole() const { return url_.toString().toLower(); }
    QString path() const { return url_.path().toLower(); }
    QString fragment() const { return url_.fragment(QUrl::FullyDecoded).toLower(); }
    // The fragment as written (case kept).
    QString rawFragment() const { return url_.fragment(QUrl::FullyDecoded); }
    QString rawPath() const { return url_.path(); }
    QString host() const { return url_.host().toLower(); }
    // A query parameter of the address, case kept; nullopt when absent.
    std::optional<QString> query(const QString& name) const;

private:
    QUrl url_;
};
