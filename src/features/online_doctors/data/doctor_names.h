#pragma once

#include "core/json/json_util.h"

#include <QString>

// How every screen names a doctor: "Dr. " in front of the stored name, with a title the name
// already carries dropped first. The title counts only as a word of its own (followed by a full
// stop, a blank or the end), so "Drishti" keeps its letters and becomes "Dr. Drishti". An empty
// name is "Doctor"; a name that is the title alone is "Dr. Doctor".
namespace DoctorNames {
QString cleanDocName(const QString& text);
// Any value: its text form (json::text), an absent value counting as empty.
QString cleanDocName(const Json& value);

// The name without its leading title (by the same word rule), trimmed; may be empty.
QString withoutTitle(const QString& name);
// The online doctor's greeting: "Dr. " and the rest (nothing after "Dr. " when only a title was
// stored).
QString greetingName(const QString& name);
// The profile card's name: "Dr. " and the rest, "Doctor" for an empty rest.
QString profileCardName(const QString& name);
// The avatar's letter: the first letter of the profile card's rest, in capitals.
QString avatarInitial(const QString& name);
}  // namespace DoctorNames
