// The online prescription dialog against the loopback server: a share per purchase mode, a
// refused share, one share at a time, the rows, the remedy search and picker, the keyboard, the
// narrow layout, and the dialog opened from the case workspace of an online case.

#include "features/cases/presentation/case_detail_screen.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/online_doctors/data/remedy_names.h"
#include "features/online_doctors/presentation/medicine_row_editor.h"
#include "features/online_doctors/presentation/remedy_picker_dialog.h"
#include "core/platform/platform_services.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/progress_button.h"
#include "support/dialog_finders.h"
#include "support/message_bar_text.h"
#include "support/screen_harness.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

namespace {

// The route holds appointment id a1, the default of openPrescription, and the fake server is asked
// for requests by this exact path. If the two ids drifted apart, the counts in these tests would
// no longer speak about the dialog's own request.
const QString kPost = QStringLiteral("/online/appointments/a1/prescription");
const QString kSearch = QStringLiteral("/clinics/c1/remedies/search");

// Builds the dialog on the harness's server, shows it over the harness window and returns once it
// is exposed, so callers can rely on isVisible() and focus. The defaults give appointment a1, no
// remedy name and clinic c1. The caller owns the pointer and deletes it while the harness is still
// alive.
HomeoPrescriptionDialog* openPrescription(ScreenHarness& h, std::optional<QString> appointment = QStringLiteral("a1"),
                                          std::optional<QString> initial = std::nullopt, const QString& clinic = QStringLiteral("c1")) {
    auto* d = new HomeoPrescriptionDialog(h.env.api(), h.env.services().get<TimerIntervals>(), clinic, std::move(appointment),
                                          std::move(initial), h.window.get());
    // The tests read result(), the rows and the saving state after the dialog has closed, then
    // delete it themselves. With this attribute on, closing would destroy the dialog and leave
    // them a dangling pointer.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() returns at once, unlike exec(), so the test goes on to drive the dialog from its own
    // code.
    d->open();
    (void)QTest::qWaitForWindowExposed(d);
    return d;
}

// Picks a mode as a user would. The index is looked up by the mode's stored value, so the order
// and wording of the entries in the box don't matter here.
void chooseMode(HomeoPrescriptionDialog* d, MedicinePurchaseMode mode) {
    auto* box = d->findChild<QComboBox*>(QStringLiteral("purchaseMode"));
    const int index = box->findData(MedicinePurchaseModes::value(mode));
    box->setCurrentIndex(index);
    // Qt emits activated() only when the user makes a choice, not on setCurrentIndex(), so the
    // signal is sent by hand for whatever listens to it.
    Q_EMIT box->activated(index);
}

// Comparing the serialised text keeps the JSON type in view: the number 15 dumps as 15 but the
// string as "15" in quotes, and a floating 50 dumps as 50.0. A failed comparison also prints both
// texts.
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Slots that need a server or window make their own ScreenHarness, so
// replies and recorded requests don't carry over between them. QVERIFY and QCOMPARE return from
// the slot when they fail, so they must stand in the slot's own body and not in a helper that is
// expected to stop it.
class HomeoPrescriptionDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a mode and a raw reply body with the message the user should see and the
    // medicines that should be sent. The last three replies carry no usable message, so they all
    // expect the dialog's own success text.
    void sharesPerMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("medicines");
        QTest::newRow("offline, the server's message")
            << int(MedicinePurchaseMode::offline) << QByteArray(R"({"message":"Prescription sent to Meera"})") << "Prescription sent to Meera"
            << R"([{"code_name":"VL-MED-1","original_name":"Arnica Montana","potency":"30C","dosage":"","quantity":""}])";
        QTest::newRow("ship, no message")
            << int(MedicinePurchaseMode::ship) << QByteArray(R"({"id":"rx1"})") << "Online prescription shared successfully!"
            << R"([{"code_name":"VL-MED-1","original_name":"Arnica Montana","potency":"30C","dosage":"","quantity":""}])";
        // The status is still 200, so an array in place of an object counts as a success and only
        // the message falls back. The medicines are expected empty although the test fills in a
        // row, because this mode sends none.
        QTest::newRow("none, a reply that is no object")
            << int(MedicinePurchaseMode::none) << QByteArray(R"(["ok"])") << "Online prescription shared successfully!" << "[]";
        // A key that is present but null must be handled like a missing one; reading it as a
        // string would throw in the JSON library.
        QTest::newRow("offline, a null message")
            << int(MedicinePurchaseMode::offline) << QByteArray(R"({"message":null})") << "Online prescription shared successfully!"
            << R"([{"code_name":"VL-MED-1","original_name":"Arnica Montana","potency":"30C","dosage":"","quantity":""}])";
    }
    // Every row enters the same remedy, potency, instructions and follow-up, so a difference in
    // the medicines sent comes from the mode alone. The test then checks the recorded body, the
    // dialog's result and the message in the window behind it.
    void sharesPerMode() {
        QFETCH(int, mode);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(QString, medicines);
        ScreenHarness h;
        h.env.server.on("POST", kPost, FakeReply::raw(200, reply));
        HomeoPrescriptionDialog* d = openPrescription(h, QStringLiteral("a1"), QStringLiteral("Arnica Montana"));
        chooseMode(d, static_cast<MedicinePurchaseMode>(mode));
        d->rows().first()->potencyField()->setText(QStringLiteral("30C"));
        d->instructionsField()->setPlainText(QStringLiteral("Rest well."));
        d->followUpField()->setText(QStringLiteral("15"));
        d->primaryButton()->click();
        // The click only starts the request; the dialog hides once the reply has been handled, so
        // the checks below must wait for that.
        QVERIFY(waitUntil([&] { return !d->isVisible(); }));
        // The dialog has its own result(), which returns the prescription and hides the accept
        // code of the base class. The qualified call reaches the code.
        QCOMPARE(d->QDialog::result(), int(QDialog::Accepted));
        const QList<RecordedRequest> sent = h.env.server.requests("POST", kPost);
        QCOMPARE(sent.size(), 1);
        const Json body = sent.first().json();
        // No code name was typed, yet VL-MED-1 is expected for the first row in offline as well as
        // in ship, so the share fills it in for both. Dosage and quantity were left alone and
        // travel as empty strings, not as null.
        QCOMPARE(dump(body["medicines"]), medicines);
        QCOMPARE(QString::fromStdString(body["medicine_purchase_mode"].get<std::string>()), MedicinePurchaseModes::value(static_cast<MedicinePurchaseMode>(mode)));
        QCOMPARE(dump(body["follow_up_days"]), QStringLiteral("15"));
        // The price field was never filled, and an empty price is sent as null in every mode. The
        // delivery charge has a starting value, so it goes out as 50.0 even where the mode has no
        // delivery.
        QCOMPARE(dump(body["medicine_price"]), QStringLiteral("null"));
        QCOMPARE(dump(body["delivery_charges"]), QStringLiteral("50.0"));
        QCOMPARE(dump(*d->result()), dump(body));
        QCOMPARE(h.messageText(), message);
        delete d;
    }

    // A refusal must cost the doctor nothing: the dialog stays open, names the server's reason,
    // keeps what was typed and has no result. The second half proves that the same dialog can then
    // be sent again.
    void refusedShareKeepsTheDialog() {
        ScreenHarness h;
        h.env.server.on("POST", kPost, FakeReply::json({{"detail", "Consultation is already closed"}}, 409));
        HomeoPrescriptionDialog* d = openPrescription(h, QStringLiteral("a1"), QStringLiteral("Sulphur"));
        d->instructionsField()->setPlainText(QStringLiteral("Rest well."));
        d->primaryButton()->click();
        // The error is looked for in the dialog's own message bar, while a success message is read
        // from the window through h.messageText(), since the dialog is gone by then.
        QVERIFY(waitUntil([&] { return messageBarText(d).startsWith(QStringLiteral("Could not save prescription: ")); }));
        QVERIFY(messageBarText(d).contains(QStringLiteral("Consultation is already closed")));
        QCOMPARE(MessageBar::current(d)->kind(), MessageKind::error);
        QVERIFY(d->isVisible());
        QVERIFY(!d->result());
        QCOMPARE(d->instructionsField()->toPlainText(), QStringLiteral("Rest well."));
        QCOMPARE(d->rows().first()->nameField()->text(), QStringLiteral("Sulphur"));
        // The saving state has to end on the failure path too. If it stayed set, the button would
        // remain disabled and the retry below could not start.
        QVERIFY(!d->isSaving());
        QVERIFY(d->primaryButton()->isEnabled());
        // The doctor can send again.
        h.env.server.on("POST", kPost, FakeReply::json(Json::object()));
        // The reply registered last answers this request. The count of 2 below includes the
        // refused attempt, which the server recorded as well.
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] { return !d->isVisible(); }));
        QCOMPARE(h.env.server.count("POST", kPost), 2);
        delete d;
    }

    // Holds the first request open and tries every other way to send: a direct call, the bar's
    // action and Ctrl+Enter. One recorded request at the end shows that none of them got through.
    void oneShareAtATime() {
        ScreenHarness h;
        FakeReply slow = FakeReply::json(Json::object());
        // The delay has to outlast the steps up to the key press; with an immediate reply the
        // dialog could close before the second attempts are made, and the count would prove
        // nothing.
        slow.delayMs = 400;
        h.env.server.on("POST", kPost, slow);
        HomeoPrescriptionDialog* d = openPrescription(h, QStringLiteral("a1"), QStringLiteral("Sulphur"));
        d->instructionsField()->setPlainText(QStringLiteral("Rest well."));
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] { return d->isSaving(); }));
        QVERIFY(!d->primaryButton()->isEnabled());
        QCOMPARE(d->primaryButton()->shownText(), QStringLiteral("Saving..."));
        QVERIFY(!d->barAction()->isEnabled());
        // This call goes past the disabled buttons, so it tests the check inside submit() itself
        // and not just the state of the widgets.
        fireAndForget(d->submit());
        d->barAction()->click();
        QTest::keyClick(d->instructionsField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return !d->isVisible(); }));
        QCOMPARE(h.env.server.count("POST", kPost), 1);
        delete d;
    }

    // Cancel closes the dialog without waiting for the reply. The request has already left and
    // still reaches the server, but its answer must neither set a result nor show a message in the
    // window.
    void closedWhileSavingDropsTheReply() {
        ScreenHarness h;
        FakeReply slow = FakeReply::json({{"message", "late"}});
        slow.delayMs = 200;
        h.env.server.on("POST", kPost, slow);
        HomeoPrescriptionDialog* d = openPrescription(h, QStringLiteral("a1"), QStringLiteral("Sulphur"));
        d->instructionsField()->setPlainText(QStringLiteral("Rest well."));
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] { return d->isSaving(); }));
        d->findChild<QPushButton*>(QStringLiteral("prescriptionCancel"))->click();
        QVERIFY(!d->isVisible());
        // Saving ends only after the dialog was hidden, so the dialog object must still exist
        // here; openPrescription makes sure of that by turning off deletion on close.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kPost) == 1 && !d->isSaving(); }));
        // The checks below are negative and would pass too early. The pause and waitForReplies()
        // give a late handler its chance to run first.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(!d->result());
        QVERIFY(h.messageText() != QStringLiteral("late"));
        delete d;
    }

    // A missing id and an empty one are treated alike: the share is accepted without a request,
    // and the prescription is handed to the caller through result().
    void withoutAnAppointmentNothingIsSent() {
        ScreenHarness h;
        for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QString())}) {
            HomeoPrescriptionDialog* d = openPrescription(h, id, QStringLiteral("Sulphur"));
            d->instructionsField()->setPlainText(QStringLiteral("Rest."));
            d->primaryButton()->click();
            QVERIFY(waitUntil([&] { return !d->isVisible(); }));
            QVERIFY(d->result());
            delete d;
        }
        // Both passes of the loop share one harness, so this single count covers them both. The
        // wildcard also catches a request sent with an odd or empty id in the path.
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/online/appointments/*")), 0);
    }

    // Two refusals made before any request: no medicine named, then a code name that would give
    // the remedy away to the patient. Both leave the dialog open with the reason in its message
    // bar.
    void refusalsShowAndSendNothing() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        d->instructionsField()->setPlainText(QStringLiteral("Rest."));
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Please add at least one medicine."); }));
        chooseMode(d, MedicinePurchaseMode::ship);
        d->rows().first()->nameField()->setText(QStringLiteral("Arnica Montana"));
        // The case differs and a blank trails, yet this must count as the same name as Arnica
        // Montana. An exact comparison would let the code name through.
        d->rows().first()->codeField()->setText(QStringLiteral("ARNICA montana "));
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] {
            return messageBarText(d) == QStringLiteral("Medicine 1: the patient code name must be different from the original remedy name.");
        }));
        QVERIFY(d->isVisible());
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/online/appointments/*")), 0);
        delete d;
    }

    // Uses three rows to show how code names are given out: a row without a name is skipped and
    // left untouched, a named row without a code gets one, and a typed code is kept.
    void shipFillsCodeNamesIntoTheFields() {
        ScreenHarness h;
        h.env.server.on("POST", kPost, FakeReply::json(Json::object()));
        HomeoPrescriptionDialog* d = openPrescription(h);
        chooseMode(d, MedicinePurchaseMode::ship);
        d->addMedicine();
        d->addMedicine();
        QCOMPARE(d->medicinePriceField()->placeholderText(), QStringLiteral("Default: ₹450"));
        d->rows().at(1)->nameField()->setText(QStringLiteral("Arnica Montana"));
        d->rows().at(2)->nameField()->setText(QStringLiteral("Sepia Officinalis"));
        d->rows().at(2)->codeField()->setText(QStringLiteral("Bottle 1"));
        d->instructionsField()->setPlainText(QStringLiteral("Rest."));
        d->medicinePriceField()->setText(QStringLiteral("300"));
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] { return !d->isVisible(); }));
        QCOMPARE(d->rows().at(0)->codeField()->text(), QString());
        // The number comes from the row's place in the dialog, not from its place in the list
        // sent. The first row is blank, so the second row is the first medicine in the body and
        // still gets VL-MED-2.
        QCOMPARE(d->rows().at(1)->codeField()->text(), QStringLiteral("VL-MED-2"));
        const Json body = h.env.server.requests("POST", kPost).first().json();
        QCOMPARE(body["medicines"].size(), std::size_t(2));
        QCOMPARE(dump(body["medicines"][0]["code_name"]), QStringLiteral("\"VL-MED-2\""));
        QCOMPARE(dump(body["medicines"][1]["code_name"]), QStringLiteral("\"Bottle 1\""));
        // The text 300 is sent as a floating number, which dumps as 300.0, and not as the string
        // that was typed.
        QCOMPARE(dump(body["medicine_price"]), QStringLiteral("300.0"));
        delete d;
    }

    // Goes from the starting mode to ship and then to none. isVisible() is true only when the
    // parents are shown as well, so these checks depend on the dialog being on screen already.
    void modesShowTheirParts() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        auto* note = d->findChild<QLabel*>(QStringLiteral("purchaseModeNote"));
        QVERIFY(note->text().startsWith(QStringLiteral("Patient receives complete prescription PDF")));
        QVERIFY(!d->medicinePriceField()->isVisible());
        QVERIFY(!d->rows().first()->codeField()->isVisible());
        QCOMPARE(d->rows().first()->nameField()->accessibleName(), QStringLiteral("Homeopathic Medicine Name *"));
        chooseMode(d, MedicinePurchaseMode::ship);
        QVERIFY(d->medicinePriceField()->isVisible());
        QVERIFY(d->rows().first()->codeField()->isVisible());
        QCOMPARE(d->deliveryChargesField()->text(), QStringLiteral("50"));
        // The label read out for the name field changes with the mode, because in ship the real
        // name must be kept from the patient and the field has to say so.
        QCOMPARE(d->rows().first()->nameField()->accessibleName(), QStringLiteral("Original Homeopathic Medicine (Private to Dispensary)"));
        chooseMode(d, MedicinePurchaseMode::none);
        QVERIFY(!note->isVisible());
        QVERIFY(!d->findChild<QWidget*>(QStringLiteral("medicinesSection"))->isVisible());
        delete d;
    }

    // Real key presses are needed here, since setText() would bypass a check made on typing. From
    // 1a2.5.0x the letters and the second point are dropped, which leaves 12.50.
    void moneyFieldsTakeDigitsAndOnePoint() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        chooseMode(d, MedicinePurchaseMode::ship);
        QLineEdit* price = d->medicinePriceField();
        price->setFocus();
        QTest::keyClicks(price, QStringLiteral("1a2.5.0x"));
        QCOMPARE(price->text(), QStringLiteral("12.50"));
        // The follow-up field takes digits alone, so the blank and the letters vanish and 2
        // remains.
        QTest::keyClicks(d->followUpField(), QStringLiteral("2 weeks"));
        QCOMPARE(d->followUpField()->text(), QStringLiteral("2"));
        delete d;
    }

    // At least one row must stay, so the remove button is hidden while there is only one. After a
    // removal the headers are numbered again, while the contents move along with their row.
    void removingARowRenumbers() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        // Every row names its button the same, so the search starts from the row and not from the
        // dialog.
        auto removeButton = [](MedicineRowEditor* row) { return row->findChild<QToolButton*>(QStringLiteral("removeMedicine")); };
        QVERIFY(!removeButton(d->rows().first())->isVisible());
        d->addMedicine();
        d->rows().at(1)->codeField()->setText(QStringLiteral("VL-MED-2"));
        d->rows().at(1)->nameField()->setText(QStringLiteral("Sulphur"));
        QCOMPARE(d->rows().at(1)->headerText(), QStringLiteral("Remedy #2"));
        QVERIFY(removeButton(d->rows().first())->isVisible());
        // The first row goes away with this click, so the checks below ask rows() again and hold
        // no pointer from before.
        removeButton(d->rows().first())->click();
        QCOMPARE(d->rows().size(), 1);
        QCOMPARE(d->rows().first()->headerText(), QStringLiteral("Remedy #1"));
        QCOMPARE(d->rows().first()->nameField()->text(), QStringLiteral("Sulphur"));
        // The code keeps its 2 although the row is now Remedy #1. A code that is already in the
        // field belongs to the medicine and isn't derived again from the new position.
        QCOMPARE(d->rows().first()->codeField()->text(), QStringLiteral("VL-MED-2"));
        QVERIFY(!removeButton(d->rows().first())->isVisible());
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("medicineCount"))->text(), QStringLiteral("1 remedy"));
        delete d;
    }

    // Templates are added to the text, each on a new line, and choosing the same one twice adds it
    // twice.
    void templatesAddToTheInstructions() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        auto* advice = d->findChild<QComboBox*>(QStringLiteral("adviceTemplates"));
        Q_EMIT advice->activated(0);
        Q_EMIT advice->activated(0);
        const QString t = PrescriptionTemplates::advice().first();
        QCOMPARE(d->instructionsField()->toPlainText(), t + QLatin1Char('\n') + t);
        // The box goes back to no selection after each choice, so it shows no template as chosen
        // and can offer them all afresh.
        QCOMPARE(advice->currentIndex(), -1);
        delete d;
    }

    // Covers the keys that matter while writing: Enter makes a new line in the instructions,
    // Ctrl+Enter sends, and Escape closes without a result.
    void keyboard() {
        ScreenHarness h;
        h.env.server.on("POST", kPost, FakeReply::json(Json::object()));
        HomeoPrescriptionDialog* d = openPrescription(h);
        // Focus reaches the first name field only after the window has become active, so the test
        // waits for it before typing into whatever widget has the focus.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == d->rows().first()->nameField(); }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sulphur"));
        d->instructionsField()->setFocus();
        QTest::keyClicks(d->instructionsField(), QStringLiteral("Line one"));
        QTest::keyClick(d->instructionsField(), Qt::Key_Return);
        QTest::keyClicks(d->instructionsField(), QStringLiteral("Line two"));
        QVERIFY(d->isVisible());
        QCOMPARE(d->instructionsField()->toPlainText(), QStringLiteral("Line one\nLine two"));
        QTest::keyClick(d->instructionsField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return !d->isVisible(); }));
        const Json body = h.env.server.requests("POST", kPost).first().json();
        // The dumped JSON shows a line break as a backslash and an n, hence the doubled backslash
        // in the expected text. The instructions travel under the key content.
        QCOMPARE(dump(body["content"]), QStringLiteral("\"Line one\\nLine two\""));
        delete d;

        HomeoPrescriptionDialog* e = openPrescription(h);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == e->rows().first()->nameField(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !e->isVisible(); }));
        QCOMPARE(e->QDialog::result(), int(QDialog::Rejected));
        QVERIFY(!e->result());
        delete e;
    }

    // Checks both sides of the limit: one pixel below kNarrowBelow is narrow, and exactly
    // kNarrowBelow is wide. The dialog is open during the second resize, so it has to change its
    // layout live and not only when it is built.
    void narrowLayoutShares() {
        ScreenHarness h;
        h.window->resize(HomeoPrescriptionDialog::kNarrowBelow - 1, 800);
        QVERIFY(waitUntil([&] { return h.window->width() == HomeoPrescriptionDialog::kNarrowBelow - 1; }));
        HomeoPrescriptionDialog* d = openPrescription(h);
        QVERIFY(d->isNarrow());
        QVERIFY(d->findChild<QWidget*>(QStringLiteral("prescriptionTopBar"))->isVisible());
        QVERIFY(!d->findChild<QWidget*>(QStringLiteral("prescriptionHeader"))->isVisible());
        // What sends the final prescription says so.
        QCOMPARE(d->primaryButton()->shownText(), QStringLiteral("Share Prescription"));
        QCOMPARE(d->barAction()->toolTip(), QStringLiteral("Share Prescription"));
        // The quick button for 15 days belongs to the narrow layout. It writes into the ordinary
        // follow-up field, so sharing needs no second source for the value.
        auto* fifteen = d->findChild<QPushButton*>(QStringLiteral("followUp15"));
        QVERIFY(fifteen->isVisible());
        fifteen->click();
        QCOMPARE(d->followUpField()->text(), QStringLiteral("15"));
        h.window->resize(HomeoPrescriptionDialog::kNarrowBelow, 800);
        QVERIFY(waitUntil([&] { return !d->isNarrow(); }));
        QVERIFY(!fifteen->isVisible());
        QVERIFY(d->findChild<QWidget*>(QStringLiteral("prescriptionHeader"))->isVisible());
        delete d;
    }

    void theNarrowDialogFitsItsWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("600 wide") << QSize(600, 700);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }
    // Opens the dialog directly, without openDialog, so staying inside the window is the dialog's
    // own work here. Both are top-level windows, so their geometries are in the same screen
    // coordinates.
    void theNarrowDialogFitsItsWindow() {
        QFETCH(QSize, window);
        ScreenHarness h;
        h.window->resize(window);
        QVERIFY(waitUntil([&] { return h.window->size() == window; }));
        HomeoPrescriptionDialog* d = openPrescription(h);
        QVERIFY(waitUntil([&] { return d->isVisible(); }));
        const QRect room = h.window->geometry();
        QVERIFY2(room.contains(d->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                              .arg(d->x()).arg(d->y()).arg(d->width()).arg(d->height())
                                                              .arg(room.width()).arg(room.height())));
        delete d;
    }

    // Opened as the screens open it (through openDialog, which keeps every dialog inside its
    // screen), the narrow form still covers no more than the window it was opened from.
    void theNarrowDialogFitsThroughDialogFit_data() {
        // The last row leaves no slack, as window and screen are the same size; anything the
        // dialog took beyond the window would also be off the screen.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("screen");
        QTest::newRow("600x700 on 1280x720") << QSize(600, 700) << QRect(0, 0, 1280, 720);
        QTest::newRow("600x820 on 1440x900") << QSize(600, 820) << QRect(0, 0, 1440, 900);
        QTest::newRow("600x600 on 600x600") << QSize(600, 600) << QRect(0, 0, 600, 600);
    }
    void theNarrowDialogFitsThroughDialogFit() {
        QFETCH(QSize, window);
        QFETCH(QRect, screen);
        // The override stands in for the real screen, so the result doesn't depend on the
        // machine's display. It is set before the window is placed and outlives the harness, which
        // is why the end of the test clears it.
        DialogFit::setAvailableGeometryOverride(screen);
        ScreenHarness h;
        h.window->move(screen.topLeft());
        h.window->resize(window);
        QVERIFY(waitUntil([&] { return h.window->size() == window; }));
        // This dialog keeps its normal behaviour on closing, so it may be destroyed before the
        // test ends. The QPointer then becomes null, and deleting a null pointer does nothing.
        QPointer<HomeoPrescriptionDialog> d = new HomeoPrescriptionDialog(h.env.api(), h.env.services().get<TimerIntervals>(),
                                                                          QStringLiteral("c1"), QStringLiteral("a1"), std::nullopt,
                                                                          h.window.get());
        // The dialog comes in as a parameter because a coroutine copies its parameters into its
        // own frame. A capture would live in the temporary lambda, which is gone once this
        // statement ends.
        fireAndForget([](QPointer<HomeoPrescriptionDialog> dialog) -> QCoro::Task<void> { co_await openDialog(dialog); }(d));
        QVERIFY(waitUntil([&] { return d->isVisible(); }));
        QVERIFY(d->isNarrow());
        // Lets moves and resizes that are still queued take effect, so the frame is measured where
        // it finally lands.
        QApplication::processEvents();
        // The dialog may use only the part of the window that lies on the screen, so the allowed
        // area is where the two rectangles overlap.
        const QRect room = h.window->geometry() & DialogFit::available(h.window.get());
        const auto where = [&] {
            return QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                .arg(d->frameGeometry().x()).arg(d->frameGeometry().y()).arg(d->frameGeometry().width()).arg(d->frameGeometry().height())
                .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
        };
        QVERIFY2(room.contains(d->frameGeometry()), qPrintable(where()));
        // Its buttons are within reach.
        const QRect share(d->primaryButton()->mapTo(h.window.get(), QPoint()), d->primaryButton()->size());
        // Both points are taken in global coordinates and subtracted, which gives the button's top
        // left corner relative to the window, whatever position the window has on the screen.
        QVERIFY2(QRect(QPoint(), h.window->size()).contains(d->primaryButton()->mapToGlobal(QPoint()) - h.window->mapToGlobal(QPoint())),
                 qPrintable(where()));
        Q_UNUSED(share)
        d->reject();
        DialogFit::setAvailableGeometryOverride({});
        delete d;
    }

    // A name with one match in the table shows its one row at once; the clinic's names that
    // arrive later make the list as long as its options, up to its six rows.
    void theSuggestionsGrowWhenTheClinicNamesArrive() {
        ScreenHarness h;
        FakeReply later = FakeReply::json(Json::parse(
            R"([{"name":"Zingiber Clinic Stock"},{"name":"Zingiber Drops"},{"name":"Zingiber Syrup"},{"name":"Zingiber Tablets"}])"));
        // The delay lets the list open with the table's single match first. The clinic's names
        // then arrive while it is showing, which is the case under test.
        later.delayMs = 50;
        h.env.server.on("GET", kSearch, later);
        HomeoPrescriptionDialog* d = openPrescription(h);
        MedicineRowEditor* row = d->rows().first();
        QVERIFY(waitUntil([&] { return row->nameField()->hasFocus(); }));
        QTest::keyClicks(row->nameField(), QStringLiteral("zingib"));
        QAbstractItemView* popup = row->completer()->popup();
        QVERIFY(waitUntil([&] { return popup->isVisible(); }));
        QCOMPARE(row->options().size(), 1);
        QVERIFY(waitUntil([&] { return row->remoteSuggestions().size() == 4; }));
        // One name from the table and four from the clinic make five, still within the six rows
        // the list may show without scrolling.
        QCOMPARE(row->options().size(), 5);
        QVERIFY(waitUntil([&] { return popup->isVisible() && popup->model()->rowCount() == 5; }));
        QApplication::processEvents();
        for (int i = 0; i < 5; ++i) {
            const QRect r = popup->visualRect(popup->model()->index(i, 0));
            // A popup that kept the height of its first single row would place the later rows
            // below the viewport. Checking the bottom of each row catches that even when the model
            // already has all five.
            QVERIFY2(r.isValid() && r.bottom() <= popup->viewport()->height(),
                     qPrintable(QStringLiteral("row %1 at %2..%3 of %4").arg(i).arg(r.top()).arg(r.bottom()).arg(popup->viewport()->height())));
        }
        delete d;
    }

    // Follows the typing of one letter, then two, then one again. The local table answers for any
    // text here, while the server is asked only from two characters on.
    void nameSearch() {
        ScreenHarness h;
        // The second entry has no name and must be left out; the third is also in the local table
        // and must not appear twice.
        h.env.server.on("GET", kSearch, FakeReply::json(Json::parse(R"([{"id":"r1","name":"Arsenicum Clinic Stock"},{"id":"r2"},{"name":"Arnica Montana"}])")));
        HomeoPrescriptionDialog* d = openPrescription(h);
        MedicineRowEditor* row = d->rows().first();
        // The search delay goes through TimerIntervals, so the harness's scale applies to it and
        // the tests need not wait the full time.
        QCOMPARE(row->findChild<QTimer*>(QStringLiteral("remedySearchDelay"))->interval(),
                 h.env.services().get<TimerIntervals>().scaledMs(MedicineRowEditor::kSearchDelayMs));
        QVERIFY(waitUntil([&] { return row->nameField()->hasFocus(); }));
        QTest::keyClick(row->nameField(), Qt::Key_A);
        // Time for a search that must not start. Without the wait, the count of 0 would hold even
        // if a request was about to go out.
        QTest::qWait(60);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", kSearch), 0);
        QVERIFY(!row->options().isEmpty());  // the table answers at once
        QTest::keyClick(row->nameField(), Qt::Key_R);
        QVERIFY(waitUntil([&] { return !row->remoteSuggestions().isEmpty(); }));
        QCOMPARE(h.env.server.count("GET", kSearch), 1);
        QCOMPARE(h.env.server.requests("GET", kSearch).first().query.queryItemValue(QStringLiteral("q")), QStringLiteral("ar"));
        QCOMPARE(row->remoteSuggestions(), (QStringList{"Arsenicum Clinic Stock", "Arnica Montana"}));
        // The clinic's names come before those of the table and keep the server's order. Arnica
        // Montana is then listed once, in the clinic's place.
        QCOMPARE(row->options().mid(0, 2), (QStringList{"Arsenicum Clinic Stock", "Arnica Montana"}));
        QCOMPARE(row->options().count(QStringLiteral("Arnica Montana")), 1);
        QVERIFY(row->options().size() <= 20);
        // Back to one character: no request, the server's names go.
        QTest::keyClick(row->nameField(), Qt::Key_Backspace);
        // Checked right after the key press, with no waiting: the old names must go with the edit
        // itself, since no new reply will come to replace them.
        QVERIFY(row->remoteSuggestions().isEmpty());
        QTest::qWait(60);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", kSearch), 1);
        delete d;
    }

    // Looks at the raw request target because a parsed query would hide how the blank was encoded.
    // Five quick key presses give one request, as each one restarts the delay before the search.
    void blanksTravelAsPlus() {
        ScreenHarness h;
        h.env.server.on("GET", kSearch, FakeReply::json(Json::array()));
        HomeoPrescriptionDialog* d = openPrescription(h);
        MedicineRowEditor* row = d->rows().first();
        QVERIFY(waitUntil([&] { return row->nameField()->hasFocus(); }));
        QTest::keyClicks(row->nameField(), QStringLiteral("nux v"));
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kSearch) >= 1 && !row->isSearching(); }));
        QCOMPARE(h.env.server.count("GET", kSearch), 1);
        QVERIFY(h.env.server.requests("GET", kSearch).last().target.endsWith("?q=nux+v"));
        delete d;
    }

    // Three replies that must not mislead: one for text that has since changed, a good one as a
    // control, and one of the wrong shape. A failed search stays quiet and shows no message.
    void staleAndBadRepliesAreNotOffered() {
        ScreenHarness h;
        FakeReply slow = FakeReply::json(Json::parse(R"([{"name":"Bryonia Clinic"}])"));
        slow.delayMs = 250;
        h.env.server.on("GET", kSearch, slow);
        HomeoPrescriptionDialog* d = openPrescription(h);
        MedicineRowEditor* row = d->rows().first();
        row->nameField()->setFocus();
        QTest::keyClicks(row->nameField(), QStringLiteral("br"));
        QVERIFY(waitUntil([&] { return row->isSearching(); }));
        // The reply for br is still on its way when the field reads sep, so its names no longer
        // fit. setText() doesn't emit textEdited, so it doesn't count as typing.
        row->nameField()->setText(QStringLiteral("sep"));  // changed without a new search
        QVERIFY(waitUntil([&] { return !row->isSearching(); }));
        QVERIFY(row->remoteSuggestions().isEmpty());

        h.env.server.on("GET", kSearch, FakeReply::json(Json::parse(R"([{"name":"Sepia Clinic"}])")));
        row->nameField()->clear();
        QTest::keyClicks(row->nameField(), QStringLiteral("sep"));
        QVERIFY(waitUntil([&] { return row->remoteSuggestions() == QStringList{QStringLiteral("Sepia Clinic")}; }));
        // An object where a list is expected clears the names from the search before, so Sepia
        // Clinic doesn't linger under a text it wasn't returned for.
        h.env.server.on("GET", kSearch, FakeReply::json({{"name", "not a list"}}));
        QTest::keyClick(row->nameField(), Qt::Key_I);
        // The three requests are those for br, sep and sepi.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kSearch) == 3 && !row->isSearching(); }));
        QVERIFY(row->remoteSuggestions().isEmpty());
        QVERIFY(messageBarText(d).isEmpty());
        delete d;
    }

    // Without a clinic id there is no route to search, so the suggestions come from the local
    // table alone.
    void noClinicNoSearch() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h, QStringLiteral("a1"), std::nullopt, QString());
        MedicineRowEditor* row = d->rows().first();
        row->nameField()->setFocus();
        QTest::keyClicks(row->nameField(), QStringLiteral("arn"));
        QTest::qWait(80);
        QVERIFY(h.env.waitForReplies());
        // Looks through all requests for the word remedies and not for kSearch, since a request
        // built with the empty clinic id would have a different path and slip past that.
        for (const RecordedRequest& r : h.env.server.requests()) QVERIFY2(!r.path.contains(QStringLiteral("remedies")), r.target.constData());
        QVERIFY(row->options().contains(QStringLiteral("Arnica Montana")));
        delete d;
    }

    // Choosing a suggestion fills in a code only in ship and only when the field is truly empty.
    // Two blanks count as text and stay as they are.
    void choosingANameFillsTheCodeInShipOnly_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("codeBefore");
        QTest::addColumn<QString>("codeAfter");
        QTest::newRow("ship, empty code") << int(MedicinePurchaseMode::ship) << "" << "VL-MED-2";
        QTest::newRow("ship, blanks stay") << int(MedicinePurchaseMode::ship) << "  " << "  ";
        QTest::newRow("ship, a code stays") << int(MedicinePurchaseMode::ship) << "Bottle" << "Bottle";
        QTest::newRow("offline") << int(MedicinePurchaseMode::offline) << "" << "";
    }
    void choosingANameFillsTheCodeInShipOnly() {
        QFETCH(int, mode);
        QFETCH(QString, codeBefore);
        QFETCH(QString, codeAfter);
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        chooseMode(d, static_cast<MedicinePurchaseMode>(mode));
        d->addMedicine();
        // The second row is used on purpose: its expected code VL-MED-2 shows that the number
        // follows the row.
        MedicineRowEditor* row = d->rows().at(1);
        row->codeField()->setText(codeBefore);
        row->nameField()->setFocus();
        QTest::keyClicks(row->nameField(), QStringLiteral("nux vom"));
        QVERIFY(row->options().contains(QStringLiteral("Nux Vomica")));
        const int at = static_cast<int>(row->options().indexOf(QStringLiteral("Nux Vomica")));
        // Stands in for a click in the popup. Passing a string selects the text form of the
        // completer's signal and not the one that takes a model index.
        Q_EMIT row->completer()->activated(row->options().at(at));
        QCOMPARE(row->nameField()->text(), QStringLiteral("Nux Vomica"));
        // Nux Vomica has 10 characters, so position 10 puts the cursor after the last one, ready
        // for more typing.
        QCOMPARE(row->nameField()->cursorPosition(), 10);
        QCOMPARE(row->codeField()->text(), codeAfter);
        delete d;
    }

    // A preset takes the place of what the field holds, unlike the advice templates, which add to
    // it. Index 6 is the last of the seven actions, and triggering it needs no open menu.
    void presetsReplaceTheText() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        QLineEdit* dosage = d->rows().first()->dosageField();
        dosage->setText(QStringLiteral("something"));
        auto* menu = dosage->findChild<QMenu*>(QStringLiteral("medicineDosageMenu"));
        QCOMPARE(menu->actions().size(), 7);
        menu->actions().at(6)->trigger();
        QCOMPARE(dosage->text(), QStringLiteral("As directed by physician"));
        delete d;
    }

    // The field keeps the text just as it was passed in, blanks included, while matching ignores
    // the outer blanks and the case. The picker is never shown here, so the test reads its model
    // and texts.
    void pickerFilters() {
        RemedyPickerDialog picker(QStringLiteral("  Bryonia "));
        QCOMPARE(picker.filterField()->text(), QStringLiteral("  Bryonia "));
        QVERIFY(picker.matchCount() > 0);
        for (int i = 0; i < picker.matchCount(); ++i)
            QVERIFY(picker.list()->model()->index(i, 0).data().toString().toLower().contains(QStringLiteral("bryonia")));
        QCOMPARE(picker.statusText(), QStringLiteral("Showing %1 remedies").arg(picker.matchCount()));
        QCOMPARE(picker.findChild<QLabel*>(QStringLiteral("remedyPickerCount"))->text(),
                 QStringLiteral("%1 clinical remedies available").arg(RemedyNames::count()));
        QAction* clear = picker.findChild<QAction*>(QStringLiteral("remedyFilterClear"));
        // For an action isVisible() reports its own flag, so this works although the picker isn't
        // on screen.
        QVERIFY(clear->isVisible());
        clear->trigger();
        QVERIFY(!clear->isVisible());
        QCOMPARE(picker.statusText(), QStringLiteral("Showing %1 remedies").arg(RemedyNames::count()));
        QTest::keyClicks(picker.filterField(), QStringLiteral("xqz"));
        QCOMPARE(picker.statusText(), QStringLiteral("No matching remedies found"));
        QCOMPARE(picker.findChild<QLabel*>(QStringLiteral("remedyPickerNoMatch"))->text(), QStringLiteral("No remedies match \"xqz\""));
    }

    // A name that isn't in the table can still be used. The picker accepts it as the choice with
    // the outer blanks removed.
    void pickerUsesACustomName() {
        RemedyPickerDialog picker(QStringLiteral(" My Own Tincture "));
        picker.show();
        QCOMPARE(picker.statusText(), QStringLiteral("No matching remedies found"));
        picker.findChild<QPushButton*>(QStringLiteral("remedyPickerCustom"))->click();
        QCOMPARE(picker.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(picker.chosenName(), QStringLiteral("My Own Tincture"));
    }

    // Runs the picker from the row with keys alone: Down twice and Enter to choose, then a second
    // time with Escape to leave.
    void pickerKeyboard() {
        ScreenHarness h;
        HomeoPrescriptionDialog* d = openPrescription(h);
        MedicineRowEditor* row = d->rows().first();
        row->nameField()->setText(QStringLiteral("  nux "));
        row->pickerButton()->click();
        RemedyPickerDialog* picker = nullptr;
        // The lambda assigns picker and tests it in one step, so the wait ends with the pointer
        // already set once the dialog is open.
        QVERIFY(waitUntil([&] { return (picker = qobject_cast<RemedyPickerDialog*>(openDialogNamed(QStringLiteral("remedyPickerDialog")))); }));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == picker->filterField(); }));
        // The row trims its text before passing it on; the picker itself would have kept the
        // blanks.
        QCOMPARE(picker->filterField()->text(), QStringLiteral("nux"));
        // The arrow keys go to the filter field and still move the selection in the list, so the
        // user can go on typing without changing the focus.
        QTest::keyClick(picker->filterField(), Qt::Key_Down);
        QTest::keyClick(picker->filterField(), Qt::Key_Down);
        // The expected name is read from the list and not written out, so the test doesn't depend
        // on the order of the table.
        const QString third = picker->list()->currentIndex().data().toString();
        QTest::keyClick(picker->filterField(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return row->nameField()->text() == third; }));
        QVERIFY(third.toLower().contains(QStringLiteral("nux")));

        row->pickerButton()->click();
        QVERIFY(waitUntil([&] { return (picker = qobject_cast<RemedyPickerDialog*>(openDialogNamed(QStringLiteral("remedyPickerDialog")))); }));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == picker->filterField(); }));
        QTest::keyClick(picker->filterField(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("remedyPickerDialog")); }));
        // Escape must close the picker alone. The name chosen before stays, and the prescription
        // dialog beneath is still open.
        QCOMPARE(row->nameField()->text(), third);
        QVERIFY(d->isVisible());
        delete d;
    }

    // Follows the whole path from a case to the share: the button on the workspace opens the
    // dialog, the appointment id of the case ends up in the route, and the server's message shows
    // in the window.
    void openedFromTheCaseWorkspace() {
        ScreenHarness h;
        h.env.server.on("POST", QStringLiteral("/online/appointments/42/prescription"), FakeReply::json({{"message", "Shared with the patient"}}));
        Json c = ClinicFixtures::caseById(QStringLiteral("k1"));
        // The id is a number in the case data, but the dialog takes a string, so the route with 42
        // shows that it was converted.
        c["appointment_id"] = 42;
        c["is_online"] = true;
        auto* screen = h.push(new CaseDetailScreen(h.env.services(), QStringLiteral("c1"), c));
        auto* open = screen->findChild<QPushButton*>(QStringLiteral("openPrescription"));
        QVERIFY(open->isEnabled());
        open->click();
        HomeoPrescriptionDialog* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = screen->findChild<HomeoPrescriptionDialog*>()) && d->isVisible(); }));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == d->rows().first()->nameField(); }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pulsatilla Nigricans"));
        d->instructionsField()->setPlainText(QStringLiteral("Review in two weeks."));
        d->primaryButton()->click();
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("Shared with the patient"); }));
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/online/appointments/42/prescription")), 1);
        // Here the dialog is deleted after closing, as in normal use, so d must not be touched
        // from this point on.
        QVERIFY(waitUntil([&] { return !screen->findChild<HomeoPrescriptionDialog*>(); }));
    }

    // Marking the case as online isn't enough. Without an appointment id the button stays disabled
    // and no dialog is opened, not even after the screen has finished loading.
    void workspaceOffersNoDialogWithoutAnAppointment() {
        ScreenHarness h;
        Json c = ClinicFixtures::caseById(QStringLiteral("k1"));
        c["is_online"] = true;
        auto* screen = h.push(new CaseDetailScreen(h.env.services(), QStringLiteral("c1"), c));
        auto* open = screen->findChild<QPushButton*>(QStringLiteral("openPrescription"));
        QVERIFY(!open->isEnabled());
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(!screen->findChild<HomeoPrescriptionDialog*>());
    }
};

// Supplies main() with a QApplication and runs the slots. The moc include below is needed because
// a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(HomeoPrescriptionDialogTest)
#include "homeo_prescription_dialog_test.moc"
