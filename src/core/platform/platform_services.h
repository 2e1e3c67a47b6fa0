#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

class QWidget;

// Seams between the application and the desktop. Screens reach them through the tree of shared
// objects; tests offer fakes with the same interfaces.

// Opens links in the external browser.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the desktop accepted the link.
    virtual bool openExternal(const QUrl& url) = 0;

    // A link that came from the server or the user: only http and https are opened, anything
    // else (file:, javascript:, custom schemes) is refused.
    bool openWebLink(const QString& link);
    static bool isWebLink(const QUrl& url);

    // Whether an application is registered for links of a scheme (a fixed name such as
    // "whatsapp"), so that a share can fall back to a web link when none is.
    virtual QCoro::Task<bool> hasSchemeHandler(QString scheme);
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl& url) override;
    // Asks the desktop's MIME database (xdg-mime, run without a shell, at most two seconds).
    QCoro::Task<bool> hasSchemeHandler(QString scheme) override;
};

// Opens a local file with the desktop's default application for its type.
class LocalFileOpener {
public:
    virtual ~LocalFileOpener() = default;
    // Whether the desktop accepted the file.
    virtual bool openLocalFile(const QString& path) = 0;
};

class DesktopLocalFileOpener final : public LocalFileOpener {
public:
    bool openLocalFile(const QString& path) override;
};

struct PickedFile {
    QString name;      // file name without directories
    QString path;
    QByteArray bytes;
};

// File picking and saving dialogs. Asynchronous: the dialogs are opened, never exec()'d.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Files chosen by the user (several when multiple), optionally limited to extensions such as
    // "pdf"; an empty list when cancelled.
    virtual QCoro::Task<QList<PickedFile>> pickFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                                     bool multiple) = 0;
    // The path chosen to save to, or nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSavePath(QWidget* parent, const QString& title,
                                                               const QString& suggestedName) = 0;
};

class DesktopFileDialogs final : public FileDialogs {
public:
    QCoro::Task<QList<PickedFile>> pickFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                             bool multiple) override;
    QCoro::Task<std::optional<QString>> chooseSavePath(QWidget* parent, const QString& title,
                                                       const QString& suggestedName) override;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

// Wall-clock time. The food journal and the step counter count days in India Standard Time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const = 0;
    // The calendar day at UTC+05:30.
    QDate todayIst() const;
    static QDate istDate(const QDateTime& utc);
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

// Intervals of periodic work (polling, countdowns). Tests scale them down instead of waiting.
class TimerIntervals {
public:
    explicit TimerIntervals(double scale = 1.0) : scale_(scale) {}
    std::chrono::milliseconds scaled(std::chrono::milliseconds interval) const;
    int scaledMs(int intervalMs) const { return static_cast<int>(scaled(std::chrono::milliseconds(intervalMs)).count()); }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

private:
    double scale_;
};
