// The online-consultation side that the clinic dashboard reads: the doctor's own online profile,
// a clinic's online doctors and the availability switch.

#include "local_platform.h"
#include "online_doctor_profile_book.h"
#include "online_doctor_portal.h"
#include "online_world.h"

#include <memory>

namespace {

void installOnlineRoutes(LocalPlatform& platform) {
    // The clinic owner is the Sunrise clinic's one doctor, with a finished online profile.
    // Shared with the directory (online_world.h), which lists these profiles for patients.
    auto profiles = platform.shared<ClinicDoctorProfiles>();
    profiles->list.push_back({QStringLiteral("p1"), json::str(fixtures::clinicOwner(), "id"),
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
        {QStringLiteral("online doctor whose first setting is still required (listed in Find Doctor once saved)"), QStringLiteral("doctor"), fixtures::password(), kavya});
    profiles->list.push_back({QStringLiteral("p2"), newDoctor.id(), json::str(fixtures::sunriseClinic(), "id"), false, true});

    platform.onSignedIn("PUT", QStringLiteral("/online/doctor/me"), [profiles](LocalPlatform::Call& call) {
        for (ClinicDoctorProfile& profile : profiles->list) {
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
        for (ClinicDoctorProfile& profile : profiles->list) {
            if (profile.accountId != call.account->id()) continue;
            if (call.request.parts.isEmpty()) return LocalPlatform::error(400, QStringLiteral("No photo in the upload"));
            // The picture itself is not kept; the profile names a public address for it.
            profile.details["photo_url"] = "https://images.velmora.example/doctors/" + json::toStd(profile.id) + ".jpg";
            return FakeReply::json(Json{{"photo_url", profile.details["photo_url"]}});
        }
        return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
    });

    platform.onSignedIn("GET", QStringLiteral("/online/doctor/me"), [&platform, profiles](LocalPlatform::Call& call) {
        // With what the owner's profile editor wrote laid over it, as the clinic's list shows it.
        auto editor = platform.shared<OnlineDoctorProfileBook>();
        const auto edited = [](Json row) {
            row.erase("photo_path");
            return row;
        };
        for (const ClinicDoctorProfile& profile : profiles->list) {
            if (profile.accountId != call.account->id()) continue;
            Json out = clinicDoctorProfileJson(profile, platform);
            if (const Json* written = editor->find(profile.id)) out.update(edited(*written));
            return FakeReply::json(out);
        }
        for (const Json& written : editor->profiles) {
            if (json::str(written, "user_id") != call.account->id()) continue;
            Json out = edited(written);
            out["first_time_setup_required"] = false;
            return FakeReply::json(out);
        }
        auto portal = platform.shared<OnlineDoctorPortal>();
        if (auto it = portal->profiles.find(call.account->id()); it != portal->profiles.end()) return FakeReply::json(it->second);
        return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
    });

    platform.onClinic("GET", QStringLiteral("/online/clinics/{clinicId}/doctors"),
                      [&platform, profiles](LocalPlatform::Call& call) {
                          Json list = Json::array();
                          for (const ClinicDoctorProfile& profile : profiles->list) {
                              if (profile.clinicId == call.param(QStringLiteral("clinicId")))
                                  list.push_back(clinicDoctorProfileJson(profile, platform));
                          }
                          // With what the owner's profile editor wrote laid over them.
                          return FakeReply::json(platform.shared<OnlineDoctorProfileBook>()->listFor(
                              call.param(QStringLiteral("clinicId")), std::move(list), call.request));
                      });

    platform.onSignedIn(
        "PATCH", QStringLiteral("/online/doctors/{profileId}/availability"),
        [&platform, profiles](LocalPlatform::Call& call) {
            for (ClinicDoctorProfile& profile : profiles->list) {
                if (profile.id != call.param(QStringLiteral("profileId"))) continue;
                const LocalPlatform::Account& account = *call.account;
                if (profile.accountId != account.id() && !LocalPlatform::hasClinicRole(account, profile.clinicId)) {
                    return LocalPlatform::error(403, QStringLiteral("Not your doctor profile"));
                }
                profile.onlineEnabled = !profile.onlineEnabled;
                return FakeReply::json(clinicDoctorProfileJson(profile, platform));
            }
            return LocalPlatform::error(404, QStringLiteral("Doctor profile not found"));
        });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("online", installOnlineRoutes);
