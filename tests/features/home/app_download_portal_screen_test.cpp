/*
 * Drives the download portal page by mouse and keyboard and checks which links it opens, what it
 * reports on failure and what it remembers. Tests that show the page put it in a Harness of their
 * own, either as the root page or pushed above another one, and read the result from the recorded
 * links, the message bar and the stored preference. That preference is kept in QSettings and would
 * outlast a test, so initTestCase() first names the store and init() then removes the entry before
 * each test. Expected addresses and contacts come from AppConfig, so the tests follow the
 * configuration.
 */
#include "features/home/presentation/app_download_portal_screen.h"

#include "features/auth/sign_in_test_helpers.h"
#include "core/config/app_config.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace signin_test;

class AppDownloadPortalScreenTest : public QObject {
    Q_OBJECT

    static bool downloadedPreference() {
        // A missing entry reads as false. Since init() removes the entry, true here means that the
        // page wrote it during the current test.
        return QSettings().value(QLatin1String(AppDownloadPortalScreen::kDownloadedPreference), false).toBool();
    }

private Q_SLOTS:
    // Runs once, before the first init(). QSettings built without arguments finds its store
    // through the organization and application names, so both must be set before any test touches
    // the preference. The separate names keep the tests away from the settings of an installed
    // application.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTests"));
        QCoreApplication::setApplicationName(QStringLiteral("app_download_portal_screen_test"));
    }
    // Qt Test calls this before every test and also before every data row, so no row sees the
    // preference left by the one before it.
    void init() { QSettings().remove(QLatin1String(AppDownloadPortalScreen::kDownloadedPreference)); }

    void backArrowOnlyWhenThereIsAScreenToReturnTo() {
        {
            Harness h;
            auto* portal = h.asRoot(new AppDownloadPortalScreen(h.env.services()));
            // On a root page the arrow still exists and is merely hidden, which is why it can be
            // looked up here.
            QVERIFY(!find<QToolButton>(portal, QStringLiteral("appBarBack"))->isVisible());
        }
        {
            Harness h;
            auto* portal = h.pushed(new AppDownloadPortalScreen(h.env.services()));
            auto* back = find<QToolButton>(portal, QStringLiteral("appBarBack"));
            QVERIFY(back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
            // Depth 0 means that only the root page is left, so the click has removed the portal.
            QCOMPARE(h.nav().depth(), 0);
        }
    }

    void theFocusStartsOnTheFirstButtonAndSpacePressesIt() {
        {
            // On a pushed page the back arrow comes first in the Tab order, and one Tab leads to
            // the first download button. The inner scope ends this harness before the next one is
            // made, so the two pages do not compete for the focus.
            Harness h;
            h.pushed(new AppDownloadPortalScreen(h.env.services()));
            QVERIFY(waitForFocus(QStringLiteral("appBarBack")));
            press(Qt::Key_Tab);
            QCOMPARE(focusedName(), QStringLiteral("downloadButton0"));
        }
        Harness h;
        auto* portal = h.asRoot(new AppDownloadPortalScreen(h.env.services()));
        QVERIFY(waitForFocus(QStringLiteral("downloadButton0")));
        // The page scrolls from the keyboard without being a Tab stop itself.
        QScrollBar* bar = find<QScrollArea>(portal, QStringLiteral("portalScroll"))->verticalScrollBar();
        // The page must be taller than its view, or the Page Down check below would have nothing
        // to scroll.
        QVERIFY(bar->maximum() > 0);
        press(Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
        press(Qt::Key_PageUp);
        QCOMPARE(bar->value(), 0);
        // The focus is still on the first button after the scrolling, so Space presses it and one
        // link is opened.
        press(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return h.env.urls->opened.size() == 1; }));
    }

    // The index is the number at the end of the button's object name, so the rows also fix the
    // order of the buttons. The first four links are a file name below the downloads folder, while
    // the last two are taken whole from the configuration.
    void everyButtonOpensItsLinkAndRecordsTheDownload_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("link");
        const QString folder = AppConfig::downloadsUrl() + QLatin1Char('/');
        QTest::newRow("patient package") << 0 << folder + QStringLiteral("velmora.apk");
        QTest::newRow("doctor package") << 1 << folder + QStringLiteral("velmora-doctor.apk");
        QTest::newRow("student package") << 2 << folder + QStringLiteral("velmora-student.apk");
        QTest::newRow("windows installer") << 3 << folder + QStringLiteral("velmora-setup.exe");
        QTest::newRow("ios beta") << 4 << AppConfig::iosBetaUrl();
        QTest::newRow("web app") << 5 << AppConfig::webAppBaseUrl();
    }
    void everyButtonOpensItsLinkAndRecordsTheDownload() {
        QFETCH(int, index);
        QFETCH(QString, link);
        Harness h;
        auto* portal = h.asRoot(new AppDownloadPortalScreen(h.env.services()));
        click(portal, QStringLiteral("downloadButton%1").arg(index));
        QCOMPARE(h.env.urls->opened.size(), 1);
        QCOMPARE(h.env.urls->opened.first(), QUrl(link));
        QVERIFY(downloadedPreference());
        // A link that opened leaves the message bar empty.
        QCOMPARE(messageBarText(portal), QString());
    }

    void linkThatCannotBeOpenedIsReportedAsSuch_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("windows installer") << 3 << "Windows App" << "velmora-setup.exe";
        // The web address has no file name to show, so the message names its host instead.
        QTest::newRow("web app names its host") << 5 << "Web App" << QUrl(AppConfig::webAppBaseUrl()).host();
    }
    void linkThatCannotBeOpenedIsReportedAsSuch() {
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, fileName);
        Harness h;
        // Set before the click, so that the attempt to open the link is refused.
        h.env.urls->accept = false;
        auto* portal = h.asRoot(new AppDownloadPortalScreen(h.env.services()));
        click(portal, QStringLiteral("downloadButton%1").arg(index));
        const QString message = messageBarText(portal);
        QCOMPARE(message, QStringLiteral("Could not open %1 (%2). Please check your browser and try again.").arg(label, fileName));
        QVERIFY(!message.contains(QStringLiteral("Downloading")));
        QCOMPARE(MessageBar::current(portal)->kind(), MessageKind::error);
        // The preference is recorded whether or not the link opened.
        QVERIFY(downloadedPreference());
    }

    // The name is the last part of the path. "/join/AbC123" gives "AbC123", while an address with
    // no path, or with just a slash, has an empty last part and falls back to the host.
    void fileNameIsTheLastPartOfTheLinkOrItsHost_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("file in a folder") << "https://www.velmora.example/downloads/velmora-setup.exe" << "velmora-setup.exe";
        QTest::newRow("bare host") << "https://app.velmora.example" << "app.velmora.example";
        QTest::newRow("host with a slash") << "https://app.velmora.example/" << "app.velmora.example";
        QTest::newRow("invitation path") << "https://beta.velmora.example/join/AbC123" << "AbC123";
    }
    void fileNameIsTheLastPartOfTheLinkOrItsHost() {
        QFETCH(QString, link);
        QFETCH(QString, fileName);
        QCOMPARE(AppDownloadPortalScreen::fileNameOf(link), fileName);
    }

    void safetyNoteNamesTheConfiguredSupportContacts() {
        Harness h;
        auto* portal = h.asRoot(new AppDownloadPortalScreen(h.env.services()));
        const QString text = labelText(portal, QStringLiteral("safetyText"));
        // Only the end of the note is compared, so the wording before the contacts may change
        // without breaking this test.
        QVERIFY(text.endsWith(QStringLiteral("contact ") + AppConfig::supportEmail() + QStringLiteral(" or WhatsApp ") +
                              AppConfig::supportWhatsApp() + QStringLiteral(".")));
    }
};

QTEST_MAIN(AppDownloadPortalScreenTest)
#include "app_download_portal_screen_test.moc"
