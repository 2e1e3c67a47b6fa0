/*
 * Reads JSON values straight from a reply's bytes with simdjson's on-demand parser, giving the
 * results that the general JSON helpers would give. The value readers take common cases directly
 * from the bytes and hand the rest to the json:: functions through a small general value. The
 * on-demand parser moves forward through the text and validates a value as it is read, so each
 * value is read once, in order, and unwanted ones go through check(). Errors surface as exceptions
 * from .value(), which the decoding templates in the header catch. The detail part supplies those
 * templates with padded input, a parser per thread and the cleaned bytes for a second attempt.
 */
#include "core/json/fast_json.h"

#include "core/api/api_errors.h"
#include "core/api/http_transport.h"
#include "core/api/reply_checks.h"

#include <QStringDecoder>

#include <algorithm>

static_assert(kHttpBodySlack >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING),
              "reply bodies must keep the room the JSON parser reads past their end");

namespace fastjson {

namespace {

using simdjson::ondemand::json_type;
using simdjson::ondemand::number_type;

// A number as the general parser stores it: a non-negative integer unsigned, a negative one
// signed, an integer too large for either and every other number as a double.
Json numberJson(Value& value) {
    // The kind of number decides how it is stored and later printed: 7 becomes unsigned, -7
    // signed, and 2^64, which fits neither integer type, a double.
    switch (value.get_number_type().value()) {
    case number_type::signed_integer: {
        const std::string_view token = value.raw_json_token();
        int64_t i = 0;
        if (value.get_int64().get(i) == simdjson::SUCCESS) {
            // The sign is taken from the text, not the value, so "-0" is stored as a signed zero.
            if (!token.empty() && token.front() == '-') return Json(static_cast<Json::number_integer_t>(i));
            return Json(static_cast<Json::number_unsigned_t>(i));
        }
        return Json(value.get_double().value());
    }
    case number_type::unsigned_integer: {
        uint64_t u = 0;
        if (value.get_uint64().get(u) == simdjson::SUCCESS) return Json(static_cast<Json::number_unsigned_t>(u));
        return Json(value.get_double().value());
    }
    default:
        return Json(value.get_double().value());
    }
}

using detail::stringOf;

Json stringJson(Value& value) {
    const std::string_view s = stringOf(value);
    // Copied because the view points into the reply or the parser's buffer, which the Json may
    // outlive.
    return Json(std::string(s.data(), s.size()));
}

void requireNull(Value& value) {
    // type() judges by the first character, so a token such as "nulx" reaches this point as a null
    // and has to be refused.
    if (!value.is_null().value()) detail::throwNotJson();
}

}  // namespace

QString detail::textOf(Value value) {
    switch (value.type().value()) {
    case json_type::string: {
        const std::string_view s = stringOf(value);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case json_type::number: {
        // An integer's digits as the general reader writes them, without the detour.
        int64_t i = 0;
        if (value.get_int64().get(i) == simdjson::SUCCESS) return detail::integerText(i);
        // Fractions and integers beyond int64 take the general road, so that their digits come out
        // as json::text writes them.
        return json::text(numberJson(value));
    }
    case json_type::boolean: return value.get_bool().value() ? QStringLiteral("true") : QStringLiteral("false");
    case json_type::null: requireNull(value); return {};
    default: return json::text(toJson(value));
    }
}

void SharedText::read(Value value, QString& out) {
    // Numbers, nulls and the like neither use nor replace the held text.
    if (value.type().value() != json_type::string) {
        out = text(value);
        return;
    }
    const std::string_view s = stringOf(value);
    // Only the last text is remembered: the rows A, A, B, A convert on the first, third and
    // fourth. held_ makes an empty first text count as new, although bytes_ is empty too.
    if (!held_ || s != bytes_) {
        text_ = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        bytes_.assign(s);
        held_ = true;
    }
    // QString shares its data on assignment, so this costs a reference and no new text.
    out = text_;
}

namespace {

// Whether UTF-8 bytes spell the text; only plain ASCII is compared in place.
bool spells(std::string_view utf8, const QString& text) {
    // "é" is two bytes but one character, so differing counts do not yet mean differing texts.
    if (static_cast<qsizetype>(utf8.size()) != text.size()) {
        // Equal texts have as many bytes as characters only when they are ASCII; otherwise compare
        // the long way.
        return !text.isEmpty() && QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())) == text;
    }
    const QChar* chars = text.constData();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Equal counts do not prove plain ASCII, so the first byte from 0x80 up hands over to a
        // full conversion.
        if (byte >= 0x80) return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())) == text;
        if (chars[i].unicode() != byte) return false;
    }
    return true;
}

}  // namespace

