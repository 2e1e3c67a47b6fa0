#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

class ApiClient;
class ServiceRegistry;
class FileDialogs;
class LocalFileOpener;
class QTemporaryDir;
class QWidget;
class UrlLauncher;

// Where a file link leads. A link is a file on the API host when it has no scheme and no host
// (a path), or when its scheme, host and port are the API base's and its path lies under the
// base's path; such a file is fetched with the bearer header. Anything else is a web link for the
// browser, which never sees the token. The text of the base address is never compared as a prefix:
// "https://api.example.com.evil.net/x" shares the prefix of "https://api.example.com" and is
// another host.
struct FileLink {
    enum class Kind {
        ApiFile,  // fetch `apiPath` (with its query) through the API client
        Web,      // open `web` in the external browser
        Refused,  // neither: empty, unreadable, a path that climbs with "..", a scheme-less host
    };
    Kind kind = Kind::Refused;
    QString apiPath;
    QUrl web;

    static FileLink classify(const QString& link, const QUrl& apiBase);
};

// The extension a viewed file is written with, from its first bytes: "pdf", "jpg" or "png";
// empty for anything else (HTML named ".pdf" included), which is only offered for saving.
QString viewableExtension(const QByteArray& bytes);

// A folder of this run for the local copies of viewed files: made on first use, private to the
// user (0700), removed with everything in it when the run ends. Copies get names of the
// application's own choosing, never a name that came with the file.
class ViewedFilesFolder {
public:
    ViewedFilesFolder();
    ~ViewedFilesFolder();
    ViewedFilesFolder(const ViewedFilesFolder&) = delete;
    ViewedFilesFolder& operator=(const ViewedFilesFolder&) = delete;

    // Writes the bytes to a new file with that extension; throws PlainError when it cannot.
    QString write(const QByteArray& bytes, const QString& extension);
    // The folder's path; empty until the first write.
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    int next_ = 1;
};

// Opens and saves protected files (patient documents, prescriptions, invoices): a file on the API
// host is fetched through ApiClient::getBytes with the bearer header and used from a local copy;
// any other web link goes to the browser unchanged. Failures are thrown (AppError) for the caller
// to show.
class ProtectedFileOpener {
public:
    enum class Outcome {
        Opened,         // the local copy was handed to the default application
        OpenedInBrowser,
        Saved,
        Cancelled,      // the save dialog was cancelled
    };

    ProtectedFileOpener(ApiClient& api, UrlLauncher& urls, FileDialogs& dialogs, LocalFileOpener& files,
                        ViewedFilesFolder& folder);
    // The client, the seams and the folder of the tree of shared objects.
    explicit ProtectedFileOpener(ServiceRegistry& services);

    // "View": a PDF, JPEG or PNG opens with the default application; other bytes are offered for
    // saving under `suggestedName` (sanitised) instead.
    QCoro::Task<Outcome> view(QWidget* parent, QString link, QString suggestedName);
    // "Download": the save dialog with the sanitised name.
    QCoro::Task<Outcome> download(QWidget* parent, QString link, QString suggestedName);
    // Bytes already fetched, as view() treats them.
    QCoro::Task<Outcome> viewBytes(QWidget* parent, QByteArray bytes, QString suggestedName);

    static constexpr const char* kRefusedText = "This file link cannot be opened.";
    static constexpr const char* kBrowserRefusedText = "The link could not be opened in the browser.";
    static constexpr const char* kNotViewableText = "This file cannot be previewed. Choose where to save it.";

private:
    // The bytes of an API file, or nothing when the link went to the browser.
    QCoro::Task<std::optional<QByteArray>> fetch(const QString& link);
    QCoro::Task<Outcome> save(QWidget* parent, QByteArray bytes, QString suggestedName);

    ApiClient& api_;
    UrlLauncher& urls_;
    FileDialogs& dialogs_;
    LocalFileOpener& files_;
    ViewedFilesFolder& folder_;
};
