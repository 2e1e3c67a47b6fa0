// The consultation's prescription sheet and invoice, the "Delivery & Payment" sheet and the paid
// delivery of medicines against the loopback server, with the in-app checkout replaced by an
// answer of the test's choosing.

#include "features/patient_portal/delivery/consultation_prescription_sheet.h"
#include "features/patient_portal/delivery/delivery_payment_sheet.h"
#include "features/patient_portal/delivery/delivery_test_helpers.h"
#include "features/patient_portal/delivery/medicine_delivery.h"
#include "features/patient_portal/wellness/wellness_host.h"
#include "support/portal_fixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kAddresses = QStringLiteral("/online/patient/addresses");
// The rx9 here must match the prescription_id that shipped() sets. The two are not linked in code,
// so changing one alone leaves the checkout POST without its registered reply.
const QString kCheckout = QStringLiteral("/store/prescriptions/rx9/checkout");

// Builds the appointment that most tests start from: ship mode, priced, and with no
// medicine_payment_status, so it counts as unpaid. The total is the sum of its parts, 520 + 120 =
// 640. The second medicine has only an original_name, so that the fallback names get exercised
// too.
Json shipped(Json extra = Json::object()) {
    Json a = {{"id", "oa42abcdef99"}, {"doctor_name", "Meera Iyer"}, {"clinic_name", "Lotus Clinic"}, {"date", "2026-12-17"},
              {"time", "10:30"}, {"prescription_id", "rx9"}, {"medicine_purchase_mode", "ship"},
              {"medicine_total_payable", 640}, {"medicine_price", 520}, {"delivery_charges", 120},
              {"prescription_data", {{"content", "Avoid coffee."},
                                     {"medicines", Json::array({{{"code_name", "VL-SUL-30"}, {"original_name", "Sulphur"}, {"potency", "30C"},
                                                                 {"dosage", "4 pills twice a day"}, {"quantity", "2 weeks"}},
                                                                {{"original_name", "Pulsatilla"}}})}}}};
    // Overrides replace whole top-level keys and do not merge into nested objects. Passing a
    // prescription_data with just a content therefore also removes both medicines.
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
}

// Collects the medicine labels by object name, in the order of the widget tree, so a comparison
// checks the order of the lines as well as their text.
QStringList names(QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<QLabel*>(QStringLiteral("rxMedicineName"))) out << l->text();
    return out;
}

