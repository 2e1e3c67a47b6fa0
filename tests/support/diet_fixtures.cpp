/*
 * Builds the JSON of the diet screens (accounts, body profiles, plans, food journals, milestones
 * and a menu) and registers part of it on a fake HTTP server. Journal days are counted back from a
 * date the caller passes in, so the history keeps the same shape whenever it is built.
 * scriptDiet() serves the own profile, the plans and the week's journal; the two extra accounts,
 * the planner's profile, the month and the list of logged days are for callers to use themselves.
 * Several figures are repeated between builders and have to be changed together, above all the
 * streak of 29 days.
 */
#include "support/diet_fixtures.h"

#include "features/diet/data/journal_day.h"
#include "support/fake_api_server.h"

#include <algorithm>
#include <memory>

namespace fixtures {

// Holds account fields only. The id, email, phone and referral code differ from those of
// dietPlanner(), so the two can be told apart in one world.
Json dietNewcomer() {
    return {{"id", "u-diet-2"},
            {"full_name", "Meena Pillai"},
            {"email", "meena@example.in"},
            {"phone_number", "9123400077"},
            {"system_role", "patient"},
            {"referral_code", "MEENA26"}};
}

// dietPlan() looks for these two ids, so renaming one here would give that member the user's own
// plan. Height and weight are strings while age is a number, and the son's row has no health
// conditions at all.
Json dietFamilyMembers() {
    return Json::parse(R"J([
      {"id": "fm-101", "full_name": "Lakshmi Rao", "relation": "Mother", "gender": "Female", "age": 61,
       "height": "156", "weight": "64", "blood_group": "B+", "diabetes": "Type 2", "blood_pressure": "High",
       "thyroid": "None", "cholesterol": "Borderline", "allergies": "Peanuts"},
      {"id": "fm-102", "full_name": "Arjun Rao", "relation": "Son", "gender": "Male", "age": 9,
       "height": "132", "weight": "28", "blood_group": "O+"}
    ])J");
}

Json dietPlanner() {
    return {{"id", "u-diet-3"},
            {"full_name", "Kavya Menon"},
            {"email", "kavya@example.in"},
            {"phone_number", "9123400088"},
            {"system_role", "patient"},
            {"referral_code", "KAVYA26"}};
}

// Starts from dietProfile() and replaces only what differs, so height, gender, vitamins and the
// rest follow any change made there. A flag and its detail change together: diabetes gains a
// stage, and the thyroid type becomes null but keeps its key.
Json dietPlannerProfile() {
    Json profile = dietProfile();
    profile["age"] = 41;
    profile["weight_kg"] = 71.0;
    profile["is_diabetic"] = true;
    profile["diabetes_stage"] = "Type 2 (Controlled)";
    profile["blood_pressure"] = "High (Stage 1 Hypertension)";
    profile["has_thyroid"] = false;
    profile["thyroid_type"] = nullptr;
    profile["cuisine_preference"] = "North Indian";
    profile["profession"] = "Teacher / Standing Job (Moderate)";
    profile["food_preference"] = "Eggetarian";
    return profile;
}

Json dietProfile() {
    // The J in the raw string's delimiter is needed: values such as "Normal (120/80 mmHg)" contain
    // a bracket followed by a quote, which would end a plain raw string early.
    return Json::parse(R"J({
      "height_feet": 5, "height_inches": 4, "weight_kg": 62.5, "age": 34, "gender": "Female",
      "is_diabetic": false, "diabetes_stage": null, "blood_pressure": "Normal (120/80 mmHg)",
      "has_thyroid": true, "thyroid_type": "Hypothyroidism (Underactive)",
      "vitamin_deficiencies": ["Vitamin D3"], "vitamin_details": {"Vitamin D3": {"severity": "Mild", "taking_supplement": true}},
      "existing_diseases": ["None"], "disease_details": {}, "cuisine_preference": "South Indian",
      "workout_type": "Home Workout / Yoga / Calisthenics", "workout_days_per_week": "3-4 days / week",
      "fitness_goal": "General Health & Longevity", "workout_intensity": "Intermediate",
      "profession": "Desk Job / Corporate IT (Sedentary)", "uses_smartwatch": false, "smartwatch_data": {},
      "uses_treadmill": false, "living_situation": "With Family", "cooking_capacity": "Full Kitchen",
      "smokes": false, "smoking_frequency": null, "consumes_alcohol": false, "alcohol_frequency": null,
      "food_preference": "Vegetarian", "non_veg_days": [], "next_day_preference": "Vegetarian"
    })J");
}

