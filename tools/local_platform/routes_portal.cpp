// The patient portal's loaders: the coin wallet, the online doctors' directory, the profile (with
// its save), the referral record and the invoices of the patient's payments. The
// fixture patient has the portal fixtures; other patients start with an empty record of their own.

#include "core/platform/platform_services.h"
#include "local_platform.h"
#include "online_world.h"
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
    platform.onSignedIn("GET", QStringLiteral("/rewards/wallet"), [](LocalPlatform::Call& call) {
        return FakeReply::json(isFixturePatient(*call.account) ? fixtures::patientWallet()
                                                               : Json{{"balance", 0}, {"balance_coins", 0}});
    });
    // "/online/patient/appointments" is routes_patient_consultations.cpp's, which keeps them.
    // The directory is the platform's online doctor profiles, whichever screen made them.
    platform.onSignedIn("GET", QStringLiteral("/online/doctors"), [&platform](LocalPlatform::Call& call) {
        return FakeReply::json(OnlineWorldRules::directory(platform, call.request));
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
    // One invoice per payment: each paid consultation and each paid medicine delivery.
    platform.onSignedIn("GET", QStringLiteral("/online/patient/billings"), [&platform](LocalPlatform::Call& call) {
        return FakeReply::json(OnlineWorldRules::patientInvoices(platform, *call.account));
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("portal", installPortalRoutes);
