/*
 * Builds the JSON replies of a one-clinic world and registers them on a fake HTTP server. The
 * handlers in script() cut ids out of the request path, pass them to the same builder functions a
 * test can call directly, and wrap the result in a reply. The builders make new Json on each call,
 * so a handler may alter its copy without touching later replies. signIn() loads the clinic list
 * through the application's own provider, so script() has to have run on the server by then.
 */
#include "support/clinic_fixtures.h"

#include "core/json/json_util.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "support/async_test.h"
#include "support/test_services.h"

namespace ClinicFixtures {

namespace {

// Shared by the clinic record, the route prefix and the role map in signIn(). These have to agree,
// or the signed-in user would hold roles in a clinic whose paths have no reply.
const char* const kClinic = "c1";

// The extra fields are written after the two fixed ones, so an "id" or "complaint" among them
// would replace the argument. Symptom "s3" with a location, for instance, becomes an object of
// three keys.
Json symptom(const char* id, const char* complaint, const Json& extra = Json::object()) {
    Json s = {{"id", id}, {"complaint", complaint}};
    for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
    return s;
}

// Gives "/clinics/c1" without a trailing slash. script() uses its length to find where an id
// starts in a path, so the routes and the cutting change together.
QString base() { return QStringLiteral("/clinics/") + QString::fromLatin1(kClinic); }

}  // namespace

Json clinic() {
    return {{"id", kClinic}, {"name", "Sunrise Homoeopathy Clinic"}, {"address", "12 MG Road"}, {"city", "Hyderabad"},
            {"clinic_type", "multi_doctor"}};
}

// The rows for p1 and p2 appear again in unifiedRecords() with the same names and phones; change
// both places together.
Json patients() {
    return Json::array({
        {{"id", "p1"}, {"full_name", "Meera Iyer"}, {"phone", "9876543210"}},
        {{"id", "p2"}, {"full_name", "Arjun Reddy"}, {"phone", "9123456780"}},
        {{"id", "p3"}, {"full_name", "Kavya Nair"}, {"phone", "9988776655"}},
        {{"id", "p4"}, {"full_name", "Rohan Deshpande"}, {"phone", "9000012345"}},
        {{"id", "p5"}, {"full_name", "Fatima Sheikh"}, {"phone", "9555512121"}},
        {{"id", "p6"}, {"full_name", "Suresh Babu"}, {"phone", "9441122334"}},
        {{"id", "p7"}, {"full_name", "Ananya Gupta"}, {"phone", "9812345670"}},
        {{"id", "p8"}, {"full_name", "Vikram Singh"}, {"phone", "9700011122"}},
    });
}

// Only p1 is written out here. Another known id gets its row from patients() plus an address, so
// list and record cannot disagree on name or phone for it; p1's are repeated by hand.
Json patient(const QString& id) {
    if (id == QStringLiteral("p1")) {
        return {{"id", "p1"},          {"full_name", "Meera Iyer"},     {"phone", "9876543210"},
                {"address", "Flat 4B, Lake View Apartments, Banjara Hills, Hyderabad"},
                {"date_of_birth", "1988-04-12"}, {"gender", "Female"}, {"blood_group", "B+"}, {"height", "162"},
                {"weight", "58"},      {"diabetes", "No"},          {"blood_pressure", "Borderline"},
                {"thyroid", "Under Control"}, {"email", "meera@example.in"}};
    }
    for (const Json& p : patients()) {
        if (json::str(p, "id") == id) {
            Json out = p;
            out["address"] = "House 21, Jubilee Hills, Hyderabad";
            return out;
        }
    }
    // An unknown id yields an object with "detail" and no "id". The handler in script() recognises
    // it by that key and answers 404, so a real record must not gain a "detail" field.
    return {{"detail", "Patient not found"}};
}

// The rows differ in shape: one age is a number, the next a string, and the third row has neither
// age nor relation. Code that reads them has to cope with all three forms.
Json familyMembers(const QString& patientId) {
    if (patientId != QStringLiteral("p1")) return Json::array();
    return Json::array({
        {{"id", "f1"}, {"full_name", "Rahul Iyer"}, {"relation", "Husband"}, {"gender", "Male"}, {"age", 38}, {"blood_group", "O+"}},
        {{"id", "f2"}, {"full_name", "Diya Iyer"}, {"relation", "Daughter"}, {"gender", "Female"}, {"age", "9"}},
        {{"id", "f3"}, {"full_name", "Lakshmi Venkataraman"}},
    });
}

// Built from caseById(), so a case in the list is identical to the same case fetched alone.
Json cases(const QString& patientId) {
    if (patientId != QStringLiteral("p1")) return Json::array();
    return Json::array({caseById(QStringLiteral("k1")), caseById(QStringLiteral("k2"))});
}

Json caseById(const QString& caseId) {
    if (caseId == QStringLiteral("k1")) {
        return {{"id", "k1"}, {"patient_id", "p1"}, {"patient_name", "Meera Iyer"}, {"chief_complaint", "Migraine"},
                {"status", "draft"},
                {"symptoms", Json::array({symptom("s1", "Migraine",
                                                  {{"location", "Right side"}, {"sensation", "Throbbing"},
                                                   {"intensity", "Severe (Distressing, significantly limits activities)"},
                                                   {"aggravation", "Worse from direct sun / sunlight"},
                                                   {"concomitants", "Photophobia"}}),
                                          symptom("s2", "Acidity / heartburn",
                                                  {{"timing", "Evening"}, {"associated_symptoms", "Chilly patient"}})})}};
    }
    if (caseId == QStringLiteral("k2")) {
        return {{"id", "k2"}, {"patient_id", "p1"}, {"patient_name", "Meera Iyer"}, {"chief_complaint", "Eczema on hands"},
                {"status", "final"}, {"symptoms", Json::array({symptom("s3", "Eczema", {{"location", "Hands & fingers"}})})}};
    }
    // Any other id gets an empty draft instead of an error. This lets "k-new", the id script()
    // hands out for a created case, be opened afterwards, though with the complaint "Case" and not
    // the one posted.
    return {{"id", json::toStd(caseId)}, {"chief_complaint", "Case"}, {"status", "draft"}, {"symptoms", Json::array()}};
}

// Two offline and two online patients, for the filters in script(). The gaps matter to readers: p2
// has no last visit, op1 no date of birth and op2 no phone.
Json unifiedRecords() {
    return Json::array({
        {{"id", "p1"}, {"full_name", "Meera Iyer"}, {"unique_id", "VL-OFF-1001"}, {"gender", "Female"},
         {"date_of_birth", "1988-04-12"}, {"phone", "9876543210"}, {"case_count", 2}, {"last_visit", "2026-12-10"},
         {"is_online_patient", false}},
        {{"id", "op1"}, {"full_name", "Nikhil Verma"}, {"unique_id", "VL-ON-2044"}, {"gender", "Male"},
         {"phone", "9000000001"}, {"case_count", 1}, {"last_visit", "2026-12-14"}, {"is_online_patient", true}},
        {{"id", "p2"}, {"full_name", "Arjun Reddy"}, {"unique_id", "VL-OFF-1002"}, {"gender", "Male"},
         {"phone", "9123456780"}, {"case_count", 0}, {"is_online_patient", false}},
        {{"id", "op2"}, {"full_name", "Sana Qureshi"}, {"unique_id", "VL-ON-2051"}, {"gender", "Female"},
         {"date_of_birth", "1995-09-30"}, {"case_count", 3}, {"last_visit", "2026-12-16"}, {"is_online_patient", true}},
    });
}

// Only p2 has an empty history. Every other id, even an unknown one, gets the same two visits.
Json caseHistory(const QString& patientId) {
    if (patientId == QStringLiteral("p2")) return {{"history", Json::array()}};
    // The second visit has notes of spaces only, no rubrics and no "prescriptions" key at all, so
    // a reader has to treat blank, empty and absent alike as nothing to show.
    return {{"history",
             Json::array({
                 {{"created_at", "2026-12-10 10:42"}, {"chief_complaint", "Migraine"}, {"status", "draft"},
                  {"narrative_notes", "Right-sided throbbing headache since 2 years, worse in sun, better by pressure and "
                                      "dark room. Nausea at the height of pain."},
                  {"rubrics", Json::array({{{"label", "Head, pain, right side"}, {"weight", 3}},
                                           {{"label", "Head, pain, sun, from exposure to"}, {"weight", 2}},
                                           {{"label", "Stomach, nausea, headache, during"}, {"weight", 1}}})},
                  {"prescriptions", Json::array({{{"prescription_code", "RX-2041"},
                                                  {"medicines", Json::array({{{"remedy_name", "Natrum Muriaticum"},
                                                                              {"potency", "200C"},
                                                                              {"dosage", "4 pills twice daily"},
                                                                              {"instructions", "Before food"}}})}}})}},
                 {{"created_at", "2026-11-02 18:05"}, {"chief_complaint", "Eczema on hands"}, {"status", "final"},
                  {"narrative_notes", "   "}, {"rubrics", Json::array()}},
             })}};
}

// Only k2, the finalised case, has prescriptions. The second one has a date without a time and
// lacks notes, follow-up and charges. The code and charges of the first are repeated in the
// billing reply of script() and have to stay equal to it.
Json prescriptions(const QString& caseId) {
    if (caseId != QStringLiteral("k2")) return Json::array();
    return Json::array({
        {{"id", "rx1"}, {"prescription_code", "RX-1987"}, {"created_at", "2026-11-02T18:20:00"},
         {"lines", Json::array({{{"remedy_name", "Sulphur"}, {"remedy_abbreviation", "Sulph."}, {"potency", "30C"},
                                 {"dosage", "4 pills thrice daily"}, {"instructions", "Avoid coffee"}},
                                {{"remedy_name", "Graphites"}, {"remedy_abbreviation", ""}, {"potency", "6X"}}})},
         {"notes", "Apply coconut oil at night."}, {"follow_up_days", 14}, {"medicine_charges", 350}},
        {{"id", "rx2"}, {"prescription_code", "RX-2003"}, {"created_at", "2026-11-20"},
         {"lines", Json::array({{{"remedy_name", "Rhus Toxicodendron"}, {"potency", "200C"}, {"dosage", "Single dose"}}})}},
    });
}

// The units digit of i picks the first name and the tens digit the last name, so i = 23 gives
// "Kavya Reddy 23". The pairs repeat after 100; the number at the end keeps names distinct. With n
// at zero or below the list is empty.
Json manyPatients(int n) {
    static const char* const first[] = {"Aarav", "Diya", "Ishaan", "Kavya", "Rohan", "Saanvi", "Vihaan", "Anika", "Arjun", "Meera"};
    static const char* const last[] = {"Sharma", "Iyer", "Reddy", "Nair", "Gupta", "Khan", "Das", "Patel", "Menon", "Singh"};
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string name = std::string(first[i % 10]) + " " + last[(i / 10) % 10] + " " + std::to_string(i);
        // The long long factors keep the sum in 64 bits, since the phone numbers do not fit in 32.
        // For i = 23 the phone is 9000182137.
        list.push_back({{"id", "m" + std::to_string(i)}, {"full_name", name}, {"phone", std::to_string(9000000000LL + i * 7919LL)}});
    }
    return list;
}

