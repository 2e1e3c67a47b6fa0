/*
 * Gets the file behind a link and shows or saves it. FileLink::classify sorts the link first: a
 * path under the API's base is fetched through the API client, another http or https link goes to
 * the browser, and the rest is refused. Both view and download start with fetch; view then judges
 * the bytes by their signature, writes a PDF, JPEG or PNG into a temporary folder and hands it to
 * the desktop, while other content takes download's route through the save dialog. Refusals and
 * failed steps leave as exceptions, a cancelled dialog as an Outcome.
 */
#include "core/platform/protected_file_opener.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/utils/pdf_download_io.h"
#include "core/widgets/message_bar.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

namespace {

int defaultPort(const QString& scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

// A missing port counts as the scheme's default, so https without a port equals https with 443.
// The host check keeps two addresses without a host from matching.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().toLower() == b.scheme().toLower() && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a.scheme().toLower())) == b.port(defaultPort(b.scheme().toLower()));
}

// A path that names another place once its dot segments are resolved: "..", "%2e%2e" and the
// like, or a backslash a server may read as a separator.
bool climbs(const QString& path) {
    // The callers pass url.path(), which is decoded once already, so this second pass also catches
    // dots encoded twice: "%252e%252e" arrives as "%2e%2e" and becomes "..".
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    if (decoded.contains(QLatin1Char('\\'))) return true;
    for (const QString& segment : decoded.split(QLatin1Char('/'))) {
        if (segment == QLatin1String("..") || segment == QLatin1String(".")) return true;
    }
    return false;
}

// The path and query of a URL as sent, encoded as received.
QString pathAndQuery(const QUrl& url) {
    QString out = url.path(QUrl::FullyEncoded);
    if (url.hasQuery()) out += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return out;
}

}  // namespace

FileLink FileLink::classify(const QString& link, const QUrl& apiBase) {
    FileLink out;
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty()) return out;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return out;

    if (url.scheme().isEmpty()) {
        // "//host/x" names a host without a scheme: nothing a server of ours hands out.
        if (!url.host().isEmpty() || trimmed.startsWith(QLatin1String("//"))) return out;
        QString path = pathAndQuery(url);
        // A link that is only a query has no path and is refused; "files/7" without a leading
        // slash becomes "/files/7" below.
        if (url.path().isEmpty() || climbs(url.path())) return out;
        if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
        out.kind = Kind::ApiFile;
        out.apiPath = path;
        return out;
    }

    if (sameOrigin(url, apiBase)) {
        if (climbs(url.path())) return out;
        // The API client puts its base (with any path of its own, "/v1") in front of a path.
        QString basePath = apiBase.path(QUrl::FullyEncoded);
        while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
        const QString path = url.path(QUrl::FullyEncoded);
        // The slash after the base keeps "/v10/files" from passing for "/v1". With base "/v1",
        // "/v1/files/7?x=1" is cut to "/files/7?x=1"; otherwise the client would put "/v1" in
        // front twice.
        if (basePath.isEmpty() || path.startsWith(basePath + QLatin1Char('/'))) {
            out.kind = Kind::ApiFile;
            out.apiPath = pathAndQuery(url).mid(basePath.size());
            if (!out.apiPath.startsWith(QLatin1Char('/'))) out.apiPath.prepend(QLatin1Char('/'));
            return out;
        }
    }
    // A link on the API's origin but outside its base path also gets here, and opens in the
    // browser.
    if (!UrlLauncher::isWebLink(url)) return out;
    out.kind = Kind::Web;
    out.web = url;
    return out;
}