void textLike(Value value, const QString& other, QString& out) {
    // An empty other text has nothing worth sharing, and a value that is not a string needs
    // conversion anyway.
    if (value.type().value() != json_type::string || other.isEmpty()) {
        out = text(value);
        return;
    }
    const std::string_view s = stringOf(value);
    if (spells(s, other)) {
        out = other;
    } else {
        out = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
}

qint64 detail::integerOf(Value value, qint64 def) {
    switch (value.type().value()) {
    case json_type::number: {
        // The common case, a count that fits: read as it stands.
        int64_t i = 0;
        if (value.get_int64().get(i) == simdjson::SUCCESS) return i;
        return json::toInteger(numberJson(value), def);
    }
    case json_type::string: return json::toInteger(stringJson(value), def);
    // The default is returned only after the value has been walked, so broken JSON inside an
    // unexpected list or map still fails.
    default: check(value); return def;
    }
}

double number(Value value, double def) {
    switch (value.type().value()) {
    case json_type::number: return json::toNumber(numberJson(value), def);
    case json_type::string: return json::toNumber(stringJson(value), def);
    default: check(value); return def;
    }
}

// The number 1 and the string "true" give false; they are still checked as JSON.
bool isTrue(Value value) {
    if (value.type().value() == json_type::boolean) return value.get_bool().value();
    check(value);
    return false;
}

Json toJson(Value value) {
    switch (value.type().value()) {
    case json_type::object: {
        // A repeated key keeps its first place and takes the later value, as json::parse does.
        std::vector<std::pair<std::string, Json>> members;
        for (auto entry : value.get_object()) {
            simdjson::ondemand::field field = std::move(entry).take_value();
            // The key is read before the value because the parser only moves forward.
            const std::string_view key = detail::keyOf(field);
            Json member = toJson(field.value());
            // For {"a":1,"b":2,"a":3} the second "a" finds the first and overwrites it, giving a =
            // 3, b = 2. The search is linear, which suits the small maps of a row.
            auto same = std::find_if(members.begin(), members.end(), [key](const auto& m) { return m.first == key; });
            if (same != members.end()) {
                same->second = std::move(member);
            } else {
                members.emplace_back(std::string(key), std::move(member));
            }
        }
        Json object(Json::value_t::object);
        // Json's object is a vector of pairs underneath. Appending to that vector directly skips
        // the object's own search for an equal key, which is sound only because members holds each
        // key once.
        auto& stored = static_cast<std::vector<std::pair<const std::string, Json>>&>(object.get_ref<Json::object_t&>());
        stored.reserve(members.size());
        for (auto& [k, v] : members) stored.emplace_back(std::move(k), std::move(v));
        return object;
    }
    case json_type::array: {
        Json::array_t elements;
        for (auto element : value.get_array()) elements.push_back(toJson(element.value()));
        return Json(std::move(elements));
    }
    case json_type::string: return stringJson(value);
    case json_type::number: return numberJson(value);
    case json_type::boolean: return Json(value.get_bool().value());
    default: requireNull(value); return Json();
    }
}

// Values are read and thrown away, since the reading itself does the validation. Lists and maps
// are walked recursively to their innermost parts.
void check(Value value) {
    switch (value.type().value()) {
    case json_type::object:
        for (auto entry : value.get_object()) {
            simdjson::ondemand::field field = std::move(entry).take_value();
            (void)detail::keyOf(field);
            check(field.value());
        }
        break;
    case json_type::array:
        for (auto element : value.get_array()) check(element.value());
        break;
    case json_type::string: (void)stringOf(value); break;
    // Read as the general parser stores it, so that a number it refuses (one beyond the range
    // of a double) is refused here too.
    case json_type::number: (void)numberJson(value); break;
    case json_type::boolean: (void)value.get_bool().value(); break;
    default: requireNull(value); break;
    }
}

std::vector<Json> listOfMaps(const QByteArray& utf8, const QString& notAList, const QString& notAnObject) {
    auto readRow = [](Json& row, Value map) { row = toJson(map); };
    return detail::decodeStrict<Json>(utf8, notAList, notAnObject, readRow);
}

std::optional<std::vector<Json>> mapsOfList(const QByteArray& utf8) {
    // The empty message passed on below tells decodeOnce to skip elements that are not maps:
    // [1,{"a":2},"x"] gives one map. The skipped ones are still checked.
    auto readRow = [](Json& row, Value map) { row = toJson(map); };
    return detail::decodeRows<Json>(utf8, QString(), readRow);
}

namespace detail {

Input::Input(const QByteArray& utf8) {
    const auto size = static_cast<std::size_t>(utf8.size());
    // A body read by the HTTP layer leaves this room behind its bytes (see qt_http_pool.cpp), so
    // the parser reads it where it lies.
    if (const qsizetype room = roomBehind(utf8); room >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING)) {
        // Nothing is copied here, so the byte array must outlive this Input and the document read
        // from it.
        view_ = simdjson::padded_string_view(utf8.constData(), size, size + static_cast<std::size_t>(room));
    } else {
        // view_ points into copy_, so the copy is a member and lives as long as the view.
        copy_ = simdjson::padded_string(utf8.constData(), size);
        view_ = simdjson::padded_string_view(copy_);
    }
}

simdjson::ondemand::parser& parser() {
    // A parser serves one document at a time. A row reader must not start another decode on the
    // same thread, because that would invalidate the document it is reading.
    thread_local simdjson::ondemand::parser instance;
    return instance;
}

void throwNotJson() { ReplyChecks::throwNotJson(); }

void throwFormat(const QString& message) { throw FormatError(message); }

QByteArray redecoded(const QByteArray& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Valid UTF-8 without a byte order mark comes back unchanged; decodeRows compares the two and
    // skips a second attempt that could only fail again.
    return QString(decoder.decode(utf8)).toUtf8();
}

}  // namespace detail

}  // namespace fastjson
