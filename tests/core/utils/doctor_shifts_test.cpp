/*
 * Checks how shift times are read and how lists of shift windows are brought into one normal form.
 * shiftTimeMinutes turns a text into minutes since midnight, and normalizeDoctorShifts sorts,
 * merges and rewrites whole windows. Both report bad input by throwing ShiftFormatError, whose
 * exact message is compared. Windows are built from short pairs and flattened to "start-end"
 * texts, so each table row shows input and result side by side.
 */
#include "core/utils/doctor_shifts.h"

#include <QTest>

using Windows = QList<QMap<QString, QString>>;

namespace {

// Builds the list of start and end maps that normalizeDoctorShifts takes. Times are passed on
// untouched, so invalid ones can be written in the same way.
Windows windows(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Windows list;
  for (const auto& [start, end] : pairs) {
    list.append({{QStringLiteral("start"), QString::fromUtf8(start)}, {QStringLiteral("end"), QString::fromUtf8(end)}});
  }
  return list;
}

// "start-end" per window keeps failures readable.
QStringList describe(const Windows& list) {
  QStringList out;
  for (const auto& window : list) out << window.value(QStringLiteral("start")) + u'-' + window.value(QStringLiteral("end"));
  return out;
}

}  // namespace

class DoctorShiftsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsValidTimes_data();
  void readsValidTimes();
  void rejectsInvalidTimes_data();
  void rejectsInvalidTimes();
  void normalizes_data();
  void normalizes();
  void rejectsWindows_data();
  void rejectsWindows();
  void keepsOnlyStartAndEnd();
  void missingKeyCountsAsEmptyText();
};

// The result is hour times 60 plus minutes: "9:05" gives 9 * 60 + 5 = 545. With a suffix, 12 AM
// counts as hour 0 and 12 PM stays 12, so "12:30 PM" gives 750 and "1:00 pm" gives 780. 24:00 is
// accepted as 1440, one past the last minute, so that a window can end with the day.
void DoctorShiftsTest::readsValidTimes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("minutes");
  QTest::newRow("midnight") << "00:00" << 0;
  QTest::newRow("one-digit hour") << "9:05" << 545;
  QTest::newRow("last minute") << "23:59" << 1439;
  QTest::newRow("end of day") << "24:00" << 1440;
  QTest::newRow("surrounding blanks") << "  07:30 " << 450;
  QTest::newRow("12 AM is midnight") << "12:00 AM" << 0;
  QTest::newRow("12 PM is noon") << "12:30 PM" << 750;
  QTest::newRow("lower-case pm") << "1:00 pm" << 780;
  QTest::newRow("no blank before PM") << "11:59PM" << 1439;
  QTest::newRow("mixed case am") << "09:00 aM" << 540;
  QTest::newRow("several blanks before AM") << "9:15   AM" << 555;
}

void DoctorShiftsTest::readsValidTimes() {
  QFETCH(QString, text);
  QFETCH(int, minutes);
  QCOMPARE(shiftTimeMinutes(text), minutes);
}

// Hour 24 is valid only with minute 00, and with a suffix the hour must lie between 1 and 12.
// Minutes need two digits. Digits from other scripts are refused, so a test with QChar::isDigit()
// alone would be too generous.
void DoctorShiftsTest::rejectsInvalidTimes_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("24 with minutes") << "24:30";
  QTest::newRow("hour past 24") << "25:00";
  QTest::newRow("13 PM") << "13:00 PM";
  QTest::newRow("0 AM") << "0:00 AM";
  QTest::newRow("dot separator") << "9.30";
  QTest::newRow("one-digit minute") << "9:5";
  QTest::newRow("three-digit hour") << "123:00";
  QTest::newRow("minute 60") << "10:60";
  QTest::newRow("12-hour minute 60") << "10:60 PM";
  QTest::newRow("unknown suffix") << "10:00 XM";
  QTest::newRow("trailing words") << "10:00 AM sharp";
  QTest::newRow("empty") << "";
  QTest::newRow("blank") << "   ";
  QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0660:\u0663\u0660");
  QTest::newRow("negative hour") << "-1:00";
  QTest::newRow("blanks kept in message") << " 24:30 ";
}

