/*
 * Works out what patients see of online consultations: the doctors they can book, their bookings,
 * prescriptions and invoices, and the PDFs of both. Doctor profiles come from three stores and are
 * merged by id in allProfiles, with payout details removed on the way. Payment states are not
 * pushed here: all() compares each booking with the payment ledger as it reads it, so bookings
 * should be reached through it to have a current status. Lists and PDFs both start from papersOf,
 * which brings seeded and booked consultations into one shape, so an invoice row and its PDF show
 * the same amounts.
 */
#include "online_world.h"

#include "core/platform/platform_services.h"
#include "core/utils/doctor_shifts.h"
#include "online_doctor_portal.h"
#include "online_doctor_profile_book.h"
#include "patient_consultation_book.h"
#include "payment_ledger.h"
#include "platform_documents.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// A booking that nobody pays keeps its slot this long, as a checkout left open elsewhere would.
constexpr qint64 kHoldSeconds = 15 * 60;
constexpr double kMedicinePrice = 180;  // one dispensed remedy, packed
constexpr double kCourier = 60;

bool isOneOf(const QString& value, std::initializer_list<const char*> values) {
    return std::any_of(values.begin(), values.end(), [&](const char* v) { return value == QLatin1String(v); });
}

// A list becomes one line, ["A", "B"] giving "A, B"; an empty list gives empty text.
QString textOrList(const Json& value) {
    if (!value.is_array()) return json::text(value);
    QStringList parts;
    for (const Json& v : value) parts << json::text(v);
    return parts.join(QStringLiteral(", "));
}

// A profile row with what the patient's side reads always present, and the payout details out.
Json publicRow(LocalPlatform& platform, Json row) {
    const QString userId = json::str(row, "user_id");
    // The account is a fallback for the name and the stream; a row without a user id, or with an
    // unknown one, does without it.
    const LocalPlatform::Account* account = userId.isEmpty() ? nullptr : platform.findById(userId);
    QString name = json::str(row, "name").trimmed();
    if (name.isEmpty()) name = json::str(row, "full_name").trimmed();
    if (name.isEmpty() && account) name = json::str(account->user, "full_name");
    row["name"] = json::toStd(name);
    // A full name the row already has is kept, even where it differs from "name".
    if (json::str(row, "full_name").isEmpty()) row["full_name"] = json::toStd(name);
    // Looks in "medical_system", then "stream", then the account, and writes the result in lower
    // case under both keys, so readers of either key agree: a row with just "stream": "Ayurveda"
    // ends with "ayurveda" in both.
    QString stream = json::str(row, "medical_system");
    if (stream.isEmpty()) stream = json::str(row, "stream");
    if (stream.isEmpty() && account) stream = json::str(account->user, "doctor_stream");
    if (stream.isEmpty()) stream = QStringLiteral("homeopathy");
    row["stream"] = json::toStd(stream.toLower());
    row["medical_system"] = json::toStd(stream.toLower());
    // The clinic's current name replaces one stored in the row; if the clinic is unknown, the row
    // keeps what it had.
    if (const Json* clinic = platform.findClinic(json::str(row, "clinic_id"))) row["clinic_name"] = json::at(*clinic, "name");
    // A missing or non-boolean value becomes false, so readers can rely on a boolean.
    if (!json::at(row, "online_enabled").is_boolean()) row["online_enabled"] = false;
    // The row is a copy, so the stored profile keeps its bank details for the screens that edit
    // them. A new payout key has to be added here too, or it would reach patients.
    for (const char* key : {"bank_account_number", "bank_account_holder_name", "bank_ifsc_code", "bank_upi_id", "photo_path"})
        row.erase(key);
    return row;
}

// Stands in where a profile is needed outside a request. The photo address is built from the
// request's Host header, so callers that pass this one should read the doctor's other fields and
// leave the photo alone.
const RecordedRequest& noRequest() {
    static const RecordedRequest none;
    return none;
}

Json doctorOf(LocalPlatform& platform, const OnlineConsultation& c) {
    // A seeded consultation has no profile id, and a profile may be gone; both give an empty
    // object rather than an error. Each call rebuilds the merged profile list.
    return OnlineWorldRules::profile(platform, c.doctorProfileId, noRequest()).value_or(Json::object());
}

