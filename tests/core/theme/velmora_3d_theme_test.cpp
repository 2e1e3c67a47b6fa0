/*
 * Tests the tilting card, the box shadows around widgets, and the helpers that paint in strips or
 * on a pool thread. Hover events go straight to a card in a shown window; offset(), isHovered()
 * and targetVisual() change at once, while shownVisual() follows by animation and has to be waited
 * for. The shadow and painting tests mostly render one scene in two ways and compare the pixels,
 * with an extra check that something was painted at all. The switch for animations is shared by
 * all cards, so cleanup() turns it on again.
 */
#include "core/theme/velmora_3d_theme.h"

#include <QFrame>
#include <QHoverEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPicture>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// In radians, as std::sin() takes it below; about 4.6 degrees.
constexpr qreal kTilt = 0.08;

// Sends the event synchronously, so the card's state can be checked as soon as this returns. The
// position is in the widget's own coordinates and may lie outside it, which the clamping test
// uses.
void hover(QWidget* widget, const QPointF& position, QEvent::Type type = QEvent::HoverMove)
{
    QHoverEvent event(type, position, widget->mapToGlobal(position), QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &event);
}

// The projected length of the card's left and right edges (or top and bottom) after the
// transform: perspective makes the nearer edge longer.
qreal edgeLength(const QTransform& t, const QPointF& a, const QPointF& b)
{
    return QLineF(t.map(a), t.map(b)).length();
}

// Maps the four corners of a probe rectangle and asks that none of them moves. A projective
// transform that keeps four such corners in place is the identity, so the probe need not match the
// card's size. The tolerance of 1e-6 absorbs rounding.
bool isFlat(const QTransform& t)
{
    const QSizeF probe(300, 200);
    for (const QPointF p : {QPointF(0, 0), QPointF(probe.width(), 0),
                            QPointF(0, probe.height()), QPointF(probe.width(), probe.height())}) {
        if (QLineF(t.map(p), p).length() > 1e-6) {
            return false;
        }
    }
    return true;
}

// A shown window with one card in its layout. The window is a member and deletes the card as its
// child, so the card must not be used after the fixture is gone.
struct CardFixture {
    QWidget window;
    ThreeDTiltCard* card = nullptr;

    explicit CardFixture(const QSize& size)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(30, 30, 30, 30);
        auto* content = new QLabel(QStringLiteral("Content"));
        card = new ThreeDTiltCard(content, kTilt, 16);
        // A fixed size keeps the layout from stretching the card, so pointer positions in the
        // tests translate into exact offsets. It also lets a test ask for a width or height of
        // zero.
        card->setFixedSize(size);
        layout->addWidget(card);
        window.show();
        // Lets the events that follow show() be handled before a test sends its first hover event.
        QCoreApplication::processEvents();
    }
};

// A one-colour shape: its coverage, and the same drawn in `color`.
struct Shape {
    QImage alpha;
    QImage coloured;
};

// Runs the same drawing twice with the same antialiasing, so that the two images differ only in
// what they store per pixel. The callback must leave the brush and pen alone, because they are
// what tells the two apart.
Shape drawShape(const QSize& size, const QColor& color, const std::function<void(QPainter&)>& draw)
{
    Shape shape{QImage(size, QImage::Format_Alpha8), QImage(size, QImage::Format_ARGB32_Premultiplied)};
    // A new QImage holds undefined memory, so both must be cleared before anything is blended into
    // them.
    shape.alpha.fill(0);
    shape.coloured.fill(Qt::transparent);
    for (QImage* image : {&shape.alpha, &shape.coloured}) {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // An Alpha8 image keeps only opacity, so the mask needs an opaque brush; with the shape's
        // own faint colour its alpha would be counted twice once the mask is coloured.
        p.setBrush(image == &shape.alpha ? QColor(Qt::black) : color);
        draw(p);
    }
    return shape;
}

// Gives the largest difference found in a channel of a pixel, or 0 for empty images. Both images
// must have 32 bits per pixel, and b must be at least as large as a, because the loops follow the
// size of a alone.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int c = 0; c < 4; ++c) {
                // The shifts by 0, 8, 16 and 24 pick blue, green, red and alpha. Converting to int
                // first lets the difference go negative: 0x7E against 0x80 gives -2 and counts as
                // 2, where unsigned numbers would wrap around.
                worst = std::max(worst, std::abs(int((la[x] >> (8 * c)) & 0xFF) - int((lb[x] >> (8 * c)) & 0xFF)));
            }
        }
    }
    return worst;
}

