// The protected-file opener: which links are files on the API host (fetched with the bearer
// header), which go to the browser and which are refused; which bytes may be viewed; the private
// folder of viewed copies; and view/download against the loopback server.

#include "core/platform/protected_file_opener.h"

#include "core/api/api_client.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Kind = FileLink::Kind;
// QTest can only store a column type that is known to the meta-type system, so the enum is
// declared here, outside any namespace and before the first table or QFETCH that uses it.
Q_DECLARE_METATYPE(FileLink::Kind)

namespace {
const QByteArray kPdf = "%PDF-1.4\n1 0 obj <<>> endobj\n%%EOF\n";
// The 8-byte PNG signature followed by sixteen zero bytes. The padding uses the count constructor
// because zeros written in a plain literal would end the string at the first one. It is no
// decodable picture: the tests need only the leading bytes.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(16, '\0');
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(16, '\0');
// Active content that must never count as viewable. One test serves it under a PDF name and
// content type to show that neither is believed.
const QByteArray kHtml = "<html><script>alert(1)</script></html>";

// Wires an opener to the very fakes that env exposes, so after a call the test can read from env
// what was opened, saved or requested. The opener is built straight into the caller's variable, so
// it need not be copyable or movable.
ProtectedFileOpener openerOf(TestServices& env) {
    return ProtectedFileOpener(env.api(), *env.urls, *env.files, *env.localFiles, env.services().get<ViewedFilesFolder>());
}
}  // namespace

