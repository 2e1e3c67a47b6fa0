/*
 * Pins the reading rules of the JSON helpers, which take values from replies whose fields may be
 * missing, null or of another kind than expected. A reader answers with its default, an empty
 * optional or an empty container where a value does not fit, and does not throw. The table tests
 * put one value through the related forms of a reader, so the map, plain and optional variants
 * must keep the same rule. The last tests cover parsing and writing, where key order has to
 * survive.
 */
#include "core/json/json_util.h"

#include <QTest>

#include <cmath>
#include <limits>

// Lets a Json be a column of a data table, whose cells are stored by meta type.
Q_DECLARE_METATYPE(Json)

namespace {

// Uses the JSON type's own parse and not json::parse, so the fixtures do not depend on a function
// under test.
Json parsed(const char* text) { return Json::parse(text); }

// A map with every kind of value a server might send under "v".
const char* const kValueKinds[] = {
    R"({"v": null})",   R"({"v": true})",          R"({"v": "text"})", R"({"v": [1, 2]})",
    R"({"v": {"a": 1}})", R"({"v": 18446744073709551615})", R"({"v": -1.5e300})", R"({})",
};

}  // namespace

class JsonUtilTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void textForm_data();
  void textForm();
  void strAndOptStr();
  void integerReader_data();
  void integerReader();
  void numberReader_data();
  void numberReader();
  void readersNeverThrow();
  void isTrueOnlyForBooleanTrue_data();
  void isTrueOnlyForBooleanTrue();
  void listOfMapsSkipsNonMaps();
  void mapReaders();
  void textListSkipsNulls();
  void parseAcceptsScalarsAndRejectsGarbage_data();
  void parseAcceptsScalarsAndRejectsGarbage();
  void dumpIsCompactAndKeepsOrder();
};

void JsonUtilTest::textForm_data() {
  QTest::addColumn<Json>("value");
  QTest::addColumn<QString>("text");

  QTest::newRow("string") << Json("Asha R.") << "Asha R.";
  QTest::newRow("empty string") << Json("") << "";
  QTest::newRow("non-ascii string") << Json("Zo\u00eb \u2713") << QStringLiteral("Zo\u00eb \u2713");
  QTest::newRow("integer") << Json(42) << "42";
  QTest::newRow("negative integer") << Json(-7) << "-7";
  // This is 2^53 + 1, the first whole number a double cannot hold; on a way through double it
  // would come out as 9007199254740992.
  QTest::newRow("big integer") << parsed("9007199254740993") << "9007199254740993";
  QTest::newRow("int64 min") << Json(std::numeric_limits<qint64>::min()) << "-9223372036854775808";
  QTest::newRow("uint64 max") << parsed("18446744073709551615") << "18446744073709551615";
  // A whole number loses its ".0" only when it stands alone. Inside a list, as in the "list" row,
  // 2.0 stays 2.0, because lists and maps are written as JSON.
  QTest::newRow("integral float") << parsed("3.0") << "3";
  QTest::newRow("negative integral float") << parsed("-12.0") << "-12";
  QTest::newRow("negative zero") << parsed("-0.0") << "0";
  QTest::newRow("large integral float") << parsed("1e15") << "1000000000000000";
  // Beyond the signed 64-bit range, which ends near 9.2e18, so the digits cannot come from a cast
  // to qint64.
  QTest::newRow("huge integral float") << parsed("1e20") << "100000000000000000000";
  QTest::newRow("decimal") << parsed("2.5") << "2.5";
  QTest::newRow("small decimal") << parsed("0.1") << "0.1";
  // The sum is not exactly 0.3, and it takes 17 digits to read the same double back.
  QTest::newRow("shortest round trip") << Json(0.1 + 0.2) << "0.30000000000000004";
  QTest::newRow("price") << parsed("199.99") << "199.99";
  QTest::newRow("true") << Json(true) << "true";
  QTest::newRow("false") << Json(false) << "false";
  QTest::newRow("null") << Json() << "";
  QTest::newRow("list") << parsed(R"([1, "a", null, 2.0, {"k": true}])") << R"([1,"a",null,2.0,{"k":true}])";
  QTest::newRow("map keeps order") << parsed(R"({"z": 1, "a": [ ], "m": {"y": "x"}})") << R"({"z":1,"a":[],"m":{"y":"x"}})";
  QTest::newRow("empty map") << Json::object() << "{}";
}

void JsonUtilTest::textForm() {
  QFETCH(Json, value);
  QFETCH(QString, text);
  QCOMPARE(json::text(value), text);
}