Json session() {
    // The amount is in paise: 64000 is the same ₹640 that shipped() asks for.
    return {{"provider", "razorpay"}, {"key_id", "rzp_test"}, {"amount_paise", 64000}, {"currency", "INR"}, {"order_id", "order_1"},
            {"title", "Medicines"}};
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot named before that ending. A test that opens the delivery sheet declares its
// WellnessHost before the CheckoutStub; locals are destroyed in reverse order, so the real
// checkout runner is back in place before the host goes.
class MedicineDeliveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void medicineNamesFollowThePurchaseMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        // In ship mode original_name is present but must not come out: the choice goes from
        // code_name to name to a label built from the position, as this row and the next two pin
        // down.
        QTest::newRow("ship: the code name") << "ship" << QByteArray(R"({"code_name":"VL-A","name":"N","original_name":"Real"})") << 1 << "VL-A";
        QTest::newRow("ship: the name without a code") << "ship" << QByteArray(R"({"name":"N","original_name":"Real"})") << 1 << "N";
        QTest::newRow("ship: by position") << "ship" << QByteArray(R"({"original_name":"Real"})") << 3 << "VL-MED-3";
        // The fallback depends on the key being absent, not on its text being empty. An empty
        // code_name is therefore returned as it is, and "N" is not used.
        QTest::newRow("ship: an empty code counts") << "ship" << QByteArray(R"({"code_name":"","name":"N"})") << 1 << "";
        QTest::newRow("offline: the real name") << "offline" << QByteArray(R"({"code_name":"VL-A","original_name":"Real"})") << 1 << "Real";
        QTest::newRow("none: the name") << "none" << QByteArray(R"({"code_name":"VL-A","name":"N"})") << 1 << "N";
        // Without a purchase mode the code is still shown when the line holds no other name. An
        // entirely empty line ends at the fixed word "Medicine", without the position.
        QTest::newRow("none: the code as last resort") << "none" << QByteArray(R"({"code_name":"VL-A"})") << 1 << "VL-A";
        QTest::newRow("none: nothing") << "none" << QByteArray(R"({})") << 2 << "Medicine";
    }
    void medicineNamesFollowThePurchaseMode() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, line);
        QFETCH(int, position);
        QFETCH(QString, name);
        // The parse result is dereferenced unchecked, so the JSON in each row has to be valid.
        QCOMPARE(MedicineDelivery::medicineName(*json::parse(line), mode, position), name);
    }

    void theSheetShowsEachModesNamesAndBox_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("shipBox");
        QTest::addColumn<bool>("offlineBox");
        // Positions count from 1: the second line has neither code_name nor name, which gives
        // VL-MED-2 and keeps "Pulsatilla" off the sheet.
        QTest::newRow("ship") << "ship" << QStringList{"VL-SUL-30", "VL-MED-2"} << true << false;
        QTest::newRow("offline") << "offline" << QStringList{"Sulphur", "Pulsatilla"} << false << true;
        // The first line holds both a code and an original name, so this row also shows that
        // original_name goes before the code when no mode is set.
        QTest::newRow("none") << "none" << QStringList{"Sulphur", "Pulsatilla"} << false << false;
    }
    void theSheetShowsEachModesNamesAndBox() {
        QFETCH(QString, mode);
        QFETCH(QStringList, names);
        QFETCH(bool, shipBox);
        QFETCH(bool, offlineBox);
        ConsultationPrescriptionSheet sheet(shipped({{"medicine_purchase_mode", mode.toStdString()}}));
        // The fetched column called names hides the helper function of the same name, hence the
        // leading :: to reach it.
        QCOMPARE(::names(&sheet), names);
        QCOMPARE(sheet.findChild<QWidget*>(QStringLiteral("rxShipBox")) != nullptr, shipBox);
        QCOMPARE(sheet.findChild<QWidget*>(QStringLiteral("rxOfflineBox")) != nullptr, offlineBox);
        QVERIFY(sheet.findChild<QWidget*>(QStringLiteral("rxAdviceBox")));
    }

    void aPrescriptionWithoutLinesShowsItsContent() {
        // The override drops the medicines along with the rest of prescription_data. With no lines
        // to list, the content moves into rxContentBox and the advice box is absent, so the text
        // appears in one place only.
        ConsultationPrescriptionSheet sheet(shipped({{"prescription_data", {{"content", "Rest and fluids."}}}}));
        QCOMPARE(textOf(&sheet, "rxContentBox"), QStringLiteral("<no rxContentBox>"));  // a frame, not a label
        auto* box = sheet.findChild<QWidget*>(QStringLiteral("rxContentBox"));
        QVERIFY(box);
        QCOMPARE(box->findChild<QLabel*>()->text(), QStringLiteral("Rest and fluids."));
        QVERIFY(!sheet.findChild<QWidget*>(QStringLiteral("rxAdviceBox")));
        // With neither medicines nor content the box is still built and holds a fixed sentence, so
        // the sheet is not left blank.
        ConsultationPrescriptionSheet bare(shipped({{"prescription_data", Json::object()}}));
        QCOMPARE(bare.findChild<QWidget*>(QStringLiteral("rxContentBox"))->findChild<QLabel*>()->text(),
                 QStringLiteral("No individual medicines listed. See clinical instructions below."));
    }

    void thePurchaseBoxFollowsTheDelivery() {
        ConsultationPrescriptionSheet due(shipped());
        QCOMPARE(textOf(&due, "rxShipBadge"), QStringLiteral("PAYMENT DUE"));
        QCOMPARE(textOf(&due, "rxShipParts"), QStringLiteral("Medicines ₹520 + Courier ₹120"));
        QCOMPARE(textOf(&due, "rxShipTotal"), QStringLiteral("Total: ₹640"));
        // In a button's text Qt reads a single & as the mark of a shortcut key, so the label must
        // carry && to show one ampersand.
        QCOMPARE(due.findChild<QPushButton*>(QStringLiteral("rxPayButton"))->text(), QStringLiteral("Pay ₹640 && Enter Shipping Address"));

        // Once paid, the carrier and tracking number make up the shipping line, and the pay button
        // is not created at all, as opposed to being disabled.
        ConsultationPrescriptionSheet paid(shipped({{"medicine_payment_status", "paid"}, {"carrier_name", "BlueDart"}, {"tracking_number", "BD77"}}));
        QCOMPARE(textOf(&paid, "rxShipBadge"), QStringLiteral("PAID"));
        QCOMPARE(textOf(&paid, "rxShippedLine"), QStringLiteral("Shipped via BlueDart • Tracking: BD77"));
        QVERIFY(!paid.findChild<QPushButton*>(QStringLiteral("rxPayButton")));

        // A total of 0 means no quote yet. The price of 520 and the courier charge of 120 are
        // still in the data, yet no total is worked out from them: the badge stays, while the
        // total and the button are left out.
        ConsultationPrescriptionSheet unquoted(shipped({{"medicine_total_payable", 0}}));
        QCOMPARE(textOf(&unquoted, "rxShipBadge"), QStringLiteral("PAYMENT DUE"));
        QVERIFY(!unquoted.findChild<QLabel*>(QStringLiteral("rxShipTotal")));
        QVERIFY(!unquoted.findChild<QPushButton*>(QStringLiteral("rxPayButton")));
    }

    void theDefaultAddressIsPreselectedEvenWhenNotFirst() {
        DeliveryPaymentSheet sheet(640, json::listOfMaps(fixtures::patientAddresses()));
        QCOMPARE(sheet.selection(), QStringLiteral("ad2"));
        // A saved address is sent by its id alone, with none of its fields. The parentheses around
        // the Json keep the comma inside its braces from splitting the macro's arguments.
        QCOMPARE(sheet.choice().body(), (Json{{"address_id", "ad2"}}));
        QVERIFY(qobject_cast<QRadioButton*>(sheet.firstFocus())->isChecked());
    }

    void withoutSavedAddressesTheFormShowsAtOnce() {
        DeliveryPaymentSheet sheet(640, {});
        // With nothing to choose from the selection is empty, which differs from the "new" that
        // results when the last radio button is picked beside saved addresses.
        QCOMPARE(sheet.selection(), QString());
        QCOMPARE(sheet.firstFocus(), sheet.findChildren<QLineEdit*>().front());
    }

    void payingSendsTheChosenAddress_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("the default saved address") << true << QByteArray(R"({"address_id":"ad2"})");
        // The recipient's name is expected without the spaces that the test types around it: "
        // Asha Rao " is sent as "Asha Rao".
        QTest::newRow("a typed address") << false
                                         << QByteArray(R"({"recipient_name":"Asha Rao","contact_phone":"9800000000","shipping_address":"B-204, Indiranagar","pincode":"560038"})");
    }
    void payingSendsTheChosenAddress() {
        QFETCH(bool, saved);
        QFETCH(QByteArray, body);
        WellnessHost host;
        CheckoutStub checkout;
        // The replies are registered before the task starts, because the saved addresses are
        // requested before the sheet can open with them.
        host.env.server.on("GET", kAddresses, FakeReply::json(saved ? fixtures::patientAddresses() : Json::array()));
        host.env.server.on("POST", kCheckout, FakeReply::json(session()));
        bool paid = false;
        auto* sheet = host.open<DeliveryPaymentSheet>(payConsultationMedicines(&host.window, host.env.services(), shipped(), [&] { paid = true; }));
        QVERIFY(sheet);
        if (!saved) {
            // No saved address: the form, with the focus in its first field.
            QVERIFY(waitUntil([&] { return QApplication::focusWidget() == sheet->findChildren<QLineEdit*>().front(); }));
            // The list holds the name, the phone and the pincode, in that order. The street
            // address is a QPlainTextEdit and so is not in it, which makes index 2 the pincode. A
            // new line edit in the form would shift these indexes.
            const auto fields = sheet->findChildren<QLineEdit*>();
            fields.at(0)->setText(QStringLiteral("  Asha Rao "));
            fields.at(1)->setText(QStringLiteral("9800000000"));
            sheet->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("B-204, Indiranagar"));
            fields.at(2)->setText(QStringLiteral("560038"));
            // Return in a field proceeds.
            QTest::keyClick(fields.at(2), Qt::Key_Return);
        } else {
            sheet->proceed();
        }
        // The callback runs after a successful checkout, so waiting for it also means the POST and
        // the stubbed runner are done and the checks below see final counts.
        QVERIFY(waitUntil([&] { return paid; }));
        QCOMPARE(host.env.server.requests("POST", kCheckout).size(), 1);
        // Both sides are compared as parsed JSON, so key order and spacing in the request do not
        // matter.
        QCOMPARE(host.env.server.requests("POST", kCheckout).front().json(), *json::parse(body));
        QCOMPARE(checkout.backLabels, QStringList{"Consultation"});
        QCOMPARE(host.message(), QStringLiteral("Medicine payment confirmed! The pharmacy will prepare and ship your remedies."));
    }

    void anIncompleteAddressKeepsTheSheetOpen() {
        WellnessHost host;
        CheckoutStub checkout;
        host.env.server.on("GET", kAddresses, FakeReply::json(fixtures::patientAddresses()));
        auto* sheet = host.open<DeliveryPaymentSheet>(payConsultationMedicines(&host.window, host.env.services(), shipped()));
        QVERIFY(sheet);
        auto radios = sheet->findChildren<QRadioButton*>();
        // The focus starts on the preselected address.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == radios.at(1); }));
        // The last radio button is the entry for a new address, after the two saved ones. Clicking
        // it switches the selection from ad2 to "new" and brings the empty form into play.
        radios.back()->click();
        QCOMPARE(sheet->selection(), QStringLiteral("new"));
        sheet->findChildren<QLineEdit*>().front()->setText(QStringLiteral("Asha"));
        sheet->proceed();
        QCOMPARE(textOf(sheet, "deliveryAddressError"), QStringLiteral("Please complete all address fields."));
        QVERIFY(sheet->isVisible());
        auto* error = sheet->findChild<QLabel*>(QStringLiteral("deliveryAddressError"));
        QVERIFY(error->isVisible());
        // The focus goes to the first field still empty, and the message goes once all are filled.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == sheet->findChildren<QLineEdit*>().at(1); }));
        const QList<QLineEdit*> fields = sheet->findChildren<QLineEdit*>();
        fields.at(1)->setText(QStringLiteral("9876543210"));
        sheet->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("12 MG Road, Pune"));
        // The phone and the street address are now filled but the pincode is not, so the message
        // has to stay. It goes with the last setText below, without another call to proceed().
        QVERIFY(error->isVisible());
        fields.at(2)->setText(QStringLiteral("411001"));
        QVERIFY(!error->isVisible());
        BottomSheet::close(sheet, false);
        QVERIFY(host.closed<DeliveryPaymentSheet>());
        // Running the event loop briefly gives a request wrongly started by the close time to
        // leave. Without this pause the count of 0 could be taken too early and prove nothing.
        QTest::qWait(20);
        QVERIFY(host.env.waitForReplies());
        QCOMPARE(host.env.server.count("POST", QStringLiteral("/store/prescriptions/*")), 0);
    }

    void closingTheSheetSendsNothing() {
        WellnessHost host;
        CheckoutStub checkout;
        host.env.server.on("GET", kAddresses, FakeReply::json(fixtures::patientAddresses()));
        auto* sheet = host.open<DeliveryPaymentSheet>(payConsultationMedicines(&host.window, host.env.services(), shipped()));
        QVERIFY(sheet);
        // Escape must end the waiting task like a refusal: neither the checkout POST nor the
        // runner follows, which the two last checks confirm separately.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(host.closed<DeliveryPaymentSheet>());
        QTest::qWait(20);
        QVERIFY(host.env.waitForReplies());
        QCOMPARE(host.env.server.count("POST", QStringLiteral("/store/prescriptions/*")), 0);
        QVERIFY(checkout.backLabels.isEmpty());
    }

    void aSecondPressWhileACheckoutRunsStartsNothing() {
        WellnessHost host;
        CheckoutStub checkout;
        // Holding the runner keeps the first checkout unfinished for as long as the test needs to
        // try a second one.
        checkout.hold = true;
        host.env.server.on("GET", kAddresses, FakeReply::json(fixtures::patientAddresses()));
        host.env.server.on("POST", kCheckout, FakeReply::json(session()));
        auto* sheet = host.open<DeliveryPaymentSheet>(payConsultationMedicines(&host.window, host.env.services(), shipped()));
        QVERIFY(sheet);
        sheet->proceed();
        // The stub records the back label before it starts to wait, so one label means the first
        // checkout has reached the runner and is being held there.
        QVERIFY(waitUntil([&] { return checkout.backLabels.size() == 1; }));
        QVERIFY(MedicineCheckout::isRunning(QStringLiteral("rx9")));
        // A sheet built during the run still has its pay button, but disabled. The running state
        // is kept per prescription id and not in the sheet that started it.
        ConsultationPrescriptionSheet again(shipped());
        QVERIFY(!again.findChild<QPushButton*>(QStringLiteral("rxPayButton"))->isEnabled());
        // This calls the checkout directly, past the disabled button, to show that run() itself
        // turns down a second start for the same id. It ends at once with Busy and sends no POST.
        auto second = runTask(MedicineCheckout::run(&host.window, host.env.services(), QStringLiteral("rx9"), 640, QStringLiteral("Consultation")));
        QCOMPARE(int(second.value->kind), int(MedicineCheckout::Result::Kind::Busy));
        checkout.hold = false;
        // The stub looks at hold every 5 ms, so the run ends shortly after the release. The wait
        // is also needed because the runner reads the stub through this, and the stub must outlive
        // it.
        QVERIFY(waitUntil([] { return !MedicineCheckout::isRunning(QStringLiteral("rx9")); }));
        QCOMPARE(host.env.server.count("POST", kCheckout), 1);
    }

    void aCancelledOrRefusedCheckoutLeavesThePage() {
        WellnessHost host;
        CheckoutStub checkout;
        checkout.success = false;
        host.env.server.on("GET", kAddresses, FakeReply::json(fixtures::patientAddresses()));
        // Replies are queued one at a time here, since the same path answers the first POST with a
        // session and the second with a 409.
        host.env.server.enqueue("POST", kCheckout, FakeReply::json(session()));
        bool reloaded = false;
        auto* sheet = host.open<DeliveryPaymentSheet>(payConsultationMedicines(&host.window, host.env.services(), shipped(), [&] { reloaded = true; }));
        sheet->proceed();
        // Both conditions are needed: isRunning() is also false before the checkout has begun, and
        // the label count alone is reached while the runner is still active.
        QVERIFY(waitUntil([&] { return checkout.backLabels.size() == 1 && !MedicineCheckout::isRunning(QStringLiteral("rx9")); }));
        QVERIFY(!reloaded);
        // Cancelling is silent: no message and no callback. The refusal below does show a message,
        // made of a fixed prefix and the server's detail.
        QCOMPARE(host.message(), QString());

        host.env.server.enqueue("POST", kCheckout, FakeReply::json({{"detail", "The pharmacy is closed."}}, 409));
        sheet = host.open<DeliveryPaymentSheet>(payConsultationMedicines(&host.window, host.env.services(), shipped(), [&] { reloaded = true; }));
        sheet->proceed();
        QVERIFY(waitUntil([&] { return host.message().startsWith(QStringLiteral("Checkout failed: ")); }));
        QVERIFY(host.message().contains(QStringLiteral("The pharmacy is closed.")));
        QVERIFY(!reloaded);
        // The count is still the 1 of the cancelled attempt, so the refused POST never got as far
        // as the runner.
        QCOMPARE(checkout.backLabels.size(), 1);
    }

    void checksBeforeTheSheetSendNothing_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("no prescription id") << QByteArray(R"({"prescription_id":""})") << "Prescription ID not found for checkout.";
        QTest::newRow("no quote") << QByteArray(R"({"medicine_total_payable":0})") << "Medicine price is being reviewed by pharmacy.";
    }
    void checksBeforeTheSheetSendNothing() {
        QFETCH(QByteArray, extra);
        QFETCH(QString, message);
        WellnessHost host;
        // No sheet opens in these cases, so the task finishes by itself and can be run to its end
        // here.
        runTask(payConsultationMedicines(&host.window, host.env.services(), shipped(*json::parse(extra))));
        QCOMPARE(host.message(), message);
        // The total covers every request, including the GET for the addresses, so both checks must
        // come before any traffic.
        QCOMPARE(host.env.server.requests().size(), 0);
    }

    void theInvoiceStatesThePaymentAndNothingInvented() {
        const auto rows = ConsultationInvoiceDialog::rows(
            Json{{"id", "abc123ef99"}, {"doctor_name", "meera iyer"}, {"date", "2026-12-17"}, {"time", "10:30"},
                 {"consultation_fee", 500}, {"payment_status", "pending"}});
        QStringList text;
        // Joining label and value makes one list comparison cover the text and order of all rows.
        // The lone "=" expected below is a row with both parts empty, between the ID and the fee.
        // The ID is the first eight characters in capitals, abc123ef99 becoming #ABC123EF, and the
        // doctor's name keeps its lower case behind "Dr. ".
        for (const auto& r : rows) text << r.label + QLatin1Char('=') + r.value;
        QCOMPARE(text, (QStringList{"Doctor=Dr. meera iyer", "Specialization=—", "Clinic=—", "Date & Time=2026-12-17 • 10:30",
                                    "Consultation ID=#ABC123EF", "=", "Consultation Fee=₹500", "Payment Status=PENDING"}));
        QVERIFY(!rows.back().success);
        // Only the payment status is given, so missing values must appear as dashes. Index 4 is
        // the consultation ID and index 6 the fee, with the empty row at 5; adding or moving a row
        // changes these numbers.
        const auto paid = ConsultationInvoiceDialog::rows(Json{{"payment_status", "paid"}});
        QCOMPARE(paid.back().value, QStringLiteral("PAID"));
        QVERIFY(paid.back().success);
        QCOMPARE(paid[4].value, QStringLiteral("—"));
        QCOMPARE(paid[6].value, QStringLiteral("—"));
    }

    void theReceiptNoteIsForAPaidConsultation_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("note");
        QTest::newRow("paid") << "paid" << true;
        // The status is compared without regard to case, so both spellings bring up the note.
        QTest::newRow("PAID") << "PAID" << true;
        QTest::newRow("pending") << "pending" << false;
        QTest::newRow("none") << "" << false;
    }
    void theReceiptNoteIsForAPaidConsultation() {
        QFETCH(QString, status);
        QFETCH(bool, note);
        ConsultationInvoiceDialog dialog(Json{{"id", "a1"}, {"payment_status", status.toStdString()}});
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("invoiceReceiptNote"));
        QCOMPARE(label != nullptr, note);
        if (label) QCOMPARE(label->text(), QStringLiteral("Verified GST-compliant clinical receipt generated by Velmora."));
    }

    void consultationFilesAreFetchedWithTheBearerHeader() {
        WellnessHost host;
        // The tokens are saved first, so that a token exists when the download is made and the
        // check on the request target has something to find.
        runTask(host.env.tokens().saveTokens(QStringLiteral("tok-1"), QStringLiteral("ref-1")));
        // The reply is registered without the query string, yet it serves the request that carries
        // ?download=true. The query is therefore checked on the recorded request.
        host.env.server.on("GET", QStringLiteral("/online/appointments/oa42abcdef99/invoice/pdf"),
                           FakeReply::raw(200, "%PDF-1.4 invoice", "application/pdf"));
        runTask(openConsultationFile(&host.window, host.env.services(), QStringLiteral("/online/appointments/oa42abcdef99/invoice/pdf?download=true"),
                                     QStringLiteral("Invoice.pdf")));
        const auto requests = host.env.server.requests("GET", QStringLiteral("/online/appointments/*"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.front().query.queryItemValue(QStringLiteral("download")), QStringLiteral("true"));
        QVERIFY(!requests.front().target.contains("tok-1"));
        QCOMPARE(host.env.localFiles->opened.size(), 1);

        host.env.server.on("GET", QStringLiteral("/online/appointments/oa42abcdef99/prescription/pdf"), FakeReply::json({{"detail", "no"}}, 403));
        runTask(openConsultationFile(&host.window, host.env.services(), QStringLiteral("/online/appointments/oa42abcdef99/prescription/pdf?download=true"),
                                     QStringLiteral("Prescription.pdf")));
        QVERIFY(host.message().startsWith(QStringLiteral("Exception: Failed to download: 403")));
        // The count stays at the 1 from the successful invoice: a refused download shows its
        // status code in the message and opens no file.
        QCOMPARE(host.env.localFiles->opened.size(), 1);
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include after
// it is required because a Q_OBJECT class defined in a .cpp file has its generated code compiled
// in that same file.
QTEST_MAIN(MedicineDeliveryTest)
#include "medicine_delivery_test.moc"
