// What the store's order pages show of an order, without widgets: the status chips and headings,
// the progress, the name and count lines, the courier's tracking address, the WhatsApp update,
// the amounts breakdown and the bill's file name.

#include "core/utils/pdf_download_io.h"
#include "features/patient_portal/store/order_records.h"

#include <QTest>
#include <QUrlQuery>

// Feeds small JSON orders and plain strings to the OrderRecords functions and compares what they
// return with the exact texts, tones, steps and addresses a patient sees. Most tests come in
// pairs: a slot ending in _data fills a table, and Qt Test runs the slot of the same name once for
// each row, reading the columns by name. A column's title and type must therefore match its
// QFETCH. The two metatype declarations let Json and Tone be stored in such a table. No state
// passes from one test to the next.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(OrderRecords::Tone)

namespace orec = OrderRecords;

namespace {

// Each courier gets a host of its own, so an expected address shows at once which courier was
// chosen. The values are filled in by position, so their order must follow the members of
// AppConfig::TrackingSites. The India Post entry is a whole page address because nothing is
// appended to it.
AppConfig::TrackingSites sites() {
    return {QStringLiteral("https://sfx.test"),  QStringLiteral("https://dlv.test"), QStringLiteral("https://bd.test"),
            QStringLiteral("https://dtdc.test"), QStringLiteral("https://ek.test"),  QStringLiteral("https://sr.test"),
            QStringLiteral("https://xb.test"),   QStringLiteral("https://post.test/track.aspx"), QStringLiteral("https://any.test")};
}

}  // namespace

class OrderRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers the known statuses first, then the fallback. Label and tone are found separately, so
    // a status can have a sensible label and still a neutral tone.
    void theStatusChip_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<orec::Tone>("tone");
        QTest::newRow("pending_payment") << "pending_payment" << "PAYMENT PENDING" << orec::Tone::Neutral;
        QTest::newRow("paid") << "paid" << "ORDER PLACED" << orec::Tone::Orange;
        QTest::newRow("processing") << "processing" << "PREPARING" << orec::Tone::Orange;
        QTest::newRow("shipped") << "shipped" << "SHIPPED" << orec::Tone::Indigo;
        QTest::newRow("delivered") << "delivered" << "DELIVERED" << orec::Tone::Green;
        QTest::newRow("payment_failed") << "payment_failed" << "PAYMENT FAILED" << orec::Tone::Error;
        QTest::newRow("cancelled") << "cancelled" << "CANCELLED" << orec::Tone::Neutral;
        // A status the store does not know still gets a readable label: underscores become blanks
        // and letters upper case. The word "failed" inside it is enough for the error tone.
        QTest::newRow("unknown with failed") << "refund_failed_twice" << "REFUND FAILED TWICE" << orec::Tone::Error;
        // The label alone would not show the difference, since the fallback also turns "Shipped"
        // into "SHIPPED". The neutral tone, in place of indigo, proves that known statuses are
        // matched with their exact case.
        QTest::newRow("exact comparison") << "Shipped" << "SHIPPED" << orec::Tone::Neutral;
        QTest::newRow("empty") << "" << "" << orec::Tone::Neutral;
    }
    void theStatusChip() {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(orec::Tone, tone);
        QCOMPARE(orec::statusLabel(status), label);
        QCOMPARE(orec::statusTone(status), tone);
    }

    // The names line shows at most two names, while the count line adds up the quantities of all
    // items. In the first row Sulphur has no quantity and adds nothing: 2 + 1 + 0 gives "3 items",
    // though only two names are shown.
    void theNameAndCountLines_data() {
        QTest::addColumn<Json>("items");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("count");
        QTest::newRow("two of three names, 2 + 1 units")
            << Json::array({Json{{"name", "Arnica"}, {"quantity", 2}}, Json{{"name", "Nux"}, {"quantity", 1}}, Json{{"name", "Sulphur"}}})
            << "Arnica • Nux" << "3 items";
        // An absent name and a null name both read "Medicine". The quantities are 1 and none, so
        // the sum is 1 and the singular "item" is used.
        QTest::newRow("missing names read Medicine, one unit")
            << Json::array({Json{{"quantity", 1}}, Json{{"name", nullptr}}}) << "Medicine • Medicine" << "1 item";
        QTest::newRow("an empty name is skipped")
            << Json::array({Json{{"name", ""}, {"quantity", 1}}, Json{{"name", "Nux"}, {"quantity", 1}}}) << "Nux" << "2 items";
        // A sum of zero leaves the count line empty; it never reads "0 items".
        QTest::newRow("no quantities, no count line") << Json::array({Json{{"name", "Arnica"}}}) << "Arnica" << "";
        // 1.9 is cut to 1 and not rounded to 2, which also decides for the singular.
        QTest::newRow("a fraction is cut") << Json::array({Json{{"name", "A"}, {"quantity", 1.9}}}) << "A" << "1 item";
        QTest::newRow("no items") << Json() << "" << "";
    }
    void theNameAndCountLines() {
        QFETCH(Json, items);
        QFETCH(QString, names);
        QFETCH(QString, count);
        Json order{{"id", 7}};
        // A null in the table stands for an order without the "items" key, so the "no items" row
        // tests a missing key and not a null value.
        if (!items.is_null()) order["items"] = items;
        QCOMPARE(orec::namesLine(order), names);
        QCOMPARE(orec::countLine(order), count);
    }

    // Only the four steps from paid to delivered have a progress number, 1 to 4. Everything else,
    // cancelled and pending payment included, gives 0.
    void theHeadingAndTheProgress_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("progress");
        QTest::newRow("paid") << "paid" << "Order Placed Successfully ✅" << 1;
        QTest::newRow("processing") << "processing" << "Preparing Order 📦" << 2;
        QTest::newRow("shipped") << "shipped" << "Order Shipped 🚚" << 3;
        QTest::newRow("delivered") << "delivered" << "Order Delivered 🎉" << 4;
        QTest::newRow("cancelled") << "cancelled" << "Order Cancelled ❌" << 0;
        // Heading and progress treat case differently: the heading is looked up in lower case and
        // finds the shipped text, while progress compares exactly and stays at 0.
        QTest::newRow("Shipped: heading by lower case, no step") << "Shipped" << "Order Shipped 🚚" << 0;
        QTest::newRow("pending_payment") << "pending_payment" << "Order pending payment" << 0;
        // Underscores become blanks and the one left at the end is trimmed away: "On_Hold_" gives
        // "On Hold". The letters keep their case, unlike in the chip's label.
        QTest::newRow("other status as it came") << "On_Hold_ " << "Order On Hold" << 0;
        // With no status the prefix stands alone and keeps its trailing blank, so the trimming
        // applies to the status and not to the finished heading.
        QTest::newRow("empty") << "" << "Order " << 0;
    }
    void theHeadingAndTheProgress() {
        QFETCH(QString, status);
        QFETCH(QString, heading);
        QFETCH(int, progress);
        QCOMPARE(orec::statusHeading(status), heading);
        QCOMPARE(orec::progress(status), progress);
    }

    // The address is settled in this order: a usable link from the server, then the courier
    // recognised by a part of its name in any case, then the general tracking site. A null
    // serverUrl means that the server sent no link.
    void theTrackingAddress_data() {
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("number");
        QTest::addColumn<Json>("serverUrl");
        QTest::addColumn<QString>("address");
        QTest::newRow("the server's link wins over a known courier")
            << "Delhivery" << "123" << Json(" https://track.example/abc ") << "https://track.example/abc";
        // Without a web scheme the server's text is not used as a link, and the courier's own
        // address is built as if none had been sent.
        QTest::newRow("a server text that is no web address")
            << "Delhivery" << "123" << Json("track.example/abc") << "https://dlv.test/track/package/123";
        QTest::newRow("a blank server link") << "Delhivery" << "123" << Json("  ") << "https://dlv.test/track/package/123";
        QTest::newRow("shadowfax") << "Shadowfax" << "SF1" << Json() << "https://sfx.test/#/track?tracking_id=SF1";
        // Both names occur in the text, so the order of the checks decides. Delhivery has to be
        // tested before Shiprocket, or this parcel would be looked up on the wrong site.
        QTest::newRow("shiprocket and delhivery: delhivery's row")
            << "Shiprocket via Delhivery" << "9" << Json() << "https://dlv.test/track/package/9";
        QTest::newRow("blue dart with a blank") << "BLUE DART Express" << "7" << Json() << "https://bd.test/tracking?trackNumber=7";
        QTest::newRow("bluedart") << "bluedart" << "7" << Json() << "https://bd.test/tracking?trackNumber=7";
        QTest::newRow("dtdc") << "DTDC" << "D1" << Json() << "https://dtdc.test/tracking.asp?tracking_no=D1";
        QTest::newRow("ekart") << "Ekart Logistics" << "E1" << Json() << "https://ek.test/shipmenttrack/E1";
        QTest::newRow("shiprocket") << "Shiprocket" << "S1" << Json() << "https://sr.test/tracking/S1";
        QTest::newRow("xpressbees") << "XpressBees" << "X1" << Json() << "https://xb.test/track?isawb=Yes&trackid=X1";
        // This page takes no number in its address, so the parcel number is left out and the
        // configured address is returned unchanged.
        QTest::newRow("India Post: the page without the number")
            << "India Post Speed Post" << "EK1IN" << Json() << "https://post.test/track.aspx";
        QTest::newRow("speed post") << "Speed Post" << "EK1IN" << Json() << "https://post.test/track.aspx";
        QTest::newRow("any other courier") << "The Professional Couriers" << "P1" << Json() << "https://any.test/en/tracking/P1";
        QTest::newRow("no courier name") << "" << "P1" << Json() << "https://any.test/en/tracking/P1";
        // Trimming comes before encoding: the outer blanks vanish, the inner one becomes %20 and
        // the slash %2F. An unencoded slash would not reach the courier as a part of the number's
        // encoded text.
        QTest::newRow("a blank and a slash are encoded") << "DTDC" << " AB 12/34 " << Json()
                                                         << "https://dtdc.test/tracking.asp?tracking_no=AB%2012%2F34";
    }
    // Runs every row along two roads, with the values passed directly and with the same values
    // read from an order record, and expects the same address from both.
    void theTrackingAddress() {
        QFETCH(QString, carrier);
        QFETCH(QString, number);
        QFETCH(Json, serverUrl);
        QFETCH(QString, address);
        const std::optional<QString> given = serverUrl.is_null() ? std::nullopt : std::optional<QString>(json::text(serverUrl));
        QCOMPARE(orec::carrierTrackingUrl(carrier, number, given, sites()), address);
        Json order{{"carrier_name", json::toStd(carrier)}, {"tracking_number", json::toStd(number)}};
        if (!serverUrl.is_null()) order["tracking_url"] = serverUrl;
        QCOMPARE(orec::trackingAddress(order, sites()), address);
        // Shown and copied trimmed, never encoded.
        QCOMPARE(orec::trackingNumber(order), number.trimmed());
    }

    // The server's link needs no tracking number. With neither link nor number the address is
    // empty, even though the courier is known: a courier page is not built around an empty number.
    void withoutANumberTheServersLinkStandsAsItCame() {
        QCOMPARE(orec::trackingAddress(Json{{"carrier_name", "DTDC"}, {"tracking_url", "https://t.example/x"}}, sites()),
                 QStringLiteral("https://t.example/x"));
        QCOMPARE(orec::trackingAddress(Json{{"carrier_name", "DTDC"}}, sites()), QString());
    }

    void theWhatsAppUpdate() {
        // The blanks around courier and number are there on purpose. The message must show both
        // trimmed, and the same number appears twice: readable as "BD 77/1" and encoded as
        // BD%2077%2F1 inside the link.
        const Json order{{"order_number", "VLM-2606"},  {"status", "shipped"}, {"carrier_name", " Blue Dart "},
                         {"tracking_number", " BD 77/1 "}, {"payment_status", "paid"}};
        const QString message = orec::whatsAppMessage(order, sites());
        QCOMPARE(message, QStringLiteral("Order Update: Velmora Order #VLM-2606\n"
                                         "• Status: Order Shipped 🚚\n"
                                         "• Courier: Blue Dart\n"
                                         "• AWB Tracking: BD 77/1\n"
                                         "• Live Tracking Link: https://bd.test/tracking?trackNumber=BD%2077%2F1\n"
                                         "\n"
                                         "Track your medicines anytime on Velmora."));
        const QUrl link = orec::whatsAppShareLink(message, QStringLiteral("https://wa.me/"));
        QVERIFY(link.isValid());
        // The # of the order number has to become %23, since a bare # would start the URL's
        // fragment and cut the message off there. Line breaks travel as %0A.
        QVERIFY(link.toString(QUrl::FullyEncoded).startsWith(QStringLiteral("https://wa.me/?text=Order%20Update%3A%20Velmora%20Order%20%23VLM-2606%0A")));
        // Decoding the query must give back the whole message, with its bullets, emoji and the
        // percent signs already inside the tracking link.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
        // A missing number and courier leave their lines empty.
        QVERIFY(orec::whatsAppMessage(Json{{"status", "paid"}}, sites()).startsWith(QStringLiteral("Order Update: Velmora Order #\n")));
    }

    void theAmountsBreakdown_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QStringList>("rows");
        // Without a product discount the first row is called "Item subtotal". The tax rows split a
        // price that already contains the tax: 267.86 + 32.14 = 300.00.
        QTest::newRow("no discount, no voucher")
            << Json{{"subtotal_amount", 300}, {"delivery_fee", 40}, {"taxable_amount", 267.86}, {"gst_amount", 32.14}}
            << QStringList{"Item subtotal 300.00", "Delivery charges 40.00", "Taxable value 267.86", "GST (included in price) 32.14"};
        // Total MRP is worked out by adding the discount back to the subtotal: 432.50 + 52 =
        // 484.50. The voucher comes off after the discounted price, 432.50 - 50 = 382.50, which is
        // also 341.52 + 40.98.
        QTest::newRow("a product discount and a voucher")
            << Json{{"subtotal_amount", 432.5}, {"discount_amount", 52}, {"coupon_code", "CARE50"}, {"coupon_discount_amount", 50},
                    {"delivery_fee", 0}, {"taxable_amount", 341.52}, {"gst_amount", 40.98}}
            << QStringList{"Total MRP 484.50",        "Product discount -52.00",  "Discounted Price 432.50", "Voucher CARE50 -50.00",
                           "Delivery charges 0.00",   "Taxable value 341.52",     "GST (included in price) 40.98"};
        // A delivery fee sent as the text "40" is not read as a number and shows 0.00. The missing
        // code leaves the label "Voucher " with its blank, hence the two blanks in the expected
        // row.
        QTest::newRow("a voucher without its code, missing amounts as 0")
            << Json{{"coupon_discount_amount", 10}, {"delivery_fee", "40"}}
            << QStringList{"Item subtotal 0.00", "Voucher  -10.00", "Delivery charges 0.00", "Taxable value 0.00",
                           "GST (included in price) 0.00"};
    }
    void theAmountsBreakdown() {
        QFETCH(Json, order);
        QFETCH(QStringList, rows);
        QStringList shown;
        // A row carries its amount without a sign and a separate flag for deductions. An amount
        // that was itself negative would show up here as "--52.00".
        for (const orec::AmountRow& r : orec::amountRows(order))
            shown << r.label + QLatin1Char(' ') + (r.negative ? QStringLiteral("-") : QString()) + QString::number(r.amount, 'f', 2);
        QCOMPARE(shown, rows);
    }

    // The order number names the file, with the id as substitute when the number is empty or no
    // order has been loaded. Characters unfit for a file name are each replaced by a hyphen and
    // never dropped, so the parts of a number stay apart.
    void theBillsFileName_data() {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("name");
        QTest::newRow("number") << Json{{"order_number", "VLM-2606"}} << QStringLiteral("Velmora_Order_VLM-2606.pdf");
        QTest::newRow("empty number: the id") << Json{{"order_number", ""}} << QStringLiteral("Velmora_Order_so-1.pdf");
        QTest::newRow("no order yet: the id") << Json() << QStringLiteral("Velmora_Order_so-1.pdf");
        QTest::newRow("a slash keeps what stands before it") << Json{{"order_number", "so 9/1"}} << QStringLiteral("Velmora_Order_so 9-1.pdf");
        QTest::newRow("folders of a number") << Json{{"order_number", "SO/2026/91"}} << QStringLiteral("Velmora_Order_SO-2026-91.pdf");
        // Only the backslashes are replaced. The dots may stay, because without a separator they
        // no longer lead to another folder.
        QTest::newRow("backslash and climbing") << Json{{"order_number", "..\\..\\x"}} << QStringLiteral("Velmora_Order_..-..-x.pdf");
        QTest::newRow("characters no file name holds") << Json{{"order_number", "A:B*C?D\"E<F>G|H"}}
                                                       << QStringLiteral("Velmora_Order_A-B-C-D-E-F-G-H.pdf");
        QTest::newRow("a control character") << Json{{"order_number", "VLM\n7"}} << QStringLiteral("Velmora_Order_VLM-7.pdf");
        QTest::newRow("blanks around") << Json{{"order_number", "  VLM-3  "}} << QStringLiteral("Velmora_Order_VLM-3.pdf");
    }
    void theBillsFileName() {
        QFETCH(Json, order);
        QFETCH(QString, name);
        const std::optional<Json> shown = order.is_null() ? std::nullopt : std::optional<Json>(order);
        const QString proposed = orec::billFileName(shown, QStringLiteral("so-1"));
        QCOMPARE(proposed, name);
        // What the save dialog is offered: the same name, nothing cut away.
        QCOMPARE(safeSuggestedFileName(proposed), name);
    }
    // The id used as substitute goes through the same replacement as an order number.
    void anUnsafeIdIsMendedToo() {
        QCOMPARE(orec::billFileName(std::nullopt, QStringLiteral("a/b")), QStringLiteral("Velmora_Order_a-b.pdf"));
    }

    // A numeric id comes back as text. Payment is read only from payment_status, and only the
    // exact lower-case "paid" counts, so an order whose status is "paid" is not taken as paid by
    // that alone.
    void idsAndPaymentAreReadAsTheServerSendsThem() {
        QCOMPARE(orec::orderId(Json{{"id", 42}}), QStringLiteral("42"));
        QVERIFY(orec::isPaid(Json{{"payment_status", "paid"}}));
        QVERIFY(!orec::isPaid(Json{{"payment_status", "PAID"}}));
        QVERIFY(!orec::isPaid(Json{{"status", "paid"}}));
        QCOMPARE(orec::deliveryText(Json::object()), QStringLiteral("To be confirmed"));
        QCOMPARE(orec::deliveryText(Json{{"estimated_delivery_on", "Sat, 19 Dec"}}), QStringLiteral("Sat, 19 Dec"));
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included below the class.
QTEST_MAIN(OrderRecordsTest)
#include "order_records_test.moc"