// A page that fills its own background, for shadows to fall on.
void preparePage(QWidget& page, const QColor& background, const QSize& size)
{
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, background);
    page.setPalette(palette);
    page.resize(size);
}

} // namespace

// Qt Test finds the tests through these slots. A slot ending in _data is not a test itself: it
// supplies the rows with which the slot of the same name is run, once per row.
class ThreeDThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void offsetFollowsPointer_data();
    void offsetFollowsPointer();
    void zeroSizedCardIgnoresHover_data();
    void zeroSizedCardIgnoresHover();
    void animationsOffNeverTiltsOrGlares();
    void centreLiesFlatButHovered();
    void fullTiltTowardThePointer_data();
    void fullTiltTowardThePointer();
    void leavingFlattensTheCard();
    void changesAnimateRatherThanJump();
    void hoverShadowsFollowThePointer();
    void restingShadowIsCardMd();
    void pointerOverChildReachesTheCard();
    void cornersShowWhatLiesUnderTheCard();
    void shadowExtentCoversOffsetAndBlur();
    void maskBlurMatchesFullBlur_data();
    void maskBlurMatchesFullBlur();
    void casterPaintsShadowInParentUnderWidget();
    void opaqueCasterLeavesOutOnlyHiddenShadow_data();
    void opaqueCasterLeavesOutOnlyHiddenShadow();
    void opaqueCasterSkipsTheCoveredMiddle();
    void stripsPaintWhatOneCallPaints_data();
    void stripsPaintWhatOneCallPaints();
    void poolTaskPaintsWhatThePainterPaints_data();
    void poolTaskPaintsWhatThePainterPaints();
    void poolTaskLeavesOtherPaintersToTheCaller();
};

// Also runs after a failed check, since that merely returns from the test function. Without it,
// one failure with animations off would spread to the tests that follow.
void ThreeDThemeTest::cleanup() { ThreeDTiltCard::setAnimationsEnabled(true); }

void ThreeDThemeTest::offsetFollowsPointer_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("expected");

    // A 200 × 100 card.
    QTest::newRow("centre") << QPointF(100, 50) << QPointF(0, 0);
    // The expected offset is the distance from the centre divided by half the size: (200 - 100) /
    // 100 = 1 across and (50 - 50) / 50 = 0 down.
    QTest::newRow("right edge") << QPointF(200, 50) << QPointF(1, 0);
    QTest::newRow("top-left corner") << QPointF(0, 0) << QPointF(-1, -1);
    QTest::newRow("bottom edge") << QPointF(100, 100) << QPointF(0, 1);
    // Here (150 - 100) / 100 = 0.5 and (25 - 50) / 50 = -0.5; negative means left of or above the
    // centre.
    QTest::newRow("quarter") << QPointF(150, 25) << QPointF(0.5, -0.5);
    // Unclamped this would be 1.6 and -1.8, which would tilt the card further than its full tilt.
    QTest::newRow("beyond is clamped") << QPointF(260, -40) << QPointF(1, -1);
}

void ThreeDThemeTest::offsetFollowsPointer()
{
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, expected);

    CardFixture f(QSize(200, 100));
    hover(f.card, pointer);
    QCOMPARE(f.card->offset(), expected);
    QVERIFY(f.card->isHovered());
}

void ThreeDThemeTest::zeroSizedCardIgnoresHover_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no width") << QSize(0, 120);
    QTest::newRow("no height") << QSize(120, 0);
}

void ThreeDThemeTest::zeroSizedCardIgnoresHover()
{
    QFETCH(QSize, size);
    // With no width or no height there is no half size to measure against, so the result is empty
    // instead of an infinite or undefined offset.
    QVERIFY(!ThreeDTiltCard::offsetForPointer(QPointF(10, 10), size).has_value());

    CardFixture f(size);
    // Both entering and moving must be ignored; if either counted, the card would be hovered
    // without a usable offset.
    hover(f.card, QPointF(10, 10), QEvent::HoverEnter);
    hover(f.card, QPointF(10, 10));
    QCOMPARE(f.card->offset(), QPointF(0, 0));
    QVERIFY(!f.card->isHovered());
    QVERIFY(isFlat(f.card->targetVisual().transform));
    QVERIFY(!f.card->targetVisual().glare);
}

