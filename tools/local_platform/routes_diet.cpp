// The diet journal: each signed-in account keeps its family, its health and diet profile and its
// journal days per member, so what the tracker writes is what it reads back. The fixture patient
// starts with a completed profile, two family members, a month of journal days and 29 days of
// meal photos, so her photo of today completes the 30-day meal journal and its food log grants
// the reward; every other patient starts with nothing and is asked for the questionnaire.
// Tomorrow's menu is kept per account and made at most once per calendar day by the coach's
// generation; the fixture patient's was made today, the planner patient (complete questionnaire)
// has none yet. The coach answers recipe, swap and hydration questions with canned texts.

#include "core/platform/platform_services.h"
#include "features/diet/data/journal_day.h"
#include "local_platform.h"
#include "support/diet_fixtures.h"
#include "wellness_milestones.h"

#include <QHash>
#include <QUuid>

#include <map>
#include <memory>

namespace {

// The diet state of one account, held in memory. An empty member id in a journal key stands for
// the account holder, so the holder's own days and those of the family members share one map
// without clashing.
struct DietBook {
    Json members = Json::array();
    Json profile;  // null until saved
    // "<member or empty>|<day>" -> the day as written
    std::map<QString, Json> days;
    // "<day>|<slot>" -> the photo's address, for the patient's own journal
    std::map<QString, QString> photos;
    // Tomorrow's menu and the calendar day (UTC+05:30) it was made on; one generation a day.
    Json menu;
    // Stays an invalid date until a menu is made, and an invalid date never equals today, so a new
    // book doesn't count as already generated.
    QDate menuMadeOn;
};

// The analytics the server would compute: the member's journal days within the period.
Json analyticsOf(const DietBook& book, const QString& member, const QString& period) {
    // A period other than "365d" or "30d", including an empty one, falls back to a week.
    const int span = period == QLatin1String("365d") ? 365 : period == QLatin1String("30d") ? 30 : 7;
    const QDate today = SystemClock().todayIst();
    Json history = Json::array();
    double calories = 0, protein = 0, carbs = 0, fat = 0, fiber = 0, steps = 0;
    int logged = 0;
    // Counting back from 0 puts today first, so the history runs from newest to oldest. A span of
    // 7 covers today and the six days before it.
    for (int back = 0; back < span; ++back) {
        const QString day = today.addDays(-back).toString(Qt::ISODate);
        // The key must have the same form as the one dayKey builds for the daily-log routes, or
        // saved days would not be found here.
        const auto it = book.days.find(member + QLatin1Char('|') + day);
        if (it == book.days.end()) continue;
        const std::vector<Json> items = json::listOfMapsAt(it->second, "items");
        // A day with water or steps but no food is skipped altogether, so its steps don't enter
        // the average and it doesn't count as logged.
        if (items.empty()) continue;
        const journal::Totals totals = journal::totals(items);
        ++logged;
        calories += double(totals.calories);
        protein += totals.protein;
        carbs += totals.carbs;
        fat += totals.fat;
        fiber += totals.fiber;
        steps += double(json::integer(it->second, "steps_count", 0));
        // The energy level follows from the calories alone: 1500 gives "High", 1499 gives
        // "Medium".
        history.push_back({{"log_date", json::toStd(day)},
                           {"total_calories", totals.calories},
                           {"water_ml", json::integer(it->second, "water_ml", 0)},
                           {"steps_count", json::integer(it->second, "steps_count", 0)},
                           {"total_protein_g", totals.protein},
                           {"energy_level", totals.calories >= 1500 ? "High" : "Medium"}});
    }
    // With nothing logged the sums are 0 and the divisor is 1, so the averages come out as 0
    // instead of a division by zero.
    const double n = logged > 0 ? logged : 1;
    Json improvements = Json::array();
    Json attention = Json::array();
    if (logged >= 3) improvements.push_back({{"title", "Regular meal logging"}, {"detail", "Meals were logged on most days of the period."}});
    // The logged check matters because an empty period averages 0 g and would otherwise be
    // flagged. Two days of 40 g and 50 g average 45 g, which is below 50 and adds the entry.
    if (logged > 0 && protein / n < 50) {
        attention.push_back({{"title", "Protein below the daily need"}, {"detail", "Add dal, paneer, eggs or sprouts to two meals a day."}});
    }
    if (logged > 0 && fiber / n < 20) {
        attention.push_back({{"title", "Little fibre"}, {"detail", "Whole grains, vegetables and fruit bring fibre up towards 30 g."}});
    }
    return {{"period", json::toStd(period)},
            {"days_logged", logged},
            {"avg_calories", calories / n},
            {"avg_protein_g", protein / n},
            {"avg_carbs_g", carbs / n},
            {"avg_fat_g", fat / n},
            {"avg_fiber_g", fiber / n},
            {"avg_steps", steps / n},
            {"health_improvements", improvements},
            {"diet_deteriorations", attention},
            {"daily_history", history}};
}

// Keeps the books of all accounts for the diet handlers, which reach them through of() and so see
// each other's writes.
struct DietWorld {
    QHash<QString, DietBook> books;  // by account id

