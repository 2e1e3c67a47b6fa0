/*
 * Checks the disk cache for rendered pictures, first by itself through store and load, then
 * through the shadow and icon painting that uses it. The cache folder is a process-wide setting,
 * and painted results are also held in memory. A test therefore sets its own temporary folder
 * first, and imitates a new run by emptying the memory while the files stay. Several tests
 * overwrite the pixel data in a kept file and look for the change on screen, which proves that the
 * picture was read and not drawn again.
 */
#include "core/theme/render_disk_cache.h"
#include "core/theme/velmora_3d_theme.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/svg_render.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Searches subfolders as well, so tests need not know how the cache arranges its files. The order
// is not fixed, so tests take the first entry only after checking that there is just one.
QStringList keptFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// A card's shadows painted on white, as a screen paints them.
QImage paintedCard()
{
    QImage image(320, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintBoxShadows(painter, QRectF(60, 50, 200, 150), 18,
                    {{QColor(16, 42, 67, 40), QPointF(0, 8), 24}, {QColor(36, 93, 193, 20), QPointF(0, 2), 6}});
    return image;
}

QImage coverage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_Alpha8);
    for (int y = 0; y < height; ++y) {
        // Gives neighbouring pixels different values, so a shifted or swapped row shows up: x 1, y
        // 1 and seed 3 give 7 + 13 + 3 = 23.
        for (int x = 0; x < width; ++x) image.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13 + seed) % 256);
    }
    return image;
}

QImage colours(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        // The format wants colours already multiplied by alpha. At x 1, y 1 the blue 77 with alpha
        // 2 becomes 1.
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qPremultiply(qRgba(x * 9 % 256, y * 5 % 256, 77, (x + y) % 256)));
    }
    return image;
}

} // namespace

class RenderDiskCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // An empty folder name switches the cache off. Together with forgetting the shadows, this
        // keeps one test's pictures out of the next, whose temporary folder is a different one.
        RenderDiskCache::useFolder(QString());
        forgetPaintedShadows();
    }

    void keptPictureComesBackByteForByte_data()
    {
        QTest::addColumn<QImage>("kept");
        // Widths that are not a multiple of four: a QImage pads its rows, the file does not.
        QTest::newRow("small coverage") << coverage(5, 5, 3);
        // In memory a row of 131 one-byte pixels takes 132 bytes. Copying the buffer whole would
        // carry the extra byte along and shift the rows that follow.
        QTest::newRow("coverage of odd width") << coverage(131, 57, 3);
        QTest::newRow("one row") << coverage(300, 1, 3);
        QTest::newRow("colour icon") << colours(24, 24);
        QTest::newRow("colour, odd size") << colours(37, 3);
    }
    void keptPictureComesBackByteForByte()
    {
        QFETCH(QImage, kept);
        QTemporaryDir dir;
        RenderDiskCache::useFolder(dir.path());
        RenderDiskCache::store(QStringLiteral("box"), kept);
        const std::optional<QImage> back = RenderDiskCache::load(QStringLiteral("box"));
        QVERIFY(back);
        QCOMPARE(back->format(), kept.format());
        QCOMPARE(*back, kept);
        // A key that was never stored must miss, even though the folder holds a picture under
        // another one.
        QVERIFY(!RenderDiskCache::load(QStringLiteral("another box")));
    }

    void damagedOrForeignFilesAreMisses_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QByteArray truncated;
        {
            QTemporaryDir dir;
            RenderDiskCache::useFolder(dir.path());
            RenderDiskCache::store(QStringLiteral("box"), coverage(40, 30, 1));
            // If nothing was kept, value(0) gives an empty name and opening it fails, which ends
            // the setup here.
            QFile file(keptFiles(dir.path()).value(0));
            QVERIFY(file.open(QIODevice::ReadOnly));
            truncated = file.readAll();
            // One byte less than a valid file: 16 of header and 40 * 30 of coverage make 1216, so
            // 1215 remain.
            truncated.chop(1);
        }
        QTest::newRow("cut short") << truncated;
        QTest::newRow("empty") << QByteArray();
        // At 24 bytes this is longer than the header, so it has to be turned down for its contents
        // and not for being short.
        QTest::newRow("not ours") << QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24);
        QByteArray huge("VRC1", 4);
        // Four letters and twelve bytes make up a whole header with no pixel data behind it.
        huge += QByteArray::fromHex("01000000ffffff7f01000000");
        QTest::newRow("absurd size") << huge;
        QByteArray depth("VRC1", 4);
        // Three data bytes follow the header, as many as one such pixel needs, so the length gives
        // no hint and the depth itself must be refused.
        depth += QByteArray::fromHex("030000000100000001000000") + QByteArray(3, 'x');
        QTest::newRow("three bytes a pixel") << depth;
    }
    void damagedOrForeignFilesAreMisses()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        RenderDiskCache::useFolder(dir.path());
        RenderDiskCache::store(QStringLiteral("box"), coverage(40, 30, 1));
        const QStringList files = keptFiles(dir.path());
        QCOMPARE(files.size(), 1);
        QFile file(files.first());
        // The damaged contents go into the file the cache made, under its own name, so the lookup
        // does find it and has to judge what is inside.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        // QFile buffers writes; closing puts the bytes on the disk before the cache reads them.
        file.close();
        QVERIFY(!RenderDiskCache::load(QStringLiteral("box")));
    }

    void otherFormatsAreNotKept()
    {
        QTemporaryDir dir;
        RenderDiskCache::useFolder(dir.path());
        QImage rgb(8, 8, QImage::Format_RGB32);
        rgb.fill(Qt::red);
        RenderDiskCache::store(QStringLiteral("box"), rgb);
        QVERIFY(!RenderDiskCache::load(QStringLiteral("box")));
        // Nothing is written at all, so an unsupported format does not leave behind a file that
        // can never be loaded.
        QVERIFY(keptFiles(dir.path()).isEmpty());
    }

    void iconsAreKeptAsTheyWereDrawn_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.5x") << 1.5;
    }
    void iconsAreKeptAsTheyWereDrawn()
    {
        QFETCH(qreal, ratio);
        QTemporaryDir dir;
        RenderDiskCache::useFolder(dir.path());
        // A size no other test draws, so the icon is drawn now and kept.
        const QByteArray svg = SvgRender::outlineSvg(R"(<circle cx="12" cy="12" r="9"/>)", QColor(0x24, 0x5D, 0xC1));
        const QPixmap drawn = SvgRender::pixmap(svg, 29, ratio);
        const QStringList files = keptFiles(dir.path());
        QCOMPARE(files.size(), 1);
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QImage image = drawn.toImage();
        // The header plus four bytes a pixel, with the size taken from the drawn image because the
        // ratio changes it. A 29 by 29 image would make 16 + 3364 = 3380 bytes.
        QCOMPARE(bytes.size(), 16 + image.width() * image.height() * 4);
        for (int y = 0; y < image.height(); ++y) {
            // Compared row by row, since the file holds rows back to back while the image is
            // addressed through its own row starts.
            QCOMPARE(std::memcmp(image.constScanLine(y), bytes.constData() + 16 + y * image.width() * 4,
                                 size_t(image.width()) * 4),
                     0);
        }
    }

    void drawingFilesComeBackFromTheDisk()
    {
        QTemporaryDir dir;
        RenderDiskCache::useFolder(dir.path());
        // A size no other test draws, so the drawing is made now and kept.
        const QSize size(37, 37);
        const QImage drawn = WellnessIcons::heart().pixmap(size).toImage();
        QVERIFY(!drawn.isNull());
        const QStringList files = keptFiles(dir.path());
        QCOMPARE(files.size(), 1);

        // As a new run, with nothing in memory: the same picture, read back.
        QPixmapCache::clear();
        QCOMPARE(WellnessIcons::heart().pixmap(size).toImage(), drawn);

        // It really comes from the disk: a kept drawing changed there shows.
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        std::fill(bytes.begin() + 16, bytes.end(), char(0xFF));  // opaque white, after the header
        // Reading left the position at the end, so without going back the bytes would be added
        // after the old ones.
        file.seek(0);
        file.write(bytes);
        file.close();
        QPixmapCache::clear();
        const QImage changed = WellnessIcons::heart().pixmap(size).toImage();
        QCOMPARE(changed.size(), drawn.size());
        // The corner is transparent in the real drawing, so white there can come from nowhere but
        // the changed file.
        QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
        QCOMPARE(changed.pixel(0, 0), qRgb(255, 255, 255));
    }

    void offWithoutAFolder()
    {
        RenderDiskCache::useFolder(QString());
        RenderDiskCache::store(QStringLiteral("box"), coverage(8, 8, 0));
        QVERIFY(!RenderDiskCache::load(QStringLiteral("box")));
    }

    void anUnwritableFolderOnlyMisses()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("taken")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A file where the folder should be: nothing can be kept, and painting still works.
        RenderDiskCache::useFolder(dir.filePath(QStringLiteral("taken/shadows")));
        const QImage painted = paintedCard();
        // The reference is painted with the cache off and no shadows in memory, so it is computed
        // afresh and not compared with itself.
        RenderDiskCache::useFolder(QString());
        forgetPaintedShadows();
        QCOMPARE(painted, paintedCard());
    }

    void aLaterRunPaintsTheSameShadowsFromTheDisk()
    {
        // Painted while the cache is off, which makes it the reference for both later paintings.
        const QImage computed = paintedCard();
        forgetPaintedShadows();

        QTemporaryDir dir;
        RenderDiskCache::useFolder(dir.path());
        QCOMPARE(paintedCard(), computed);  // blurs and keeps them
        const QStringList files = keptFiles(dir.path());
        QVERIFY(!files.isEmpty());

        // As a new run: nothing in memory, everything on the disk.
        forgetPaintedShadows();
        QCOMPARE(paintedCard(), computed);

        // What is painted really comes from the disk: a kept coverage changed there shows.
        for (const QString& path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            std::fill(bytes.begin() + 16, bytes.end(), char(0));  // the coverage, after the header
            file.seek(0);
            file.write(bytes);
        }
        forgetPaintedShadows();
        const QImage blank = paintedCard();
        // The card ends at y 50 + 150 = 200, so this point is 15 pixels below its middle, where
        // the shadow falls.
        const QPoint underTheCard(160, 215);
        // Confirms that there is a shadow at this point; otherwise finding white after the change
        // would prove nothing.
        QVERIFY(computed.pixel(underTheCard) != qRgb(255, 255, 255));
        QCOMPARE(blank.pixel(underTheCard), qRgb(255, 255, 255));
    }

    void anotherBuildsShadowsAreRemovedWhenThisOneKeepsItsFirst()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("0123456789abcdef")));
        QFile old(root.filePath(QStringLiteral("0123456789abcdef/old.a8")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        // Takes the folder above those of the single builds, unlike useFolder, which names the
        // cache folder directly.
        RenderDiskCache::use(root.path());
        QVERIFY(QFile::exists(old.fileName()));  // nothing is removed before a shadow is kept
        RenderDiskCache::store(QStringLiteral("box"), coverage(8, 8, 0));
        QVERIFY(!QFile::exists(old.fileName()));
        const QStringList folders = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The folder that is left is the one this build has just made, and the load below shows
        // that its picture survived the removal.
        QCOMPARE(folders.size(), 1);
        QVERIFY(RenderDiskCache::load(QStringLiteral("box")));
    }
};

QTEST_MAIN(RenderDiskCacheTest)
#include "render_disk_cache_test.moc"
