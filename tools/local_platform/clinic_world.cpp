/*
 * Builds a clinic's records from several fixture sets and works out what its prescriptions and
 * counter sales come to. ClinicWorld::of seeds a clinic when it is first asked for and returns the
 * same records afterwards, so a change made by one caller is seen by the next. Seeding takes the
 * register's patients first, then the desk visits, then the dispensary, because the Seeder matches
 * later people to the register by name. The ClinicRecords methods look up and extend these
 * records. Both totals methods add up their items and leave percentages and rounding to
 * withPercentages.
 */
#include "clinic_world.h"

#include "support/clinic_fixtures.h"
#include "support/dispensary_fixtures.h"
#include "support/fixtures.h"

#include <algorithm>
#include <cmath>

namespace {

// The bill's amounts in whole paise, as the billing screen works them out: the discount from the
// whole subtotal first, then GST from the rest, each rounded to the paisa once.
BillTotals withPercentages(double medicine, double consultation, double discountPercent, double gstPercent) {
    // For example, medicine at 99.99 with no consultation is 9999 paise. A 10% discount of 999.9
    // rounds to 1000, 5% GST on the remaining 8999 is 449.95 and rounds to 450, and the total is
    // 9449 paise, or 94.49.
    const auto paise = [](double rupees) { return std::round(rupees * 100); };
    BillTotals t;
    t.medicine = paise(medicine) / 100;
    t.consultation = paise(consultation) / 100;
    const double subtotal = paise(medicine) + paise(consultation);
    const double discount = std::round(subtotal * discountPercent / 100);
    const double gst = std::round((subtotal - discount) * gstPercent / 100);
    t.subtotal = subtotal / 100;
    t.discountPercent = discountPercent;
    t.discount = discount / 100;
    t.gstPercent = gstPercent;
    t.gst = gst / 100;
    // Made from the amounts already rounded, so subtotal, discount and GST as shown add up to the
    // total. `paid` is left for the callers to fill in.
    t.total = (subtotal - discount + gst) / 100;
    return t;
}

// The people of the other fixture worlds (the front desk's day, the dispensary's queue and
// history) join the register under ids of their own, or meet the register's patient of their name.
class Seeder {
public:
    explicit Seeder(ClinicRecords& r) : r_(r) {}

    // Returns the id of the patient with exactly this full name, or makes one. For a name already
    // in the register the phone argument is ignored, so the register's own number stands.
    QString patientNamed(const QString& name, const QString& phone) {
        for (const Json& p : r_.patients) {
            if (json::str(p, "full_name") == name) return json::str(p, "id");
        }
        Json patient = {{"full_name", json::toStd(name)}, {"address", "Hyderabad"}};
        if (!phone.isEmpty()) patient["phone"] = json::toStd(phone);
        const QString id = QStringLiteral("p%1").arg(next_++);
        // Appended: these people came before the register's own newest patients.
        Json made = {{"id", json::toStd(id)}};
        made.update(patient);
        patient = std::move(made);
        r_.patients.push_back(patient);
        // A new patient goes into all four places, as a seeded one does: the list, the details by
        // id, the families (empty) and the unified rows, where patientCode finds the code.
        r_.details.insert(id, patient);
        r_.families.insert(id, Json::array());
        r_.unified.push_back(offlineRow(patient));
        return id;
    }

    static Json offlineRow(const Json& patient) {
        const QString id = json::str(patient, "id");
        Json row = {{"id", json::toStd(id)},
                    {"full_name", json::at(patient, "full_name")},
                    {"unique_id", json::toStd(QStringLiteral("VL-OFF-%1").arg(1000 + id.mid(1).toInt()))},
                    {"case_count", 0},
                    {"is_online_patient", false}};
        // Copied only when present, so a missing field stays missing in the row instead of turning
        // into null.
        for (const char* key : {"gender", "date_of_birth", "phone"}) {
            if (json::has(patient, key)) row[key] = json::at(patient, key);
        }
        return row;
    }