    // Finds the account's book or creates it on the first request, whichever route that is. The
    // reference points into the hash, and inserting another account's book may move entries, so
    // fetch it again for each request and don't store it.
    DietBook& of(const LocalPlatform::Account& account) {
        auto it = books.find(account.id());
        // Returning the existing book here keeps the fixtures from being laid over what the
        // account has since saved.
        if (it != books.end()) return *it;
        DietBook book;
        if (account.id() == json::str(fixtures::patient(), "id")) {
            book.members = fixtures::dietFamilyMembers();
            book.profile = fixtures::dietProfile();
            // The bar with nothing before it files the days under the empty member, the same key
            // that dayKey gives for the patient's own journal.
            for (auto& [day, log] : fixtures::dietJournalMonth(SystemClock().todayIst())) book.days[QLatin1Char('|') + day] = log;
            book.menu = fixtures::dietNextDayMenu();
            // Menu and date belong together: with both set, a generate request made today returns
            // this fixture menu and builds nothing.
            book.menuMadeOn = SystemClock().todayIst();
        } else if (account.id() == json::str(fixtures::dietPlanner(), "id")) {
            // The menu stays null here, so the planner patient's first valid generate request
            // really builds one.
            book.profile = fixtures::dietPlannerProfile();
        }
        return *books.insert(account.id(), std::move(book));
    }
};

// Reading and writing a day both go through this key. An empty member leaves the bar in front, so
// the patient's own day can't be mistaken for a family member's.
QString dayKey(const QString& member, const QString& day) { return member + QLatin1Char('|') + day; }

// Builds a member record for both creating and updating. The id comes from the caller and an "id"
// in the body is ignored, so a request can't rename a member. Nothing is merged: a field left out
// of an update is gone afterwards.
Json memberFrom(Json body, const QString& id) {
    Json member = Json::object();
    member["id"] = json::toStd(id);
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() != "id") member[it.key()] = it.value();
    }
    return member;
}

// ---- the diet coach: a plain stand-in for the server's menu maker and its answers

struct CuisineDishes {
    // Matched as a whole name, ignoring case. It must not contain a comma, because generatedMenu
    // splits the patient's preference at commas before looking names up.
    const char* cuisine;
    const char* breakfast[2];
    // Serves lunch and dinner alike: lunch offers the first dish as option 1, dinner the second.
    const char* main[2];
    const char* snack[2];
};

// The first row is also the fallback of dishesOf, so moving another row to the top changes what
// unknown cuisines get.
const CuisineDishes kDishes[] = {
    {"South Indian", {"Ragi Dosa with Coconut Chutney", "Vegetable Rava Upma"}, {"Brown Rice, Sambar & Beans Poriyal", "Curd Rice with Carrot Kosambari"},
     {"Sundal (Spiced Chickpeas)", "Buttermilk & Roasted Peanuts"}},
    {"North Indian", {"Methi Thepla with Curd", "Vegetable Poha"}, {"Two Phulkas, Dal Tadka & Bhindi", "Rajma with Jeera Rice"},
     {"Roasted Makhana", "Masala Chaas & Chana"}},
    {"Chinese / Pan-Asian", {"Vegetable Congee", "Steamed Veg Momos"}, {"Veg Hakka Noodles with Greens", "Stir-fried Tofu & Brown Rice"},
     {"Edamame with Sesame", "Clear Vegetable Soup"}},
    {"Italian & Continental", {"Oats & Berry Porridge", "Whole-wheat Toast & Avocado"}, {"Whole-wheat Pasta Primavera", "Minestrone with Garlic Toast"},
     {"Bruschetta with Tomatoes", "Greek Yogurt & Nuts"}},
    {"Light Detox & Sattvic", {"Moong Dal Chilla", "Fruit Bowl with Soaked Almonds"}, {"Lauki Sabzi, Phulka & Moong Dal", "Vegetable Khichdi"},
     {"Coconut Water & Dates", "Cucumber & Mint Salad"}},
    {"Mughlai & Biryani", {"Paneer Paratha with Raita", "Anda Bhurji & Roti"}, {"Vegetable Dum Biryani with Raita", "Dal Makhani & Tandoori Roti"},
     {"Seekh Kebab Bites", "Dahi Ke Kebab"}},
    {"Maharashtrian & Gujarati", {"Kanda Poha", "Methi Thalipeeth"}, {"Varan Bhaat & Bhaji", "Gujarati Dal, Rotli & Shaak"},
     {"Dhokla", "Sabudana Khichdi (small)"}},
};