void ThreeDThemeTest::animationsOffNeverTiltsOrGlares()
{
    CardFixture f(QSize(200, 100));
    // Switched off after the card exists, so the setting must take effect on cards already built,
    // not just on new ones.
    ThreeDTiltCard::setAnimationsEnabled(false);
    hover(f.card, QPointF(200, 50), QEvent::HoverEnter);
    hover(f.card, QPointF(200, 0));

    QCOMPARE(f.card->offset(), QPointF(0, 0));
    QVERIFY(!f.card->isHovered());
    // The shown state is read without waiting: the hover was ignored, so there is no animation
    // that could still be running.
    const ThreeDTiltCard::Visual shown = f.card->shownVisual();
    QVERIFY(isFlat(shown.transform));
    QVERIFY(!shown.glare);
    QVERIFY(shown.shadows == Care3DShadows::cardMd);
}

void ThreeDThemeTest::centreLiesFlatButHovered()
{
    CardFixture f(QSize(200, 100));
    hover(f.card, QPointF(100, 50));

    QVERIFY(f.card->isHovered());
    const ThreeDTiltCard::Visual target = f.card->targetVisual();
    QVERIFY(isFlat(target.transform));
    QVERIFY(target.glare);
    // Hovering is separate from the offset. At the centre the offset is zero, as it is at rest,
    // yet the glare and the hover shadows are there.
    QVERIFY(target.shadows == ThreeDTiltCard::hoverShadows(QPointF(0, 0)));
}

void ThreeDThemeTest::fullTiltTowardThePointer_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("nearEdgeIsFirst");

    // Edges compared: left/right for horizontal tilts, top/bottom for vertical ones. The
    // edge under the pointer comes toward the viewer and is drawn longer.
    QTest::newRow("right edge") << QPointF(300, 100) << true << false;
    QTest::newRow("left edge") << QPointF(0, 100) << true << true;
    QTest::newRow("bottom edge") << QPointF(150, 200) << false << false;
    QTest::newRow("top edge") << QPointF(150, 0) << false << true;
}

void ThreeDThemeTest::fullTiltTowardThePointer()
{
    QFETCH(QPointF, pointer);
    QFETCH(bool, horizontal);
    QFETCH(bool, nearEdgeIsFirst);

    const QSizeF size(300, 200);
    CardFixture f(size.toSize());
    hover(f.card, pointer);
    // The target is used rather than the shown state, so the geometry can be checked without
    // waiting for the animation.
    const QTransform t = f.card->targetVisual().transform;

    const qreal w = size.width();
    const qreal h = size.height();
    // First is the left or top edge, second the right or bottom one, each measured between its two
    // projected corners.
    const qreal first = horizontal ? edgeLength(t, {0, 0}, {0, h}) : edgeLength(t, {0, 0}, {w, 0});
    const qreal second = horizontal ? edgeLength(t, {w, 0}, {w, h}) : edgeLength(t, {0, h}, {w, h});
    QVERIFY(nearEdgeIsFirst ? first > second : second > first);

    // At full offset the card turns by the whole tilt: with the perspective term p the edges
    // at ±d from the centre sit at depths ∓d·sin(tilt), which scales them by 1 / (1 ∓ p·d·sin).
    const qreal d = (horizontal ? w : h) / 2;
    // For the 300 × 200 card d is 150 across and 100 down, and sin(0.08) is about 0.0799, so k is
    // about 11.99 or 7.99 times kPerspective.
    const qreal k = ThreeDTiltCard::kPerspective * d * std::sin(kTilt);
    const qreal expectedRatio = (1 + k) / (1 - k);
    // Longer over shorter is at least 1 whichever edge is near; the direction was already checked
    // above.
    const qreal ratio = std::max(first, second) / std::min(first, second);
    QVERIFY2(std::abs(ratio - expectedRatio) < 1e-3,
             qPrintable(QStringLiteral("%1 vs %2").arg(ratio).arg(expectedRatio)));
}

void ThreeDThemeTest::leavingFlattensTheCard()
{
    CardFixture f(QSize(200, 100));
    hover(f.card, QPointF(180, 20));
    QVERIFY(f.card->isHovered());

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(180, 20));
    QCoreApplication::sendEvent(f.card, &leave);
    QCOMPARE(f.card->offset(), QPointF(0, 0));
    QVERIFY(!f.card->isHovered());
    QVERIFY(!f.card->targetVisual().glare);
    // The state resets at once, but the picture needs the event loop to animate back, hence the
    // waiting checks.
    QTRY_VERIFY(isFlat(f.card->shownVisual().transform));
    QTRY_VERIFY(f.card->shownVisual().shadows == Care3DShadows::cardMd);
}