// Each test that needs services builds its own TestServices, so replies, sign-in and recorded
// calls don't carry over from one test or table row to the next.
class ProtectedFileOpenerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a base, a link and the expected kind. The result column is the path relative
    // to the base for an API file and the whole link for the web; refused rows leave it empty
    // because nothing is compared there.
    void classifiesLinks_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("link");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("result");  // the API path, or the web link
        const QString base = QStringLiteral("https://api.example.com");
        QTest::newRow("a path") << base << "/online/appointments/a1/documents/d1/file" << Kind::ApiFile
                                << "/online/appointments/a1/documents/d1/file";
        QTest::newRow("a path with its query") << base << "/files/d1?download=1" << Kind::ApiFile << "/files/d1?download=1";
        QTest::newRow("a relative path") << base << "files/d1.pdf" << Kind::ApiFile << "/files/d1.pdf";
        QTest::newRow("on the API host") << base << "https://api.example.com/files/d1.pdf" << Kind::ApiFile << "/files/d1.pdf";
        // Hosts compare without regard to case, and 443 is the default port of https, so this
        // names the same server as the base, which states no port.
        QTest::newRow("host in capitals, port named") << base << "https://API.example.com:443/files/x" << Kind::ApiFile << "/files/x";
        // As text this link begins with the whole base, but its host is a longer name in another
        // domain. A plain prefix comparison would take it for an API file and send the bearer
        // header to that host.
        QTest::newRow("the base as a prefix of another host")
            << base << "https://api.example.com.evil.net/files/d1.pdf" << Kind::Web << "https://api.example.com.evil.net/files/d1.pdf";
        // Everything before the @ is user info, so the real host is the part after it. Again only
        // comparing parsed hosts, not text, tells the two apart.
        QTest::newRow("the base as user info") << base << "https://api.example.com@evil.net/x" << Kind::Web << "https://api.example.com@evil.net/x";
        QTest::newRow("another port") << base << "https://api.example.com:8443/files/x" << Kind::Web << "https://api.example.com:8443/files/x";
        // The scheme has to match as well as the host. Fetching this as an API file would send the
        // token unencrypted, so it goes to the browser without one.
        QTest::newRow("plain http to the API host") << base << "http://api.example.com/files/x" << Kind::Web << "http://api.example.com/files/x";
        QTest::newRow("a storage link") << base << "https://storage.example.net/bucket/x.pdf?sig=abc" << Kind::Web
                                        << "https://storage.example.net/bucket/x.pdf?sig=abc";
        QTest::newRow("javascript") << base << "javascript:alert(document.cookie)" << Kind::Refused << "";
        QTest::newRow("a local file") << base << "file:///etc/passwd" << Kind::Refused << "";
        QTest::newRow("climbing a path") << base << "/files/../../auth/me" << Kind::Refused << "";
        // %2e%2e decodes to two dots, so the check for climbing has to see through percent
        // encoding; otherwise this would reach the same place as the plain form.
        QTest::newRow("climbing encoded") << base << "/files/%2e%2e/auth/me" << Kind::Refused << "";
        // A matching host is not enough: the path of a full link is held to the same rule as a
        // bare path, and is refused rather than tidied into /auth/me.
        QTest::newRow("climbing on the API host") << base << "https://api.example.com/files/../auth/me" << Kind::Refused << "";
        QTest::newRow("just dots") << base << ".." << Kind::Refused << "";
        // It starts with a slash like an API path, but two slashes introduce a host. Resolved
        // against the base it would leave the API host while keeping the scheme.
        QTest::newRow("a host without a scheme") << base << "//evil.net/x" << Kind::Refused << "";
        // The link is two spaces, so blank text counts as empty.
        QTest::newRow("empty") << base << "  " << Kind::Refused << "";
        // A base with a path of its own and a trailing slash. The API path is what remains after
        // that prefix: /v1/files/x becomes /files/x, with one leading slash.
        const QString prefixed = QStringLiteral("https://api.example.com/v1/");
        QTest::newRow("under the base's own path") << prefixed << "https://api.example.com/v1/files/x" << Kind::ApiFile << "/files/x";
        // "/v10" begins with "/v1" as text but is a different path segment, so the prefix must
        // match whole segments.
        QTest::newRow("beside the base's own path") << prefixed << "https://api.example.com/v10/files/x" << Kind::Web
                                                    << "https://api.example.com/v10/files/x";
        // Plain http is accepted here because the base itself uses it. The test server relies on
        // this, and the next row shows that the port still has to agree.
        QTest::newRow("loopback with its port") << "http://127.0.0.1:8765" << "http://127.0.0.1:8765/files/x" << Kind::ApiFile << "/files/x";
        QTest::newRow("loopback on another port") << "http://127.0.0.1:8765" << "http://127.0.0.1:9999/files/x" << Kind::Web
                                                  << "http://127.0.0.1:9999/files/x";
    }
    // Only the field that belongs to the expected kind is compared. The web link is compared fully
    // encoded, so a change in its percent encoding or query would show.
    void classifiesLinks() {
        QFETCH(QString, base);
        QFETCH(QString, link);
        QFETCH(Kind, kind);
        QFETCH(QString, result);
        const FileLink out = FileLink::classify(link, QUrl(base));
        QCOMPARE(out.kind, kind);
        if (kind == Kind::ApiFile) QCOMPARE(out.apiPath, result);
        if (kind == Kind::Web) QCOMPARE(out.web.toString(QUrl::FullyEncoded), result);
    }

    // The extension is chosen from the leading bytes alone; an empty one means the content may not
    // be opened for viewing.
    void viewableBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::newRow("pdf") << kPdf << "pdf";
        QTest::newRow("png") << kPng << "png";
        QTest::newRow("jpeg") << kJpeg << "jpg";
        QTest::newRow("html") << kHtml << "";
        QTest::newRow("a desktop entry") << QByteArray("[Desktop Entry]\nExec=sh -c 'rm -rf ~'\n") << "";
        QTest::newRow("a script") << QByteArray("#!/bin/sh\necho hi\n") << "";
        QTest::newRow("empty") << QByteArray() << "";
        // The PDF marker stands at offset 6, after the html tag. A search through the content
        // would find it, so the signature must be matched at the very start.
        QTest::newRow("pdf text later in the file") << QByteArray("<html>%PDF-1.4") << "";
    }
    void viewableBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QCOMPARE(viewableExtension(bytes), extension);
    }

    void viewFetchesAnApiFileWithTheTokenAndOpensAPrivateCopy() {
        TestServices env;
        env.signInAs({{"id", "u1"}, {"full_name", "Dr. Test"}});
        env.server.on("GET", QStringLiteral("/files/report"), FakeReply::raw(200, kPdf, "application/pdf"));
        ProtectedFileOpener opener = openerOf(env);
        // The full link takes the host comparison rather than the bare path route. The suggested
        // name tries both to climb out of the folder and to pick a launchable extension; neither
        // may reach the written file.
        const auto out = runTask(opener.view(nullptr, env.server.baseUrl() + QStringLiteral("/files/report"), QStringLiteral("../../x.desktop")));
        QVERIFY(out.ok());
        QCOMPARE(*out.value, ProtectedFileOpener::Outcome::Opened);
        const auto requests = env.server.requests("GET", QStringLiteral("/files/report"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("authorization"), QByteArray("Bearer test-access-token"));

        QCOMPARE(env.localFiles->opened.size(), 1);
        const auto& opened = env.localFiles->opened.first();
        QCOMPARE(opened.bytes, kPdf);
        const QFileInfo file(opened.path);
        // A name of the application's own, never the patient's.
        QVERIFY(file.fileName().startsWith(QStringLiteral("document-")));
        QCOMPARE(file.suffix(), QStringLiteral("pdf"));
        const QString folder = env.services().get<ViewedFilesFolder>().path();
        QCOMPARE(file.absolutePath(), QFileInfo(folder).absoluteFilePath());
        // Masks out the owner's bits and expects nothing to remain: no group or other user may
        // list, enter or change the folder. The owner's execute bit is checked separately because
        // a directory can't be entered without it.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                                                    QFile::ExeGroup | QFile::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(QFileInfo(folder).permissions().testFlag(QFile::ExeOwner));
    }

    // The copy is seen to exist inside the scope, so its absence afterwards is the work of the
    // destructor. The path is copied out first, since the object is gone by the time it is needed.
    void theFolderGoesWithTheRun() {
        QString folder;
        {
            ViewedFilesFolder viewed;
            const QString file = viewed.write(kPng, QStringLiteral("png"));
            folder = viewed.path();
            QVERIFY(QFile::exists(file));
        }
        QVERIFY(!QDir(folder).exists());
    }

    // The name and content type both say PDF, but the bytes are HTML, so view() falls back to the
    // save dialog and reports Saved instead of Opened. The suggested name keeps only its last
    // part, and the bytes are saved unchanged.
    void htmlNamedPdfIsOnlyOfferedForSaving() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/files/fake.pdf"), FakeReply::raw(200, kHtml, "application/pdf"));
        QTemporaryDir out;
        env.files->savePath = out.filePath(QStringLiteral("saved.pdf"));
        ProtectedFileOpener opener = openerOf(env);
        const auto result = runTask(opener.view(nullptr, QStringLiteral("/files/fake.pdf"), QStringLiteral("../Lab report.pdf")));
        QVERIFY(result.ok());
        QCOMPARE(*result.value, ProtectedFileOpener::Outcome::Saved);
        QVERIFY(env.localFiles->opened.isEmpty());
        QCOMPARE(env.files->saveRequests.size(), 1);
        QCOMPARE(env.files->saveRequests.first().suggestedName, QStringLiteral("Lab report.pdf"));
        const QString savedPath = out.filePath(QStringLiteral("saved.pdf"));
        QFile saved(savedPath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), kHtml);
    }

    // A backslash separates folders just as a slash does, and a colon is dropped: "..\scan:1.png"
    // is offered as "scan1.png". Cancelling the dialog is an ordinary outcome, not an error.
    void downloadSavesUnderTheSanitisedName() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/files/x"), FakeReply::raw(200, kPng, "image/png"));
        env.files->savePath = std::nullopt;  // cancelled
        ProtectedFileOpener opener = openerOf(env);
        const auto result = runTask(opener.download(nullptr, QStringLiteral("/files/x"), QStringLiteral("..\\scan:1.png")));
        QVERIFY(result.ok());
        QCOMPARE(*result.value, ProtectedFileOpener::Outcome::Cancelled);
        QCOMPARE(env.files->saveRequests.first().title, QStringLiteral("Save File"));
        QCOMPARE(env.files->saveRequests.first().suggestedName, QStringLiteral("scan1.png"));
    }

    void aLinkOffTheApiHostGoesToTheBrowserWithoutAFetch() {
        TestServices env;
        env.signInAs({{"id", "u1"}, {"full_name", "Dr. Test"}});
        // Empties the request log after signing in, so the final check covers only what view()
        // sends: nothing at all, and so no token.
        env.server.clearLog();
        ProtectedFileOpener opener = openerOf(env);
        const QString hostile = QStringLiteral("https://storage.example.net/files/x.pdf?sig=1");
        const auto result = runTask(opener.view(nullptr, hostile, QStringLiteral("x.pdf")));
        QVERIFY(result.ok());
        QCOMPARE(*result.value, ProtectedFileOpener::Outcome::OpenedInBrowser);
        QCOMPARE(env.urls->opened.size(), 1);
        QCOMPARE(env.urls->opened.first().host(), QUrl(hostile).host());
        QVERIFY(env.server.requests().isEmpty());
    }

    void refusedLinksAndFailedDownloadsThrow_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("text");
        QTest::newRow("javascript") << "javascript:alert(1)" << "Exception: This file link cannot be opened.";
        QTest::newRow("climbing") << "/files/../auth/me" << "Exception: This file link cannot be opened.";
        QTest::newRow("missing") << "/files/missing" << "Exception: Failed to download: 404";
    }
    // Failures arrive as an exception, which runTask hands back in error. For a failed download
    // the text carries the HTTP status, not the server's own detail, and in no row is anything
    // passed to the browser or a local application.
    void refusedLinksAndFailedDownloadsThrow() {
        QFETCH(QString, link);
        QFETCH(QString, text);
        TestServices env;
        env.server.on("GET", QStringLiteral("/files/missing"), FakeReply::json({{"detail", "gone"}}, 404));
        ProtectedFileOpener opener = openerOf(env);
        const auto result = runTask(opener.view(nullptr, link, QStringLiteral("x.pdf")));
        QVERIFY(result.error);
        QCOMPARE(errorText(result.error), text);
        QVERIFY(env.urls->opened.isEmpty());
        QVERIFY(env.localFiles->opened.isEmpty());
    }
};

QTEST_MAIN(ProtectedFileOpenerTest)
#include "protected_file_opener_test.moc"
