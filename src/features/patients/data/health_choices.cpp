/*
 * Holds two fixed word lists, built on first call and then shared by reference with all callers.
 */
#include "features/patients/data/health_choices.h"

namespace HealthChoices {

const QStringList& bloodGroups() {
    static const QStringList list = {"A+", "A-", "B+", "B-", "AB+", "AB-", "O+", "O-"};
    return list;
}

const QStringList& conditionAnswers() {
    static const QStringList list = {"No", "Yes", "Borderline", "Under Control"};
    return list;
}

}  // namespace HealthChoices
