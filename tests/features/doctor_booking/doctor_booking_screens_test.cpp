// The directory and the doctor's page against the loopback server: loads, the filter's widgets,
// the cards, the slots of the chosen day, vouchers and coins, and every road of a booking.

#include "core/api/api_errors.h"
#include "core/widgets/focus_ring.h"
#include "features/doctor_booking/presentation/doctor_detail_screen.h"
#include "features/doctor_booking/presentation/doctor_directory_page.h"
#include "features/online_doctors/themed_app_scope.h"
#include "support/dialog_finders.h"
#include "support/fake_payment_gateway.h"
#include "support/message_bar_text.h"
#include "support/screen_harness.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The directory's reply: one homeopathy and one ayurveda doctor, so that choosing a single stream
// leaves exactly one card. The second name already carries a lower-case "dr." for the name rule to
// work on, and its entry has neither specializations nor photo_url, so the cards must also cope
// with absent keys.
Json doctors() {
    return Json::array({
        Json{{"id", "d1"}, {"name", "Drishti Rao"}, {"stream", "homeopathy"}, {"consultation_fee", 400},
             {"specializations", "Dermatology"}, {"photo_url", ""}},
        Json{{"id", "d2"}, {"name", "dr. ravi kulkarni"}, {"stream", "ayurveda"}, {"consultation_fee", 751}},
    });
}

// The default fee of 500 carries the sums below: a voucher worth 150 leaves 350 to pay, and the
// 800 coins of the default wallet cover it whole. Tests that need another shape copy this object
// and change a key before handing it to Detail.
Json doctor(qint64 fee = 500) {
    return Json{{"id", "d1"}, {"name", "Asha Menon"}, {"consultation_fee", fee}, {"stream", "homeopathy"},
                {"online_enabled", true}};
}

// The 13:05 slot is booked whatever the argument, and allBooked decides only about 09:30.
// next_available stays at 09:30 even when both are taken, so a fully booked day has to be
// recognised from the slots themselves.
Json slots(bool allBooked = false) {
    return Json{{"slots", Json::array({Json{{"time", "09:30"}, {"booked", allBooked}}, Json{{"time", "13:05"}, {"booked", true}}})},
                {"next_available", "09:30"}};
}

template <typename T>
T* child(QWidget* root, const QString& name) {
    // findChild searches the whole tree below root and matches both the object name and the type,
    // so a widget of another class under the right name also gives null. Most callers use the
    // result at once; the warning then names the widget just before the test crashes.
    T* w = root->findChild<T*>(name);
    if (!w) qWarning("missing %s", qPrintable(name));
    return w;
}

// Brings up the doctor's page in the state most booking tests start from: today's slots shown and
// the wallet read. The replies are registered before the screen is pushed because its loads begin
// without any call from the test. A test that needs another answer registers it afterwards and
// then triggers the request.
struct Detail {
    explicit Detail(Json doctorMap = doctor(), Json wallet = Json{{"balance", 800}}) {
        // Fixes today at 26 December 2026, so that the dates in requests are known: day 1 is the
        // 27th, and day 6 crosses both the month and the year into 1 January.
        h.env.clock->current = QDateTime(QDate(2026, 12, 26), QTime(6, 0), Qt::UTC);
        h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"), FakeReply::json(slots()));
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(wallet));
        // The wait after this ends only when the slots are in and the coins are not zero, so a
        // wallet without a balance would run it to its time limit. Its result is dropped: a load
        // that never finishes shows up in the test's own checks instead.
        screen = h.push(new DoctorDetailScreen(h.env.services(), std::move(doctorMap), nullptr));
        (void)waitUntil([&] { return !screen->isLoadingSlots() && screen->coins() != 0; });
    }
    // Works only while 09:30 is offered as free, since click() does nothing on a disabled button.
    // A test that registers other slots and reloads them must choose its slot itself.
    void pickSlot() {
        child<QPushButton>(screen, "slot_09:30")->click();
    }
    ScreenHarness h;
    DoctorDetailScreen* screen = nullptr;
};

}  // namespace

