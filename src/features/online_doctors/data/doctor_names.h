#pragma once

#include <QString>

// How a doctor's stored name is shown. A leading title ("dr" in any case) is removed only when it
// is a word of its own: a full stop, a blank or the end of the text follows it, so a given name
// that merely begins with those letters keeps them.
namespace DoctorNames {

// "Dr. " and the name without its leading title (repeated titles are removed too); "Doctor" when
// nothing is left.
QString cleanDocName(const QString& name);

// The name without its leading title, trimmed; may be empty.
QString withoutTitle(const QString& name);

// The dashboard's greeting: "Dr. " and the rest (nothing after "Dr. " when only a title was
// stored); an absent name counts as "Doctor".
QString greetingName(const QString& name);

// The profile card's name: "Dr. " and the rest, "Doctor" for an empty rest.
QString profileCardName(const QString& name);

// The avatar's letter: the first letter of the profile card's rest, in capitals.
QString avatarInitial(const QString& name);

}  // namespace DoctorNames
