#include "core/widgets/svg_render.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// A disc that covers the middle of the 24 × 24 grid, filled or only outlined.
constexpr const char* kFilledDisc = R"(<circle class="F" cx="12" cy="12" r="10"/>)";
constexpr const char* kOutlinedDisc = R"(<circle cx="12" cy="12" r="10"/>)";

QColor centreOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

class SvgRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pixmapHasTheDevicePixelsOfItsRatio_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("devicePixels");
        QTest::newRow("ordinary screen") << 20 << 1.0 << 20;
        QTest::newRow("high density") << 20 << 2.0 << 40;
        QTest::newRow("fractional ratio rounds") << 15 << 1.5 << 23;
        QTest::newRow("zero size still one pixel") << 0 << 2.0 << 1;
    }
    void pixmapHasTheDevicePixelsOfItsRatio() {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QFETCH(int, devicePixels);
        const QPixmap pixmap = SvgRender::pixmap(SvgRender::outlineSvg(kFilledDisc, Qt::red), size, ratio);
        QCOMPARE(pixmap.size(), QSize(devicePixels, devicePixels));
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
    }

    void markedShapesAreFilledAndOthersOnlyOutlined() {
        const QColor filled = centreOf(SvgRender::pixmap(SvgRender::outlineSvg(kFilledDisc, Qt::red), 24, 2.0));
        QCOMPARE(filled, QColor(Qt::red));
        const QColor outlined = centreOf(SvgRender::pixmap(SvgRender::outlineSvg(kOutlinedDisc, Qt::red), 24, 2.0));
        QCOMPARE(outlined.alpha(), 0);
    }

    void colourAlphaBecomesOpacity() {
        QColor halfBlue(Qt::blue);
        halfBlue.setAlphaF(0.5);
        const QColor centre = centreOf(SvgRender::pixmap(SvgRender::outlineSvg(kFilledDisc, halfBlue), 24, 1.0));
        QVERIFY2(qAbs(centre.alpha() - 128) <= 2, qPrintable(QString::number(centre.alpha())));
        QCOMPARE(centre.blue(), 255);
    }

    void paintedLeavesUnpaintedPixelsTransparent() {
        int seenPx = 0;
        const QPixmap pixmap = SvgRender::painted(10, 2.0, [&seenPx](QPainter& p, int px) {
            seenPx = px;
            p.fillRect(QRect(0, 0, px / 2, px), Qt::green);
        });
        QCOMPARE(seenPx, 20);
        const QImage image = pixmap.toImage();
        QCOMPARE(image.pixelColor(2, 10), QColor(Qt::green));
        QCOMPARE(image.pixelColor(17, 10).alpha(), 0);
    }

    void iconHoldsASharpRenderingForBothDensities() {
        const QByteArray svg = SvgRender::outlineSvg(kOutlinedDisc, Qt::red);
        const QIcon icon = SvgRender::icon(svg, 20);
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap shown = icon.pixmap(QSize(20, 20), ratio);
            QCOMPARE(shown.devicePixelRatio(), ratio);
            // Drawn at this density, not scaled from the other one.
            QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                     SvgRender::pixmap(svg, 20, ratio).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }
};

QTEST_MAIN(SvgRenderTest)
#include "svg_render_test.moc"
