// The portal's saved addresses page against the loopback fake server: the label symbols, the
// cards, "Make default" and "Delete" reloading, a refused change, a failed first load and a
// failed reload, and the menu key.

#include "core/widgets/message_bar.h"
#include "features/patient_portal/store/addresses_page.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Checks how the saved addresses page turns a list reply into cards, and how changes made from it
// lead to requests and a fresh load. The harness registers the list before it builds the page and
// returns once loading is over, so a test starts from a settled page. A test then swaps the reply
// for the next load, runs makeDefault(), remove() or load(), and reads the visible stack page, the
// labels and the request counts. Widgets are found by object name, with the card's index as
// suffix.
Q_DECLARE_METATYPE(Json)

namespace {

const QString kList = QStringLiteral("/online/patient/addresses");

// A null label leaves the key out altogether, which stands for an address saved without one.
Json addressOf(const char* id, Json label, bool isDefault) {
    Json a{{"id", id}, {"recipient_name", "Asha Rao"}, {"city", "Pune"}, {"pincode", "411038"}, {"is_default", isDefault}};
    if (!label.is_null()) a["label"] = label;
    return a;
}

// The page is a child of the window and is deleted with it. The window is declared after env and
// so goes first, which keeps the services alive for as long as the page.
struct PageHarness {
    explicit PageHarness(Json list) {
        env.signInAs(fixtures::patient());
        env.server.on("GET", kList, FakeReply::json(list));
        window.resize(1100, 800);
        page = new AddressesPage(env.services(), &window);
        // The window has no layout to size the page, so it gets the window's size by hand.
        page->resize(1100, 800);
        window.show();
        page->show();
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
    }
    QString shown() const { return page->findChild<QStackedWidget*>()->currentWidget()->objectName(); }
    QString text(const QString& name) const {
        auto* label = page->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString message() const { return messageBarText(page); }
    TestServices env;
    QWidget window;
    AddressesPage* page = nullptr;
};

}  // namespace

class AddressesPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "WORK" shows that case is ignored, and "Office" that a label is not matched by meaning:
    // whatever is not recognised gets the home symbol, as an empty label does.
    void theLabelSymbol_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("WORK") << "WORK" << "work";
        QTest::newRow("Office") << "Office" << "home";
        QTest::newRow("other") << "Other" << "place";
        QTest::newRow("none") << "" << "home";
    }
    void theLabelSymbol() {
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        QCOMPARE(AddressesPage::addressIcon(label), symbol);
    }

    void theCardsShowWhatTheServerHolds() {
        // The second address has no label, so its card must fall back to the word "Address".
        PageHarness h(Json::array({addressOf("a", "WORK", true), addressOf("b", nullptr, true)}));
        QCOMPARE(h.shown(), QStringLiteral("addressesContent"));
        QCOMPARE(h.text(QStringLiteral("addressLabel_0")), QStringLiteral("WORK"));
        QCOMPARE(h.text(QStringLiteral("addressLabel_1")), QStringLiteral("Address"));
        QCOMPARE(h.page->findChild<QLabel*>(QStringLiteral("addressBadge_0"))->property("symbol").toString(), QStringLiteral("work"));
        // Two defaults, as the server says: both carry the chip.
        QCOMPARE(h.text(QStringLiteral("addressDefault_0")), QStringLiteral("Default"));
        QCOMPARE(h.text(QStringLiteral("addressDefault_1")), QStringLiteral("Default"));
    }

    void makeDefaultAndDeleteReload() {
        // The id holds a blank and a slash, so the targets below show whether it is encoded as one
        // path segment.
        PageHarness h(Json::array({addressOf("a b/1", "Home", false)}));
        h.env.server.on("POST", kList + QStringLiteral("/*"), FakeReply::json(Json{{"ok", true}}));
        h.env.server.on("DELETE", kList + QStringLiteral("/*"), FakeReply::empty(204));
        // Later counts are relative to this one, so the test does not depend on how many loads
        // opening the page takes.
        const int loads = h.env.server.count("GET", kList);
        QVERIFY(runTask(h.page->makeDefault(QStringLiteral("a b/1"))).ok());
        // The slash within the id becomes %2F, while the one before "default" stays a real
        // separator.
        QCOMPARE(h.env.server.requests("POST", kList + QStringLiteral("/*")).first().target,
                 QByteArray("/online/patient/addresses/a%20b%2F1/default"));
        QCOMPARE(h.env.server.requests("POST", kList + QStringLiteral("/*")).first().body, QByteArray());
        QCOMPARE(h.env.server.count("GET", kList), loads + 1);
        // The list has to be emptied before the delete, because remove() loads again before its
        // task ends.
        h.env.server.on("GET", kList, FakeReply::json(Json::array()));
        QVERIFY(runTask(h.page->remove(QStringLiteral("a b/1"))).ok());
        QCOMPARE(h.env.server.requests("DELETE", kList + QStringLiteral("/*")).first().target,
                 QByteArray("/online/patient/addresses/a%20b%2F1"));
        QCOMPARE(h.env.server.count("GET", kList), loads + 2);
        // An empty list is a successful load: the content page stays up and shows its empty
        // notice, not the failure page.
        QCOMPARE(h.shown(), QStringLiteral("addressesContent"));
        QVERIFY(h.page->findChild<QWidget*>(QStringLiteral("addressesEmpty"))->isVisibleTo(h.page));
    }

    void aRefusedChangeSaysWhyWithoutAReload() {
        PageHarness h(Json::array({addressOf("a", "Home", false)}));
        h.env.server.on("DELETE", kList + QStringLiteral("/*"), FakeReply::json(Json{{"detail", "This address is on an open order."}}, 409));
        const int loads = h.env.server.count("GET", kList);
        // The refusal is handled inside remove(), so the task still ends ok and the reason shows
        // up in the message bar.
        QVERIFY(runTask(h.page->remove(QStringLiteral("a"))).ok());
        QCOMPARE(h.message(), QStringLiteral("This address is on an open order."));
        QCOMPARE(MessageBar::current(h.page)->kind(), MessageKind::error);
        // Nothing changed on the server, so the cards are not fetched again.
        QCOMPARE(h.env.server.count("GET", kList), loads);
    }

    void aFailedFirstLoadSaysSoAndAFailedReloadKeepsTheCards() {
        // Built by hand because PageHarness registers a good list before the page exists, and here
        // the very first load has to fail.
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("GET", kList, FakeReply::json(Json{{"detail", "Addresses are offline."}}, 503));
        QWidget window;
        auto* page = new AddressesPage(env.services(), &window);
        window.show();
        page->show();
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        QCOMPARE(page->findChild<QStackedWidget*>()->currentWidget()->objectName(), QStringLiteral("addressesFailure"));
        // On the failure page the server's reason stands alone; a failed reload puts "Could not
        // load addresses:" before it.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("addressesFailureText"))->text(), QStringLiteral("Addresses are offline."));

        PageHarness h(Json::array({addressOf("a", "Home", true)}));
        // The first load has already succeeded, so this reply affects just the reload that
        // follows.
        h.env.server.on("GET", kList, FakeReply::json(Json{{"detail", "Addresses are offline."}}, 503));
        QVERIFY(runTask(h.page->load()).ok());
        QCOMPARE(h.shown(), QStringLiteral("addressesContent"));
        // The data behind the cards is kept as well, not only the widgets.
        QCOMPARE(h.page->addresses().size(), 1u);
        QCOMPARE(h.message(), QStringLiteral("Could not load addresses: Addresses are offline."));
    }

    void theMenuKeyOpensTheCardsMenu() {
        PageHarness h(Json::array({addressOf("a", "Home", false)}));
        auto* button = h.page->findChild<QToolButton*>(QStringLiteral("addressMenu_0"));
        QVERIFY(button);
        QStringList entries;
        for (QAction* action : button->menu()->actions()) entries << action->text();
        QCOMPARE(entries, (QStringList{"Edit", "Make default", "Delete"}));
        int shown = 0;
        QObject::connect(button->menu(), &QMenu::aboutToShow, button, [&] {
            ++shown;
            // aboutToShow comes before the menu is on screen, so closing it right there would be
            // too early. The zero timer closes it from the event loop, once it is open.
            QTimer::singleShot(0, button->menu(), &QMenu::close);
        });
        QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
        // The menu must be closed again before the next key, or that key could meet an open popup
        // instead of the button.
        QVERIFY(waitUntil([&] { return shown == 1 && !button->menu()->isVisible(); }));
        QTest::keyClick(button, Qt::Key_Menu);
        QVERIFY(waitUntil([&] { return shown == 2 && !button->menu()->isVisible(); }));
    }
};

QTEST_MAIN(AddressesPageTest)
#include "addresses_page_test.moc"
