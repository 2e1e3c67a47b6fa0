/*
 * Checks that shadow coverages kept on disk come back unchanged, that damaged or missing files
 * count as misses, and that painting works with or without the disk. The tests set a folder on
 * ShadowDiskCache, store or paint, then load or paint again. Two states outlive a single test: the
 * folder in use and the shadows remembered in memory. A test that wants to see the disk at work
 * must call forgetPaintedShadows() first, or the picture may come from memory.
 */
#include "core/theme/shadow_disk_cache.h"
#include "core/theme/velmora_3d_theme.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Searches subfolders too, so the tests need not know how the cache names or nests its files. The
// order is whatever the directory iterator yields.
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

// Fills the coverage with a pattern in which neighbouring pixels and rows differ, so that a
// shifted or skewed row shows up in a comparison. For example x = 1, y = 2, seed = 3 gives 7 + 26
// + 3 = 36.
QImage coverage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_Alpha8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13 + seed) % 256);
    }
    return image;
}

} // namespace

class ShadowDiskCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test and data row, including failed ones. The temporary folder is already
    // deleted by then, so the cache must stop pointing at it.
    void cleanup()
    {
        ShadowDiskCache::useFolder(QString());
        forgetPaintedShadows();
    }

    void keptCoverageComesBackByteForByte_data()
    {
        QTest::addColumn<QSize>("size");
        // Widths that are not a multiple of four: a QImage pads its rows, the file does not.
        QTest::newRow("small square") << QSize(5, 5);
        // A row of 131 bytes takes 132 in a QImage, so one byte of padding has to be left out when
        // storing and put back when loading.
        QTest::newRow("odd width") << QSize(131, 57);
        QTest::newRow("one row") << QSize(300, 1);
    }
    void keptCoverageComesBackByteForByte()
    {
        QFETCH(QSize, size);
        QTemporaryDir dir;
        ShadowDiskCache::useFolder(dir.path());
        const QImage kept = coverage(size.width(), size.height(), 3);
        ShadowDiskCache::store(QStringLiteral("box"), kept);
        const std::optional<QImage> back = ShadowDiskCache::load(QStringLiteral("box"));
        QVERIFY(back);
        QCOMPARE(back->format(), QImage::Format_Alpha8);
        QCOMPARE(*back, kept);
        // A different key must miss even though the folder holds a good file.
        QVERIFY(!ShadowDiskCache::load(QStringLiteral("another box")));
    }

    void damagedOrForeignFilesAreMisses_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QByteArray truncated;
        {
            // The scope deletes this folder again; only the copied bytes live on in the data row.
            QTemporaryDir dir;
            ShadowDiskCache::useFolder(dir.path());
            ShadowDiskCache::store(QStringLiteral("box"), coverage(40, 30, 1));
            QFile file(keptFiles(dir.path()).value(0));
            QVERIFY(file.open(QIODevice::ReadOnly));
            truncated = file.readAll();
            // One missing byte leaves the start of the file intact, so only a check of the length
            // can tell.
            truncated.chop(1);
        }
        QTest::newRow("cut short") << truncated;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not ours") << QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24);
        QByteArray huge("VSH1", 4);
        huge += QByteArray::fromHex("ffffff7f01000000");
        // Twelve bytes with no coverage behind them, so the size they state cannot match what
        // follows.
        QTest::newRow("absurd size") << huge;
    }
    void damagedOrForeignFilesAreMisses()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        ShadowDiskCache::useFolder(dir.path());
        // Storing first creates the file under the name that load() will look for; its contents
        // are then replaced.
        ShadowDiskCache::store(QStringLiteral("box"), coverage(40, 30, 1));
        const QStringList files = keptFiles(dir.path());
        QCOMPARE(files.size(), 1);
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        // Closing flushes the bytes, so that load() reads the replaced contents.
        file.close();
        QVERIFY(!ShadowDiskCache::load(QStringLiteral("box")));
    }

    void offWithoutAFolder()
    {
        ShadowDiskCache::useFolder(QString());
        ShadowDiskCache::store(QStringLiteral("box"), coverage(8, 8, 0));
        QVERIFY(!ShadowDiskCache::load(QStringLiteral("box")));
    }

    void anUnwritableFolderOnlyMisses()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("taken")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A file where the folder should be: nothing can be kept, and painting still works.
        ShadowDiskCache::useFolder(dir.filePath(QStringLiteral("taken/shadows")));
        const QImage painted = paintedCard();
        ShadowDiskCache::useFolder(QString());
        forgetPaintedShadows();
        // The second picture is computed with the cache off and the memory emptied, so it does not
        // depend on the folder that failed.
        QCOMPARE(painted, paintedCard());
    }

    void aLaterRunPaintsTheSameShadowsFromTheDisk()
    {
        // The reference is painted with no folder set, then forgotten so that the next painting
        // has to blur again.
        const QImage computed = paintedCard();
        forgetPaintedShadows();

        QTemporaryDir dir;
        ShadowDiskCache::useFolder(dir.path());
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
            // The first 12 bytes and the length stay as they were, so the file is still accepted,
            // but its coverage is now zero throughout.
            std::fill(bytes.begin() + 12, bytes.end(), char(0));
            // Reading moved the position to the end; without going back, the bytes would be
            // appended instead of replaced.
            file.seek(0);
            file.write(bytes);
        }
        forgetPaintedShadows();
        const QImage blank = paintedCard();
        // The card's box ends at y = 200, so this point lies 15 pixels below it, within reach of
        // the shadow that is moved down by 8 and blurred by 24.
        const QPoint underTheCard(160, 215);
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

        // Unlike useFolder(), use() takes a root and keeps this build's shadows in a subfolder of
        // it, which is why one folder is left at the end.
        ShadowDiskCache::use(root.path());
        QVERIFY(QFile::exists(old.fileName()));  // nothing is removed before a shadow is kept
        ShadowDiskCache::store(QStringLiteral("box"), coverage(8, 8, 0));
        QVERIFY(!QFile::exists(old.fileName()));
        const QStringList folders = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QVERIFY(ShadowDiskCache::load(QStringLiteral("box")));
    }
};

QTEST_MAIN(ShadowDiskCacheTest)
#include "shadow_disk_cache_test.moc"