// Looks a cuisine up by its full name. A name that isn't in the table gets the first row instead
// of an error, so callers needn't check. The reference points into the constant table and stays
// valid.
const CuisineDishes& dishesOf(const QString& cuisine) {
    for (const CuisineDishes& d : kDishes) {
        if (cuisine.compare(QLatin1String(d.cuisine), Qt::CaseInsensitive) == 0) return d;
    }
    return kDishes[0];
}

// Compares the beginning of the text, with case, so a label may carry further words after the
// diet's name. "Vegetarian" doesn't match "Vegan", since they part after "Veg"; like an empty or
// unknown value it gets paneer.
QString proteinAddOn(const QString& protein) {
    if (protein.startsWith(QLatin1String("Eggetarian"))) return QStringLiteral("with Boiled Eggs");
    if (protein.startsWith(QLatin1String("Non-Vegetarian"))) return QStringLiteral("with Grilled Chicken");
    if (protein.startsWith(QLatin1String("Vegan"))) return QStringLiteral("with Tofu");
    if (protein.startsWith(QLatin1String("Jain"))) return QStringLiteral("with Moong Sprouts");
    return QStringLiteral("with Paneer");
}

// Builds the menu from the request alone, without chance or stored state, so equal choices give
// equal menus. The cuisines are dealt out over the meals in order, and the portions are scaled to
// the calorie target of the chosen focus.
Json generatedMenu(const Json& body) {
    // Anything but 3 counts as 4 here; the generate route has already refused other values.
    const int meals = json::integer(body, "meal_frequency", 4) == 3 ? 3 : 4;
    QStringList cuisines;
    for (const QString& c : json::str(body, "cuisine_preference").split(QLatin1Char(','))) {
        if (!c.trimmed().isEmpty()) cuisines << c.trimmed();
    }
    // The list must not be empty, because the meals below take an index modulo its size. A
    // preference of just "," passes the route's check but yields no names, and ends up here.
    if (cuisines.isEmpty()) cuisines << QStringLiteral("South Indian");
    const QString focus = json::str(body, "energy_focus");
    // The focus is matched by its beginning; an empty or unknown one gets 1750 kcal.
    const int calories = focus.startsWith(QLatin1String("High Energy")) ? 2100
                         : focus.startsWith(QLatin1String("Weight Loss")) ? 1500
                         : focus.startsWith(QLatin1String("Blood Sugar")) ? 1650
                                                                          : 1750;
    // Whole-number division: 1750 / 22 gives 79 g, 2100 / 22 gives 95 g.
    const int protein = calories / 22;
    const QString addOn = proteinAddOn(json::str(body, "protein_sources"));
    // The dish figures below are written for a day of 1800 kcal. A target of 2100 makes the scale
    // about 1.167, so a 320 kcal breakfast becomes 373.
    const double scale = calories / 1800.0;
    // Scaled values are cut to whole numbers, not rounded: 320 kcal at a target of 1500 is 266.67
    // and is given as 266. Without a tip the key is left out of the option, not sent empty.
    auto option = [&](const QString& name, int kcal, int p, int c, int f, const QString& tip) {
        Json o = {{"name", json::toStd(name)},
                  {"calories", int(kcal * scale)},
                  {"protein_g", int(p * scale)},
                  {"carbs_g", int(c * scale)},
                  {"fat_g", int(f * scale)}};
        if (!tip.isEmpty()) o["ayurvedic_homeo_tip"] = json::toStd(tip);
        return o;
    };
    Json slots = Json::object();
    const CuisineDishes& b = dishesOf(cuisines.at(0));
    slots["breakfast"] = {{"slot_title", "Breakfast"},
                          {"recommended_time", "7:30 - 8:30 AM"},
                          {"option_1", option(QString::fromUtf8(b.breakfast[0]), 320, 12, 48, 9, QStringLiteral("Start with warm water and soaked methi."))},
                          {"option_2", option(QString::fromUtf8(b.breakfast[1]), 300, 10, 46, 8, QString())}};
    // The modulo wraps around short lists. With cuisines A and B, breakfast is A, lunch B, the
    // snack A (2 % 2 = 0) and dinner B (3 % 2 = 1); a single cuisine serves every meal.
    const CuisineDishes& l = dishesOf(cuisines.at(1 % cuisines.size()));
    slots["lunch"] = {{"slot_title", "Lunch"},
                      {"recommended_time", "12:30 - 1:30 PM"},
                      {"option_1", option(QString::fromUtf8(l.main[0]), 520, 20, 72, 14, QString())},
                      {"option_2", option(QString::fromUtf8(l.main[1]) + QLatin1Char(' ') + addOn, 500, 24, 64, 15, QString())}};
    // With three meals the "evening_snack" key is missing altogether, so a reader of the menu must
    // not count on it.
    if (meals == 4) {
        const CuisineDishes& e = dishesOf(cuisines.at(2 % cuisines.size()));
        slots["evening_snack"] = {{"slot_title", "Evening Snack"},
                                  {"recommended_time", "5:00 PM"},
                                  {"option_1", option(QString::fromUtf8(e.snack[0]), 160, 7, 22, 5, QString())},
                                  {"option_2", option(QString::fromUtf8(e.snack[1]), 150, 6, 20, 5, QString())}};
    }
    // Dinner keeps index 3 with or without a snack, so the number of meals doesn't change which
    // cuisine it draws from.
    const CuisineDishes& d = dishesOf(cuisines.at(3 % cuisines.size()));
    // The main dishes come in the reverse order of lunch. When both meals fall to the same
    // cuisine, their first options still differ; the protein add-on goes with option 2 in both.
    slots["dinner"] = {{"slot_title", "Dinner"},
                       {"recommended_time", "7:30 - 8:00 PM"},
                       {"option_1", option(QString::fromUtf8(d.main[1]), 430, 18, 56, 12, QStringLiteral("Finish dinner three hours before bed."))},
                       {"option_2", option(QString::fromUtf8(d.main[0]) + QLatin1Char(' ') + addOn, 450, 24, 50, 14, QString())}};
    // The focus tag is the text before the first bracket, so "Weight Loss (light)" becomes "Weight
    // Loss", and an empty result becomes "Balanced". The macros are derived from the calorie
    // target, not summed from the dishes: 1750 kcal gives 218 g of carbs and 53 g of fat.
    return {{"cuisine_summary", json::toStd(cuisines.join(QStringLiteral(" + ")))},
            {"focus_tag", json::toStd(focus.section(QLatin1Char('('), 0, 0).trimmed().isEmpty() ? QStringLiteral("Balanced")
                                                                                              : focus.section(QLatin1Char('('), 0, 0).trimmed())},
            {"daily_macros_target", {{"calories", calories}, {"protein_g", protein}, {"carbs_g", calories / 8}, {"fat_g", calories / 33}, {"fiber_g", 30}}},
            {"summary", {{"target_calories", calories}, {"target_protein_g", protein}}},
            {"meals", slots},
            {"pre_bed_ritual", {{"timing", "9:45 PM"}, {"drink", "Warm turmeric milk with a pinch of black pepper"},
                                {"digestive_benefit", "Soothes the gut and supports restful sleep."}}}};
}

