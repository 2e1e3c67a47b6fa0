// The questionnaire's answers without widgets: the prefill from stored profiles, the profile
// record's 32 members in order, the gym-goer rule, the cooking capacity, the profession shown,
// the first step's refusals, and chosen and typed conditions.

#include "features/diet/data/diet_profile.h"

#include <QTest>

namespace dp = diet_profile;

namespace {

// Follows the answers from a stored profile to the record that is posted: populate reads the JSON,
// the choose and add functions change the answers, firstStepProblem judges them, and body writes
// them out. All of these work on a plain Answers value, so each case can set fields directly and
// look at the result. Records are compared as dumped text, which makes member order and the
// difference between null, an empty list and an empty object count.
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

// Fills in only what is missing, on its own copy, so answers a case has set are kept. Age, gender
// and weight have no defaults in an empty profile, and the cases that are not about the first step
// need them before calling body.
dp::Answers complete(dp::Answers a) {
    if (!a.age) a.age = 31;
    if (!a.gender) a.gender = QStringLiteral("Female");
    if (a.weightText.isEmpty()) a.weightText = QStringLiteral("62.5");
    return a;
}

}  // namespace

class DietProfileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a profile as JSON text and the answers expected from it; the text null stands
    // for having no profile at all.
    void prefill_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("age");      // "" for none
        QTest::addColumn<QString>("gender");   // "" for none
        QTest::addColumn<QString>("weight");
        QTest::addColumn<bool>("diabetic");
        QTest::addColumn<QString>("cooking");
        QTest::newRow("no profile asks for age and gender") << "null" << "" << "" << "" << false << "Full Kitchen";
        QTest::newRow("age as number") << R"J({"age":31,"gender":"Male"})J" << "31" << "Male" << "" << false << "Full Kitchen";
        QTest::newRow("age as text") << R"J({"age":"31"})J" << "31" << "" << "" << false << "Full Kitchen";
        // A fractional age is not cut down to 30; it counts as unknown, so the question is asked.
        QTest::newRow("age 30.5 is asked") << R"J({"age":30.5})J" << "" << "" << "" << false << "Full Kitchen";
        QTest::newRow("age in words is asked") << R"J({"age":"thirty"})J" << "" << "" << "" << false << "Full Kitchen";
        // Only a real boolean counts, so the text "true" leaves the answer at false, unlike the
        // age, which may be text.
        QTest::newRow("diabetic as text is false") << R"J({"is_diabetic":"true"})J" << "" << "" << "" << false << "Full Kitchen";
        // The weight is kept as text for the input field, and the whole number 70 becomes "70"
        // without decimals.
        QTest::newRow("diabetic true") << R"J({"is_diabetic":true,"weight_kg":70})J" << "" << "" << "70" << true << "Full Kitchen";
        // The living situation wins over the stored capacity: Full Kitchen is in the profile but
        // the hostel's own value comes out.
        QTest::newRow("hostel brings its capacity")
            << R"J({"living_situation":"Paying Guest (PG) / Hostel","cooking_capacity":"Full Kitchen"})J" << "" << "" << "" << false
            << "No Stove / Kettle / Mess Canteen Hacks";
        // A living situation that is not recognised brings no capacity, so the default remains.
        QTest::newRow("unknown living keeps capacity") << R"J({"living_situation":"Boat"})J" << "" << "" << "" << false << "Full Kitchen";
    }
    // Missing optionals are turned into empty text to match the columns, so this check cannot tell
    // an unset gender from an empty one.
    void prefill() {
        QFETCH(QString, profile);
        const dp::Answers a = dp::populate(Json::parse(profile.toStdString()));
        QTEST(a.age ? QString::number(*a.age) : QString(), "age");
        QTEST(a.gender.value_or(QString()), "gender");
        QTEST(a.weightText, "weight");
        QTEST(a.isDiabetic, "diabetic");
        QTEST(a.cookingCapacity, "cooking");
    }

    // Mixes usable and unusable entries to show that a bad one is dropped or defaulted by itself,
    // without losing its neighbours.
    void storedListsAndDetailsComeBack() {
        const dp::Answers a = dp::populate(Json::parse(R"J({
            "vitamin_deficiencies":["Vitamin D3", 7, "Copper"],
            "vitamin_details":{"Vitamin D3":{"severity":"Mild","taking_supplement":true},"Copper":"x"},
            "existing_diseases":["Celiac"], "disease_details":{"Celiac":{"duration":"3+ Years"}},
            "non_veg_days":["Sunday"], "height_feet":6.9, "height_inches":"3", "profession":"Teaching",
            "uses_smartwatch":true})J"));
        // The number 7 is skipped because it is not text, while the order of the rest is kept.
        QCOMPARE(a.vitaminDeficiencies, QStringList({"Vitamin D3", "Copper"}));
        QCOMPARE(a.vitaminDetails.value("Vitamin D3").severity, QStringLiteral("Mild"));
        QVERIFY(a.vitaminDetails.value("Vitamin D3").takingSupplement);
        // Copper's details are a plain text instead of an object, so it stays chosen but has no
        // details entry.
        QVERIFY(!a.vitaminDetails.contains("Copper"));
        QCOMPARE(a.existingDiseases, QStringList({"Celiac"}));
        // Only the duration was stored, so the severity takes its default.
        QCOMPARE(a.diseaseDetails.value("Celiac").severity, QStringLiteral("Moderate"));
        QCOMPARE(a.diseaseDetails.value("Celiac").duration, QStringLiteral("3+ Years"));
        // Restored conditions stay chosen without joining the options.
        QVERIFY(!a.diseaseOptions.contains("Celiac"));
        // Heights are read by a different rule from the age: 6.9 is cut to 6, and the text "3" is
        // ignored in favour of the default 7.
        QCOMPARE(a.heightFeet, 6);
        QCOMPARE(a.heightInches, 7);
        QCOMPARE(a.nonVegDays, QStringList({"Sunday"}));
        QCOMPARE(dp::professionShown(a.profession), QStringLiteral("Teaching / Academics"));
        // A profession that matches no option falls back to the desk job for display.
        QCOMPARE(dp::professionShown(QStringLiteral("Pilot")), QStringLiteral("Desk Job / Corporate IT (Sedentary)"));
        // No watch readings are made up.
        QCOMPARE(dump(dp::body(complete(a))["smartwatch_data"]), QStringLiteral("{}"));
    }

    void bodyHoldsThe32MembersInOrder() {
        const Json b = dp::body(complete(dp::populate(Json())));
        // Pins names, order, types and defaults in one comparison. Questions that do not apply are
        // sent as null, and lists and details as empty containers, so no member is ever left out
        // of this record.
        QCOMPARE(dump(b),
                 QStringLiteral(R"J({"height_feet":5,"height_inches":7,"weight_kg":62.5,"age":31,"gender":"Female","is_diabetic":false,"diabetes_stage":null,"blood_pressure":"Normal","has_thyroid":false,"thyroid_type":null,"vitamin_deficiencies":[],"vitamin_details":{},"existing_diseases":[],"disease_details":{},"cuisine_preference":"South Indian","workout_type":"Sedentary / No Workout","workout_days_per_week":null,"fitness_goal":"General Health & Longevity","workout_intensity":"Intermediate","profession":"Desk Job / Corporate IT (Sedentary)","uses_smartwatch":false,"smartwatch_data":{},"uses_treadmill":false,"living_situation":"With Family","cooking_capacity":"Full Kitchen","smokes":false,"smoking_frequency":null,"consumes_alcohol":false,"alcohol_frequency":null,"food_preference":"Vegetarian","non_veg_days":[],"next_day_preference":"Vegetarian"})J"));
        QCOMPARE(int(b.size()), 32);
    }

    // Sets answers directly, without the widgets, so combinations the screen might hide can be
    // tried as well.
    void conditionalAnswersGoOnlyWhenTheyApply() {
        dp::Answers a = complete(dp::populate(Json()));
        a.isDiabetic = true;
        a.diabetesStage = QStringLiteral("Type 1 Diabetes");
        a.workoutType = QStringLiteral("Home Workout / Yoga / Calisthenics");
        a.smokes = true;
        a.foodPreference = QStringLiteral("Vegetarian");
        // The days are sent even though the preference is Vegetarian; unlike the diabetes stage,
        // they are not tied to another answer.
        a.nonVegDays = {QStringLiteral("Friday")};
        Json b = dp::body(a);
        QCOMPARE(json::str(b, "diabetes_stage"), QStringLiteral("Type 1 Diabetes"));
        // No days were chosen, so a workout type that counts as training brings this default,
        // where a sedentary one sends null.
        QCOMPARE(json::str(b, "workout_days_per_week"), QStringLiteral("3-4 days / week"));
        QCOMPARE(json::str(b, "smoking_frequency"), QStringLiteral("Occasional / Social"));
        QCOMPARE(dump(b["non_veg_days"]), QStringLiteral(R"J(["Friday"])J"));
        // Unticking only changes what is written: body sends null but leaves the stage in the
        // answers, so ticking again brings Type 1 back without asking.
        a.isDiabetic = false;
        QVERIFY(dp::body(a)["diabetes_stage"].is_null());
        a.isDiabetic = true;
        QCOMPARE(json::str(dp::body(a), "diabetes_stage"), QStringLiteral("Type 1 Diabetes"));
    }

    // The last row matters most: an unlisted type such as Walking is not counted, so the rule is
    // more than "anything except sedentary".
    void gymGoer_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("gym");
        QTest::newRow("sedentary") << "Sedentary / No Workout" << false;
        QTest::newRow("home") << "Home Workout / Yoga / Calisthenics" << true;
        QTest::newRow("gym") << "Gym (Weight Training & Cardio)" << true;
        QTest::newRow("outdoor") << "Outdoor Running / Sports / Swimming" << true;
        QTest::newRow("other") << "Walking" << false;
    }
    void gymGoer() {
        QFETCH(QString, type);
        QTEST(dp::isGymGoer(type), "gym");
    }

    // Weight texts and whether the first step turns them down. The decimal comma is refused, not
    // converted.
    void firstStepRefusals_data() {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<bool>("refused");
        QTest::newRow("spaces around") << " 70.5 " << false;
        QTest::newRow("decimal comma") << "70,5" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("words") << "heavy" << true;
    }
    void firstStepRefusals() {
        QFETCH(QString, weight);
        // Age and gender are given, so any refusal can come only from the weight.
        dp::Answers a = dp::populate(Json::parse(R"J({"age":31,"gender":"Female"})J"));
        a.weightText = weight;
        QTEST(dp::firstStepProblem(a).has_value(), "refused");
        // Runs for accepted rows only, and expects 70.5 from each; a new accepted row with another
        // weight would need its own expected value.
        if (!dp::firstStepProblem(a)) QCOMPARE(dp::body(a)["weight_kg"].get<double>(), 70.5);
        // Here age and gender are both missing and the weight is fine, which shows that the age is
        // reported first.
        dp::Answers noAge = dp::populate(Json());
        noAge.weightText = QStringLiteral("70");
        QCOMPARE(dp::firstStepProblem(noAge).value_or(QString()), QStringLiteral("Please enter your age in years."));
    }

    void chosenEntriesKeepTheirDetails() {
        dp::Answers a = complete(dp::populate(Json()));
        dp::chooseVitamins(a, {QStringLiteral("Vitamin D3")});
        a.vitaminDetails[QStringLiteral("Vitamin D3")].severity = QStringLiteral("Severe");
        // Unticking everything must not discard the details: the severity set to Severe is there
        // again when the vitamin is chosen once more.
        dp::chooseVitamins(a, {});
        dp::chooseVitamins(a, {QStringLiteral("Vitamin D3")});
        QCOMPARE(a.vitaminDetails.value("Vitamin D3").severity, QStringLiteral("Severe"));
        dp::chooseVitamins(a, {QStringLiteral("None")});
        // None is sent as a chosen entry but carries no details, and those of the vitamin no
        // longer chosen are left out.
        QCOMPARE(dump(dp::body(a)["vitamin_details"]), QStringLiteral("{}"));
        QCOMPARE(dump(dp::body(a)["vitamin_deficiencies"]), QStringLiteral(R"J(["None"])J"));
    }

    void typedConditions() {
        dp::Answers a = complete(dp::populate(Json()));
        // Starting from None shows that adding a real condition replaces it, since the two cannot
        // both hold.
        dp::chooseDiseases(a, {QStringLiteral("None")});
        // A text of spaces is empty once trimmed, so it is refused and nothing is added.
        QVERIFY(!dp::addTypedCondition(a, QStringLiteral("   ")));
        QVERIFY(dp::addTypedCondition(a, QStringLiteral("  Celiac ")));
        QCOMPARE(a.existingDiseases, QStringList({"Celiac"}));
        // The new option goes in just before None, which has to stay last in the list.
        QCOMPARE(a.diseaseOptions.at(a.diseaseOptions.size() - 2), QStringLiteral("Celiac"));
        QCOMPARE(a.diseaseOptions.last(), QStringLiteral("None"));
        // The condition is already chosen, so adding it again reports false.
        QVERIFY(!dp::addTypedCondition(a, QStringLiteral("Celiac")));
        a.diseaseDetails[QStringLiteral("Celiac")].severity = QStringLiteral("Chronic / Severe");
        dp::chooseDiseases(a, {});
        // After unticking, the same text is accepted again, although it is still among the
        // options; the count below shows it is not listed twice.
        QVERIFY(dp::addTypedCondition(a, QStringLiteral("Celiac")));
        // Typed again after unticking: it starts again from the defaults.
        QCOMPARE(a.diseaseDetails.value("Celiac").severity, QStringLiteral("Moderate"));
        QCOMPARE(a.diseaseOptions.count("Celiac"), 1);
        QCOMPARE(dump(dp::body(a)["disease_details"]), QStringLiteral(R"J({"Celiac":{"severity":"Moderate","duration":"6 - 12 Months"}})J"));
    }
};

// Nothing here uses widgets, so the macro that creates only a QCoreApplication is enough.
QTEST_GUILESS_MAIN(DietProfileTest)
#include "diet_profile_test.moc"
