// The invoice dialog drawn from billing sheets: its error form, the billing box and its rows, the
// payment state, the time-of-day chips, and Copy to Print.

#include "features/prescription/presentation/rich_billing_dialog.h"
#include "support/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The whole list is compared later, so the number of chips and the order in which findChildren
// meets them both count.
QStringList chipTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* chip : root->findChildren<QLabel*>(QStringLiteral("invoiceTimeChip"))) texts << chip->text();
    return texts;
}

}  // namespace

class RichBillingDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutASheetItIsAnAlert() {
        RichBillingDialog dialog(std::nullopt);
        QCOMPARE(labelText(&dialog, "billingTitle"), QStringLiteral("Error"));
        QCOMPARE(labelText(&dialog, "billingText"), QStringLiteral("Could not load invoice details."));
        QVERIFY(dialog.printText().isEmpty());
        // A dialog that was not shown is invisible anyway, so without this the check after the
        // click would hold even if the button did nothing.
        dialog.show();
        dialog.findChild<QAbstractButton*>("billingClose")->click();
        QVERIFY(!dialog.isVisible());
    }

    void billingBox_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("fee");        // "<none>" when the row is left out
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        // Fee, total and payment are all present here; the missing subtotal alone keeps the whole
        // box away.
        QTest::newRow("no subtotal, no box") << QByteArray(R"({"consultation_fee": 250, "total": 250, "paid": true})") << "<none>" << "<none>"
                                             << "<none>" << "<none>" << "<none>" << "<none>";
        // A subtotal equal to the fee gets no row of its own, and a sheet without "paid" counts as
        // pending.
        QTest::newRow("fee only, pending") << QByteArray(R"({"consultation_fee": 250, "subtotal": 250, "total": 250})") << "₹250.00" << "<none>"
                                           << "<none>" << "₹250.00" << "⏳ PENDING" << "<none>";
        // A zero fee drops its row. The amounts add up: 1200.50 less 120.05 is 1080.45, and 10.4
        // percent is shown as 10% in the row's label.
        QTest::newRow("discounted, paid by upi")
            << QByteArray(R"({"consultation_fee": 0, "medicine_charges": 1200.5, "subtotal": 1200.5, "discount_percent": 10.4,
                              "discount_amount": 120.05, "total": 1080.45, "paid": true, "payment_mode": "upi"})")
            << "<none>" << "₹1200.50" << "−₹120.05" << "₹1080.45" << "✅ PAID" << "via UPI";
        // Only a JSON boolean marks the invoice paid: the text "true" stays pending, yet the
        // payment mode is still shown.
        QTest::newRow("paid as text, mode kept") << QByteArray(R"({"subtotal": 10, "total": 10, "paid": "true", "payment_mode": "cash"})") << "<none>"
                                                 << "<none>" << "<none>" << "₹10.00" << "⏳ PENDING" << "via CASH";
    }
    void billingBox() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, fee);
        QFETCH(QString, subtotal);
        QFETCH(QString, discount);
        QFETCH(QString, total);
        QFETCH(QString, status);
        QFETCH(QString, mode);
        RichBillingDialog dialog(*json::parse(sheet));
        QCOMPARE(labelText(&dialog, "feeRowAmount"), fee);
        QCOMPARE(labelText(&dialog, "subtotalRowAmount"), subtotal);
        QCOMPARE(labelText(&dialog, "discountRowAmount"), discount);
        QCOMPARE(labelText(&dialog, "invoiceTotal"), total);
        QCOMPARE(labelText(&dialog, "invoiceStatus"), status);
        QCOMPARE(labelText(&dialog, "invoicePaymentMode"), mode);
        // The 10% is fixed here, so a further data row with a discount must also round to 10 or
        // bring a column for its label.
        if (discount != QLatin1String("<none>")) QCOMPARE(labelText(&dialog, "discountRowLabel"), QStringLiteral("Discount (10%)"));
    }

    // Both dosages speak of morning and night, yet the dialog as a whole ends up with a single
    // pair of chips.
    void lettersheadLinesAndNotes() {
        const Json sheet = {{"clinic_name", "Sunrise"},
                            {"lines", Json::array({{{"remedy_code", "B-1"}, {"potency", "30C"}, {"dosage", "3 pills night and morning"}},
                                                   {{"remedy_code", "B-2"}, {"dosage", "Morning and Night"}, {"instructions", "With water"}}})},
                            {"follow_up_days", 0}};
        RichBillingDialog dialog(sheet);
        QCOMPARE(labelText(&dialog, "invoiceClinicName"), QStringLiteral("Sunrise"));
        QCOMPARE(labelText(&dialog, "invoiceComplaint"), QStringLiteral("—"));
        // The number's label exists with empty text, whereas the phone label and the notes below
        // are not created at all.
        QCOMPARE(labelText(&dialog, "invoiceNumber"), QString());
        QVERIFY(!dialog.findChild<QLabel*>("invoiceClinicPhone"));
        QVERIFY(!dialog.findChild<QWidget*>("invoiceNotes"));
        // Zero days is a value, not a missing one, so the follow-up line still appears.
        QCOMPARE(labelText(&dialog, "invoiceFollowUpText"), QStringLiteral("Next appointment in 0 days"));
        QCOMPARE(chipTexts(&dialog), (QStringList{"🌅 Morning", "🌙 Night"}));
        QCOMPARE(labelText(&dialog, "invoiceLineNote"), QStringLiteral("⚠ With water"));
        // Remedies are named only by their codes.
        for (QLabel* label : dialog.findChildren<QLabel*>()) QVERIFY(!label->text().contains("Sepia"));
    }

    void copyToPrintPutsThePlainTextOnTheClipboard() {
        FakeClipboard clipboard;
        QWidget host;
        host.resize(900, 700);
        host.show();
        // The host deletes the dialog as its child. The clipboard is declared before the host and
        // so outlives both, as the dialog keeps using it.
        auto* dialog = new RichBillingDialog(Json{{"clinic_name", "Sunrise"}, {"total", 5}}, &host, &clipboard);
        dialog->show();
        dialog->findChild<QAbstractButton*>("copyToPrint")->click();
        QCOMPARE(clipboard.text(), dialog->printText());
        // The print text opens with a rule of 52 equal signs, then the clinic's name indented by
        // two blanks.
        QVERIFY(clipboard.text().startsWith(QString(52, '=') + "\n  Sunrise\n"));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(RichBillingDialogTest)
#include "rich_billing_dialog_test.moc"
