// The online doctor portal: an allopathy doctor of the Sunrise clinic with her online profile
// (fee, windows, payout details), today's consultations from the clinic's online book and the
// history of the completed ones with their prescription PDFs.

#include "clinic_world.h"
#include "local_platform.h"
#include "online_consultation_book.h"
#include "online_doctor_portal.h"
#include "online_world.h"

#include <algorithm>

namespace {

// Seeds one doctor account with an online profile and answers three signed-in requests: the
// consultations still to be done, the completed ones, and a profile update. Both lists go the same
// way: doctorProfile finds the caller's profile or the request ends with 404, consultationsOf
// picks the matching entries, and entryJson shapes each one. The entries point at the
// consultations themselves, so the history can write a prescription back. The update works on the
// profiles map of the shared OnlineDoctorPortal instead, which the installer fills before it
// registers the routes.
const QString kClinic = QStringLiteral("c1");

// The id is repeated as a literal in consultationsOf, and the two must stay equal or the seeded
// consultations match no profile. The windows mix 24-hour and AM/PM times, so whoever reads the
// slots has to accept both.
Json portalProfile(const LocalPlatform::Account& account) {
    return {{"id", "p-online-1"},
            {"user_id", json::toStd(account.id())},
            {"clinic_id", json::toStd(kClinic)},
            {"name", "Dr. Nisha Verma"},
            {"medical_system", "allopathy"},
            {"verification_status", "approved"},
            {"qualification", "MBBS, MD (General Medicine)"},
            {"medical_registration_number", "TSMC-45120"},
            {"registration_council", "Telangana State Medical Council"},
            {"registration_state", "Telangana"},
            {"consultation_fee", 600},
            {"experience_years", 11},
            {"specializations", "General medicine, Diabetes"},
            {"conditions", "Diabetes, Hypertension, Thyroid"},
            {"languages", "English, Hindi, Telugu"},
            {"online_enabled", true},
            {"first_time_setup_required", false},
            {"available_timings",
             {{"slots", Json::array({Json{{"start", "09:30"}, {"end", "12:30"}}, Json{{"start", "06:00 PM"}, {"end", "08:30 PM"}}})},
              {"slot_duration_minutes", 30}}},
            {"bank_account_number", "50100234567812"},
            {"bank_account_holder_name", "Nisha Verma"},
            {"bank_ifsc_code", "HDFC0001234"},
            {"bank_upi_id", "nisha@okhdfc"}};
}

// A booking shows the fee stored with it, and another entry the fee of the profile passed in: a
// booking with fee 500 still shows 500 under a profile that asks 600.
Json entryJson(const OnlineEntry& e, const Json& profile) {
    const OnlineConsultation& c = *e.consultation;
    Json entry = {{"id", json::toStd(c.id)},
                  {"clinic_id", json::toStd(e.clinicId)},
                  {"patient_name", json::toStd(c.patientName)},
                  {"status", json::toStd(c.status)},
                  {"payment_status", json::toStd(c.paymentStatus)},
                  {"date", json::toStd(c.date)},
                  {"time", json::toStd(c.time)},
                  {"consultation_fee", c.isBooking() ? Json(c.fee) : json::at(profile, "consultation_fee")},
                  {"doctor_started", c.doctorStarted},
                  {"can_join", onlineCanJoin(c)},
                  {"can_complete", c.canComplete}};
    return entry;
}

// The consultations of a doctor's profile: those booked with it and, for the portal's own
// doctor, the seeded day of the clinic's online book, which names no doctor.
std::vector<OnlineEntry> consultationsOf(LocalPlatform& platform, const QString& profileId) {
    std::vector<OnlineEntry> out;
    for (const OnlineEntry& e : OnlineWorldRules::all(platform)) {
        const OnlineConsultation& c = *e.consultation;
        // The three conditions must hold together, so a consultation without a doctor in another
        // clinic is not given to this profile.
        const bool seededDay = c.doctorProfileId.isEmpty() && e.clinicId == kClinic && profileId == QLatin1String("p-online-1");
        // profileId must not be empty here, because it would equal the empty doctorProfileId of
        // every consultation that names no doctor. doctorProfile answers an empty id with nullopt,
        // which the routes turn into a 404 before they get this far.
        if (c.doctorProfileId == profileId || seededDay) out.push_back(e);
    }
    return out;
}

void installOnlineDoctorPortalRoutes(LocalPlatform& platform) {
    Json user = {{"full_name", "Nisha Verma"},
                 {"email", "nisha@sunrise.in"},
                 {"phone_number", "9848045678"},
                 {"system_role", "clinic_user"},
                 {"doctor_stream", "allopathy"},
                 {"clinic_roles", {{"c1", "doctor"}}}};
    LocalPlatform::Account& account =
        platform.addAccount({QStringLiteral("online doctor of the Sunrise clinic (allopathy): her dashboard, whose Today tab lists what patients book with her"), QStringLiteral("doctor"), fixtures::password(), user});
    auto portal = platform.shared<OnlineDoctorPortal>();
    portal->profiles[account.id()] = portalProfile(account);
    // Captured by copy because the handler runs after the installer has returned. The pointer
    // leads into the map, so writes through it change the stored profile; null means the account
    // has no entry there.
    auto profileOf = [portal](LocalPlatform::Call& call) -> Json* {
        auto it = portal->profiles.find(call.account->id());
        return it == portal->profiles.end() ? nullptr : &it->second;
    };
    const auto notDoctor = [] { return LocalPlatform::error(404, QStringLiteral("Doctor profile not found")); };

    // Every doctor with an online profile has these two lists, whichever screen made the profile.
    const auto doctorProfile = [&platform](LocalPlatform::Call& call) -> std::optional<Json> {
        const QString id = OnlineWorldRules::profileIdOf(platform, *call.account);
        if (id.isEmpty()) return std::nullopt;
        // An id whose profile is not found still yields an object with just that id, which is
        // enough for consultationsOf to match on.
        return OnlineWorldRules::profile(platform, id, call.request).value_or(Json{{"id", json::toStd(id)}});
    };

    platform.onSignedIn("GET", QStringLiteral("/online/doctor/today"), [&platform, doctorProfile, notDoctor](LocalPlatform::Call& call) {
        const auto profile = doctorProfile(call);
        if (!profile) return notDoctor();
        // ISO text is zero-padded from year to day, so comparing it with a date of the same form
        // compares the days. That check applies to bookings alone; other entries stay listed
        // whatever their date.
        const QString today = OnlineWorldRules::today().toString(Qt::ISODate);
        Json list = Json::array();
        for (const OnlineEntry& e : consultationsOf(platform, json::str(*profile, "id"))) {
            const OnlineConsultation& c = *e.consultation;
            // A completed consultation is left to the history route, while cancelled and
            // payment_failed ones appear in neither list.
            if (c.status == QLatin1String("completed") || c.status == QLatin1String("cancelled") ||
                c.status == QLatin1String("payment_failed"))
                continue;
            // Bookings of the days ahead are listed too (each card names its day), so what a
            // patient booked for tomorrow can be tried out today; none of the days gone.
            if (c.isBooking() && c.date < today) continue;
            list.push_back(entryJson(e, *profile));
        }
        // In the order of the day: a booking among the seeded consultations by its time.
        std::vector<Json> rows(list.begin(), list.end());
        // The times are not compared as text, because "06:00 PM" would sort before "09:30"
        // although it is 1080 minutes into the day against 570. The date decides first, and
        // entries with equal date and time keep the order they were collected in.
        std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return std::make_pair(json::str(a, "date"), OnlineWorldRules::minutesOfDay(json::str(a, "time"))) <
                   std::make_pair(json::str(b, "date"), OnlineWorldRules::minutesOfDay(json::str(b, "time")));
        });
        return FakeReply::json(Json(rows));
    });

    platform.onSignedIn("GET", QStringLiteral("/online/doctor/history"), [&platform, doctorProfile, notDoctor](LocalPlatform::Call& call) {
        const auto profile = doctorProfile(call);
        if (!profile) return notDoctor();
        Json list = Json::array();
        for (const OnlineEntry& e : consultationsOf(platform, json::str(*profile, "id"))) {
            // Not const, since a missing prescription is written into the consultation itself; the
            // next request finds it there and skips the filling branch.
            OnlineConsultation& c = *e.consultation;
            if (c.status != QLatin1String("completed")) continue;
            Json entry = entryJson(e, *profile);
            if (c.prescription.is_null() && !c.isBooking()) {
                // Completed before the portal kept prescriptions: give the history something to open.
                c.prescription = {{"content", "Tab. Paracetamol 500 mg after food for fever, twice a day for 3 days.\nPlenty of fluids."},
                                  {"medicines", Json::array()}};
            }
            // A completed booking without a prescription is not filled in above, so it gets an
            // empty text here and no prescription_pdf key.
            entry["prescription"] = c.prescription.is_null() ? Json("") : json::at(c.prescription, "content");
            // The consultation "oa-1", for example, gets
            // "/online/appointments/oa-1/prescription/pdf".
            if (!c.prescription.is_null()) entry["prescription_pdf"] = json::toStd(QStringLiteral("/online/appointments/") + c.id + QStringLiteral("/prescription/pdf"));
            list.push_back(entry);
        }
        return FakeReply::json(list);
    });

    platform.onSignedIn("PUT", QStringLiteral("/online/doctor/profile"), [profileOf, notDoctor](LocalPlatform::Call& call) {
        Json* profile = profileOf(call);
        if (!profile) return notDoctor();
        const Json body = call.body();
        if (!body.is_object()) return LocalPlatform::error(422, QStringLiteral("A profile update is an object."));
        // The key is tested first because indexing a const object cannot add a missing one. Both
        // refusals come before the first write, so a rejected update, such as a fee sent as the
        // text "600", leaves the profile as it was.
        if (json::has(body, "consultation_fee") && !body["consultation_fee"].is_number())
            return LocalPlatform::error(422, QStringLiteral("The consultation fee must be a number."));
        // Only the keys the body carries change.
        for (auto it = body.begin(); it != body.end(); ++it) (*profile)[it.key()] = it.value();
        return FakeReply::json(*profile);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("online_doctor_portal", installOnlineDoctorPortalRoutes);