void ThreeDThemeTest::changesAnimateRatherThanJump()
{
    CardFixture f(QSize(200, 100));
    QElapsedTimer clock;
    // Started before the event, so that the measured time covers the whole animation.
    clock.start();
    hover(f.card, QPointF(200, 50));

    // The state changes at once, the picture follows over the animation.
    QCOMPARE(f.card->offset(), QPointF(1, 0));
    // No event loop has run since the hover, so the animation cannot have advanced yet and the
    // card must still look flat.
    QVERIFY(isFlat(f.card->shownVisual().transform));
    const QTransform target = f.card->targetVisual().transform;
    // Compared exactly, so the animation has to end on the target itself and not merely near it.
    QTRY_VERIFY_WITH_TIMEOUT(f.card->shownVisual().transform == target, 2000);
    // The 20 ms of slack tolerate a timer that ends slightly early, while a jump to the target
    // would still fail.
    QVERIFY(clock.elapsed() >= ThreeDTiltCard::kAnimationMs - 20);
    QVERIFY(f.card->shownVisual().shadows == ThreeDTiltCard::hoverShadows(QPointF(1, 0)));
}

void ThreeDThemeTest::hoverShadowsFollowThePointer()
{
    const QList<BoxShadow> shadows = ThreeDTiltCard::hoverShadows(QPointF(1, -1));
    QCOMPARE(shadows.size(), 2);
    // rgb() leaves out the opacity, which is therefore checked separately on the next line.
    QCOMPARE(shadows[0].color.rgb(), QColor(0x24, 0x5D, 0xC1).rgb());
    // 0.16 × 255 = 40.8, rounded to 41.
    QCOMPARE(shadows[0].color.alpha(), 41);  // 16 %
    QCOMPARE(shadows[0].offset, QPointF(8, 4));
    QCOMPARE(shadows[0].blurRadius, 28.0);
    // 0.08 × 255 = 20.4, rounded to 20. Comparing whole colours covers the opacity as well.
    QCOMPARE(shadows[1].color, QColor(0, 0, 0, 20));  // black at 8 %
    QCOMPARE(shadows[1].offset, QPointF(0, 6));
    QCOMPARE(shadows[1].blurRadius, 16.0);
}

void ThreeDThemeTest::restingShadowIsCardMd()
{
    QCOMPARE(Care3DShadows::cardMd.size(), 2);
    QCOMPARE(Care3DShadows::cardMd[0].color.rgb(), QColor(0x10, 0x2A, 0x43).rgb());
    // 0.06 × 255 = 15.3, rounded to 15; the second shadow's 0.04 × 255 = 10.2 becomes 10.
    QCOMPARE(Care3DShadows::cardMd[0].color.alpha(), 15);  // 6 %
    QCOMPARE(Care3DShadows::cardMd[0].offset, QPointF(0, 6));
    QCOMPARE(Care3DShadows::cardMd[0].blurRadius, 16.0);
    QCOMPARE(Care3DShadows::cardMd[1].color.rgb(), QColor(0x24, 0x5D, 0xC1).rgb());
    QCOMPARE(Care3DShadows::cardMd[1].color.alpha(), 10);  // 4 %
    QCOMPARE(Care3DShadows::cardMd[1].offset, QPointF(0, 1));
    QCOMPARE(Care3DShadows::cardMd[1].blurRadius, 4.0);

    CardFixture f(QSize(200, 100));
    QVERIFY(f.card->shownVisual().shadows == Care3DShadows::cardMd);
    QVERIFY(!f.card->isHovered());
}

void ThreeDThemeTest::pointerOverChildReachesTheCard()
{
    CardFixture f(QSize(200, 100));
    QWidget* child = f.card->child();
    QVERIFY(child);
    // The pointer is moved through the window here, not sent to the card, so the window must be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Moving over the child (which takes no hover events itself) still tilts the card.
    QTest::mouseMove(&f.window, f.card->geometry().topLeft() + QPoint(150, 75));
    // The mouse move may need the event loop to arrive, so this waits. The offset then follows
    // from (150 - 100) / 100 and (75 - 50) / 50.
    QTRY_VERIFY(f.card->isHovered());
    QCOMPARE(f.card->offset(), QPointF(0.5, 0.5));
}

