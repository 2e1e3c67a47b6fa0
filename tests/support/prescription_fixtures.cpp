/*
 * Plays the server side of prescribing: remedies go into a cart per case, checkout turns the cart
 * into a prescription, and billing and code lookup read the result. The desk's methods share carts
 * and prescriptions keyed by case, and two running counters that number lines and prescriptions.
 * Refusals come back as replies with an error status, and a refused checkout leaves the cart as it
 * was. The sample functions at the end are fixed records that do not pass through the desk.
 */
#include "support/prescription_fixtures.h"

#include "support/fixtures.h"
#include "support/repertory_fixtures.h"

namespace fixtures {

namespace {

// Puts the message under "detail" as a string; checkout's 422 reply puts an object there instead.
FakeReply refuse(int status, const QString& detail) { return FakeReply::json({{"detail", json::toStd(detail)}}, status); }

// The stock of the fixture inventory: a few remedies are counted, the rest are not tracked.
Json stockOf(const QString& remedyId) {
    // Stock is information only: add() accepts rm3 although it is out of stock. An untracked
    // remedy gets an empty object, with no stock keys at all.
    if (remedyId == QLatin1String("rm1")) return {{"stock_status", "in_stock"}, {"quantity_available", 40}};
    if (remedyId == QLatin1String("rm2")) return {{"stock_status", "low_stock"}, {"quantity_available", 2}};
    if (remedyId == QLatin1String("rm3")) return {{"stock_status", "out_of_stock"}, {"quantity_available", 0}};
    return Json::object();
}

}  // namespace

// Three pills in the morning and at night give "3 pills morning, night, 30 min before food" when
// that is the food relation; a duration of 14 appends " for 14 days".
QString dosageSummary(const Json& body) {
    QStringList times;
    // This list fixes the order of the words, whatever order the body has, and its entries serve
    // as both keys and wording.
    for (const char* time : {"morning", "afternoon", "evening", "night"}) {
        if (json::isTrue(body, time)) times << QString::fromLatin1(time);
    }
    // All four values go in with one call, so a percent sign and digit inside a value is not taken
    // for another placeholder.
    QString text = QStringLiteral("%1 %2 %3, %4")
                       .arg(json::text(json::at(body, "pills_per_dose")), json::str(body, "dose_unit"),
                            times.isEmpty() ? QStringLiteral("as needed") : times.join(QStringLiteral(", ")), json::str(body, "food_relation"));
    if (json::has(body, "duration_days")) text += QStringLiteral(" for %1 days").arg(json::text(json::at(body, "duration_days")));
    return text;
}

// Derives the code from the number after the two-character prefix, written in base 36: rm1 gives
// 46000 + 1297 = 47297, which is "B-10HT". Different numbers give different codes, which lookup()
// relies on. A tail that is not a number counts as 0.
QString remedyCode(const QString& remedyId) {
    const QString digits = remedyId.mid(2);
    return QStringLiteral("B-") + QString::number(46000 + digits.toInt() * 1297, 36).toUpper();
}

FakeReply PrescriptionDesk::cart(const QString& caseKey) const {
    Json lines = Json::array();
    // value() makes a case without a cart read as an empty list and adds no entry for it.
    for (const Json& line : carts_.value(caseKey)) lines.push_back(line);
    return FakeReply::json(lines);
}

FakeReply PrescriptionDesk::add(const QString& caseKey, const Json& body) {
    const QString remedyId = json::str(body, "remedy_id");
    const Json remedy = findRemedy(remedyId);
    // Checked before the cart is touched, so an unknown remedy does not create a cart for the
    // case.
    if (remedy.is_null()) return refuse(404, QStringLiteral("Remedy not found"));
    std::vector<Json>& lines = carts_[caseKey];
    // A remedy can be in a cart once only, even with another potency, since just the id is
    // compared.
    for (const Json& line : lines) {
        if (json::str(line, "remedy_id") == remedyId) return refuse(400, json::str(remedy, "name") + QStringLiteral(" is already in the cart"));
    }
    // Starts from the whole request body, because checkout later reads the time-of-day flags,
    // potency and instructions from the line.
    Json line = body;
    // The id comes from a counter that is not turned back on removal, so it is not reused, while
    // line_number is only the position in the cart.
    line["id"] = json::toStd(QStringLiteral("line%1").arg(nextLine_++));
    line["line_number"] = static_cast<int>(lines.size()) + 1;
    line["remedy_name"] = remedy["name"];
    line["remedy_abbreviation"] = remedy["abbreviation"];
    line["dosage_summary"] = json::toStd(dosageSummary(body));
    lines.push_back(line);
    // The reply is the stock of the remedy and not the new line; a client reads the cart again to
    // learn the line's id.
    return FakeReply::json(stockOf(remedyId), 201);
}

FakeReply PrescriptionDesk::remove(const QString& caseKey, const QString& lineId) {
    std::vector<Json>& lines = carts_[caseKey];
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const Json& l) { return json::str(l, "id") == lineId; });
    if (found == lines.end()) return refuse(404, QStringLiteral("Cart line not found"));
    lines.erase(found);
    int number = 1;
    // Closes the gap: removing the second of three lines leaves 1 and 2. add() depends on this, as
    // it numbers a new line by the size of the cart. The ids do not change.
    for (Json& line : lines) line["line_number"] = number++;
    return FakeReply::empty();
}