void DoctorShiftsTest::rejectsInvalidTimes() {
  QFETCH(QString, text);
  try {
    shiftTimeMinutes(text);
    // QFAIL returns from the slot and does not throw, so the handler below sees only errors raised
    // by the call.
    QFAIL("no error raised");
  } catch (const ShiftFormatError& error) {
    // The message quotes the text as it was given: " 24:30 " keeps its blanks although they are
    // ignored when reading.
    QCOMPARE(error.message(), QStringLiteral("Invalid shift time: ") + text);
  }
}

// A window past midnight is handled as two pieces. 23:00-07:00 becomes 23:00-24:00 and
// 00:00-07:00; the second merges with 06:00-08:00 into 00:00-08:00, and the pieces around midnight
// are joined again as 23:00-08:00. Windows that touch merge, but a gap of one minute keeps them
// apart. An end at midnight is written 00:00; only the whole day is written with 24:00, and 00:00
// to 23:59 counts as the whole day too.
void DoctorShiftsTest::normalizes_data() {
  QTest::addColumn<Windows>("input");
  QTest::addColumn<QStringList>("expected");

  QTest::newRow("empty list") << Windows{} << QStringList{};
  QTest::newRow("12 AM to 11:59 PM is the whole day")
      << windows({{"12:00 AM", "11:59 PM"}}) << QStringList{"00:00-24:00"};
  QTest::newRow("midnight to midnight is the whole day") << windows({{"00:00", "00:00"}}) << QStringList{"00:00-24:00"};
  QTest::newRow("midnight to 24:00") << windows({{"00:00", "24:00"}}) << QStringList{"00:00-24:00"};
  QTest::newRow("midnight to 12 AM is the whole day") << windows({{"0:00", "12:00 AM"}}) << QStringList{"00:00-24:00"};
  QTest::newRow("whole day swallows the rest")
      << windows({{"10:00", "12:00"}, {"00:00", "23:59"}}) << QStringList{"00:00-24:00"};
  QTest::newRow("plain window written in 24-hour form")
      << windows({{"9:00 AM", "5:30 pm"}}) << QStringList{"09:00-17:30"};
  QTest::newRow("overnight split and rejoined") << windows({{"22:00", "06:00"}}) << QStringList{"22:00-06:00"};
  QTest::newRow("overlapping 12-hour windows merge")
      << windows({{"09:00 AM", "01:00 PM"}, {"12:00 PM", "05:00 PM"}}) << QStringList{"09:00-17:00"};
  QTest::newRow("contained window dropped")
      << windows({{"10:00", "12:00"}, {"10:30", "11:00"}}) << QStringList{"10:00-12:00"};
  QTest::newRow("until midnight written 00:00") << windows({{"18:00", "00:00"}}) << QStringList{"18:00-00:00"};
  QTest::newRow("until 24:00 written 00:00") << windows({{"18:00", "24:00"}}) << QStringList{"18:00-00:00"};
  QTest::newRow("last minute of the day") << windows({{"23:59", "24:00"}}) << QStringList{"23:59-00:00"};
  QTest::newRow("morning window alone keeps its start")
      << windows({{"00:00", "06:00"}}) << QStringList{"00:00-06:00"};
  QTest::newRow("sorted by start")
      << windows({{"14:00", "16:00"}, {"08:00", "10:00"}}) << QStringList{"08:00-10:00", "14:00-16:00"};
  QTest::newRow("touching windows merge")
      << windows({{"10:00", "12:00"}, {"08:00", "10:00"}}) << QStringList{"08:00-12:00"};
  QTest::newRow("one-minute gap stays")
      << windows({{"08:00", "10:00"}, {"10:01", "12:00"}}) << QStringList{"08:00-10:00", "10:01-12:00"};
  QTest::newRow("morning and late evening join overnight")
      << windows({{"00:00", "06:00"}, {"22:00", "24:00"}}) << QStringList{"22:00-06:00"};
  QTest::newRow("overnight after a day window")
      << windows({{"22:00", "02:00"}, {"09:00", "17:00"}}) << QStringList{"09:00-17:00", "22:00-02:00"};
  QTest::newRow("overnight merged with an early window")
      << windows({{"23:00", "07:00"}, {"06:00", "08:00"}}) << QStringList{"23:00-08:00"};
  QTest::newRow("two overnight windows")
      << windows({{"20:00", "01:00"}, {"23:00", "03:00"}}) << QStringList{"20:00-03:00"};
}

