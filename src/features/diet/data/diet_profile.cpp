/*
 * Supplies the questionnaire's choices and carries its answers from a stored profile to the record
 * that is sent. populate lays the stored values over the start values of Answers, the choosing
 * functions then keep the selected names and their detail maps in step, and body turns the result
 * into JSON. firstStepProblem comes before body, which otherwise fills in zeros and an empty
 * gender. The functions keep no state of their own: what passes between them is in Answers.
 * Several rules compare option texts literally, so rewording an option can change behaviour as
 * well as display.
 */
#include "features/diet/data/diet_profile.h"

namespace diet_profile {

QStringList feetOptions() { return {"4", "5", "6", "7"}; }

QStringList inchOptions() {
    QStringList out;
    for (int i = 0; i <= 11; ++i) out << QString::number(i);
    return out;
}

QStringList diabetesStages() {
    return {"Pre-diabetes", "Type 1 Diabetes", "Type 2 Diabetes (Diet controlled)", "Type 2 Diabetes (Oral medication)",
            "Type 2 Diabetes (Insulin dependent)", "Gestational Diabetes"};
}

QStringList bloodPressures() {
    return {"Normal (120/80 mmHg)", "High / Hypertension (Stage 1 / Stage 2)", "Low / Hypotension"};
}

QStringList thyroidTypes() {
    return {"Hypothyroidism (Underactive)", "Hyperthyroidism (Overactive)", "Autoimmune Thyroiditis (Thyroid Antibodies)",
            "Goitre / Thyroid Nodules"};
}

// The last entry must stay spelled like kNone, which chooseVitamins and body compare with to keep
// it out of the details.
QStringList vitaminOptions() {
    return {"Vitamin D3",          "Vitamin B12",          "Iron Deficiency / Anemia", "Calcium Deficiency",
            "Folic Acid / Folate", "Zinc Deficiency",      "Magnesium Deficiency",     "Vitamin C Deficiency",
            "None"};
}

// "Moderate" is also the start severity in VitaminDetail, so the two spellings have to change
// together. The same holds for DiseaseDetail and the severity and duration lists below.
QStringList vitaminSeverities() { return {"Mild", "Moderate", "Severe"}; }

// "None" has to stay last: addTypedCondition puts a typed condition just before the final entry.
QStringList diseaseOptions() {
    return {"PCOS / PCOD",
            "Fatty Liver (Grade 1/2/3)",
            "High Cholesterol / Dyslipidemia",
            "GERD / Acid Reflux / Gastritis",
            "Kidney Stones / Renal Colic",
            "Arthritis / Joint Pain",
            "Gout / High Uric Acid",
            "Migraine / Chronic Headache",
            "Asthma / Respiratory Allergies",
            "Heart Disease / Cardiac Stent",
            "IBS / Irritable Bowel",
            "Eczema / Psoriasis",
            "Chronic Constipation",
            "None"};
}

QStringList diseaseSeverities() { return {"Mild / Initial", "Moderate", "Chronic / Severe"}; }
QStringList diseaseDurations() { return {"< 6 Months", "6 - 12 Months", "1 - 3 Years", "3+ Years"}; }

// isGymGoer searches these texts for words such as "gym", "workout" and "sedentary", so new
// wording can change whether the training days are sent.
QStringList workoutTypes() {
    return {"Sedentary / No Workout", "Home Workout / Yoga / Calisthenics", "Gym (Weight Training & Cardio)",
            "Outdoor Running / Sports / Swimming"};
}

QStringList workoutDays() { return {"1-2 days / week", "3-4 days / week", "5-6 days / week", "Daily (7 days)"}; }

QStringList fitnessGoals() {
    return {"Muscle Building / Hypertrophy", "Weight Loss / Fat Cut", "Weight Gain / Bulking", "Endurance & Stamina",
            "Flexibility & Mobility / Rehab", "General Health & Longevity"};
}

QStringList workoutIntensities() { return {"Beginner", "Intermediate", "Advanced / Athlete"}; }

// The first entry doubles as the fallback of professionShown, and the order decides which option
// wins when an answer matches several.
QStringList professions() {
    return {"Desk Job / Corporate IT (Sedentary)",
            "Healthcare Worker / Doctor / Nurse (Active / Shifts)",
            "Field Sales / Travel / Marketing",
            "Teaching / Academics",
            "Student (Exam stress / late study)",
            "Homemaker (Active domestic work)",
            "Stay-at-Home Parent / Retired (Stays at home / Low activity)",
            "Heavy Physical Labor / Construction",
            "Night Shift / BPO / Rotating Shifts"};
}

// cookingCapacityFor and livingInfo compare with these texts in full, so a change here needs the
// same change there.
QStringList livingSituations() {
    return {"With Family", "Bachelor / Living Alone", "With Friends / Flatmates", "Paying Guest (PG) / Hostel"};
}

QStringList foodPreferences() {
    return {"Vegetarian", "Non-Vegetarian", "Eggetarian", "Jain (Strict No Onion/Garlic/Roots)", "Vegan (100% Plant-Based)"};
}

QStringList weekDays() { return {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}; }

QStringList cuisines() {
    return {"South Indian", "North Indian", "Bengali", "Gujarati", "Maharashtrian", "Continental", "Chinese", "Italian",
            "Pan-Indian / Mixed"};
}

QStringList smokingFrequencies() {
    return {"Occasional / Social", "1-3 cigarettes / day", "4-10 cigarettes / day", "10+ heavy smoker / day"};
}

QStringList alcoholFrequencies() {
    return {"Occasional / Festivals only", "1-2 times / month", "1-2 times / week", "3+ times / week", "Daily"};
}

QStringList genders() { return {"Female", "Male", "Other"}; }

namespace {

const QString kNone = QStringLiteral("None");

// A null value counts as no answer, which lets callers tell it from a text that was stored.
std::optional<QString> textOf(const Json& profile, const char* key) {
    const Json& v = json::at(profile, key);
    if (v.is_null()) return std::nullopt;
    return json::text(v);
}

// Leaves the target untouched when there is no value, so the start value from Answers survives.
void readText(const Json& profile, const char* key, QString& into) {
    if (auto v = textOf(profile, key)) into = *v;
}

// Takes JSON numbers only; a number stored as text leaves the start value. A decimal is cut toward
// zero, so 5.9 becomes 5.
void readWhole(const Json& profile, const char* key, qint64& into) {
    const Json& v = json::at(profile, key);
    if (v.is_number()) into = v.is_number_float() ? qint64(v.get<double>()) : v.get<qint64>();
}

// Only text entries are taken: anything else in a stored list is not an answer of ours.
QStringList texts(const Json& v) {
    QStringList out;
    if (!v.is_array()) return out;
    for (const Json& item : v) {
        if (item.is_string()) out << json::toQString(item.get<std::string>());
    }
    return out;
}

// Starts from an array so that an empty list is sent as [] and not as null.
Json textList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(json::toStd(s));
    return out;
}

// Null marks a follow-up question that does not apply, while its key stays in the record.
Json textOrNull(bool when, const QString& value) { return when ? Json(json::toStd(value)) : Json(nullptr); }

}  // namespace

