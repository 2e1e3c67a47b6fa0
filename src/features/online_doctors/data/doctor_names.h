#pragma once

#include <QString>

// How every patient-side screen names a doctor.
namespace DoctorNames {

// "Dr. " and the trimmed name; a leading title "dr" counts only as a word of its own (followed by
// a full stop, a blank or the end), so "Drishti" keeps its letters. Nothing left gives "Doctor".
QString cleanDocName(const QString& name);

}  // namespace DoctorNames
