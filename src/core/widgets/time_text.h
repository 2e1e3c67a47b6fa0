#pragma once

class QLineEdit;

// A text field that holds a time of day as a 12-hour text, "09:00 AM": two-digit hours 01 to 12,
// a colon, two-digit minutes, a blank and AM or PM. Only beginnings of such a time can be typed
// (letters become capitals); a field left with an unfinished time gets back the last whole time it
// held, and Up and Down move the time by half an hour. Text put in by the program (a stored value)
// is shown as it is.
namespace TimeText {

inline constexpr const char* kFormat = "hh:mm AP";

void attach(QLineEdit* field);

// Whether text, with blanks around it, is a whole time of that form.
bool isTime(const QString& text);

}  // namespace TimeText