// Both checks come before any change, so a refused checkout uses up no prescription number and the
// same cart can be tried again.
FakeReply PrescriptionDesk::checkout(const QString& caseKey, const Json& body, const QString& doctorName) {
    std::vector<Json>& lines = carts_[caseKey];
    if (lines.empty()) return refuse(400, QStringLiteral("The cart is empty"));
    Json missing = Json::array();
    // Gathers the complaints of all lines before answering, so a cart with two incomplete lines
    // gets both in one reply. Such lines do get into the cart, where add() describes them "as
    // needed".
    for (const Json& line : lines) {
        if (!json::isTrue(line, "morning") && !json::isTrue(line, "afternoon") && !json::isTrue(line, "evening") && !json::isTrue(line, "night")) {
            missing.push_back(json::toStd(QStringLiteral("Time of day for ") + json::str(line, "remedy_name")));
        }
    }
    if (!missing.empty()) return FakeReply::json({{"detail", {{"errors", missing}}}}, 422);

    // The id, code and time all follow from this number. For 1 the id is rx101, the time 10:11,
    // and the code takes 7000 + 13 = 7013 in base 36, padded to four places: RX-05ET.
    const int number = nextPrescription_++;
    // Past the ids of the dispensary's own fixture prescriptions, since a checkout reaches its queue.
    Json rx = {{"id", json::toStd(QStringLiteral("rx%1").arg(100 + number))},
               {"prescription_code", json::toStd(QStringLiteral("RX-%1").arg(7000 + number * 13, 4, 36, QLatin1Char('0')).toUpper())},
               {"created_at", json::toStd(QStringLiteral("2026-12-17T10:%1:00").arg(10 + number, 2, 10, QLatin1Char('0')))},
               {"doctor_name", json::toStd(doctorName)}};
    Json rxLines = Json::array();
    for (const Json& line : lines) {
        // These lookups on a const line need their keys to exist. add() fills in the name,
        // abbreviation and dosage summary, but the potency comes from the request body alone, so a
        // caller has to send it.
        rxLines.push_back({{"remedy_id", line["remedy_id"]},
                           {"remedy_name", line["remedy_name"]},
                           {"remedy_abbreviation", line["remedy_abbreviation"]},
                           {"remedy_code", json::toStd(remedyCode(json::str(line, "remedy_id")))},
                           {"potency", line["potency"]},
                           {"dosage", line["dosage_summary"]},
                           {"instructions", json::str(line, "instructions").toStdString()}});
    }
    rx["lines"] = rxLines;
    // Notes are left out when not given, while the follow-up is always written, as null if there
    // is none.
    if (json::has(body, "notes")) rx["notes"] = body["notes"];
    rx["follow_up_days"] = json::has(body, "follow_up_days") ? body["follow_up_days"] : Json(nullptr);
    // Goes in at the front, so prescriptions() lists the newest first without sorting.
    prescriptions_[caseKey].insert(prescriptions_[caseKey].begin(), rx);
    lines.clear();
    // Runs after the prescription is stored and the cart emptied, so a callback that asks the desk
    // sees the finished state. It is optional.
    if (onCheckout) onCheckout(caseKey, rx);
    // A case key with this ending stands for a quick repertory session: its checkout reports the
    // case as not closed, and billing() picks another patient name for it.
    const bool quick = caseKey.endsWith(QLatin1String("/quick_repertory"));
    return FakeReply::json({{"message", json::toStd(QStringLiteral("Prescription %1 sent to the dispensary.").arg(json::str(rx, "prescription_code")))},
                            {"case_closed", !quick}});
}