void ThreeDThemeTest::cornersShowWhatLiesUnderTheCard()
{
    // An auto-filled child would otherwise keep Qt from painting the page under the card,
    // leaving stale pixels in the rounded corners.
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette red = page.palette();
    red.setColor(QPalette::Window, Qt::red);
    page.setPalette(red);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    auto* card = new ThreeDTiltCard(content, kTilt, 24, &page);
    card->setGeometry(40, 40, 200, 120);
    page.resize(280, 200);
    page.show();
    QCoreApplication::processEvents();

    const QImage image = page.grab().toImage();
    QCOMPARE(image.pixelColor(card->geometry().center()), QColor(Qt::white));
    // One pixel in from each side is about 32 pixels from the centre of the corner's arc, beyond
    // its radius of 24, so the page has to show here.
    const QColor corner = image.pixelColor(card->geometry().topLeft() + QPoint(1, 1));
    // The limits accept a red that a faint shadow has tinted, but not the white of the content.
    QVERIFY2(corner.red() > 200 && corner.green() < 80 && corner.blue() < 80,
             qPrintable(corner.name()));
}

void ThreeDThemeTest::shadowExtentCoversOffsetAndBlur()
{
    const QMarginsF m = BoxShadow::extent({{QColor(0, 0, 0, 40), QPointF(0, 12), 24}});
    // Offset downward: the shadow reaches further below than above, equally left and right.
    QVERIFY(m.bottom() > m.top());
    QCOMPARE(m.left(), m.right());
    // The downward offset of 12 adds 12 below and takes 12 away above, so the two margins differ
    // by 24.
    QCOMPARE(m.bottom() - m.top(), 24.0);
    // 24 × 0.57735 is about 13.86, the least the shadow must reach to the side.
    QVERIFY(m.left() >= 24 * 0.57735);
}

void ThreeDThemeTest::maskBlurMatchesFullBlur_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qreal>("sigma");
    QTest::addColumn<int>("shape");  // 0 rounded box, 1 ellipse, 2 thin line
    // The shadows of the application: faint colours and blurs from a few pixels to thirty.
    QTest::newRow("card shadow") << QSize(174, 174) << QColor(0x10, 0x2A, 0x43, 15) << BoxShadow::sigmaFor(16) << 0;
    QTest::newRow("card edge") << QSize(60, 60) << QColor(0x24, 0x5D, 0xC1, 10) << BoxShadow::sigmaFor(4) << 0;
    QTest::newRow("hero shadow") << QSize(238, 200) << QColor::fromRgba(0x22073E35) << BoxShadow::sigmaFor(24) << 0;
    QTest::newRow("sphere") << QSize(280, 280) << QColor::fromRgba(0x55001210) << BoxShadow::sigmaFor(28) << 1;
    QTest::newRow("opaque, wide box") << QSize(301, 97) << QColor(Qt::black) << 7.3 << 0;
    QTest::newRow("opaque line, small blur") << QSize(40, 31) << QColor(200, 30, 90) << 0.6 << 2;
    QTest::newRow("no blur") << QSize(40, 40) << QColor(0, 0, 0, 128) << 0.2 << 1;
    // The shape is only 8 × 6 pixels here, so a sigma of 6 spreads it past the image's borders,
    // and both blurs must treat those borders alike.
    QTest::newRow("blur wider than the image") << QSize(16, 12) << QColor(Qt::white) << 6.0 << 1;
}

void ThreeDThemeTest::maskBlurMatchesFullBlur()
{
    QFETCH(QSize, size);
    QFETCH(QColor, color);
    QFETCH(qreal, sigma);
    QFETCH(int, shape);
    // Takes a quarter off each side, which leaves the middle half: 15 to 45 in a 60 × 60 image.
    // The free margin gives the blur room to spread.
    const QRectF inner = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(size.width() / 4.0, size.height() / 4.0,
                                                                      -size.width() / 4.0, -size.height() / 4.0);
    const Shape drawn = drawShape(size, color, [&](QPainter& p) {
        if (shape == 0) p.drawRoundedRect(inner, 9, 9);
        if (shape == 1) p.drawEllipse(inner);
        // At 40 × 31 the line runs from y = 15.5 to 17, so row 15 is only half covered and the
        // mask has partial values to blur.
        if (shape == 2) p.drawRect(QRectF(inner.left(), inner.center().y(), inner.width(), 1.5));
    });
    const QImage expected = blurredImage(drawn.coloured, sigma);
    const QImage got = blurredMask(drawn.alpha, color, sigma);
    // Must come before the pixel comparison, which reads the expected image by the size of the
    // other one.
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got.format(), QImage::Format_ARGB32_Premultiplied);
    // The full blur rounds each colour channel of faint colours; the mask blur rounds the
    // coverage, which is finer. Both agree within rounding.
    QVERIFY2(largestChannelDifference(got, expected) <= 2, qPrintable(QString::number(largestChannelDifference(got, expected))));
    // Not blank: the comparison means something.
    QVERIFY(got.pixelColor(size.width() / 2, size.height() / 2).alpha() > 0);
}

