// The portal against the loopback fake server: what it loads when it opens, its navigation at
// both widths, the back action, the top bar's coins, the referral and profile pages, and leaving
// through the router.

#include "app/root_router.h"
#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/velmora_help_bot.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/portal_top_bar.h"
#include "features/patient_portal/presentation/profile_page.h"
#include "features/patient_portal/presentation/referral_page.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/portal_fixtures.h"
#include "support/store_fixtures.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

// Registers Json with Qt's meta-type system, so that it can travel through the QTest data tables
// as a column type. Both coinChip and profileReferralCard fetch Json columns, and the macro has to
// stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(Json)

namespace {

// The GET paths counted when the portal opens. The referral information is left out because three
// loaders ask for it, so opensWithOneRequestPerLoader checks it apart from this list.
const QStringList kLoaderPaths = {
    QStringLiteral("/rewards/wallet"),          QStringLiteral("/online/patient/appointments"),
    QStringLiteral("/online/doctors"),          QStringLiteral("/online/patient/profile"),
    QStringLiteral("/online/patient/prescriptions"), QStringLiteral("/online/patient/billings")};

// The portal in a window of its own, signed in as the fixture patient with every loader
// answered; polls are left to the test (scaled timers would otherwise tick every few ms).
struct PortalHarness {
    // Sign-in and scripted replies come before the portal is built, so its first loads find an
    // account and an answer. With script false no portal replies are set, and a test supplies the
    // few it needs itself.
    explicit PortalHarness(int width = 1280, bool script = true) {
        env.signInAs(fixtures::patient());
        if (script) fixtures::scriptPortal(env.server, env.clock->todayIst());
        // The width decides the navigation: from 900 up the portal shows the rail, below that the
        // bottom bar. The default of 1280 therefore gives the rail.
        window.resize(width, 800);
        // Inside a navigator, as in the application: the navigator owns the back keys.
        portal = new PremiumPatientPortal(env.services(), &window);
        window.setRoot(portal);
        window.show();
        // Sizes the portal by hand, so that it has the final width as soon as the constructor
        // returns. railOrBottomBarByWidth reads railShown() straight away, without waiting for a
        // layout pass.
        portal->resize(window.size());
    }
    // The portal goes first, while the window and the services it was built on still exist, and
    // then what was posted gets its turn. Deleting a null pointer does nothing, so a test may
    // delete the portal early if it also sets the pointer to null.
    ~PortalHarness() {
        delete portal;
        (void)waitForPosted();
    }
    // Searches the whole tree below the portal by object name and returns null if nothing matches.
    // Most callers use the result unchecked, so renaming a widget in the portal makes its test
    // crash instead of fail with a message.
    template <typename T>
    T* find(const QString& name) const {
        return portal->findChild<T*>(name);
    }
    // True once none of these five loaders is busy. It looks at the loading flags alone, so a load
    // that failed counts as settled too, and the coins are not part of the check.
    bool loadsSettled() const {
        PortalLoaders& l = portal->loaders();
        return !l.home->loadingRecent() && !l.profile->loading() && !l.referralPage->loading() &&
               !l.prescriptions->loading() && !l.invoices->loading();
    }
    // Declared before the window because members are destroyed in reverse order: the fake server
    // and the services outlive the widgets that use them.
    TestServices env;
    Navigator window;
    PremiumPatientPortal* portal = nullptr;
};

// Waits for a sheet to appear somewhere below the window, since it need not exist yet when the
// click returns. The result is null if the wait runs out.
BottomSheet* openSheet(QWidget* window) {
    BottomSheet* sheet = nullptr;
    waitUntil([&] {
        sheet = window->findChild<BottomSheet*>();
        return sheet != nullptr;
    });
    return sheet;
}

}  // namespace