// What the server says of the patient beside the menu: from the stored questionnaire.
Json profileSummaryOf(const LocalPlatform::Account& account, const DietBook& book) {
    // This summary comes from the fixtures, so a profile the fixture patient saves later doesn't
    // alter it.
    if (account.id() == json::str(fixtures::patient(), "id")) return fixtures::dietProfileSummary();
    // Without a saved questionnaire the summary is null, not an object with empty fields.
    if (!book.profile.is_object()) return Json();
    Json summary = {{"name", json::toStd(json::str(account.user, "full_name"))}};
    // Unanswered questions are left out, so a reader has to expect any of these keys to be absent.
    for (const char* key : {"age", "gender", "profession", "blood_pressure", "is_diabetic", "has_thyroid"}) {
        if (json::has(book.profile, key)) summary[key] = book.profile[key];
    }
    return summary;
}

// Picks the answer by key phrases, and the first match wins, so the order of the tests matters: a
// question with both "swap" and "recipe for" gets the swap answer. The menu is needed just for
// finding the dish of a meal.
QString coachReply(const QString& question, const Json& menu) {
    const QString q = question.toLower();
    const int recipe = q.indexOf(QLatin1String("ingredients for "));
    if (recipe >= 0) {
        // 16 is the length of "ingredients for ". The dish is cut from the original question, not
        // the lowercase copy, so "Ingredients for Dhokla?" gives "Dhokla" with its capital.
        QString dish = question.mid(recipe + 16);
        if (dish.endsWith(QLatin1Char('?'))) dish.chop(1);
        return QStringLiteral("**%1 in 3 steps**\n1. Wash and prep the vegetables; soak grains or dal for 20 minutes.\n"
                              "2. Temper 1 tsp ghee with cumin, ginger and a pinch of hing, then add the main ingredients.\n"
                              "3. Cook covered on low heat until soft; finish with lemon and fresh coriander.")
            .arg(dish);
    }
    // The shortened word catches "substitute" as well as "substitution".
    if (q.contains(QLatin1String("swap")) || q.contains(QLatin1String("substitut"))) {
        return QStringLiteral("You can switch any meal on the device: tap **Substitute with Option 2** under it. Both options are "
                              "balanced for the same targets, so no new menu is needed.");
    }
    if (q.contains(QLatin1String("recipe for"))) {
        // A question that names neither breakfast nor lunch is taken to mean dinner, and that
        // includes one about the snack.
        const QString slot = q.contains(QLatin1String("breakfast")) ? QStringLiteral("breakfast")
                             : q.contains(QLatin1String("lunch"))   ? QStringLiteral("lunch")
                                                                    : QStringLiteral("dinner");
        const QString dish = json::str(json::at(json::at(json::at(menu, "meals"), json::toStd(slot)), "option_1"), "name");
        // The rebuilt question starts with "ingredients for ", so the second call answers in the
        // first branch and goes no deeper. If the menu yields no dish name, the tests below still
        // get their turn.
        if (!dish.isEmpty()) return coachReply(QStringLiteral("ingredients for ") + dish + QLatin1Char('?'), menu);
    }
    if (q.contains(QLatin1String("hydration")) || q.contains(QLatin1String("water"))) {
        return QStringLiteral("**Hydration & spacing:** sip 2.5 to 3 litres through the day, stop 30 minutes before meals and "
                              "start again 45 minutes after, and keep a 3-hour gap between dinner and sleep.");
    }
    return QStringLiteral("Good question! Keep portions steady across the day, pair every meal with a protein, and ask me "
                          "for a **recipe** or a **substitute** any time.");
}

