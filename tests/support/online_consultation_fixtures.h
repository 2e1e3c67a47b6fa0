#pragma once

// The clinic's online consultations as the queue reads them, for tests and screenshot scenes: one
// in each state of the Sunrise clinic ("c1"), and the documents a patient uploaded.

#include <nlohmann/json.hpp>

class FakeApiServer;

namespace OnlineConsultationFixtures {

using Json = nlohmann::ordered_json;

Json queue();      // GET /online/clinics/c1/online-consultations
Json documents();  // GET /online/appointments/oa-1/documents

// Scripts the queue, joining oa-1 and oa-2 (a meeting link), their case start ("k1", the clinic
// fixtures' case) and the documents of oa-1.
void script(FakeApiServer& server);

}  // namespace OnlineConsultationFixtures