    int next_ = 9;

private:
    ClinicRecords& r_;
};

// A queued or billed prescription of the fixtures, told to be the register's patient's.
PrescriptionRecord fromFixture(Seeder& seeder, ClinicRecords& r, Json record, const QString& state) {
    PrescriptionRecord rx;
    rx.state = state;
    rx.patientId = seeder.patientNamed(json::str(record, "patient_name"), json::str(record, "patient_phone"));
    // Looked up after patientNamed, which may just have added the patient. The register's phone
    // replaces the fixture's; without one, the fixture's stays on the record.
    const Json* patient = r.patient(rx.patientId);
    if (patient && json::has(*patient, "phone")) record["patient_phone"] = json::at(*patient, "phone");
    rx.record = std::move(record);
    return rx;
}

ClinicRecords seeded(const QDate& today) {
    ClinicRecords r;
    r.patients = ClinicFixtures::patients();
    for (const Json& p : r.patients) {
        const QString id = json::str(p, "id");
        r.details.insert(id, ClinicFixtures::patient(id));
        r.families.insert(id, ClinicFixtures::familyMembers(id));
        for (const Json& c : ClinicFixtures::cases(id)) {
            r.casesOfPatient[id].append(json::str(c, "id"));
            r.cases.insert(json::str(c, "id"), c);
        }
    }
    r.unified = ClinicFixtures::unifiedRecords();
    for (const Json& p : r.patients) {
        const QString id = json::str(p, "id");
        // Patients the unified fixture leaves out get an offline row, so that each of the
        // register's patients is listed there.
        const bool listed = std::any_of(r.unified.begin(), r.unified.end(), [&](const Json& row) { return json::str(row, "id") == id; });
        if (!listed) r.unified.push_back(Seeder::offlineRow(p));
    }
    Seeder seeder(r);

    // The front desk's day (and yesterday's, so the history and the report have more than one
    // day), for the register's patients of those names, each visit with its case.
    std::vector<Json> rows = json::listOfMaps(fixtures::clinicAppointments(today));
    for (Json row : json::listOfMaps(fixtures::clinicAppointments(today.addDays(-1)))) {
        // Both days come from the same fixture, so yesterday's ids get a "y" to keep them apart
        // from today's. The case id is built from the changed id, so this line must come first: a1
        // becomes ya1, and its case case-ya1.
        row["id"] = "y" + row["id"].get<std::string>();
        if (json::has(row, "case_id")) row["case_id"] = "case-" + row["id"].get<std::string>();
        // A past day should have nobody still waiting or being seen. The change also makes the
        // cases of these visits final further down.
        if (json::str(row, "status") == QLatin1String("waiting") || json::str(row, "status") == QLatin1String("in_progress"))
            row["status"] = "completed";
        rows.push_back(row);
    }
    QHash<QString, QString> deskPhones;
    // Keyed by the front desk's own patient ids, which the loop below reads before it overwrites
    // them with the register's.
    for (const Json& p : json::listOfMaps(fixtures::clinicPatients())) deskPhones.insert(json::str(p, "id"), json::str(p, "phone"));
    for (Json& row : rows) {
        const QString patientId = seeder.patientNamed(json::str(row, "patient_name"), deskPhones.value(json::str(row, "patient_id")));
        // patientNamed returns an id that has details, so the pointer is not null here, and no
        // patient is added while the reference is in use.
        const Json& patient = *r.patient(patientId);
        row["patient_id"] = json::toStd(patientId);
        row["patient_name"] = json::at(patient, "full_name");
        row["patient_code"] = json::toStd(r.patientCode(patientId));
        row.erase("patient_phone");
        if (json::has(patient, "phone")) row["patient_phone"] = json::at(patient, "phone");
        if (json::has(row, "case_id")) {
            // A case already in the register under this id is kept as it is; only an unknown id
            // gets this short record.
            r.addCaseIfMissing({{"id", row["case_id"]},
                                {"patient_id", json::toStd(patientId)},
                                {"patient_name", json::at(patient, "full_name")},
                                {"chief_complaint", json::toStd(json::str(row, "chief_complaint", QStringLiteral("Consultation")))},
                                {"status", json::str(row, "status") == QLatin1String("completed") ? "final" : "draft"},
                                {"created_at", json::toStd(json::str(row, "appointment_date") + QLatin1Char(' ') + json::str(row, "appointment_time"))},
                                {"symptoms", Json::array()}});
        }
        r.appointments.push_back(row);
    }

    // The dispensary: its queue and billed history from before this run, counter sales and stock.
    for (const Json& record : json::listOfMaps(fixtures::pendingPrescriptions()))
        r.prescriptions.push_back(fromFixture(seeder, r, record, QStringLiteral("pending")));
    const std::vector<Json> history = json::listOfMaps(fixtures::prescriptionHistory());
    for (std::size_t i = 0; i < history.size(); ++i) {
        PrescriptionRecord rx = fromFixture(seeder, r, history[i], QStringLiteral("dispensed"));
        // Counts down from -1, so the first history record has the highest order of the old bills
        // and all of them stay below zero.
        rx.billedOrder = -int(i) - 1;
        r.prescriptions.push_back(std::move(rx));
    }
    r.sales = fixtures::counterSales();
    r.items = fixtures::inventoryItems();
    r.ledger = fixtures::inventoryTransactions();
    return r;
}

}  // namespace

// Null for an unknown id. The pointer leads into `details`; the patient list and the unified rows
// hold copies of their own, which an edit made through it does not reach.
Json* ClinicRecords::patient(const QString& patientId) {
    auto it = details.find(patientId);
    return it == details.end() ? nullptr : &*it;
}

// Rows of online patients are passed over even when the id matches. The result is empty when no
// offline row is found.
QString ClinicRecords::patientCode(const QString& patientId) const {
    for (const Json& row : unified) {
        if (json::str(row, "id") == patientId && !json::isTrue(row, "is_online_patient")) return json::str(row, "unique_id");
    }
    return {};
}