void JsonUtilTest::strAndOptStr() {
  const Json map = parsed(R"({"name": "Ravi", "age": 41, "fee": 250.0, "none": null, "ok": false})");
  QCOMPARE(json::str(map, "name"), QStringLiteral("Ravi"));
  QCOMPARE(json::str(map, "age"), QStringLiteral("41"));
  QCOMPARE(json::str(map, "fee"), QStringLiteral("250"));
  QCOMPARE(json::str(map, "ok"), QStringLiteral("false"));
  // A null under the key is treated like a missing key: the default comes back, not an empty text.
  QCOMPARE(json::str(map, "none", QStringLiteral("-")), QStringLiteral("-"));
  QCOMPARE(json::str(map, "missing", QStringLiteral("-")), QStringLiteral("-"));
  QCOMPARE(json::str(Json("not a map"), "name", QStringLiteral("-")), QStringLiteral("-"));
  QCOMPARE(json::optStr(map, "none"), std::nullopt);
  QCOMPARE(json::optStr(map, "missing"), std::nullopt);
  QCOMPARE(json::optStr(map, "age"), std::optional<QString>(QStringLiteral("41")));
  // has() asks for a value that is not null; false is such a value.
  QVERIFY(json::has(map, "ok"));
  QVERIFY(!json::has(map, "none"));
  QVERIFY(!json::has(map, "missing"));
  // A look-up by key in a list gives null, so calls can be nested without checking the kind first.
  QVERIFY(json::at(Json::array({1}), "x").is_null());
}

void JsonUtilTest::integerReader_data() {
  QTest::addColumn<Json>("value");
  QTest::addColumn<qint64>("expected");  // with a default of -99
  QTest::addColumn<bool>("present");     // what optInteger says

  QTest::newRow("integer") << Json(12) << qint64(12) << true;
  QTest::newRow("negative") << Json(-3) << qint64(-3) << true;
  QTest::newRow("big") << parsed("9007199254740993") << qint64(9007199254740993LL) << true;
  // A number outside the signed range gives the default; it is neither wrapped round to -1 nor
  // held at the limit.
  QTest::newRow("too big unsigned") << parsed("18446744073709551615") << qint64(-99) << false;
  QTest::newRow("decimal cut") << parsed("3.9") << qint64(3) << true;
  // Cut towards zero, so -3.9 gives -3, where rounding down would give -4.
  QTest::newRow("negative decimal cut") << parsed("-3.9") << qint64(-3) << true;
  QTest::newRow("float out of range") << parsed("1e300") << qint64(-99) << false;
  QTest::newRow("numeric text") << Json("42") << qint64(42) << true;
  QTest::newRow("padded text") << Json(" 7 ") << qint64(7) << true;
  QTest::newRow("decimal text") << Json("3.7") << qint64(3) << true;
  // Text is read as a number in general, not digit by digit: "1e3" is 1000, and "3.7" is cut to 3
  // like the plain number.
  QTest::newRow("exponent text") << Json("1e3") << qint64(1000) << true;
  QTest::newRow("word") << Json("seven") << qint64(-99) << false;
  QTest::newRow("empty text") << Json("") << qint64(-99) << false;
  // Number parsers commonly accept this word, but it has no whole value and must end in the
  // default.
  QTest::newRow("nan text") << Json("nan") << qint64(-99) << false;
  QTest::newRow("bool") << Json(true) << qint64(-99) << false;
  QTest::newRow("null") << Json() << qint64(-99) << false;
  QTest::newRow("list") << parsed("[1]") << qint64(-99) << false;
  QTest::newRow("map") << parsed(R"({"v": 1})") << qint64(-99) << false;
  QTest::newRow("nan") << Json(std::nan("")) << qint64(-99) << false;
}

void JsonUtilTest::integerReader() {
  QFETCH(Json, value);
  QFETCH(qint64, expected);
  QFETCH(bool, present);
  const Json map = {{"v", value}};
  QCOMPARE(json::integer(map, "v", -99), expected);
  // The same value without its map: both forms have to agree for each row.
  QCOMPARE(json::toInteger(value, -99), expected);
  QCOMPARE(json::optInteger(map, "v").has_value(), present);
  if (present) QCOMPARE(*json::optInteger(map, "v"), expected);
  QCOMPARE(json::integer(map, "missing", -99), qint64(-99));
  // Without a default of its own the reader answers 0.
  QCOMPARE(json::integer(Json::object(), "v"), qint64(0));
}

