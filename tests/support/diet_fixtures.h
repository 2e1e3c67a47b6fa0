#pragma once

// The diet journal's world for the fixture patient (Asha Rao): her completed health and diet
// profile, two family members, her diet plan and a week of journal days up to a given day.

#include "core/json/json_util.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>

class FakeApiServer;

namespace fixtures {

// A second patient account who has not filled the health and diet questionnaire yet.
Json dietNewcomer();

// A third patient account whose questionnaire is complete but who has no menu for tomorrow yet,
// so the diet coach's wizard can be run through to a generation; and her stored profile.
Json dietPlanner();
Json dietPlannerProfile();

// As GET "/patient-portal/family-members" lists them.
Json dietFamilyMembers();
// The stored profile of a completed intake (the "profile" member of the profile reply).
Json dietProfile();
// The plan reply for the patient (no member) or one of her members.
Json dietPlan(const std::optional<QString>& memberId);
// The patient's own journal days of the week ending on `today`, by day ("YYYY-MM-DD"), as
// GET "/patient-portal/nutrition/daily-log" returns them; today has breakfast and lunch.
std::map<QString, Json> dietJournalWeek(const QDate& today);

// Tomorrow's menu that the coach made today for the fixture patient, two options per meal, and
// the server's short summary of her that comes with it.
Json dietNextDayMenu();
Json dietProfileSummary();

// Scripts every request of the diet page on a fake server with the records above (the
// screenshot scenes use it); writes are accepted and not kept.
void scriptDiet(FakeApiServer& server, const QDate& today);

}  // namespace fixtures
