// The patient portal's loaders: the coin wallet, the patient's consultations, the online doctors,
// the profile (with its save), the referral record, online prescriptions and invoices. The
// fixture patient has the portal fixtures; other patients start with an empty record of their own.

#include "core/platform/platform_services.h"
#include "local_platform.h"
#include "support/doctor_booking_fixtures.h"
#include "support/portal_fixtures.h"

#include <QHash>

#include <memory>

namespace {

struct PortalWorld {
    QHash<QString, Json> profiles;  // by account id, once read or saved
};

bool isFixturePatient(const LocalPlatform::Account& account) {
    return account.id() == json::str(fixtures::patient(), "id");
}

Json& profileOf(PortalWorld& world, const LocalPlatform::Account& account) {
    auto it = world.profiles.find(account.id());
    if (it == world.profiles.end()) {
        Json profile = isFixturePatient(account)
                           ? fixtures::patientProfile()
                           : Json{{"full_name", json::at(account.user, "full_name")},
                                  {"phone", json::at(account.user, "phone_number")},
                                  {"email", json::at(account.user, "email")},
                                  {"email_verified", true}};
        it = world.profiles.insert(account.id(), std::move(profile));
    }
    return *it;
}

void installPortalRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<PortalWorld>();
    const auto forPatient = [](Json fixture) {
        return [fixture = std::move(fixture)](LocalPlatform::Call& call) {
            return FakeReply::json(isFixturePatient(*call.account) ? fixture : Json::array());
        };
    };

    platform.onSignedIn("GET", QStringLiteral("/rewards/wallet"), [](LocalPlatform::Call& call) {
        return FakeReply::json(isFixturePatient(*call.account) ? fixtures::patientWallet()
                                                               : Json{{"balance", 0}, {"balance_coins", 0}});
    });
    // "/online/patient/appointments" is routes_patient_consultations.cpp's, which keeps them.
    platform.onSignedIn("GET", QStringLiteral("/online/doctors"),
                        [](LocalPlatform::Call& call) {
                            return FakeReply::json(fixtures::withPhotoHost(fixtures::onlineDoctors(), call.request.header("host")));
                        });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/profile"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(profileOf(*world, *call.account));
    });
    platform.onSignedIn("PUT", QStringLiteral("/online/patient/profile"), [world](LocalPlatform::Call& call) {
        Json& profile = profileOf(*world, *call.account);
        const Json body = call.body();
        // The registered identity stays as it is; the rest is taken as sent.
        for (const char* key : {"emergency_contact", "preferred_language", "address", "date_of_birth", "height", "weight",
                                "blood_group", "diabetes", "blood_pressure", "cholesterol", "thyroid"}) {
            if (body.contains(key)) profile[key] = body.at(key);
        }
        return FakeReply::json(profile);
    });
    platform.onSignedIn("GET", QStringLiteral("/rewards/referral/info"), [](LocalPlatform::Call& call) {
        if (isFixturePatient(*call.account)) return FakeReply::json(fixtures::patientReferralInfo());
        return FakeReply::json({{"referral_code", json::at(call.account->user, "referral_code")},
                                {"total_referred", 0},
                                {"total_referral_coins_earned", 0}});
    });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/billings"), forPatient(fixtures::patientBillings()));
}

}  // namespace

VELMORA_PLATFORM_ROUTES("portal", installPortalRoutes);