// Every handler that needs the books copies the shared pointer, so they all work on one DietWorld,
// and it lives as long as the handlers do. Each call of this function starts a new, empty one.
void installDietRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<DietWorld>();

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/family-members"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(world->of(*call.account).members);
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/family-members"), [world](LocalPlatform::Call& call) {
        // The id is "fm-" and the first eight hex digits of a random UUID. It goes back in the
        // reply, as the update and delete routes need it in their path.
        Json member = memberFrom(call.body(), QStringLiteral("fm-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
        world->of(*call.account).members.push_back(member);
        return FakeReply::json(member, 201);
    });
    platform.onSignedIn("PUT", QStringLiteral("/patient-portal/family-members/{memberId}"), [world](LocalPlatform::Call& call) {
        // The loop variable is a reference, so the assignment below changes the stored record in
        // place and the member keeps its position in the list.
        for (Json& member : world->of(*call.account).members) {
            if (json::str(member, "id") != call.param("memberId")) continue;
            member = memberFrom(call.body(), call.param("memberId"));
            return FakeReply::json(member);
        }
        return FakeReply::json({{"detail", "Family member not found."}}, 404);
    });
    platform.onSignedIn("DELETE", QStringLiteral("/patient-portal/family-members/{memberId}"), [world](LocalPlatform::Call& call) {
        Json& members = world->of(*call.account).members;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (json::str(*it, "id") != call.param("memberId")) continue;
            // Erasing invalidates the iterator, so the handler must return right after it and not
            // go on with the loop.
            members.erase(it);
            return FakeReply::empty();
        }
        return FakeReply::json({{"detail", "Family member not found."}}, 404);
    });

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet/profile"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        // Any saved profile that isn't null counts as a completed intake. Until then both the
        // profile and the plan are sent as null.
        return FakeReply::json({{"intake_completed", !book.profile.is_null()},
                                {"profile", book.profile},
                                {"tailored_plan", book.profile.is_null() ? Json() : fixtures::dietPlan(std::nullopt)}});
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/diet/profile"), [world](LocalPlatform::Call& call) {
        // The new answers replace the old profile as a whole, so the client has to send the
        // unchanged ones too.
        world->of(*call.account).profile = call.body();
        return FakeReply::json({{"intake_completed", true}});
    });
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet-plan"), [](LocalPlatform::Call& call) {
        const QString member = call.query(QStringLiteral("family_member_id"));
        // No family member in the query means the patient's own plan, passed on as nullopt. The
        // plan comes from the fixtures and doesn't depend on the saved profile.
        return FakeReply::json(fixtures::dietPlan(member.isEmpty() ? std::nullopt : std::optional<QString>(member)));
    });

    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/daily-log"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        const auto it = book.days.find(dayKey(call.query(QStringLiteral("family_member_id")), call.query(QStringLiteral("log_date"))));
        if (it != book.days.end()) return FakeReply::json(it->second);
        // A day that was not saved gets an empty log instead of an error; "has_data" tells it
        // apart from a saved day whose values happen to be zero.
        return FakeReply::json({{"items", Json::array()}, {"water_ml", 0}, {"steps_count", 0}, {"notes", ""}, {"has_data", false}});
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/nutrition/daily-log"), [world](LocalPlatform::Call& call) {
        Json body = call.body();
        const QString day = json::str(body, "log_date");
        if (day.isEmpty()) return FakeReply::json({{"detail", "log_date is required."}}, 422);
        const QString member = json::str(body, "family_member_id");
        // Set here so that it overrides whatever the client sent, since the GET route returns the
        // stored body unchanged.
        body["has_data"] = true;
        // A second save for the same member and day replaces the first one completely; items are
        // not added to those already there.
        world->of(*call.account).days[dayKey(member, day)] = body;
        return FakeReply::json({{"status", "saved"}, {"log_date", json::toStd(day)}});
    });

    // The other tabs' loads: answered so the page starts quietly; their own routes come with them.
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/nutrition/analytics-report"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(analyticsOf(world->of(*call.account), call.query(QStringLiteral("family_member_id")),
                                           call.query(QStringLiteral("period"))));
    });
    // A meal photo: the estimate is the same plain plate whatever the picture, and the photo is
    // kept for its slot of the day.
    platform.onSignedIn("POST", QStringLiteral("/diet/smart-journal/log-meal"), [world](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString slot = json::str(body, "meal_type");
        const QString url = json::str(body, "image_url");
        // The picture has to come inline as a data URL; an ordinary web address is refused.
        if (slot.isEmpty() || !url.startsWith(QLatin1String("data:image/"))) {
            return FakeReply::json({{"detail", "A meal slot and an image are required."}}, 422);
        }
        // The day comes first in this key because today-status selects by that prefix. A second
        // photo for the same slot replaces the first.
        world->of(*call.account).photos[json::str(body, "log_date") + QLatin1Char('|') + slot] = url;
        return FakeReply::json({{"meal", {{"estimated_calories", 520}, {"protein_g", 19.5}, {"carbs_g", 68.0}, {"fat_g", 15.0}}}});
    });
    // The food log of a photo counts its day towards the meal journal; the one that completes 30
    // days in a row grants (and credits) that milestone's reward, once.
    auto milestones = platform.shared<WellnessMilestones>();
    // Works on the shared milestones and not on the diet books: storing a photo through log-meal
    // doesn't advance the streak, this request does.
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/diet/food-log"), [milestones](LocalPlatform::Call& call) {
        const Json body = call.body();
        // An empty or malformed date parses to an invalid QDate, so the single check below covers
        // both.
        const QDate day = QDate::fromString(json::str(body, "log_date"), Qt::ISODate);
        if (!day.isValid() || json::str(body, "meal_type").isEmpty()) {
            return LocalPlatform::error(422, QStringLiteral("A meal slot and a day are required."));
        }
        const auto logged = milestones->logMeal(call.account->id(), day.toString(Qt::ISODate), SystemClock().todayIst());
        return FakeReply::json({{"current_streak", logged.streak}, {"reward_granted", logged.rewardGranted}});
    });
    platform.onSignedIn("GET", QStringLiteral("/diet/smart-journal/today-status"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        // Despite the path, the day comes from the query and not from the clock.
        const QString day = call.query(QStringLiteral("log_date"));
        Json bySlot = Json::object();
        for (const auto& [key, url] : book.photos) {
            if (!key.startsWith(day + QLatin1Char('|'))) continue;
            // Skips the day and the bar to leave the slot: with a ten-character day, "<day>|lunch"
            // is cut from position 11 and gives "lunch".
            bySlot[json::toStd(key.mid(day.size() + 1))] = {{"image_url", json::toStd(url)}};
        }
        return FakeReply::json({{"meals_by_slot", bySlot}});
    });
    platform.onSignedIn("GET", QStringLiteral("/rewards/story-share/active"), [](LocalPlatform::Call&) {
        return FakeReply::json(Json::array());
    });
    // The fixture patient's menu was made today; everyone else has none until the coach makes one.
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet/next-day-menu"), [world](LocalPlatform::Call& call) {
        const DietBook& book = world->of(*call.account);
        // Yesterday's menu is still returned, but its date no longer matches, so the flag is false
        // and a new one can be made.
        return FakeReply::json({{"menu", book.menu},
                                {"already_generated_today", book.menu.is_object() && book.menuMadeOn == SystemClock().todayIst()},
                                {"profile_summary", profileSummaryOf(*call.account, book)}});
    });
    // One generation per calendar day: a second one the same day hands back the menu already made.
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/diet/generate-next-day-menu"), [world](LocalPlatform::Call& call) {
        DietBook& book = world->of(*call.account);
        const Json body = call.body();
        // The default of 0 makes a missing meal count fail the check below, where generatedMenu
        // alone would assume 4.
        const qint64 meals = json::integer(body, "meal_frequency", 0);
        if ((meals != 3 && meals != 4) || json::str(body, "cuisine_preference").trimmed().isEmpty()) {
            return FakeReply::json({{"detail", "Choose 3 or 4 meals and at least one cuisine."}}, 422);
        }
        // Read once, so the comparison and the stored date agree even if midnight passes while the
        // menu is being built.
        const QDate today = SystemClock().todayIst();
        // New choices in the request have no effect on the same day. The input check comes first,
        // so an incomplete request gets 422 even when a menu exists.
        if (book.menu.is_object() && book.menuMadeOn == today) return FakeReply::json({{"menu", book.menu}, {"already_generated_today", true}});
        book.menu = generatedMenu(body);
        book.menuMadeOn = today;
        return FakeReply::json({{"menu", book.menu}, {"already_generated_today", false}});
    });
    platform.onSignedIn("POST", QStringLiteral("/patient-portal/diet/chat"), [world](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString message = json::str(body, "message").trimmed();
        // The history must be an array, though it may be empty; the answer itself depends just on
        // the message and the menu.
        if (message.isEmpty() || !json::at(body, "chat_history").is_array()) {
            return FakeReply::json({{"detail", "A message and the chat history are required."}}, 422);
        }
        return FakeReply::json({{"reply", json::toStd(coachReply(message, world->of(*call.account).menu))}});
    });
    // A fixed answer, the same for every account; generating a menu doesn't change it.
    platform.onSignedIn("GET", QStringLiteral("/patient-portal/diet/next-day-preference"), [](LocalPlatform::Call&) {
        return FakeReply::json({{"next_day_preference", "Vegetarian"}, {"next_day_cuisine", "South Indian"},
                                {"non_veg_days", Json::array()}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("diet", installDietRoutes);
