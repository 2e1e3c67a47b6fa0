#pragma once

// The patient portal's world for the fixture patient (Asha Rao): her coin wallet, consultations,
// the online doctors, her profile, referral record, online prescriptions and invoices. The tests,
// the screenshot scenes, the portal benchmark and the local platform share them.

#include "core/json/json_util.h"

#include <QDate>

class FakeApiServer;

namespace fixtures {

Json patientWallet();
// Consultations dated around `today` (the platform's day): one upcoming and paid, one unpaid,
// one of today late at night that the doctor has opened and the patient may join,
// one completed yesterday.
Json patientAppointments(const QDate& today);
Json onlineDoctors();
Json patientProfile();
Json patientReferralInfo();
// Three prescriptions: shipped and quoted, paid and shipped, bought offline.
Json patientPrescriptions();
Json patientBillings();
// Two saved delivery addresses; the default is the second.
Json patientAddresses();

// Answers every loader of the portal on the fake server with the records above.
void scriptPortal(FakeApiServer& server, const QDate& today);

}  // namespace fixtures
