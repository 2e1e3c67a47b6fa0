// The dispensary queue with billing and documents, the order history with payment updates, the
// code look-up and the cancellation of a medicine purchase, against the fake server.

#include "dispensary_test_helpers.h"

#include "core/widgets/progress_button.h"
#include "features/dispensary/data/dispensary_records.h"
#include "features/dispensary/presentation/card_list.h"
#include "features/dispensary/presentation/pos_billing_screen.h"
#include "features/staff/presentation/dispensary_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>

namespace {

// Sets the three lists DispensaryScreen loads when it opens: the queue, the prescription history
// and the counter sales. Setting a path again with on() replaces its reply, so a test can change
// one of them before or after the screen is built.
void script(TestServices& env) {
    env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/pending-dispensary"), FakeReply::json(fixtures::pendingPrescriptions()));
    env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/history"), FakeReply::json(fixtures::prescriptionHistory()));
    env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json(fixtures::counterSales()));
}

// Looks up a widget below w by object name; null when the name or the type does not match. Most
// uses go straight through the pointer, so the names here must follow those set in the screens.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// A window with the dispensary screen already loaded. Replies must be set before it is built,
// since the constructor starts the loads and waits for them. The TestServices passed in has to
// outlive it.
struct Dispensary {
    explicit Dispensary(TestServices& env) : win(env) {
        screen = win.push(new DispensaryScreen(env.services(), QStringLiteral("c1")));
        // Four orders are the two prescriptions and two counter sales of the fixtures after
        // merging. A test whose history fails cannot use this struct, because the wait would run
        // to its timeout.
        waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/direct-sales")) >= 1 && screen->orders().size() == 4; });
    }
    CardListView* list(const char* name) { return child<CardListView>(screen, name); }
    ScreenWindow win;
    DispensaryScreen* screen = nullptr;
};

// Opens the billing of a queue row, where row 0 is rx1 and row 1 is rx2. It returns null when no
// billing screen became the current page, since qobject_cast gives null for another type.
PosBillingScreen* openBilling(Dispensary& d, int row) {
    Q_EMIT d.list("pendingList")->rowActivated(row);
    waitUntil([&] { return qobject_cast<PosBillingScreen*>(d.win.nav().currentPage()) != nullptr; });
    return qobject_cast<PosBillingScreen*>(d.win.nav().currentPage());
}

}  // namespace