// Begins with the start values and replaces those the profile answers, so a partial record still
// gives a full set of answers.
Answers populate(const Json& profile) {
    Answers a;
    if (!profile.is_object()) return a;
    if (auto age = textOf(profile, "age")) {
        bool ok = false;
        // The whole text must be an integer: "34" is taken, while "34.5" leaves the age unset and
        // its profile flag false, so the patient is still asked.
        const qint64 value = age->toLongLong(&ok);
        if (ok) {
            a.age = value;
            a.ageFromProfile = true;
        }
    }
    // An empty gender counts as missing, so it is not marked as coming from the profile.
    if (auto gender = textOf(profile, "gender"); gender && !gender->isEmpty()) {
        a.gender = *gender;
        a.genderFromProfile = true;
    }
    readWhole(profile, "height_feet", a.heightFeet);
    readWhole(profile, "height_inches", a.heightInches);
    readText(profile, "weight_kg", a.weightText);
    a.isDiabetic = json::isTrue(profile, "is_diabetic");
    readText(profile, "diabetes_stage", a.diabetesStage);
    readText(profile, "blood_pressure", a.bloodPressure);
    a.hasThyroid = json::isTrue(profile, "has_thyroid");
    readText(profile, "thyroid_type", a.thyroidType);
    if (json::at(profile, "vitamin_deficiencies").is_array()) a.vitaminDeficiencies = texts(json::at(profile, "vitamin_deficiencies"));
    const Json& vitamins = json::at(profile, "vitamin_details");
    if (vitamins.is_object()) {
        for (auto it = vitamins.begin(); it != vitamins.end(); ++it) {
            // A malformed entry is skipped alone, and the entries after it are still read. In a
            // well-formed one, a missing severity keeps the default of VitaminDetail.
            if (!it.value().is_object()) continue;
            VitaminDetail d;
            if (auto s = textOf(it.value(), "severity")) d.severity = *s;
            d.takingSupplement = json::isTrue(it.value(), "taking_supplement");
            a.vitaminDetails.insert(json::toQString(it.key()), d);
        }
    }
    if (json::at(profile, "existing_diseases").is_array()) a.existingDiseases = texts(json::at(profile, "existing_diseases"));
    const Json& diseases = json::at(profile, "disease_details");
    if (diseases.is_object()) {
        for (auto it = diseases.begin(); it != diseases.end(); ++it) {
            if (!it.value().is_object()) continue;
            DiseaseDetail d;
            if (auto s = textOf(it.value(), "severity")) d.severity = *s;
            if (auto s = textOf(it.value(), "duration")) d.duration = *s;
            a.diseaseDetails.insert(json::toQString(it.key()), d);
        }
    }
    readText(profile, "workout_type", a.workoutType);
    readText(profile, "workout_days_per_week", a.workoutDaysPerWeek);
    readText(profile, "fitness_goal", a.fitnessGoal);
    readText(profile, "workout_intensity", a.workoutIntensity);
    readText(profile, "profession", a.profession);
    a.usesSmartwatch = json::isTrue(profile, "uses_smartwatch");
    readText(profile, "living_situation", a.livingSituation);
    // Must follow the reading of the living situation, from which the capacity is derived; a
    // stored capacity is not read. "Bachelor / Living Alone" gives "Quick 15-Min 1-Pan Meals", and
    // a situation outside the table keeps the start value.
    if (auto capacity = cookingCapacityFor(a.livingSituation)) a.cookingCapacity = *capacity;
    a.smokes = json::isTrue(profile, "smokes");
    readText(profile, "smoking_frequency", a.smokingFrequency);
    a.consumesAlcohol = json::isTrue(profile, "consumes_alcohol");
    readText(profile, "alcohol_frequency", a.alcoholFrequency);
    readText(profile, "food_preference", a.foodPreference);
    if (json::at(profile, "non_veg_days").is_array()) a.nonVegDays = texts(json::at(profile, "non_veg_days"));
    readText(profile, "cuisine_preference", a.cuisinePreference);
    return a;
}