// An empty optional equals neither id, so it falls through to the user's own plan at the end, as
// does an unknown member. The scores are fixed numbers and do not follow a change of height or
// weight in the profiles.
Json dietPlan(const std::optional<QString>& memberId) {
    // Keeps the keys of the three assessments the same.
    const auto bmi = [](double score, const char* category, const char* range, const char* advice) {
        return Json{{"score", score}, {"category", category}, {"ideal_weight_range", range}, {"clinical_advice", advice}};
    };
    if (memberId == QStringLiteral("fm-101")) {
        return {{"target_calories_int", 1600},
                {"bmi_assessment", bmi(27.1, "Overweight", "52 - 62 kg", "Lower refined carbohydrates and walk after dinner.")}};
    }
    if (memberId == QStringLiteral("fm-102")) {
        return {{"target_calories_int", 1700},
                {"bmi_assessment", bmi(16.4, "Healthy Weight", "25 - 32 kg", "Keep milk, fruit and outdoor play every day.")}};
    }
    return {{"target_calories_int", 1850},
            {"bmi_assessment", bmi(22.6, "Healthy Weight", "52 - 63 kg", "Maintain balanced macronutrients and active daily steps.")}};
}

namespace {

// Writes each value under every key name in use for it, for example carbs as both "carbs" and
// "carbs_grams", and the meal under three keys. A reader of any of these names finds the same
// value.
Json food(const char* id, const char* name, const char* portion, const char* meal, int kcal, double carbs, double protein,
          double fat, double fiber) {
    return {{"id", id},
            {"name", name},
            {"meal_name", name},
            {"portion", portion},
            {"portion_size", portion},
            {"time", meal},
            {"meal_type", meal},
            {"meal", meal},
            {"calories", kcal},
            {"carbs", carbs},
            {"carbs_grams", carbs},
            {"protein", protein},
            {"protein_grams", protein},
            {"fat", fat},
            {"fat_grams", fat},
            {"fiber", fiber},
            {"fiber_grams", fiber}};
}

}  // namespace

// Covers today and the six days before, keyed by the ISO day that the daily-log handler looks up.
// An entry id is unique within a day but not across the week: the idli of today returns with the
// same id three and six days ago.
std::map<QString, Json> dietJournalWeek(const QDate& today) {
    std::map<QString, Json> week;
    const Json breakfasts[] = {
        food("1765900000001", "Steamed Idli (2 pcs) with Sambar", "2 idlis + 1 cup sambar", "Breakfast", 140, 28, 5, 1, 3),
        food("1765900000002", "Vegetable Poha with Peanuts", "1 plate (180g)", "Breakfast", 250, 40, 5.5, 7.5, 3),
        food("1765900000003", "Rava Vegetable Upma", "1 bowl (180g)", "Breakfast", 230, 35, 5.5, 7, 2.5)};
    // The remainders vary the days in a fixed pattern. Today has idli, dal and tea, 390 kcal in
    // all, with 1250 ml of water and 4200 steps; yesterday has only poha, with 1500 ml and 5100
    // steps.
    for (int back = 0; back < 7; ++back) {
        const QDate day = today.addDays(-back);
        Json items = Json::array({breakfasts[back % 3]});
        if (back % 2 == 0)
            items.push_back(food("1765900000010", "Yellow Moong/Toor Dal Tadka", "1 bowl (150g)", "Lunch", 160, 20, 9, 5, 4.5));
        // Tea is added for today alone, which makes it the one day with three entries.
        if (back == 0)
            items.push_back(food("1765900000011", "Traditional Masala Chai with Milk", "1 cup (150ml)", "Snacks", 90, 12, 2.5, 3, 0));
        week[journal::dayIso(day)] = {{"items", std::move(items)},
                                      {"water_ml", 1250 + 250 * (back % 4)},
                                      {"steps_count", 4200 + 900 * back},
                                      {"weight_kg", 62.5},
                                      {"energy_level", back % 3 == 0 ? "High" : "Medium"},
                                      {"notes", back == 1 ? "Slept early, felt light." : ""},
                                      {"has_data", true}};
    }
    return week;
}



