#pragma once

// The fast road for long list replies: the reply's bytes are read once, in place, and each row
// goes straight into its record; no general JSON value of the whole reply is ever built.
//
// The reading rules are those of json_util.h, value for value: a decoder written with these
// readers gives the same records as one that parses with json::parse and reads with json::str,
// json::integer and friends, and fails where that one fails, with the same FormatError texts.
// See docs/areas/api.md ("Long list replies") for when a repository takes this road.
//
// Include this header only in the .cpp of a decoder: the parser's header is large.

#include "core/json/json_util.h"

#include <simdjson.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace fastjson {

using Value = simdjson::ondemand::value;

namespace detail {
QString textOf(Value value);
qint64 integerOf(Value value, qint64 def);

// The bytes of a text value. A text without escapes is read where it lies in the reply (the
// parser has already checked its characters); only one with a backslash is unescaped.
inline std::string_view stringOf(Value& value) {
    std::string_view token = value.raw_json_token();
    // The token runs to the next structural character, blanks included.
    while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t')) {
        token.remove_suffix(1);
    }
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        const std::string_view inner = token.substr(1, token.size() - 2);
        if (inner.find('\\') == std::string_view::npos) return inner;
    }
    return value.get_string().value();
}
// The decimal digits of an integer, as QString::number writes them, made in one allocation: ids
// are numbers in most lists, and the general number formatting is several times slower.
inline QString integerText(int64_t i) {
    char16_t digits[24];
    char16_t* const end = digits + 24;
    char16_t* p = end;
    uint64_t u = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
    do {
        *--p = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (i < 0) *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), static_cast<qsizetype>(end - p));
}
}  // namespace detail