// Qt Test runs each private slot as a test, once for every row where a slot of the same name
// ending in _data supplies rows. Each test builds its own server and page, so replies and request
// counts start afresh. Requests are answered through the event loop, hence the pattern throughout:
// register the reply, act, wait on a condition, then check. A failed QVERIFY or QCOMPARE returns
// from the test at once, so later checks may rely on earlier ones.
class DoctorBookingScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void directoryLoadsFiltersAndCounts() {
        ScreenHarness h;
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        // The two blanks given as the first query must come out as an empty query. Taken literally
        // they would count as a search text and could filter the list before the user typed
        // anything.
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "  ", "all", "All", nullptr));
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        QCOMPARE(page->query(), QString());
        auto* count = child<QLabel>(page, "doctorCount");
        // Only the end of the label is compared, which leaves whatever stands before the count
        // free to change. The counts 2, 1 and 0 together check the wording: the singular is used
        // for one doctor only.
        QVERIFY(count->text().endsWith("2 doctors available"));
        // The name rule on the cards.
        QAbstractItemModel* model = page->cardView()->model();
        QCOMPARE(model->index(0, 0).data().toString(), QString("Dr. Drishti Rao"));
        QCOMPARE(model->index(1, 0).data().toString(), QString("Dr. ravi kulkarni"));

        // No wait follows, because the filter works on the list already loaded and must update the
        // count before click() returns. Of the two doctors only the second is ayurveda.
        child<QPushButton>(page, "stream_ayurveda")->click();
        QVERIFY(count->text().endsWith("1 doctor available"));
        auto* search = child<QLineEdit>(page, "doctorSearch");
        // The search text narrows what the stream chip has left, so both filters are active here.
        // That gives the next step two things to undo.
        search->setText("nobody");
        QVERIFY(count->text().endsWith("0 doctors available"));
        auto* body = page->findChild<QStackedWidget*>();
        QCOMPARE(body->currentWidget()->objectName(), QString("doctorsEmpty"));
        QCOMPARE(child<QLabel>(page, "doctorsEmptyLine")->text(),
                 QString("No verified doctors matching \"nobody\" under the selected criteria."));
        auto* showAll = child<QPushButton>(page, "showAllDoctors");
        QVERIFY(showAll->isVisibleTo(page));
        // One press has to put back the stream, the search field's scope and the typed text
        // together. If one of them were left behind, the count could stay below 2 or a later
        // search would be narrowed without the user seeing why.
        showAll->click();
        QCOMPARE(page->stream(), QString("all"));
        QCOMPARE(page->searchBy(), QString("All"));
        QVERIFY(search->text().isEmpty());
        QVERIFY(count->text().endsWith("2 doctors available"));
        QCOMPARE(h.env.server.count("GET", "/online/doctors"), 1);   // filters never reload
    }

    // An empty directory and an empty filter result read differently. With the default filters the
    // line speaks of the panel to come, and there is nothing to reset. Changing the scope to
    // Language is enough to offer the reset, although the list is just as empty. isVisibleTo asks
    // whether the button would show if the page did, so the check does not depend on the window
    // being on screen.
    void emptyStateOffersShowAllOnlyAwayFromDefaults() {
        ScreenHarness h;
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(Json::array()));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        QCOMPARE(child<QLabel>(page, "doctorsEmptyLine")->text(),
                 QString("Our panel of Allopathy, Ayurveda, and Homeopathy specialists will be available shortly."));
        QVERIFY(!child<QPushButton>(page, "showAllDoctors")->isVisibleTo(page));
        child<QComboBox>(page, "searchBy")->setCurrentText("Language");
        QVERIFY(child<QPushButton>(page, "showAllDoctors")->isVisibleTo(page));
    }

    void failedLoadSaysSo() {
        ScreenHarness h;
        // The text under "detail" is what the page must show, and not the status code or a general
        // line.
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(Json{{"detail", "Directory offline"}}, 503));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        // The failure in place, never the empty directory.
        QVERIFY(child<QWidget>(page, "doctorsFailure")->isVisible());
        QCOMPARE(child<QLabel>(page, "doctorsFailureText")->text(), QString("Directory offline"));
        QVERIFY(!child<QWidget>(page, "doctorsEmpty")->isVisible());
        QVERIFY(page->doctors().empty());

        // Try Again brings the list; a reload that fails then keeps it and says why.
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        child<QPushButton>(page, "doctorsFailureRetry")->click();
        // Waiting for the two doctors as well as for the end of loading keeps the wait from
        // succeeding on the state left by the failed load, where isLoading() is already false.
        QVERIFY(waitUntil([&] { return !page->isLoading() && page->doctors().size() == 2; }));
        QVERIFY(page->cardView()->isVisible());
        // This reply has a good status but is an object where a list is expected, so the failure
        // arises in reading it and not in the transfer. The message is compared only up to
        // "Exception:", as the rest is the reader's own wording.
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(Json{{"not", "a list"}}));
        fireAndForget(page->load());
        // The load is started without waiting for it. Three requests are due by now: the first
        // load, Try Again and this reload. The count makes sure the third has reached the server
        // before the kept list is checked.
        QVERIFY(waitUntil([&] { return !page->isLoading() && h.env.server.count("GET", "/online/doctors") >= 3; }));
        QVERIFY(waitUntil([&] { return messageBarText(page).startsWith("Could not load doctors: Exception:"); }));
        QCOMPARE(page->doctors().size(), size_t(2));
        QVERIFY(page->cardView()->isVisible());
    }

    void belowSixHundredFiftyTheSearchStandsAlone_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        // The two rows sit on either side of the limit: 649 is the last narrow width and 650 the
        // first wide one. A comparison that took in 650 as narrow would fail the second row.
        QTest::newRow("649") << 649 << true;
        QTest::newRow("650") << 650 << false;
    }
    void belowSixHundredFiftyTheSearchStandsAlone() {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        ScreenHarness h;
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        h.window->resize(width, 800);
        // The resize reaches the page through the event loop, so its width is awaited before
        // isNarrow() is asked. The page must fill the window's full width for this to come true.
        QVERIFY(waitUntil([&] { return page->width() == width; }));
        QCOMPARE(page->isNarrow(), narrow);
        auto* search = child<QLineEdit>(page, "doctorSearch");
        auto* searchBy = child<QComboBox>(page, "searchBy");
        // The panel lies inside the page's scroll, whose layout settles over a few turns of the loop.
        if (narrow) {
            // Stacked means that the scope box starts at or below the bottom edge of the search
            // field. Both positions are relative to the parent widget, so the comparison holds
            // only while the two share one parent.
            QVERIFY(waitUntil([&] { return searchBy->y() >= search->geometry().bottom(); }));
            QCOMPARE(search->placeholderText(), QString("Search by doctor, degree, symptom..."));
        } else {
            // Side by side is judged by the vertical centres, within 4 pixels, so that the two
            // controls may differ in height and still count as one row.
            QVERIFY(waitUntil([&] { return qAbs(searchBy->geometry().center().y() - search->geometry().center().y()) <= 4; }));
            QCOMPARE(search->placeholderText(), QString("Search doctors by name, degree, specialty or symptom"));
        }
        // The chips stay one row that scrolls sideways.
        auto* chips = child<QScrollArea>(page, "streamChips");
        QVERIFY(chips);
        QCOMPARE(chips->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // However narrow the page, the stream chips stay inside the search panel: where they do not
    // fit, the row scrolls sideways within the panel, on the panel's own colour, and the arrow
    // keys bring the chip they reach into sight.
    void theStreamChipsStayInsideThePanel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        // The expected value is used twice in the test: whether some chip lies outside the row,
        // and whether the scroll bar has any range. The two have to agree, or a chip would be cut
        // off with no way to reach it.
        QTest::newRow("600") << 600 << true;
        QTest::newRow("480") << 480 << true;
        QTest::newRow("1280") << 1280 << false;
    }
    void theStreamChipsStayInsideThePanel() {
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        // The theme's paddings make the chips as wide as they are on screen.
        const ThemedAppScope themed;
        // The harness is declared after the theme scope, so it is destroyed first and its widgets
        // live entirely under the theme. In the other order the theme would end while the page
        // still existed.
        ScreenHarness h;
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        h.window->resize(width, 820);
        QVERIFY(waitUntil([&] { return !page->isLoading() && page->width() == width; }));
        auto* chips = child<QScrollArea>(page, "streamChips");
        QWidget* panel = chips->parentWidget();
        QVERIFY(waitUntil([&] { return chips->geometry().right() < panel->width(); }));
        // Delivers the layout events still queued, so that the rectangles measured next are the
        // final ones.
        QApplication::processEvents();

        // The row's window onto the chips lies inside the panel.
        const QRect row(chips->viewport()->mapTo(panel, QPoint(0, 0)), chips->viewport()->size());
        QVERIFY2(panel->contentsRect().contains(row), qPrintable(QStringLiteral("row %1..%2 in a panel of %3")
                                                                     .arg(row.left()).arg(row.right()).arg(panel->width())));
        const QList<QPushButton*> all = chips->widget()->findChildren<QPushButton*>();
        QCOMPARE(all.size(), 4);
        bool outside = false;
        // contains() asks for the whole rectangle, so a chip cut off at the edge counts as outside
        // just as one fully hidden does.
        for (QPushButton* chip : all) outside = outside || !row.contains(QRect(chip->mapTo(panel, QPoint(0, 0)), chip->size()));
        // Every chip lies inside, or the row scrolls to the ones that do not.
        QCOMPARE(outside, scrolls);
        QCOMPARE(chips->horizontalScrollBar()->maximum() > 0, scrolls);

        // Between the chips the panel's colour shows, as it does beside the row.
        const QImage shot = panel->grab().toImage();
        auto* first = all.at(0);
        // One sample is taken just right of the first chip and the other just left of the row,
        // both at half the chip's height. The first must fall between two chips, so the spacing
        // has to stay wider than 3 pixels. A scroll area painting its own background would give
        // the two points different colours.
        const QPoint gap = first->mapTo(panel, QPoint(first->width() + 3, first->height() / 2));
        const QPoint beside(row.left() - 3, gap.y());
        QCOMPARE(shot.pixelColor(gap).name(), shot.pixelColor(beside).name());

        if (!scrolls) return;
        // The arrow keys reach the last chip and the row scrolls to it.
        QPushButton* last = child<QPushButton>(page, "stream_homeopathy");
        QPushButton* before = child<QPushButton>(page, "stream_ayurveda");
        before->setFocus(Qt::TabFocusReason);
        // As in the application, what the keyboard reaches is scrolled into view.
        FocusRing::install();
        // One step right from the ayurveda chip must land on the homeopathy chip. The row has to
        // have moved by the time the key event returns, since nothing is awaited before the scroll
        // position is read.
        QTest::keyClick(before, Qt::Key_Right);
        QVERIFY(last->hasFocus());
        const QRect shown(last->mapTo(chips->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(chips->horizontalScrollBar()->value() > 0);
        // The chip is mapped to the viewport after the scroll, so this checks that all of it is in
        // sight and not merely that the row moved.
        QVERIFY2(chips->viewport()->rect().contains(shown), qPrintable(QStringLiteral("chip at %1..%2").arg(shown.left()).arg(shown.right())));
    }

    // The page is built directly, without a navigator, and is never shown. The request must
    // therefore start on construction; a load tied to the show event would leave this waiting
    // until the limit. The services are declared first so that they outlive the page using them.
    void theListIsAskedForBeforeThePageShows() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        DoctorDirectoryPage page(env.services(), "", "all", "All", nullptr);
        QVERIFY(waitUntil([&] { return !page.isLoading(); }));
        QCOMPARE(env.server.count("GET", "/online/doctors"), 1);
        QCOMPARE(page.doctors().size(), size_t(2));
    }

    void cardTapReloadsOnReturn() {
        ScreenHarness h;
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        h.env.server.on("GET", QStringLiteral("/online/doctors/*"), FakeReply::json(slots()));
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(Json::object()));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        QListView* view = page->cardView();
        view->setCurrentIndex(view->model()->index(0, 0));
        // The signal is emitted directly, because whether a single or a double click activates an
        // item depends on the platform's style. The current index is set first, as a real tap
        // would do.
        Q_EMIT view->activated(view->model()->index(0, 0));
        QVERIFY(waitUntil([&] { return qobject_cast<DoctorDetailScreen*>(h.nav().currentPage()) != nullptr; }));
        h.nav().pop();
        // The path without a wildcard counts the list alone, not the slots requested under
        // /online/doctors/d1. The second request can only come from the return to the directory.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", "/online/doctors") == 2; }));
    }

    // The search panel, the heading and the cards share the page's one scroll: the wheel over
    // the cards moves the whole page, and the view itself never scrolls.
    void theCardsScrollWithThePage_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("three columns") << 1280;
        QTest::newRow("one column") << 640;
    }
    void theCardsScrollWithThePage() {
        QFETCH(int, width);
        ScreenHarness h;
        h.window->resize(width, 720);
        Json many = Json::array();
        // Enough cards to overflow a window 720 high at both widths. In three columns 25 cards
        // make nine rows with a single card in the last, so the view's height must also allow for
        // a row that is not full.
        for (int i = 0; i < 25; ++i)
            many.push_back(Json{{"id", "d" + std::to_string(i)}, {"name", "Doctor " + std::to_string(i)}, {"stream", "homeopathy"}});
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(many));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        QVERIFY(waitUntil([&] { return page->width() == width; }));
        QListView* view = page->cardView();
        QScrollBar* pageBar = page->pageScroll()->verticalScrollBar();
        QVERIFY(waitUntil([&] { return pageBar->maximum() > 0; }));
        QApplication::processEvents();
        // Every card lies inside the view, which is as tall as its cards.
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        // Measured in the viewport's coordinates before anything scrolls. The rectangle stays
        // valid for the last check of this test because only the page moves, never the view's
        // contents.
        const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
        QVERIFY2(last.bottom() < view->viewport()->height(), qPrintable(QStringLiteral("%1 in %2").arg(last.bottom()).arg(view->height())));
        QVERIFY(view->height() > page->height());

        const QPointF at(view->viewport()->width() / 2.0, 40);
        // An angle of -120 is one notch of an ordinary wheel, turned down. The event goes to the
        // view's viewport, where it would arrive with the pointer over a card, and has to travel
        // on from there to the page's scroll.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QVERIFY(pageBar->value() > 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        const int afterWheel = pageBar->value();

        // The arrow keys' current card is brought into sight by the page.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 0));
        // The view has no range to scroll, so making the last card current can only be answered by
        // the page. Its bar must pass the place where the wheel left it.
        QVERIFY(pageBar->value() > afterWheel);
        // mapTo takes in the page's scroll position at this moment, which turns the card's place
        // in the view into its place on the visible page. Only the centre has to be in sight, so a
        // card cut at its edge still passes.
        const QRect shown = QRect(view->viewport()->mapTo(page, last.topLeft()), last.size());
        QVERIFY2(page->rect().contains(shown.center()), qPrintable(QStringLiteral("card at %1").arg(shown.center().y())));
    }

    void slotsOfTheChosenDay() {
        Detail d;
        // The date in the first request comes from the test's clock and not from the machine's, so
        // the query can be compared exactly.
        QCOMPARE(h(d).env.server.requests("GET", "/online/doctors/d1/slots*").first().target,
                 QByteArray("/online/doctors/d1/slots?date=2026-12-26"));
        // Times arrive as 24-hour text and are shown in 12-hour form: "09:30" loses its leading
        // zero, and "13:05" becomes 1:05 PM. The object names keep the server's text, so chips are
        // found by that and not by what they display.
        QCOMPARE(child<QLabel>(d.screen, "nextAvailable")->text(), QString("Next available • 9:30 AM"));
        QVERIFY(!child<QPushButton>(d.screen, "slot_13:05")->isEnabled());
        QCOMPARE(child<QPushButton>(d.screen, "slot_13:05")->accessibleName(), QString("1:05 PM, booked"));
        QCOMPARE(child<QPushButton>(d.screen, "slot_09:30")->accessibleName(), QString("9:30 AM"));
        QVERIFY(!child<QLabel>(d.screen, "allBooked")->isVisibleTo(d.screen));
        // The ids in the button group are offsets from today, so id 6 is 26 December plus six
        // days, 1 January. Adding to the day number alone would give a 32nd of December. The group
        // is found by type only, so a second QButtonGroup on the page could be picked up here
        // instead.
        d.screen->findChild<QButtonGroup*>()->button(6)->click();
        QVERIFY(waitUntil([&] { return d.h.env.server.count("GET", "/online/doctors/d1/slots*") == 2; }));
        QVERIFY(d.h.env.server.requests("GET", "/online/doctors/d1/slots*").last().target.endsWith("-01-01"));
    }

    void staleDayReplyIsDropped() {
        Detail d;
        // The reply for the 27th is held back 300 ms and carries both of the usual slots as
        // booked; any other day is answered at once with 18:00 alone. The earlier request is thus
        // answered last, and the slots on show tell which reply was used.
        d.h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"), [](const RecordedRequest& r) {
            if (r.target.endsWith("2026-12-27")) {
                FakeReply slow = FakeReply::json(slots(true));
                slow.delayMs = 300;
                return slow;
            }
            return FakeReply::json(Json{{"slots", Json::array({Json{{"time", "18:00"}}})}});
        });
        // Both days are chosen without a turn of the event loop in between, so the second choice
        // is made while the first day's load is still open.
        d.screen->chooseDay(1);
        d.screen->chooseDay(2);
        QVERIFY(waitUntil([&] { return !d.screen->isLoadingSlots(); }));
        QVERIFY(d.h.env.waitForReplies());  // the earlier day's reply has come and been dropped
        QVERIFY(child<QPushButton>(d.screen, "slot_18:00"));
        // The old chip may either be gone or be hidden and awaiting deletion; both are right as
        // long as it is not shown for the later day.
        QVERIFY(!d.screen->findChild<QPushButton*>("slot_09:30") || !d.screen->findChild<QPushButton*>("slot_09:30")->isVisibleTo(d.screen));
    }

    // Built without Detail, whose constructor waits for a balance that the empty wallet here never
    // gives. The clock is left alone too, which is why the slots are registered under a wildcard
    // that takes any date.
    void allBookedSaysSo() {
        ScreenHarness h;
        h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"), FakeReply::json(slots(true)));
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(Json::object()));
        auto* screen = h.push(new DoctorDetailScreen(h.env.services(), doctor(), nullptr));
        QVERIFY(waitUntil([&] { return !screen->isLoadingSlots(); }));
        QVERIFY(child<QLabel>(screen, "allBooked")->isVisibleTo(screen));
        QVERIFY(!child<QPushButton>(screen, "slot_09:30")->isEnabled());
    }

    void voucherAndCoinsExcludeEachOther() {
        Detail d;
        QCOMPARE(d.screen->coins(), qint64(800));   // read from "balance" through the shared rule
        d.pickSlot();
        QVERIFY(d.screen->selectedSlot());
        d.screen->applyCoupon(" bogus ");
        QCOMPARE(messageBarText(d.screen), QString("Invalid coupon code. Try VXCZNYX25, OTGROW63, or CARE10."));
        child<QPushButton>(d.screen, "tag_VXCZNYX25")->click();
        QCOMPARE(d.screen->couponDiscount(), qint64(150));
        QCOMPARE(messageBarText(d.screen), QString("🎉 Coupon VXCZNYX25 applied! You saved ₹150"));
        // The fee of 500 less the discount of 150.
        QCOMPARE(child<QLabel>(d.screen, "totalPayable")->text(), QString("₹350"));
        // The coins are switched on while the voucher stands, and this must take the voucher away.
        // The 800 coins exceed the fee of 500, so the total stops at 0 and does not go negative.
        child<QCheckBox>(d.screen, "useCoins")->click();
        QVERIFY(d.screen->useCoins());
        QVERIFY(!d.screen->couponCode());
        QCOMPARE(messageBarText(d.screen), QString("CareCoins applied. Voucher removed (cannot be combined)."));
        QCOMPARE(child<QLabel>(d.screen, "totalPayable")->text(), QString("₹0 (FREE)"));
        QCOMPARE(child<QPushButton>(d.screen, "bookButton")->text(), QString("Confirm Booking (FREE with Coins)"));
        // The calendar is a symbol beside the text, not a character in it.
        QVERIFY(!child<QPushButton>(d.screen, "bookButton")->icon().isNull());
        // The same rule the other way round: a voucher switches the coins off. The code is typed
        // in lower case and kept in upper case, so the comparison with the known codes does not
        // depend on how it was entered.
        d.screen->applyCoupon("care10");
        QVERIFY(!d.screen->useCoins());
        QCOMPARE(d.screen->couponCode().value_or(""), QString("CARE10"));
    }

    void bookingBodyAndPaidReply() {
        Detail d;
        d.pickSlot();
        child<QCheckBox>(d.screen, "useCoins")->click();
        child<QPlainTextEdit>(d.screen, "complaint")->setPlainText("  Rash on arms ");
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"),
                          FakeReply::json(Json{{"id", "a1"}, {"payment_status", "paid"}, {"amount", 0}}));
        child<QPushButton>(d.screen, "bookButton")->click();
        // Checked straight after the press, with no turn of the event loop between, so the button
        // must be disabled before the request is even sent. The second click then falls on a
        // disabled button and does nothing, which the count of one request confirms.
        QVERIFY(!child<QPushButton>(d.screen, "bookButton")->isEnabled());   // one booking per press
        child<QPushButton>(d.screen, "bookButton")->click();
        QVERIFY(waitUntil([] { return openDialogNamed("alertDialog") != nullptr; }));
        QCOMPARE(d.h.env.server.count("POST", "/online/appointments"), 1);
        const Json body = d.h.env.server.requests("POST", "/online/appointments").first().json();
        // Comparing the text pins the order of the keys as well as their values. The complaint is
        // sent without its outer blanks, and redeem_coins carries the whole balance of 800, not
        // the 500 that the fee would use up.
        QCOMPARE(QString::fromUtf8(json::dump(body)),
                 QString(R"({"doctor_profile_id":"d1","appointment_date":"2026-12-26","appointment_time":"09:30",)"
                         R"("chief_complaint":"Rash on arms","redeem_coins":800})"));
        // Nothing was left to pay, so no payment gateway may have been created on the way to the
        // confirmation.
        QVERIFY(d.h.env.gateways.made.empty());
        QVERIFY(dialogButton("Stay here"));
        // The check and the calendar are symbols beside the texts, not characters in them.
        QVERIFY(openDialogNamed("alertDialog")->findChild<QLabel*>("dialogTitleIcon"));
        QCOMPARE(openDialogNamed("alertDialog")->findChild<QLabel*>("dialogTitle")->text(), QString("Consultation Confirmed!"));
        QVERIFY(!dialogButton("View Consultations")->icon().isNull());
        dialogButton("View Consultations")->click();
        QVERIFY(waitUntil([&] { return d.h.nav().currentPage() != d.screen; }));
    }

    void aBookingAnsweredUnreadablyIsNotOfferedAgain() {
        Detail d;
        d.pickSlot();
        // The status is a success but the body cannot be read, so the server may well have made
        // the booking. Treating this as a plain failure would invite a second press and a second
        // appointment.
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"), FakeReply::raw(200, "<html>Booked</html>", "text/html"));
        child<QPushButton>(d.screen, "bookButton")->click();
        QVERIFY(waitUntil([&] { return !d.screen->isBooking() && !messageBarText(d.screen).isEmpty(); }));
        QCOMPARE(messageBarText(d.screen), QString::fromLatin1(AcceptedReplyError::kText));
        // The day is read again and the slot must be chosen again: one press, one booking.
        QVERIFY(waitUntil([&] { return d.h.env.server.count("GET", "/online/doctors/d1/slots*") == 2 && !d.screen->isLoadingSlots(); }));
        QVERIFY(!d.screen->selectedSlot());
        QVERIFY(!child<QPushButton>(d.screen, "bookButton")->isEnabled());
        // Return is the keyboard's way to book and must obey the same condition as the button.
        // With no slot chosen it must not send a second request.
        QTest::keyClick(d.screen, Qt::Key_Return);
        QCOMPARE(d.h.env.server.count("POST", "/online/appointments"), 1);
        QVERIFY(!openDialogNamed("alertDialog"));
    }

    void aDoctorWithoutAnIdShowsTheDayFailed() {
        Json noId = doctor();
        noId.erase("id");
        // Only the doctor's map lacks the id; the wallet is still answered, so the constructor's
        // wait can end. The page must come to rest in the failed state with a reason, and not
        // claim a day without slots.
        Detail d(noId);
        QVERIFY(waitUntil([&] { return !d.screen->isLoadingSlots(); }));
        QVERIFY(child<QWidget>(d.screen, "slotsFailed")->isVisible());
        QVERIFY(!child<QLabel>(d.screen, "slotsFailedText")->text().isEmpty());
        QVERIFY(!child<QWidget>(d.screen, "noSlots")->isVisible());
    }

    void aFailedSlotLoadIsNotAnEmptyDay() {
        Detail d;
        d.h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"), FakeReply::json(Json{{"detail", "Slots offline"}}, 503));
        d.screen->findChild<QButtonGroup*>()->button(1)->click();
        // The first load was made by Detail, so the chosen day brings the count to 2 and the retry
        // below to 3. Waiting for the count as well as the flag ties the checks to the new request
        // and not to the one before it.
        QVERIFY(waitUntil([&] { return d.h.env.server.count("GET", "/online/doctors/d1/slots*") == 2 && !d.screen->isLoadingSlots(); }));
        QVERIFY(child<QWidget>(d.screen, "slotsFailed")->isVisible());
        QCOMPARE(child<QLabel>(d.screen, "slotsFailedText")->text(), QString("Slots offline"));
        QVERIFY(!child<QWidget>(d.screen, "noSlots")->isVisible());
        d.h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"), FakeReply::json(slots()));
        child<QPushButton>(d.screen, "slotsFailedRetry")->click();
        QVERIFY(waitUntil([&] { return d.h.env.server.count("GET", "/online/doctors/d1/slots*") == 3 && !d.screen->isLoadingSlots(); }));
        QVERIFY(child<QPushButton>(d.screen, "slot_09:30")->isVisible());
    }

    void specialitiesListedAsText() {
        Json listed = doctor();
        // The server may send the specialities as a list as well as a plain text. A list must be
        // joined with commas; a bracket in any label would mean its JSON form had been printed as
        // it stood.
        listed["specializations"] = Json::array({"Dermatology", "Allergy"});
        Detail d(listed);
        bool found = false;
        for (QLabel* label : d.screen->findChildren<QLabel*>()) {
            QVERIFY2(!label->text().contains(QLatin1Char('[')), qPrintable(label->text()));
            found = found || label->text() == QLatin1String("Dermatology, Allergy");
        }
        QVERIFY(found);
    }

    void viewConsultationsLeadsToTheConsultations() {
        ScreenHarness h;
        h.env.clock->current = QDateTime(QDate(2026, 12, 26), QTime(6, 0), Qt::UTC);
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors()));
        h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"), FakeReply::json(slots()));
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(Json::object()));
        h.env.server.on("POST", QStringLiteral("/online/appointments"), FakeReply::json(Json{{"id", "a1"}, {"amount", 0}}));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), "", "all", "All", nullptr));
        int shown = 0;
        // The callback is given to the directory, yet the button that fires it sits in a dialog
        // opened from the doctor's page. The test follows that whole road: open the card, book,
        // choose View Consultations.
        page->setOnViewConsultations([&] { ++shown; });
        QVERIFY(waitUntil([&] { return !page->isLoading(); }));
        Q_EMIT page->cardView()->activated(page->cardView()->model()->index(0, 0));
        QVERIFY(waitUntil([&] { return h.current<DoctorDetailScreen>() && !h.current<DoctorDetailScreen>()->isLoadingSlots(); }));
        child<QPushButton>(h.current<DoctorDetailScreen>(), "slot_09:30")->click();
        child<QPushButton>(h.current<DoctorDetailScreen>(), "bookButton")->click();
        QVERIFY(waitUntil([] { return dialogButton("View Consultations") != nullptr; }));
        dialogButton("View Consultations")->click();
        QVERIFY(waitUntil([&] { return shown == 1; }));
        // The doctor's page has to be gone again, so that the directory is the current page once
        // its callback has run. The count of one shows that the callback is not called a second
        // time on the way back.
        QCOMPARE(h.nav().currentPage(), static_cast<QWidget*>(page));
    }

    void stayHereKeepsThePage() {
        Detail d;
        d.pickSlot();
        // An amount of 0 is enough for the confirmation; the reply says nothing about a payment
        // status.
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"), FakeReply::json(Json{{"id", "a1"}, {"amount", 0}}));
        child<QPushButton>(d.screen, "bookButton")->click();
        QVERIFY(waitUntil([] { return dialogButton("Stay here") != nullptr; }));
        dialogButton("Stay here")->click();
        QVERIFY(waitUntil([] { return openDialogNamed("alertDialog") == nullptr; }));
        QCOMPARE(d.h.nav().currentPage(), static_cast<QWidget*>(d.screen));
        QVERIFY(!d.screen->selectedSlot());   // the slots were loaded again
    }

    void replyWithoutSessionFails_data() {
        QTest::addColumn<Json>("reply");
        // Both replies ask for money without a usable payment session, one leaving it out and the
        // other giving a text where an object is expected. Neither may count as confirmed nor
        // reach a gateway.
        QTest::newRow("money without a session") << Json{{"id", "a1"}, {"amount", 500}, {"payment_status", "pending"}};
        QTest::newRow("a session that is a text") << Json{{"id", "a1"}, {"amount", 500}, {"payment_session", "s1"}};
    }
    void replyWithoutSessionFails() {
        QFETCH(Json, reply);
        Detail d;
        d.pickSlot();
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"), FakeReply::json(reply));
        child<QPushButton>(d.screen, "bookButton")->click();
        // The reply could be read and is refused for what it lacks, so the chosen slot is kept.
        // That differs from the unreadable reply, after which the day is loaded again and the
        // choice is dropped.
        QVERIFY(waitUntil([&] { return !d.screen->isBooking() && !messageBarText(d.screen).isEmpty(); }));
        QCOMPARE(messageBarText(d.screen),
                 QString("Booking failed: Exception: Secure in-app payment session was not returned by the server."));
        QVERIFY(d.h.env.gateways.made.empty());
        QVERIFY(d.screen->selectedSlot());   // the patient can try again
    }

    void refusedBookingNamesTheReason() {
        Detail d;
        d.pickSlot();
        // A refusal with a "detail" is shown in the server's own words, without the "Exception:"
        // that stands before the page's own complaints.
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"), FakeReply::json(Json{{"detail", "Slot already taken"}}, 409));
        child<QPushButton>(d.screen, "bookButton")->click();
        QVERIFY(waitUntil([&] { return messageBarText(d.screen) == "Booking failed: Slot already taken"; }));
    }

    void sessionOpensTheCheckoutAndACloseCancels() {
        Detail d;
        d.pickSlot();
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"),
                          FakeReply::json(Json{{"id", "a1"}, {"amount", 500},
                                               {"payment_session", Json{{"key_id", "rzp_1"}, {"order_id", "order_1"}, {"amount", 50000}}}}));
        d.h.env.server.on("POST", QStringLiteral("/payments/*"), FakeReply::json(Json::object()));
        child<QPushButton>(d.screen, "bookButton")->click();
        QVERIFY(waitUntil([] { return openDialogNamed("secureCheckoutDialog") != nullptr; }));
        // While the checkout is open the booking still belongs to the chosen day and slot. Letting
        // the day change would reload the slots beneath it.
        QVERIFY(!d.screen->findChild<QButtonGroup*>()->button(1)->isEnabled());   // days wait for the booking
        openDialogNamed("secureCheckoutDialog")->findChild<QToolButton*>("checkoutCloseButton")->click();
        QVERIFY(waitUntil([&] { return !d.screen->isBooking(); }));
        QCOMPARE(messageBarText(d.screen), QString("Payment cancelled. The appointment was not confirmed."));
        QVERIFY(!openDialogNamed("alertDialog"));
    }

    // The checkout's gateway answers: a success confirms the booking; a cancel or a failure
    // leaves the checkout choosing, and closing it then gives the page back with its button.
    void gatewayRepliesEndTheBooking_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("dialogMessage");
        QTest::addColumn<QString>("pageMessage");
        // The success row leaves both messages empty because that branch returns before either is
        // compared. In the other two rows the page's message is the same, as it reports the
        // closing of the checkout and not what the gateway said.
        QTest::newRow("success: confirmed") << "success" << QString() << QString();
        QTest::newRow("cancel, then close") << "cancel" << QString()
                                            << "Payment cancelled. The appointment was not confirmed.";
        QTest::newRow("failure, then close") << "fail" << "Your card was declined."
                                             << "Payment cancelled. The appointment was not confirmed.";
    }
    void gatewayRepliesEndTheBooking() {
        QFETCH(QString, event);
        QFETCH(QString, dialogMessage);
        QFETCH(QString, pageMessage);
        Detail d;
        d.pickSlot();
        // The session of a booking for 500: amount_paise is the same sum in hundredths, 50000. The
        // verification and failure parts name the addresses and bodies for reporting the outcome,
        // and their paths match the replies registered below.
        Json session = Json::parse(R"({"key_id":"rzp_test_1","order_id":"order_A","amount_paise":50000,"checkout_token":"tok_1",
                                       "verification":{"url":"/payments/verify","body":{"order_ref":"R1"}},
                                       "failure":{"url":"/payments/failed","body":{"order_ref":"R1"}}})");
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"),
                          FakeReply::json(Json{{"id", "a1"}, {"amount", 500}, {"payment_session", session}}));
        d.h.env.server.on("POST", QStringLiteral("/payments/verify"), FakeReply::json(Json::object()));
        d.h.env.server.on("POST", QStringLiteral("/payments/failed"), FakeReply::json(Json::object()));
        // The status agrees with the row under test, so a checkout that asks the server about the
        // payment is not told something different from the gateway's answer.
        d.h.env.server.on("GET", QStringLiteral("/payments/status*"), FakeReply::json(Json{{"paid", event == "success"}}));
        auto* book = child<QPushButton>(d.screen, "bookButton");
        book->click();
        QVERIFY(waitUntil([] { return openDialogNamed("secureCheckoutDialog") != nullptr; }));
        // A QPointer turns null when the dialog is deleted, so the waits further down can ask
        // about a checkout that may already be gone.
        QPointer<QDialog> checkout = openDialogNamed("secureCheckoutDialog");
        child<QPushButton>(checkout, "checkoutPayButton")->click();
        // The gateway is created in answer to the Pay button, and its answer may only be given
        // once it has been opened. Calling succeed or fail earlier would act on a null pointer or
        // on a payment not yet begun.
        QVERIFY(waitUntil([&] { return d.h.env.gateways.last() && !d.h.env.gateways.last()->opened.empty(); }));
        QVERIFY(!book->isEnabled());
        FakeGatewayCheckout* gateway = d.h.env.gateways.last();
        if (event == "success") {
            gateway->succeed(GatewayEvents::Success{QStringLiteral("pay_1"), QStringLiteral("order_A"), QStringLiteral("sig_1"), {}});
            QVERIFY(waitUntil([] { return openDialogNamed("alertDialog") != nullptr; }, 10000));
            QCOMPARE(d.h.env.server.count("POST", "/payments/verify"), 1);
            QCOMPARE(d.h.env.gateways.made.size(), size_t(1));
            dialogButton("Stay here")->click();
            QVERIFY(waitUntil([&] { return !d.screen->isBooking(); }));
            return;
        }
        // The cancel carries a message of its own, but the dialog must stay silent about it. The
        // failure has no message at all, only a description in its details, and that is the text
        // the dialog has to show.
        if (event == "cancel") gateway->fail(GatewayEvents::Error{GatewayEvents::kCancelled, QStringLiteral("Payment cancelled"), {}});
        else gateway->fail(GatewayEvents::Error{GatewayEvents::kPaymentFailed, std::nullopt, {{"description", "Your card was declined."}}});
        // Back to choosing: the close button answers again and the dialog says what happened.
        auto* close = child<QToolButton>(checkout, "checkoutCloseButton");
        // The dialog is tested first because the close button belongs to it and would be a
        // dangling pointer once the dialog was deleted.
        QVERIFY(waitUntil([&] { return checkout && close->isEnabled(); }));
        QVERIFY(d.screen->isBooking());
        auto* message = child<QLabel>(checkout, "checkoutMessageText");
        // A hidden label counts as no message, whatever text it still holds, so the cancel row
        // compares an empty string with an empty string.
        QCOMPARE(message->isVisibleTo(checkout) ? message->text() : QString(), dialogMessage);
        close->click();
        QVERIFY(waitUntil([&] { return !checkout || !checkout->isVisible(); }));
        QVERIFY(waitUntil([&] { return !d.screen->isBooking(); }));
        QCOMPARE(messageBarText(d.screen), pageMessage);
        QVERIFY(book->isEnabled());
        QVERIFY(d.screen->selectedSlot());   // the patient can book again
        QVERIFY(!openDialogNamed("alertDialog"));
        // The gateway's refusal and the closing of the checkout must not create a second
        // appointment; the one request is the press at the start.
        QCOMPARE(d.h.env.server.count("POST", "/online/appointments"), 1);
    }

    void returnBooksWhenTheButtonIsEnabled() {
        Detail d;
        d.pickSlot();
        d.h.env.server.on("POST", QStringLiteral("/online/appointments"), FakeReply::json(Json{{"id", "a1"}, {"amount", 0}}));
        // The key goes to the page itself and not to the button, so booking with Return does not
        // depend on where the focus is.
        QTest::keyClick(d.screen, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return d.h.env.server.count("POST", "/online/appointments") == 1; }));
        QVERIFY(waitUntil([] { return dialogButton("Stay here") != nullptr; }));
        dialogButton("Stay here")->click();
    }

    // The arrows move the focus along the day tiles and the slot chips (a booked chip is passed
    // over, the ends stay put), and Return or Space chooses the focused one.
    void arrowKeysMoveBetweenTilesAndChips() {
        Detail d;
        QWidget* window = d.screen->window();
        window->activateWindow();
        // hasFocus() is true only in the active window, so all the focus checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* day0 = child<QPushButton>(d.screen, "day0");
        day0->setFocus(Qt::TabFocusReason);
        QVERIFY(day0->hasFocus());
        QTest::keyClick(day0, Qt::Key_Left);
        // Left on the first tile stays where it is and does not wrap round to the last one.
        QVERIFY(day0->hasFocus());
        QTest::keyClick(day0, Qt::Key_Right);
        auto* day1 = child<QPushButton>(d.screen, "day1");
        QVERIFY(day1->hasFocus());
        QTest::keyClick(day1, Qt::Key_Right);
        auto* day2 = child<QPushButton>(d.screen, "day2");
        QVERIFY(day2->hasFocus());
        QTest::keyClick(day2, Qt::Key_Left);
        QVERIFY(day1->hasFocus());
        QCOMPARE(d.h.env.server.count("GET", "/online/doctors/d1/slots*"), 1);   // moving chooses nothing
        QTest::keyClick(day1, Qt::Key_Return);
        QVERIFY(day1->isChecked());
        QVERIFY(waitUntil([&] { return !d.screen->isLoadingSlots() && d.h.env.server.count("GET", "/online/doctors/d1/slots*") == 2; }));
        QVERIFY(d.h.env.server.requests("GET", "/online/doctors/d1/slots*").last().target.endsWith("2026-12-27"));

        // Registered only after day 1 has loaded, so these slots belong to the day chosen next.
        // The booked slot stands between two free ones, which lets a single key press show whether
        // it is skipped.
        d.h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"),
                          FakeReply::json(Json{{"slots", Json::array({Json{{"time", "09:00"}}, Json{{"time", "09:30"}, {"booked", true}},
                                                                      Json{{"time", "10:00"}}})}}));
        QTest::keyClick(day1, Qt::Key_Right);
        QTest::keyClick(day2, Qt::Key_Space);
        // No earlier reply held 10:00, so finding its chip proves that the new day's slots are in
        // place. A 09:30 chip would prove nothing, since the days before had one too.
        QVERIFY(waitUntil([&] { return !d.screen->isLoadingSlots() && d.screen->findChild<QPushButton*>("slot_10:00"); }));
        auto* first = child<QPushButton>(d.screen, "slot_09:00");
        auto* last = child<QPushButton>(d.screen, "slot_10:00");
        QVERIFY(waitUntil([&] { return last->isVisible(); }));   // new chips are shown by the layout's next pass
        first->setFocus(Qt::TabFocusReason);
        QVERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Right);
        QVERIFY(last->hasFocus());   // the booked chip between is passed over
        QTest::keyClick(last, Qt::Key_Right);
        QVERIFY(last->hasFocus());
        QVERIFY(!d.screen->selectedSlot());
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(d.screen->selectedSlot().value_or(QString()), QString("10:00"));
        QCOMPARE(d.h.env.server.count("POST", "/online/appointments"), 0);   // Return on a chip chooses, never books
        QTest::keyClick(last, Qt::Key_Left);
        QVERIFY(first->hasFocus());
    }

private:
    // Gives tests that use Detail the harness under the short name. In tests that declare a local
    // h, the local hides this function.
    static ScreenHarness& h(Detail& d) { return d.h; }
};

// QTEST_MAIN supplies main() with the application object that widgets need and runs the class's
// slots. Because the Q_OBJECT class is defined in this source file, its generated moc code has to
// be included after it, or the class would not link.
QTEST_MAIN(DoctorBookingScreensTest)
#include "doctor_booking_screens_test.moc"
