#include "core/json/json_util.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace json {

namespace {
const Json& nullJson() {
    static const Json kNull;
    return kNull;
}

std::optional<double> parseNumberText(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

std::optional<Json> parse(const QByteArray& bytes) {
    Json out = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string toStd(const QString& s) { return s.toUtf8().toStdString(); }

QString text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return {};
        case Json::value_t::string: return toQString(value.get_ref<const std::string&>());
        case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        case Json::value_t::number_integer: return QString::number(value.get<qint64>());
        case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
        case Json::value_t::number_float: {
            const double d = value.get<double>();
            if (std::isfinite(d) && d == std::trunc(d)) {
                // Whole numbers in plain digits at any size ("1e+20" is no way to show a count).
                if (std::fabs(d) < 9.0e15) return QString::number(static_cast<qint64>(d));
                return QString::number(d, 'f', 0);
            }
            // The shortest text that reads back as the same number.
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        default: {
            const QByteArray compact = dump(value);
            return QString::fromUtf8(compact);
        }
    }
}

const Json& at(const Json& map, std::string_view key) {
    if (!map.is_object()) return nullJson();
    const auto it = map.find(key);
    if (it == map.end()) return nullJson();
    return *it;
}

bool has(const Json& map, std::string_view key) { return !at(map, key).is_null(); }

QString str(const Json& map, std::string_view key, const QString& def) {
    const Json& v = at(map, key);
    return v.is_null() ? def : text(v);
}

std::optional<QString> optStr(const Json& map, std::string_view key) {
    const Json& v = at(map, key);
    if (v.is_null()) return std::nullopt;
    return text(v);
}

qint64 toInteger(const Json& v, qint64 def) {
    // is_number_integer() holds for unsigned values too, so the unsigned case comes first.
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        return u > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? def : static_cast<qint64>(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return def;
        return static_cast<qint64>(std::trunc(d));
    }
    if (v.is_string()) {
        const QString t = toQString(v.get_ref<const std::string&>()).trimmed();
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok) return i;
        if (const auto d = parseNumberText(t); d && std::fabs(*d) < 9.0e18) return static_cast<qint64>(std::trunc(*d));
    }
    return def;
}

std::optional<qint64> optInteger(const Json& map, std::string_view key) {
    const Json& v = at(map, key);
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 i = toInteger(v, sentinel);
    if (i == sentinel) return std::nullopt;
    return i;
}

qint64 integer(const Json& map, std::string_view key, qint64 def) { return toInteger(at(map, key), def); }

double toNumber(const Json& v, double def) {
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? d : def;
    }
    if (v.is_string()) {
        if (const auto d = parseNumberText(toQString(v.get_ref<const std::string&>()))) return *d;
    }
    return def;
}

std::optional<double> optNumber(const Json& map, std::string_view key) {
    const Json& v = at(map, key);
    if (v.is_number()) return toNumber(v);
    if (v.is_string()) return parseNumberText(toQString(v.get_ref<const std::string&>()));
    return std::nullopt;
}

double number(const Json& map, std::string_view key, double def) { return toNumber(at(map, key), def); }

bool isTrue(const Json& map, std::string_view key) {
    const Json& v = at(map, key);
    return v.is_boolean() && v.get<bool>();
}

Json mapOrEmpty(const Json& value) { return value.is_object() ? value : Json::object(); }

Json mapAt(const Json& map, std::string_view key) { return mapOrEmpty(at(map, key)); }

std::vector<Json> listOfMaps(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const auto& e : value) {
        if (e.is_object()) out.push_back(e);
    }
    return out;
}

std::vector<Json> listOfMapsAt(const Json& map, std::string_view key) { return listOfMaps(at(map, key)); }

QStringList textList(const Json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const auto& e : value) {
        if (!e.is_null()) out << text(e);
    }
    return out;
}

QByteArray dump(const Json& value) {
    // Replace invalid UTF-8 rather than throw: the text came from the user or the server.
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace json