// Each test builds its own services and fake server, so request counts start from zero and no test
// depends on another having run. A slot ending in _data fills the table for the test of the same
// name, which then runs once per row.
class PremiumPatientPortalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithOneRequestPerLoader() {
        // Set up by hand and not through PortalHarness, because the timer scale has to be changed
        // after the services exist but before the portal is constructed.
        TestServices env;
        env.signInAs(fixtures::patient());
        fixtures::scriptPortal(env.server, env.clock->todayIst());
        // Polls stay out of the count.
        env.services().get<TimerIntervals>().setScale(100);
        QWidget window;
        auto* portal = new PremiumPatientPortal(env.services(), &window);
        window.resize(1280, 800);
        window.show();
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/online/patient/billings")) == 1; }));
        // This wait asks for lower bounds. The exact comparison follows once the replies are in,
        // so a surplus request makes the test fail; waiting for equality could succeed just before
        // the extra one went out.
        QVERIFY(waitUntil([&] {
            for (const QString& path : kLoaderPaths) {
                if (env.server.count("GET", path) < (path == QLatin1String("/online/patient/appointments") ? 2 : 1)) return false;
            }
            return env.server.count("GET", QStringLiteral("/rewards/referral/info")) >= 3;
        }));
        QVERIFY(env.waitForReplies());
        // The consultations are asked for twice: by the home's loader and by the Consultations page,
        // which loads its own; the doctors twice: the home's featured doctors and the directory,
        // which loads when the portal opens.
        for (const QString& path : kLoaderPaths) {
            const bool twice = path == QLatin1String("/online/patient/appointments") || path == QLatin1String("/online/doctors");
            QCOMPARE(env.server.count("GET", path), twice ? 2 : 1);
        }
        // The referral page and the referral cards of the profile and of the home each load once.
        QCOMPARE(env.server.count("GET", QStringLiteral("/rewards/referral/info")), 3);
        QCOMPARE(portal->currentIndex(), 0);
        QCOMPARE(portal->topBar()->title(), QStringLiteral("Home"));
        // The figure comes from the wallet's reply, so the text has to be awaited, unlike the
        // title, which follows from the selected page.
        QVERIFY(waitUntil([&] { return portal->topBar()->coinText() == QStringLiteral("120 Coins"); }));
        // The home keeps the paid consultations that are not over, in the server's order.
        const auto& recent = portal->loaders().home->recent();
        // The cast is needed because QCOMPARE wants both sides to have the same type. The casts of
        // page names to int in the later tests are there for the same reason.
        QCOMPARE(recent.size(), std::size_t(2));
        QCOMPARE(json::str(recent.front(), "id"), QStringLiteral("oa1"));
        QCOMPARE(json::str(recent.back(), "id"), QStringLiteral("oa4"));
        QCOMPARE(portal->loaders().home->featuredDoctors().size(), std::size_t(3));
        // Deleted here and not left to the window, so that what the deletion posts is handled
        // while the services are still alive.
        delete portal;
        (void)waitForPosted();
    }

    void helpAndDownloadPagesAreTheSharedScreens() {
        PortalHarness h(1280);
        // page() hands out a page without selecting it, which lets the test look at the help page
        // before its first show.
        QCOMPARE(QByteArray(h.portal->page(PremiumPatientPortal::Download)->metaObject()->className()),
                 QByteArray("AppDownloadPortalScreen"));
        QWidget* help = h.portal->page(PremiumPatientPortal::Help);
        // The assistant is built on the page's first show.
        QVERIFY(!help->findChild<VelmoraHelpBotModal*>());
        h.portal->select(PremiumPatientPortal::Help);
        // Looked up without a wait: the assistant must exist by the time select() returns. Its
        // visibility alone may come later.
        auto* assistant = help->findChild<VelmoraHelpBotModal*>();
        QVERIFY(assistant);
        QVERIFY(waitUntil([&] { return assistant->isVisible(); }));
        QCOMPARE(h.portal->topBar()->title(), QStringLiteral("Need help?"));
        // Every page has its final class, in page order.
        const QList<QByteArray> classes = {"PatientHome", "DoctorDirectoryPage", "PharmacyPage", "WishlistTab", "CartTab",
                                           "ConsultationsPage", "OnlinePrescriptionsPage", "DietAndNutritionTrackerPage",
                                           "PatientReferralPage", "FamilyMembersPage", "OrdersPage", "InvoicesPage",
                                           "SupportPage", "AddressesPage", "ProfilePage", "AppDownloadPortalScreen"};
        // The list index is the page number, so Orders is 10 and Profile 14. A new page needs its
        // class name at the same position; with more pages than names, at() would run past the end
        // of the list.
        for (int page = 0; page < PremiumPatientPortal::kPageCount; ++page)
            QCOMPARE(QByteArray(h.portal->page(page)->metaObject()->className()), classes.at(page));
    }

    // One row on each side of the limit: 900 is the smallest width with the rail and 899 the
    // largest without it.
    void railOrBottomBarByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::newRow("900 shows the rail") << 900 << true;
        QTest::newRow("899 shows the bottom bar") << 899 << false;
    }
    void railOrBottomBarByWidth() {
        QFETCH(int, width);
        QFETCH(bool, rail);
        PortalHarness h(width);
        QCOMPARE(h.portal->railShown(), rail);
        QCOMPARE(h.portal->bottomBarShown(), !rail);
        if (rail) {
            auto* list = h.find<QListWidget>(QStringLiteral("portalRailList"));
            // Fifteen rows, from Home at 0 to Profile at 14, so row and page numbers agree at both
            // ends. The download page comes after Profile in page order and has no row.
            QCOMPARE(list->count(), 15);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Home"));
            QCOMPARE(list->item(14)->text(), QStringLiteral("Profile"));
        } else {
            // The fifth entry, number 4, stands for no single page: it opens the sheet with the
            // pages that have no entry of their own.
            QCOMPARE(h.find<QToolButton>(QStringLiteral("portalBottom4"))->text(), QStringLiteral("More"));
        }
        // Crossing 900 switches without losing the selection.
        h.portal->select(PremiumPatientPortal::Orders);
        // Moves one pixel across the limit, from 900 to 899 or back. Orders is a good page for
        // this check since the rail has a row for it while the bottom bar shows it under More, so
        // the selection has to survive without depending on either widget.
        h.window.resize(rail ? 899 : 900, 800);
        QVERIFY(waitUntil([&] { return h.portal->railShown() == !rail; }));
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Orders));
    }

    void moreSheetListsTheOtherPages() {
        // 800 is below the limit of 900, so the bottom bar with its More entry is showing.
        PortalHarness h(800);
        h.portal->select(PremiumPatientPortal::FindDoctor);
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalBottom4")), Qt::LeftButton);
        BottomSheet* sheet = openSheet(&h.window);
        QVERIFY(sheet);
        QStringList entries;
        // Collects each push button in the sheet, the referral banner included. Another
        // QPushButton added to the sheet, even a plain close button, would therefore have to
        // appear in the expected list.
        for (auto* button : sheet->findChildren<QPushButton*>()) entries << button->accessibleName();
        // Eleven entries: the sixteen pages without the four that have their own bottom entry
        // (Home, Find Doctor, Consultations, Pharmacy) and without the download page.
        QCOMPARE(entries, (QStringList{"Refer & Earn (50 Coins)", "Wishlist", "Cart", "Prescriptions",
                                       "Diet & Nutrition Tracker", "Family Care", "Orders", "Invoices", "Need help?",
                                       "Addresses", "Profile"}));
        // The selection stays until an entry is chosen.
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::FindDoctor));
        // The number in the object name is the page number, not the position in the sheet: more_10
        // is Orders, although it is the seventh entry.
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("more_10")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.portal->currentIndex() == PremiumPatientPortal::Orders; }));
        // Orders has no bottom entry of its own, so More, entry 4, is the highlighted one.
        QCOMPARE(h.portal->highlightedBottomEntry(), 4);

        // The banner opens the referral page; Escape closes without a choice.
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalBottom4")), Qt::LeftButton);
        // Fetched again for each opening: the pointer from before belongs to a sheet that was
        // closed by the choice.
        sheet = openSheet(&h.window);
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("moreReferral")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.portal->currentIndex() == PremiumPatientPortal::Referral; }));
        // The closing sheet has to be gone before More is clicked again, otherwise openSheet could
        // return the old one.
        QVERIFY(waitUntil([&] { return !h.window.findChild<BottomSheet*>(); }));
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalBottom4")), Qt::LeftButton);
        sheet = openSheet(&h.window);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !h.window.findChild<BottomSheet*>(); }));
        // Escape must end at the sheet. If it also reached the back action behind it, the portal
        // would go to Home and the index here would be 0.
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Referral));
        QCOMPARE(h.portal->highlightedBottomEntry(), 4);
    }

    // Page and entry numbers are not the same thing: Consultations is page 5 but entry 2, and
    // Pharmacy is page 2 but entry 3. The last four rows take pages that are reached through the
    // sheet, and they share entry 4.
    void bottomBarHighlight_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("entry");
        QTest::newRow("Home") << 0 << 0;
        QTest::newRow("Find Doctor") << 1 << 1;
        QTest::newRow("Consultations: Consults") << 5 << 2;
        QTest::newRow("Pharmacy") << 2 << 3;
        QTest::newRow("Orders: More") << 10 << 4;
        QTest::newRow("Wishlist: More") << 3 << 4;
        QTest::newRow("Profile: More") << 14 << 4;
        QTest::newRow("Refer & Earn: More") << 8 << 4;
    }
    void bottomBarHighlight() {
        QFETCH(int, page);
        QFETCH(int, entry);
        PortalHarness h(600);
        h.portal->select(page);
        QCOMPARE(h.portal->highlightedBottomEntry(), entry);
        // Checks the static mapping against the same figure as the live bar, so the two cannot
        // drift apart unnoticed.
        QCOMPARE(PremiumPatientPortal::bottomEntryFor(page), entry);
        QCOMPARE(h.portal->topBar()->title(), PremiumPatientPortal::labels().at(page));
    }

    void bottomBarEntriesSelectTheirPages() {
        PortalHarness h(600);
        // Indexed by entry: the third button leads to page 5 and the fourth to page 2. The loop
        // stops before entry 4, which opens the sheet and selects nothing by itself.
        const QList<int> expected = {0, 1, 5, 2};
        for (int entry = 0; entry < 4; ++entry) {
            QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalBottom%1").arg(entry)), Qt::LeftButton);
            QCOMPARE(h.portal->currentIndex(), expected.at(entry));
        }
    }

    void railIsDrivenByTheArrowKeys() {
        PortalHarness h(1280);
        auto* list = h.find<QListWidget>(QStringLiteral("portalRailList"));
        // The test never sets the focus itself, so this also checks that the portal gives it to
        // the rail when it opens.
        QVERIFY(waitUntil([&] { return list->hasFocus(); }));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        // Two steps down from row 0 give page 2. The index is read without a wait, because moving
        // the current row selects the page within the key press.
        QCOMPARE(h.portal->currentIndex(), 2);
        QCOMPARE(h.portal->topBar()->title(), QStringLiteral("Pharmacy"));
        // End jumps to the last row, which is Profile at 14.
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Profile));
    }

    void backGoesHome_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Alt+Left") << "alt-left";
        QTest::newRow("mouse back button") << "mouse";
    }
    void backGoesHome() {
        QFETCH(QString, how);
        PortalHarness h(1280);
        auto* list = h.find<QListWidget>(QStringLiteral("portalRailList"));
        QVERIFY(waitUntil([&] { return list->hasFocus(); }));
        h.portal->select(PremiumPatientPortal::Profile);
        // Performs one back action in the way the row names. The keys go to the rail list, which
        // has the focus, and have to get past it: a list that kept Escape or Alt+Left to itself
        // would break this test.
        const auto back = [&] {
            if (how == QLatin1String("escape")) {
                QTest::keyClick(list, Qt::Key_Escape);
            } else if (how == QLatin1String("alt-left")) {
                QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
            } else {
                QWidget* target = h.portal->topBar();
                // Only a press is sent, with no release after it, so the back action has to answer
                // to the press. The event goes to the top bar, not to the widget that handles
                // going back, and must travel up through the parents.
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                                  Qt::BackButton, Qt::BackButton, Qt::NoModifier);
                // sendEvent delivers the event before it returns, so the index can be compared
                // right after back().
                QApplication::sendEvent(target, &press);
            }
        };
        back();
        QCOMPARE(h.portal->currentIndex(), 0);
        // On Home a back action does nothing.
        back();
        QCOMPARE(h.portal->currentIndex(), 0);
    }

    void activeFlagFollowsTheSelection() {
        PortalHarness h(1280);
        // The opening loads must be over first. The invoices have then been asked for once, and
        // the reload on selection further down is clearly the second request.
        QVERIFY(waitUntil([&] { return h.loadsSettled(); }));
        // The cast gives null if a page is not a PortalActivePage, which the check below turns
        // into a failure before the pointers are used.
        auto* wishlist = qobject_cast<PortalActivePage*>(h.portal->page(PremiumPatientPortal::Wishlist));
        auto* consultations = qobject_cast<PortalActivePage*>(h.portal->page(PremiumPatientPortal::Consultations));
        auto* invoices = qobject_cast<PortalActivePage*>(h.portal->page(PremiumPatientPortal::Invoices));
        QVERIFY(wishlist && consultations && invoices);
        // Always in the order wishlist, consultations, invoices, so a single comparison shows both
        // the page that became active and the ones that stopped being so.
        const auto flags = [&] { return QList<bool>{wishlist->isActive(), consultations->isActive(), invoices->isActive()}; };
        QCOMPARE(flags(), (QList<bool>{false, false, false}));
        QSignalSpy wishlistActivated(wishlist, &PortalActivePage::activated);
        h.portal->select(PremiumPatientPortal::Wishlist);
        QCOMPARE(flags(), (QList<bool>{true, false, false}));
        h.portal->select(PremiumPatientPortal::Wishlist);
        // Two selects in a row but one signal: choosing the page that already shows does not
        // activate it again.
        QCOMPARE(wishlistActivated.count(), 1);
        h.portal->select(PremiumPatientPortal::Consultations);
        QCOMPARE(flags(), (QList<bool>{false, true, false}));
        h.portal->select(PremiumPatientPortal::Invoices);
        QCOMPARE(flags(), (QList<bool>{false, false, true}));
        // Becoming the selected page reloads the invoices; staying selected does not.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/online/patient/billings")) == 2; }));
        h.portal->select(PremiumPatientPortal::Invoices);
        h.portal->select(PremiumPatientPortal::Home);
        QCOMPARE(flags(), (QList<bool>{false, false, false}));
        // That no request follows cannot be waited for as a condition, so a stray one gets 50 ms
        // to go out before the count is compared.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/online/patient/billings")), 2);
        h.portal->select(PremiumPatientPortal::Wishlist);
        // Leaving the page and coming back counts as a new activation, which makes the second
        // signal.
        QCOMPARE(wishlistActivated.count(), 2);
    }

    void topBarShortcutsSelectTheirPages() {
        PortalHarness h(1280);
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalReferralButton")), Qt::LeftButton);
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Referral));
        // Returns to Home first, because the chip leads to the same page as the button before it.
        // Without this step a dead chip would still pass.
        h.portal->select(0);
        QTest::mouseClick(h.find<QPushButton>(QStringLiteral("portalCoinChip")), Qt::LeftButton);
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Referral));
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalCartButton")), Qt::LeftButton);
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Cart));
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("portalProfileButton")), Qt::LeftButton);
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Profile));
        QCOMPARE(h.portal->topBar()->title(), QStringLiteral("Profile"));
        // An empty cart shows no count badge.
        QVERIFY(!h.find<QLabel>(QStringLiteral("portalCartBadge"))->isVisible());
        // Sets the count on the bar directly, so the badge is tested without the store or a real
        // cart.
        h.portal->topBar()->setCartCount(3);
        QVERIFY(h.find<QLabel>(QStringLiteral("portalCartBadge"))->isVisible());
        QCOMPARE(h.find<QLabel>(QStringLiteral("portalCartBadge"))->text(), QStringLiteral("3"));
    }

    // Each row is the wallet's reply to one fetch, after a first reply of 40 coins.
    void coinChip_data() {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("chip");
        // A balance that is present but null is passed over in favour of balance_coins, which
        // gives 7.
        QTest::newRow("null balance, balance_coins 7") << Json{{"balance", nullptr}, {"balance_coins", 7}} << "7 Coins";
        // The fraction is cut off, not rounded: 12.9 shows as 12.
        QTest::newRow("12.9") << Json{{"balance", 12.9}} << "12 Coins";
        // The text "15" is not read as a number. The chip stays at 40, neither changing to 15 nor
        // falling back to 0.
        QTest::newRow("a text keeps the figure") << Json{{"balance", "15"}} << "40 Coins";
        QTest::newRow("no balance keeps the figure") << Json{{"detail", "none"}} << "40 Coins";
    }
    void coinChip() {
        QFETCH(Json, reply);
        QFETCH(QString, chip);
        PortalHarness h(1280);
        // Replaces the wallet reply set by the harness. The figure is under "coins" here, so this
        // step also covers a further key from which the balance is read.
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json({{"coins", 40}}));
        CoinBalanceState& coins = *h.portal->loaders().coins;
        QVERIFY(runTask(coins.fetch()).ok());
        QCOMPARE(h.portal->topBar()->coinText(), QStringLiteral("40 Coins"));
        // A standing reply, so a poll that happens to fall in after this point gets the same
        // answer as the fetch below and does not disturb the result.
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(reply));
        QVERIFY(runTask(coins.fetch()).ok());
        QCOMPARE(h.portal->topBar()->coinText(), chip);
    }

    void coinsStartAtZeroAndSurviveAFailure() {
        PortalHarness h(1280, false);
        QCOMPARE(h.portal->topBar()->coinText(), QStringLiteral("0 Coins"));
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json({{"balance", 25}}));
        CoinBalanceState& coins = *h.portal->loaders().coins;
        QVERIFY(runTask(coins.fetch()).ok());
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json({{"detail", "Down"}}, 503));
        // ok() says that the task ran to its end, not that the server agreed: it holds here
        // although the reply was a 503. The failure is absorbed and the last figure, 25, stays on
        // the chip.
        QVERIFY(runTask(coins.fetch()).ok());
        QCOMPARE(h.portal->topBar()->coinText(), QStringLiteral("25 Coins"));
    }

    void pollsRunWhicheverPageShows() {
        PortalHarness h(1280);
        h.portal->select(PremiumPatientPortal::Profile);
        // Timers run at 1 %: the coins every 250 ms, the home every 300 ms.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/rewards/wallet")) >= 3; }, 3000));
        // Opening the portal already asks for the consultations twice, once for the home and once
        // for their own page, so the third request is the first one owed to the home's poll.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/online/patient/appointments")) >= 3; },
                          3000));
        // The polls are silent: the home never shows its loading state again.
        QVERIFY(!h.portal->loaders().home->loadingRecent());
        // Only the two polls repeat.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/online/patient/profile")), 1);
        // The featured doctors and the directory, once each.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/online/doctors")), 2);
    }

    void closingThePortalStopsItsPolls() {
        auto h = std::make_unique<PortalHarness>(1280);
        QVERIFY(waitUntil([&] { return h->env.server.count("GET", QStringLiteral("/rewards/wallet")) >= 2; }, 3000));
        delete h->portal;
        // Cleared so that the harness's destructor does not delete the portal a second time. The
        // harness itself lives on, because its server is still needed for the counts.
        h->portal = nullptr;
        QVERIFY(h->env.waitForReplies());
        // Taken after the outstanding replies are in, so requests sent before the deletion belong
        // to the starting figure.
        const int wallet = h->env.server.count("GET", QStringLiteral("/rewards/wallet"));
        // Longer than two of the 250 ms coin periods, so a timer that survived the portal would
        // have shown itself by now.
        QTest::qWait(700);
        QCOMPARE(h->env.server.count("GET", QStringLiteral("/rewards/wallet")), wallet);
    }

    void signOutLeavesThroughTheRouter() {
        // Uses the real application window and its router instead of the harness, whose bare
        // navigator has no login screen to go to.
        TestServices env;
        env.signInAs(fixtures::patient());
        fixtures::scriptPortal(env.server, env.clock->todayIst());
        env.server.on("POST", QStringLiteral("/auth/logout-all"), FakeReply::json({{"message", "ok"}}));
        VelmoraApp window(env.services(), VelmoraApp::routerRoot());
        auto* router = qobject_cast<RootRouter*>(window.navigator().root());
        window.resize(1280, 800);
        window.show();
        // Names the current screen by its class, or gives an empty text while the router has none.
        // Asking the router anew each time avoids holding a pointer to a screen that the sign-out
        // removes.
        const auto screen = [&] {
            return router->currentScreen() ? QString::fromLatin1(router->currentScreen()->metaObject()->className()) : QString();
        };
        QVERIFY(waitUntil([&] { return screen() == QStringLiteral("PremiumPatientPortal"); }));
        auto* signOut = router->currentScreen()->findChild<QPushButton*>(QStringLiteral("portalSignOut"));
        QVERIFY(signOut && signOut->isVisible());
        QTest::mouseClick(signOut, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return screen() == QStringLiteral("LoginScreen"); }));
        QCOMPARE(env.server.count("POST", QStringLiteral("/auth/logout-all")), 1);
        // A poll sent just before the sign-out may still arrive; none may start after it.
        QVERIFY(env.waitForReplies());
        const int wallet = env.server.count("GET", QStringLiteral("/rewards/wallet"));
        // 600 ms cover two coin periods of 250 ms, enough for a poll that is still running to
        // raise the count.
        QTest::qWait(600);
        QCOMPARE(env.server.count("GET", QStringLiteral("/rewards/wallet")), wallet);
    }

    void referralPageShowsTheCodeAndCounts() {
        PortalHarness h(1280);
        h.portal->select(PremiumPatientPortal::Referral);
        QVERIFY(waitUntil([&] { return !h.portal->loaders().referralPage->loading(); }));
        auto* page = qobject_cast<PatientReferralPage*>(h.portal->page(PremiumPatientPortal::Referral));
        QVERIFY(page);
        // A second wait after the loader's: the loader being done does not promise that the labels
        // have been filled yet.
        QVERIFY(waitUntil([&] { return h.find<QLabel>(QStringLiteral("referralCode"))->text() == QStringLiteral("ASHA26"); }));
        QCOMPARE(h.find<QLabel>(QStringLiteral("referralFriendsJoined"))->text(), QStringLiteral("3"));
        QCOMPARE(h.find<QLabel>(QStringLiteral("referralCoinsEarned"))->text(), QStringLiteral("🪙 150"));
        QTest::mouseClick(h.find<QPushButton>(QStringLiteral("referralCopy")), Qt::LeftButton);
        // The copy lands in the test's own clipboard object, so the content can be read back
        // without using the system clipboard.
        QCOMPARE(h.env.clipboard->value, QStringLiteral("ASHA26"));
    }

    void referralPageFallsBackWithoutInformation() {
        PortalHarness h(1280, false);
        // The harness was built without scripted replies, so this error is the one answer set for
        // the referral information.
        h.env.server.on("GET", QStringLiteral("/rewards/referral/info"), FakeReply::json({{"detail", "No"}}, 500));
        h.portal->select(PremiumPatientPortal::Referral);
        QVERIFY(waitUntil([&] { return !h.portal->loaders().referralPage->loading(); }));
        // The account's own code, counts 0.
        QCOMPARE(h.find<QLabel>(QStringLiteral("referralCode"))->text(), QStringLiteral("ASHA26"));
        QCOMPARE(h.find<QLabel>(QStringLiteral("referralFriendsJoined"))->text(), QStringLiteral("0"));
    }

    // handler says whether something is registered for the app's scheme, appOpens whether opening
    // such a link works. The pair false and false is not listed: without a handler the app link is
    // never tried, so appOpens makes no difference.
    void whatsAppShare_data() {
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("appOpens");
        QTest::addColumn<QStringList>("opened");  // schemes, in order
        QTest::newRow("an app is registered") << true << true << QStringList{"whatsapp"};
        QTest::newRow("no app: the web link") << false << true << QStringList{"https"};
        QTest::newRow("the app link fails: the web link") << true << false << QStringList{"whatsapp", "https"};
    }
    void whatsAppShare() {
        QFETCH(bool, handler);
        QFETCH(bool, appOpens);
        QFETCH(QStringList, opened);
        PortalHarness h(1280);
        if (handler) h.env.urls->handledSchemes << QStringLiteral("whatsapp");
        // A refused link is still recorded as opened, which is why the third row expects both
        // schemes, the app's first and the web's after it.
        if (!appOpens) h.env.urls->refusedSchemes << QStringLiteral("whatsapp");
        h.portal->select(PremiumPatientPortal::Referral);
        QVERIFY(waitUntil([&] { return !h.portal->loaders().referralPage->loading(); }));
        // Searches inside the referral page and not the whole portal, so a share button elsewhere
        // cannot be picked up by mistake.
        QTest::mouseClick(h.portal->page(PremiumPatientPortal::Referral)->findChild<QPushButton*>(QStringLiteral("referralShare")),
                          Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.env.urls->opened.size() == opened.size(); }));
        QStringList schemes;
        for (const QUrl& url : h.env.urls->opened) schemes << url.scheme();
        QCOMPARE(schemes, opened);
        // The handler is looked for exactly once in each row, also when the app link then fails
        // and the web link takes over.
        QCOMPARE(h.env.urls->schemeQueries, QStringList{QStringLiteral("whatsapp")});
        const QUrl last = h.env.urls->opened.last();
        // The message is percent-encoded in the link, so it is decoded fully before being compared
        // as plain text. Both kinds of link carry it in the same "text" parameter.
        const QString message = QUrlQuery(last).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        QVERIFY2(message.contains(QStringLiteral("Sign up with my referral code ASHA26 to get 30 free coins")),
                 qPrintable(message));
        if (last.scheme() == QLatin1String("https")) QCOMPARE(last.path(), QStringLiteral("/send"));
    }

    void aFailedFirstListLoadSaysSoWithARetry_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("path");
        // The cast matters: the column was declared as int, and a QTest row takes only values of
        // exactly the column's type.
        QTest::newRow("prescriptions") << int(PremiumPatientPortal::Prescriptions) << "/online/patient/prescriptions";
        QTest::newRow("invoices") << int(PremiumPatientPortal::Invoices) << "/online/patient/billings";
    }
    void aFailedFirstListLoadSaysSoWithARetry() {
        QFETCH(int, page);
        QFETCH(QString, path);
        PortalHarness h(1280);
        h.env.server.on("GET", path, FakeReply::json({{"detail", "Records are resting"}}, 500));
        h.env.server.clearLog();
        h.portal->select(page);
        QWidget* shown = h.portal->page(page);
        // The button exists even while it is hidden, so it can be found at once and its visibility
        // awaited separately.
        auto* retry = shown->findChild<QPushButton*>(QStringLiteral("portalListFailureRetry"));
        QVERIFY(retry);
        QVERIFY(waitUntil([&] { return retry->isVisible(); }));
        QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("portalListFailureText"))->text(),
                 QStringLiteral("Records are resting"));
        // Compared relative to this figure because the number of loads so far differs by page: the
        // invoices load again when they are selected.
        const int before = h.env.server.count("GET", path);
        // An empty list is a successful answer: the loader then counts as loaded and the failure
        // notice goes away.
        h.env.server.on("GET", path, FakeReply::json(Json::array()));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", path) == before + 1; }));
        // Each of these two waits is true at once for the row that tests the other page, so just
        // the loader under test is really waited for.
        QVERIFY(waitUntil([&] { return h.portal->loaders().prescriptions->loaded() || page != PremiumPatientPortal::Prescriptions; }));
        QVERIFY(waitUntil([&] { return h.portal->loaders().invoices->loaded() || page != PremiumPatientPortal::Invoices; }));
        QVERIFY(!retry->isVisible());
    }

    void profileReferralCard_data() {
        QTest::addColumn<Json>("info");
        QTest::addColumn<bool>("referredShown");
        // The box with the number of referred friends is shown for a count above zero. A count of
        // 0 and a missing count both hide it.
        QTest::newRow("three referred") << fixtures::patientReferralInfo() << true;
        QTest::newRow("none referred") << Json{{"referral_code", "ASHA26"}, {"total_referred", 0}} << false;
        QTest::newRow("no count") << Json{{"referral_code", "ASHA26"}} << false;
    }
    void profileReferralCard() {
        QFETCH(Json, info);
        QFETCH(bool, referredShown);
        PortalHarness h(1280);
        h.env.server.on("GET", QStringLiteral("/rewards/referral/info"), FakeReply::json(info));
        h.portal->select(PremiumPatientPortal::Profile);
        // The information stays null until the reply has been taken in, so this marks the end of
        // the card's load.
        QVERIFY(waitUntil([&] { return !h.portal->loaders().profileReferralCard->info().is_null(); }));
        PatientReferralCard* card = nullptr;
        QVERIFY(waitUntil([&] {
            // Looked up again on each try, since the card need not exist yet when the page is
            // selected.
            card = h.portal->page(PremiumPatientPortal::Profile)->findChild<PatientReferralCard*>();
            return card && card->isVisible();
        }));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("referralCardCode"))->text(), QStringLiteral("ASHA26"));
        QCOMPARE(card->findChild<QWidget*>(QStringLiteral("referralCardReferredBox"))->isVisible(), referredShown);
        // Checks the beginning alone, because the message goes on with a link after the colon.
        QVERIFY(card->shareMessage().startsWith(QStringLiteral("Consult verified doctors online on Velmora! Use my invite code ASHA26 to earn 50 Coins: ")));
        QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("referralCardCopy")), Qt::LeftButton);
        QCOMPARE(h.env.clipboard->value, QStringLiteral("ASHA26"));
        QCOMPARE(MessageBar::current(h.portal)->text(), QStringLiteral("Referral code copied to clipboard!"));
    }

    void profileLoadsAndSavesTheExactBody() {
        PortalHarness h(1280);
        h.env.server.on("PUT", QStringLiteral("/online/patient/profile"), FakeReply::json({{"ok", true}}));
        h.portal->select(PremiumPatientPortal::Profile);
        QVERIFY(waitUntil([&] { return h.portal->loaders().profile->loaded(); }));
        auto* name = h.find<QLineEdit>(QStringLiteral("profileFullName"));
        QVERIFY(waitUntil([&] { return name->text() == QStringLiteral("Asha Rao"); }));
        QVERIFY(name->isReadOnly());
        QCOMPARE(h.find<QLineEdit>(QStringLiteral("profileEmail"))->text(), QStringLiteral("asha@example.in"));
        QCOMPARE(h.find<QLabel>(QStringLiteral("profileEmailLine"))->text(), QStringLiteral("Verified email: asha@example.in"));
        QCOMPARE(h.find<QLabel>(QStringLiteral("profileAvatar"))->text(), QStringLiteral("A"));
        auto* language = h.find<QLineEdit>(QStringLiteral("profileLanguage"));
        // The test does not set the focus: the page itself puts it in the language field, while
        // the name above is read-only.
        QVERIFY(waitUntil([&] { return language->hasFocus(); }));
        // Selects the old text so that typing replaces it. The spaces around the new word are
        // there for the check that the saved value is trimmed.
        language->selectAll();
        QTest::keyClicks(language, QStringLiteral(" Marathi "));
        auto* emergency = h.find<QLineEdit>(QStringLiteral("profileEmergency"));
        // An emptied field must be sent as an empty text, not left out and not turned into null.
        emergency->clear();
        // Return inside a field saves the form, without a click on the save button.
        QTest::keyClick(language, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.server.count("PUT", QStringLiteral("/online/patient/profile")) == 1; }));
        const QByteArray body = h.env.server.requests("PUT", QStringLiteral("/online/patient/profile")).first().body;
        // Compared byte by byte, so the order of the keys is part of the test. "Marathi" goes out
        // without its spaces, the cleared contact as "", and the vitals with no value as null.
        QCOMPARE(body, QByteArray(R"({"full_name":"Asha Rao","phone":"9123456780","address":{"city":"Bengaluru",)"
                                  R"("pincode":"560001"},"gender":"Female","emergency_contact":"","preferred_language":)"
                                  R"("Marathi","date_of_birth":"1991-06-14","height":"162","weight":"58","blood_group":)"
                                  R"("B+","diabetes":null,"blood_pressure":"Normal","cholesterol":null,"thyroid":null})"));
        QVERIFY(waitUntil([&] {
            return messageBarText(h.portal) == QStringLiteral("Profile and health vitals saved.");
        }));
        // The edited values stay; the page does not load again.
        QCOMPARE(language->text(), QStringLiteral(" Marathi "));
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/online/patient/profile")), 1);
    }

    void refusedSaveSaysWhy() {
        PortalHarness h(1280);
        // The reply's detail text is what the message must end with, after the fixed words in
        // front of it.
        h.env.server.on("PUT", QStringLiteral("/online/patient/profile"), FakeReply::json({{"detail", "Locked field"}}, 422));
        h.portal->select(PremiumPatientPortal::Profile);
        QVERIFY(waitUntil([&] { return h.portal->loaders().profile->loaded(); }));
        auto* save = h.find<QPushButton>(QStringLiteral("profileSave"));
        QVERIFY(waitUntil([&] { return save->isVisible(); }));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(waitUntil([&] {
            return messageBarText(h.portal) == QStringLiteral("Could not save profile: Locked field");
        }));
        // Read without a wait once the message shows: by then the saving state has to be over and
        // the button free for another try.
        QVERIFY(!h.portal->loaders().profile->saving());
        QVERIFY(save->isEnabled());
    }

    void failedProfileLoadOffersRetryNotSave() {
        PortalHarness h(1280, false);
        // The queued reply is used up by the first GET, and the standing one on the next line
        // answers from then on. The first load therefore fails and the retry succeeds.
        h.env.server.enqueue("GET", QStringLiteral("/online/patient/profile"), FakeReply::json({{"detail", "Server busy"}}, 500));
        h.env.server.on("GET", QStringLiteral("/online/patient/profile"), FakeReply::json(fixtures::patientProfile()));
        h.portal->select(PremiumPatientPortal::Profile);
        QVERIFY(waitUntil([&] { return !h.portal->loaders().profile->loading(); }));
        auto* retry = h.find<QPushButton>(QStringLiteral("profileLoadFailureRetry"));
        QVERIFY(waitUntil([&] { return retry && retry->isVisible(); }));
        QCOMPARE(h.find<QLabel>(QStringLiteral("profileLoadFailureText"))->text(), QStringLiteral("Server busy"));
        QVERIFY(!h.find<QPushButton>(QStringLiteral("profileSave"))->isVisible());
        // Save is refused while nothing has loaded: no PUT goes out.
        const auto refused = runTask(h.portal->loaders().profile->save({}));
        // Two layers: the task itself ends well, and the filled value inside it is the refusal. An
        // empty inner value would mean that nothing was refused.
        QVERIFY(refused.ok() && refused.value->has_value());
        QCOMPARE(h.env.server.count("PUT", QStringLiteral("/online/patient/profile")), 0);
        QTest::mouseClick(retry, Qt::LeftButton);
        // The save button appears once a profile has loaded, so its return shows that the retry
        // worked.
        QVERIFY(waitUntil([&] { return h.find<QPushButton>(QStringLiteral("profileSave"))->isVisible(); }));
        QCOMPARE(h.find<QLineEdit>(QStringLiteral("profileFullName"))->text(), QStringLiteral("Asha Rao"));
    }

    void orderAgainFillsTheCartBeforeShowingIt() {
        PortalHarness h;
        fixtures::scriptStore(h.env.server);
        auto* pharmacy = qobject_cast<PharmacyPage*>(h.portal->page(PremiumPatientPortal::Pharmacy));
        QVERIFY(pharmacy);
        // A product the store no longer has adds nothing; the cart page shows all the same.
        const std::vector<Json> items{Json{{"medicine_id", "m-01"}, {"quantity", 2}}, Json{{"medicine_id", "gone"}, {"quantity", 1}}};
        // Runs to the end before the checks, so the selected page and the quantities can be read
        // without further waits.
        QVERIFY(runTask(h.portal->navigation().orderAgain(items)).ok());
        QCOMPARE(h.portal->currentIndex(), int(PremiumPatientPortal::Cart));
        // The quantity is read through the pharmacy page's state although the cart page is
        // showing, so the cart was filled where the store keeps it.
        QCOMPARE(pharmacy->state().quantity(QStringLiteral("m-01")), 2);
        // An unknown product gives 0 and does not make the whole order fail.
        QCOMPARE(pharmacy->state().quantity(QStringLiteral("gone")), 0);
    }
};

// Provides main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in this .cpp, so its generated meta-object code has to be
// compiled along with it.
QTEST_MAIN(PremiumPatientPortalTest)
#include "premium_patient_portal_test.moc"
