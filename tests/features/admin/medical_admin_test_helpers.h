#pragma once

// A signed-in medical-store administrator with the store's console as the window's root page,
// against the fake server.

#include "features/admin/console_test_helpers.h"
#include "features/admin/medical_admin_screen.h"
#include "support/admin_fixtures.h"

struct StoreConsole : ConsoleWindow<MedicalAdminScreen> {
    // `script` scripts the server after the sign-in and before the console opens.
    StoreConsole(TestServices& env, const std::function<void()>& script)
        : ConsoleWindow(env, AdminFixtures::storeAdmin(), script) {}
};