// Keeps the week as it is and adds days 7 to 29 before today, 30 days in all. Each has at least a
// breakfast, so the run of logged days has no gap.
std::map<QString, Json> dietJournalMonth(const QDate& today) {
    std::map<QString, Json> month = dietJournalWeek(today);
    const Json breakfasts[] = {
        food("1765800000001", "Ragi Dosa with Coconut Chutney", "2 dosas", "Breakfast", 320, 52, 9, 8, 7),
        food("1765800000002", "Vegetable Oats Upma", "1 bowl (200g)", "Breakfast", 290, 44, 10, 7, 6),
        food("1765800000003", "Besan Chilla with Mint Chutney", "2 chillas", "Breakfast", 260, 30, 12, 9, 5)};
    const Json mains[] = {
        food("1765800000010", "Brown Rice, Sambar & Beans Poriyal", "1 plate", "Lunch", 520, 82, 18, 12, 9),
        food("1765800000011", "Two Phulkas, Dal Tadka & Raita", "1 plate", "Lunch", 480, 70, 20, 11, 8),
        food("1765800000012", "Moong Dal Khichdi with Vegetables", "1 bowl (300g)", "Dinner", 420, 64, 16, 10, 7)};
    // Starts at 7 because the week already fills 0 to 6; a lower start would overwrite its days.
    for (int back = 7; back < 30; ++back) {
        Json items = Json::array({breakfasts[back % 3]});
        // Every fourth day has breakfast only. Day 7 (7 % 4 = 3) has just the oats upma, 290 kcal,
        // while day 8 has the chilla and the khichdi, 680 kcal.
        if (back % 4 != 3) items.push_back(mains[back % 3]);
        // For the energy level the test for 4 comes before the test for 3, so day 12, which
        // divides by both, is "Low". Weight moves between 62.5 and 62.8 kg.
        month[journal::dayIso(today.addDays(-back))] = {{"items", std::move(items)},
                                                        {"water_ml", 1500 + 250 * (back % 5)},
                                                        {"steps_count", 3600 + 450 * (back % 9)},
                                                        {"weight_kg", 62.5 + 0.1 * (back % 4)},
                                                        {"energy_level", back % 4 == 0 ? "Low" : back % 3 == 0 ? "High" : "Medium"},
                                                        {"notes", ""},
                                                        {"has_data", true}};
    }
    return month;
}

// The badges cover different states: unlocked with coins to claim, still in progress, already
// claimed, and unlocked without any coins.
Json dietMilestones() {
    Json milestones = Json::parse(R"J([
      {"id": "walk_3000_30", "name": "30-Day Walking Quest",
       "description": "Walk at least 3,000 steps a day for 30 days in a row.",
       "progress": "30 / 30 days", "progress_percent": 100, "unlocked": true, "reward_coins": 50, "reward_claimed": false},
      {"id": "meal_journal_30", "name": "30-Day Meal Journal",
       "description": "Log at least one meal photo every day for 30 days.",
       "progress": "29 / 30 days", "progress_percent": 97, "unlocked": false, "reward_coins": 50, "reward_claimed": false},
      {"id": "meal_journal_7", "name": "7-Day Meal Journal", "description": "Log a meal photo on 7 days in a row.",
       "progress": "7 / 7 days", "progress_percent": 100, "unlocked": true, "reward_coins": 20, "reward_claimed": true},
      {"id": "first_journal_entry", "name": "First Journal Entry", "description": "Log your first meal.",
       "progress": "1 / 1", "progress_percent": 100, "unlocked": true, "reward_coins": 0, "reward_claimed": false}
    ])J");
    // Overwrites the progress typed above for the 30-day meal badge, so the percentage returned is
    // 96. The 29 has to match the streak in scriptDiet() and the number of days in
    // dietMealLogDays().
    setMealJournalStreak(milestones, 29);
    return milestones;
}

