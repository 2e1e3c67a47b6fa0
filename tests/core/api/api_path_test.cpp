/*
 * Pins down how ids and query items become request paths. An id is percent-encoded into exactly
 * one path segment or refused with PlainError, and clinic builds on that rule before adding a
 * suffix. Query items are encoded in two styles that differ in how they write a space, and
 * withQuery joins the finished query to a path. The tables feed the slots of the same name, one
 * run per row.
 */
#include "core/api/api_errors.h"
#include "core/api/api_path.h"

#include <QTest>

class ApiPathTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void segmentEncodesOneSegment_data();
  void segmentEncodesOneSegment();
  void segmentRejectsIdsThatAreNoSegment_data();
  void segmentRejectsIdsThatAreNoSegment();
  void clinicPath();
  void queryEncodings_data();
  void queryEncodings();
  void withQuery();
};

void ApiPathTest::segmentEncodesOneSegment_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("segment");

  QTest::newRow("plain") << "p-123_a.b~c" << "p-123_a.b~c";
  QTest::newRow("uuid") << "3f2b8c1e-0000-4a1b-9c2d-123456789abc" << "3f2b8c1e-0000-4a1b-9c2d-123456789abc";
  QTest::newRow("number") << "42" << "42";
  QTest::newRow("slash") << "a/b" << "a%2Fb";
  // Dots stay as they are, but the encoded slash keeps the whole id a single segment, so it cannot
  // climb to a parent path.
  QTest::newRow("parent path") << "../admin" << "..%2Fadmin";
  QTest::newRow("question mark") << "a?b=1" << "a%3Fb%3D1";
  QTest::newRow("hash") << "a#top" << "a%23top";
  // An id that already looks encoded is encoded again: "%" becomes "%25", so decoding once returns
  // the same "50%25".
  QTest::newRow("percent") << "50%25" << "50%2525";
  QTest::newRow("space") << "a b" << "a%20b";
  QTest::newRow("plus") << "a+b" << "a%2Bb";
  QTest::newRow("ampersand") << "a&b" << "a%26b";
  QTest::newRow("semicolon and colon") << "a;b:c" << "a%3Bb%3Ac";
  QTest::newRow("backslash") << "a\\b" << "a%5Cb";
  // Each UTF-8 byte is escaped by itself: the accented letter gives two escapes and the check mark
  // three.
  QTest::newRow("non-ascii") << QStringLiteral("r\u00e9f\u2713") << "r%C3%A9f%E2%9C%93";
  QTest::newRow("line break") << "a\r\nb" << "a%0D%0Ab";
  // Only one or two dots have a special meaning in a path; three are an ordinary name and pass
  // unchanged.
  QTest::newRow("three dots") << "..." << "...";
}

void ApiPathTest::segmentEncodesOneSegment() {
  QFETCH(QString, id);
  QFETCH(QString, segment);
  QCOMPARE(ApiPath::segment(id), segment);
}

void ApiPathTest::segmentRejectsIdsThatAreNoSegment_data() {
  QTest::addColumn<QString>("id");
  QTest::newRow("empty") << "";
  QTest::newRow("null") << QString();
  // "." and ".." are path steps, not names: "/clinics/../patients" is "/patients".
  QTest::newRow("dot") << ".";
  QTest::newRow("dot dot") << "..";
}

void ApiPathTest::segmentRejectsIdsThatAreNoSegment() {
  QFETCH(QString, id);
  // Every row must fail through both calls: clinic has to refuse a bad id even when the suffix is
  // fine.
  QVERIFY_THROWS_EXCEPTION(PlainError, ApiPath::segment(id));
  QVERIFY_THROWS_EXCEPTION(PlainError, ApiPath::clinic(id, QStringLiteral("/patients")));
}

void ApiPathTest::clinicPath() {
  QCOMPARE(ApiPath::clinic(QStringLiteral("c1")), QStringLiteral("/clinics/c1"));
  // Only the id is encoded. The suffix is appended as given, so its slashes still separate
  // segments.
  QCOMPARE(ApiPath::clinic(QStringLiteral("c 1/x"), QStringLiteral("/patients")),
           QStringLiteral("/clinics/c%201%2Fx/patients"));
  // Because the suffix is not encoded, an id inside it must go through segment first.
  QCOMPARE(ApiPath::clinic(QStringLiteral("c1"), QStringLiteral("/patients/") + ApiPath::segment(QStringLiteral("p?1"))),
           QStringLiteral("/clinics/c1/patients/p%3F1"));
}

void ApiPathTest::queryEncodings_data() {
  using Items = ApiPath::QueryItems;
  QTest::addColumn<Items>("items");
  QTest::addColumn<QString>("plus");
  QTest::addColumn<QString>("percent");

  QTest::newRow("space") << Items{{"q", "Asha Rao"}} << "q=Asha+Rao" << "q=Asha%20Rao";
  // A literal plus must be escaped in both styles, or the "+" style would make it read as a space.
  QTest::newRow("plus sign") << Items{{"q", "a+b"}} << "q=a%2Bb" << "q=a%2Bb";
  QTest::newRow("ampersand") << Items{{"q", "a&b=c"}} << "q=a%26b%3Dc" << "q=a%26b%3Dc";
  QTest::newRow("key encoded") << Items{{"a b&", "1"}} << "a+b%26=1" << "a%20b%26=1";
  QTest::newRow("non-ascii") << Items{{"name", QStringLiteral("Zo\u00eb")}} << "name=Zo%C3%AB" << "name=Zo%C3%AB";
  QTest::newRow("percent and hash") << Items{{"q", "50% #1"}} << "q=50%25+%231" << "q=50%25%20%231";
  // Order and repeated keys survive: "page" appears twice, with 2 before 3, which a map keyed by
  // name would lose.
  QTest::newRow("order kept") << Items{{"page", "2"}, {"q", "x y"}, {"page", "3"}} << "page=2&q=x+y&page=3"
                              << "page=2&q=x%20y&page=3";
  // An empty value keeps its key and the "=", whereas no items at all give an empty string.
  QTest::newRow("empty value") << Items{{"q", ""}} << "q=" << "q=";
  QTest::newRow("no items") << Items{} << "" << "";
}

void ApiPathTest::queryEncodings() {
  QFETCH(ApiPath::QueryItems, items);
  QFETCH(QString, plus);
  QFETCH(QString, percent);
  QCOMPARE(ApiPath::queryPlus(items), plus);
  QCOMPARE(ApiPath::queryPercent(items), percent);
}

void ApiPathTest::withQuery() {
  // With an empty query the path comes back without a trailing "?".
  QCOMPARE(ApiPath::withQuery(QStringLiteral("/patients"), QString()), QStringLiteral("/patients"));
  QCOMPARE(ApiPath::withQuery(QStringLiteral("/patients"), ApiPath::queryPlus({{"q", "a b"}})),
           QStringLiteral("/patients?q=a+b"));
}

QTEST_GUILESS_MAIN(ApiPathTest)
#include "api_path_test.moc"
