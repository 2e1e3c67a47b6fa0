// Where the main window opens: within the screen's available geometry, at the place it was left
// when that still lies on the screen.

#include "app/velmora_app.h"
#include "core/widgets/dialog_fit.h"
#include "support/test_services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

// Checks the opening place at two levels: first as plain arithmetic through initialGeometry(),
// then with real windows that are closed and opened again.
class WindowGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row. The override is static, so a screen set by one row would otherwise
    // still hold in the next.
    void cleanup() { DialogFit::setAvailableGeometryOverride({}); }

    void opensWithinTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("remembered");  // null: nothing remembered
        QTest::addColumn<QRect>("placed");
        QTest::newRow("1280x720, first run") << QRect(0, 0, 1280, 720) << QRect() << QRect(0, 0, 1280, 720);
        // The first-run size is 1280x820, centred: (1440 - 1280) / 2 = 80 and (900 - 820) / 2 =
        // 40.
        QTest::newRow("1440x900, first run") << QRect(0, 0, 1440, 900) << QRect() << QRect(80, 40, 1280, 820);
        QTest::newRow("a panel at the top") << QRect(0, 32, 1280, 688) << QRect() << QRect(0, 32, 1280, 688);
        QTest::newRow("left where it was") << QRect(0, 0, 1440, 900) << QRect(100, 50, 1000, 700) << QRect(100, 50, 1000, 700);
        QTest::newRow("larger than this screen") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1440, 900) << QRect(0, 0, 1280, 720);
        // The bottom edge would lie at 300 + 600 = 900, so the window moves up to 720 - 600 = 120
        // and keeps its size.
        QTest::newRow("hanging past the bottom") << QRect(0, 0, 1280, 720) << QRect(200, 300, 900, 600) << QRect(200, 120, 900, 600);
        // With no overlap left, the remembered place is dropped whole, size included, and the
        // first-run place is used.
        QTest::newRow("on a screen that is gone") << QRect(0, 0, 1280, 720) << QRect(2000, 100, 900, 600) << QRect(0, 0, 1280, 720);
    }
    void opensWithinTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, remembered);
        QFETCH(QRect, placed);
        const std::optional<QRect> stored = remembered.isNull() ? std::nullopt : std::optional<QRect>(remembered);
        QCOMPARE(VelmoraApp::initialGeometry(available, stored), placed);
    }

    void theWindowFitsAndComesBackWhereItWasLeft_data() {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720);
        QTest::newRow("1440x900") << QRect(0, 0, 1440, 900);
    }
    void theWindowFitsAndComesBackWhereItWasLeft() {
        QFETCH(QRect, screen);
        DialogFit::setAvailableGeometryOverride(screen);
        // Both windows share these services, which carry the place from the first to the second.
        TestServices env;
        QRect left;
        {
            VelmoraApp window(env.services());
            QVERIFY2(screen.contains(QRect(window.pos(), window.size())), "the window is larger than the screen");
            window.resize(900, 600);
            window.move(60, 40);
            QCloseEvent close;
            QApplication::sendEvent(&window, &close);
            // Read while the window still exists; the block's end destroys it before the second
            // one opens.
            left = QRect(window.pos(), window.size());
        }
        VelmoraApp again(env.services());
        QCOMPARE(QRect(again.pos(), again.size()), left);
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "window_geometry_test.moc"
