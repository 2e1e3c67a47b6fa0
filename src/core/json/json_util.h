#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// Server records are JSON maps read by key. nlohmann::ordered_json keeps the server's key order
// (some screens show maps in the order received) and tells integers from decimals.
using Json = nlohmann::ordered_json;

// Never-throwing readers. A wrong type from the server must degrade to a default, never throw out
// of a screen.
namespace json {

// Parses text; a body that is not JSON gives std::nullopt. Top-level scalars are accepted.
std::optional<Json> parse(const QByteArray& bytes);

QString toQString(const std::string& s);
std::string toStd(const QString& s);

// The text form of a value: strings unchanged, integral numbers without ".0", other numbers in
// their shortest form, true/false, null as "", lists and maps as compact JSON.
QString text(const Json& value);

// The value under key of a map; null Json when the value is not a map or the key is absent.
const Json& at(const Json& map, std::string_view key);
bool has(const Json& map, std::string_view key);           // present and not null

// Text of map[key], or def when absent or null.
QString str(const Json& map, std::string_view key, const QString& def = {});
std::optional<QString> optStr(const Json& map, std::string_view key);

// Integer of map[key]: integers as they are, decimals cut towards zero, numeric texts parsed;
// anything else gives def.
qint64 integer(const Json& map, std::string_view key, qint64 def = 0);
std::optional<qint64> optInteger(const Json& map, std::string_view key);
qint64 toInteger(const Json& value, qint64 def = 0);

// Decimal of map[key]: numbers as they are, numeric texts parsed; anything else gives def.
double number(const Json& map, std::string_view key, double def = 0.0);
std::optional<double> optNumber(const Json& map, std::string_view key);
double toNumber(const Json& value, double def = 0.0);

// True only when the value is the boolean true (the text "true" does not count).
bool isTrue(const Json& map, std::string_view key);

// The map under key, or an empty map.
Json mapOrEmpty(const Json& value);
Json mapAt(const Json& map, std::string_view key);

// The elements of a list that are maps, in order; anything else gives an empty list.
std::vector<Json> listOfMaps(const Json& value);
std::vector<Json> listOfMapsAt(const Json& map, std::string_view key);

// Texts of a list's elements (text form), skipping nulls.
QStringList textList(const Json& value);

// Compact encoding for request bodies and logs-free diagnostics.
QByteArray dump(const Json& value);

}  // namespace json
