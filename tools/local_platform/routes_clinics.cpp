// The signed-in user's clinics and the first clinic's creation (the logo is in routes_clinic_admin).

#include "local_platform.h"

namespace {

// The handlers keep platform by reference, so it has to outlive the routes registered here. Both
// work on its one clinic list.
void installClinicRoutes(LocalPlatform& platform) {
    platform.onSignedIn("GET", QStringLiteral("/clinics/mine"), [&platform](LocalPlatform::Call& call) {
        Json mine = Json::array();
        for (const Json& clinic : platform.clinics()) {
            // The role held in the account decides, so the same clinic list gives each account its
            // own selection.
            if (LocalPlatform::hasClinicRole(*call.account, json::str(clinic, "id"))) mine.push_back(clinic);
        }
        return FakeReply::json(mine);
    });

    platform.onSignedIn("POST", QStringLiteral("/clinics"), [&platform](LocalPlatform::Call& call) {
        const Json body = call.body();
        // Trimming serves the check alone: a name of spaces is refused, but an accepted name is
        // stored as it was sent.
        if (json::str(body, "name").trimmed().isEmpty())
            return LocalPlatform::error(400, QStringLiteral("The clinic name is required"));
        const QString email = json::str(body, "email").trimmed();
        for (const Json& clinic : platform.clinics()) {
            // An empty email skips the comparison, so several clinics may exist without one.
            if (!email.isEmpty() && json::str(clinic, "email").compare(email, Qt::CaseInsensitive) == 0) {
                return LocalPlatform::error(400, QStringLiteral("A clinic with this email already exists."));
            }
        }
        const QString id = platform.nextId(QStringLiteral("c"));
        Json clinic = {{"id", json::toStd(id)}};
        // The other fields are copied unchecked; a client's "id" is dropped so that it can't
        // replace the generated one.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() != "id") clinic[it.key()] = it.value();
        }
        platform.clinics().push_back(clinic);
        // The creator owns the clinic; "/auth/me" reports the new role from now on.
        Json& roles = call.account->user["clinic_roles"];
        // An account without roles gets a null entry from the lookup above, which becomes an
        // object before the new role is keyed into it.
        if (!roles.is_object()) roles = Json::object();
        roles[json::toStd(id)] = "owner";
        return FakeReply::json(clinic, 201);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("clinics", installClinicRoutes);