void JsonUtilTest::numberReader_data() {
  QTest::addColumn<Json>("value");
  QTest::addColumn<double>("expected");  // with a default of -1.5
  QTest::addColumn<bool>("present");

  QTest::newRow("decimal") << parsed("2.25") << 2.25 << true;
  QTest::newRow("integer") << Json(3) << 3.0 << true;
  // The integer reader refuses this value, while a double can take it at the price of rounding: it
  // becomes 2^64.
  QTest::newRow("big unsigned") << parsed("18446744073709551615") << 18446744073709551615.0 << true;
  QTest::newRow("numeric text") << Json(" 98.6 ") << 98.6 << true;
  QTest::newRow("word") << Json("warm") << -1.5 << false;
  // Parses as a number in many libraries but is not finite, so it counts as no number.
  QTest::newRow("inf text") << Json("inf") << -1.5 << false;
  QTest::newRow("bool") << Json(false) << -1.5 << false;
  QTest::newRow("null") << Json() << -1.5 << false;
  QTest::newRow("list") << parsed("[2.5]") << -1.5 << false;
}

void JsonUtilTest::numberReader() {
  QFETCH(Json, value);
  QFETCH(double, expected);
  QFETCH(bool, present);
  const Json map = {{"v", value}};
  QCOMPARE(json::number(map, "v", -1.5), expected);
  QCOMPARE(json::toNumber(value, -1.5), expected);
  QCOMPARE(json::optNumber(map, "v").has_value(), present);
  if (present) QCOMPARE(*json::optNumber(map, "v"), expected);
  QCOMPARE(json::number(map, "missing", -1.5), -1.5);
}

