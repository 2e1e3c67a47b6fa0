/*
 * Reads profile JSON into typed records and writes the availability part back.
 * OnlineDoctorProfile::fromJson() hands the timings to DoctorAvailability::fromJson(), which
 * builds one DoctorShift per slot, and the toJson() methods go the same way back. Shifts keep
 * their times as text and parse them only when a question about them is asked, so an unreadable
 * time survives loading and simply answers false. The stream and offer enums are matched to their
 * stored texts by exact comparison.
 */
#include "features/online_doctors/data/online_doctor_records.h"

#include "core/utils/doctor_shifts.h"

namespace {

// Keeps an absent key apart from an empty text: the first gives nullopt, the second an empty
// string.
std::optional<QString> optText(const Json& map, std::string_view key) {
    if (!json::has(map, key)) return std::nullopt;
    return json::text(json::at(map, key));
}

}  // namespace

namespace DoctorStreams {

QString value(DoctorStream stream) {
    switch (stream) {
    case DoctorStream::homeopathy: return QStringLiteral("homeopathy");
    case DoctorStream::allopathy: return QStringLiteral("allopathy");
    case DoctorStream::ayurveda: return QStringLiteral("ayurveda");
    }
    return {};
}

QString label(DoctorStream stream) {
    switch (stream) {
    case DoctorStream::homeopathy: return QStringLiteral("Homeopathy");
    case DoctorStream::allopathy: return QStringLiteral("Allopathy");
    case DoctorStream::ayurveda: return QStringLiteral("Ayurveda");
    }
    return {};
}

// Matches by running each listed stream through value(), so the stored spelling exists in one
// place. A new stream has to be added to this list as well as to the switches, or its text will
// not be recognised.
std::optional<DoctorStream> fromValue(const QString& text) {
    for (DoctorStream s : {DoctorStream::homeopathy, DoctorStream::allopathy, DoctorStream::ayurveda}) {
        if (text == value(s)) return s;
    }
    return std::nullopt;
}

}  // namespace DoctorStreams

namespace DoctorOfferStatuses {

QString value(DoctorOfferStatus status) {
    switch (status) {
    case DoctorOfferStatus::pending: return QStringLiteral("pending");
    case DoctorOfferStatus::accepted: return QStringLiteral("accepted");
    case DoctorOfferStatus::rejected: return QStringLiteral("rejected");
    }
    return {};
}

// Works like the stream lookup above: a new status needs an entry in this list as well as in
// value().
std::optional<DoctorOfferStatus> fromValue(const QString& text) {
    for (DoctorOfferStatus s : {DoctorOfferStatus::pending, DoctorOfferStatus::accepted, DoctorOfferStatus::rejected}) {
        if (text == value(s)) return s;
    }
    return std::nullopt;
}

}  // namespace DoctorOfferStatuses

DoctorShift DoctorShift::fromJson(const Json& map) {
    return {json::str(map, "start"), json::str(map, "end")};
}

Json DoctorShift::toJson() const {
    return {{"start", json::toStd(start)}, {"end", json::toStd(end)}};
}

// Compares minutes rather than texts, so any spelling shiftTimeMinutes() reads as 0 and 1439 or
// 1440 counts.
bool DoctorShift::isRoundTheClock() const {
    try {
        const int from = shiftTimeMinutes(start);
        const int to = shiftTimeMinutes(end);
        return from == 0 && (to == 24 * 60 || to == 24 * 60 - 1);
    } catch (const ShiftFormatError&) {
        return false;
    }
}

// For 22:00 to 06:00 this compares 360 with 1320 and gives true. Equal start and end times give
// false, as does a time that cannot be read.
bool DoctorShift::runsPastMidnight() const {
    try {
        return shiftTimeMinutes(end) < shiftTimeMinutes(start);
    } catch (const ShiftFormatError&) {
        return false;
    }
}

