// The image loader: its own connections without the bearer header, http and https only, the caps
// on bytes and size, the disk cache, and the fallback of the view while loading and on failure.

#include "core/images/remote_image_loader.h"

#include "support/async_test.h"
#include "support/png_bytes.h"
#include "support/test_services.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

namespace {
QByteArray png(QSize size, QColor color = Qt::red) { return solidPng(size.width(), size.height(), color, QImage::Format_RGB32); }
}  // namespace

class RemoteImageLoaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchesWithoutTheBearerHeader() {
        TestServices env;
        // Signing in comes first, so that the missing header below is the loader's doing and not
        // the lack of a session.
        env.signInAs({{"id", "u1"}, {"full_name", "Dr. Test"}});
        env.server.on("GET", QStringLiteral("/photos/d1.png"), FakeReply::raw(200, png(QSize(40, 30)), "image/png"));
        RemoteImageLoader loader({});
        const auto image = runTask(loader.load(env.server.baseUrl() + QStringLiteral("/photos/d1.png")));
        // Two layers: ok() says the load ended without an error, has_value() says there is a
        // picture.
        QVERIFY(image.ok() && image.value->has_value());
        QCOMPARE((*image.value)->size(), QSize(40, 30));
        const auto requests = env.server.requests("GET", QStringLiteral("/photos/d1.png"));
        QCOMPARE(requests.size(), 1);
        QVERIFY(!requests.first().hasHeader("authorization"));
    }

    void refusesWhatIsNotAWebPicture_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("a local file") << "file:///etc/hostname";
        QTest::newRow("ftp") << "ftp://example.org/x.png";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
        QTest::newRow("a path") << "/photos/d1.png";
        QTest::newRow("empty") << "";
    }
    void refusesWhatIsNotAWebPicture() {
        QFETCH(QString, address);
        RemoteImageLoader loader({});
        const auto image = runTask(loader.load(address));
        // A refused address is no error for the caller: the load succeeds and carries no picture.
        QVERIFY(image.ok());
        QVERIFY(!image.value->has_value());
    }

    void failsQuietly_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body is a good picture, so only the status can be the reason for having none.
        QTest::newRow("not found") << 404 << png(QSize(4, 4));
        QTest::newRow("not a picture") << 200 << QByteArray("<html>hello</html>");
        // One pixel over the limit on a single side. The area is tiny, so it is the side length
        // that is checked and not the product of both.
        QTest::newRow("too many pixels") << 200 << png(QSize(RemoteImageLoader::kMaxSide + 1, 2));
    }
    void failsQuietly() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TestServices env;
        env.server.on("GET", QStringLiteral("/p"), FakeReply::raw(status, body, "image/png"));
        RemoteImageLoader loader({});
        const auto image = runTask(loader.load(env.server.baseUrl() + QStringLiteral("/p")));
        QVERIFY(image.ok());
        QVERIFY(!image.value->has_value());
    }

    void tooManyBytesAreRefused() {
        QByteArray big = png(QSize(8, 8));
        // The front is still a whole PNG of 8 by 8. With kMaxBytes zeros behind it the total is
        // over the cap by the length of that PNG, so the byte count has to refuse it.
        big.append(QByteArray(RemoteImageLoader::kMaxBytes, '\0'));
        QVERIFY(!RemoteImageLoader::decode(big));
    }

    void scalesDownToFit() {
        // The tighter side decides and the proportions stay: 100/800 is 1/8 and 100/400 is 1/4, so
        // both sides shrink by 8 and 800 by 400 becomes 100 by 50.
        const auto image = RemoteImageLoader::decode(png(QSize(800, 400)), QSize(100, 100));
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(100, 50));
    }

    void keepsPicturesOnDisk() {
        TestServices env;
        QTemporaryDir cache;
        env.server.on("GET", QStringLiteral("/photos/d2.png"), FakeReply::raw(200, png(QSize(10, 10)), "image/png"));
        env.server.on("GET", QStringLiteral("/photos/bad"), FakeReply::raw(200, "nope", "image/png"));
        const QString address = env.server.baseUrl() + QStringLiteral("/photos/d2.png");
        {
            // The first loader lives only in this block, so nothing it holds in memory can serve
            // the second load.
            RemoteImageLoader loader(cache.path());
            QVERIFY(runTask(loader.load(address)).value->has_value());
            QVERIFY(!runTask(loader.load(env.server.baseUrl() + QStringLiteral("/photos/bad"))).value->has_value());
        }
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 1);  // what is no picture is not kept
        RemoteImageLoader again(cache.path());
        QVERIFY(runTask(again.load(address)).value->has_value());
        // Still one request after two loads by two loaders: the second picture came from the
        // shared folder.
        QCOMPARE(env.server.count("GET", QStringLiteral("/photos/d2.png")), 1);
    }

    void theViewPaintsItsFallbackUntilThePictureComes() {
        TestServices env;
        FakeReply slow = FakeReply::raw(200, png(QSize(20, 20), Qt::blue), "image/png");
        // The delay holds the picture back long enough for the first render to meet a view that is
        // still loading.
        slow.delayMs = 100;
        env.server.on("GET", QStringLiteral("/p.png"), slow);
        env.server.on("GET", QStringLiteral("/missing.png"), FakeReply::raw(404, ""));
        RemoteImageLoader loader({});
        int fallbacks = 0;
        RemoteImageView view(loader, [&fallbacks](QPainter& p, const QRect& r) {
            ++fallbacks;
            p.fillRect(r, Qt::green);
        });
        view.resize(20, 20);
        view.setSource(env.server.baseUrl() + QStringLiteral("/p.png"));
        QImage shot(view.size(), QImage::Format_RGB32);
        view.render(&shot);
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::green));
        QVERIFY(fallbacks > 0);
        // Waits with the event loop running, which the reply needs in order to arrive.
        QTRY_VERIFY(view.hasImage());
        view.render(&shot);
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::blue));

        view.setSource(env.server.baseUrl() + QStringLiteral("/missing.png"));
        // The spy is attached after setSource, so the test relies on finished being emitted later
        // from the event loop and not inside that call.
        QSignalSpy finished(&view, &RemoteImageView::finished);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        view.render(&shot);
        // The buffer was blue from the render before: green shows that a failed load also drops
        // the old picture and does not leave it standing under the new source.
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::green));
    }
};

// The view is a widget and needs a full application object, so the main without a GUI that other
// tests use would not do here.
QTEST_MAIN(RemoteImageLoaderTest)
#include "remote_image_loader_test.moc"