// The text form of a value (json::text): strings as they are, numbers in the same digits,
// true/false, null as "", lists and maps as compact JSON.
inline QString text(Value value) {
    // Texts and integers are read in line: every row of a long list has a few.
    switch (value.type().value()) {
    case simdjson::ondemand::json_type::string: {
        const std::string_view s = detail::stringOf(value);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case simdjson::ondemand::json_type::number: {
        int64_t i = 0;
        if (value.get_int64().get(i) == simdjson::SUCCESS) return detail::integerText(i);
        return detail::textOf(value);
    }
    default: return detail::textOf(value);
    }
}
// json::toInteger and json::toNumber of a value.
inline qint64 integer(Value value, qint64 def = 0) {
    // A count that fits, read as it stands; a refused read leaves the value as it was.
    int64_t i = 0;
    if (value.get_int64().get(i) == simdjson::SUCCESS) return i;
    return detail::integerOf(value, def);
}
double number(Value value, double def = 0.0);
// json::isTrue of a value: only the boolean true.
bool isTrue(Value value);
// Text of a column whose value often repeats from row to row: a row whose text has the same bytes
// as the last one read here shares that text instead of making its own, so a list of rows from one
// source holds that source's name once. The texts are those of text().
class SharedText {
public:
    void read(Value value, QString& out);

private:
    std::string bytes_;
    QString text_;
    bool held_ = false;
};
// text() of a value that is often the same as another text of its row (a root rubric's path and
// its full text): when it is, out shares that text.
void textLike(Value value, const QString& other, QString& out);
// The general value, equal to what json::parse builds for the same text (a repeated key keeps
// its first place and takes its later value). For rows whose record is a map kept whole.
Json toJson(Value value);
// Reads a value to its end, checking every part of it as the general parser does; a value that
// would make the general parser refuse the reply throws.
void check(Value value);

namespace detail {

// The bytes allocated behind a body's last byte. (QByteArray::capacity() also counts the room
// before its first byte, which a body that lost its head still has.)
inline qsizetype roomBehind(const QByteArray& bytes) {
    return const_cast<QByteArray&>(bytes).data_ptr().freeSpaceAtEnd();
}

// One attempt over a body: the body's own bytes when its buffer has room for the parser's
// look-ahead, else a padded copy.
class Input {
public:
    explicit Input(const QByteArray& utf8);
    simdjson::padded_string_view view() const { return view_; }

private:
    simdjson::padded_string copy_;
    simdjson::padded_string_view view_;
};

// One parser per thread, kept between replies so that its buffers are allocated once.
simdjson::ondemand::parser& parser();
[[noreturn]] void throwNotJson();
// The key of a member as the general parser reads it. A key without escapes is read where it
// lies in the reply; only one with a backslash is unescaped.
inline std::string_view keyOf(simdjson::ondemand::field& field) {
    const char* start = field.key().raw();
    // The parser has checked that the key is a closed string; its end is the first quote that no
    // backslash precedes, and a key with no backslash at all ends at its first quote.
    for (const char* p = start;; ++p) {
        if (*p == '"') return std::string_view(start, static_cast<std::size_t>(p - start));
        if (*p == '\\') return field.unescaped_key().value();
    }
}

// Whether the document was read to its end: text after the first value makes a reply no JSON.
inline bool atEnd(simdjson::ondemand::document& doc) {
    return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}
[[noreturn]] void throwFormat(const QString& message);
// The body as the general road reads it after a first refusal.
QByteArray redecoded(const QByteArray& utf8);

}  // namespace detail

// Decodes a list reply whose every element is a map into Rows. readField(row, key, value) is
// called for every member of every map in order (a repeated key is met again and overwrites);
// it must read or check (fastjson::check) the value it is given, or leave it to be skipped.
// A reply that is not a list throws notAList, an element that is not a map notAnObject, and a
// reply that is not JSON "The server's reply is not valid JSON."; a malformed reply fails as
// malformed even when an earlier element was of the wrong shape, as with the general parser.
template <typename Row, typename ReadField>
std::vector<Row> decodeList(const QByteArray& utf8, const QString& notAList, const QString& notAnObject,
                            ReadField&& readField);

// The same for rows kept as general maps (json::listOfMaps of a checked list).
std::vector<Json> listOfMaps(const QByteArray& utf8, const QString& notAList, const QString& notAnObject);
// The maps of a list reply, skipping its other elements (json::listOfMaps of the reply); none when
// the reply is JSON but not a list. A reply that is not JSON fails as above.
std::optional<std::vector<Json>> mapsOfList(const QByteArray& utf8);

// ---------------------------------------------------------------------------------------------

namespace detail {

// One pass over a body; none when the reply is JSON but not a list. readRow(row, map) reads one
// element that is a map; any other element is a failure (notAnObject), or skipped when that is
// empty.
template <typename Row, typename ReadRow>
std::optional<std::vector<Row>> decodeOnce(const QByteArray& utf8, const QString& notAnObject, ReadRow& readRow) {
    using simdjson::ondemand::json_type;
    Input input(utf8);
    simdjson::ondemand::document doc = parser().iterate(input.view()).value();
    const json_type type = doc.type().value();
    if (type != json_type::array) {
        // The general road parses the whole reply before it looks at its shape.
        switch (type) {
        case json_type::object:
            for (auto member : doc.get_object()) {
                simdjson::ondemand::field field = std::move(member).take_value();
                (void)keyOf(field);
                check(field.value());
            }
            break;
        // A top-level scalar is read through the document itself.
        case json_type::string: (void)doc.get_string().value(); break;
        case json_type::number: (void)doc.get_double().value(); break;
        case json_type::boolean: (void)doc.get_bool().value(); break;
        default:
            if (!doc.is_null().value()) throwNotJson();
            break;
        }
        if (!atEnd(doc)) throwNotJson();
        return std::nullopt;
    }
    std::vector<Row> rows;
    // A row of a long list takes some 150 bytes of JSON or more: reserving for that spares most
    // regrowths without holding much more than the list needs.
    rows.reserve(static_cast<std::size_t>(utf8.size() / 160));
    bool wrongShape = false;
    for (auto element : doc.get_array()) {
        Value value = element.value();
        if (wrongShape || value.type().value() != json_type::object) {
            wrongShape = !notAnObject.isEmpty();
            check(value);
            continue;
        }
        readRow(rows.emplace_back(), value);
    }
    if (!atEnd(doc)) throwNotJson();
    if (wrongShape) throwFormat(notAnObject);
    return rows;
}

// The general road's two attempts: the bytes as received, then, when they are refused, the
// bytes decoded as UTF-8 text (invalid sequences replaced, a byte order mark dropped).
template <typename Row, typename ReadRow>
std::optional<std::vector<Row>> decodeRows(const QByteArray& utf8, const QString& notAnObject, ReadRow& readRow) {
    try {
        return decodeOnce<Row>(utf8, notAnObject, readRow);
    } catch (const simdjson::simdjson_error&) {
    }
    const QByteArray again = redecoded(utf8);
    // An empty body reads as no value, which is not a list.
    if (again.isEmpty()) return std::nullopt;
    if (again == utf8) throwNotJson();
    try {
        return decodeOnce<Row>(again, notAnObject, readRow);
    } catch (const simdjson::simdjson_error&) {
        throwNotJson();
    }
}

template <typename Row, typename ReadRow>
std::vector<Row> decodeStrict(const QByteArray& utf8, const QString& notAList, const QString& notAnObject,
                              ReadRow& readRow) {
    std::optional<std::vector<Row>> rows = decodeRows<Row>(utf8, notAnObject, readRow);
    if (!rows) throwFormat(notAList);
    return std::move(*rows);
}

}  // namespace detail

template <typename Row, typename ReadField>
std::vector<Row> decodeList(const QByteArray& utf8, const QString& notAList, const QString& notAnObject,
                            ReadField&& readField) {
    auto readRow = [&readField](Row& row, Value map) {
        for (auto member : map.get_object()) {
            simdjson::ondemand::field field = std::move(member).take_value();
            readField(row, detail::keyOf(field), field.value());
        }
    };
    return detail::decodeStrict<Row>(utf8, notAList, notAnObject, readRow);
}

}  // namespace fastjson
