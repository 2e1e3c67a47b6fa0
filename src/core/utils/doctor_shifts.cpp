#include "core/utils/doctor_shifts.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kDayMinutes = 24 * 60;

using Interval = std::pair<int, int>;  // [start, end) in minutes, 0 <= start < end <= 1440

QString formatMinutes(int minutes) {
  return QStringLiteral("%1:%2")
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

int shiftTimeMinutes(const QString& text) {
  // [0-9] rather than \d: other scripts' digits are not clock times here.
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2}):([0-9]{2})\\s*(AM|PM)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(text.trimmed());
  const auto invalid = [&text] { return ShiftFormatError(QStringLiteral("Invalid shift time: ") + text); };
  if (!match.hasMatch()) throw invalid();

  int hour = match.captured(1).toInt();
  const int minute = match.captured(2).toInt();
  const QString meridiem = match.captured(3).toUpper();
  if (minute > 59) throw invalid();
  if (meridiem.isEmpty()) {
    if (hour > 24 || (hour == 24 && minute != 0)) throw invalid();
  } else {
    if (hour < 1 || hour > 12) throw invalid();
    hour = hour % 12 + (meridiem == QLatin1String("PM") ? 12 : 0);
  }
  return hour * 60 + minute;
}

QList<QMap<QString, QString>> normalizeDoctorShifts(const QList<QMap<QString, QString>>& windows) {
  std::vector<Interval> intervals;
  for (const auto& window : windows) {
    const int start = shiftTimeMinutes(window.value(QStringLiteral("start")));
    int end = shiftTimeMinutes(window.value(QStringLiteral("end")));
    if (start == kDayMinutes) throw ShiftFormatError(QStringLiteral("A shift must start before 24:00."));
    // Midnight to midnight (or to the last minute of the day) means the whole day.
    if (start == 0 && (end == 0 || end == kDayMinutes - 1)) end = kDayMinutes;
    if (start == end) throw ShiftFormatError(QStringLiteral("Start and end time cannot be identical."));
    if (end > start) {
      intervals.emplace_back(start, end);
    } else {
      // Overnight: the evening part today and, unless it ends exactly at midnight, the morning part.
      intervals.emplace_back(start, kDayMinutes);
      if (end > 0) intervals.emplace_back(0, end);
    }
  }

  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const Interval& a, const Interval& b) { return a.first < b.first; });

  std::vector<Interval> merged;
  for (const Interval& interval : intervals) {
    if (!merged.empty() && interval.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, interval.second);
    } else {
      merged.push_back(interval);
    }
  }

  // A morning window and an evening window that touch midnight are one overnight shift.
  if (merged.size() >= 2 && merged.front().first == 0 && merged.back().second == kDayMinutes) {
    merged.back().second = merged.front().second;
    merged.erase(merged.begin());
  }

  QList<QMap<QString, QString>> result;
  result.reserve(qsizetype(merged.size()));
  for (const auto& [start, end] : merged) {
    QString endText = formatMinutes(end);
    if (end == kDayMinutes) endText = start == 0 ? QStringLiteral("24:00") : QStringLiteral("00:00");
    result.append({{QStringLiteral("start"), formatMinutes(start)}, {QStringLiteral("end"), endText}});
  }
  return result;
}
