/*
 * Checks that SVG icons are drawn at the exact pixel density asked for, with the right fill,
 * opacity and size. The first tests read single pixels from pixmaps made by SvgRender::pixmap and
 * SvgRender::painted. The last ones hold SvgRender::icon against a plain QIcon that contains the
 * 1x and 2x renderings, and demand equal pixels, sizes and painted output for many requests. The
 * shared helpers bring images to one format, so a difference means a different picture and not
 * different storage.
 */
#include "core/widgets/svg_render.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QTest>

namespace {

// A disc that covers the middle of the 24 × 24 grid, filled or only outlined.
constexpr const char* kFilledDisc = R"(<circle class="F" cx="12" cy="12" r="10"/>)";
constexpr const char* kOutlinedDisc = R"(<circle cx="12" cy="12" r="10"/>)";

// Indexes in device pixels, so it finds the middle whatever the pixmap's ratio.
QColor centreOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The icon as a plain pixmap icon holds both renderings: what SvgRender::icon must answer alike.
QIcon withBothRenderings(const QByteArray& svg, int size) {
    QIcon out;
    out.addPixmap(SvgRender::pixmap(svg, size, 1.0));
    out.addPixmap(SvgRender::pixmap(svg, size, 2.0));
    return out;
}

// A common format is needed because image comparison works on pixels of the same format. When
// premultiplied, fully transparent pixels have no colour left that could differ.
QImage argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage paintedBy(const QIcon& icon, const QSize& canvas, qreal ratio, const QRect& rect, QIcon::Mode mode,
                 QIcon::State state) {
    // The image has canvas × ratio real pixels. With the ratio set on it, the painter takes rect
    // in logical units, as a widget on such a screen would.
    QImage out(canvas * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    icon.paint(&painter, rect, Qt::AlignCenter, mode, state);
    painter.end();
    return out;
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
        // 15 × 1.5 is 22.5, which rounds up to 23 device pixels.
        QTest::newRow("fractional ratio rounds") << 15 << 1.5 << 23;
        // A pixmap of zero pixels would be null, so the size is held at one pixel or more.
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
        // The outline runs along radius 10, far from the centre, so an unmarked disc leaves the
        // middle fully transparent.
        const QColor outlined = centreOf(SvgRender::pixmap(SvgRender::outlineSvg(kOutlinedDisc, Qt::red), 24, 2.0));
        QCOMPARE(outlined.alpha(), 0);
    }

    void colourAlphaBecomesOpacity() {
        QColor halfBlue(Qt::blue);
        halfBlue.setAlphaF(0.5);
        const QColor centre = centreOf(SvgRender::pixmap(SvgRender::outlineSvg(kFilledDisc, halfBlue), 24, 1.0));
        // Half of 255 is 127.5, and the margin of 2 absorbs rounding while drawing. The blue
        // channel still reads 255, since the halving goes into alpha alone.
        QVERIFY2(qAbs(centre.alpha() - 128) <= 2, qPrintable(QString::number(centre.alpha())));
        QCOMPARE(centre.blue(), 255);
    }

    void paintedLeavesUnpaintedPixelsTransparent() {
        int seenPx = 0;
        // The callback is given device pixels, 10 × 2.0 = 20, and its painter uses the same unit.
        // The fill covers columns 0 to 9, so x = 2 is green and x = 17 is empty. With logical
        // units it would have covered the whole width.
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

    void iconAnswersAsAnIconWithBothRenderings_data() {
        QTest::addColumn<QSize>("request");
        QTest::addColumn<qreal>("ratio");
        // Sizes below, at and above the icon's 20 pixels, some of them not square. With three
        // ratios they make thirty rows, and 1.5 falls between the two stored densities, so scaling
        // is tested too.
        const QList<QSize> requests = {QSize(12, 12), QSize(16, 16), QSize(20, 20), QSize(21, 21), QSize(24, 24),
                                       QSize(40, 40), QSize(64, 64),  QSize(30, 10), QSize(25, 18), QSize(1, 1)};
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            for (const QSize& request : requests) {
                QTest::addRow("%dx%d @%.1f", request.width(), request.height(), ratio) << request << ratio;
            }
        }
    }
    void iconAnswersAsAnIconWithBothRenderings() {
        QFETCH(QSize, request);
        QFETCH(qreal, ratio);
        const QByteArray svg = SvgRender::outlineSvg(kOutlinedDisc, QColor(200, 40, 90));
        const QIcon expected = withBothRenderings(svg, 20);
        const QIcon icon = SvgRender::icon(svg, 20);
        QVERIFY(!icon.isNull());
        // Four modes and two states give eight combinations for each row, though neither icon was
        // given pixmaps for a particular mode. Both must derive the missing ones alike.
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                // QVERIFY2 prints this text, because the row name identifies the size and ratio
                // but not the mode or state that failed.
                const QString where = QStringLiteral("mode %1 state %2").arg(mode).arg(state);
                // Each side computes its own scaled and disabled pixmaps rather than share Qt's cache.
                QPixmapCache::clear();
                const QPixmap want = expected.pixmap(request, ratio, mode, state);
                QPixmapCache::clear();
                const QPixmap got = icon.pixmap(request, ratio, mode, state);
                QCOMPARE(got.devicePixelRatio(), want.devicePixelRatio());
                QVERIFY2(argb(got) == argb(want), qPrintable(where));
                QCOMPARE(icon.actualSize(request, mode, state), expected.actualSize(request, mode, state));
                QCOMPARE(icon.availableSizes(mode, state), expected.availableSizes(mode, state));
                // At least 24 × 24 plus a margin of 6, so the rectangle moved by (3, 2) still fits
                // and painting outside it would show up as a difference.
                const QSize canvas = request.expandedTo(QSize(24, 24)) + QSize(6, 6);
                // The second rectangle starts away from the origin, which catches an icon that
                // ignores where it was asked to paint.
                for (const QRect& rect : {QRect(QPoint(0, 0), request), QRect(QPoint(3, 2), request)}) {
                    QPixmapCache::clear();
                    const QImage paintedWant = paintedBy(expected, canvas, ratio, rect, mode, state);
                    QPixmapCache::clear();
                    QVERIFY2(paintedBy(icon, canvas, ratio, rect, mode, state) == paintedWant, qPrintable(where));
                }
            }
        }
    }
};

QTEST_MAIN(SvgRenderTest)
#include "svg_render_test.moc"