// Lists 29 days, newest first, from yesterday back. Today is left out, so one meal logged today
// completes a run of 30.
std::vector<QString> dietMealLogDays(const QDate& today) {
    std::vector<QString> days;
    for (int back = 1; back < 30; ++back) days.push_back(journal::dayIso(today.addDays(-back)));
    return days;
}

// Changes the 30-day meal badge in place, found by its id, and leaves the other badges alone. A
// streak of 12 shows "12 / 30 days" and 40 percent; one of 35 is cut to 30, shows 100 percent and
// unlocks the badge. The claimed flag is not touched.
void setMealJournalStreak(Json& milestones, int streakDays) {
    for (Json& badge : milestones) {
        if (json::str(badge, "id") != QLatin1String("meal_journal_30")) continue;
        const int shown = std::min(streakDays, 30);
        badge["progress"] = json::toStd(QStringLiteral("%1 / 30 days").arg(shown));
        // Multiplies before dividing, because 29 / 30 in whole numbers would be 0. The result is
        // rounded down, so 100 is reached only at 30 days.
        badge["progress_percent"] = shown * 100 / 30;
        // Completed once, it stays completed; its coins are credited by the food log that did it.
        if (shown >= 30) badge["unlocked"] = true;
    }
}

// The target of 1820 kcal and 78 g of protein stands in two places and has to be changed in both.
// It is not a sum of the meals: the first options add up to 1400 kcal. Descriptions and fibre are
// given for breakfast only, and tips for just two dishes, so a reader must accept options without
// them.
Json dietNextDayMenu() {
    return Json::parse(R"J({
      "cuisine_summary": "South Indian & Pan-Indian Mix", "focus_tag": "Thyroid Friendly",
      "daily_macros_target": {"calories": 1820, "protein_g": 78, "carbs_g": 220, "fat_g": 55, "fiber_g": 32},
      "summary": {"target_calories": 1820, "target_protein_g": 78},
      "meals": {
        "breakfast": {"slot_title": "Breakfast", "recommended_time": "7:30 - 8:30 AM",
          "option_1": {"name": "Ragi Dosa with Coconut Chutney", "description": "Two thin finger-millet dosas with fresh chutney.",
                       "calories": 320, "protein_g": 9, "carbs_g": 52, "fat_g": 8, "fiber_g": 7,
                       "digestive_tip": "Add a pinch of roasted cumin to the chutney for easier digestion."},
          "option_2": {"name": "Vegetable Oats Upma", "description": "Rolled oats tempered with mustard, curry leaves and vegetables.",
                       "calories": 290, "protein_g": 10, "carbs_g": 44, "fat_g": 7, "fiber_g": 6}},
        "lunch": {"slot_title": "Lunch", "recommended_time": "12:30 - 1:30 PM",
          "option_1": {"name": "Brown Rice, Sambar & Beans Poriyal", "calories": 520, "protein_g": 18, "carbs_g": 82, "fat_g": 12},
          "option_2": {"name": "Two Phulkas, Dal Tadka & Cucumber Raita", "calories": 480, "protein_g": 20, "carbs_g": 70, "fat_g": 11}},
        "evening_snack": {"slot_title": "Evening Snack", "recommended_time": "5:00 PM",
          "option_1": {"name": "Roasted Makhana & Green Tea", "calories": 140, "protein_g": 4, "carbs_g": 20, "fat_g": 4},
          "option_2": {"name": "Sprouted Moong Chaat", "calories": 160, "protein_g": 9, "carbs_g": 24, "fat_g": 2}},
        "dinner": {"slot_title": "Dinner", "recommended_time": "7:30 - 8:00 PM",
          "option_1": {"name": "Moong Dal Khichdi with Steamed Vegetables", "calories": 420, "protein_g": 16, "carbs_g": 64, "fat_g": 10,
                       "ayurvedic_homeo_tip": "Finish dinner three hours before bed."},
          "option_2": {"name": "Paneer Tikka with Quinoa Salad", "calories": 450, "protein_g": 26, "carbs_g": 38, "fat_g": 18}}},
      "pre_bed_ritual": {"timing": "9:45 PM", "drink": "Warm turmeric milk with a pinch of black pepper",
                         "digestive_benefit": "Soothes the gut and supports restful sleep."}
    })J");
}

