/*
 * Checks the wording a person sees for each kind of failure. Qt Test calls each _data method
 * before the slot of the same name, then runs that slot once per row. The first table stores
 * callables that throw, so every error goes through a real throw and catch before its text is
 * compared; the second stores raw JSON that is parsed and flattened to plain text.
 */
#include "core/api/api_errors.h"
#include "core/utils/doctor_shifts.h"

#include <QNetworkReply>
#include <QTest>

#include <functional>

// What a person reads for each kind of failure: a sentence, never a class name or JSON.
class ApiErrorsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void shownText_data();
  void shownText();
  void detailText_data();
  void detailText();
};

namespace {

using Raise = std::function<void()>;

}  // namespace

// Makes the callable usable as a table column. The macro specialises a Qt template, so it has to
// stand at global scope and ahead of the first addColumn<Raise>.
Q_DECLARE_METATYPE(Raise)

void ApiErrorsTest::shownText_data() {
  QTest::addColumn<Raise>("raise");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("withoutPrefix");

  // Both FormatError rows expect this one sentence: the error's own message is replaced, not
  // shown.
  const QString unreadable = QStringLiteral("Exception: The server's reply could not be read.");
  QTest::newRow("reply not JSON") << Raise([] { throw FormatError(QStringLiteral("The server's reply is not valid JSON.")); })
                                  << unreadable << "The server's reply could not be read.";
  QTest::newRow("list of another shape") << Raise([] { throw FormatError(QStringLiteral("The patient list is not a list.")); })
                                         << unreadable << "The server's reply could not be read.";
  // Unlike FormatError, this type keeps its message, so the reader sees the value that was
  // rejected, here 9.30.
  QTest::newRow("typed shift time") << Raise([] { throw ShiftFormatError(QStringLiteral("Invalid shift time: 9.30")); })
                                    << "Exception: Invalid shift time: 9.30" << "Invalid shift time: 9.30";
  // An ApiException gets no "Exception: " prefix, so both columns match, and the status 401 is not
  // added to the text.
  QTest::newRow("refusal with detail") << Raise([] { throw ApiException(QStringLiteral("Invalid email or password"), 401); })
                                       << "Invalid email or password" << "Invalid email or password";
  QTest::newRow("refusal without detail") << Raise([] { throw ApiException(QStringLiteral("Something went wrong (503)."), 503); })
                                          << "Something went wrong (503)." << "Something went wrong (503).";
  QTest::newRow("client's own failure") << Raise([] { throw PlainError(QStringLiteral("Failed to download: 404")); })
                                        << "Exception: Failed to download: 404" << "Failed to download: 404";
  // The two "closed" codes, this one and the proxy's, swap the library's wording for advice to
  // retry. Other codes, such as ConnectionRefusedError below, keep their own message.
  QTest::newRow("connection closed by the server")
      << Raise([] { throw NetworkError(QStringLiteral("Connection closed"), QNetworkReply::RemoteHostClosedError, true, false); })
      << "The connection to the server was lost. Please try again."
      << "The connection to the server was lost. Please try again.";
  QTest::newRow("proxy connection closed")
      << Raise([] { throw NetworkError(QStringLiteral("Proxy connection closed prematurely"), QNetworkReply::ProxyConnectionClosedError, true, false); })
      << "The connection to the server was lost. Please try again."
      << "The connection to the server was lost. Please try again.";
  QTest::newRow("other network failure")
      << Raise([] { throw NetworkError(QStringLiteral("Connection refused"), QNetworkReply::ConnectionRefusedError, true, true); })
      << "Connection refused" << "Connection refused";
  // An exception from outside the project falls back to its what() text, with the prefix in the
  // first form only.
  QTest::newRow("foreign exception") << Raise([] { throw std::runtime_error("disk full"); }) << "Exception: disk full"
                                     << "disk full";
}

void ApiErrorsTest::shownText() {
  QFETCH(Raise, raise);
  QFETCH(QString, text);
  QFETCH(QString, withoutPrefix);
  // The pointer keeps the exception alive after the catch block ends, so both text functions can
  // inspect the same error.
  std::exception_ptr error;
  try {
    raise();
  } catch (...) {
    error = std::current_exception();
  }
  // Stays null if the row's callable threw nothing, which ends the row here.
  QVERIFY(error);
  QCOMPARE(errorText(error), text);
  QCOMPARE(errorTextWithoutPrefix(error), withoutPrefix);
  QVERIFY(!errorText(error).contains(QStringLiteral("FormatException")));
}

void ApiErrorsTest::detailText_data() {
  QTest::addColumn<QByteArray>("detail");
  QTest::addColumn<QString>("text");

  QTest::newRow("text") << QByteArray(R"("Slot already booked")") << "Slot already booked";
  QTest::newRow("number") << QByteArray("42") << "42";
  // List entries are joined with "; " and a map entry reads "key: value", giving "a" and then "b:
  // 1".
  QTest::newRow("list of texts and a map") << QByteArray(R"(["a", {"b": 1}])") << "a; b: 1";
  // Keys come out in the order they were sent, b before a, not sorted.
  QTest::newRow("map") << QByteArray(R"({"b": 1, "a": "x"})") << "b: 1; a: x";
  // Entries that carry a "msg" show only that message; "loc" and "type" are dropped.
  QTest::newRow("validation entries") << QByteArray(R"([{"loc": ["body", "email"], "msg": "field required", "type": "missing"},
                                                        {"loc": ["body", "phone"], "msg": "too short"}])")
                                      << "field required; too short";
  // A list inside a map is joined with ", ", since "; " already separates the outer entries.
  QTest::newRow("map holding a list") << QByteArray(R"({"errors": ["Potency of Sepia", "Dosage of Sepia"]})")
                                      << "errors: Potency of Sepia, Dosage of Sepia";
  QTest::newRow("empty list") << QByteArray("[]") << "";
  // Skipped entries leave no separator behind: three items give "kept", not "; ; kept".
  QTest::newRow("blanks and nulls left out") << QByteArray(R"(["  ", null, "kept"])") << "kept";
}

void ApiErrorsTest::detailText() {
  QFETCH(QByteArray, detail);
  QFETCH(QString, text);
  const auto parsed = json::parse(detail);
  // A failed QVERIFY returns from the slot, so the dereference below is reached only with a parsed
  // value.
  QVERIFY(parsed);
  const QString shown = ApiException::detailText(*parsed);
  QCOMPARE(shown, text);
  QVERIFY(!shown.contains(QLatin1Char('{')) && !shown.contains(QLatin1Char('[')));
}

QTEST_GUILESS_MAIN(ApiErrorsTest)
#include "api_errors_test.moc"
