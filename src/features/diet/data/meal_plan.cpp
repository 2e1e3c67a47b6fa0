/*
 * Reads tomorrow's menu for display and picks the daily advice. For the menu, option() selects the
 * object of the active choice, and dishName() and digestiveTip() read from it, each with a
 * fallback so that a sparse plan still shows something. For the advice, vitalsFrom() reduces the
 * profile to three flags, dos() and donts() build a list from a stream and those flags, and
 * shownToday() cuts three entries out of it by the number from dayIndex(). The functions keep no
 * state, so the same input gives the same text.
 */
#include "features/diet/data/meal_plan.h"

namespace meal_plan {

// These are the plan's own keys: the third is "evening_snack", where the photo slots use "snacks",
// so the two sets cannot be swapped for each other.
QStringList slotKeys() { return {"breakfast", "lunch", "evening_snack", "dinner"}; }

// A key outside the four comes back unchanged, so an unexpected slot is still shown under its raw
// name.
QString slotLabel(const QString& key) {
    if (key == QLatin1String("breakfast")) return QStringLiteral("Breakfast");
    if (key == QLatin1String("lunch")) return QStringLiteral("Lunch");
    if (key == QLatin1String("evening_snack")) return QStringLiteral("Evening Snack");
    if (key == QLatin1String("dinner")) return QStringLiteral("Dinner");
    return key;
}

QString shown(const Json& map, std::string_view key) {
    return json::has(map, key) ? json::text(json::at(map, key)) : QStringLiteral("--");
}

// Returns a copy, so the result stays valid after the slot is gone. Anything that is not an
// object, such as null or a text, becomes an empty object, and the readers below then fall through
// to their defaults.
Json option(const Json& slot, int active) {
    const Json& o = json::at(slot, active == 2 ? "option_2" : "option_1");
    return o.is_object() ? o : Json::object();
}

// "slot_title" wins over "meal_name" when both are present; the caller's label is used only when
// neither is.
QString slotTitle(const Json& slot, const QString& defaultLabel) {
    if (json::has(slot, "slot_title")) return json::str(slot, "slot_title");
    if (json::has(slot, "meal_name")) return json::str(slot, "meal_name");
    return defaultLabel;
}

QString dishName(const Json& o) {
    if (json::has(o, "name")) return json::str(o, "name");
    if (json::has(o, "dish_name")) return json::str(o, "dish_name");
    return QStringLiteral("Nutritious Balanced Meal");
}

QString digestiveTip(const Json& o) {
    // The order of the keys is their priority: the first one present ends the search, and later
    // ones are not joined to it.
    for (const char* key : {"ayurvedic_homeo_tip", "homeopathic_digestive_tip", "digestive_tip"}) {
        if (json::has(o, key)) return json::str(o, key);
    }
    return {};
}

// The title follows the same rule as slotTitle(), but the dish is taken from "name" alone:
// "dish_name" is not consulted, and the defaults differ from the one in dishName().
QString swapMessage(const Json& slot, const QString& defaultLabel, int toOption) {
    const QString title = slotTitle(slot, defaultLabel);
    // Only 1 is worded as a return to the first option; every other value is worded as a move to
    // option 2. option() defaults the other way round, so callers should pass 1 or 2 and nothing
    // else.
    if (toOption == 1) {
        const Json o = option(slot, 1);
        return QStringLiteral("Switched ") + title + QStringLiteral(" back to Option 1: ") +
               (json::has(o, "name") ? json::str(o, "name") : QStringLiteral("Primary Option"));
    }
    const Json o = option(slot, 2);
    return QStringLiteral("Substituted ") + title + QStringLiteral(" with Option 2: ") +
           (json::has(o, "name") ? json::str(o, "name") : QStringLiteral("Substitute Option"));
}

Vitals vitalsFrom(const Json& summary) {
    Vitals v;
    v.diabetic = json::isTrue(summary, "is_diabetic");
    // Lower-cased so that the match ignores case. A missing reading counts as "Normal", which
    // leaves the flag false.
    const QString bp = json::str(summary, "blood_pressure", QStringLiteral("Normal")).toLower();
    // A substring match: "High" and "Stage 1" both set the flag, while a plain reading such as
    // "150/95" contains neither word and does not.
    v.highBloodPressure = bp.contains(QLatin1String("high")) || bp.contains(QLatin1String("stage"));
    v.thyroid = json::isTrue(summary, "has_thyroid");
    return v;
}

Stream streamOf(int index) {
    if (index == 0) return Stream::allopathy;
    if (index == 1) return Stream::ayurveda;
    return Stream::homeopathy;
}

// Each stream yields five entries whatever the vitals are. A flag swaps the text at a fixed
// position and never adds or removes one, so a changed profile does not shift the rotation in
// shownToday().
QStringList dos(Stream stream, const Vitals& v) {
    switch (stream) {
    case Stream::allopathy:
        // Diabetes chooses the first entry, high blood pressure the second and thyroid the third;
        // the last two are the same for everyone. The flags have no effect on the other two
        // streams.
        return {v.diabetic ? QStringLiteral("Preload fiber: 1 tbsp soaked chia or methi seeds 10 mins before meals to blunt "
                                            "insulin spike by 25-30%.")
                           : QStringLiteral("Maintain steady protein pacing (20-25g per main meal) to prevent muscle catabolism."),
                v.highBloodPressure
                    ? QStringLiteral("Boost cellular potassium & magnesium with fresh coconut water and cooked moringa leaves.")
                    : QStringLiteral("Target 30-35ml clean water per kg body weight for optimal kidney eGFR filtration."),
                v.thyroid ? QStringLiteral("Always steam cruciferous veggies (cauliflower, cabbage) thoroughly to neutralize "
                                           "goitrogenic thiocyanates.")
                          : QStringLiteral("Incorporate omega-3 rich walnuts and ground flaxseeds for arterial wall elasticity."),
                QStringLiteral("Engage in a 10-15 minute gentle walk within 30 minutes after your largest meal to facilitate "
                               "GLUT-4 glucose clearance."),
                QStringLiteral("Pair non-heme plant iron (spinach, lentils) with Vitamin C (fresh lemon) to double iron absorption.")};
    case Stream::ayurveda:
        return {QStringLiteral("Sip warm Cumin-Coriander-Fennel (CCF) water before lunch to stoke Jatharagni (digestive metabolic fire)."),
                QStringLiteral("Consume the heaviest meal at midday (12:00 PM - 1:30 PM) when Pitta and digestive strength peak "
                               "with the sun."),
                QStringLiteral("Cook seasonal pulses with a pinch of Hing (asafoetida) and fresh ginger to eliminate Vata-induced "
                               "bloating."),
                QStringLiteral("Include pure A2 cow ghee (1 tsp) on warm rotis or dal to lubricate intestinal villi and nourish Ojas."),
                QStringLiteral("Drink warm turmeric milk (golden milk) with a pinch of black pepper 45 minutes before sleep for "
                               "cellular repair.")};
    case Stream::homeopathy:
        // Leaves the switch for the list after it, so that the function returns a list on every
        // path, even for a value outside the enum.
        break;
    }
    return {QStringLiteral("The Golden Clean Mouth Rule: Ensure mouth is completely neutral and free of food, tea, or mint 30 "
                           "mins before & after dose."),
            QStringLiteral("Allow sweet globules or water dilutions to dissolve gently under the tongue for rapid sublingual "
                           "neural absorption."),
            QStringLiteral("Store homeopathic remedy vials in a cool, dry cabinet away from direct sunlight, wifi routers, and "
                           "strong perfumes."),
            QStringLiteral("Drink room-temperature filtered water throughout the day to support vital force detoxification."),
            QStringLiteral("Maintain a consistent daily schedule for constitutional remedies to reinforce cyclical cellular response.")};
}

// Built like dos(), again with five entries per stream, so both lists can be rotated with the same
// day number.
QStringList donts(Stream stream, const Vitals& v) {
    switch (stream) {
    case Stream::allopathy:
        // Here high blood pressure chooses the third entry and diabetes the fourth; the thyroid
        // flag is not read.
        return {QStringLiteral("Avoid grapefruit and pomelo with Statins or Calcium Channel Blockers (inhibits CYP3A4 liver enzymes)."),
                QStringLiteral("Do not combine calcium supplements or dairy with oral iron or thyroid medication (separate by 2 "
                               "to 4 hours)."),
                v.highBloodPressure ? QStringLiteral("Strictly avoid added table salt, processed pickles, papads, and instant "
                                                     "noodles (>2g sodium/day).")
                                    : QStringLiteral("Avoid high-fructose corn syrup, sweetened sodas, and hidden trans fats in "
                                                     "packaged bakery items."),
                v.diabetic ? QStringLiteral("Do not drink strained fruit juices on an empty stomach; they cause rapid glycemic "
                                            "surges without fiber protection.")
                           : QStringLiteral("Do not sleep immediately after dinner; leave a minimum 2.5-hour gap to prevent acid "
                                            "reflux."),
                QStringLiteral("Avoid consuming NSAIDs or painkillers on an empty stomach to prevent gastric mucosal ulceration.")};
    case Stream::ayurveda:
        return {QStringLiteral("Strictly avoid Viruddha Ahara (incompatible foods): Never combine milk with sour fruits, melons, "
                               "or citrus."),
                QStringLiteral("Never consume heated or cooked honey above 40°C; Classical Ayurveda notes it undergoes molecular "
                               "transformation into toxic Ama."),
                QStringLiteral("Do not drink refrigerated, iced water during meals; it abruptly quenches the digestive fire (Agni)."),
                QStringLiteral("Avoid consuming fish or non-veg proteins alongside milk, curd, or cottage cheese in the same meal."),
                QStringLiteral("Do not eat when feeling anxious, angry, or hurried; stress severely vitiates Vata and halts "
                               "digestive secretions.")};
    case Stream::homeopathy:
        // As in dos(), the homeopathy list stands after the switch and also serves as the general
        // fallback.
        break;
    }
    return {QStringLiteral("Strict Antidote: Avoid applying or inhaling strong camphor, eucalyptus, Vicks, menthol, or clove balms."),
            QStringLiteral("Do not chew raw pungent onions, raw garlic, or strong mint chewing gum within 1 hour of taking sweet pills."),
            QStringLiteral("Avoid strong black coffee or energy drinks during active constitutional treatment; caffeine antidotes "
                           "many plant remedies."),
            QStringLiteral("Do not touch sweet globules with sweaty or perfumed bare hands; dispense directly into the bottle cap."),
            QStringLiteral("Never store homeopathic medicine bottles near microwave ovens, aromatic spices, or essential oil diffusers.")};
}

qint64 dayIndex(const QDate& localDate) {
    // 366 leaves room for the longest year, so the number rises with every date and no two dates
    // share one. 31 December 2024 gives 2024 × 366 + 365 = 741149 and 1 January 2025 gives 741150.
    // After a year of 365 days one number is skipped, so the rotation moves two places that night.
    return qint64(localDate.year()) * 366 + QDate(localDate.year(), 1, 1).daysTo(localDate);
}

// The day must not be negative, since the remainder would then be negative too and no valid
// position.
QStringList shownToday(const QStringList& entries, qint64 day) {
    QStringList out;
    // Without this the remainder below would divide by zero.
    if (entries.isEmpty()) return out;
    // Moves one place a day and wraps at the end: with five entries, day 741149 shows positions 4,
    // 0 and 1, and day 741150 shows 0, 1 and 2. A list of fewer than three entries repeats some of
    // them. The remainder is taken in 64 bits and narrowed only afterwards.
    for (int i = 0; i < 3; ++i) out << entries.at(int((day + i) % entries.size()));
    return out;
}

}  // namespace meal_plan