// Repeats values of dietProfile() by hand; a change of age, profession, blood pressure or the two
// flags there has to be made here too.
Json dietProfileSummary() {
    return {{"name", "Asha Rao"}, {"age", 34}, {"gender", "Female"}, {"profession", "Desk Job / Corporate IT (Sedentary)"},
            {"blood_pressure", "Normal (120/80 mmHg)"}, {"is_diabetic", false}, {"has_thyroid", true}};
}

void scriptDiet(FakeApiServer& server, const QDate& today) {
    server.on("GET", QStringLiteral("/patient-portal/family-members"), FakeReply::json(dietFamilyMembers()));
    server.on("GET", QStringLiteral("/patient-portal/diet/profile"),
              FakeReply::json({{"intake_completed", true}, {"profile", dietProfile()}}));
    server.on("GET", QStringLiteral("/patient-portal/diet-plan"), [](const RecordedRequest& r) {
        // A query without the parameter gives an empty string, which is turned into an empty
        // optional and so into the user's own plan.
        const QString member = r.query.queryItemValue(QStringLiteral("family_member_id"));
        return FakeReply::json(dietPlan(member.isEmpty() ? std::nullopt : std::optional<QString>(member)));
    });
    // Built once, when the routes are set up, so the days stay tied to the given date even if the
    // clock passes midnight. The handler shares ownership and keeps the map alive after this
    // function returns.
    const auto week = std::make_shared<std::map<QString, Json>>(dietJournalWeek(today));
    server.on("GET", QStringLiteral("/patient-portal/nutrition/daily-log"), [week](const RecordedRequest& r) {
        const bool own = r.query.queryItemValue(QStringLiteral("family_member_id")).isEmpty();
        const auto it = week->find(r.query.queryItemValue(QStringLiteral("log_date")));
        // Only the user's own journal has entries. A family member gets the empty day below even
        // for a date within the week, and so does a date outside it or a missing log_date.
        if (own && it != week->end()) return FakeReply::json(it->second);
        return FakeReply::json({{"items", Json::array()}, {"water_ml", 0}, {"has_data", false}});
    });
    // Confirms the save without storing it, so a later GET still returns the day as it was built.
    server.on("POST", QStringLiteral("/patient-portal/nutrition/daily-log"), FakeReply::json({{"status", "saved"}}));
    server.on("GET", QStringLiteral("/patient-portal/nutrition/challenges"),
              FakeReply::json({{"badges", dietMilestones()}, {"current_streak_days", 29}}));
    // These paths answer with an empty object, so a screen that asks gets a reply with no keys in
    // it and not a failed request.
    for (const char* path : {"/patient-portal/nutrition/analytics-report", "/patient-portal/menstrual-tracker",
                             "/diet/smart-journal/today-status", "/patient-portal/diet/next-day-preference"}) {
        server.on("GET", QString::fromLatin1(path), FakeReply::json(Json::object()));
    }
    // The menu is reported as already generated for today and comes complete in this reply.
    server.on("GET", QStringLiteral("/patient-portal/diet/next-day-menu"),
              FakeReply::json({{"menu", dietNextDayMenu()}, {"already_generated_today", true}, {"profile_summary", dietProfileSummary()}}));
    server.on("GET", QStringLiteral("/rewards/story-share/active"), FakeReply::json(Json::array()));
}

}  // namespace fixtures