FakeReply PrescriptionDesk::prescriptions(const QString& caseKey) const {
    Json list = Json::array();
    for (const Json& rx : prescriptions_.value(caseKey)) list.push_back(rx);
    return FakeReply::json(list);
}

FakeReply PrescriptionDesk::billing(const QString& caseKey, const QString& prescriptionId) const {
    // The search stays within the given case, so an id that belongs to another case ends in the
    // same 404 as an unknown one.
    for (const Json& rx : prescriptions_.value(caseKey)) {
        if (json::str(rx, "id") != prescriptionId) continue;
        const Json clinic = sunriseClinic();
        // The stored time has a fixed layout: the first ten characters are the date, and five from
        // position 11 are the time, such as "10:11".
        const QString created = json::str(rx, "created_at");
        Json lines = Json::array();
        int number = 1;
        for (const Json& line : rx["lines"]) {
            // Lines carry the remedy's code without its name; lookup() is the way back from code
            // to name.
            lines.push_back({{"line_number", number++}, {"remedy_code", line["remedy_code"]}, {"potency", line["potency"]},
                             {"dosage", line["dosage"]}, {"instructions", line["instructions"]}});
        }
        // Not billed yet: the dispensary sets the fee, the charges and the payment.
        const qint64 charges = 60 * static_cast<qint64>(lines.size());
        // The sums follow from the line count: two lines cost 120, which with the fee of 300 makes
        // 420 for both subtotal and total, as no discount is applied.
        Json sheet = {{"clinic_name", clinic["name"]},
                      {"clinic_address", json::toStd(json::str(clinic, "address") + QStringLiteral(", ") + json::str(clinic, "city"))},
                      {"clinic_phone", clinic["phone_number"]},
                      {"date", json::toStd(created.left(10))},
                      {"time", json::toStd(created.mid(11, 5))},
                      {"doctor_name", rx["doctor_name"]},
                      {"prescription_code", rx["prescription_code"]},
                      {"patient_name", caseKey.endsWith(QLatin1String("/quick_repertory")) ? "Quick repertory patient" : "Ravi Kumar"},
                      {"chief_complaint", "Recurring migraine"},
                      {"lines", lines},
                      {"consultation_fee", 300},
                      {"medicine_charges", charges},
                      {"subtotal", 300 + charges},
                      {"total", 300 + charges},
                      {"paid", false}};
        if (json::has(rx, "notes")) sheet["notes"] = rx["notes"];
        if (json::has(rx, "follow_up_days")) sheet["follow_up_days"] = rx["follow_up_days"];
        return FakeReply::json(sheet);
    }
    return refuse(404, QStringLiteral("Prescription not found"));
}

FakeReply PrescriptionDesk::lookup(const QString& code) const {
    // Codes are not stored, so each remedy's code is worked out again and compared exactly,
    // including upper case.
    for (const Json& remedy : remedies()) {
        if (remedyCode(json::str(remedy, "id")) == code) {
            return FakeReply::json({{"remedy_code", json::toStd(code)}, {"name", remedy["name"]}, {"abbreviation", remedy["abbreviation"]}});
        }
    }
    return refuse(404, QStringLiteral("No remedy with this code"));
}