void ThreeDThemeTest::casterPaintsShadowInParentUnderWidget()
{
    QWidget page;
    preparePage(page, Qt::white, QSize(300, 260));
    auto* card = new QWidget(&page);
    card->setAutoFillBackground(true);
    card->setGeometry(60, 60, 180, 120);
    new BoxShadowCaster(card, {{QColor(0, 0, 0, 120), QPointF(0, 12), 16}}, 12);
    // The shadow must come from painting in the parent; a graphics effect on the card would be
    // another way to get the same look.
    QVERIFY(!card->graphicsEffect());

    // Grabs the page anew on each call and measures from the card's present position: row 189 at
    // first, row 149 after the move.
    const auto below = [&] { return page.grab().toImage().pixelColor(150, card->geometry().bottom() + 10); };
    const QColor shaded = below();
    QVERIFY2(shaded.red() < 235, qPrintable(shaded.name()));
    // The shadow follows the widget and leaves with it.
    card->move(60, 20);
    QVERIFY(below().red() < 235);
    // This point lay 20 pixels below the card before the move and now lies 60 below it. Exact
    // white shows that no shadow stayed behind at the old place.
    QCOMPARE(page.grab().toImage().pixelColor(150, 200), QColor(Qt::white));
    card->hide();
    // A hidden widget keeps its geometry, so this looks at the same spot as before the hiding.
    QCOMPARE(below(), QColor(Qt::white));
}

void ThreeDThemeTest::opaqueCasterLeavesOutOnlyHiddenShadow_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QRect>("repaint");  // empty: the whole page
    QTest::addRow("rounded card with a border") << 24 << QStringLiteral("1px solid #E2E8F0") << QRect();
    QTest::addRow("square card, no border") << 0 << QStringLiteral("none") << QRect();
    QTest::addRow("small radius, thick border") << 5 << QStringLiteral("3px solid #94A3B8") << QRect();
    // Covers x from 30 to 120 and y from 40 to 110, which takes in the card's top-left corner at
    // (60, 50) and part of its shadow, but not the whole card.
    QTest::addRow("repaint across a corner") << 24 << QStringLiteral("1px solid #E2E8F0") << QRect(30, 40, 90, 70);
}

