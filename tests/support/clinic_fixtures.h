#pragma once

// A small clinic world for tests, screenshot scenes and the local platform: one clinic with its
// patients, their families and cases, the unified records, case histories, case-taking options
// and a finalised case with prescriptions. Every reply is scripted on the fake server.

#include "support/fake_api_server.h"

class TestServices;

namespace ClinicFixtures {

// The clinic of the world.
Json clinic();
// The clinic's patients, newest first as the server lists them.
Json patients();
// One patient's full record ("p1" is fully filled, "p3" holds only a name, phone and address).
Json patient(const QString& id);
Json familyMembers(const QString& patientId);
Json cases(const QString& patientId);
Json caseById(const QString& caseId);
Json unifiedRecords();
Json caseHistory(const QString& patientId);
Json prescriptions(const QString& caseId);
// A generated register of n patients, for checking that long lists stay quick.
Json manyPatients(int n);

// Scripts every read of the clinic world and the writes that the screens make (patients,
// cases, family members, symptoms, status, reopen). Writes answer as the server would but
// change nothing.
void script(FakeApiServer& server);

// Signs the session in as a user with the given roles in the clinic ("owner,doctor",
// "receptionist") and loads the clinic list so that it is selected.
void signIn(TestServices& env, const char* roles);

}  // namespace ClinicFixtures
