#pragma once

#include "core/json/json_util.h"

#include <QDate>
#include <QString>

// The cycle tracker's fixture world: the patient with a year of cycles, a family member without
// data, and a member flagged male. The local platform and the scenes take their records from it.
namespace fixtures {

// The family members of the diet fixtures that the cycle tracker treats specially.
QString menstrualMemberWithoutData();  // the patient's mother: no cycle data yet
QString menstrualMaleMember();         // the patient's son: flagged male

// A year of past cycles before `lastStart`, newest first, `length` days apart.
Json menstrualHistory(const QDate& lastStart, int length, int cycles);

// The server's record for a person whose current period began on `lastStart`, as seen on `today`:
// the cycle day, phase, next period, fertile window, guide, nutrition and history worked out the
// simple way (ovulation 14 days before the next period).
Json menstrualRecord(const QDate& lastStart, int cycleLength, int periodDuration, const QDate& today,
                     const Json& history, const Json& dailyLogs);

}  // namespace fixtures
