// The online-consultation side that the clinic dashboard reads: the doctor's own online profile,
// a clinic's online doctors and the availability switch.

#include "local_platform.h"
#include "online_doctor_profile_book.h"
#include "online_doctor_portal.h"

#include <memory>

namespace {

struct OnlineProfile {
    QString id;
    QString accountId;
    QString clinicId;
    bool onlineEnabled = false;
    bool setupRequired = false;
    Json details = Json::object();  // what the doctor's first setting stored (fee, timings, payout, photo)
};

Json profileJson(const OnlineProfile& profile, LocalPlatform& platform) {
    const LocalPlatform::Account* account = platform.findById(profile.accountId);
    Json out{{"id", json::toStd(profile.id)},
             {"user_id", json::toStd(profile.accountId)},
             {"clinic_id", json::toStd(profile.clinicId)},
             {"full_name", account ? json::at(account->user, "full_name") : Json()},
             {"online_enabled", profile.onlineEnabled},
             {"first_time_setup_required", profile.setupRequired}};
    for (const auto& [key, value] : profile.details.items()) out[key] = value;
    return out;
}

void installOnlineRoutes(LocalPlatform& platform) {
    // The clinic owner is the Sunrise clinic's one doctor, with a finished online profile.
    auto profiles = std::make_shared<std::vector<OnlineProfile>>();
    profiles->push_back({QStringLiteral("p1"), json::str(fixtures::clinicOwner(), "id"),
                         json::str(fixtures::sunriseClinic(), "id"), false});
    // A doctor of the same clinic, newly engaged for online consultations: the clinic dashboard
    // asks her for the first setting as soon as she signs in.
    Json kavya{{"full_name", "Kavya Menon"},
               {"email", "kavya@sunrise.in"},
               {"phone_number", "9848034567"},
               {"system_role", "clinic_user"},
               {"doctor_stream", "homeopathy"},
               {"clinic_roles", {{json::toStd(json::str(fixtures::sunriseClinic(), "id")), "doctor"}}}};
    LocalPlatform::Account& newDoctor = platform.addAccount(
        {QStringLiteral("online doctor whose first setting is still required"), QStringLiteral("doctor"), fixtures::password(), kavya});
    profiles->push_back({QStringLiteral("p2"), newDoctor.id(), json::str(fixtures::sunriseClinic(), "id"), false, true});

    platform.onSignedIn("PUT", QStringLiteral("/online/doctor/me"), [profiles](LocalPlatform::Call& call) {
        for (OnlineProfile& profile : *profiles) {
            if (profile.accountId != call.account->id()) continue;
            const Json body = call.body();
            for (const char* key : {"consultation_fee", "available_timings", "bank_account_number", "bank_account_holder_name",
                                    "bank_ifsc_code", "bank_upi_id"})
                if (body.contains(key)) profile.details[key] = body[key];
            profile.onlineEnabled = json::isTrue(body, "online_enabled");
            profile.setupRequired = false;
            return FakeReply::json(Json{{"ok", true}});
        }
        return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
    });

    platform.onSignedIn("POST", QStringLiteral("/online/doctor/me/photo"), [profiles](LocalPlatform::Call& call) {
        for (OnlineProfile& profile : *profiles) {
            if (profile.accountId != call.account->id()) continue;
            if (call.request.parts.isEmpty()) return LocalPlatform::error(400, QStringLiteral("No photo in the upload"));
            // The picture itself is not kept; the profile names a public address for it.
            profile.details["photo_url"] = "https://images.velmora.example/doctors/" + json::toStd(profile.id) + ".jpg";
            return FakeReply::json(Json{{"photo_url", profile.details["photo_url"]}});
        }
        return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
    });

    platform.onSignedIn("GET", QStringLiteral("/online/doctor/me"), [&platform, profiles](LocalPlatform::Call& call) {
        for (const OnlineProfile& profile : *profiles) {
            if (profile.accountId == call.account->id()) return FakeReply::json(profileJson(profile, platform));
        }
        auto portal = platform.shared<OnlineDoctorPortal>();
        if (auto it = portal->profiles.find(call.account->id()); it != portal->profiles.end()) return FakeReply::json(it->second);
        return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
    });

    platform.onClinic("GET", QStringLiteral("/online/clinics/{clinicId}/doctors"),
                      [&platform, profiles](LocalPlatform::Call& call) {
                          Json list = Json::array();
                          for (const OnlineProfile& profile : *profiles) {
                              if (profile.clinicId == call.param(QStringLiteral("clinicId")))
                                  list.push_back(profileJson(profile, platform));
                          }
                          // With what the owner's profile editor wrote laid over them.
                          return FakeReply::json(platform.shared<OnlineDoctorProfileBook>()->listFor(
                              call.param(QStringLiteral("clinicId")), std::move(list), call.request));
                      });

    platform.onSignedIn(
        "PATCH", QStringLiteral("/online/doctors/{profileId}/availability"),
        [&platform, profiles](LocalPlatform::Call& call) {
            for (OnlineProfile& profile : *profiles) {
                if (profile.id != call.param(QStringLiteral("profileId"))) continue;
                const LocalPlatform::Account& account = *call.account;
                if (profile.accountId != account.id() && !LocalPlatform::hasClinicRole(account, profile.clinicId)) {
                    return LocalPlatform::error(403, QStringLiteral("Not your doctor profile"));
                }
                profile.onlineEnabled = !profile.onlineEnabled;
                return FakeReply::json(profileJson(profile, platform));
            }
            return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
        });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("online", installOnlineRoutes);
