/*
 * Holds two ways of decoding a list reply to the same outcome. For each reply, compare runs the
 * general decoder once for the expected result, then the fast one over three buffers that differ
 * in where their spare room lies, and fails on the first difference. A failure counts as an
 * outcome too, so broken replies are compared like good ones. The remaining tests pin exact
 * failure texts, field values and the readers of single values, which agreement alone would not
 * fix.
 */
#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/reply_checks.h"
#include "core/json/fast_json.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/patients/data/patient_repository.h"
#include "features/repertorization/data/repertory_records.h"

#include <QTest>

#include <cstring>
#include <functional>
#include <variant>

// The long-list decoders read a reply's bytes straight into records; the general road parses the
// reply into a JSON value and reads that. Every reply of the table goes through both and must come
// out as the same records, or as the same failure.

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

// What a decoder made of a reply: its rows, or the kind and text of its failure.
template <typename Row>
using Result = std::variant<std::vector<Row>, QString>;

// Turns a decoder's exception into text so that failures can be compared like rows. FormatError
// has its own handler, placed first, and its own prefix, so two failures with the same words but
// of a different kind still count as different. An exception of another type passes through.
template <typename Row>
Result<Row> run(const std::function<std::vector<Row>()>& decode) {
    try {
        return decode();
    } catch (const FormatError& e) {
        return QStringLiteral("FormatError: ") + e.text();
    } catch (const AppError& e) {
        return QStringLiteral("other failure: ") + e.text();
    }
}

// Same value, same kinds of numbers, same key order, all the way down.
bool identical(const Json& a, const Json& b) {
    // Needed before the comparison at the end: the JSON type's own == treats 1 and 1.0, or a
    // signed and an unsigned 1, as equal, while here the kind of number must match too.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // Both maps are walked in step, so {"a":1,"b":2} and {"b":2,"a":1} differ. The size check
        // above keeps j from running past its end.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !identical(i.value(), j.value())) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!identical(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        // Compares the bits, since == would call -0.0 and 0.0 equal.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

bool identical(const std::vector<Json>& a, const std::vector<Json>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!identical(a[i], b[i])) return false;
    }
    return true;
}

// Lets same() call identical() for either row type; records are compared by their own ==.
bool identical(const std::vector<RepertoryRubric>& a, const std::vector<RepertoryRubric>& b) { return a == b; }

QString describe(const RepertoryRubric& r) {
    return QStringLiteral("{id=%1 name=%2 full=%3 path=%4 chapter=%5 source=%6 children=%7 remedies=%8}")
        .arg(r.id, r.name, r.fullText, r.path, r.chapter, r.sourceRepertory)
        .arg(r.childCount)
        .arg(r.remedyCount);
}
QString describe(const Json& row) { return QString::fromUtf8(json::dump(row)); }

template <typename Row>
QString describe(const Result<Row>& result) {
    if (const auto* failure = std::get_if<QString>(&result)) return *failure;
    QStringList rows;
    for (const Row& row : std::get<std::vector<Row>>(result)) rows << describe(row);
    return QStringLiteral("[") + rows.join(QStringLiteral(", ")) + QStringLiteral("]");
}

template <typename Row>
bool same(const Result<Row>& a, const Result<Row>& b) {
    // Rows on one side and a failure on the other never match. Past this line both hold the same
    // alternative, which the std::get calls below need so as not to throw.
    if (a.index() != b.index()) return false;
    if (const auto* failure = std::get_if<QString>(&a)) return *failure == std::get<QString>(b);
    return identical(std::get<std::vector<Row>>(a), std::get<std::vector<Row>>(b));
}

// The body as the HTTP layer hands it on (room behind its bytes), or tight, as a caller's own
// buffer may be.
QByteArray withRoom(const QByteArray& body) {
    QByteArray copy;
    // Reserving before the append leaves the slack behind the bytes, because the append then fits
    // without new storage.
    copy.reserve(body.size() + kHttpBodySlack);
    copy.append(body);
    return copy;
}
QByteArray tight(const QByteArray& body) {
    // Built from pointer and length to get storage of its own instead of sharing that of body;
    // squeeze then gives up the spare capacity.
    QByteArray copy(body.constData(), body.size());
    copy.squeeze();
    return copy;
}
// A body that lost its head: its room lies before its bytes, none behind them.
QByteArray headless(const QByteArray& body) {
    QByteArray copy = QByteArray(100, ' ') + body;
    // The order matters. Squeezing first drops the room at the end; removing from the front
    // afterwards only moves the start forward, which leaves 100 unused bytes before the text.
    // Squeezing last would give up those as well.
    copy.squeeze();
    copy.remove(0, 100);
    return copy;
}