// A card that fills its rounded box hides the shadow under it: leaving that part out must not
// change a pixel, at the rounded corners and the antialiased edges included.
void ThreeDThemeTest::opaqueCasterLeavesOutOnlyHiddenShadow()
{
    QFETCH(int, radius);
    QFETCH(QString, border);
    QFETCH(QRect, repaint);
    // Builds a fresh page for each fill, so the fill is the only thing that differs between the
    // two pictures.
    const auto render = [&](BoxShadowCaster::Fill fill) {
        QWidget page;
        preparePage(page, QColor(0xF1, 0xF5, 0xF9), QSize(320, 280));
        auto* card = new QFrame(&page);
        card->setObjectName(QStringLiteral("card"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(QStringLiteral("QFrame#card { background: #FFFFFF; border: %1; border-radius: %2px; }")
                                .arg(border)
                                .arg(radius));
        card->setGeometry(60, 50, 200, 150);
        new BoxShadowCaster(card, {{QColor(0, 0, 0, 120), QPointF(0, 12), 24}, {QColor(20, 40, 90, 60), QPointF(0, 2), 6}},
                            radius, fill);
        QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
        // In a partial repaint the pixels outside the region are not painted; clearing them first
        // makes them equal in both pictures.
        image.fill(Qt::transparent);
        // An empty region makes render() paint the whole page.
        page.render(&image, QPoint(), repaint.isEmpty() ? QRegion() : QRegion(repaint));
        return image;
    };
    // The translucent fill paints the shadow under the whole card and so serves as the reference.
    const QImage whole = render(BoxShadowCaster::Fill::Translucent);
    QCOMPARE(render(BoxShadowCaster::Fill::Opaque), whole);
    // The shadow is there to compare: below the card, and at a corner for a rounded one.
    if (repaint.isEmpty()) QVERIFY(whole.pixelColor(160, 215).red() < 0xE0);
}

void ThreeDThemeTest::opaqueCasterSkipsTheCoveredMiddle()
{
    // A widget that only claims to be opaque shows what was left out: the middle has no shadow
    // while its edges keep theirs.
    QWidget page;
    preparePage(page, Qt::white, QSize(300, 260));
    auto* card = new QWidget(&page);
    // The card gets no background of its own, so whatever was painted beneath it stays visible.
    card->setGeometry(60, 60, 180, 120);
    const QList<BoxShadow> shadow{{QColor(0, 0, 0, 120), QPointF(0, 0), 16}};
    auto* caster = new BoxShadowCaster(card, shadow, 12, BoxShadowCaster::Fill::Opaque);
    const QImage skipped = page.grab().toImage();
    // The exact centre of the card, which spans 60 to 240 across and 60 to 180 down.
    QCOMPARE(skipped.pixelColor(150, 120), QColor(Qt::white));
    QVERIFY(skipped.pixelColor(60, 120).red() < 235);
    // The first caster has to go before the second is added, or both would paint and the last
    // check would prove little. The second uses the default fill, which paints the middle as well.
    delete caster;
    new BoxShadowCaster(card, shadow, 12);
    QVERIFY(page.grab().toImage().pixelColor(150, 120).red() < 235);
}

void ThreeDThemeTest::stripsPaintWhatOneCallPaints_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<int>("draw");  // 0 stretched image, 1 faint fill, 2 shadows, 3 rounded gradient,
                                    // 4 stretched image in a clear frame, split even when turned
    QTest::addColumn<int>("rows");
    const QTransform whole = QTransform::fromTranslate(7, 5);
    const QTransform fraction = QTransform::fromTranslate(7.25, 4.6);
    QTransform turned = QTransform::fromTranslate(150, 130);
    turned.rotate(-8.6);
    // Five kinds of paint under three transforms give fifteen rows. The offsets between pixels
    // matter because the area's edges, and possible strip borders, then do not fall on whole
    // device rows.
    for (int draw = 0; draw < 5; ++draw) {
        QTest::addRow("draw %d, whole pixels", draw) << whole << draw << 30;
        QTest::addRow("draw %d, between pixels", draw) << fraction << draw << 7;
        QTest::addRow("draw %d, turned", draw) << turned << draw << 8;
    }
}

// Strips must neither leave seams nor blend a row twice. Qt rasterizes turned edges slightly
// differently inside a clip, so turned paints are split only when their edges show nothing.
void ThreeDThemeTest::stripsPaintWhatOneCallPaints()
{
    QFETCH(QTransform, transform);
    QFETCH(int, draw);
    QFETCH(int, rows);
    QImage art(10, 10, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y) {
        // Opacity grows from 60 at x = 0 to 231 at x = 9, so no pixel is opaque and a row blended
        // twice would come out visibly denser.
        for (int x = 0; x < art.width(); ++x) art.setPixel(x, y, qPremultiply(qRgba(20 * x, 200 - 15 * y, 90, 60 + 19 * x)));
    }
    // A clear border two pixels wide on each side means that the stretched picture's outer edges
    // show nothing, which is what allows it to be split when turned.
    QImage framed(art.size() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the image is complete before it is used.
    QPainter(&framed).drawImage(2, 2, art);
    const QRectF area(-40, -30, 230, 210);
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, QColor(0x10, 0x2A, 0x43, 200));
    gradient.setColorAt(1, QColor(0x24, 0x5D, 0xC1, 255));
    const auto paint = [&](QPainter& p) {
        // Stretches a 5 × 4 part to 230 × 210, so smoothing mixes source pixels across strip
        // borders. A strip that sampled only its own part would show a seam.
        if (draw == 0) p.drawImage(area, art, QRectF(2, 3, 5, 4));
        if (draw == 1) p.fillRect(area, QColor(0x24, 0x5D, 0xC1, 30));
        if (draw == 2) paintBoxShadows(p, area.adjusted(30, 30, -30, -30), 18, Care3DShadows::cardMd);
        if (draw == 3) {
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawRoundedRect(area, 28, 28);
        }
        if (draw == 4) p.drawImage(area, framed, QRectF(framed.rect()));
    };
    QImage once(320, 300, QImage::Format_ARGB32_Premultiplied);
    once.fill(QColor(0xF3, 0xF6, 0xFD));
    const QImage background = once;
    // Both pictures start from the same background, because the translucent paints blend with what
    // is already there.
    QImage strips = once;
    for (QImage* image : {&once, &strips}) {
        QPainter p(image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.setTransform(transform);
        if (image == &once) {
            paint(p);
        } else {
            // The last argument tells the helper that the edges are clear. It is true only for the
            // framed picture; claiming it for the others could change their turned edges.
            paintInStrips(p, area, rows, [&] { paint(p); }, draw == 4);
        }
    }
    // Guards against a pass in which neither way painted anything.
    QVERIFY(once != background);
    QCOMPARE(strips, once);
}

void ThreeDThemeTest::poolTaskPaintsWhatThePainterPaints_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<QRegion>("systemClip");
    QTest::addColumn<bool>("inPool");
    const QTransform whole = QTransform::fromTranslate(7, 5);
    const QTransform fraction = QTransform::fromTranslate(7.25, 4.6);
    QTransform turned = QTransform::fromTranslate(150, 130);
    turned.rotate(-8.6);
    // A partial repaint: Qt limits the painter to the region that needs painting.
    const QRegion repaint = QRegion(0, 40, 320, 90) + QRegion(60, 0, 50, 300);
    QTest::addRow("whole pixels") << whole << 1.0 << QRegion() << true;
    QTest::addRow("between pixels") << fraction << 1.0 << QRegion() << true;
    QTest::addRow("partial repaint") << whole << 1.0 << repaint << true;
    QTest::addRow("high density") << fraction << 2.0 << repaint << true;
    // The turned paint must still come out right, but is expected to run on the caller's thread.
    QTest::addRow("turned") << turned << 1.0 << QRegion() << false;
}

// Every pixel must be what painting through the caller's own painter gives: the same shapes
// over what the image already holds, inside the same clip.
void ThreeDThemeTest::poolTaskPaintsWhatThePainterPaints()
{
    QFETCH(QTransform, transform);
    QFETCH(qreal, pixelRatio);
    QFETCH(QRegion, systemClip);
    QFETCH(bool, inPool);
    const QRectF area(-40, -30, 230, 210);
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, QColor(0x10, 0x2A, 0x43, 200));
    gradient.setColorAt(1, QColor(0x24, 0x5D, 0xC1, 255));
    bool ranInPool = false;
    // Shadows are drawn from pictures made beforehand, on this thread.
    const auto shadows = preparedBoxShadows(area.adjusted(30, 30, -30, -30), 18, Care3DShadows::cardMd);
    const auto paint = [&](QPainter& p) {
        // Records which thread did the painting. The variable is captured by reference and read
        // after the call, so this relies on paintInPoolTask() returning only when the painting is
        // done.
        ranInPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
        shadows(p);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(area, 28, 28);
        // A translucent outline over the gradient, so the result depends on both the order of the
        // shapes and what lies under them.
        p.setPen(QPen(QColor(255, 255, 255, 138), 7));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(area.adjusted(20, 10, -20, -10));
    };
    QImage direct(320 * pixelRatio, 300 * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(pixelRatio);
    direct.fill(QColor(0xF3, 0xF6, 0xFD));
    const QImage background = direct;
    // Copied after the fill, so it also carries the pixel ratio and the same background.
    QImage pooled = direct;
    for (QImage* image : {&direct, &pooled}) {
        // Set on the paint engine before the painter opens, so it limits painting without being a
        // clip of the painter's own, which the next test shows is passed through.
        if (!systemClip.isEmpty()) image->paintEngine()->setSystemClip(systemClip);
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(transform);
        if (image == &direct) {
            paint(p);
        } else {
            paintInPoolTask(p, paint);
        }
    }
    // The direct image comes first in the loop, so the value left here is that of the pooled one.
    QCOMPARE(ranInPool, inPool);
    QVERIFY(direct != background);
    QCOMPARE(pooled, direct);
}

// A painter on another kind of device, or with a clip of its own, is passed through.
void ThreeDThemeTest::poolTaskLeavesOtherPaintersToTheCaller()
{
    // Returns the address of the painter that the callback was given. It is meant only for
    // comparison, since a painter made for a pool task need not outlive the call.
    const auto paintedBy = [](QPainter& painter) {
        QPainter* used = nullptr;
        paintInPoolTask(painter, [&](QPainter& p) {
            used = &p;
            p.fillRect(QRect(0, 0, 10, 10), Qt::red);
        });
        return used;
    };
    // A QPicture records drawing commands and has no pixels that another thread could paint into.
    QPicture picture;
    {
        QPainter p(&picture);
        QCOMPARE(paintedBy(p), &p);
    }
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The scope ends the painter before the pixels are read below.
        QPainter p(&image);
        p.setClipRect(QRect(0, 0, 5, 5));
        QCOMPARE(paintedBy(p), &p);
    }
    // The fill covers 10 × 10, but the painter's clip of 5 × 5 must still hold: (4, 4) is inside
    // it and (6, 6) is not.
    QCOMPARE(image.pixelColor(4, 4), QColor(Qt::red));
    QCOMPARE(image.pixelColor(6, 6), QColor(Qt::white));
}

QTEST_MAIN(ThreeDThemeTest)
#include "velmora_3d_theme_test.moc"
