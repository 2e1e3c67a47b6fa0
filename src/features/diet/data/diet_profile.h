#pragma once

#include "core/json/json_util.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The health and diet questionnaire's answers and the profile record they make, without widgets.
namespace diet_profile {

// The option lists, in the order shown.
QStringList feetOptions();       // 4..7
QStringList inchOptions();       // 0..11
QStringList diabetesStages();
QStringList bloodPressures();
QStringList thyroidTypes();
QStringList vitaminOptions();    // "None" last
QStringList vitaminSeverities();
QStringList diseaseOptions();    // "None" last
QStringList diseaseSeverities();
QStringList diseaseDurations();
QStringList workoutTypes();
QStringList workoutDays();
QStringList fitnessGoals();
QStringList workoutIntensities();
QStringList professions();
QStringList livingSituations();
QStringList foodPreferences();
QStringList weekDays();
QStringList cuisines();
QStringList smokingFrequencies();
QStringList alcoholFrequencies();
QStringList genders();

struct VitaminDetail {
    QString severity = QStringLiteral("Moderate");
    bool takingSupplement = false;
};
struct DiseaseDetail {
    QString severity = QStringLiteral("Moderate");
    QString duration = QStringLiteral("6 - 12 Months");
};

struct Answers {
    // None until the stored profile or the patient gives them: never an invented age or gender.
    std::optional<qint64> age;
    std::optional<QString> gender;
    // Whether the stored profile held them: then they show read-only, as the account's.
    bool ageFromProfile = false;
    bool genderFromProfile = false;
    qint64 heightFeet = 5;
    qint64 heightInches = 7;
    QString weightText;
    bool isDiabetic = false;
    QString diabetesStage = QStringLiteral("Type 2 Diabetes (Diet controlled)");
    QString bloodPressure = QStringLiteral("Normal");
    bool hasThyroid = false;
    QString thyroidType = QStringLiteral("Hypothyroidism (Underactive)");
    QStringList vitaminDeficiencies;
    QMap<QString, VitaminDetail> vitaminDetails;
    QStringList diseaseOptions = diet_profile::diseaseOptions();
    QStringList existingDiseases;
    QMap<QString, DiseaseDetail> diseaseDetails;
    QString workoutType = QStringLiteral("Sedentary / No Workout");
    QString workoutDaysPerWeek = QStringLiteral("3-4 days / week");
    QString fitnessGoal = QStringLiteral("General Health & Longevity");
    QString workoutIntensity = QStringLiteral("Intermediate");
    QString profession = QStringLiteral("Desk Job / Corporate IT (Sedentary)");
    bool usesSmartwatch = false;
    QString livingSituation = QStringLiteral("With Family");
    QString cookingCapacity = QStringLiteral("Full Kitchen");
    QString foodPreference = QStringLiteral("Vegetarian");
    QStringList nonVegDays;
    QString cuisinePreference = QStringLiteral("South Indian");
    bool smokes = false;
    QString smokingFrequency = QStringLiteral("Occasional / Social");
    bool consumesAlcohol = false;
    QString alcoholFrequency = QStringLiteral("Occasional / Festivals only");
};

// The answers prefilled from a stored profile (none or not an object: the start values).
Answers populate(const Json& profile);

// Whether the workout type makes the patient a gym-goer (the days question then applies).
bool isGymGoer(const QString& workoutType);
// The cooking capacity that a living situation brings; none for a situation outside the table.
std::optional<QString> cookingCapacityFor(const QString& livingSituation);
// The information line under the living situation.
QString livingInfo(const QString& livingSituation);
// What the profession dropdown shows for an answer (the answer itself stays what is sent).
QString professionShown(const QString& answer);
// The weight field read as a decimal number, point as separator; none when empty or unreadable.
std::optional<double> readWeight(const QString& text);

// Why the first step cannot be left, or none: a missing age or gender, or an unreadable weight.
std::optional<QString> firstStepProblem(const Answers& answers);

// The profile record: its 32 members in order. Requires firstStepProblem to be none.
Json body(const Answers& answers);

// Sets the defaults of newly chosen entries without touching those that have values.
void chooseVitamins(Answers& answers, const QStringList& chosen);
void chooseDiseases(Answers& answers, const QStringList& chosen);
// A typed condition: false when it changes nothing (blank, or already chosen).
bool addTypedCondition(Answers& answers, const QString& text);

}  // namespace diet_profile