DoctorAvailability DoctorAvailability::fromJson(const Json& value) {
    Json map = value;
    // Text that fails to parse becomes null, and the next step turns that into an empty map, so
    // bad input gives no slots and the default duration instead of an error.
    if (value.is_string()) map = json::parse(QByteArray::fromStdString(value.get<std::string>())).value_or(Json());
    map = json::mapOrEmpty(map);
    DoctorAvailability a;
    for (const Json& slot : json::listOfMapsAt(map, "slots")) a.slots.append(DoctorShift::fromJson(slot));
    a.slotDurationMinutes = static_cast<int>(json::integer(map, "slot_duration_minutes", 30));
    a.format = optText(map, "format");
    // Left unset unless the value is a real boolean, so toJson() does not write a key that was
    // never read.
    if (json::at(map, "is_24x7").is_boolean()) a.is24x7 = json::at(map, "is_24x7").get<bool>();
    return a;
}

Json DoctorAvailability::toJson() const {
    Json list = Json::array();
    for (const DoctorShift& s : slots) list.push_back(s.toJson());
    Json out = {{"slots", list}, {"slot_duration_minutes", slotDurationMinutes}};
    if (format) out["format"] = json::toStd(*format);
    if (is24x7) out["is_24x7"] = *is24x7;
    return out;
}

// One whole-day window is enough, whatever the others say; an empty list gives false. The is24x7
// field is not consulted.
bool DoctorAvailability::isRoundTheClock() const {
    for (const DoctorShift& s : slots) {
        if (s.isRoundTheClock()) return true;
    }
    return false;
}

// A value that is not a map is read as an empty one, so the result is a profile of defaults. The
// registration fields go through optText() and can therefore tell "absent" from "empty", which the
// plain text fields cannot.
OnlineDoctorProfile OnlineDoctorProfile::fromJson(const Json& value) {
    const Json map = json::mapOrEmpty(value);
    OnlineDoctorProfile p;
    p.id = json::str(map, "id");
    p.userId = json::str(map, "user_id");
    p.name = json::str(map, "name");
    p.qualification = json::str(map, "qualification");
    p.experienceYears = json::integer(map, "experience_years", 0);
    p.consultationFee = json::number(map, "consultation_fee", 0.0);
    p.medicalSystem = json::str(map, "medical_system");
    p.stream = json::str(map, "stream");
    p.medicalRegistrationNumber = optText(map, "medical_registration_number");
    p.registrationCouncil = optText(map, "registration_council");
    p.registrationState = optText(map, "registration_state");
    p.languages = json::str(map, "languages");
    p.specializations = json::str(map, "specializations");
    p.conditions = json::str(map, "conditions");
    p.availableTimings = DoctorAvailability::fromJson(json::at(map, "available_timings"));
    // Only the JSON value true counts as on: "true" or 1 leave the doctor offline.
    p.onlineEnabled = json::at(map, "online_enabled").is_boolean() && json::at(map, "online_enabled").get<bool>();
    p.photoUrl = json::str(map, "photo_url");
    p.verificationStatus = json::str(map, "verification_status");
    p.offerStatus = json::str(map, "offer_status");
    p.offerToken = json::str(map, "offer_token");
    p.bankAccountNumber = json::str(map, "bank_account_number");
    p.bankAccountHolderName = json::str(map, "bank_account_holder_name");
    p.bankIfscCode = json::str(map, "bank_ifsc_code");
    p.bankUpiId = json::str(map, "bank_upi_id");
    // The type test has to come first, so that get<bool>() is reached only for a real boolean.
    p.firstTimeSetupRequired = json::at(map, "first_time_setup_required").is_boolean() && json::at(map, "first_time_setup_required").get<bool>();
    return p;
}

// An empty medicalSystem falls through to stream. A filled but unknown one does not: it gives
// homeopathy even if stream holds a known value. Nothing is lower-cased here, so "Ayurveda" counts
// as unknown.
DoctorStream OnlineDoctorProfile::editorStream() const {
    const QString stored = medicalSystem.isEmpty() ? stream : medicalSystem;
    return DoctorStreams::fromValue(stored).value_or(DoctorStream::homeopathy);
}