bool isGymGoer(const QString& workoutType) {
    const QString t = workoutType.toLower();
    // Tested first because "Sedentary / No Workout" itself contains "workout" and would pass the
    // test below. "Home Workout / Yoga / Calisthenics" gets past this line and counts through that
    // same word.
    if (t.contains(QLatin1String("sedentary")) || t.contains(QLatin1String("no workout"))) return false;
    return t.contains(QLatin1String("gym")) || t.contains(QLatin1String("workout")) || t.contains(QLatin1String("sports")) ||
           t.contains(QLatin1String("running"));
}

// Matches the full text, case included. None tells the caller to keep the capacity it has.
std::optional<QString> cookingCapacityFor(const QString& living) {
    if (living == QLatin1String("With Family")) return QStringLiteral("Full Kitchen");
    if (living == QLatin1String("Bachelor / Living Alone")) return QStringLiteral("Quick 15-Min 1-Pan Meals");
    if (living == QLatin1String("With Friends / Flatmates")) return QStringLiteral("Shared Kitchen Batch-Cooking");
    if (living == QLatin1String("Paying Guest (PG) / Hostel")) return QStringLiteral("No Stove / Kettle / Mess Canteen Hacks");
    return std::nullopt;
}

QString livingInfo(const QString& living) {
    if (living == QLatin1String("With Family"))
        return QStringLiteral("🏠 With Family: Full kitchen available. Nutritious multi-dish traditional cooked meals, stuffed "
                              "rotis, slow-cooked dals, and fresh buttermilk.");
    if (living == QLatin1String("Paying Guest (PG) / Hostel"))
        return QStringLiteral("🏢 PG / Hostel: Zero stove or limited kettle. We provide portable high-protein food options like "
                              "Sattu drinks, roasted chana, peanut butter brown bread, sprouts, boiled eggs, and mess survival "
                              "adaptations.");
    // Also the answer for a situation that none of the tests above recognise, so the line is never
    // empty.
    return QStringLiteral("🍳 Bachelor / With Friends: Fast 15-minute 1-pan stir-fries, egg scrambles, paneer cubes, and 1-pot "
                          "pulao recipes without needing pro-chef skills.");
}