void script(FakeApiServer& server) {
    // The handlers below capture this by value because the server runs them after script() has
    // returned.
    const QString b = base();
    server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic()})));
    server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", false}}));
    server.on("GET", b + QStringLiteral("/profile/logo"), FakeReply::json({{"detail", "No logo"}}, 404));
    server.on("GET", b + QStringLiteral("/patients"), FakeReply::json(patients()));
    // The posted fields come back with a fixed id. The list keeps its eight patients, and a later
    // GET of "p-new" is answered with 404, because patient() does not know it.
    server.on("POST", b + QStringLiteral("/patients"), [](const RecordedRequest& r) {
        Json created = r.json();
        created["id"] = "p-new";
        return FakeReply::json(created);
    });
    server.on("GET", b + QStringLiteral("/patients/unified-records"), [](const RecordedRequest& r) {
        const QString type = r.query.queryItemValue(QStringLiteral("patient_type"));
        // Decoded, trimmed and lowercased so that it can be compared with the lowercased name and
        // unique id. " REDDY" finds p2, and "vl-on" finds both online patients.
        const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().toLower();
        Json out = Json::array();
        for (const Json& row : unifiedRecords()) {
            const bool online = json::isTrue(row, "is_online_patient");
            // A missing or different patient_type passes both checks, so it lets offline and
            // online rows through.
            if (type == QStringLiteral("offline") && online) continue;
            if (type == QStringLiteral("online") && !online) continue;
            if (!q.isEmpty() && !json::str(row, "full_name").toLower().contains(q) &&
                !json::str(row, "unique_id").toLower().contains(q))
                continue;
            out.push_back(row);
        }
        return FakeReply::json(out);
    });
    server.on("GET", b + QStringLiteral("/patients/*"), [b](const RecordedRequest& r) {
        // What follows "/patients/" is split at the slashes: "p1/cases" gives the id "p1" and the
        // part "cases", while "p1" alone asks for the record. value() yields an empty string for a
        // missing part, so short paths need no size check.
        const QString rest = r.path.mid(b.size() + QStringLiteral("/patients/").size());
        const QStringList parts = rest.split(QLatin1Char('/'));
        const QString id = parts.value(0);
        if (parts.size() == 1) {
            const Json p = patient(id);
            return json::has(p, "detail") ? FakeReply::json(p, 404) : FakeReply::json(p);
        }
        if (parts.value(1) == QStringLiteral("family-members")) return FakeReply::json(familyMembers(id));
        if (parts.value(1) == QStringLiteral("cases")) return FakeReply::json(cases(id));
        return FakeReply::json({{"detail", "Not found"}}, 404);
    });
    server.on("POST", b + QStringLiteral("/patients/*"), [](const RecordedRequest& r) {
        Json created = r.json();
        // The end of the path tells the two kinds of creation apart: "/cases" makes a draft case,
        // anything else is answered as a new family member.
        if (r.path.endsWith(QStringLiteral("/cases"))) {
            created["id"] = "k-new";
            created["status"] = "draft";
        } else {
            created["id"] = "f-new";
        }
        return FakeReply::json(created);
    });
    server.on("GET", b + QStringLiteral("/appointments/patients/*"), [b](const RecordedRequest& r) {
        // Takes the first segment after the prefix as the id and ignores whatever follows it.
        const QString id = r.path.mid(b.size() + QStringLiteral("/appointments/patients/").size()).section(QLatin1Char('/'), 0, 0);
        return FakeReply::json(caseHistory(id));
    });
    server.on("GET", b + QStringLiteral("/complaints"), FakeReply::json(Json::array()));
    server.on("GET", b + QStringLiteral("/case-taking/options"), [](const RecordedRequest& r) {
        const QString complaint = r.query.queryItemValue(QStringLiteral("complaint"), QUrl::FullyDecoded).toLower();
        // Matches anywhere in the complaint and in any letter case. Other complaints, such as
        // "Eczema on hands", get an empty object, the reply of a complaint without options.
        if (!complaint.contains(QStringLiteral("migraine"))) return FakeReply::json(Json::object());
        return FakeReply::json({{"aggravation", Json::array({{{"label", "Worse from light"}}, {{"label", "Worse from noise"}}})},
                                {"related_rubrics", Json::array({{{"label", "Head, pain, right side"}},
                                                                 {{"label", "Head, pain, sun, from exposure to"}}})},
                                {"documentation_notice", "Record the side, the aura and what relieves the pain."}});
    });
    server.on("GET", b + QStringLiteral("/cases/*"), [b](const RecordedRequest& r) {
        const QStringList parts = r.path.mid(b.size() + QStringLiteral("/cases/").size()).split(QLatin1Char('/'));
        const QString id = parts.value(0);
        if (parts.size() == 1) return FakeReply::json(caseById(id));
        // The size check keeps the plain list apart from longer paths such as
        // "k2/prescriptions/rx1/billing", which go on to the billing test below.
        if (parts.value(1) == QStringLiteral("prescriptions") && parts.size() == 2) return FakeReply::json(prescriptions(id));
        if (parts.value(1) == QStringLiteral("cart")) return FakeReply::json(Json::array());
        // The prescription id in the third segment is not looked at, so the same bill is returned
        // for any prescription.
        if (parts.value(1) == QStringLiteral("prescriptions") && parts.value(3) == QStringLiteral("billing")) {
            return FakeReply::json({{"prescription_code", "RX-1987"}, {"total", 350}});
        }
        return FakeReply::json({{"detail", "Not found"}}, 404);
    });
    server.on("PUT", b + QStringLiteral("/cases/*"), [b](const RecordedRequest& r) {
        const QStringList parts = r.path.mid(b.size() + QStringLiteral("/cases/").size()).split(QLatin1Char('/'));
        // A path of just the case id finalises the case: the reply is the fixture case with its
        // status changed, and the request body is not read.
        if (parts.size() == 1) {
            Json updated = caseById(parts.value(0));
            updated["status"] = "final";
            return FakeReply::json(updated);
        }
        // Longer paths get their body back under the id in the fourth segment, which is empty when
        // the path is shorter.
        Json updated = r.json();
        updated["id"] = json::toStd(parts.value(3));
        return FakeReply::json(updated);
    });
    server.on("POST", b + QStringLiteral("/cases/*"), [](const RecordedRequest& r) {
        Json created = r.json();
        created["id"] = "s-new";
        return FakeReply::json(created);
    });
    server.on("DELETE", b + QStringLiteral("/cases/*"), FakeReply::empty());
    // Answers with the case as a draft whatever the body says. A GET of k2 afterwards still
    // reports "final".
    server.on("PATCH", b + QStringLiteral("/cases/*"), [b](const RecordedRequest& r) {
        const QString id = r.path.mid(b.size() + QStringLiteral("/cases/").size()).section(QLatin1Char('/'), 0, 0);
        Json reopened = caseById(id);
        reopened["status"] = "draft";
        return FakeReply::json(reopened);
    });
}

// The role map has the clinic id as key and the whole comma-separated list as one string.
void signIn(TestServices& env, const char* roles) {
    env.signInAs({{"id", "u1"},
                  {"full_name", "Ananya Sharma"},
                  {"email", "ananya@sunrise.in"},
                  {"system_role", "clinic_user"},
                  {"doctor_stream", "homeopathy"},
                  {"clinic_roles", {{kClinic, roles}}}});
    // Blocks in a nested event loop until loading has ended, so the caller can open a clinic
    // screen straight after this call.
    runTask(env.services().get<ClinicProvider>().loadClinics());
}

}  // namespace ClinicFixtures