bool isPaidStatus(const OnlineConsultation& c) { return c.paymentStatus == QLatin1String("paid"); }

// Brings one booking up to date with the ledger. It may run any number of times: seeded
// consultations, bookings without an order and those already paid return at once, so the day in
// paidOn is not moved by later reads.
void settle(LocalPlatform& platform, OnlineConsultation& c) {
    if (!c.isBooking() || c.orderId.isEmpty() || isPaidStatus(c)) return;
    const PaymentLedger::Order* order = platform.shared<PaymentLedger>()->find(c.orderId);
    if (order && order->paid) {
        c.paymentStatus = QStringLiteral("paid");
        // A booking in another state, such as a cancelled one, keeps its status while its payment
        // is still recorded as paid.
        if (isOneOf(c.status, {"pending_payment", "payment_failed"})) c.status = QStringLiteral("confirmed");
        c.paidOn = OnlineWorldRules::today().toString(Qt::ISODate);
        return;
    }
    // Past this point just a booking still waiting for its payment can change; other states do not
    // expire.
    if (c.status != QLatin1String("pending_payment")) return;
    const bool failed = order && !order->failures.isEmpty();
    // The limit is 900 seconds: a booking made at 10:00:00 expires at 10:15:00 exactly. holdsSlot
    // uses "less than" on the same constant, so the slot is free from that same second.
    const bool expired = c.bookedAt.isValid() && c.bookedAt.secsTo(QDateTime::currentDateTimeUtc()) >= kHoldSeconds;
    if (failed || expired) {
        // A cancelled, failed or abandoned payment frees the slot; a late verified payment
        // still confirms the booking (settle looks at the ledger first).
        c.status = QStringLiteral("payment_failed");
        c.paymentStatus = QStringLiteral("failed");
    }
}

QString rxIdOf(const Json& prescription) { return json::str(prescription, "id"); }

// The medicines as the patient's papers name them: code names when the platform ships them.
QString shownMedicineName(const Json& prescription, const Json& line, int position) {
    // Medicines the patient buys elsewhere need their real name.
    if (json::str(prescription, "medicine_purchase_mode") != QLatin1String("ship")) return onlineMedicineName(line);
    const QString code = json::str(line, "code_name").trimmed();
    // A shipped medicine without a code gets one from its place in the list, counted from 1: the
    // third is "VL-MED-3". The real name is not shown.
    return code.isEmpty() ? QStringLiteral("VL-MED-%1").arg(position) : code;
}

// What a prescription PDF and invoice need of one consultation, seeded or booked.
struct PatientPaper {
    QString appointmentId;
    QString doctorName;
    QString qualification;
    QString stream;
    QString clinicName;
    QString patientName;
    QString date;
    QString time;
    Json prescription;  // null when none
    // For a seeded consultation this is its consultation fee, for a booking the amount left to
    // pay.
    double fee = 0;
    bool consultationPaid = false;
    QString consultationPaidOn;
    double medicineTotal = 0;
    double medicinePrice = 0;
    double courier = 0;
    // Stays empty without a prescription, so a value of "paid" also tells the invoice code that
    // there is a prescription to read.
    QString medicineStatus;  // "paid" or "pending"
    QString medicinePaidOn;
    QString carrier;
    QString tracking;
};

