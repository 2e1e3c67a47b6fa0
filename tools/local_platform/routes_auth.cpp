// Sign-in with a password and an e-mailed code, the session, patient registration and password
// reset. Every code the platform "sends" is the fixture code, printed at start.

#include "local_platform.h"

#include <memory>

namespace {

// What the first sign-in step leaves for the second. It keeps the account's id and not a pointer,
// so the account is looked up afresh when the code arrives.
struct PendingSignIn {
    QString accountId;
    QString portal;
};

// The "doctor" portal serves all clinic staff, so the message to the user says "clinic staff".
// Other portal names are shown unchanged.
QString portalName(const QString& portal) {
    if (portal == QLatin1String("doctor")) return QStringLiteral("clinic staff");
    return portal;
}

// Sign-in and registration both answer with this, so a client reads the same fields after either.
// A refresh sends only the tokens and their type.
Json signInReply(const LocalPlatform::Account& account, const LocalPlatform::Tokens& tokens) {
    const Json& user = account.user;
    return {{"access_token", json::toStd(tokens.access)},
            {"refresh_token", json::toStd(tokens.refresh)},
            {"token_type", "bearer"},
            {"user_id", json::at(user, "id")},
            {"full_name", json::at(user, "full_name")},
            {"phone_number", json::at(user, "phone_number")},
            {"staff_id", json::at(user, "staff_id")},
            {"system_role", json::at(user, "system_role")},
            {"doctor_stream", json::at(user, "doctor_stream")}};
}

// One code serves sign-in, registration and password reset. The check uses nothing up, so the same
// code passes again.
bool isCode(const Json& body) { return json::str(body, "code") == fixtures::loginCode(); }

// A missing request, a different portal and a wrong code share this answer, so the client cannot
// tell them apart.
FakeReply wrongCode() { return LocalPlatform::error(400, QStringLiteral("Invalid or expired OTP")); }

// The map of started sign-ins is shared by the two login handlers and lives as long as they do,
// past the end of this function.
void installAuthRoutes(LocalPlatform& platform) {
    // Keyed by the login id as typed, so the code must be verified with the same id.
    auto pending = std::make_shared<QHash<QString, PendingSignIn>>();

    platform.on("POST", QStringLiteral("/auth/login/request-otp"), [&platform, pending](LocalPlatform::Call& call) {
        const Json body = call.body();
        // Blanks are cut here and the letter case is lowered when the entry is stored. The verify
        // step does both, so "Ann " and "ann" lead to the same entry.
        const QString loginId = json::str(body, "email").trimmed();
        const QString portal = json::str(body, "portal");
        LocalPlatform::Account* account = platform.findByLoginId(loginId);
        // An unknown login and a wrong password get the same answer.
        if (!account || account->password != json::str(body, "password")) {
            return LocalPlatform::error(401, QStringLiteral("Incorrect email or password"));
        }
        // A request without a portal fits any account. The test follows the password check, so
        // only someone who knows the password is told which sign-in to use.
        if (!portal.isEmpty() && portal != account->portal) {
            return LocalPlatform::error(
                403, QStringLiteral("This account signs in through the %1 sign-in.").arg(portalName(account->portal)));
        }
        // The portal is stored as it was sent, even when empty, and the verify step must send the
        // same. A new request under the same login replaces the earlier one.
        pending->insert(loginId.toLower(), {account->id(), portal});
        return FakeReply::json({{"message", "A verification code was sent to your registered email."}});
    });

    platform.on("POST", QStringLiteral("/auth/login/verify-otp"), [&platform, pending](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString key = json::str(body, "email").trimmed().toLower();
        const auto found = pending->constFind(key);
        // The end test must come first, because the portal is read through the iterator. A failed
        // try leaves the entry in place, so the user can enter the code again without a new
        // request.
        if (found == pending->constEnd() || found->portal != json::str(body, "portal") || !isCode(body))
            return wrongCode();
        // The account id has to be read before the removal below, which makes the iterator
        // invalid.
        LocalPlatform::Account* account = platform.findById(found->accountId);
        // From here the entry is spent: a second verify with the same code finds nothing and
        // fails.
        pending->remove(key);
        if (!account) return wrongCode();
        return FakeReply::json(signInReply(*account, platform.openSession(*account)));
    });

    platform.onSignedIn("GET", QStringLiteral("/auth/me"),
                        [](LocalPlatform::Call& call) { return FakeReply::json(call.account->user); });

    platform.on("POST", QStringLiteral("/auth/refresh"), [&platform](LocalPlatform::Call& call) {
        // An empty access token is how a refused refresh is recognised.
        const LocalPlatform::Tokens tokens = platform.refreshSession(json::str(call.body(), "refresh_token"));
        if (tokens.access.isEmpty()) return LocalPlatform::error(401, QStringLiteral("Invalid refresh token"));
        return FakeReply::json({{"access_token", json::toStd(tokens.access)},
                                {"refresh_token", json::toStd(tokens.refresh)},
                                {"token_type", "bearer"}});
    });

    // The account comes from the session and not from the body, so a caller can end only its own
    // sessions.
    platform.onSignedIn("POST", QStringLiteral("/auth/logout-all"), [&platform](LocalPlatform::Call& call) {
        platform.endSessions(call.account->id());
        return FakeReply::json({{"message", "Signed out on every device."}});
    });

    // Each field is answered only if the query names it, and both may be asked in one call. The
    // error text is added only when the value is taken.
    platform.on("GET", QStringLiteral("/auth/check-availability"), [&platform](LocalPlatform::Call& call) {
        Json reply = Json::object();
        if (call.request.query.hasQueryItem(QStringLiteral("email"))) {
            const bool taken = platform.emailTaken(call.query(QStringLiteral("email")));
            reply["email_available"] = !taken;
            if (taken) reply["email_error"] = "This email is already registered. Please sign in instead.";
        }
        if (call.request.query.hasQueryItem(QStringLiteral("phone_number"))) {
            const bool taken = platform.phoneTaken(call.query(QStringLiteral("phone_number")));
            reply["phone_available"] = !taken;
            if (taken) reply["phone_error"] = "This mobile number is already registered. Please sign in instead.";
        }
        return FakeReply::json(reply);
    });

    // No code is stored for either purpose; the later steps compare with the fixture code. This
    // route only checks that the request makes sense.
    platform.on("POST", QStringLiteral("/auth/otp/send"), [&platform](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString purpose = json::str(body, "purpose");
        if (purpose == QLatin1String("registration")) {
            const QString channel = json::str(body, "channel");
            if (channel == QLatin1String("email")) return FakeReply::json({{"message", "Email code sent."}});
            // Both spellings are accepted, and the reply repeats the one used, so "sms" gets "sms"
            // back.
            if (channel == QLatin1String("phone") || channel == QLatin1String("sms")) {
                return FakeReply::json({{"channel", json::toStd(channel)}});
            }
            return LocalPlatform::error(400, QStringLiteral("Unknown channel"));
        }
        if (purpose == QLatin1String("password_reset")) {
            // The phone number wins when the body carries both.
            const QString id =
                json::has(body, "phone_number") ? json::str(body, "phone_number") : json::str(body, "email");
            if (!platform.findByLoginId(id)) {
                return LocalPlatform::error(404, QStringLiteral("No account uses this email or mobile number."));
            }
            return FakeReply::json(
                {{"message", json::toStd(QStringLiteral("A reset code was sent to %1").arg(id.trimmed()))}});
        }
        return LocalPlatform::error(400, QStringLiteral("Unknown purpose"));
    });

    // A correct code leaves no trace here, so registration and password reset check the code
    // themselves when they receive it.
    platform.on("POST", QStringLiteral("/auth/otp/verify"), [](LocalPlatform::Call& call) {
        if (!isCode(call.body())) return wrongCode();
        return FakeReply::json({{"verified", true}});
    });

    platform.on("POST", QStringLiteral("/auth/otp/reset-password"), [&platform](LocalPlatform::Call& call) {
        const Json body = call.body();
        LocalPlatform::Account* account = platform.findByLoginId(json::str(body, "email"));
        // An unknown account and a wrong code get one answer, and the new password is looked at
        // only after both have passed.
        if (!account || !isCode(body)) return LocalPlatform::error(400, QStringLiteral("Invalid or expired code"));
        const QString newPassword = json::str(body, "new_password");
        if (newPassword.isEmpty()) return LocalPlatform::error(400, QStringLiteral("The new password is empty"));
        // This writes to the platform's own account, so the next sign-in already needs the new
        // password. Ending the sessions afterwards makes every device sign in again.
        account->password = newPassword;
        platform.endSessions(account->id());
        return FakeReply::json({{"message", "Password updated. Please sign in."}});
    });

    platform.on("POST", QStringLiteral("/auth/register"), [&platform](LocalPlatform::Call& call) {
        const Json body = call.body();
        // Phone and e-mail are brought to their stored form before the duplicate checks, so the
        // value tested is the value saved.
        const QString phone = json::str(body, "phone_number").trimmed();
        const QString email = json::str(body, "email").trimmed().toLower();
        // The e-mail is not among the required fields. A name of blanks is refused, while the
        // password is taken exactly as typed.
        if (phone.isEmpty() || json::str(body, "password").isEmpty() ||
            json::str(body, "full_name").trimmed().isEmpty()) {
            return LocalPlatform::error(400, QStringLiteral("Name, mobile number and password are required"));
        }
        if (platform.emailTaken(email)) return LocalPlatform::error(400, QStringLiteral("Email already registered"));
        if (platform.phoneTaken(phone))
            return LocalPlatform::error(400, QStringLiteral("Phone number already registered"));
        // The code comes under another key here, so it is wrapped as "code" to reuse the check. It
        // is tested only when the body carries one.
        if (json::has(body, "otp_code") && !isCode(Json{{"code", json::at(body, "otp_code")}})) return wrongCode();

        // The user is built field by field and not copied from the body, so a system_role sent by
        // the client has no effect.
        Json user = {{"full_name", json::toStd(json::str(body, "full_name").trimmed())},
                     {"email", json::toStd(email)},
                     {"phone_number", json::toStd(phone)},
                     {"system_role", "customer"}};
        // These optional details are the only other fields taken over; a missing one adds no key.
        for (const char* key : {"date_of_birth", "gender", "city", "state", "pincode"}) {
            if (json::has(body, key)) user[key] = json::at(body, key);
        }
        LocalPlatform::Account& account =
            platform.addAccount({QString(), QStringLiteral("patient"), json::str(body, "password"), user});
        // The reply is built from the account that addAccount returned. Registering opens a
        // session at once, without the two login steps.
        Json reply = signInReply(account, platform.openSession(account));
        return FakeReply::json(reply, 201);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("auth", installAuthRoutes);
