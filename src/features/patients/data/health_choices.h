#pragma once

#include <QStringList>

// The answers offered wherever a patient's or a family member's health details are recorded, so
// both forms send the same words.
namespace HealthChoices {

const QStringList& bloodGroups();
// For diabetes, blood pressure, thyroid and cholesterol.
const QStringList& conditionAnswers();

}  // namespace HealthChoices