// Runs one decoder pair over the reply and checks they agree, on both kinds of buffer.
template <typename Row>
void compare(const QByteArray& body, const QByteArray& contentType,
             const std::function<std::vector<Row>(const Json&)>& general,
             const std::function<std::vector<Row>(const QByteArray&)>& fast, Result<Row>* out = nullptr) {
    // handleReply runs inside the lambda, so a failure to parse is caught by run and becomes part
    // of the expected result. The same holds for utf8Body below.
    const Result<Row> expected = run<Row>([&] { return general(ApiClient::handleReply({200, body, contentType})); });
    for (const QByteArray& buffer : {withRoom(body), tight(body), headless(body)}) {
        const Result<Row> got = run<Row>([&] { return fast(ApiClient::utf8Body({200, buffer, contentType})); });
        if (!same(expected, got)) {
            // QFAIL returns from this function only, not from the test that called it.
            QFAIL(qPrintable(QStringLiteral("the decoders differ\n  general: %1\n  fast:    %2").arg(describe(expected), describe(got))));
        }
    }
    // Reached only when all three buffers agreed; after a difference out keeps what the caller had
    // in it.
    if (out) *out = expected;
}

}  // namespace

class FastJsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothDecodersAgree_data();
    void bothDecodersAgree();
    void failuresCarryTheirTexts_data();
    void failuresCarryTheirTexts();
    void rowsReadAsTheReadingRulesSay();
    void readersMatchTheGeneralReaders_data();
    void readersMatchTheGeneralReaders();
    void errorRepliesFailBeforeDecoding();
};

