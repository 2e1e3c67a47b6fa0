// The online-consultation side that the clinic dashboard reads: the doctor's own online profile,
// a clinic's online doctors and the availability switch.

#include "local_platform.h"
#include "online_doctor_portal.h"

#include <memory>

namespace {

struct OnlineProfile {
    QString id;
    QString accountId;
    QString clinicId;
    bool onlineEnabled = false;
};

Json profileJson(const OnlineProfile& profile, LocalPlatform& platform) {
    const LocalPlatform::Account* account = platform.findById(profile.accountId);
    return {{"id", json::toStd(profile.id)},
            {"user_id", json::toStd(profile.accountId)},
            {"clinic_id", json::toStd(profile.clinicId)},
            {"full_name", account ? json::at(account->user, "full_name") : Json()},
            {"online_enabled", profile.onlineEnabled},
            {"first_time_setup_required", false}};
}

void installOnlineRoutes(LocalPlatform& platform) {
    // The clinic owner is the Sunrise clinic's one doctor, with a finished online profile.
    auto profiles = std::make_shared<std::vector<OnlineProfile>>();
    profiles->push_back({QStringLiteral("p1"), json::str(fixtures::clinicOwner(), "id"),
                         json::str(fixtures::sunriseClinic(), "id"), false});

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
                          return FakeReply::json(list);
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
