/*
 * Builds the dispensary's JSON records, and turns a prescription from elsewhere into the shape
 * that pendingPrescriptions uses. The list functions return a new value on each call, so a caller
 * can change its copy without touching another's. Records are tied together only by repeated text:
 * remedy names, codes, ids and prices stand in both the prescriptions and the stock, so an edit in
 * one needs the same edit in the other. pendingRecord takes form, unit and price from
 * inventoryItems, so a change of stock also changes what it returns.
 */
#include "support/dispensary_fixtures.h"

namespace fixtures {

// The two entries differ on purpose in what they carry: the first has a phone, notes, follow-up
// days and GST, the second leaves those keys out, so a reader of the queue has to cope with absent
// keys and not only with null ones.
Json pendingPrescriptions() {
    // Json::array is spelled out because a braced list whose elements are all pairs starting with
    // a string would be read as an object.
    return Json::array({
        {{"id", "rx1"},
         {"prescription_code", "RX-4F2K9A"},
         {"patient_name", "Meera Iyer"},
         {"patient_phone", "9876501234"},
         {"date", "2026-12-17"},
         {"notes", "Avoid coffee and mint while on the remedy."},
         {"follow_up_days", 14},
         {"fee_collection_status", "after_consultation"},
         {"consultation_fee", 200},
         {"gst_percent", 5},
         {"lines",
          Json::array({{{"line_number", 1}, {"remedy_name", "Arnica montana"}, {"potency", "30C"}, {"dosage", "4 pills, 3 times a day"},
                        {"form", "liquid"}, {"unit", "ml"}, {"selling_price", 12.75}, {"remedy_code", "ARN"}, {"remedy_id", "r11"},
                        {"instructions", "Dissolve under the tongue"}},
                       {{"line_number", 2}, {"remedy_name", "Nux vomica"}, {"potency", "200C"}, {"dosage", "2 pills at night"},
                        {"form", "globules"}, {"unit", "units"}, {"selling_price", 60}, {"remedy_code", "NUX"}, {"remedy_id", "r12"}}})}},
        {{"id", "rx2"},
         {"prescription_code", "RX-7QW1ZD"},
         {"patient_name", "Rahul Verma"},
         {"date", "2026-12-17"},
         {"fee_collection_status", "collected"},
         {"consultation_fee", 300},
         {"lines", Json::array({{{"line_number", 1}, {"remedy_name", "Bryonia alba"}, {"potency", "30C"}, {"dosage", "4 pills twice a day"},
                                 {"form", "liquid"}, {"unit", "ml"}, {"selling_price", 8}}})}},
    });
}

// One settled bill and one part-paid. In the second the charges add up, 300 + 350 = 650, and 400
// is paid, which leaves 250 open; "paid" therefore stays false while "payment_status" says
// "partial".
Json prescriptionHistory() {
    return Json::array({
        {{"id", "rx9"}, {"prescription_code", "RX-1A2B3C"}, {"patient_name", "Anita Desai"}, {"patient_phone", "9811122233"},
         {"date", "2026-12-16"}, {"time", "11:20"}, {"medicine_count", 2}, {"doctor_name", "Asha Rao"}, {"invoice_number", "INV-0042"},
         {"total", 472.5}, {"paid", true}, {"payment_status", "paid"}, {"amount_paid", 472.5}, {"payment_mode", "upi"},
         {"consultation_fee", 200}, {"medicine_charges", 300}},
        {{"id", "rx8"}, {"prescription_code", "RX-9Z8Y7X"}, {"patient_name", "Vikram Singh"}, {"date", "2026-12-15"}, {"time", "17:05"},
         {"medicine_count", 1}, {"doctor_name", "Asha Rao"}, {"invoice_number", "INV-0041"}, {"total", 650}, {"paid", false},
         {"payment_status", "partial"}, {"amount_paid", 400}, {"payment_mode", "cash"}, {"consultation_fee", 300},
         {"medicine_charges", 350}},
    });
}

// The second sale has no "payment_status" and no phone, so its state can be told only from "paid".
Json counterSales() {
    return Json::array({
        {{"id", "s1"}, {"sale_number", "CS-0007"}, {"customer_name", "Walk-in: Kiran"}, {"customer_phone", "9000011111"},
         {"date", "2026-12-17"}, {"time", "10:02"}, {"item_count", 2}, {"total", 1008}, {"paid", true}, {"payment_status", "paid"},
         {"items", Json::array({{{"description", "Calendula cream"}, {"unit_price", 120}}, {{"description", "Arnica montana 30C"}, {"unit_price", 12.5}}})}},
        {{"id", "s2"}, {"sale_number", "CS-0006"}, {"customer_name", "Sunita"}, {"date", "2026-12-16"}, {"time", "18:45"},
         {"item_count", 1}, {"total", 18000}, {"paid", false},
         {"items", Json::array({{{"description", "Mother tincture Q"}, {"unit_price", 600}}})}},
    });
}

// The low and out flags are written by hand, not computed, so they must be kept in step with the
// quantities: 6 against a threshold of 10 is low, and 0 against 5 is both low and out. Brand shows
// three cases: given, null, and absent in the last item. pendingRecord needs "form", "unit" and
// "selling_price" on each item.
Json inventoryItems() {
    return Json::array({
        {{"id", "i1"}, {"name", "Arnica montana"}, {"potency", "30C"}, {"brand_name", "Heal Labs"}, {"category", "Homeopathic Liquid"},
         {"form", "liquid"}, {"unit", "ml"}, {"quantity", 450}, {"low_stock_threshold", 100}, {"selling_price", 12.75},
         {"unit_cost", 6}, {"batch_number", "AR-2291"}, {"expiry_date", "2028-06-30"}, {"remedy_code", "ARN"}, {"remedy_id", "r11"},
         {"is_low_stock", false}, {"is_out_of_stock", false}},
        {{"id", "i2"}, {"name", "Nux vomica"}, {"potency", "200C"}, {"brand_name", "Heal Labs"}, {"category", "Globules"},
         {"form", "globules"}, {"unit", "units"}, {"quantity", 6}, {"low_stock_threshold", 10}, {"selling_price", 60},
         {"batch_number", "NV-118"}, {"expiry_date", "2027-01-10"}, {"remedy_code", "NUX"}, {"remedy_id", "r12"},
         {"is_low_stock", true}, {"is_out_of_stock", false}},
        {{"id", "i3"}, {"name", "Calendula cream"}, {"brand_name", nullptr}, {"category", "Cream"}, {"form", "cream"}, {"unit", "tube"},
         {"quantity", 0}, {"low_stock_threshold", 5}, {"selling_price", 120}, {"batch_number", "CC-7"}, {"expiry_date", "2026-12-30"},
         {"is_low_stock", true}, {"is_out_of_stock", true}},
        {{"id", "i4"}, {"name", "Calendula mother tincture"}, {"potency", "Q"}, {"category", "Drops"}, {"form", "drops"}, {"unit", "ml"},
         {"quantity", 25}, {"low_stock_threshold", 10}, {"selling_price", 600}, {"is_low_stock", false}, {"is_out_of_stock", false}},
    });
}

// Agrees with the stock list where it can be checked: +500 and -50 for Arnica montana leave the
// 450 in inventoryItems.
Json inventoryTransactions() {
    return Json::array({
        {{"item_name", "Arnica montana"}, {"transaction_type", "restock"}, {"quantity_change", 500}, {"created_at", "2026-12-10 09:12"},
         {"notes", "Opening purchase"}},
        {{"item_name", "Arnica montana"}, {"transaction_type", "dispense"}, {"quantity_change", -50}, {"created_at", "2026-12-16 11:20"}},
        {{"item_name", "Calendula cream"}, {"transaction_type", "expired"}, {"quantity_change", -2}, {"created_at", "2026-12-16 18:00"},
         {"notes", "Seal broken"}},
    });
}

Json remedyNames() {
    return Json::array({{{"name", "Arnica montana"}, {"abbreviation", "Arn."}}, {{"name", "Arsenicum album"}, {"abbreviation", "Ars."}},
                        {{"name", "Nux vomica"}, {"abbreviation", "Nux-v."}}, {{"name", "Calendula officinalis"}, {"abbreviation", "Calen."}}});
}

// Takes the lines as prescribed and fills in what the stock knows. A line for "arnica montana"
// comes out as liquid, ml, 12.75; "Bryonia alba", which is not in stock, keeps globules, units,
// 45. The prescription must have "id" and "prescription_code", because a const lookup of a missing
// key is not allowed.
Json pendingRecord(const Json& prescription, const Json& patient) {
    Json lines = Json::array();
    int number = 1;
    for (const Json& line : json::listOfMapsAt(prescription, "lines")) {
        Json out = line;
        // Lines are renumbered from 1 in their given order, whatever numbers they came with.
        out["line_number"] = number++;
        out["form"] = "globules";
        out["unit"] = "units";
        out["selling_price"] = 45;
        for (const Json& item : inventoryItems()) {
            // Only the name is compared, without regard to case. Potency plays no part, so a 200C
            // line takes the price of the 30C item.
            if (json::str(item, "name").compare(json::str(line, "remedy_name"), Qt::CaseInsensitive) != 0) continue;
            out["form"] = item["form"];
            out["unit"] = item["unit"];
            out["selling_price"] = item["selling_price"];
        }
        lines.push_back(std::move(out));
    }
    Json record = {{"id", prescription["id"]},
                   {"prescription_code", prescription["prescription_code"]},
                   {"patient_name", json::toStd(json::str(patient, "full_name", QStringLiteral("Walk-in patient")))},
                   {"date", json::toStd(json::str(prescription, "created_at").left(10))},
                   {"fee_collection_status", "after_consultation"},
                   {"consultation_fee", 300},
                   {"lines", lines}};
    if (json::has(patient, "phone")) record["patient_phone"] = patient["phone"];
    // Optional values are copied only when present, so the record omits the key instead of holding
    // an empty value, as the second entry of pendingPrescriptions does.
    for (const char* key : {"notes", "follow_up_days", "doctor_name"}) {
        if (json::has(prescription, key)) record[key] = prescription[key];
    }
    return record;
}

// Only the outline of a PDF: header, one empty object, trailer and end marker. It has no pages.
QByteArray samplePdf() { return QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"); }

}  // namespace fixtures
