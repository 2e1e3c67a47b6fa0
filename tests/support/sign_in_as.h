#pragma once

#include "features/auth/presentation/auth_provider.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/test_services.h"

// Signs in through the session, as the sign-in screens do (password, then the e-mailed code), and
// waits until the full user of "/auth/me" has replaced the provisional one. For tests that serve
// the local platform's routes, whose accounts take the fixture code.
inline bool signInAs(TestServices& env, const QString& loginId, const QString& portal,
                     const QString& password = fixtures::password()) {
    AuthProvider& auth = env.auth();
    const auto asked = runTask(auth.requestLoginOtp(loginId, password, portal));
    if (!asked.ok() || !*asked.value) return false;
    const auto verified = runTask(auth.verifyLoginOtp(loginId, fixtures::loginCode(), portal));
    return verified.ok() && *verified.value && waitUntil([&] { return env.server.count("GET", "/auth/me") > 0; }) &&
           waitUntil([&] { return json::has(auth.user(), "email"); });
}
