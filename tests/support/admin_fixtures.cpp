/*
 * Builds canned JSON replies and one small PDF for tests of the administration screens. Each
 * function returns a fresh value and keeps no state, so tests may call them in any order and alter
 * what they get. The records refer to one another across functions: ids, names, prices and totals
 * in one list reappear in another, so a change to one often needs a matching change elsewhere.
 * Optional fields are present in some records and absent, null or empty in others, and filling
 * such a gap removes a case a reader of the data has to handle.
 */
#include "support/admin_fixtures.h"

namespace AdminFixtures {

// Differs from `storeAdmin` in its identity fields and in `system_role`, the only field that
// separates the two kinds of administrator. `clinic_roles` is an empty object, not a missing key,
// so code that walks it finds no entries.
Json platformAdmin() {
    return {{"id", "u30"},
            {"full_name", "Meera Iyer"},
            {"email", "meera@velmora.in"},
            {"phone_number", "9811100030"},
            {"system_role", "platform_admin"},
            {"clinic_roles", Json::object()}};
}

// The role string here is `medical_admin`, which does not echo the function's name; a search for
// the role has to use that spelling.
Json storeAdmin() {
    return {{"id", "u31"},
            {"full_name", "Arjun Das"},
            {"email", "store@velmora.in"},
            {"phone_number", "9811100031"},
            {"system_role", "medical_admin"},
            {"clinic_roles", Json::object()}};
}

// One clinic and one student application. The first shares its id, owner, email and phone with
// account `d1` in `accounts`, so the two can be matched by `application_id`. Only the student has
// `college_details` and `current_semester`, and the semester is the string "5" here, whereas
// `accounts` holds it as the number 6.
Json applications() {
    return Json::array({
        {{"id", "3f2a9c1e-7b44-4e0a-9d1c-2b6f00a1c901"},
         {"clinic_name", "Lotus Homoeo Care"},
         {"owner_name", "Dr. Kavya Menon"},
         {"email", "kavya@lotushomoeo.in"},
         {"phone", "9845012345"},
         {"is_student", false}},
        {{"id", "8c1d2e3f-0000-4a5b-8c9d-aa11bb22cc33"},
         {"clinic_name", "Student Application"},
         {"owner_name", "Aarav Shah"},
         {"email", "aarav@college.edu.in"},
         {"phone", "9876501234"},
         {"is_student", true},
         {"college_details", "Government Homoeopathic Medical College, Kerala"},
         {"current_semester", "5"}},
    });
}

// The same two documents come back for any application; only the paths change. For `app-rohan` the
// first is `/platform-admin/verifications/app-rohan/files/degree`.
Json documents(const QString& applicationId) {
    // The id goes into the path as it stands, without percent-encoding, so a test should pass one
    // that is already valid as a path segment. The path starts at the root and names no host.
    const std::string base = "/platform-admin/verifications/" + json::toStd(applicationId) + "/files/";
    return Json::array({
        {{"name", "Medical Degree (Final)"}, {"download_path", base + "degree"}, {"extension", ".pdf"}},
        {{"name", "Registration Certificate"}, {"download_path", base + "registration"}, {"extension", ".pdf"}},
    });
}

// The bytes start with the PDF header and end with the end-of-file marker, which suits comparing a
// download byte for byte. The catalog refers to no pages, so there is nothing to draw.
QByteArray documentBytes() {
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
}

// Two doctors and a student, with `d2` the only inactive account. `d1` has bank details and a bare
// `offer_token`; `d2` has no bank details and carries its token inside `offer_url`, after the `#`,
// so a URL parser reports it in the fragment and not in the query. `s1` has the role `student` but
// `is_student` false, so a reader that trusts the flag alone treats it differently from one that
// reads the role.
Json accounts() {
    return Json::array({
        {{"user_id", "d1"},
         {"full_name", "Dr. Kavya Menon"},
         {"email", "kavya@lotushomoeo.in"},
         {"phone_number", "9845012345"},
         {"system_role", "clinic_user"},
         {"is_active", true},
         {"medical_system", "Homeopathy"},
         {"qualification", "BHMS, MD (Hom)"},
         {"registration_number", "KL-H-20931"},
         {"registration_council", "Kerala State Homoeopathy Council"},
         {"specialization", "Paediatrics"},
         {"consultation_fee", 400},
         {"bank_account_number", "50100234567890"},
         {"bank_ifsc_code", "HDFC0001234"},
         {"bank_account_holder_name", "Kavya Menon"},
         {"bank_upi_id", "kavya@okhdfc"},
         {"offer_status", "accepted"},
         {"offer_token", "offer-kavya"},
         {"application_id", "3f2a9c1e-7b44-4e0a-9d1c-2b6f00a1c901"}},
        {{"user_id", "d2"},
         {"full_name", "Dr. Rohan Verma"},
         {"email", "rohan@ayurvedam.in"},
         {"phone_number", "9900011223"},
         {"system_role", "clinic_user"},
         {"is_active", false},
         {"medical_system", "Ayurveda"},
         {"qualification", "BAMS"},
         {"registration_number", "MH-A-7781"},
         {"consultation_fee", 300},
         {"offer_status", "pending"},
         {"offer_url", "https://app.velmora.example/#/doctor-offer?token=offer-rohan"},
         {"application_id", "app-rohan"}},
        {{"user_id", "s1"},
         {"full_name", "Riya Sen"},
         {"email", "riya@college.edu.in"},
         {"phone_number", "9988776655"},
         {"system_role", "student"},
         {"is_student", false},
         {"is_active", true},
         {"qualification", "BHMS"},
         {"college_details", "Government Homoeopathic Medical College"},
         {"current_semester", 6}},
    });
}

// The patient counts agree with `clinicDetails`, which lists two patients for `c1` and one for
// `c2`. Added up, they give the 3 patients and 3 prescriptions of `systemStats`.
Json clinics() {
    return Json::array({
        {{"id", "c1"}, {"name", "Sunrise Homoeo Clinic"}, {"patient_count", 2}, {"prescription_count", 3}, {"sales_count", 5}},
        {{"id", "c2"}, {"name", "Lotus Homoeo Care"}, {"patient_count", 1}, {"prescription_count", 0}, {"sales_count", 0}},
    });
}

// Only the exact id `c2` selects the short reply; any other id, even an empty or unknown one,
// falls through to the patients of `c1`. A test for an unknown clinic therefore cannot use this
// function for its reply.
Json clinicDetails(const QString& clinicId) {
    if (clinicId == QLatin1String("c2")) {
        // This patient has an empty `appointments` array and no `cases` or `prescriptions` keys at
        // all, so both an empty list and a missing one occur in a single record.
        return {{"patients", Json::array({{{"id", "p21"},
                                           {"full_name", "Nisha Pillai"},
                                           {"phone", "9811122233"},
                                           {"email", "nisha@mail.in"},
                                           {"account_active", false},
                                           {"date_of_birth", "1990-02-11"},
                                           {"gender", "Female"},
                                           {"address", "MG Road, Kochi"},
                                           {"appointments", Json::array()}}})}};
    }
    // `p1` fills every nested level: two appointments, a case with two symptoms and two rubrics,
    // and a prescription with one line. `p2` has none of these lists and no `account_active`, so
    // its account state is unknown, not false. The rubric paths use ` > ` between levels, unlike
    // the ` - ` in `rubricResults`.
    return {{"patients",
             Json::array({{{"id", "p1"},
                           {"full_name", "Asha Rao"},
                           {"phone", "9876543210"},
                           {"email", "asha@mail.in"},
                           {"account_active", true},
                           {"date_of_birth", "1986-07-21"},
                           {"gender", "Female"},
                           {"address", "12 Lake View, Bengaluru"},
                           {"appointments", Json::array({{{"id", "a1"}}, {{"id", "a2"}}})},
                           {"cases", Json::array({{{"chief_complaint", "Recurrent migraine"},
                                                   {"status", "active"},
                                                   {"symptoms", Json::array({{{"complaint", "Headache"}}, {{"complaint", "Nausea"}}})},
                                                   {"rubrics", Json::array({{{"path", "Head > Pain > Morning"}},
                                                                            {{"path", "Stomach > Nausea > Headache, during"}}})}}})},
                           {"prescriptions", Json::array({{{"prescription_code", "RX-1042"},
                                                           {"total", 450},
                                                           {"created_at", "2026-12-01T10:15:00"},
                                                           {"lines", Json::array({{{"remedy", "Natrum Muriaticum"},
                                                                                   {"potency", "200C"},
                                                                                   {"dosage", "4 pills twice daily"},
                                                                                   {"instructions", "Before food"}}})}}})}},
                          {{"id", "p2"},
                           {"full_name", "Vikram Joshi"},
                           {"phone", "9123456780"},
                           {"email", "vikram@mail.in"},
                           {"date_of_birth", "1979-11-02"},
                           {"gender", "Male"},
                           {"address", "4 Hill Road, Pune"}}})}};
}

// The tickets run from newest to oldest. The first has neither `status` nor `incident_number`, so
// a reader needs a fallback for both; the other three are in progress, resolved and closed. Only
// `pt3` states a priority. `pt2` has no `caller_name`, leaving its email as the contact, and its
// comment is marked `is_admin`, while the first ticket's comment lacks that flag.
Json tickets() {
    return Json::array({
        {{"id", "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d"},
         {"subject", "Prescription PDF does not open"},
         {"description", "The prescription PDF for RX-1042 shows a blank page on my laptop."},
         {"caller_name", "Ananya Rao"},
         {"contact_email", "ananya@sunrise.in"},
         {"created_at", "2026-12-18T09:30:00"},
         {"has_attachment", true},
         {"comments", Json::array({{{"author", "Ananya Rao"}, {"created_at", "2026-12-18T09:31:00"}, {"comment", "Screenshot attached."}}})}},
        {{"id", "pt2"},
         {"incident_number", "INC-20261217"},
         {"status", "in_progress"},
         {"subject", "Cannot add a second receptionist"},
         {"description", "The staff page refuses a second receptionist account."},
         {"contact_email", "owner@sunrise.in"},
         {"created_at", "2026-12-17T14:05:00"},
         {"comments", Json::array({{{"author", "Velmora Support"},
                                    {"is_admin", true},
                                    {"created_at", "2026-12-17T15:00:00"},
                                    {"comment", "We are looking into the staff limit for your plan."}}})}},
        {{"id", "pt3"},
         {"incident_number", "INC-20261210"},
         {"status", "resolved"},
         {"priority", "P4 - Low"},
         {"subject", "Change clinic logo"},
         {"description", "How do I change the clinic logo?"},
         {"caller_name", "Dr. Kavya Menon"},
         {"created_at", "2026-12-10T08:00:00"}},
        {{"id", "pt4"},
         {"incident_number", "INC-20261201"},
         {"status", "closed"},
         {"subject", "Invoice copy"},
         {"description", "Please send a copy of the November invoice."},
         {"caller_name", "Lotus Homoeo Care"},
         {"created_at", "2026-12-01T11:20:00"}},
    });
}

// Clinics, doctors, students, patients and prescriptions agree with the lists above, so adding a
// record there calls for a new count here. The single open ticket fits `tickets` when the one
// without a status counts as open. The rubric and complaint totals are far larger than the lists
// below and are not derived from them.
Json systemStats() {
    return {{"rubrics", 54210}, {"complaints", 331}, {"remedies", 652}, {"clinics", 2}, {"doctors", 2},
            {"students", 1},    {"patients", 3},     {"cases", 1},      {"prescriptions", 3}, {"open_tickets", 1}};
}

// Covers three stock states: `m1` on sale with 140 in stock, `m2` sold out with no `is_active`
// key, and `m3` inactive though 25 remain. `m1` sells at 99 against 110, exactly 10 percent off,
// while `m2` at 162.5 against 180 gives about 9.7 percent, which exercises rounding. Only `m1` has
// pictures, and its `image_url` is also the first entry of `images`.
Json products() {
    return Json::array({
        {{"id", "m1"}, {"sku", "SBL-ARN-30"}, {"name", "Arnica Montana 30C"}, {"brand", "SBL"}, {"manufacturer", "SBL Pvt Ltd"},
         {"category", "Single Remedies"}, {"form", "Dilution"}, {"strength", "30C"}, {"pack_size", "30 ml"},
         {"short_description", "For bruises and muscle soreness"}, {"mrp", 110}, {"sale_price", 99}, {"gst_percent", 12},
         {"stock_qty", 140}, {"is_featured", true}, {"is_active", true},
         {"image_url", "https://cdn.velmora.example/products/arnica.jpg"},
         {"images", Json::array({"https://cdn.velmora.example/products/arnica.jpg", "https://cdn.velmora.example/products/arnica-box.jpg"})},
         {"rating_average", 4.6}, {"review_count", 38}, {"wishlist_count", 12}},
        {{"id", "m2"}, {"sku", "DSW-NUX-200"}, {"name", "Nux Vomica 200C"}, {"brand", "Dr. Willmar Schwabe"},
         {"category", "Single Remedies"}, {"form", "Dilution"}, {"strength", "200C"}, {"mrp", 180}, {"sale_price", 162.5},
         {"gst_percent", 12}, {"stock_qty", 0}, {"is_featured", false}},
        {{"id", "m3"}, {"sku", "BJN-ALF-TON"}, {"name", "Alfalfa Tonic"}, {"brand", "Bakson"}, {"category", "Tonics"},
         {"form", "Syrup"}, {"pack_size", "450 ml"}, {"mrp", 260}, {"sale_price", 234}, {"gst_percent", 18}, {"stock_qty", 25},
         {"is_active", false}},
    });
}

// Five orders, each with a different status, and not sorted by time: the last one is the newest.
// Carrier and tracking fields appear only on the shipped and delivered orders. The second item of
// the first order has no `quantity`, and the last order has no `items`. The three orders with
// `payment_status` paid total 361.5 + 234 + 99 = 694.5; counting all five would give 956.
Json orders() {
    return Json::array({
        {{"id", "o-7f3a9b21"}, {"order_number", "VLM-10231"}, {"status", "paid"}, {"payment_status", "paid"},
         {"created_at", "2026-12-18T10:12:00"}, {"patient_name", "Asha Rao"}, {"patient_email", "asha@mail.in"},
         {"patient_phone", "9876543210"}, {"shipping_address", "12 Lake View, Indiranagar, Bengaluru 560038"},
         {"total_amount", 361.5}, {"items", Json::array({{{"name", "Arnica Montana 30C"}, {"quantity", 2}}, {{"name", "Nux Vomica 200C"}}})}},
        {{"id", "o-2c4d6e8f"}, {"order_number", "VLM-10228"}, {"status", "shipped"}, {"payment_status", "paid"},
         {"created_at", "2026-12-16T18:40:00"}, {"patient_name", "Vikram Joshi"}, {"patient_email", "vikram@mail.in"},
         {"patient_phone", "9123456780"}, {"shipping_address", "4 Hill Road, Pune 411001"}, {"total_amount", 234},
         {"items", Json::array({{{"name", "Alfalfa Tonic"}, {"quantity", 1}}})}, {"carrier_name", "Delhivery"},
         {"tracking_number", "DLV1234567890"}, {"courier_website", "https://www.delhivery.com"}},
        {{"id", "o-9e8d7c6b"}, {"order_number", "VLM-10219"}, {"status", "delivered"}, {"payment_status", "paid"},
         {"created_at", "2026-12-10T09:05:00"}, {"patient_name", "Nisha Pillai"}, {"patient_email", "nisha@mail.in"},
         {"total_amount", 99}, {"items", Json::array({{{"name", "Arnica Montana 30C"}, {"quantity", 1}}})},
         {"carrier_name", "Local Runner"}, {"tracking_number", "LR-5521"}, {"courier_website", "https://track.localrunner.example"}},
        {{"id", "o-1a2b3c4d"}, {"order_number", "VLM-10230"}, {"status", "payment_failed"}, {"payment_status", "failed"},
         {"created_at", "2026-12-18T08:55:00"}, {"patient_name", "Rahul Mehta"}, {"patient_phone", "9000011111"}, {"total_amount", 162.5},
         {"items", Json::array({{{"name", "Nux Vomica 200C"}, {"quantity", 1}}})}},
        {{"id", "o-5f5f5f5f"}, {"order_number", "VLM-10232"}, {"status", "pending_payment"}, {"payment_status", "pending"},
         {"created_at", "2026-12-18T11:30:00"}, {"patient_name", "Meena Das"}, {"total_amount", 99}},
    });
}

// No total in `orders` reaches the threshold of 699, the highest being 361.5. The fee is a
// floating-point number while the other amounts are integers, and the pincode is a string, so
// readers must accept both number kinds.
Json storeSettings() {
    return {{"delivery_fee", 79.0}, {"free_delivery_threshold", 699}, {"estimated_delivery_days", 3}, {"gst_percent", 12},
            {"pickup_pincode", "500081"}};
}

// With the maximum read as a cap, 20 percent reaches 100 at an order of 500, so an order of 600
// gets 100 and not 120. An absent limit takes two forms: `cp1` has null for `usage_limit` and
// `expires_at`, while `cp3` leaves both keys out. `cp2` has 500 - 117 = 383 uses left.
Json coupons() {
    return Json::array({
        {{"id", "cp1"}, {"code", "VL199"}, {"discount_type", "percent"}, {"discount_value", 20}, {"min_order_amount", 199},
         {"max_discount_amount", 100}, {"usage_limit", nullptr}, {"usage_count", 42}, {"expires_at", nullptr}, {"is_active", true}},
        {{"id", "cp2"}, {"code", "WELCOME50"}, {"discount_type", "flat"}, {"discount_value", 50}, {"min_order_amount", 299},
         {"max_discount_amount", nullptr}, {"usage_limit", 500}, {"usage_count", 117}, {"expires_at", "2027-03-31T23:59:59"},
         {"is_active", true}},
        {{"id", "cp3"}, {"code", "MONSOON15"}, {"discount_type", "percent"}, {"discount_value", 15}, {"min_order_amount", 499},
         {"max_discount_amount", 150}, {"usage_count", 8}, {"is_active", false}},
    });
}

// Gives 20 entries: 18 complete rows and two partial ones. The 18 span nine categories, and "Hair
// fall" stands apart from the other Skin rows, so grouping has to collect by category and not by
// neighbouring rows.
Json complaints() {
    const char* const rows[][2] = {
        {"Fever with chills", "General"},
        {"Recurrent headache", "Head"},
        {"Migraine with aura", "Head"},
        {"Dry cough at night", "Respiratory"},
        {"Allergic rhinitis", "Respiratory"},
        {"Skin rash with itching", "Skin"},
        {"Eczema on hands", "Skin"},
        {"Acne vulgaris", "Skin"},
        {"Acidity and heartburn", "Gastro-intestinal"},
        {"Constipation in children", "Pediatric"},
        {"Teething troubles", "Pediatric"},
        {"Bed wetting", "Pediatric"},
        {"Joint pain in knees", "Musculoskeletal"},
        {"Lower back pain", "Musculoskeletal"},
        {"Irregular menses", "Gynaecology"},
        {"Anxiety before exams", "Mind"},
        {"Insomnia", "Mind"},
        {"Hair fall", "Skin"},
    };
    Json list = Json::array();
    for (const auto& row : rows) list.push_back({{"label", row[0]}, {"category", row[1]}});
    // A label without a category: it can still be listed, but has no group of its own.
    list.push_back({{"label", "Weakness after illness"}});
    // A category without a label: a reader that skips unlabelled entries ends up with 19 of the
    // 20.
    list.push_back({{"category", "Uncategorised"}});
    return list;
}

// Seven rubrics, all from the Head chapter, in an order that follows no sort by `remedy_count`.
// Sorted from most to fewest remedies they run h5, h3, h7, h1, h4, h2, h6, that is from 152 down
// to 38.
Json rubricResults() {
    // Builds every row with the same four keys, so unlike the lists above no field is missing
    // here.
    const auto row = [](const char* id, const char* text, const char* chapter, int remedies) {
        return Json{{"id", id}, {"full_text", text}, {"chapter", chapter}, {"remedy_count", remedies}};
    };
    return Json::array({row("h1", "HEAD - PAIN - morning - waking, on", "Head", 86), row("h2", "HEAD - PAIN - sun, from exposure to", "Head", 41),
                        row("h3", "HEAD - PAIN - right side", "Head", 124), row("h4", "HEAD - PAIN - stooping, on", "Head", 67),
                        row("h5", "HEAD - PAIN - pressing - forehead", "Head", 152), row("h6", "HEAD - PAIN - noise, from", "Head", 38),
                        row("h7", "HEAD - PAIN - menses - during", "Head", 95)});
}

}  // namespace AdminFixtures