// The summaries are written by hand in the form dosageSummary() produces, and they must agree with
// the flags beside them: line1 says morning and night, and just those two are true.
Json sampleCart() {
    return Json::array({{{"id", "line1"}, {"line_number", 1}, {"remedy_id", "rm11"}, {"remedy_name", "Sepia officinalis"},
                         {"remedy_abbreviation", "Sep."}, {"potency", "200C"}, {"dosage_summary", "3 pills morning, night, 30 min before food"},
                         {"morning", true}, {"afternoon", false}, {"evening", false}, {"night", true}},
                        {{"id", "line2"}, {"line_number", 2}, {"remedy_id", "rm1"}, {"remedy_name", "Nux vomica"}, {"remedy_abbreviation", "Nux-v."},
                         {"potency", "30C"}, {"dosage_summary", "4 drops night, With food for 14 days"}, {"morning", false},
                         {"afternoon", false}, {"evening", false}, {"night", true}},
                        {{"id", "line3"}, {"line_number", 3}, {"remedy_id", "rm9"}, {"remedy_name", "Natrum muriaticum"},
                         {"remedy_abbreviation", "Nat-m."}, {"potency", "LM3"}, {"dosage_summary", "2 pills morning, afternoon, evening, Any time"},
                         {"morning", true}, {"afternoon", true}, {"evening", true}, {"night", false}}});
}

// Newest first, as the desk lists them. The older entry has a single line and no notes, so a view
// is seen with and without that part.
Json sampleHistory() {
    return Json::array(
        {{{"id", "rx2"}, {"prescription_code", "RX-5H2K"}, {"created_at", "2026-12-17T10:42:00"},
          {"lines", Json::array({{{"remedy_name", "Sepia officinalis"}, {"remedy_abbreviation", "Sep."}, {"potency", "200C"},
                                  {"dosage", "3 pills morning, night, 30 min before food"}},
                                 {{"remedy_name", "Nux vomica"}, {"remedy_abbreviation", "Nux-v."}, {"potency", "30C"},
                                  {"dosage", "4 drops night, With food for 14 days"}}})},
          {"notes", "Avoid coffee, mint and camphor. Sleep before 11 pm."}, {"follow_up_days", 14}},
         {{"id", "rx1"}, {"prescription_code", "RX-4C9P"}, {"created_at", "2026-11-30T09:15:00"},
          {"lines", Json::array({{{"remedy_name", "Bryonia alba"}, {"remedy_abbreviation", "Bry."}, {"potency", "30C"},
                                  {"dosage", "3 pills night, Any time"}}})},
          {"follow_up_days", 7}}});
}

// A settled bill with long names and large amounts, to strain a layout. The sums agree and need
// changing together: 1250 + 1234567.5 = 1235817.5, of which 12.5 percent is 154477.19 after
// rounding, leaving 1081340.31. Unlike the desk's own sheet it has an invoice number, a discount
// and a payment mode.
Json sampleBillingSheet() {
    return {{"clinic_name", "Sri Venkateshwara Homoeopathic Multi-Speciality Clinic & Research Centre"},
            {"clinic_address", "Plot 42, Road No. 12, Banjara Hills, Hyderabad 500034"},
            {"clinic_phone", "+91 40 2345 6789"},
            {"invoice_number", "INV-2026-004217"},
            {"date", "2026-12-17"},
            {"time", "10:42 AM"},
            {"doctor_name", "Ananya Sharma"},
            {"prescription_code", "RX-5H2K"},
            {"patient_name", "Ravi Kumar Venkatasubramanian"},
            {"patient_phone", "9848012345"},
            {"patient_id", "PT-000981"},
            {"chief_complaint", "Recurring right-sided migraine, worse in the morning"},
            {"lines", Json::array({{{"line_number", 1}, {"remedy_code", "B-7K2A"}, {"potency", "200C"},
                                    {"dosage", "3 pills morning and night, 30 min before food"}, {"instructions", "Dissolve under the tongue"}},
                                   {{"line_number", 2}, {"remedy_code", "B-19ZQ"}, {"potency", "30C"}, {"dosage", "4 drops night, with food"},
                                    {"instructions", ""}}})},
            {"notes", "Avoid coffee, mint and camphor. Sleep before 11 pm."},
            {"follow_up_days", 14},
            {"consultation_fee", 1250},
            {"medicine_charges", 1234567.5},
            {"discount_percent", 12.5},
            {"discount_amount", 154477.19},
            {"subtotal", 1235817.5},
            {"total", 1081340.31},
            {"paid", true},
            {"payment_mode", "upi"}};
}

}  // namespace fixtures