// An exact option wins; otherwise the first option containing the answer is shown, ignoring case.
// "teaching" shows "Teaching / Academics", and "shift" stops at the healthcare entry, which comes
// before the night shift one. An empty answer is contained in the first option, and an unmatched
// one falls back to it.
QString professionShown(const QString& answer) {
    const QStringList options = professions();
    if (options.contains(answer)) return answer;
    const QString lower = answer.toLower();
    for (const QString& option : options) {
        if (option.toLower().contains(lower)) return option;
    }
    return options.first();
}

std::optional<double> readWeight(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero and negative values.
    if (!ok || !(value > 0)) return std::nullopt;
    return value;
}

// Reports one problem at a time, in the order age, gender, weight; the next shows once the earlier
// one is solved.
std::optional<QString> firstStepProblem(const Answers& a) {
    if (!a.age || *a.age <= 0) return QStringLiteral("Please enter your age in years.");
    if (!a.gender || a.gender->isEmpty()) return QStringLiteral("Please choose your gender.");
    if (!readWeight(a.weightText)) return QStringLiteral("Please enter your weight in kg, such as 65.5.");
    return std::nullopt;
}

Json body(const Answers& a) {
    Json vitaminDetails = Json::object();
    // Walks the chosen names, not the detail map, because the map may still hold details of
    // vitamins no longer chosen. A chosen name without details gets the defaults, since
    // QMap::value returns a default-made VitaminDetail.
    for (const QString& v : a.vitaminDeficiencies) {
        if (v == kNone) continue;
        const VitaminDetail d = a.vitaminDetails.value(v);
        vitaminDetails[json::toStd(v)] = {{"severity", json::toStd(d.severity)}, {"taking_supplement", d.takingSupplement}};
    }
    Json diseaseDetails = Json::object();
    for (const QString& c : a.existingDiseases) {
        // "None" stays in the list of names sent below but has no severity or duration to
        // describe.
        if (c == kNone) continue;
        const DiseaseDetail d = a.diseaseDetails.value(c);
        diseaseDetails[json::toStd(c)] = {{"severity", json::toStd(d.severity)}, {"duration", json::toStd(d.duration)}};
    }
    Json b = Json::object();
    b["height_feet"] = a.heightFeet;
    b["height_inches"] = a.heightInches;
    // The fallbacks here and in the next two lines take effect only if firstStepProblem was not
    // heeded.
    b["weight_kg"] = readWeight(a.weightText).value_or(0.0);
    b["age"] = a.age.value_or(0);
    b["gender"] = json::toStd(a.gender.value_or(QString()));
    b["is_diabetic"] = a.isDiabetic;
    // Answers keeps its stage when the diabetes answer is no, so the text is held back here;
    // otherwise a stage would be sent for a patient who has none. Thyroid, smoking and alcohol
    // follow the same pattern.
    b["diabetes_stage"] = textOrNull(a.isDiabetic, a.diabetesStage);
    b["blood_pressure"] = json::toStd(a.bloodPressure);
    b["has_thyroid"] = a.hasThyroid;
    b["thyroid_type"] = textOrNull(a.hasThyroid, a.thyroidType);
    b["vitamin_deficiencies"] = textList(a.vitaminDeficiencies);
    b["vitamin_details"] = std::move(vitaminDetails);
    b["existing_diseases"] = textList(a.existingDiseases);
    b["disease_details"] = std::move(diseaseDetails);
    b["cuisine_preference"] = json::toStd(a.cuisinePreference);
    b["workout_type"] = json::toStd(a.workoutType);
    // Depends on the wording of the workout type: "Sedentary / No Workout" sends null even though
    // workoutDaysPerWeek holds a value.
    b["workout_days_per_week"] = textOrNull(isGymGoer(a.workoutType), a.workoutDaysPerWeek);
    b["fitness_goal"] = json::toStd(a.fitnessGoal);
    b["workout_intensity"] = json::toStd(a.workoutIntensity);
    b["profession"] = json::toStd(a.profession);
    b["uses_smartwatch"] = a.usesSmartwatch;
    // No watch is connected to the desktop: its readings are never made up.
    b["smartwatch_data"] = Json::object();
    b["uses_treadmill"] = false;
    b["living_situation"] = json::toStd(a.livingSituation);
    b["cooking_capacity"] = json::toStd(a.cookingCapacity);
    b["smokes"] = a.smokes;
    b["smoking_frequency"] = textOrNull(a.smokes, a.smokingFrequency);
    b["consumes_alcohol"] = a.consumesAlcohol;
    b["alcohol_frequency"] = textOrNull(a.consumesAlcohol, a.alcoholFrequency);
    b["food_preference"] = json::toStd(a.foodPreference);
    b["non_veg_days"] = textList(a.nonVegDays);
    // Answers has no separate field for this, so the general food preference is sent again.
    b["next_day_preference"] = json::toStd(a.foodPreference);
    return b;
}