// The rows carry no expected result: what the general road makes of a reply is the expectation. A
// new row therefore needs only a body, and a content type if it is not JSON.
void FastJsonTest::bothDecodersAgree_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");

    const auto row = [](const char* name, const QByteArray& body, const QByteArray& type = kJson) {
        QTest::newRow(name) << body << type;
    };
    // The J in the delimiter is needed because "Kent (1897)" contains a bracket followed by a
    // quote, which would end a plain raw string.
    row("normal rows",
        R"J([{"id": 101, "name": "pain", "full_text": "HEAD - pain", "path": "HEAD - pain", "chapter": "HEAD",
             "source_repertory": "Kent (1897)", "child_count": 3, "remedy_count": 240},
            {"id": "r-2", "name": "fear", "full_text": "MIND - fear", "child_count": 0, "remedy_count": 12}])J");
    row("missing and null keys", R"([{}, {"id": null, "full_text": null, "remedy_count": null, "child_count": null}])");
    row("wrong types",
        R"([{"id": {"n": 1, "k": [true, null]}, "full_text": [1, "two", 3.5], "name": true, "path": false,
             "remedy_count": true, "child_count": [], "chapter": {}, "source_repertory": 2.5}])");
    row("numbers as text",
        R"([{"id": "0042", "remedy_count": "12", "child_count": " 7 ", "full_text": 12.0},
            {"remedy_count": "1e3", "child_count": "3.9", "name": "-0"},
            {"remedy_count": "twelve", "child_count": "", "path": "  "}])");
    // Values at and just past the limits: 18446744073709551615 is the largest unsigned 64-bit
    // number, 9223372036854775807 the largest signed one, and -9223372036854775809 lies one below
    // the smallest signed one.
    row("huge numbers",
        R"([{"id": 12345678901234567890, "remedy_count": 123456789012345678901234567890, "child_count": 18446744073709551615},
            {"id": -9223372036854775809, "remedy_count": 9223372036854775807, "child_count": -9223372036854775808},
            {"id": 1.5e300, "remedy_count": -2.5e18, "child_count": 9.5e18, "full_text": 0.1, "name": 1e21},
            {"remedy_count": "99999999999999999999", "child_count": -0, "path": -0.0, "chapter": 1E2}])");
    row("escaped and non-ASCII text",
        R"([{"full_text": "Kopf \u2013 \"Schmerz\"\n\tnachts \\ \/", "name": "café 日本 😀",
             "path": "\ud83d\ude00 surrogates", "f\u0075ll_text": "escaped key", "chapter": "\u0000nul"}])");
    row("repeated keys", R"([{"id": 1, "full_text": "first", "id": 2, "remedy_count": 5, "full_text": "second"}])");
    row("further keys of every kind",
        R"([{"id": 7, "extra": {"deep": [[[{"x": null}]], {"y": [1.5, -2, "z"]}]}, "flag": false, "n": null}])");
    row("an empty list", "[]");
    row("an empty list in blanks", " \r\n\t[ ]\n");
    row("a truncated reply", R"([{"id": 1, "full_text": "HEAD"}, {"id": 2, "full_te)");
    row("a reply cut after a comma", R"([{"id": 1},)");
    row("a reply cut inside a row", R"([{"id": 1)");
    row("an object where a list is expected", R"({"items": [{"id": 1}], "count": 1})");
    row("an element that is not an object", R"([{"id": 1}, 5, {"id": 3}])");
    row("a list of lists", R"([[{"id": 1}]])");
    // Two faults in one reply. Both roads must choose the same one to report, although the fast
    // one meets the wrong element before it reaches the cut.
    row("a wrong element, then a truncation", R"([5, {"id": 1)");
    row("an empty body", "");
    row("a body of blanks", "  \n ");
    row("a top-level number", "5");
    row("a top-level text", R"("rubrics")");
    row("a top-level null", "null");
    row("a top-level false", "false");
    row("a byte order mark", "\xEF\xBB\xBF[{\"id\": 1, \"full_text\": \"BOM\"}]");
    // Neither byte is valid UTF-8 where it stands; the Latin-1 row below has the same E9 byte
    // under a charset that allows it.
    row("invalid UTF-8 in a text", "[{\"id\": 1, \"full_text\": \"caf\xE9 \xFF\"}]");
    row("Latin-1 body", "[{\"id\": 1, \"full_text\": \"caf\xE9\"}]", "application/json; charset=iso-8859-1");
    row("Latin-1 empty body", "", "text/plain");
    row("text after the list", R"([{"id": 1}] x)");
    row("a second list after the first", R"([{"id": 1}][])");
    row("a bad literal in a further key", R"([{"id": 1, "other": tru}])");
    row("a bad literal deep in a further key", R"([{"id": 1, "other": [1, {"y": nul}]}])");
    row("a bad literal in a read key", R"([{"id": fals}])");
    row("a lone surrogate", R"([{"id": 1, "full_text": "\ud800"}])");
    row("a lone surrogate in a further key", R"([{"id": 1, "other": "\udc00x"}])");
    row("a bad escape in a further key", R"([{"id": 1, "other": "\q"}])");
    // The z is no hexadecimal digit and so ends the \x01 escape; a letter up to f would be taken
    // into it.
    row("a raw control character", "[{\"id\": 1, \"full_text\": \"a\x01z\"}]");
    // A double ends near 1.8e308. The number stands under a key the rubric decoder has no use for,
    // so this asks whether skipped values are checked as strictly as read ones; the next row puts
    // such a number under a read key.
    row("a number beyond a double in a further key", R"([{"id": 1, "other": 1e400}])");
    row("a number beyond a double in a read key", R"([{"remedy_count": -1e400}])");
    row("a leading zero", R"([{"remedy_count": 012}])");
    row("a missing comma", R"([{"id": 1} {"id": 2}])");
    row("a trailing comma", R"([{"id": 1},])");
    row("a missing colon", R"([{"id" 1}])");
    row("a key that is not a text", R"([{1: 2}])");
    row("an unclosed text", R"([{"id": "abc}])");
}

