// Drawings rendered through Qt's SVG image plugin: stretched to a size, or at their natural
// proportions within bounds, and nothing for bytes or files that are no drawing.

#include "core/theme/svg_image.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Black over the left half of a 24 × 24 grid.
const QByteArray kHalf = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' width='24' height='24'>"
                         "<rect x='0' y='0' width='12' height='24' fill='#000000'/></svg>";

// Returns an empty path if the file cannot be opened. The file closes when the function returns,
// so the bytes are on disk before the caller reads them.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

}  // namespace

class SvgImageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawingIsStretchedOverTheSize() {
        const QImage image = SvgImage::render(kHalf, QSize(48, 30));
        QCOMPARE(image.size(), QSize(48, 30));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // The left half is covered and the right half is clear, at every height.
        for (const int y : {0, 15, 29}) {
            // The drawing's edge at 12 of 24 units lands at column 24 of 48. Had the proportions
            // been kept, the drawing would be 30 pixels wide and centred from 9 to 39, and column
            // 5 would be clear.
            QCOMPARE(qAlpha(image.pixel(5, y)), 255);
            QCOMPARE(qAlpha(image.pixel(42, y)), 0);
        }
    }

    void fileKeepsItsProportionsWithinTheBounds() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("wide.svg"),
                                       "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 20' width='40' height='20'>"
                                       "<rect width='40' height='20' fill='#ff0000'/></svg>");
        QCOMPARE(SvgImage::naturalSize(path), QSize(40, 20));
        const QImage image = SvgImage::renderFile(path, QSize(100, 100));
        // The scale is the smaller of 100 / 40 = 2.5 and 100 / 20 = 5, so 40 × 20 becomes 100 × 50
        // rather than filling the square.
        QCOMPARE(image.size(), QSize(100, 50));
        QCOMPARE(image.pixel(50, 25), qRgb(255, 0, 0));
    }

    void noDrawingGivesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a drawing");
        // Well-formed XML, so parsing alone does not rule it out; its root element is not an SVG
        // one.
        QTest::newRow("other XML") << QByteArray("<html><body>hello</body></html>");
    }
    // The same bytes go in directly and through a file, since both ways must refuse them. A
    // refused file has an invalid size, not a size of zero by zero.
    void noDrawingGivesNothing() {
        QFETCH(QByteArray, bytes);
        QVERIFY(SvgImage::render(bytes, QSize(24, 24)).isNull());
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("broken.svg"), bytes);
        QVERIFY(!SvgImage::naturalSize(path).isValid());
        QVERIFY(SvgImage::renderFile(path, QSize(24, 24)).isNull());
    }

    void missingFileGivesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.svg"));
        QVERIFY(!SvgImage::naturalSize(path).isValid());
        QVERIFY(SvgImage::renderFile(path, QSize(24, 24)).isNull());
    }

    // The drawing itself is good, so the null image comes from the zero width alone.
    void emptySizeGivesNothing() { QVERIFY(SvgImage::render(kHalf, QSize(0, 24)).isNull()); }
};

QTEST_MAIN(SvgImageTest)
#include "svg_image_test.moc"