std::vector<PatientPaper> papersOf(LocalPlatform& platform, const LocalPlatform::Account& account) {
    auto world = platform.shared<OnlineWorld>();
    auto ledger = platform.shared<PaymentLedger>();
    // Besides answering, this notes the first day a payment was seen, so it has to run before
    // medicinePaidOn is read for the same prescription. A medicine seeded as paid gets no such
    // note, and its paper falls back to the consultation's date.
    const auto medicinePaid = [&](const QString& rxId, bool seededPaid) {
        if (seededPaid) return true;
        const QString order = world->medicineOrders.value(rxId);
        if (order.isEmpty() || !ledger->isPaid(order)) return false;
        if (!world->medicinePaidOn.contains(rxId)) world->medicinePaidOn.insert(rxId, OnlineWorldRules::today().toString(Qt::ISODate));
        return true;
    };
    const QString patientName = json::str(account.user, "full_name");
    std::vector<PatientPaper> out;
    for (const Json& c : seededPatientConsultations(platform, account)) {
        PatientPaper p;
        p.appointmentId = json::str(c, "id");
        p.doctorName = json::str(c, "doctor_name");
        p.qualification = json::str(c, "doctor_degrees");
        p.stream = json::str(c, "doctor_stream", QStringLiteral("homeopathy"));
        p.clinicName = json::str(c, "clinic_name");
        p.patientName = patientName;
        p.date = json::str(c, "date");
        p.time = json::str(c, "time");
        p.fee = json::number(c, "consultation_fee");
        // A cancelled consultation gives no consultation invoice, even if it was paid.
        p.consultationPaid = json::str(c, "payment_status") == QLatin1String("paid") && json::str(c, "status") != QLatin1String("cancelled");
        p.consultationPaidOn = p.date;
        if (json::has(c, "prescription_id")) {
            p.prescription = json::mapOrEmpty(json::at(c, "prescription_data"));
            // Seeded rows keep the id and the purchase mode beside the prescription, while a
            // booking's prescription carries them inside. Copying them in lets the later code read
            // both kinds alike.
            p.prescription["id"] = json::at(c, "prescription_id");
            p.prescription["medicine_purchase_mode"] = json::at(c, "medicine_purchase_mode");
            p.medicineTotal = json::number(c, "medicine_total_payable");
            p.medicinePrice = json::number(c, "medicine_price");
            p.courier = json::number(c, "delivery_charges");
            const bool paid = medicinePaid(json::str(c, "prescription_id"), json::str(c, "medicine_payment_status") == QLatin1String("paid"));
            p.medicineStatus = paid ? QStringLiteral("paid") : QStringLiteral("pending");
            p.medicinePaidOn = world->medicinePaidOn.value(json::str(c, "prescription_id"), p.date);
            p.carrier = json::str(c, "carrier_name");
            p.tracking = json::str(c, "tracking_number");
        }
        out.push_back(std::move(p));
    }
    // all() settles the bookings first, so the payment states read below are current.
    for (const OnlineEntry& e : OnlineWorldRules::all(platform)) {
        const OnlineConsultation& c = *e.consultation;
        // Seeded consultations in the clinics' books have no patient account, so they drop out
        // here as well as other patients' bookings.
        if (c.patientAccountId != account.id()) continue;
        const Json doctor = doctorOf(platform, c);
        PatientPaper p;
        p.appointmentId = c.id;
        p.doctorName = json::str(doctor, "name");
        p.qualification = json::str(doctor, "qualification");
        p.stream = json::str(doctor, "stream");
        p.clinicName = json::str(doctor, "clinic_name");
        p.patientName = c.patientName;
        p.date = c.date;
        p.time = c.time;
        // The invoice shows what was charged after coins and voucher: a fee of 500 with 100 taken
        // off is billed as 400. patientView shows the full fee instead.
        p.fee = c.amountDue;
        p.consultationPaid = isPaidStatus(c) && c.status != QLatin1String("cancelled");
        // A booking with no ledger order gets no paid day from settle, so the consultation's date
        // is used.
        p.consultationPaidOn = c.paidOn.isEmpty() ? c.date : c.paidOn;
        if (!c.prescription.is_null()) {
            p.prescription = c.prescription;
            const QString rxId = rxIdOf(c.prescription);
            p.medicineTotal = c.medicinePrice + c.deliveryCharges;
            p.medicinePrice = c.medicinePrice;
            p.courier = c.deliveryCharges;
            // Must stay ahead of the next line, which reads the day this call may have just noted.
            p.medicineStatus = medicinePaid(rxId, false) ? QStringLiteral("paid") : QStringLiteral("pending");
            p.medicinePaidOn = world->medicinePaidOn.value(rxId, c.date);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Accepts an appointment id or a prescription id, because the PDF addresses given to patients use
// both. The result points into `papers`, so the caller has to keep that vector alive while using
// it.
const PatientPaper* paperFor(const std::vector<PatientPaper>& papers, const QString& id) {
    for (const PatientPaper& p : papers) {
        if (p.appointmentId == id || (!p.prescription.is_null() && rxIdOf(p.prescription) == id)) return &p;
    }
    return nullptr;
}

QString doctorTitle(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty()) return QStringLiteral("Doctor");
    // A name that already starts with "Dr" in any case is left alone, which avoids "Dr. Dr.".
    return n.startsWith(QLatin1String("Dr"), Qt::CaseInsensitive) ? n : QStringLiteral("Dr. ") + n;
}

QString rupees(double value) { return QStringLiteral("Rs. ") + QString::number(value, 'f', 2); }

bool sortNewestFirst(const Json& a, const Json& b) {
    // Dates in year-month-day form sort correctly as text. Invoice rows have no time, so those of
    // one day compare as equal and the stable sort leaves them in the order they were added.
    return json::str(a, "date") + json::str(a, "time") > json::str(b, "date") + json::str(b, "time");
}

}  // namespace

QString onlineMedicineName(const Json& line) {
    // The dialog's "original_name" goes first, since a line that has it may carry something else
    // under "name".
    const QString original = json::str(line, "original_name").trimmed();
    return original.isEmpty() ? json::str(line, "name") : original;
}

QString onlineMedicineAmount(const Json& line) {
    // A quantity stands alone; otherwise frequency and duration are joined, as in "twice daily, 7
    // days", and a missing one leaves no stray comma.
    const QString quantity = json::str(line, "quantity").trimmed();
    if (!quantity.isEmpty()) return quantity;
    QStringList parts;
    for (const char* key : {"frequency", "duration"}) {
        const QString part = json::str(line, key).trimmed();
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

bool onlineCanJoin(const OnlineConsultation& c) {
    // Checked before the flag and the payment, so a closed consultation cannot be reopened by
    // either.
    if (isOneOf(c.status, {"completed", "cancelled", "payment_failed"})) return false;
    if (!c.isBooking()) return c.canJoin;
    // Any paid booking, whatever its day, so a booking can be tried out at any hour.
    return isPaidStatus(c);
}

Json clinicDoctorProfileJson(const ClinicDoctorProfile& profile, LocalPlatform& platform) {
    const LocalPlatform::Account* account = platform.findById(profile.accountId);
    Json out{{"id", json::toStd(profile.id)},
             {"user_id", json::toStd(profile.accountId)},
             {"clinic_id", json::toStd(profile.clinicId)},
             {"full_name", account ? json::at(account->user, "full_name") : Json()},
             {"online_enabled", profile.onlineEnabled},
             {"first_time_setup_required", profile.setupRequired}};
    // Copied last, so a key in the details replaces the one set above, including "full_name" and
    // "online_enabled".
    for (const auto& [key, value] : profile.details.items()) out[key] = value;
    return out;
}

namespace OnlineWorldRules {

QDate today() { return Clock::istDate(QDateTime::currentDateTimeUtc()); }

QDateTime nowIst() {
    // Shifts the UTC time by 5 hours 30 minutes and labels the result as UTC again, so date() and
    // time() read as Indian wall-clock time on a machine in any zone: 20:00 UTC becomes 01:30 the
    // next day. The value is 19800 seconds ahead of the real instant, so it must not be compared
    // with stored moments such as bookedAt.
    QDateTime ist = QDateTime::currentDateTimeUtc().addSecs(5 * 3600 + 30 * 60);
    return QDateTime(ist.date(), ist.time(), Qt::UTC);
}

// Merges the profiles clinic by clinic, with the owner's edits laid over the clinic's rows, and
// then adds the doctor portal's own. The order of these steps decides which record patients see,
// because the first row with an id wins.
std::vector<Json> allProfiles(LocalPlatform& platform, const RecordedRequest& request) {
    auto clinicProfiles = platform.shared<ClinicDoctorProfiles>();
    auto editor = platform.shared<OnlineDoctorProfileBook>();
    std::vector<Json> out;
    QSet<QString> seen;
    const auto add = [&](Json row) {
        const QString id = json::str(row, "id");
        // Rows without an id cannot be booked or looked up, so they are left out along with
        // repeats.
        if (id.isEmpty() || seen.contains(id)) return;
        seen.insert(id);
        out.push_back(publicRow(platform, std::move(row)));
    };
    for (const Json& clinic : platform.clinics()) {
        const QString clinicId = json::str(clinic, "id");
        Json base = Json::array();
        for (const ClinicDoctorProfile& p : clinicProfiles->list) {
            if (p.clinicId == clinicId) base.push_back(clinicDoctorProfileJson(p, platform));
        }
        for (Json& row : editor->listFor(clinicId, std::move(base), request)) add(std::move(row));
    }
    // Comes last, so a portal profile shows up just when no clinic row has the same id.
    for (const auto& [accountId, row] : platform.shared<OnlineDoctorPortal>()->profiles) add(row);
    return out;
}

Json directory(LocalPlatform& platform, const RecordedRequest& request) {
    Json list = Json::array();
    for (Json& row : allProfiles(platform, request)) {
        // Doctors who have not finished their setup are hidden. One who has online consultations
        // switched off stays in the list, with "online_enabled" false for the reader to act on.
        if (json::isTrue(row, "first_time_setup_required")) continue;
        row.erase("first_time_setup_required");
        list.push_back(std::move(row));
    }
    return list;
}

// Unlike directory(), this also finds a profile whose setup is unfinished, so an existing booking
// can still name its doctor. The row is a copy; changing it does not change the stored profile.
std::optional<Json> profile(LocalPlatform& platform, const QString& profileId, const RecordedRequest& request) {
    for (Json& row : allProfiles(platform, request)) {
        if (json::str(row, "id") == profileId) return row;
    }
    return std::nullopt;
}

QString profileIdOf(LocalPlatform& platform, const LocalPlatform::Account& account) {
    // The stores are asked in turn: the clinics' profiles, the owner's editor, then the doctor's
    // own portal. An account with no profile in any of them gets an empty id.
    for (const ClinicDoctorProfile& p : platform.shared<ClinicDoctorProfiles>()->list) {
        if (p.accountId == account.id()) return p.id;
    }
    for (const Json& p : platform.shared<OnlineDoctorProfileBook>()->profiles) {
        if (json::str(p, "user_id") == account.id()) return json::str(p, "id");
    }
    auto portal = platform.shared<OnlineDoctorPortal>();
    if (auto it = portal->profiles.find(account.id()); it != portal->profiles.end()) return json::str(it->second, "id");
    return {};
}

OnlineConsultationBook& bookOf(LocalPlatform& platform, const QString& clinicId) {
    // Bookings with a doctor who belongs to no clinic live in a book of their own, chosen by the
    // empty clinic id. Clinic books are seeded when first asked for.
    if (clinicId.isEmpty()) return platform.shared<OnlineWorld>()->withoutClinic;
    return onlineConsultationsOf(*platform.shared<ClinicWorld>(), clinicId);
}

// Collects the consultations of every book and settles each one on the way. The entries point into
// the books' vectors, so they are invalid once a consultation is added to or removed from that
// book; fetch them again after such a change.
std::vector<OnlineEntry> all(LocalPlatform& platform) {
    std::vector<OnlineEntry> out;
    QStringList clinicIds;
    for (const Json& clinic : platform.clinics()) clinicIds << json::str(clinic, "id");
    // The empty id adds the book of doctors without a clinic.
    clinicIds << QString();
    for (const QString& clinicId : clinicIds) {
        for (OnlineConsultation& c : bookOf(platform, clinicId).consultations) {
            settle(platform, c);
            out.push_back({&c, clinicId});
        }
    }
    return out;
}

std::optional<OnlineEntry> ownBooking(LocalPlatform& platform, const LocalPlatform::Account& account, const QString& id) {
    for (const OnlineEntry& e : all(platform)) {
        // Both the id and the owner have to match, so another patient's booking looks the same as
        // one that does not exist.
        if (e.consultation->id == id && e.consultation->patientAccountId == account.id()) return e;
    }
    return std::nullopt;
}

int minutesOfDay(const QString& time) {
    try {
        return shiftTimeMinutes(time.trimmed());
    } catch (...) {
        // A time that cannot be read becomes 1440, one past the day's last minute (1439), so it
        // sorts after the real times of its day instead of stopping the caller.
        return 24 * 60;
    }
}

bool earlier(const OnlineConsultation& a, const OnlineConsultation& b) {
    // Times are compared as minutes, since as text "10:00" would come before "9:00".
    return std::make_pair(a.date, minutesOfDay(a.time)) < std::make_pair(b.date, minutesOfDay(b.time));
}

// Tells whether a booking still blocks its time for others. `now` has to be a true instant like
// bookedAt; passing nowIst() would make a new hold look 19800 seconds old, far past the 900 it may
// last.
bool holdsSlot(const OnlineConsultation& c, const QDateTime& now) {
    if (isOneOf(c.status, {"cancelled", "payment_failed"}) || c.paymentStatus == QLatin1String("failed")) return false;
    // A paid booking holds its slot however long ago it was made.
    if (isPaidStatus(c)) return true;
    // An unpaid booking without a valid booking moment holds nothing, because its age cannot be
    // known.
    return c.bookedAt.isValid() && c.bookedAt.secsTo(now) < kHoldSeconds;
}

Json patientView(LocalPlatform& platform, const OnlineEntry& entry) {
    const OnlineConsultation& c = *entry.consultation;
    const Json doctor = doctorOf(platform, c);
    const bool paid = isPaidStatus(c);
    const bool open = !isOneOf(c.status, {"completed", "cancelled", "payment_failed"});
    // Date and time go out under two names each, so a change must reach both. "can_join" asks for
    // more than onlineCanJoin does for a booking: it also waits for the doctor to have started the
    // call.
    Json out{{"id", json::toStd(c.id)},
             {"status", json::toStd(c.status)},
             {"payment_status", json::toStd(c.paymentStatus)},
             {"paid", paid},
             {"date", json::toStd(c.date)},
             {"appointment_date", json::toStd(c.date)},
             {"time", json::toStd(c.time)},
             {"appointment_time", json::toStd(c.time)},
             {"is_past_scheduled", c.date < today().toString(Qt::ISODate)},
             {"doctor_started", c.doctorStarted},
             // The patient joins once the doctor has opened the call.
             {"can_join", paid && open && c.doctorStarted},
             {"doctor_name", json::at(doctor, "name")},
             {"doctor_degrees", json::at(doctor, "qualification")},
             {"doctor_specialization", json::toStd(textOrList(json::at(doctor, "specializations")))},
             {"doctor_experience_years", json::at(doctor, "experience_years")},
             {"doctor_stream", json::at(doctor, "stream")},
             {"clinic_name", json::at(doctor, "clinic_name")},
             {"consultation_fee", c.fee}};
    // These keys are absent until a prescription is shared, so readers should test
    // "has_prescription" first.
    if (!c.prescription.is_null()) {
        const QString rxId = rxIdOf(c.prescription);
        const QString mode = json::str(c.prescription, "medicine_purchase_mode");
        out["has_prescription"] = true;
        out["prescription_id"] = json::toStd(rxId);
        out["prescription_data"] = c.prescription;
        out["prescription_pdf_url"] = json::toStd(QStringLiteral("/online/appointments/") + c.id + QStringLiteral("/prescription/pdf"));
        out["medicine_purchase_mode"] = json::toStd(mode);
        if (mode == QLatin1String("ship")) {
            out["medicine_price"] = c.medicinePrice;
            out["delivery_charges"] = c.deliveryCharges;
            out["medicine_total_payable"] = c.medicinePrice + c.deliveryCharges;
            const QString order = platform.shared<OnlineWorld>()->medicineOrders.value(rxId);
            // A prescription with no order yet counts as pending, the same as an order that is not
            // paid.
            out["medicine_payment_status"] = !order.isEmpty() && platform.shared<PaymentLedger>()->isPaid(order) ? "paid" : "pending";
        }
    }
    return out;
}

Json patientPrescriptions(LocalPlatform& platform, const LocalPlatform::Account& account) {
    std::vector<Json> rows;
    for (const PatientPaper& p : papersOf(platform, account)) {
        // A consultation without a prescription still has a paper, for its fee invoice, but no row
        // here.
        if (p.prescription.is_null()) continue;
        const QString rxId = rxIdOf(p.prescription);
        const QString mode = json::str(p.prescription, "medicine_purchase_mode");
        Json row{{"id", json::toStd(rxId)},
                 {"appointment_id", json::toStd(p.appointmentId)},
                 {"doctor_name", json::toStd(p.doctorName)},
                 {"stream", json::toStd(p.stream)},
                 {"qualification", json::toStd(p.qualification)},
                 {"date", json::toStd(p.date)},
                 {"time", json::toStd(p.time)},
                 {"pdf_url", json::toStd(QStringLiteral("/online/patient/prescriptions/") + rxId + QStringLiteral("/pdf"))},
                 {"medicine_purchase_mode", json::toStd(mode)}};
        // Amounts and tracking belong to shipped medicines; with another purchase mode the row has
        // no payment keys at all.
        if (mode == QLatin1String("ship")) {
            row["payment_status"] = json::toStd(p.medicineStatus);
            row["total_payable"] = p.medicineTotal;
            row["medicine_price"] = p.medicinePrice;
            row["delivery_charges"] = p.courier;
            if (!p.carrier.isEmpty()) row["carrier_name"] = json::toStd(p.carrier);
            if (!p.tracking.isEmpty()) row["tracking_number"] = json::toStd(p.tracking);
        }
        rows.push_back(std::move(row));
    }
    // Rows with the same date and time keep the order of papersOf, seeded ones first, so the list
    // does not shuffle between requests.
    std::stable_sort(rows.begin(), rows.end(), sortNewestFirst);
    Json list = Json::array();
    for (Json& row : rows) list.push_back(std::move(row));
    return list;
}

// One consultation can give two invoices, one for the fee and one for the medicines, each
// appearing once its own part is paid. Their ids differ because one is built from the appointment
// and the other from the prescription.
Json patientInvoices(LocalPlatform& platform, const LocalPlatform::Account& account) {
    std::vector<Json> rows;
    for (const PatientPaper& p : papersOf(platform, account)) {
        // Ends in "item=" so that each row can add its own part; the words added have to match
        // those invoicePdf compares with.
        const QString pdf = QStringLiteral("/online/appointments/") + p.appointmentId + QStringLiteral("/invoice/pdf?item=");
        if (p.consultationPaid) {
            rows.push_back({{"id", json::toStd(QStringLiteral("inv-") + p.appointmentId)},
                            {"appointment_id", json::toStd(p.appointmentId)},
                            {"doctor_name", json::toStd(p.doctorName)},
                            {"date", json::toStd(p.consultationPaidOn)},
                            {"amount", p.fee},
                            {"payment_status", "paid"},
                            {"pdf_url", json::toStd(pdf + QStringLiteral("consultation"))}});
        }
        if (p.medicineStatus == QLatin1String("paid")) {
            rows.push_back({{"id", json::toStd(QStringLiteral("inv-") + rxIdOf(p.prescription))},
                            {"appointment_id", json::toStd(p.appointmentId)},
                            {"doctor_name", json::toStd(p.doctorName)},
                            {"date", json::toStd(p.medicinePaidOn)},
                            {"amount", p.medicineTotal},
                            {"payment_status", "paid"},
                            {"pdf_url", json::toStd(pdf + QStringLiteral("medicines"))}});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), sortNewestFirst);
    Json list = Json::array();
    for (Json& row : rows) list.push_back(std::move(row));
    return list;
}

std::optional<QByteArray> prescriptionPdf(LocalPlatform& platform, const LocalPlatform::Account& account, const QString& id) {
    // The papers hold just this account's consultations, so another patient's id finds nothing.
    // They are kept in a variable because `p` points into them.
    const std::vector<PatientPaper> papers = papersOf(platform, account);
    const PatientPaper* p = paperFor(papers, id);
    if (!p || p->prescription.is_null()) return std::nullopt;
    PlatformDocuments::Document doc;
    doc.title = QStringLiteral("Prescription - ") + p->patientName;
    doc.letterhead = {p->clinicName.isEmpty() ? QStringLiteral("Velmora Online Consultations") : p->clinicName};
    doc.heading = QStringLiteral("PRESCRIPTION");
    doc.facts = {{QStringLiteral("Patient"), p->patientName},
                 {QStringLiteral("Doctor"), doctorTitle(p->doctorName) + (p->qualification.isEmpty() ? QString() : QStringLiteral(", ") + p->qualification)},
                 {QStringLiteral("Consultation"), p->date + QLatin1Char(' ') + p->time},
                 {QStringLiteral("Prescription"), rxIdOf(p->prescription)}};
    doc.columns = {QStringLiteral("Medicine"), QStringLiteral("Potency"), QStringLiteral("Dosage"), QStringLiteral("Quantity / duration")};
    // One width per column above, adding up to 100; a new column needs its share here.
    doc.widths = {34, 16, 22, 28};
    int position = 0;
    for (const Json& m : json::listOfMapsAt(p->prescription, "medicines")) {
        // The position goes up for each medicine, with or without a code, so a generated code
        // matches the medicine's place in the table.
        doc.rows.append({shownMedicineName(p->prescription, m, ++position), json::str(m, "potency"), json::str(m, "dosage"),
                         onlineMedicineAmount(m)});
    }
    const QString content = json::str(p->prescription, "content").trimmed();
    if (!content.isEmpty()) doc.notes << content;
    if (const auto days = json::optInteger(p->prescription, "follow_up_days")) doc.notes << QStringLiteral("Follow up in %1 days.").arg(*days);
    return PlatformDocuments::render(doc);
}

// Prints the paid parts of a consultation. "consultation" or "medicines" as `item` limits the
// invoice to that part; another value, or an empty one, prints both, so a paid fee of 400 and
// medicines of 240 total 640.
std::optional<QByteArray> invoicePdf(LocalPlatform& platform, const LocalPlatform::Account& account, const QString& appointmentId,
                                     const QString& item) {
    const std::vector<PatientPaper> papers = papersOf(platform, account);
    const PatientPaper* p = paperFor(papers, appointmentId);
    if (!p) return std::nullopt;
    PlatformDocuments::Document doc;
    doc.title = QStringLiteral("Invoice - ") + p->patientName + QStringLiteral(" - ") + p->appointmentId;
    doc.letterhead = {p->clinicName.isEmpty() ? QStringLiteral("Velmora Online Consultations") : p->clinicName};
    doc.heading = QStringLiteral("INVOICE");
    doc.facts = {{QStringLiteral("Patient"), p->patientName},
                 {QStringLiteral("Doctor"), doctorTitle(p->doctorName)},
                 {QStringLiteral("Consultation"), p->date + QLatin1Char(' ') + p->time}};
    doc.columns = {QStringLiteral("Item"), QStringLiteral("Paid on"), QStringLiteral("Amount")};
    doc.widths = {56, 22, 22};
    double total = 0;
    if (p->consultationPaid && item != QLatin1String("medicines")) {
        doc.rows.append({QStringLiteral("Online consultation fee"), p->consultationPaidOn, rupees(p->fee)});
        total += p->fee;
    }
    if (p->medicineStatus == QLatin1String("paid") && item != QLatin1String("consultation")) {
        doc.rows.append({QStringLiteral("Medicines and home delivery (") + rxIdOf(p->prescription) + QLatin1Char(')'), p->medicinePaidOn,
                         rupees(p->medicineTotal)});
        total += p->medicineTotal;
    }
    // With nothing paid in the part asked for, there is no invoice rather than an empty one with a
    // total of zero.
    if (doc.rows.isEmpty()) return std::nullopt;
    doc.totals = {{QStringLiteral("Total paid"), rupees(total)}};
    doc.notes = {QStringLiteral("Paid online.")};
    return PlatformDocuments::render(doc);
}

void priceMedicines(LocalPlatform&, const OnlineEntry& entry) {
    OnlineConsultation& c = *entry.consultation;
    // Reset first, so pricing again after the prescription changed from shipping to another mode,
    // or lost its medicines, leaves no old amounts behind.
    c.medicinePrice = 0;
    c.deliveryCharges = 0;
    if (json::str(c.prescription, "medicine_purchase_mode") != QLatin1String("ship")) return;
    const auto lines = json::listOfMapsAt(c.prescription, "medicines");
    // Without medicines there is nothing to send, so the courier is not charged either.
    if (lines.empty()) return;
    // The price goes by the number of lines, whatever their quantity, while the courier is charged
    // once: three medicines cost 3 × 180 = 540, and with 60 for delivery the patient pays 600.
    c.medicinePrice = kMedicinePrice * double(lines.size());
    c.deliveryCharges = kCourier;
}

}  // namespace OnlineWorldRules
