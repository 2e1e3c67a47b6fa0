#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

class QLabel;
class QWidget;

// What the doctor's and the patient's consultation rooms share: their labels on the dark call
// surfaces and the question before leaving a call.
namespace CallRoom {

// A label of plain text in `color` (through the palette, so the room's dark background shows
// behind it) at a pixel size.
QLabel* label(const QString& text, QWidget* parent, const QColor& color, int px, bool bold = false);

// Asks "Leave Consultation?" with `text`; true only for "Leave Call" ("Stay in Call" is the default).
QCoro::Task<bool> askToLeave(QWidget* parent, QString text);

}  // namespace CallRoom