// Replaces the selection but leaves the details of deselected names in the map. A vitamin set to
// "Severe", dropped and chosen again is therefore still "Severe"; body leaves such leftovers out
// while the name is not chosen.
void chooseVitamins(Answers& a, const QStringList& chosen) {
    a.vitaminDeficiencies = chosen;
    for (const QString& v : chosen) {
        if (v != kNone && !a.vitaminDetails.contains(v)) a.vitaminDetails.insert(v, VitaminDetail{});
    }
}

void chooseDiseases(Answers& a, const QStringList& chosen) {
    a.existingDiseases = chosen;
    for (const QString& c : chosen) {
        // The contains test protects values already entered, because QMap::insert would overwrite
        // them with the defaults.
        if (c != kNone && !a.diseaseDetails.contains(c)) a.diseaseDetails.insert(c, DiseaseDetail{});
    }
}

// Adds the trimmed text both as an option and as a chosen condition, so it appears in the list
// already selected. Names are compared exactly, case included.
bool addTypedCondition(Answers& a, const QString& text) {
    const QString condition = text.trimmed();
    if (condition.isEmpty() || a.existingDiseases.contains(condition)) return false;
    // Inserts before the last entry to keep "None" at the end: with the 14 starting options the
    // condition goes to index 13 and "None" moves to 14. The lower bound of 0 covers an empty
    // list, where size minus one would be -1. A condition that is already an option is not listed
    // twice.
    if (!a.diseaseOptions.contains(condition)) a.diseaseOptions.insert(std::max<qsizetype>(0, a.diseaseOptions.size() - 1), condition);
    // A named condition contradicts "None", so that choice is withdrawn.
    a.existingDiseases.removeAll(kNone);
    a.existingDiseases << condition;
    // Unlike chooseDiseases, this overwrites: a condition that was dropped and is typed again
    // starts from the default severity and duration.
    a.diseaseDetails.insert(condition, DiseaseDetail{});
    return true;
}

}  // namespace diet_profile