// Tests DispensaryScreen and the PosBillingScreen it opens, in a real window with scripted
// replies. Most tests set the replies, build a Dispensary, act through signals, clicks or keys,
// and then read labels, message bar, recorded requests and save requests. A save or a cancelled
// purchase makes the dispensary reload its lists, so several tests count requests, either from a
// cleared log or against a number taken beforehand. ordersMergeSearchAndSort needs none of this
// and calls DispensaryRecords directly.
class DispensaryScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A style that sizes its font in pixels leaves the point size at -1; the cards' small text
    // scales the pixel size instead, without Qt's warning about a point size of -1 scaled.
    void cardsOfAPixelSizedFontDrawTheirSmallText() {
        // From here on, a logged message that matches the pattern fails this test. It has to be
        // set before the view is painted.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Point size <= 0")));
        CardListView view;
        QFont font = view.font();
        font.setPixelSize(14);
        view.setFont(font);
        CardRow row;
        // Each text of the card is filled in, because an empty one might not be drawn and would
        // then prove nothing.
        row.title = QStringLiteral("Rx-0001");
        row.subtitle = QStringLiteral("Asha Rao");
        row.leading = QStringLiteral("₹120.00");
        row.badge = QStringLiteral("Paid");
        row.trailing = QStringLiteral("Today");
        row.hint = QStringLiteral("Tap to bill");
        view.cards()->setRows({row});
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // grab() paints the view into a pixmap, so the drawing code has run by the time the test
        // ends.
        QVERIFY(!view.grab().isNull());
    }

    void queueAndCounts() {
        TestServices env;
        script(env);
        Dispensary d(env);
        auto* tabs = child<QTabWidget>(d.screen, "dispensaryTabs");
        QCOMPARE(tabs->tabText(0), QStringLiteral("Incoming (2)"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Orders (4)"));
        // Row 0 shows the prescription code as its chip and the medicines as a numbered list, one
        // to a line.
        const CardRow& first = d.list("pendingList")->cards()->row(0);
        QCOMPARE(first.chip, QStringLiteral("RX-4F2K9A"));
        QCOMPARE(first.body, QStringLiteral("1. Arnica montana 30C\n2. Nux vomica 200C"));
        // Searching does not change the Orders count.
        child<QLineEdit>(d.screen, "orderSearch")->setText(QStringLiteral("zzz"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Orders (4)"));
        // The label beside the search counts the matches, while the tab keeps counting all the
        // orders.
        QCOMPARE(child<QLabel>(d.screen, "orderCount")->text(), QStringLiteral("0 of 4"));
    }

    // A pending prescription is billed and dispensed in one request; the queue then reloads and
    // the billing screen closes.
    void billAndDispense() {
        TestServices env;
        script(env);
        // The reply goes to the billing path alone. The one PATCH carries both the bill and the
        // dispensing, so no second path is needed.
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx1/billing"), FakeReply::json({{"ok", true}}));
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 0);
        QVERIFY(bill);
        // Fee 200 from the record, GST 5 from the record; the liquid line starts at 10 ml.
        QCOMPARE(child<QLineEdit>(bill, "consultationFee")->text(), QStringLiteral("200.00"));
        // 10 ml at ₹12.75 is ₹127.50, and one unit at ₹60.00 brings it to ₹187.50.
        QCOMPARE(child<QLabel>(bill, "medicineTotal")->text(), QStringLiteral("₹187.50"));
        // GST on the ₹348.75 left is 1743.75 paise, rounded once to 1744. That decides the last
        // digit of the total below.
        child<QLineEdit>(bill, "discountPercent")->setText(QStringLiteral("10"));
        QCOMPARE(child<QLabel>(bill, "sumTotal")->text(), QStringLiteral("₹366.19"));  // 387.50 − 38.75 = 348.75; + 17.44
        auto* save = child<ProgressButton>(bill, "saveBillingButton");

        // An empty amount is refused and nothing is sent.
        save->click();
        QVERIFY(waitUntil([&] { return messageBarText(bill) == QStringLiteral("Enter Amount Paid before saving the billing."); }));
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/clinics/c1/prescriptions/*")), 0);
        // One paisa above the total of 366.19, the smallest typed amount that is too much.
        child<QLineEdit>(bill, "amountPaid")->setText(QStringLiteral("366.20"));
        save->click();
        QVERIFY(waitUntil([&] { return messageBarText(bill) == QStringLiteral("Amount Paid cannot be greater than the bill total."); }));

        child<QLineEdit>(bill, "amountPaid")->setText(QStringLiteral("300"));
        // Drops the requests made while the screen was opening, so that the counts below cover
        // only the save and the reload after it.
        env.server.clearLog();
        save->click();
        // Once the dispensary is the current page again the billing screen is closed, so bill must
        // not be used from here on.
        QVERIFY(waitUntil([&] { return d.win.nav().currentPage() == d.screen; }));
        const auto sent = env.server.requests("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx1/billing"));
        QCOMPARE(sent.size(), 1);
        // Amounts go out in rupees. 300 is less than the 366.19 due, so paid is false although the
        // medicines are marked as dispensed: the two flags are independent.
        QCOMPARE_JSON(sent.first().json(),
                      (Json{{"consultation_fee", 200.0},
                            {"discount_percent", 10.0},
                            {"gst_percent", 5.0},
                            {"paid", false},
                            {"amount_paid", 300.0},
                            {"payment_mode", "cash"},
                            {"items", Json::array({{{"description", "Arnica montana 30C"}, {"remedy_code", "ARN"}, {"remedy_id", "r11"},
                                                    {"quantity", 10}, {"unit_price", 12.75}, {"is_prescribed", true},
                                                    {"dispensed_quantity", 10}},
                                                   {{"description", "Nux vomica 200C"}, {"remedy_code", "NUX"}, {"remedy_id", "r12"},
                                                    {"quantity", 1}, {"unit_price", 60.0}, {"is_prescribed", true},
                                                    {"dispensed_quantity", 1}}})},
                            {"mark_dispensed", true}}));
        // The reload follows the reply to the save, so it is awaited. Exactly one load of the
        // queue is expected.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/pending-dispensary")) == 1; }));
    }

    // Choosing a volume sets both the quantity and the dispensed quantity of a prescribed line;
    // a removed line leaves the bill.
    void dispenseChoiceAndRemoval() {
        TestServices env;
        script(env);
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 0);
        // Every prescribed line has a choice of the same object name, so the first one found
        // belongs to the first line.
        auto* choice = bill->findChildren<QComboBox*>(QStringLiteral("dispenseChoice")).first();
        QCOMPARE(choice->currentText(), QStringLiteral("10 ml"));
        choice->setCurrentIndex(choice->findText(QStringLiteral("30 ml")));
        const Json line = bill->billingBody(true)["items"][0];
        QCOMPARE_JSON(line["quantity"], Json(30));
        QCOMPARE_JSON(line["dispensed_quantity"], Json(30));
        // 30 × ₹12.75 is ₹382.50, plus the ₹60.00 of the second line.
        QCOMPARE(child<QLabel>(bill, "medicineTotal")->text(), QStringLiteral("₹442.50"));
        bill->findChildren<QToolButton*>(QStringLiteral("removeLine")).first()->click();
        QCOMPARE(bill->lineCount(), 1);
        // The total is worked out again from the line that is left.
        QCOMPARE(child<QLabel>(bill, "medicineTotal")->text(), QStringLiteral("₹60.00"));
    }

    // The consultation fee of rx2 was already collected: the box shows 0 and is locked, a notice
    // says so and the fee is left out of the sums. The server then refuses the save, and the
    // screen must stay open with what was typed.
    void collectedFeeAndRefusedSave() {
        TestServices env;
        script(env);
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/billing"), FakeReply::json({{"detail", "Stock is locked"}}, 409));
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 1);
        QVERIFY(bill);
        auto* fee = child<QLineEdit>(bill, "consultationFee");
        QCOMPARE(fee->text(), QStringLiteral("0"));
        QVERIFY(!fee->isEnabled());
        // This only checks that the notice exists, as child() returns null when it does not.
        QVERIFY(child<QLabel>(bill, "collectedNotice"));
        QVERIFY(!child<QLabel>(bill, "sumConsultation")->isVisible());
        child<QLineEdit>(bill, "amountPaid")->setText(QStringLiteral("80"));
        child<ProgressButton>(bill, "saveBillingButton")->click();
        QVERIFY(waitUntil([&] { return messageBarText(bill) == QStringLiteral("Not saved — try again. (Stock is locked)"); }));
        // The bill is still the current page and the amount is still in its box, so the save can
        // be tried again without typing.
        QCOMPARE(d.win.nav().currentPage(), bill);
        QCOMPARE(child<QLineEdit>(bill, "amountPaid")->text(), QStringLiteral("80"));
    }

    // Printing the bill saves a draft that keeps the recorded payment when the box holds no
    // checked amount, then saves the coded or named PDF; the prescription prints without a save.
    void documents() {
        TestServices env;
        script(env);
        QTemporaryDir dir;
        // This path is the answer the fake save dialog gives.
        env.files->savePath = dir.filePath(QStringLiteral("bill.pdf"));
        Json pending = fixtures::pendingPrescriptions();
        // A payment of ₹150 is already recorded on the first prescription. The changed list has to
        // be set before the Dispensary is built, because the queue is loaded there.
        pending[0]["amount_paid"] = 150;
        env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/pending-dispensary"), FakeReply::json(pending));
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx1/billing"), FakeReply::json({{"ok", true}}));
        env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/*"), FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"));
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 0);
        QVERIFY(bill);
        QCOMPARE(child<QLineEdit>(bill, "amountPaid")->text(), QStringLiteral("150.00"));
        // An empty amount would be refused by the save button, but it must not stop the printing
        // of a draft.
        child<QLineEdit>(bill, "amountPaid")->clear();

        child<QPushButton>(bill, "printBillButton")->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 1; }));
        const auto drafts = env.server.requests("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx1/billing"));
        QCOMPARE(drafts.size(), 1);
        // The draft repeats the recorded 150. Sending 0 for the empty box would wipe out a payment
        // just by printing.
        QCOMPARE_JSON(drafts.first().json()["amount_paid"], Json(150.0));
        QCOMPARE_JSON(drafts.first().json()["paid"], Json(false));
        // Printing must not hand out the medicines, so the draft leaves the prescription
        // undispensed.
        QCOMPARE_JSON(drafts.first().json()["mark_dispensed"], Json(false));
        // The screen starts with coded names, so the first bill is asked for with coded=true.
        QCOMPARE(QString::fromLatin1(env.server.requests("GET", QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/*")).last().target),
                 QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/billing?coded=true"));
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("Bill_RX-4F2K9A.pdf"));

        // The toggle changes three things together: the button's text, the notice and the coded
        // parameter of the next bill.
        child<QPushButton>(bill, "codedToggle")->click();
        QCOMPARE(child<QPushButton>(bill, "printBillButton")->text(), QStringLiteral("Print Bill (Names)"));
        QCOMPARE(child<QLabel>(bill, "codedNotice")->text().contains(QStringLiteral("⚠ PDFs show REAL medicine names")), true);
        child<QPushButton>(bill, "printBillButton")->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 2; }));
        QCOMPARE(QString::fromLatin1(env.server.requests("GET", QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/*")).last().target),
                 QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/billing?coded=false"));

        // The earlier bills sent drafts, so the log is emptied before checking that the
        // prescription sends none.
        env.server.clearLog();
        child<QPushButton>(bill, "printPrescriptionButton")->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 3; }));
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("Rx_RX-4F2K9A.pdf"));
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/clinics/c1/prescriptions/*")), 0);
        QCOMPARE(QString::fromLatin1(env.server.requests().last().target), QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/prescription"));
        // The save request is recorded before the file is written, so the file is awaited and not
        // checked at once.
        QVERIFY(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("bill.pdf"))); }));
    }

    // "PDF opened" follows the save dialog's answer: it waits while the dialog is open, and a
    // cancelled dialog says nothing, a failed write says why.
    void pdfMessageFollowsTheSave_data() {
        QTest::addColumn<QString>("answer");  // "file", "cancel" or "unwritable"
        QTest::addColumn<QString>("shown");
        QTest::newRow("written") << "file" << "PDF opened: Rx_RX-4F2K9A.pdf";
        QTest::newRow("cancelled") << "cancel" << "";
        // Only the start of this message is given, since the reason after the colon depends on the
        // system.
        QTest::newRow("failed write") << "unwritable" << "PDF error: Exception: Could not save the file: ";
    }
    void pdfMessageFollowsTheSave() {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        TestServices env;
        script(env);
        QTemporaryDir dir;
        // Without a value the dialog counts as cancelled. The folder "gone" does not exist in the
        // temporary directory, so writing into it fails on any platform.
        env.files->savePath = answer == QLatin1String("cancel") ? std::nullopt
                              : answer == QLatin1String("file") ? std::optional<QString>(dir.filePath(QStringLiteral("rx.pdf")))
                                                                : std::optional<QString>(dir.filePath(QStringLiteral("gone/rx.pdf")));
        // Holds back the dialog's answer, so that the message shown while it is open can be
        // checked; the answer is released further down.
        env.files->holdSave = true;
        env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/*"), FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"));
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 0);
        QVERIFY(bill);
        child<QPushButton>(bill, "printPrescriptionButton")->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 1; }));
        // The PDF has already arrived here, but the success message has to wait until the user has
        // chosen a file.
        QVERIFY(waitUntil([&] { return messageBarText(bill) == QStringLiteral("Generating PDF..."); }));
        QCOMPARE(messageBarText(bill), QStringLiteral("Generating PDF..."));
        env.files->holdSave = false;
        if (shown.isEmpty()) {
            QVERIFY(waitUntil([&] { return messageBarText(bill).isEmpty(); }));
            // The bar is empty now, and the pause gives a wrong message time to appear before it
            // is checked again.
            QTest::qWait(30);
            QVERIFY(env.waitForReplies());
            QCOMPARE(messageBarText(bill), QString());
        } else {
            // The message is compared by its beginning because of the failed write; on a failure
            // the test prints the text that was shown instead.
            QVERIFY2(waitUntil([&] { return messageBarText(bill).startsWith(shown); }), qPrintable(messageBarText(bill)));
        }
        // A file must exist for the "file" answer and for neither of the others.
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("rx.pdf"))), answer == QLatin1String("file"));
    }

    // A bill is printed from what the server has stored, so when the draft is refused no PDF is
    // fetched and no save dialog opens. The server's reason is shown as a PDF error.
    void refusedDraftFetchesNoBill() {
        TestServices env;
        script(env);
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx1/billing"), FakeReply::json({{"detail", "Closed"}}, 400));
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 0);
        child<QPushButton>(bill, "printBillButton")->click();
        QVERIFY(waitUntil([&] { return messageBarText(bill) == QStringLiteral("PDF error: Closed"); }));
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/rx1/pdf/*")), 0);
        QVERIFY(env.files->saveRequests.isEmpty());
    }

    // The keyboard path: Return on a pending card opens its billing; Return in the amount saves.
    void keyboardBilling() {
        TestServices env;
        script(env);
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/billing"), FakeReply::json({{"ok", true}}));
        Dispensary d(env);
        auto* list = d.list("pendingList");
        list->setFocus();
        // Row 1 is rx2, whose fee is locked, so the amount is what remains to be typed.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return qobject_cast<PosBillingScreen*>(d.win.nav().currentPage()) != nullptr; }));
        auto* bill = qobject_cast<PosBillingScreen*>(d.win.nav().currentPage());
        auto* amount = child<QLineEdit>(bill, "amountPaid");
        // The billing screen puts the focus in the amount by itself; without that the keys below
        // would go elsewhere.
        QVERIFY(waitUntil([&] { return amount->hasFocus(); }));
        QTest::keyClicks(amount, QStringLiteral("80"));
        QTest::keyClick(amount, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return env.server.count("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/billing")) == 1; }));
        const Json body = env.server.requests("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/billing")).first().json();
        QCOMPARE_JSON(body["consultation_fee"], Json(0.0));
        // 80 covers the whole bill of rx2, so paid is sent as true without a box to tick.
        QCOMPARE_JSON(body["paid"], Json(true));
    }

    // A line added by hand: the remedy search drops an earlier text's reply, a picked name fills
    // the description, and the line goes out without code, id or dispensed quantity.
    void addBillItem() {
        TestServices env;
        script(env);
        // The reply depends on the typed text: "ar" gets the full list after a delay, any other
        // text gets the second name at once. Both have to come from one handler because the path
        // is the same.
        env.server.on("GET", QStringLiteral("/clinics/c1/inventory/remedies-list"), [](const RecordedRequest& r) {
            const QString q = r.query.queryItemValue(QStringLiteral("q"));
            FakeReply reply = FakeReply::json(q == QLatin1String("ar") ? fixtures::remedyNames()
                                                                       : Json::array({fixtures::remedyNames()[1]}));
            if (q == QLatin1String("ar")) reply.delayMs = 250;
            return reply;
        });
        Dispensary d(env);
        PosBillingScreen* bill = openBilling(d, 1);
        child<QPushButton>(bill, "addItemButton")->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("addBillItemDialog")) != nullptr; }));
        QPointer<QDialog> dialog = openDialogNamed(QStringLiteral("addBillItemDialog"));
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("inventorySearch"));
        // One letter is too short to search, and the short wait below gives a wrong request time
        // to be counted.
        search->setText(QStringLiteral("a"));
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/inventory/remedies-list")), 0);
        search->setText(QStringLiteral("ar"));
        // The text changes again at once, so a reply to "ar" would come in after the one to "ars".
        search->setText(QStringLiteral("ars"));
        auto* matches = dialog->findChild<QListWidget*>(QStringLiteral("inventoryMatches"));
        QVERIFY(waitUntil([&] { return matches->count() == 1; }));
        QVERIFY(env.waitForReplies());
        // Checked again once all the replies are in: a late list for "ar" would have replaced the
        // single match.
        QCOMPARE(matches->count(), 1);
        Q_EMIT matches->itemActivated(matches->item(0));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("itemDescription"))->text(), QStringLiteral("Arsenicum album"));
        dialog->findChild<QLineEdit*>(QStringLiteral("itemQuantity"))->setText(QStringLiteral("2"));
        dialog->findChild<QLineEdit*>(QStringLiteral("itemPrice"))->setText(QStringLiteral("45.50"));
        dialog->findChild<QPushButton*>(QStringLiteral("addButton"))->click();
        // rx2 has one prescribed line, so the new one is the second and stands at index 1 in the
        // body.
        QVERIFY(waitUntil([&] { return bill->lineCount() == 2; }));
        QCOMPARE_JSON(bill->billingBody(true)["items"][1], (Json{{"description", "Arsenicum album"}, {"quantity", 2}, {"unit_price", 45.5},
                                                                  {"is_prescribed", false}}));
    }

    // Calls the record functions directly, without a screen or server. Sorting and searching
    // return a new list, so the same merged orders serve each check.
    void ordersMergeSearchAndSort() {
        const auto orders = DispensaryRecords::mergeOrders(fixtures::prescriptionHistory(), fixtures::counterSales());
        auto codes = [](const std::vector<Json>& list) {
            QStringList out;
            for (const Json& o : list) out << json::str(o, "prescription_code");
            return out;
        };
        QCOMPARE(codes(DispensaryRecords::sortedOrders(orders, {}, QStringLiteral("date"))),
                 (QStringList{"RX-1A2B3C", "RX-9Z8Y7X", "CS-0007", "CS-0006"}));
        // Largest amount first: CS-0006, at ₹18000, leads although it comes last by date.
        QCOMPARE(codes(DispensaryRecords::sortedOrders(orders, {}, QStringLiteral("amount"))),
                 (QStringList{"CS-0006", "CS-0007", "RX-9Z8Y7X", "RX-1A2B3C"}));
        // Part of a code is enough to find an order.
        QCOMPARE(codes(DispensaryRecords::sortedOrders(orders, QStringLiteral("0007"), QStringLiteral("date"))), QStringList{"CS-0007"});
        // The search ignores case and looks beyond the code, since "kiran" is in none of the
        // codes.
        QCOMPARE(codes(DispensaryRecords::sortedOrders(orders, QStringLiteral("kiran"), QStringLiteral("date"))), QStringList{"CS-0007"});
        QCOMPARE(DispensaryRecords::paymentState(orders[1]), QStringLiteral("partial"));
        QCOMPARE(DispensaryRecords::paymentState(orders[3]), QStringLiteral("unpaid"));
    }

    // A failed counter-sale list still leaves the prescriptions.
    void historyFallsBackToPrescriptions() {
        TestServices env;
        script(env);
        env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json({{"detail", "down"}}, 500));
        // The screen is pushed by hand here, because Dispensary would wait for four orders and
        // only two can come.
        ScreenWindow win(env);
        auto* screen = win.push(new DispensaryScreen(env.services(), QStringLiteral("c1")));
        // The history is asked for twice: first together with the counter sales, then alone after
        // those failed.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/history")) == 2; }));
        QVERIFY(waitUntil([&] { return screen->orders().size() == 2; }));
    }

    // A queue or an order history that fails to load says why and offers "Try Again"; neither
    // passes for an empty list.
    void failedLoadsOfferARetry() {
        TestServices env;
        script(env);
        const QString pendingPath = QStringLiteral("/clinics/c1/prescriptions/pending-dispensary");
        const QString historyPath = QStringLiteral("/clinics/c1/prescriptions/history");
        env.server.on("GET", pendingPath, FakeReply::json({{"detail", "Not allowed"}}, 403));
        env.server.on("GET", historyPath, FakeReply::json({{"detail", "Database down"}}, 403));
        // The three lists fail with different reasons, so the messages below show which reply each
        // text came from.
        env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json({{"detail", "Busy"}}, 403));
        ScreenWindow win(env);
        auto* screen = win.push(new DispensaryScreen(env.services(), QStringLiteral("c1")));
        auto* pendingError = child<QLabel>(screen, "pendingFailureText");
        QVERIFY(waitUntil([&] { return pendingError->isVisible(); }));
        QCOMPARE(pendingError->text(), QStringLiteral("Could not load the pending prescriptions: Not allowed"));
        QVERIFY(!child<QLabel>(screen, "pendingEmpty")->isVisible());
        // Wait for the second attempt as well; replies changed before it would let it succeed, and
        // the failure would not be shown.
        QVERIFY(waitUntil([&] { return env.server.count("GET", historyPath) == 2; }));

        env.server.on("GET", pendingPath, FakeReply::json(fixtures::pendingPrescriptions()));
        auto* retry = child<QPushButton>(screen, "pendingFailureRetry");
        retry->setFocus();
        // Works the button by keyboard, which needs it to be visible and focused.
        QTest::keyClick(retry, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return child<CardListView>(screen, "pendingList")->isVisible() &&
                                       child<CardListView>(screen, "pendingList")->cards()->rowCount() == 2; }));
        // The first load and the retry. Retrying the queue does not depend on the orders.
        QCOMPARE(env.server.count("GET", pendingPath), 2);

        // The orders: the prescriptions failed, and again without the counter sales.
        child<QTabWidget>(screen, "dispensaryTabs")->setCurrentIndex(1);
        auto* ordersError = child<QLabel>(screen, "ordersFailureText");
        QVERIFY(waitUntil([&] { return ordersError->isVisible(); }));
        // The reason is the one from the prescriptions, "Database down", and not the "Busy" of the
        // counter sales: without the prescriptions there is no list to fall back to.
        QCOMPARE(ordersError->text(), QStringLiteral("Could not load the orders: Database down"));
        QVERIFY(!child<QLabel>(screen, "ordersEmpty")->isVisible());
        env.server.on("GET", historyPath, FakeReply::json(fixtures::prescriptionHistory()));
        env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales"), FakeReply::json(fixtures::counterSales()));
        child<QPushButton>(screen, "ordersFailureRetry")->click();
        QVERIFY(waitUntil([&] { return child<CardListView>(screen, "orderList")->isVisible() && screen->orders().size() == 4; }));
        // Two failed attempts when the screen opened and one from the retry, which needs no second
        // attempt because both lists now load.
        QCOMPARE(env.server.count("GET", historyPath), 3);
    }

    // A failed reload of the queue or the orders keeps what is listed, without a word; a purchase
    // cancelled here leaves the queue even when the reload after it fails, and the orders it
    // changed are not shown as before.
    void failedReloadsKeepTheListsShown() {
        TestServices env;
        script(env);
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/cancel-dispensary"), FakeReply::json({{"ok", true}}));
        Dispensary d(env);
        auto* tabs = child<QTabWidget>(d.screen, "dispensaryTabs");
        QCOMPARE(tabs->tabText(0), QStringLiteral("Incoming (2)"));
        const QString pendingPath = QStringLiteral("/clinics/c1/prescriptions/pending-dispensary");
        const QString historyPath = QStringLiteral("/clinics/c1/prescriptions/history");
        // The status is 200 but the body is not JSON, so this reload counts as failed too.
        env.server.on("GET", pendingPath, FakeReply::raw(200, "not json", "text/plain"));
        env.server.on("GET", historyPath, FakeReply::json({{"detail", "Database down"}}, 503));
        // The opening has already loaded the history, so the reload is counted from here.
        const int historyLoads = env.server.count("GET", historyPath);
        child<QToolButton>(d.screen, "refreshButton")->click();
        // Two more loads for one refresh: the attempt with the counter sales and the one without.
        // After both, the old lists must still stand.
        QVERIFY(waitUntil([&] { return env.server.count("GET", historyPath) == historyLoads + 2; }));
        QVERIFY(env.waitForReplies());
        QCOMPARE(tabs->tabText(0), QStringLiteral("Incoming (2)"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Orders (4)"));
        QVERIFY(d.list("pendingList")->isVisible());
        QCOMPARE(d.list("pendingList")->cards()->rowCount(), 2);
        QVERIFY(!child<QLabel>(d.screen, "pendingFailureText")->isVisible());
        // There is no message bar at all, as a failed background refresh is not announced.
        QVERIFY(!MessageBar::current(d.screen));

        // Stands for the button on the card of row 1, which is rx2. The replies for both lists
        // still fail from here on.
        Q_EMIT d.list("pendingList")->actionTriggered(1);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Cancel Medicine Purchase")) != nullptr; }));
        dialogButton(QStringLiteral("Cancel Medicine Purchase"))->click();
        QVERIFY(waitUntil([&] { return messageBarText(d.screen).startsWith(QStringLiteral("Medicine purchase cancelled.")); }));
        // The entry is removed on the screen itself once the cancel is accepted, because the
        // failing reload cannot bring a shorter list.
        QCOMPARE(tabs->tabText(0), QStringLiteral("Incoming (1)"));
        QCOMPARE(d.screen->pending().size(), std::size_t(1));
        // The remaining entry is checked by id, so removing the wrong row would be noticed.
        QCOMPARE(json::str(d.screen->pending().front(), "id"), QStringLiteral("rx1"));
        tabs->setCurrentIndex(1);
        // The old orders are dropped after a cancel. With the reload failing, the tab shows the
        // failure and not orders that may no longer be true.
        QVERIFY(waitUntil([&] { return child<QLabel>(d.screen, "ordersFailureText")->isVisible(); }));
        QCOMPARE(child<QLabel>(d.screen, "ordersFailureText")->text(), QStringLiteral("Could not load the orders: Database down"));
    }

    // The payment update refuses an empty or unreadable amount without a request, then sends the
    // typed amount and mode and reloads the history.
    void paymentUpdate() {
        TestServices env;
        script(env);
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx8/payment"), FakeReply::json({{"ok", true}}));
        Dispensary d(env);
        Q_EMIT d.list("orderList")->rowActivated(1);  // the partial one
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("orderDetail")) != nullptr; }));
        // A partly paid order still reads as due, together with the mode it was paid by.
        QCOMPARE(openDialogNamed(QStringLiteral("orderDetail"))->findChild<QLabel*>(QStringLiteral("paymentBadge"))->text(),
                 QStringLiteral("DUE via CASH"));
        dialogButton(QStringLiteral("Mark Paid / Partial"))->click();
        QVERIFY(waitUntil([&] { return openDialogNamed(QStringLiteral("paymentDialog")) != nullptr; }));
        QDialog* pay = openDialogNamed(QStringLiteral("paymentDialog"));
        auto* amount = pay->findChild<QLineEdit*>(QStringLiteral("amountPaid"));
        // The box starts with the amount already recorded, so the user corrects the sum paid so
        // far and does not add to it.
        QCOMPARE(amount->text(), QStringLiteral("400.00"));
        amount->clear();
        pay->findChild<QPushButton*>(QStringLiteral("savePaymentButton"))->click();
        // A refused amount keeps the dialog open and shows its error there, and the count below
        // shows that nothing was sent.
        QVERIFY(pay->isVisible());
        QVERIFY(pay->findChild<QLabel*>(QStringLiteral("amountError"))->isVisible());
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/clinics/c1/prescriptions/*")), 0);
        amount->setText(QStringLiteral("650.5"));
        auto* mode = pay->findChild<QComboBox*>(QStringLiteral("paymentMode"));
        mode->setCurrentIndex(1);
        // Taken just before saving, so the difference is the reload that the save causes.
        const int loads = env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/history"));
        pay->findChild<QPushButton*>(QStringLiteral("savePaymentButton"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx8/payment")) == 1; }));
        // Amount and mode are all that is sent; whether the order is now paid is not part of the
        // body.
        QCOMPARE_JSON(env.server.requests("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx8/payment")).first().json(),
                      (Json{{"amount_paid", 650.5}, {"payment_mode", "upi"}}));
        QVERIFY(waitUntil([&] { return messageBarText(d.screen) == QStringLiteral("Payment updated."); }));
        // One load is enough here because the counter sales succeed, so there is no second
        // attempt.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/history")), loads + 1);
    }

    // Rows are in date order: row 0 is a prescription, row 2 a counter sale. Each kind has its own
    // address and file name, and only the sale's address has the coded parameter.
    void orderBills_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        QTest::newRow("prescription") << 0 << "/clinics/c1/prescriptions/rx9/pdf/billing" << "Bill_RX-1A2B3C.pdf";
        QTest::newRow("counter sale") << 2 << "/clinics/c1/direct-sales/s1/pdf?coded=false" << "Sale_CS-0007.pdf";
    }
    void orderBills() {
        QFETCH(int, row);
        TestServices env;
        script(env);
        // The save dialog is cancelled, so nothing is written. The suggested name is still
        // recorded, and that is what the test reads.
        env.files->savePath = std::nullopt;
        env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/rx9/pdf/billing"), FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"));
        // Replies are matched by path alone, while the recorded target keeps the query. So the
        // path is set here without "?coded=false", although the row expects it.
        env.server.on("GET", QStringLiteral("/clinics/c1/direct-sales/s1/pdf"), FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"));
        Dispensary d(env);
        Q_EMIT d.list("orderList")->rowActivated(row);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Print Bill")) != nullptr; }));
        dialogButton(QStringLiteral("Print Bill"))->click();
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 1; }));
        QTEST(env.files->saveRequests.first().suggestedName, "file");
        QTEST(QString::fromLatin1(env.server.requests().last().target), "target");
    }

    // The look-up runs first, then the cancellation of the same queue entry twice: once kept, once
    // carried out. Both share the screen, so the PATCH count of zero in between belongs to the
    // kept order.
    void lookupAndCancel() {
        TestServices env;
        script(env);
        env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/dispensary/RX-ABC123"),
                      FakeReply::json({{"lines", Json::array({{{"medicine_code", "M-17"}, {"potency", "30C"}, {"dosage", "4 pills"}}})}}));
        env.server.on("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/cancel-dispensary"), FakeReply::json({{"ok", true}}));
        Dispensary d(env);
        auto* code = child<QLineEdit>(d.screen, "lookupCode");
        // A code of spaces is ignored. The single request counted below belongs to the second
        // press.
        code->setText(QStringLiteral("   "));
        child<QPushButton>(d.screen, "lookupButton")->click();
        // The code is trimmed and put in capitals before it goes into the address: this one is
        // asked for as RX-ABC123, the path set above.
        code->setText(QStringLiteral("  rx-abc123 "));
        child<QPushButton>(d.screen, "lookupButton")->click();
        QVERIFY(waitUntil([&] { return d.list("lookupLines")->cards()->rowCount() == 1; }));
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/prescriptions/dispensary/*")), 1);
        QCOMPARE(d.list("lookupLines")->cards()->row(0).title, QStringLiteral("M-17"));
        // Potency and dosage share the second line of the card, joined by a dot.
        QCOMPARE(d.list("lookupLines")->cards()->row(0).subtitle, QStringLiteral("30C • 4 pills"));

        // "Keep Order" sends nothing; the tonal button cancels.
        Q_EMIT d.list("pendingList")->actionTriggered(1);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Keep Order")) != nullptr; }));
        dialogButton(QStringLiteral("Keep Order"))->click();
        // Leaves time for a wrong cancel request to go out before the count is taken.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("PATCH", QStringLiteral("/clinics/c1/prescriptions/*")), 0);
        Q_EMIT d.list("pendingList")->actionTriggered(1);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Cancel Medicine Purchase")) != nullptr; }));
        dialogButton(QStringLiteral("Cancel Medicine Purchase"))->click();
        QVERIFY(waitUntil([&] { return messageBarText(d.screen) == QStringLiteral("Medicine purchase cancelled. Patient marked done in the queue."); }));
        // The cancel sends an empty object as its body; the prescription is named by the path
        // alone.
        QCOMPARE_JSON(env.server.requests("PATCH", QStringLiteral("/clinics/c1/prescriptions/rx2/cancel-dispensary")).first().json(), Json::object());
    }
};

// These tests need windows, focus and painting, so the main creates a full QApplication.
QTEST_MAIN(DispensaryScreenTest)
#include "dispensary_screen_test.moc"
