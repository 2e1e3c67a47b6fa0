#pragma once

// The diet journal's world for the fixture patient (Asha Rao): her completed health and diet
// profile, two family members, her diet plan and a week of journal days up to a given day.

#include "core/json/json_util.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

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

// A month of her journal days ending on `today`: the week above and the 23 days before it, each
// with breakfast and most with lunch or dinner (the analytics of 30 and 365 days have a month).
std::map<QString, Json> dietJournalMonth(const QDate& today);

// Her wellness milestones as GET "/patient-portal/nutrition/challenges" lists them: the 30-day
// walking quest complete with 50 CareCoins to claim (the one claimable reward), the 30-day meal
// journal one meal photo short of its 50 CareCoins, a credited one and one without coins.
Json dietMilestones();
// The days before `today` on which she logged a meal photo: the 29 days before it, so today's
// photo completes the 30-day meal journal.
std::vector<QString> dietMealLogDays(const QDate& today);
// The 30-day meal journal's progress for a streak of that many days.
void setMealJournalStreak(Json& milestones, int streakDays);

// Tomorrow's menu that the coach made today for the fixture patient, two options per meal, and
// the server's short summary of her that comes with it.
Json dietNextDayMenu();
Json dietProfileSummary();

// Scripts every request of the diet page on a fake server with the records above (the
// screenshot scenes use it); writes are accepted and not kept.
void scriptDiet(FakeApiServer& server, const QDate& today);

}  // namespace fixtures
