// The patient's consultations page against the loopback fake server: the tab split and the card's
// status lines, the card's actions, the ready banner, joining and the room, the activation reload,
// the poll, failed and stale loads, the details sheet, and the reports shared with the doctor.

#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/consultations/consultation_documents.h"
#include "features/patient_portal/consultations/consultation_records.h"
#include "features/patient_portal/consultations/consultations_page.h"
#include "core/widgets/link_fallback.h"
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Drives the consultations page, its reports dialog and the call room through real widgets, with
// the network, clock, file picker, browser and clipboard replaced by TestServices fakes. Page
// tests build a PageHarness, which starts the first load, then wait for settled() before acting,
// since replies arrive through the event loop. Replies are registered on the fake server before
// the action that needs them, and results are read back from the page's lists, the message bar and
// the requests the server recorded. Rules that need no page, such as card items, details, doctor
// names and content types, are called directly as functions in pc.
Q_DECLARE_METATYPE(Json)

namespace pc = patient_consultations;

namespace {

// Used both to register replies and to count loads, so the two can't drift apart.
const QString kList = QStringLiteral("/online/patient/appointments");

// 2026-12-17 at 14:30 in the platform's day (UTC+05:30).
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);

// Builds a record dated three days after kNow, so it is upcoming by date unless a test says
// otherwise. Keys in extra are added or replace the defaults: passing {"date", "2026-12-16"} moves
// it to the day before kNow and keeps the 10:30 time. It sets no status or payment_status, so a
// test that depends on either must pass it.
Json consultation(const char* id, Json extra = Json::object()) {
    Json a = {{"id", id}, {"date", "2026-12-20"}, {"time", "10:30"}, {"doctor_name", "Meera Iyer"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) a[it.key()] = it.value();
    return a;
}

// Owns one signed-in page with its own services. env is declared before navigator, so it is built
// first and destroyed last, and the services outlive the widgets that use them. The order in the
// constructor matters too: the user, the clock, the timer scale and the list reply are in place
// before the page exists, and setActive(true) comes last because it starts the first load.
struct PageHarness {
    explicit PageHarness(Json list, double intervalScale = 1.0) {
        env.signInAs(fixtures::patient());
        env.clock->current = kNow;
        env.services().get<TimerIntervals>().setScale(intervalScale);
        env.server.on("GET", kList, FakeReply::json(list));
        navigator.resize(1280, 800);
        page = new ConsultationsPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.show();
        page->setActive(true);
    }
    // Checks the request count as well as the flag, so a page that has not sent its first request
    // yet does not pass as finished.
    bool settled() const { return !page->isLoading() && env.server.count("GET", kList) > 0; }
    // Counts from the start of the test, including the harness's own first load. Tests therefore
    // take a reading before acting and compare the difference.
    int loads() const { return env.server.count("GET", kList); }
    QString message() const { return messageBarText(page); }
    TestServices env;
    Navigator navigator;
    ConsultationsPage* page = nullptr;
};

QStringList ids(const std::vector<Json>& rows) {
    QStringList out;
    for (const Json& r : rows) out << json::str(r, "id");
    return out;
}

// Flattens card items to strings so that a whole card can be compared in one go. A badge gets "
// [badge]", a disabled button " [off]", and other kinds stay bare, so a button that wrongly turns
// into a badge with the same text still fails the comparison.
QStringList texts(const QList<pc::CardItem>& items) {
    QStringList out;
    for (const pc::CardItem& i : items) out << i.text + (i.kind == pc::CardItem::Badge ? QStringLiteral(" [badge]") : i.kind == pc::CardItem::DisabledButton ? QStringLiteral(" [off]") : QString());
    return out;
}

// Allocates real content of the given size, so size limits and uploaded bytes can be checked
// against actual data and not just a declared number.
PickedFile fileOf(const QString& name, qint64 size) { return PickedFile{name, QString(), QByteArray(size, 'x')}; }

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows for
// its namesake. Every test builds its own services, so nothing carries over from one to the next.
class ConsultationsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabAndStatusLine_data() {
        // A Json column works only because the type is registered with Q_DECLARE_METATYPE at
        // global scope above; QFETCH needs the same registration to read it back.
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("upcoming");
        QTest::addColumn<QString>("status");
        // Differs from "unpaid, not waiting" only in status: waiting keeps an unpaid record in the
        // upcoming tab, while pending sends it to history. Both show the same line.
        QTest::newRow("waiting but unpaid") << consultation("a", {{"status", "waiting"}, {"payment_status", "pending"}}) << true
                                            << "Payment pending";
        // Being cancelled outweighs being paid, even though the date is still ahead.
        QTest::newRow("paid and cancelled") << consultation("a", {{"status", "cancelled"}, {"payment_status", "paid"}}) << false
                                            << "Consultation closed \u2022 Completed";
        // The status line matches "paid" exactly, so "Paid" reads as pending even on a joinable
        // record that sits in the upcoming tab.
        QTest::newRow("Paid with a capital") << consultation("a", {{"status", "pending"}, {"payment_status", "Paid"}, {"can_join", true}})
                                             << true << "Payment pending";
        // A failed payment puts even a confirmed future consultation in history.
        QTest::newRow("failed") << consultation("a", {{"status", "confirmed"}, {"payment_status", "failed"}}) << false
                                << "Payment failed \u2014 consultation not paid";
        QTest::newRow("unpaid, not waiting") << consultation("a", {{"status", "pending"}, {"payment_status", "pending"}}) << false
                                             << "Payment pending";
        // This row and the next three cover the four combinations of can_join and doctor_started
        // on a paid record. Each combination has its own wording, so neither flag can be ignored
        // when the line is chosen.
        QTest::newRow("doctor started, can join")
            << consultation("a", {{"payment_status", "paid"}, {"can_join", true}, {"doctor_started", true}}) << true
            << "Doctor has started \u2022 Join securely now";
        QTest::newRow("room open") << consultation("a", {{"payment_status", "paid"}, {"can_join", true}}) << true
                                   << "Room open \u2022 You will wait in the secure lobby until your doctor starts";
        QTest::newRow("started, not yet joinable") << consultation("a", {{"payment_status", "paid"}, {"doctor_started", true}}) << true
                                                   << "Doctor has started \u2022 join opens at the scheduled time";
        QTest::newRow("paid, waiting") << consultation("a", {{"payment_status", "paid"}}) << true
                                       << "Payment successful \u2022 Waiting for your doctor";
        // The day before kNow. Payment alone does not keep a record upcoming.
        QTest::newRow("earlier day") << consultation("a", {{"payment_status", "paid"}, {"date", "2026-12-16"}}) << false
                                     << "Consultation closed \u2022 Completed";
        // The date is still 2026-12-20, so only the flag in the record can close this one: it
        // overrides what the date would say.
        QTest::newRow("is_past_scheduled") << consultation("a", {{"payment_status", "paid"}, {"is_past_scheduled", true}}) << false
                                           << "Consultation closed \u2022 Completed";
    }
    void tabAndStatusLine() {
        QFETCH(Json, record);
        QFETCH(bool, upcoming);
        QFETCH(QString, status);
        PageHarness h(Json::array({record}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // Both sizes are checked, so a record that showed up in both tabs, or in neither, would
        // fail.
        QCOMPARE(h.page->upcoming().size(), upcoming ? 1u : 0u);
        QCOMPARE(h.page->history().size(), upcoming ? 0u : 1u);
        // The function takes the tab as an argument, so this checks the text for the tab the
        // record was just seen to land in.
        QCOMPARE(pc::statusLine(record, upcoming), status);
        // The card shows the same line as its row's accessible text.
        ConsultationCardList* list = upcoming ? h.page->upcomingList() : h.page->historyList();
        // Only the end is compared because the accessible text starts with the doctor, as
        // aCardReadsItsDoctorTimeAndStateAndNamesItsActions checks.
        QVERIFY(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().endsWith(status));
    }

    // The cut-off is checked from both sides. The start is 22:30 in the platform's day; at 22:59,
    // 29 minutes later, the record is still upcoming, and at 23:01, 31 minutes later, it is
    // history. The server's reply stays the same, so only the clock moves it. The record also uses
    // the 12-hour form "10:30 PM", unlike the helper's default "10:30".
    void todaysLateEveningConsultationMovesToHistoryHalfAnHourAfterItsStart() {
        const Json late = consultation("late", {{"payment_status", "paid"}, {"date", "2026-12-17"}, {"time", "10:30 PM"}});
        PageHarness h(Json::array({late}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QCOMPARE(ids(h.page->upcoming()), QStringList{"late"});
        h.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(17, 29), Qt::UTC);  // 22:59 there
        // Tabs are worked out when a load lands, so moving the clock has no effect on the lists
        // until the page loads again.
        QVERIFY(runTask(h.page->load(true)).ok());
        QCOMPARE(ids(h.page->upcoming()), QStringList{"late"});
        h.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(17, 31), Qt::UTC);  // 23:01 there
        QVERIFY(runTask(h.page->load(true)).ok());
        QCOMPARE(ids(h.page->history()), QStringList{"late"});
    }

    // The tab is an input here and is not derived from the record, so rows may pair a record with
    // a tab that the page itself would not choose for it.
    void cardActions_data() {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("upcoming");
        QTest::addColumn<QStringList>("items");
        const QString base = QStringLiteral("Doctor Details & Invoice");
        // "Upload reports" appears in the upcoming rows only; the history rows below keep "View
        // reports" but drop uploading.
        QTest::newRow("joinable") << consultation("a", {{"payment_status", "paid"}, {"can_join", true}}) << true
                                  << QStringList{base, "Upload reports", "View reports", "Join now"};
        // The join button stays on the card but disabled, with the reason in its label, so the
        // patient can see that joining will become possible.
        QTest::newRow("paid, not yet") << consultation("a", {{"payment_status", "paid"}}) << true
                                       << QStringList{base, "Upload reports", "View reports", "Join (Opens 5 mins before) [off]"};
        QTest::newRow("failed, upcoming") << consultation("a", {{"payment_status", "failed"}}) << true
                                          << QStringList{base, "Upload reports", "View reports", "Payment failed [badge]"};
        // can_join is set, yet the card shows a badge in place of a join button: an unpaid record
        // can't be joined from its card.
        QTest::newRow("pending, upcoming") << consultation("a", {{"payment_status", "pending"}, {"can_join", true}}) << true
                                           << QStringList{base, "Upload reports", "View reports", "Payment pending [badge]"};
        // has_prescription brings both "Prescription" and "Download PDF". The amount gets two
        // decimals, so 350.5 is shown as 350.50.
        QTest::newRow("history with a prescription to order")
            << consultation("a", {{"payment_status", "paid"}, {"has_prescription", true}, {"medicine_purchase_mode", "ship"},
                                  {"medicine_total_payable", 350.5}})
            << false << QStringList{base, "View reports", "Prescription", "Download PDF", "Order Medicines \u20B9350.50"};
        // prescription_pdf alone is enough for the two prescription buttons. With the medicines
        // paid for, the tracking number turns the order button into a "Shipped" badge.
        QTest::newRow("shipped") << consultation("a", {{"payment_status", "paid"}, {"prescription_pdf", "/x.pdf"}, {"medicine_purchase_mode", "ship"},
                                                       {"medicine_payment_status", "paid"}, {"tracking_number", "TRK9"}})
                                 << false << QStringList{base, "View reports", "Prescription", "Download PDF", "Shipped (TRK9) [badge]"};
        // Paid medicines without a tracking number count as still being dispensed. No prescription
        // field is set, so the prescription buttons are absent as well.
        QTest::newRow("ordered, not shipped") << consultation("a", {{"medicine_total_payable", 200}, {"medicine_payment_status", "paid"}})
                                              << false << QStringList{base, "View reports", "Medicines Ordered \u2022 Dispensing [badge]"};
        // A total of 0 means there is no price to pay yet, so no order button is offered even
        // though the mode is "ship".
        QTest::newRow("delivery without a quote") << consultation("a", {{"medicine_purchase_mode", "ship"}, {"medicine_total_payable", 0}})
                                                  << false << QStringList{base, "View reports"};
    }
    void cardActions() {
        QFETCH(Json, record);
        QFETCH(bool, upcoming);
        QFETCH(QStringList, items);
        QCOMPARE(texts(pc::cardItems(record, upcoming)), items);
    }

    // The cards are model rows and not widgets, so a screen reader depends on these two roles. The
    // title is put before the name but the name's letter case is left as the server sent it. The
    // actions are read in the order in which they appear on the card.
    void aCardReadsItsDoctorTimeAndStateAndNamesItsActions() {
        ConsultationCardModel model(true);
        model.setRows({consultation("a", {{"doctor_name", "meera iyer"}, {"payment_status", "paid"}, {"can_join", true}})});
        const QModelIndex card = model.index(0, 0);
        const QString name = model.data(card, Qt::AccessibleTextRole).toString();
        QVERIFY2(name.startsWith(QStringLiteral("Dr. meera iyer, ")), qPrintable(name));
        QCOMPARE(model.data(card, Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("Actions: Doctor Details & Invoice, Upload reports, View reports, Join now"));
    }

    // The third argument marks a running checkout. The button keeps its label and its place and is
    // only disabled, so the card doesn't change shape while the payment is open.
    void orderMedicinesIsOffWhileItsCheckoutRuns() {
        const Json record = consultation("a", {{"payment_status", "paid"}, {"medicine_purchase_mode", "ship"},
                                               {"prescription_id", "rx1"}, {"medicine_total_payable", 350.5}});
        QCOMPARE(texts(pc::cardItems(record, false, true)).last(), QStringLiteral("Order Medicines \u20B9350.50 [off]"));
        QCOMPARE(texts(pc::cardItems(record, false, false)).last(), QStringLiteral("Order Medicines \u20B9350.50"));
    }

    void clickingJoinOnACardJoinsThatConsultation() {
        PageHarness h(Json::array({consultation("c1", {{"payment_status", "paid"}, {"can_join", true}})}));
        h.env.server.on("POST", QStringLiteral("/online/appointments/c1/join"), FakeReply::json({{"join_url", "https://meet.example.org/c1"}}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        ConsultationCardList* list = h.page->upcomingList();
        const QModelIndex index = list->model()->index(0, 0);
        // The delegate paints the card's buttons, so there is no child widget to click. The test
        // asks the delegate where it places Join for this row and clicks that spot on the
        // viewport, which ties the painted position to the position that reacts.
        const QRect button = list->cardDelegate()->itemRect(list->visualRect(index), index, pc::Action::Join);
        // An action missing from the card must stop the test here, as the centre of an empty
        // rectangle is no meaningful place to click.
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        QVERIFY(waitUntil([&] { return qobject_cast<PatientConsultationRoomScreen*>(h.navigator.currentPage()); }));
    }

    // Three joinable records: p0 is passed over because its payment status is in capitals, r1 is
    // the first that qualifies, and r2 must not be joined. Only r1 has a join reply registered.
    // The test then follows the patient into the room and back out, where the page refreshes its
    // lists.
    void bannerJoinsTheFirstReadyConsultationAndTheRoomReloadsSilently() {
        PageHarness h(Json::array({consultation("p0", {{"payment_status", "PAID"}, {"status", "confirmed"}, {"can_join", true}}),
                                   consultation("r1", {{"payment_status", "paid"}, {"can_join", true}}),
                                   consultation("r2", {{"payment_status", "paid"}, {"can_join", true}})}));
        h.env.server.on("POST", QStringLiteral("/online/appointments/r1/join"),
                        FakeReply::json({{"join_url", "https://meet.example.org/r1"}, {"doctor_name", "Meera Iyer"}}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QVERIFY(h.page->banner()->isVisible());
        QTest::mouseClick(h.page->bannerJoin(), Qt::LeftButton);
        PatientConsultationRoomScreen* room = nullptr;
        QVERIFY(waitUntil([&] { return (room = qobject_cast<PatientConsultationRoomScreen*>(h.navigator.currentPage())); }));
        QCOMPARE(room->title(), QStringLiteral("Dr. Meera Iyer"));
        // The link is opened while the room is connecting, so the list of opened addresses is read
        // only after that has ended.
        QVERIFY(waitUntil([&] { return !room->isConnecting(); }));
        QCOMPARE(h.env.urls->opened, QList<QUrl>{QUrl(QStringLiteral("https://meet.example.org/r1"))});
        const int before = h.loads();
        // Leaving waits for an answer in a dialog, and the test itself has to give that answer.
        // Running it to completion here would wait for a click that comes further down, so it is
        // started and left to run.
        fireAndForget(room->handleLeave());
        QAbstractButton* leave = nullptr;
        QVERIFY(waitUntil([&] { return (leave = dialogButton(QStringLiteral("Leave Call"))); }));
        leave->click();
        // Both must hold: the room is gone and exactly one new list request has reached the
        // server.
        QVERIFY(waitUntil([&] { return h.navigator.currentPage() == h.page && h.loads() == before + 1; }));
        // The reload after the call is silent: the lists the patient returns to are not replaced
        // by a progress display.
        QVERIFY(!h.page->isLoading());
        // The wildcard covers joins for any consultation, so a second join, or one for r2, would
        // be counted here.
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/online/appointments/*")), 1);
    }

    // The record is in the upcoming tab, so the missing banner comes from the exact match on
    // "paid" and not from the record having been sorted into history.
    void bannerIgnoresPaidInCapitals() {
        PageHarness h(Json::array({consultation("p0", {{"payment_status", "PAID"}, {"can_join", true}})}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QCOMPARE(h.page->upcoming().size(), 1u);
        QVERIFY(!h.page->banner()->isVisible());
    }

    void joinWithoutALinkSaysSoAndOpensNoRoom() {
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}, {"can_join", true}})}));
        h.env.server.on("POST", QStringLiteral("/online/appointments/r1/join"), FakeReply::json({{"doctor_name", "X"}}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // The task still ends without an error: join reports the missing link in the message bar
        // and does not pass the failure on to its caller.
        QVERIFY(runTask(h.page->join(QStringLiteral("r1"))).ok());
        QCOMPARE(h.message(), QStringLiteral("Exception: Meeting session could not be opened."));
        QCOMPARE(h.navigator.currentPage(), h.page);
        QVERIFY(h.env.urls->opened.isEmpty());
    }

    void activationReloadShowsProgressAndThePollDoesNot() {
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}})}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        const int before = h.loads();
        // Deactivating must not cause a load of its own. A request sent late would still show up
        // below, where the count has to be exactly one more than before.
        h.page->setActive(false);
        QCOMPARE(h.loads(), before);
        h.page->setActive(true);
        // Checked without waiting: the flag is set as soon as the page is activated, before the
        // reply can arrive.
        QVERIFY(h.page->isLoading());
        QVERIFY(waitUntil([&] { return !h.page->isLoading() && h.loads() == before + 1; }));
        fireAndForget(h.page->load(true));  // what a tick runs
        QVERIFY(!h.page->isLoading());
        QVERIFY(waitUntil([&] { return h.loads() == before + 2; }));
    }

    // At a scale of 0.001 the timer runs every 15 ms, which corresponds to 15 seconds at scale 1.
    // The page is both inactive and hidden when the count starts, so the loads that follow come
    // from the timer.
    void pollRunsOnTheScaledIntervalEvenWhileHidden() {
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}})}), 0.001);
        QCOMPARE(h.page->pollTimer()->interval(), 15);
        QVERIFY(waitUntil([&] { return h.settled(); }));
        h.page->setActive(false);
        h.page->hide();
        const int before = h.loads();
        // Waiting for three more loads shows that the timer repeats; a single one could be a
        // request already under way when the page was hidden.
        QVERIFY(waitUntil([&] { return h.loads() >= before + 3; }));
        QVERIFY(!h.page->isLoading());
    }

    void failedOrMalformedPollKeepsTheLists_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::newRow("server error") << 500 << Json{{"detail", "Database unavailable"}};
        // The request succeeds but the body is an object, so checking the HTTP status alone would
        // let it through and empty the lists.
        QTest::newRow("a map, not a list") << 200 << Json{{"items", Json::array()}};
    }
    void failedOrMalformedPollKeepsTheLists() {
        QFETCH(int, status);
        QFETCH(Json, body);
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}, {"can_join", true}}),
                                   consultation("h1", {{"status", "completed"}})}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        h.env.server.on("GET", kList, FakeReply::json(body, status));
        // A silent load swallows its failure: the task ends without an error, the message bar
        // stays empty, and the lists and the banner keep what the last good load gave them.
        QVERIFY(runTask(h.page->load(true)).ok());
        QCOMPARE(ids(h.page->upcoming()), QStringList{"r1"});
        QCOMPARE(ids(h.page->history()), QStringList{"h1"});
        QVERIFY(h.page->banner()->isVisible());
        QVERIFY(h.message().isEmpty());
    }

    // Two loads overlap and their replies arrive in the opposite order. The first is answered with
    // "old" after 300 ms, the second at once with "new". When the late reply finally comes in, it
    // must not overwrite the newer list.
    void replyOfAnEarlierLoadIsDroppedOnceALaterOneLanded() {
        PageHarness h(Json::array());
        QVERIFY(waitUntil([&] { return h.settled(); }));
        FakeReply slow = FakeReply::json(Json::array({consultation("old", {{"payment_status", "paid"}})}));
        slow.delayMs = 300;
        // Queued replies are used in order, ahead of the standing reply set with on(): the first
        // load gets the slow one and the second load the quick one.
        h.env.server.enqueue("GET", kList, slow);
        h.env.server.enqueue("GET", kList, FakeReply::json(Json::array({consultation("new", {{"payment_status", "paid"}})})));
        const int listLoads = h.env.server.count("GET", kList);
        bool firstDone = false;
        // The lambda takes its values as parameters and captures nothing. The lambda object is a
        // temporary that is gone after this statement, while the coroutine is still suspended;
        // parameters are copied into the coroutine's frame, whereas captures would be left
        // dangling.
        fireAndForget([](ConsultationsPage* p, bool* done) -> QCoro::Task<void> {
            co_await p->load(true);
            *done = true;
        }(h.page, &firstDone));
        // The first request must have reached the server before the second is sent. Otherwise the
        // second could take the slow reply and the overlap under test would not happen.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kList) == listLoads + 1; }));
        QVERIFY(runTask(h.page->load(true)).ok());
        QCOMPARE(ids(h.page->upcoming()), QStringList{"new"});
        // Only after the first load has finished does the last comparison mean anything; before
        // that, the late reply would simply not have arrived.
        QVERIFY(waitUntil([&] { return firstDone; }));
        QCOMPARE(ids(h.page->upcoming()), QStringList{"new"});
    }

    // The harness starts the first load in its constructor, before the 503 is registered. It is
    // therefore given an object as its body from the outset, so whichever of the two replies
    // answers, the page does not receive a list.
    void failedFirstLoadSaysSoWithARetry() {
        PageHarness h(Json{{"detail", "Service unavailable"}});
        h.env.server.on("GET", kList, FakeReply::json({{"detail", "Service unavailable"}}, 503));
        QVERIFY(waitUntil([&] { return !h.page->isLoading(); }));
        auto* failure = h.page->findChild<QWidget*>(QStringLiteral("consultationsFailure"));
        QVERIFY(waitUntil([&] { return failure && failure->isVisible(); }));
    }

    // A field the record lacks is shown as a dash and not left blank or filled with a guess. The
    // first half checks the text values without a page, the second that the sheet's labels carry
    // them.
    void detailsSheetShowsOnlyWhatTheRecordHolds() {
        const Json bare = consultation("b1", {{"payment_status", "pending"}, {"status", "waiting"}});
        const pc::Details d = pc::details(bare);
        QCOMPARE(d.degrees, QStringLiteral("\u2014"));
        QCOMPARE(d.specialityLine, QStringLiteral("\u2014"));
        QCOMPARE(d.clinic, QStringLiteral("\u2014"));
        QCOMPARE(d.fee, QStringLiteral("\u2014"));
        QCOMPARE(d.payment, QStringLiteral("Payment pending"));
        QCOMPARE(d.schedule, QStringLiteral("2026-12-20 at 10:30"));
        const pc::Details full = pc::details(consultation("f1", {{"payment_status", "paid"}, {"doctor_degrees", "BHMS"},
                                                                 {"doctor_specialization", "Skin"}, {"doctor_experience_years", 12},
                                                                 {"clinic_name", "Rao Clinic"}, {"consultation_fee", 400}}));
        QCOMPARE(full.specialityLine, QStringLiteral("Skin \u2022 12 yrs exp"));
        // A whole fee has no decimals here, unlike the medicine price on the card, which is
        // written with two.
        QCOMPARE(full.fee, QStringLiteral("\u20B9400"));
        QCOMPARE(full.payment, QStringLiteral("Paid"));

        PageHarness h(Json::array({bare}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        // Started without waiting for it to end, so the sheet can be inspected while it is open.
        // It is looked up from the navigator's window because it need not be a child of the page.
        fireAndForget(h.page->showDetails(bare));
        QLabel* payment = nullptr;
        QVERIFY(waitUntil([&] { return (payment = h.navigator.window()->findChild<QLabel*>(QStringLiteral("detailsPayment"))); }));
        QCOMPARE(payment->text(), QStringLiteral("Payment pending"));
        QCOMPARE(h.navigator.window()->findChild<QLabel*>(QStringLiteral("detailsClinic"))->text(), QStringLiteral("\u2014"));
    }

    void doctorNames_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Meera Iyer" << "Dr. Meera Iyer";
        // The existing title is removed together with both spaces after it, and one uniform "Dr. "
        // is put in front, so the result has neither a double title nor a double space.
        QTest::newRow("dr.") << "dr.  Meera" << "Dr. Meera";
        // Once the title is removed nothing is left, so the word "Doctor" stands in for the name.
        QTest::newRow("Dr alone") << "Dr" << "Dr. Doctor";
        // The title is recognised only as a whole word; a name that merely starts with "Dr" stays
        // intact.
        QTest::newRow("drew") << "Drew Lane" << "Dr. Drew Lane";
        QTest::newRow("empty") << "" << "Doctor";
    }
    void doctorNames() {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        // The empty row is passed as a null Json, as for a record without a name, and not as an
        // empty string. That case yields plain "Doctor" with no title in front.
        QCOMPARE(pc::cleanDocName(raw.isEmpty() ? Json() : Json(json::toStd(raw))), shown);
    }

    // ---- reports

    void reportsDialogListsViewsAndDownloadsThroughTheOpener() {
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}})}));
        h.env.server.on("GET", QStringLiteral("/online/appointments/r1/documents"),
                        FakeReply::json(Json::array({{{"id", "d1"}, {"filename", "../../evil name.pdf"}, {"url", "/files/d1"}},
                                                     {{"id", "d2"}, {"url", "/files/d2"}, {"download_url", "/files/d2?dl=1"}}})));
        h.env.server.on("GET", QStringLiteral("/files/d1"), FakeReply::raw(200, "%PDF-1.4 report", "application/pdf"));
        h.env.server.on("GET", QStringLiteral("/files/d2"), FakeReply::raw(200, "\x89PNG\r\n\x1a\nxx", "image/png"));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        fireAndForget(h.page->viewReports(QStringLiteral("r1")));
        ConsultationDocumentsDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = qobject_cast<ConsultationDocumentsDialog*>(openDialogNamed(QStringLiteral("consultationDocumentsDialog")))); }));
        QCOMPARE(dialog->list()->count(), 2);
        // A document without a filename gets this general name, which is also suggested when it is
        // saved further down.
        QCOMPARE(pc::documentName(dialog->documents()[1]), QStringLiteral("Report Document"));
        QVERIFY(dialog->list()->itemWidget(dialog->list()->item(0))->findChild<QLabel*>(QStringLiteral("pdfIcon")));

        QVERIFY(runTask(dialog->viewDoc(dialog->documents()[0])).ok());
        QCOMPARE(h.env.localFiles->opened.size(), 1);
        const QString path = h.env.localFiles->opened[0].path;
        QVERIFY(path.endsWith(QLatin1String(".pdf")));
        // The name sent by the server contains "../", so it must not become part of the local
        // path; only the .pdf ending is expected.
        QVERIFY(!path.contains(QLatin1String("evil")));
        QCOMPARE(h.env.localFiles->opened[0].bytes, QByteArray("%PDF-1.4 report"));
        // The file address needs the patient's sign-in as well, so the token has to go along with
        // the file request and not just with the API calls.
        QVERIFY(h.env.server.requests("GET", QStringLiteral("/files/d1")).first().header("authorization").startsWith("Bearer "));

        // Answers the save question with no path. The test can still check which address was
        // fetched and which name was suggested, without a file being written.
        h.env.files->savePath = std::nullopt;
        QVERIFY(runTask(dialog->downloadDoc(dialog->documents()[1])).ok());
        // The dl parameter occurs only in download_url, so it shows that the download did not fall
        // back to url.
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/files/d2")).last().query.queryItemValue(QStringLiteral("dl")), QStringLiteral("1"));
        QCOMPARE(h.env.files->saveRequests.last().suggestedName, QStringLiteral("Report Document"));
        dialog->reject();
    }

    // A refused list leaves the patient on the page with the server's own reason in the message;
    // an empty dialog would look as if there were no reports. The list of consultations is empty
    // here because viewReports works from the id alone.
    void reportsThatCannotBeLoadedOpenNoDialog() {
        PageHarness h(Json::array());
        h.env.server.on("GET", QStringLiteral("/online/appointments/r1/documents"), FakeReply::json({{"detail", "Not allowed"}}, 403));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QVERIFY(runTask(h.page->viewReports(QStringLiteral("r1"))).ok());
        QCOMPARE(h.message(), QStringLiteral("Could not load reports: Not allowed"));
        QVERIFY(!openDialogNamed(QStringLiteral("consultationDocumentsDialog")));
    }

    // The limit is inclusive: a file one byte over it is skipped, one of exactly kMaxReportBytes
    // is sent. A skipped file doesn't stop the others, and the final message counts only what was
    // uploaded, 2 of the 3 picked.
    void uploadSkipsTheFileOverTheLimitAndCountsTheRest() {
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}})}));
        const QString docs = QStringLiteral("/online/appointments/r1/documents");
        h.env.server.on("GET", docs, FakeReply::json(Json::array()));
        FakeReply slow = FakeReply::json({{"ok", true}});
        // Keeps the upload running long enough for the button's busy state and the skip message to
        // be seen before the final message replaces it.
        slow.delayMs = 150;
        h.env.server.on("POST", docs, slow);
        QVERIFY(waitUntil([&] { return h.settled(); }));
        int changed = 0;
        // The dialog is a local object with the page as its parent. Being declared after the
        // harness, it is destroyed first and removes itself from the page; in the other order the
        // page would delete an object on the stack. The counter comes before the dialog because
        // the callback refers to it.
        ConsultationDocumentsDialog dialog(h.env.services(), QStringLiteral("r1"), {}, [&] { ++changed; }, h.page);
        dialog.show();
        h.env.files->picks.push_back({fileOf(QStringLiteral("scan.PNG"), pc::kMaxReportBytes + 1),
                                      fileOf(QStringLiteral("blood.pdf"), pc::kMaxReportBytes),
                                      fileOf(QStringLiteral("photo.jpeg"), 10)});
        fireAndForget(dialog.uploadNewFiles());
        QVERIFY(waitUntil([&] { return dialog.isUploading(); }));
        QCOMPARE(dialog.uploadButton()->text(), QStringLiteral("Uploading..."));
        QVERIFY(!dialog.uploadButton()->isEnabled());
        // The message bar belongs to the dialog here, not to the page, so it is looked up from the
        // dialog.
        QCOMPARE(MessageBar::current(&dialog)->text(), QStringLiteral("scan.PNG is larger than 10 MB and was skipped."));
        QCOMPARE(h.env.files->pickRequests.last().extensions, (QStringList{"pdf", "jpg", "jpeg", "png"}));
        QVERIFY(h.env.files->pickRequests.last().multiple);
        // Allows more time than the usual wait, because one body is as large as the limit permits
        // and each reply is delayed by 150 ms.
        QVERIFY(waitUntil([&] { return !dialog.isUploading(); }, 8000));
        // The callback runs once for the whole batch, not once per file, so the caller doesn't
        // refresh in the middle of the run.
        QVERIFY(waitUntil([&] { return changed == 1; }));
        QCOMPARE(MessageBar::current(&dialog)->text(), QStringLiteral("2 reports uploaded for your doctor."));
        const QList<RecordedRequest> sent = h.env.server.requests("POST", docs);
        // Requests are recorded in the order received, which here follows the order of the picks
        // with the oversized file left out.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].parts.first().fileName, QByteArray("blood.pdf"));
        QCOMPARE(sent[0].parts.first().data.size(), pc::kMaxReportBytes);
        QCOMPARE(sent[1].parts.first().name, QByteArray("file"));
        QCOMPARE(dialog.uploadButton()->text(), QStringLiteral("Upload Reports (PDF / Image)"));
    }

    // The first of two files is refused, so the second must not be sent: one POST in total.
    // Nothing was stored, so the callback isn't called and the list isn't fetched again, and the
    // dialog leaves its busy state so the patient can retry.
    void failedUploadStopsTheRun() {
        PageHarness h(Json::array());
        const QString docs = QStringLiteral("/online/appointments/r1/documents");
        h.env.server.on("GET", docs, FakeReply::json(Json::array()));
        h.env.server.on("POST", docs, FakeReply::json({{"detail", "Storage is full"}}, 507));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        int changed = 0;
        ConsultationDocumentsDialog dialog(h.env.services(), QStringLiteral("r1"), {}, [&] { ++changed; }, h.page);
        dialog.show();
        h.env.files->picks.push_back({fileOf(QStringLiteral("a.pdf"), 10), fileOf(QStringLiteral("b.pdf"), 10)});
        QVERIFY(runTask(dialog.uploadNewFiles()).ok());
        QCOMPARE(h.env.server.count("POST", docs), 1);
        QCOMPARE(MessageBar::current(&dialog)->text(), QStringLiteral("Upload failed: Storage is full"));
        QCOMPARE(changed, 0);
        QCOMPARE(h.env.server.count("GET", docs), 0);
        QVERIFY(!dialog.isUploading());
    }

    // The same document is removed twice: first the question is answered with Cancel, then with
    // "Remove File". Only the second answer may reach the server, tell the caller and take the
    // document off the list.
    void removalAsksFirst() {
        PageHarness h(Json::array());
        const QString docs = QStringLiteral("/online/appointments/r1/documents");
        const Json doc = {{"id", "d1"}, {"filename", "blood.pdf"}, {"url", "/files/d1"}};
        h.env.server.on("GET", docs, FakeReply::json(Json::array()));
        h.env.server.on("DELETE", docs + QStringLiteral("/d1"), FakeReply::empty());
        QVERIFY(waitUntil([&] { return h.settled(); }));
        int changed = 0;
        ConsultationDocumentsDialog dialog(h.env.services(), QStringLiteral("r1"), {doc}, [&] { ++changed; }, h.page);
        dialog.show();

        fireAndForget(dialog.removeDoc(doc));
        QAbstractButton* cancel = nullptr;
        QVERIFY(waitUntil([&] { return (cancel = dialogButton(QStringLiteral("Cancel"))); }));
        cancel->click();
        // Gives a DELETE that was sent by mistake time to leave and be answered. Checking the
        // count straight after the click would pass even then.
        QTest::qWait(20);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("DELETE", docs + QStringLiteral("/*")), 0);

        fireAndForget(dialog.removeDoc(doc));
        QAbstractButton* remove = nullptr;
        QVERIFY(waitUntil([&] { return (remove = dialogButton(QStringLiteral("Remove File"))); }));
        remove->click();
        QVERIFY(waitUntil([&] { return changed == 1; }));
        QCOMPARE(h.env.server.count("DELETE", docs + QStringLiteral("/d1")), 1);
        QCOMPARE(MessageBar::current(&dialog)->text(), QStringLiteral("\"blood.pdf\" has been removed from your consultation."));
        QVERIFY(dialog.documents().empty());
    }

    // The card's upload has its own wording, "document" where the dialog says "reports", and uses
    // the singular for one file. After it the page refreshes its lists, and that single load is
    // part of the task, so the count can be compared as soon as the task ends.
    void cardUploadSaysHowManyAndReloadsSilently() {
        PageHarness h(Json::array({consultation("r1", {{"payment_status", "paid"}})}));
        h.env.server.on("POST", QStringLiteral("/online/appointments/r1/documents"), FakeReply::json({{"ok", true}}));
        QVERIFY(waitUntil([&] { return h.settled(); }));
        const int before = h.loads();
        h.env.files->picks.push_back({fileOf(QStringLiteral("a.pdf"), 10)});
        QVERIFY(runTask(h.page->uploadDocuments(QStringLiteral("r1"))).ok());
        QCOMPARE(h.message(), QStringLiteral("1 document uploaded for your doctor."));
        QCOMPARE(h.loads(), before + 1);
        QVERIFY(!h.page->isLoading());
        // The type is derived from the file name, as the picked content is only filler.
        QCOMPARE(h.env.server.requests("POST", QStringLiteral("/online/appointments/r1/documents")).first().parts.first().contentType,
                 QByteArray("application/pdf"));
    }

    // The extension is compared without regard to case. A name without one gets the general binary
    // type, so the upload still has a valid content type.
    void contentTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("PDF") << "report.PDF" << "application/pdf";
        QTest::newRow("jpg") << "x.jpg" << "image/jpeg";
        QTest::newRow("jpeg") << "x.JPEG" << "image/jpeg";
        QTest::newRow("png") << "x.png" << "image/png";
        QTest::newRow("none") << "scan" << "application/octet-stream";
    }
    void contentTypes() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(pc::documentContentType(name), type);
    }

    // ---- the room

    void roomOpensTheBrowserOnceAndAsksBeforeLeaving() {
        TestServices env;
        Navigator navigator;
        navigator.resize(1000, 700);
        navigator.setRoot(new QLabel(QStringLiteral("root")));
        navigator.show();
        bool closed = false;
        // As above, the coroutine lambda captures nothing, since it outlives the statement that
        // creates it. The registry is passed by reference and belongs to env, which lives until
        // the end of the test.
        fireAndForget([](QWidget* from, ServiceRegistry& s, bool* done) -> QCoro::Task<void> {
            co_await openPatientConsultationRoom(from, s, Json{{"doctor_name", "Dr. Kabir"}}, QString(), QStringLiteral("https://meet.example.org/x"));
            *done = true;
        }(navigator.root(), env.services(), &closed));
        PatientConsultationRoomScreen* room = nullptr;
        QVERIFY(waitUntil([&] { return (room = qobject_cast<PatientConsultationRoomScreen*>(navigator.currentPage())) && !room->isConnecting(); }));
        // The name already carries a title, which is not added a second time.
        QCOMPARE(room->title(), QStringLiteral("Dr. Kabir"));
        QCOMPARE(env.urls->opened.size(), 1);
        room->findChild<QPushButton*>(QStringLiteral("roomOpenInBrowser"))->click();
        QCOMPARE(env.urls->opened.size(), 2);

        // Answers one leave question with "Stay in Call". It then waits until the button is gone
        // and the room has stopped asking; otherwise the next attempt could find the button of the
        // previous dialog or reach a room that is still waiting for an answer.
        const auto stay = [&] {
            QAbstractButton* b = nullptr;
            if (!waitUntil([&] { return (b = dialogButton(QStringLiteral("Stay in Call"))); })) return false;
            b->click();
            return waitUntil([&] { return !dialogButton(QStringLiteral("Stay in Call")) && !room->isAskingToLeave(); });
        };
        room->findChild<QToolButton*>(QStringLiteral("roomBack"))->click();
        QVERIFY(stay());
        // Closing the dialog doesn't guarantee that the main window is active again. Without this
        // the key press might not go to the focused widget inside the room.
        navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        room->setFocus();
        QTest::keyClick(room->focusWidget(), Qt::Key_Escape);
        QVERIFY(stay());
        navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        room->setFocus();
        QTest::keyClick(room->focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(stay());
        QCOMPARE(navigator.currentPage(), room);
        QVERIFY(!closed);

        room->findChild<QToolButton*>(QStringLiteral("roomEndCall"))->click();
        QAbstractButton* leave = nullptr;
        QVERIFY(waitUntil([&] { return (leave = dialogButton(QStringLiteral("Leave Call"))); }));
        leave->click();
        QVERIFY(waitUntil([&] { return closed; }));
        QCOMPARE(navigator.currentPage(), navigator.root());
        // Still two: neither the three cancelled attempts nor the final leave opened the link
        // again.
        QCOMPARE(env.urls->opened.size(), 2);
    }

    // When the system refuses the address, the room is still reached and shows the link with a
    // copy button, so the patient can open it by hand. A later attempt that succeeds hides both
    // the notice and the link.
    void aBrowserThatDoesNotOpenLeavesTheLinkToCopy() {
        TestServices env;
        env.urls->refusedSchemes = {QStringLiteral("https")};
        Navigator navigator;
        navigator.resize(1000, 700);
        navigator.setRoot(new QLabel(QStringLiteral("root")));
        navigator.show();
        fireAndForget(openPatientConsultationRoom(navigator.root(), env.services(), Json(), QString(), QStringLiteral("https://meet.example.org/x")));
        PatientConsultationRoomScreen* room = nullptr;
        QVERIFY(waitUntil([&] { return (room = qobject_cast<PatientConsultationRoomScreen*>(navigator.currentPage())) && !room->isConnecting(); }));
        QVERIFY(room->findChild<QLabel*>(QStringLiteral("roomNotOpened"))->isVisible());
        auto* fallback = room->findChild<LinkFallback*>();
        // isVisible() is true only if all the parents are shown too, which is why the navigator
        // has to be on screen in this test.
        QVERIFY(fallback && fallback->isVisible());
        QCOMPARE(fallback->linkField()->text(), QStringLiteral("https://meet.example.org/x"));
        fallback->copyButton()->click();
        QCOMPARE(env.clipboard->text(), QStringLiteral("https://meet.example.org/x"));
        // Once the browser takes it, the room says nothing more.
        env.urls->refusedSchemes.clear();
        room->findChild<QPushButton*>(QStringLiteral("roomOpenInBrowser"))->click();
        QVERIFY(!room->findChild<QLabel*>(QStringLiteral("roomNotOpened"))->isVisible());
        QVERIFY(!fallback->isVisible());
    }

    // The room is built directly, without a navigator, from a null record and a text that is no
    // address. It must not hand that text to the browser or stay stuck in its connecting state,
    // and the title falls back to "Dr. Doctor".
    void roomWithALinkThatIsNoAddressOpensNothingAndStillConnects() {
        TestServices env;
        PatientConsultationRoomScreen room(env.services().get<UrlLauncher>(), Json(), QString(), QStringLiteral("not a link"));
        room.show();
        QVERIFY(waitUntil([&] { return !room.isConnecting(); }));
        QVERIFY(env.urls->opened.isEmpty());
        QCOMPARE(room.title(), QStringLiteral("Dr. Doctor"));
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its generated moc code has to be included
// here, after the class; without it the test slots would not link.
QTEST_MAIN(ConsultationsPageTest)
#include "consultations_page_test.moc"