void FastJsonTest::bothDecodersAgree() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);

    // The row type is named because it cannot be deduced from a lambda passed as a std::function.
    compare<RepertoryRubric>(
        body, contentType, [](const Json& reply) { return rubricsFromReply(reply); },
        [](const QByteArray& bytes) { return rubricsFromBytes(bytes); });
    // A failed compare has only returned to this point, so the test has to stop by itself before
    // it tries the next pair.
    if (QTest::currentTestFailed()) return;
    // Both sides get the same list name, since it may become part of the failure text that is
    // compared.
    compare<Json>(
        body, contentType, [](const Json& reply) { return ReplyChecks::requireListOfMaps(reply, "The inventory list"); },
        [](const QByteArray& bytes) { return ReplyChecks::requireListOfMaps(bytes, "The inventory list"); });
    if (QTest::currentTestFailed()) return;
    compare<Json>(
        body, contentType, [](const Json& reply) { return PatientRepository::patientsFromReply(reply); },
        [](const QByteArray& bytes) { return PatientRepository::patientsFromBytes(bytes); });
    if (QTest::currentTestFailed()) return;
    compare<Json>(
        body, contentType, [](const Json& reply) { return AppointmentRepository::listFromReply(reply); },
        [](const QByteArray& bytes) { return AppointmentRepository::listFromBytes(bytes); });
    if (QTest::currentTestFailed()) return;
    // Lists read leniently: the maps of a list, anything else skipped; a reply that is no list.
    compare<Json>(
        body, contentType,
        [](const Json& reply) {
            // listOfMaps answers an empty list for anything that is not a list. Throwing here
            // keeps "no list" apart from "a list without maps", as the empty optional does on the
            // fast side.
            if (!reply.is_array()) throw AppError(QStringLiteral("no list"));
            return json::listOfMaps(reply);
        },
        [](const QByteArray& bytes) {
            std::optional<std::vector<Json>> maps = fastjson::mapsOfList(bytes);
            if (!maps) throw AppError(QStringLiteral("no list"));
            return std::move(*maps);
        });
}

void FastJsonTest::failuresCarryTheirTexts_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    // The failure of a reply that is not JSON is the general road's own, whatever its text.
    const QString notJson =
        describe(run<RepertoryRubric>([]() -> std::vector<RepertoryRubric> { ReplyChecks::throwNotJson(); }));
    // Built by way of FormatError::text(), as run does it, so the expectation follows that
    // function if it changes the words. The prefix must stay the one run writes.
    const QString notAList = QStringLiteral("FormatError: ") + FormatError(QStringLiteral("The rubric list is not a list.")).text();
    const QString notAnObject =
        QStringLiteral("FormatError: ") + FormatError(QStringLiteral("A rubric of the list is not an object.")).text();
    QTest::newRow("truncated") << QByteArray(R"([{"id": 1}, {"id")") << notJson;
    QTest::newRow("object") << QByteArray(R"({"id": 1})") << notAList;
    // An empty body counts as a reply that is not a list, and not as malformed JSON.
    QTest::newRow("empty body") << QByteArray() << notAList;
    QTest::newRow("scalar") << QByteArray("12") << notAList;
    QTest::newRow("element") << QByteArray(R"([{"id": 1}, "x"])") << notAnObject;
    // Malformed JSON outranks a wrong element, even one that comes earlier. The fast decoder may
    // therefore not report "x" at once; it has to know first that the rest of the reply is sound.
    QTest::newRow("element, then malformed") << QByteArray(R"(["x", {"id": tru}])") << notJson;
    QTest::newRow("trailing text") << QByteArray("[] []") << notJson;
}

void FastJsonTest::failuresCarryTheirTexts() {
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    Result<RepertoryRubric> result;
    compare<RepertoryRubric>(
        body, kJson, [](const Json& reply) { return rubricsFromReply(reply); },
        [](const QByteArray& bytes) { return rubricsFromBytes(bytes); }, &result);
    QCOMPARE(describe(result), failure);
}

void FastJsonTest::rowsReadAsTheReadingRulesSay() {
    // The first row packs several rules together: of the two ids the later one counts, the text
    // "240" reads as 240, and 2.9 is cut to 2. In the second row a null id means no id.
    const QByteArray body = withRoom(R"J([{"id": 12, "full_text": "HEAD \u2013 pain", "remedy_count": "240",
                                          "child_count": 2.9, "source_repertory": "Kent (1897)", "id": 13},
                                         {"id": null, "remedy_count": 18446744073709551615}])J");
    const std::vector<RepertoryRubric> rows = rubricsFromBytes(body);
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].id, QStringLiteral("13"));
    QCOMPARE(rows[0].fullText, QStringLiteral("HEAD \u2013 pain"));
    QCOMPARE(rows[0].remedyCount, qint64(240));
    QCOMPARE(rows[0].childCount, qint64(2));
    QCOMPARE(rows[0].sourceBadge(), QStringLiteral("Kent"));
    QVERIFY(!rows[1].hasId());
    // Beyond the range of a signed count: the default.
    QCOMPARE(rows[1].remedyCount, qint64(0));

    // A buffer with room only before its bytes is read from a padded copy, with the same rows.
    const QByteArray noRoom = headless(body);
    // Makes sure the buffer really has the layout this check is about, as it depends on how
    // QByteArray removes from the front.
    QCOMPARE(fastjson::detail::roomBehind(noRoom), qsizetype(0));
    // Capacity less size looks like enough padding here, yet all of it lies before the text.
    // simdjson may read up to SIMDJSON_PADDING bytes past the end, so a decision based on capacity
    // alone would let it read outside the buffer.
    QVERIFY(noRoom.capacity() - noRoom.size() >= qsizetype(simdjson::SIMDJSON_PADDING));
    QVERIFY(rubricsFromBytes(noRoom) == rows);

    const std::vector<Json> maps = ReplyChecks::requireListOfMaps(body, "The list");
    QCOMPARE(maps.size(), std::size_t(2));
    QCOMPARE(json::integer(maps[0], "id"), qint64(13));
    // A repeated key keeps its first place but takes its last value: id still leads the map while
    // reading 13.
    QCOMPARE(maps[0].begin().key(), std::string("id"));
    // As a JSON value the number keeps its unsigned kind; it is only the record's signed count
    // that cannot hold it.
    QVERIFY(maps[1]["remedy_count"].is_number_unsigned());
}