void JsonUtilTest::readersNeverThrow() {
  for (const char* kind : kValueKinds) {
    const Json map = parsed(kind);
    // Each kind is tried twice, as the map and as the bare value under "v". The second turn hands
    // scalars, lists and null to readers that expect a map; for the empty map, at() supplies the
    // null.
    for (const Json& subject : {map, json::at(map, "v")}) {
      QVERIFY_THROWS_NO_EXCEPTION(json::text(subject));
      QVERIFY_THROWS_NO_EXCEPTION(json::str(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::optStr(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::integer(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::optInteger(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::number(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::optNumber(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::isTrue(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::mapAt(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::listOfMapsAt(subject, "v"));
      QVERIFY_THROWS_NO_EXCEPTION(json::textList(subject));
      QVERIFY_THROWS_NO_EXCEPTION(json::has(subject, "v"));
    }
  }
  // Text that is not valid UTF-8 is replaced, not thrown over.
  QVERIFY_THROWS_NO_EXCEPTION(json::dump(Json(std::string("bad \xff byte"))));
  // The text of a list is its JSON, and the JSON library by default throws when it writes invalid
  // UTF-8. The bad byte thus has to be handled on this way too, not only in dump.
  QVERIFY_THROWS_NO_EXCEPTION(json::text(Json::array({std::string("bad \xff byte")})));
}

// Only the boolean counts. The text "true" and the number 1 are refused, so a flag sent in another
// form reads as false.
void JsonUtilTest::isTrueOnlyForBooleanTrue_data() {
  QTest::addColumn<Json>("value");
  QTest::addColumn<bool>("expected");
  QTest::newRow("true") << Json(true) << true;
  QTest::newRow("false") << Json(false) << false;
  QTest::newRow("text true") << Json("true") << false;
  QTest::newRow("one") << Json(1) << false;
  QTest::newRow("null") << Json() << false;
  QTest::newRow("list") << parsed("[true]") << false;
}

void JsonUtilTest::isTrueOnlyForBooleanTrue() {
  QFETCH(Json, value);
  QFETCH(bool, expected);
  QCOMPARE(json::isTrue(Json{{"flag", value}}, "flag"), expected);
  QVERIFY(!json::isTrue(Json{{"flag", value}}, "other"));
  // Here the value itself stands where a map is expected; even a bare true is then not a set flag.
  QVERIFY(!json::isTrue(value, "flag"));
}

void JsonUtilTest::listOfMapsSkipsNonMaps() {
  // Three of the eight elements are maps. The map inside the inner list is not picked up, and the
  // empty map at the end is kept, so being empty is no reason to skip one.
  const Json list = parsed(R"([{"id": 1}, 2, "x", null, [{"id": 9}], {"id": 3}, true, {}])");
  const std::vector<Json> maps = json::listOfMaps(list);
  QCOMPARE(maps.size(), size_t(3));
  QCOMPARE(json::integer(maps[0], "id"), 1);
  QCOMPARE(json::integer(maps[1], "id"), 3);
  QVERIFY(maps[2].empty());

  // A single map is not taken for a list of one.
  QVERIFY(json::listOfMaps(parsed(R"({"id": 1})")).empty());
  QVERIFY(json::listOfMaps(Json("list")).empty());
  QVERIFY(json::listOfMaps(Json()).empty());

  const Json reply = {{"items", list}, {"count", 8}};
  QCOMPARE(json::listOfMapsAt(reply, "items").size(), size_t(3));
  QVERIFY(json::listOfMapsAt(reply, "count").empty());
  QVERIFY(json::listOfMapsAt(reply, "missing").empty());
}

void JsonUtilTest::mapReaders() {
  const Json reply = parsed(R"({"clinic": {"b": 1, "a": 2}, "list": [1], "none": null})");
  // b stays before a: the map keeps the order of the reply and is not sorted.
  QCOMPARE(json::mapAt(reply, "clinic").dump(), std::string(R"({"b":1,"a":2})"));
  QVERIFY(json::mapAt(reply, "list").is_object());
  // A value of the wrong kind gives an empty map and not null, so callers can go on reading from
  // it.
  QVERIFY(json::mapAt(reply, "list").empty());
  QVERIFY(json::mapAt(reply, "none").is_object());
  QVERIFY(json::mapAt(reply, "missing").is_object());
  QVERIFY(json::mapOrEmpty(Json(5)).is_object());
}

void JsonUtilTest::textListSkipsNulls() {
  // Six elements give five texts: null is dropped and not turned into an empty text, while the
  // rest take their text form, with 2.0 as "2" and the inner list as "[3]".
  QCOMPARE(json::textList(parsed(R"(["a", 1, 2.0, null, true, [3]])")),
           QStringList({"a", "1", "2", "true", "[3]"}));
  QVERIFY(json::textList(parsed(R"({"a": 1})")).isEmpty());
}

// The dumped column is read only for valid rows; the invalid ones leave it empty.
void JsonUtilTest::parseAcceptsScalarsAndRejectsGarbage_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QByteArray>("dumped");
  QTest::newRow("map") << QByteArray(R"({"b":1,"a":2})") << true << QByteArray(R"({"b":1,"a":2})");
  QTest::newRow("number") << QByteArray("5") << true << QByteArray("5");
  QTest::newRow("text") << QByteArray(R"("hi")") << true << QByteArray(R"("hi")");
  QTest::newRow("null") << QByteArray("null") << true << QByteArray("null");
  QTest::newRow("spaces around") << QByteArray(" [1] \n") << true << QByteArray("[1]");
  QTest::newRow("empty") << QByteArray() << false << QByteArray();
  QTest::newRow("html") << QByteArray("<html></html>") << false << QByteArray();
  QTest::newRow("truncated") << QByteArray(R"({"a":)") << false << QByteArray();
  QTest::newRow("trailing garbage") << QByteArray("{} x") << false << QByteArray();
  // The second b replaces the value but not the position, so b still comes before a.
  QTest::newRow("repeated key: first place, last value")
      << QByteArray(R"({"b":1,"a":2,"b":{"c":3}})") << true << QByteArray(R"({"b":{"c":3},"a":2})");
  QTest::newRow("nested lists and maps")
      << QByteArray(R"([{"x":[1,{"y":null,"z":[]}],"w":{}},[],-2.5,true])") << true
      << QByteArray(R"([{"x":[1,{"y":null,"z":[]}],"w":{}},[],-2.5,true])");
  QTest::newRow("list of records") << QByteArray(R"([{"id":1,"t":"a"},{"id":2,"t":"b","n":0}])") << true
                                   << QByteArray(R"([{"id":1,"t":"a"},{"id":2,"t":"b","n":0}])");
  // The mark is skipped and does not come back when the value is written.
  QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[1]") << true << QByteArray("[1]");
  // E9 is a letter in Latin-1 but no complete character in UTF-8. Reading refuses such bytes,
  // while writing, as tested above, replaces them.
  QTest::newRow("invalid utf-8 in text") << QByteArray("\"caf\xe9\"") << false << QByteArray();
  QTest::newRow("unclosed map in list") << QByteArray(R"([{"a":1})") << false << QByteArray();
}

void JsonUtilTest::parseAcceptsScalarsAndRejectsGarbage() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, valid);
  QFETCH(QByteArray, dumped);
  const auto result = json::parse(bytes);
  QCOMPARE(result.has_value(), valid);
  if (valid) QCOMPARE(json::dump(*result), dumped);
}

void JsonUtilTest::dumpIsCompactAndKeepsOrder() {
  Json body = Json::object();
  // The keys are set in an order that is not alphabetical, so sorting on the way out would show.
  body["email"] = "a@b.in";
  body["password"] = "p w";
  // A null that was set is written as null; the key is not left out of the request.
  body["doctor_stream"] = nullptr;
  body["n"] = 1;
  QCOMPARE(json::dump(body), QByteArray(R"({"email":"a@b.in","password":"p w","doctor_stream":null,"n":1})"));
  QCOMPARE(json::toQString(json::toStd(QStringLiteral("Zo\u00eb"))), QStringLiteral("Zo\u00eb"));
}

QTEST_GUILESS_MAIN(JsonUtilTest)
#include "json_util_test.moc"
