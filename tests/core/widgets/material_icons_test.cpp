/*
 * Checks that icon names resolve to fixed code points and that the drawing functions give a symbol
 * of the asked colour, size and place. One table holds names that must resolve and another names
 * that must not; the second goes through the lookup and drawing calls alike, so they agree on what
 * a missing name gives. The drawing tests render into images and mostly count inked pixels, so no
 * stored reference picture is needed.
 */
#include "core/widgets/material_icons.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

// How many pixels of the image carry some of the colour: an icon drawn from the font covers a
// good part of its square, an empty one none.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha runs from 0 to 255, so a faint antialiased edge of 40 or less is not counted.
            // The colour itself is not looked at.
            if (image.pixelColor(x, y).alpha() > 40) ++count;
        }
    }
    return count;
}

}  // namespace

class MaterialIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesResolveToThePackagesCodepoints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("codepoint");
        QTest::newRow("flame") << "local_fire_department" << 0xef55u;
        QTest::newRow("speedometer") << "speed" << 0xe9e4u;
        QTest::newRow("air flow") << "air" << 0xefd8u;
        QTest::newRow("trophy") << "emoji_events" << 0xea23u;
        QTest::newRow("play") << "play_arrow" << 0xe037u;
        QTest::newRow("pause") << "pause" << 0xe034u;
        QTest::newRow("timer") << "timer" << 0xe425u;
        QTest::newRow("bell") << "notifications" << 0xe7f4u;
        QTest::newRow("calendar") << "calendar_today" << 0xe935u;
        QTest::newRow("search") << "search" << 0xe8b6u;
        QTest::newRow("a name that starts with a digit") << "10k" << 0xe951u;
    }
    void namesResolveToThePackagesCodepoints() {
        QFETCH(QString, name);
        QFETCH(uint, codepoint);
        QCOMPARE(uint(MaterialIcons::codepoint(name)), codepoint);
        QVERIFY(MaterialIcons::has(name));
        // The length of 1 keeps fromUcs4 from searching for a terminating zero behind this single
        // value.
        QCOMPARE(MaterialIcons::glyph(name), QString::fromUcs4(reinterpret_cast<const char32_t*>(&codepoint), 1));
    }

    void aMissingNameDrawsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("typo") << "local_fire_departmnt";
        QTest::newRow("empty") << "";
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x94\xA5");
        // The quotes are part of the name here: search resolves, but the same word with quotes
        // around it must not.
        QTest::newRow("quoted as in the table") << "\"search\"";
    }
    void aMissingNameDrawsNothing() {
        QFETCH(QString, name);
        QCOMPARE(uint(MaterialIcons::codepoint(name)), 0u);
        QVERIFY(!MaterialIcons::has(name));
        QVERIFY(MaterialIcons::glyph(name).isEmpty());
        QVERIFY(MaterialIcons::pixmap(name, Qt::black, 24).isNull());
        QVERIFY(MaterialIcons::icon(name, Qt::black).isNull());
    }

    void aPixmapIsTheSymbolInTheColourAskedFor() {
        // At a ratio of 2.0 the 24 logical pixels become 48 device pixels a side, which the two
        // size checks tell apart.
        const QPixmap pixmap = MaterialIcons::pixmap(u"search", QColor(200, 20, 20), 24, 2.0);
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(24, 24));
        QCOMPARE(pixmap.size(), QSize(48, 48));
        const QImage image = pixmap.toImage();
        // The image has 48 × 48 = 2304 pixels, so the bounds below ask for more than 192 and fewer
        // than 1728 inked ones.
        const int inked = inkedPixels(image);
        // The font drew a glyph rather than an empty box or nothing: a magnifier covers a fair
        // share of the square without filling it.
        QVERIFY2(inked > 48 * 48 / 12, qPrintable(QString::number(inked)));
        QVERIFY2(inked < 48 * 48 * 3 / 4, qPrintable(QString::number(inked)));
        bool sawColour = false;
        for (int y = 0; y < image.height() && !sawColour; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only a fully opaque pixel shows the exact colour; on a half-covered edge,
                // premultiplied storage can round the channels.
                if (c.alpha() == 255) {
                    QCOMPARE(c.rgb(), QColor(200, 20, 20).rgb());
                    sawColour = true;
                    break;
                }
            }
        }
        // Without this check an image with no opaque pixel would pass, as the loop would have
        // compared nothing.
        QVERIFY(sawColour);
    }

    void differentNamesDrawDifferentSymbols() {
        const QImage play = MaterialIcons::pixmap(u"play_arrow", Qt::black, 24, 1.0).toImage();
        const QImage pause = MaterialIcons::pixmap(u"pause", Qt::black, 24, 1.0).toImage();
        // Rules out that the two images differ merely because the first one is empty.
        QVERIFY(inkedPixels(play) > 0);
        QVERIFY(play != pause);
    }

    void aDelegatePaintsInsideItsRect() {
        QImage canvas(QSize(80, 40), QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined pixels, so the count for the untouched half needs
        // this fill.
        canvas.fill(Qt::transparent);
        {
            // The painter ends with this block, so the drawing is finished before the canvas is
            // read.
            QPainter painter(&canvas);
            MaterialIcons::paint(painter, QRectF(40, 0, 40, 40), u"notifications", Qt::black);
        }
        // The left half lies outside the rect passed to paint, so one inked pixel there means the
        // symbol spilled over.
        QCOMPARE(inkedPixels(canvas.copy(0, 0, 40, 40)), 0);
        QVERIFY(inkedPixels(canvas.copy(40, 0, 40, 40)) > 0);
    }

    void anIconHoldsBothRatios() {
        const QIcon icon = MaterialIcons::icon(u"tune", Qt::black, 20);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), 2);
    }

    void aLabelShowsTheSymbolAndNamesIt() {
        QLabel label;
        MaterialIcons::setOn(&label, u"timer", Qt::black, 18);
        QVERIFY(!label.pixmap().isNull());
        // The symbol's name goes into the accessible description, so a label without text still
        // has words for assistive tools.
        QCOMPARE(label.accessibleDescription(), QStringLiteral("timer"));
    }
};

QTEST_MAIN(MaterialIconsTest)
#include "material_icons_test.moc"