void DoctorShiftsTest::normalizes() {
  QFETCH(Windows, input);
  QFETCH(QStringList, expected);
  QCOMPARE(describe(normalizeDoctorShifts(input)), expected);
}

// Times are compared as minutes, so "10:00 PM" and "22:00" are identical, both 1320. Equal times
// are refused except at midnight, where 00:00 to 00:00 means the whole day. Both times are read
// before the start is judged, and the 24:00 rule comes before the one on identical times. One bad
// window fails the whole list.
void DoctorShiftsTest::rejectsWindows_data() {
  QTest::addColumn<Windows>("input");
  QTest::addColumn<QString>("message");

  QTest::newRow("start at 24:00") << windows({{"24:00", "06:00"}}) << "A shift must start before 24:00.";
  QTest::newRow("24:00 to 24:00") << windows({{"24:00", "24:00"}}) << "A shift must start before 24:00.";
  QTest::newRow("identical times") << windows({{"10:00", "10:00"}}) << "Start and end time cannot be identical.";
  QTest::newRow("identical in different forms")
      << windows({{"10:00 PM", "22:00"}}) << "Start and end time cannot be identical.";
  QTest::newRow("invalid start") << windows({{"9.30", "10:00"}}) << "Invalid shift time: 9.30";
  QTest::newRow("invalid end") << windows({{"10:00", "13:00 PM"}}) << "Invalid shift time: 13:00 PM";
  QTest::newRow("end read before the start is judged")
      << windows({{"24:00", "later"}}) << "Invalid shift time: later";
  QTest::newRow("fault in a later window")
      << windows({{"08:00", "10:00"}, {"11:00", "11:00"}}) << "Start and end time cannot be identical.";
}

void DoctorShiftsTest::rejectsWindows() {
  QFETCH(Windows, input);
  QFETCH(QString, message);
  try {
    const Windows result = normalizeDoctorShifts(input);
    // Shows the windows that were returned by mistake, which tells more than the missing error
    // alone.
    QFAIL(qPrintable(QStringLiteral("no error raised; got ") + describe(result).join(u',')));
  } catch (const ShiftFormatError& error) {
    QCOMPARE(error.message(), message);
  }
}

void DoctorShiftsTest::keepsOnlyStartAndEnd() {
  // The outer braces are the list, the next ones a single map, and the inner ones its key and
  // value pairs.
  const Windows input{{{QStringLiteral("start"), QStringLiteral("9:00")},
                       {QStringLiteral("end"), QStringLiteral("11:00")},
                       {QStringLiteral("period"), QStringLiteral("Morning")}}};
  const Windows result = normalizeDoctorShifts(input);
  QCOMPARE(result.size(), 1);
  // QMap returns its keys sorted, so "end" comes first whatever the order of insertion. The extra
  // "period" entry must be gone.
  QCOMPARE(result.first().keys(), (QStringList{QStringLiteral("end"), QStringLiteral("start")}));
  QCOMPARE(result.first().value(QStringLiteral("start")), QStringLiteral("09:00"));
}

// A lookup for a missing key yields an empty text, which is then refused like any other invalid
// time. The message therefore ends right after the colon and blank.
void DoctorShiftsTest::missingKeyCountsAsEmptyText() {
  const Windows input{{{QStringLiteral("start"), QStringLiteral("9:00")}}};
  try {
    normalizeDoctorShifts(input);
    QFAIL("no error raised");
  } catch (const ShiftFormatError& error) {
    QCOMPARE(error.message(), QStringLiteral("Invalid shift time: "));
  }
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(DoctorShiftsTest)
#include "doctor_shifts_test.moc"