// Goes by the leading bytes, so a name or link ending in "pdf" does not decide what is opened. An
// empty answer, which empty content gets too, sends viewBytes to the save dialog.
QString viewableExtension(const QByteArray& bytes) {
    if (bytes.startsWith("%PDF-")) return QStringLiteral("pdf");
    if (bytes.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral("png");
    return {};
}

ViewedFilesFolder::ViewedFilesFolder() = default;
ViewedFilesFolder::~ViewedFilesFolder() = default;

QString ViewedFilesFolder::path() const { return dir_ ? dir_->path() : QString(); }

QString ViewedFilesFolder::write(const QByteArray& bytes, const QString& extension) {
    if (!dir_) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("velmora-viewed-XXXXXX")));
        if (!dir->isValid()) throw PlainError(QStringLiteral("Could not prepare a folder for the file."));
        // mkdtemp makes the folder 0700 already; say so rather than rely on it.
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Kept only once the folder is ready, so after a failed attempt the next call tries
        // afresh.
        dir_ = std::move(dir);
    }
    // The counter moves on even when the write fails, so a later call does not meet a half-written
    // file under its own name.
    const QString name = QStringLiteral("document-%1.%2").arg(next_++).arg(extension);
    const QString file = QDir(dir_->path()).filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size()) {
        throw PlainError(QStringLiteral("Could not keep a copy of the file: ") + out.errorString());
    }
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.close();
    return file;
}

ProtectedFileOpener::ProtectedFileOpener(ServiceRegistry& services)
    : ProtectedFileOpener(services.get<ApiClient>(), services.get<UrlLauncher>(), services.get<FileDialogs>(),
                          services.get<LocalFileOpener>(), services.get<ViewedFilesFolder>()) {}

ProtectedFileOpener::ProtectedFileOpener(ApiClient& api, UrlLauncher& urls, FileDialogs& dialogs, LocalFileOpener& files,
                                         ViewedFilesFolder& folder)
    : api_(api), urls_(urls), dialogs_(dialogs), files_(files), folder_(folder) {}

// An empty optional means the browser has taken the link and no bytes follow. The link is a
// reference, kept alive by view and download, which hold it in their own frames while they wait.
QCoro::Task<std::optional<QByteArray>> ProtectedFileOpener::fetch(const QString& link) {
    const FileLink target = FileLink::classify(link, QUrl(api_.baseUrl()));
    switch (target.kind) {
        case FileLink::Kind::Refused: throw PlainError(QString::fromLatin1(kRefusedText));
        case FileLink::Kind::Web:
            if (!urls_.openExternal(target.web)) throw PlainError(QString::fromLatin1(kBrowserRefusedText));
            co_return std::nullopt;
        case FileLink::Kind::ApiFile: break;
    }
    co_return co_await api_.getBytes(target.apiPath);
}

QCoro::Task<ProtectedFileOpener::Outcome> ProtectedFileOpener::view(QWidget* parent, QString link, QString suggestedName) {
    // The parent may be destroyed while the fetch runs; the guard then turns null and the later
    // steps go on without a parent.
    QPointer<QWidget> guard(parent);
    auto bytes = co_await fetch(link);
    if (!bytes) co_return Outcome::OpenedInBrowser;
    co_return co_await viewBytes(guard, std::move(*bytes), std::move(suggestedName));
}

QCoro::Task<ProtectedFileOpener::Outcome> ProtectedFileOpener::download(QWidget* parent, QString link, QString suggestedName) {
    QPointer<QWidget> guard(parent);
    auto bytes = co_await fetch(link);
    if (!bytes) co_return Outcome::OpenedInBrowser;
    co_return co_await save(guard, std::move(*bytes), std::move(suggestedName));
}

// The raw parent is used only before anything suspends, since QCoro tasks start running at once; a
// use after a co_await would need a guard.
QCoro::Task<ProtectedFileOpener::Outcome> ProtectedFileOpener::viewBytes(QWidget* parent, QByteArray bytes, QString suggestedName) {
    const QString extension = viewableExtension(bytes);
    if (extension.isEmpty()) {
        // Only a few kinds are handed to another program; the rest is the user's to keep.
        if (parent) MessageBar::show(parent, QString::fromLatin1(kNotViewableText));
        co_return co_await save(parent, std::move(bytes), std::move(suggestedName));
    }
    const QString path = folder_.write(bytes, extension);
    if (!files_.openLocalFile(path)) throw PlainError(QStringLiteral("No application could open the file."));
    co_return Outcome::Opened;
}

QCoro::Task<ProtectedFileOpener::Outcome> ProtectedFileOpener::save(QWidget* parent, QByteArray bytes, QString suggestedName) {
    const auto path = co_await dialogs_.chooseSavePath(parent, QStringLiteral("Save File"), safeSuggestedFileName(suggestedName));
    if (!path) co_return Outcome::Cancelled;
    writeBytesToFile(*path, bytes);
    co_return Outcome::Saved;
}
