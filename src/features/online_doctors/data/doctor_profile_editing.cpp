/*
 * Turns stored doctor profiles into card texts and into an editable form, and turns that form back
 * into the JSON body of a save request. An edit starts in forEdit(), which takes its windows from
 * storedWindows(); a creation starts in forCreate() with default windows. The window methods then
 * change the form's list in place, and checkForm() gives either the first refusal or a body to
 * send. Availability may arrive as JSON or as JSON text, so both of its readers go through the
 * same decoding step. No state is kept between calls: it sits in the ProfileForm that the caller
 * holds.
 */
#include "features/online_doctors/data/doctor_profile_editing.h"

#include "core/utils/doctor_shifts.h"

#include <cmath>

namespace doctor_profiles {

namespace {

// Text that does not parse becomes a null value, which both callers treat as having no windows.
// The result is returned by value, so a caller has to keep it in a local before taking references
// into it.
Json decodedIfText(const Json& value) {
    if (value.is_string()) {
        if (auto parsed = json::parse(json::text(value).toUtf8())) return *parsed;
        return Json();
    }
    return value;
}

Window window(const char* start, const char* end) {
    return {{QStringLiteral("start"), QString::fromLatin1(start)}, {QStringLiteral("end"), QString::fromLatin1(end)}};
}

QString trimmedOr(const QString& text) { return text.trimmed(); }

// Blank input becomes JSON null rather than an empty string, so a cleared registration field is
// sent as an explicit null.
Json nullWhenBlank(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json() : Json(json::toStd(t));
}

}  // namespace

// The second modulo is needed because % keeps the sign of a negative dividend: -30 becomes 1410,
// hour 23, and reads "11:30 PM". Hours 0 and 12 both leave remainder 0 and are shown as 12, so 0
// gives "12:00 AM" and 780 gives "1:00 PM".
QString clockText(int minutes) {
    const int m = ((minutes % 1440) + 1440) % 1440;
    const int hour = m / 60;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(m % 60, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QStringList windowLabels(const Json& availableTimings) {
    const Json timings = decodedIfText(availableTimings);
    // This refers into timings, which therefore has to stay alive until the loop ends.
    const Json& slots = json::at(timings, "slots");
    QStringList labels;
    if (!slots.is_array()) return labels;
    for (const Json& slot : slots) {
        const QString start = json::str(slot, "start");
        const QString end = json::str(slot, "end");
        // Whole-day windows are matched on their raw text before any time is parsed, so they get
        // the fixed label and skip the clock formatting.
        if (start == QLatin1String("00:00") && (end == QLatin1String("23:59") || end == QLatin1String("24:00"))) {
            labels << QStringLiteral("24/7 Round the clock");
            continue;
        }
        int from = 0;
        int to = 0;
        try {
            // A malformed window ends the loop but keeps the labels already made: if the second of
            // three is unreadable, only the first is shown.
            if (!slot.is_object() || !json::at(slot, "start").is_string() || !json::at(slot, "end").is_string()) break;
            // The remainder puts both times in one day, so they can be compared: 22:00 to 06:00
            // gives 1320 and 360, and 360 < 1320 adds "(overnight)".
            from = shiftTimeMinutes(start) % 1440;
            to = shiftTimeMinutes(end) % 1440;
        } catch (const std::exception&) {
            break;
        }
        QString label = clockText(from) + QStringLiteral(" – ") + clockText(to);
        if (to < from) label += QStringLiteral(" (overnight)");
        labels << label;
    }
    return labels;
}

// The role test is a substring search, so "Senior Doctor" passes as well as "doctor". Rows that
// are not maps are skipped, and a reply that is not a list yields an empty result rather than an
// error.
std::vector<Json> staffDoctors(const Json& staffReply) {
    std::vector<Json> out;
    if (!staffReply.is_array()) return out;
    for (const Json& row : staffReply) {
        if (!row.is_object()) continue;
        if (json::str(row, "role").contains(QLatin1String("doctor"), Qt::CaseInsensitive)) out.push_back(row);
    }
    return out;
}

// Both ids pass through json::text() before they are compared, so the two calls must keep using
// the same conversion.
std::vector<Json> doctorsWithoutProfile(const std::vector<Json>& doctors, const std::vector<Json>& profiles) {
    QSet<QString> taken;
    for (const Json& profile : profiles) taken.insert(json::text(json::at(profile, "user_id")));
    std::vector<Json> out;
    for (const Json& doctor : doctors) {
        if (!taken.contains(json::text(json::at(doctor, "id")))) out.push_back(doctor);
    }
    return out;
}

QString staffLabel(const Json& staffRow) {
    return json::text(json::at(staffRow, "full_name")) + QStringLiteral(" (") + json::text(json::at(staffRow, "staff_id")) +
           QStringLiteral(")");
}

QString initialOf(const Json& profile) {
    const QString name = json::text(json::at(profile, "name"));
    return name.isEmpty() ? QStringLiteral("D") : name.left(1).toUpper();
}

// The fraction is cut, not rounded: 499.99 shows as "₹499". The finite check has to come before
// the cast, because converting an infinite or NaN double to an integer is undefined behaviour;
// such fees show as 0.
QString feeText(const Json& profile) {
    const double fee = json::toNumber(json::at(profile, "consultation_fee"), 0.0);
    const double whole = std::isfinite(fee) ? std::trunc(fee) : 0.0;
    return QStringLiteral("₹") + QString::number(static_cast<qint64>(whole));
}

QString degreeLine(const Json& profile) {
    return json::text(json::at(profile, "qualification")) + QStringLiteral("  •  ") +
           QString::number(json::toInteger(json::at(profile, "experience_years"), 0)) + QStringLiteral(" yrs exp");
}

// Only the text after the last dot counts, so "scan.old.PNG" is image/png. A name without an
// extension, or with one not listed here, falls back to image/jpeg.
QString photoMediaType(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("webp")) return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

// The hours in these labels repeat the ones applyPreset() adds, so a preset has to be changed in
// both places.
QString presetLabel(Preset preset) {
    switch (preset) {
        case Preset::Morning: return QStringLiteral("Morning (08:00 - 13:00)");
        case Preset::Afternoon: return QStringLiteral("Afternoon (13:00 - 17:00)");
        case Preset::Evening: return QStringLiteral("Evening (17:00 - 22:00)");
        case Preset::Night: return QStringLiteral("Night (22:00 - 06:00)");
    }
    return {};
}

// Compares texts without parsing them, so "0:00" to "23:59" does not match. The window written by
// setRoundTheClock() does.
bool isRoundTheClock(const Window& w) {
    const QString end = w.value(QStringLiteral("end"));
    return w.value(QStringLiteral("start")) == QLatin1String("00:00") &&
           (end == QLatin1String("23:59") || end == QLatin1String("24:00"));
}

QList<Window> defaultWindows() { return {window("08:00", "13:00"), window("17:00", "21:00")}; }

QList<Window> storedWindows(const Json& availableTimings) {
    const Json timings = decodedIfText(availableTimings);
    // Points either at timings or into it, so the array is not copied and timings must outlive the
    // loop. It stays null when neither accepted shape is found.
    const Json* list = nullptr;
    if (timings.is_object() && json::at(timings, "slots").is_array()) list = &json::at(timings, "slots");
    else if (timings.is_array()) list = &timings;
    QList<Window> out;
    if (!list) return out;
    for (const Json& element : *list) {
        // One bad element discards everything read so far, unlike windowLabels(), which keeps what
        // came before it.
        if (!element.is_object()) return {};
        Window w;
        // Every key is copied, not just "start" and "end", so a value that is not text under any
        // key rejects the whole list.
        for (auto it = element.begin(); it != element.end(); ++it) {
            if (!it.value().is_string()) return {};
            w.insert(json::toQString(it.key()), json::text(it.value()));
        }
        out << w;
    }
    return out;
}

ProfileForm ProfileForm::forCreate() {
    ProfileForm form;
    form.languages = QStringLiteral("English, Hindi, Telugu");
    form.windows = defaultWindows();
    return form;
}

// profileId is assigned even when the id reads as empty text, so editing() is true for every form
// made here. Experience and fee stay text until checkForm() parses them.
ProfileForm ProfileForm::forEdit(const Json& profile) {
    ProfileForm form;
    form.profileId = json::text(json::at(profile, "id"));
    form.staffId = json::text(json::at(profile, "user_id"));
    form.name = json::text(json::at(profile, "name"));
    form.qualification = json::text(json::at(profile, "qualification"));
    form.qualificationMissing = form.qualification.trimmed().isEmpty();
    form.experience = json::text(json::at(profile, "experience_years"));
    form.fee = json::text(json::at(profile, "consultation_fee"));
    form.languages = json::has(profile, "languages") ? json::text(json::at(profile, "languages"))
                                                     : QStringLiteral("English, Hindi, Telugu");
    form.specialization = json::text(json::at(profile, "specializations"));
    form.registrationNumber = json::text(json::at(profile, "medical_registration_number"));
    form.registrationCouncil = json::text(json::at(profile, "registration_council"));
    form.registrationState = json::text(json::at(profile, "registration_state"));
    // "medical_system" wins over "stream" when both are present. Lower-casing comes before
    // fromValue() because that compares exactly: "Ayurveda" is recognised, while an unknown text
    // ends as homeopathy.
    QString stream = json::has(profile, "medical_system") ? json::text(json::at(profile, "medical_system"))
                     : json::has(profile, "stream")       ? json::text(json::at(profile, "stream"))
                                                          : QStringLiteral("homeopathy");
    form.stream = DoctorStreams::fromValue(stream.toLower()).value_or(DoctorStream::homeopathy);
    form.onlineEnabled = json::at(profile, "online_enabled").is_boolean() && json::at(profile, "online_enabled").get<bool>();
    form.windows = storedWindows(json::at(profile, "available_timings"));
    // A profile without readable windows opens with the two defaults, and a save sends them unless
    // they are changed first.
    if (form.windows.isEmpty()) form.windows = defaultWindows();
    return form;
}

void ProfileForm::applyPreset(Preset preset) {
    switch (preset) {
        case Preset::Morning: {
            const Window morning = window("08:00", "13:00");
            // An equal window is dropped before the append, so choosing Morning twice leaves one,
            // moved to the end of the list.
            windows.removeIf([&](const Window& w) {
                return w.value(QStringLiteral("start")) == morning.value(QStringLiteral("start")) &&
                       w.value(QStringLiteral("end")) == morning.value(QStringLiteral("end"));
            });
            windows << morning;
            break;
        }
        case Preset::Afternoon: windows << window("13:00", "17:00"); break;
        case Preset::Evening: windows << window("17:00", "22:00"); break;
        case Preset::Night: windows << window("22:00", "06:00"); break;
    }
}

void ProfileForm::setRoundTheClock() { windows = {window("00:00", "23:59")}; }
void ProfileForm::addCustomWindow() { windows << window("09:00", "12:00"); }
// An index outside the list, such as -1, is ignored.
void ProfileForm::removeWindow(int index) {
    if (index >= 0 && index < windows.size()) windows.removeAt(index);
}

// The checks stop at the first failure, so a form with several gaps reports them one at a time.
// The body is filled only after all of them pass, so a caller has to look at refusal first.
FormOutcome checkForm(const ProfileForm& form) {
    FormOutcome outcome;
    if (!form.editing() && form.staffId.isEmpty()) {
        outcome.refusal = QStringLiteral("Select a staff doctor");
        return outcome;
    }
    if (form.name.trimmed().isEmpty() || form.qualification.trimmed().isEmpty()) {
        outcome.refusal = QStringLiteral("Name and qualification are required");
        return outcome;
    }
    if (form.fee.trimmed().isEmpty()) {
        outcome.refusal = QStringLiteral("Please enter consultation fee");
        return outcome;
    }
    if (form.windows.isEmpty()) {
        outcome.refusal = QStringLiteral("Please configure at least one time slot range or 24/7.");
        return outcome;
    }
    QList<Window> normalized;
    try {
        // A ShiftFormatError raised here becomes the refusal text, so the user sees the reason and
        // the exception does not reach the caller.
        normalized = normalizeDoctorShifts(form.windows);
    } catch (const ShiftFormatError& e) {
        outcome.refusal = e.message();
        return outcome;
    }
    Json slots = Json::array();
    for (const Window& w : normalized) {
        slots.push_back({{"start", json::toStd(w.value(QStringLiteral("start")))}, {"end", json::toStd(w.value(QStringLiteral("end")))}});
    }
    bool whole = false;
    // Experience has to be a whole number to be kept: "12" gives 12, while "12.5" or an empty
    // field is sent as 0.
    const qint64 years = form.experience.trimmed().toLongLong(&whole);
    bool decimal = false;
    const double fee = form.fee.trimmed().toDouble(&decimal);
    Json body = Json::object();
    if (!form.editing()) body["user_id"] = json::toStd(form.staffId);
    body["name"] = json::toStd(trimmedOr(form.name));
    body["qualification"] = json::toStd(trimmedOr(form.qualification));
    body["experience_years"] = whole ? years : qint64(0);
    body["consultation_fee"] = decimal && std::isfinite(fee) ? fee : 0.0;
    body["medical_system"] = json::toStd(DoctorStreams::value(form.stream));
    body["medical_registration_number"] = nullWhenBlank(form.registrationNumber);
    body["registration_council"] = nullWhenBlank(form.registrationCouncil);
    body["registration_state"] = nullWhenBlank(form.registrationState);
    body["languages"] = json::toStd(trimmedOr(form.languages));
    body["specializations"] = json::toStd(trimmedOr(form.specialization));
    // The form does not carry a stored slot duration, so every save sends 30.
    body["available_timings"] = {{"slots", slots}, {"slot_duration_minutes", 30}};
    body["online_enabled"] = form.onlineEnabled;
    outcome.body = std::move(body);
    return outcome;
}

}  // namespace doctor_profiles