Json* ClinicRecords::findCase(const QString& caseId) {
    auto it = cases.find(caseId);
    return it == cases.end() ? nullptr : &*it;
}

Json* ClinicRecords::appointmentOfCase(const QString& caseId) {
    for (Json& row : appointments) {
        // The empty check keeps a blank case id from matching a visit that has no case.
        if (!caseId.isEmpty() && json::str(row, "case_id") == caseId) return &row;
    }
    return nullptr;
}

PrescriptionRecord* ClinicRecords::prescription(const QString& prescriptionId) {
    for (PrescriptionRecord& rx : prescriptions) {
        if (rx.id() == prescriptionId) return &rx;
    }
    return nullptr;
}

// Ignores case, and trims the name asked for but not the stocked one: " arnica " finds "Arnica".
Json* ClinicRecords::stockItemNamed(const QString& name) {
    for (Json& item : items) {
        if (json::str(item, "name").compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &item;
    }
    return nullptr;
}

// Puts the newcomer at the front of both lists, where the Seeder appends. The id has to be new: a
// used one would replace that patient's details and add a second entry to the lists. The reference
// returned is the copy in `details`.
Json& ClinicRecords::addPatient(Json record, const QString& id) {
    record["id"] = json::toStd(id);
    details.insert(id, record);
    families.insert(id, Json::array());
    patients.insert(patients.begin(), record);
    unified.insert(unified.begin(), Seeder::offlineRow(record));
    return details[id];
}

void ClinicRecords::addCaseIfMissing(const Json& caseRecord) {
    const QString id = json::str(caseRecord, "id");
    // Returning early for a known id also keeps the case from being linked to its patient twice.
    if (id.isEmpty() || cases.contains(id)) return;
    cases.insert(id, caseRecord);
    const QString patientId = json::str(caseRecord, "patient_id");
    if (!patientId.isEmpty()) casesOfPatient[patientId].append(id);
}

ClinicRecords& ClinicWorld::of(const QString& clinicId) {
    auto it = clinics_.find(clinicId);
    // The fixtures are dated by the day of this first call and are not seeded again when the date
    // changes.
    if (it == clinics_.end()) it = clinics_.emplace(clinicId, seeded(now().date())).first;
    return it->second;
}

// Items saved on the bill win. Until there are any, they are derived from the prescription's
// lines, with quantity 10 for a liquid and 1 for other forms, so a line priced at 5 comes to 50 or
// 5.
Json ClinicWorld::billItems(const PrescriptionRecord& rx) {
    if (json::has(rx.bill, "items")) return json::at(rx.bill, "items");
    Json items = Json::array();
    for (const Json& line : json::listOfMapsAt(rx.record, "lines")) {
        const bool liquid = json::str(line, "form").toLower() == QLatin1String("liquid");
        Json item = {{"description", json::toStd(json::str(line, "remedy_name") + QLatin1Char(' ') + json::str(line, "potency"))},
                     {"quantity", liquid ? 10 : 1},
                     {"unit_price", json::number(line, "selling_price")},
                     {"is_prescribed", true}};
        if (json::has(line, "remedy_code")) item["remedy_code"] = json::at(line, "remedy_code");
        items.push_back(item);
    }
    return items;
}

BillTotals ClinicWorld::totalsOf(const PrescriptionRecord& rx) {
    const bool saved = json::has(rx.bill, "items");
    // Once items are saved, the fee, percentages and paid amount come from the bill too, so the
    // two sources are not mixed.
    const Json& source = saved ? rx.bill : rx.record;
    double medicine = 0;
    for (const Json& item : json::listOfMaps(billItems(rx))) medicine += json::number(item, "unit_price") * json::number(item, "quantity");
    // A fee already collected is left out of an unsaved bill, so it is not charged again. A saved
    // bill keeps the fee it was saved with.
    const double consultation = json::str(rx.record, "fee_collection_status") == QLatin1String("collected") && !saved
                                    ? 0
                                    : json::number(source, "consultation_fee");
    BillTotals t = withPercentages(medicine, consultation, json::number(source, "discount_percent"), json::number(source, "gst_percent"));
    t.paid = json::number(saved ? rx.bill : rx.record, "amount_paid");
    return t;
}

BillTotals ClinicWorld::totalsOfSale(const Json& sale) {
    double items = 0;
    for (const Json& item : json::listOfMapsAt(sale, "items")) items += json::number(item, "unit_price") * json::number(item, "quantity", 1);
    BillTotals t = withPercentages(items, 0, json::number(sale, "discount_percent"), json::number(sale, "gst_percent"));
    // A total recorded on the sale replaces the computed one, and this must happen before `paid`
    // is set: a sale computed at 85.05 but recorded at 85 and marked paid counts as 85 paid.
    if (json::has(sale, "total")) t.total = json::number(sale, "total");
    t.paid = json::isTrue(sale, "paid") ? t.total : json::number(sale, "amount_paid");
    return t;
}