void FastJsonTest::readersMatchTheGeneralReaders_data() {
    QTest::addColumn<QByteArray>("value");
    for (const char* v : {"null", "true", "false", R"("text")", R"("12.5")", R"(" 7 ")", R"("-3e2")", R"("1e400")", "[1, 2]",
                          R"({"a": 1})", "12", "-0", "-0.0", "2.9", "-2.9", "18446744073709551615", "9223372036854775808",
                          "-9223372036854775808", "123456789012345678901234567890", "-1.5e300", "4.9e-324", "1e21",
                          "0.1", R"("café")", R"("")"}) {
        // The value itself is the row's name, so each entry of the list has to be different.
        QTest::newRow(v) << QByteArray(v);
    }
}

void FastJsonTest::readersMatchTheGeneralReaders() {
    QFETCH(QByteArray, value);
    const QByteArray body = withRoom("[{\"v\": " + value + "}]");
    const Json row = json::parse(body)->at(0);
    // The starting values of -1 differ from the defaults handed to the readers below, -7 and -7.5,
    // so a reader that was never called cannot pass for one that gave its default.
    struct Readings {
        QString text;
        qint64 integer = -1;
        double number = -1;
        bool isTrue = false;
        Json value;
    };
    // Decodes the body afresh for each reader, so what one reader takes from the value cannot
    // affect the next. The key is ignored, as the row has only "v".
    const auto read = [&body](auto reader) {
        return fastjson::decodeList<Readings>(body, QStringLiteral("no list"), QStringLiteral("no map"),
                                              [&reader](Readings& r, std::string_view, fastjson::Value v) { reader(r, v); })
            .at(0);
    };
    QCOMPARE(read([](Readings& r, fastjson::Value v) { r.text = fastjson::text(v); }).text, json::str(row, "v"));
    QCOMPARE(read([](Readings& r, fastjson::Value v) { r.integer = fastjson::integer(v, -7); }).integer,
             json::integer(row, "v", -7));
    const double number = read([](Readings& r, fastjson::Value v) { r.number = fastjson::number(v, -7.5); }).number;
    const double expected = json::number(row, "v", -7.5);
    // Compared by bits, because "-0.0" must keep its sign and == would not notice its loss.
    QVERIFY2(std::memcmp(&number, &expected, sizeof number) == 0, qPrintable(QString::number(number)));
    QCOMPARE(read([](Readings& r, fastjson::Value v) { r.isTrue = fastjson::isTrue(v); }).isTrue, json::isTrue(row, "v"));
    QVERIFY(identical(read([](Readings& r, fastjson::Value v) { r.value = fastjson::toJson(v); }).value, json::at(row, "v")));
}

// utf8Body checks the status itself and throws with the server's detail text, so the body of an
// error reply does not reach a fast decoder as if it were a list.
void FastJsonTest::errorRepliesFailBeforeDecoding() {
    try {
        ApiClient::utf8Body({404, QByteArrayLiteral(R"({"detail": "No such chapter."})"), kJson});
        QFAIL("an error reply was taken as a body");
    } catch (const ApiException& e) {
        QCOMPARE(e.status(), 404);
        QCOMPARE(e.detail(), QStringLiteral("No such chapter."));
    }
}

QTEST_GUILESS_MAIN(FastJsonTest)
#include "fast_json_test.moc"
