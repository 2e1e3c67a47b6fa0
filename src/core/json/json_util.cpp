/*
 * Turns JSON bytes into a Json tree and reads plain values back out of it. parse runs nlohmann's
 * event parser over a DomBuilder, which keeps one open frame for each unfinished map or list and
 * drops each finished value into the frame below it. The readers that take a key go through at,
 * which answers a shared null for whatever is missing, and then hand the value to a converter that
 * chooses by its JSON type. Results other than those of at are copies, so they outlive the tree
 * they came from.
 */
#include "core/json/json_util.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace json {

namespace {
// One static null for the whole process, so that at can return a reference even when there is
// nothing to refer to.
const Json& nullJson() {
    static const Json kNull;
    return kNull;
}

// Spaces around the number are ignored and exponents are read, so " 1e3 " gives 1000. The texts
// "inf" and "nan" convert without error in Qt, so the finite check is what turns them away.
std::optional<double> parseNumberText(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

namespace {

// Builds the same value as nlohmann's own DOM parser, but gathers each map's members first and
// stores them in one allocation. The stock builder inserts members one by one into the ordered
// map's vector, whose pairs (with a const key) are copied, values and all, each time it grows:
// three deep copies per row of a typical record, which made up a third of parsing a long list.
class DomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return put(Json()); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
    bool string(string_t& v) { return put(Json(v)); }
    bool binary(binary_t& v) { return put(Json::binary(static_cast<const binary_t::container_type&>(v))); }

    // The new frame goes on top of the stack, and values land there until end_object. For
    // {"a":[1]} the map frame opens, key picks slot 0, the list frame opens and takes 1, then
    // end_array puts the list into slot 0 of the map.
    bool start_object(std::size_t) {
        Frame frame{true, {}, {}, 0};
        // Member lists are reused from map to map, so a list of records allocates them only once.
        if (!spare_.empty()) {
            frame.members = std::move(spare_.back());
            spare_.pop_back();
        }
        frames_.push_back(std::move(frame));
        return true;
    }
    // Chooses where the next value goes; put then writes to that slot. {"a":1,"b":2,"a":3} ends as
    // a=3, b=2. The search is linear, so its cost grows with the square of the number of keys in
    // one map.
    bool key(string_t& k) {
        // A repeated key keeps its first place and takes the later value, as the stock parser does.
        Frame& frame = frames_.back();
        for (std::size_t i = 0; i < frame.members.size(); ++i) {
            if (frame.members[i].first == k) {
                frame.slot = i;
                return true;
            }
        }
        // The null only holds the place until the value arrives, which may be after a whole nested
        // map or list has been built.
        frame.members.emplace_back(k, Json());
        frame.slot = frame.members.size() - 1;
        return true;
    }
    bool end_object() {
        // The frame must leave the stack before put runs, or the finished map would be stored
        // inside itself instead of in its parent.
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        Json object(Json::value_t::object);
        // ordered_map derives from this vector. Adding through the base skips the map's own search
        // for an equal key, which is allowed only because key has already made the names unique.
        auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(object.get_ref<Json::object_t&>());
        // With the full size reserved the vector does not grow in the loop below, so no pair is
        // copied.
        members.reserve(frame.members.size());
        for (auto& [k, v] : frame.members) members.emplace_back(std::move(k), std::move(v));
        // clear empties the list but keeps its memory, which is what makes it worth handing to the
        // next map.
        frame.members.clear();
        spare_.push_back(std::move(frame.members));
        return put(std::move(object));
    }
    bool start_array(std::size_t) {
        frames_.push_back(Frame{false, {}, {}, 0});
        return true;
    }
    bool end_array() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        return put(Json(std::move(frame.elements)));
    }
    // Returning false stops the parser and makes sax_parse return false, so bad input comes back
    // as a result and not as an exception. A number too large for a double, such as 1e999, also
    // ends here.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // Moves the tree out, so it is good for one call, after the parser has reported success.
    Json take() { return std::move(root_); }

private:
    struct Frame {
        bool isObject;
        std::vector<std::pair<std::string, Json>> members;
        Json::array_t elements;
        // Index of the member that waits for its value. It is an index and not a pointer because
        // members may move when the list grows.
        std::size_t slot;
    };

    // Every finished value passes through here, scalar or container. With no open frame it is the
    // top-level value; in a map it needs a slot chosen by key beforehand; in a list it goes to the
    // end.
    bool put(Json&& value) {
        if (frames_.empty()) {
            root_ = std::move(value);
        } else if (Frame& frame = frames_.back(); frame.isObject) {
            frame.members[frame.slot].second = std::move(value);
        } else {
            frame.elements.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Frame> frames_;
    std::vector<std::vector<std::pair<std::string, Json>>> spare_;
    Json root_;
};

}  // namespace

// An empty body is refused, and so is anything but whitespace after the first complete value,
// since sax_parse is strict by default.
std::optional<Json> parse(const QByteArray& bytes) {
    DomBuilder builder;
    if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder)) return std::nullopt;
    return builder.take();
}

// The length is passed on, so a NUL character inside the text does not cut it short.
QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string toStd(const QString& s) { return s.toUtf8().toStdString(); }

QString text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return {};
        case Json::value_t::string: return toQString(value.get_ref<const std::string&>());
        case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        case Json::value_t::number_integer: return QString::number(value.get<qint64>());
        case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
        // 3.0 gives "3", 1e20 gives a 1 and twenty zeros, and 0.1 stays "0.1". Below 9.0e15 a
        // double holds whole numbers exactly, so the cast to qint64 loses nothing; it also turns
        // -0.0 into "0".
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

// The reference points into map, so it must not be kept after map is changed or destroyed, and map
// must not be a temporary if the result is stored. A missing key and a stored null look the same
// to the caller.
const Json& at(const Json& map, std::string_view key) {
    if (!map.is_object()) return nullJson();
    const auto it = map.find(key);
    if (it == map.end()) return nullJson();
    return *it;
}

bool has(const Json& map, std::string_view key) { return !at(map, key).is_null(); }

// An empty string in the record counts as a value and is returned as it is; def does not replace
// it.
QString str(const Json& map, std::string_view key, const QString& def) {
    const Json& v = at(map, key);
    return v.is_null() ? def : text(v);
}

std::optional<QString> optStr(const Json& map, std::string_view key) {
    const Json& v = at(map, key);
    if (v.is_null()) return std::nullopt;
    return text(v);
}

// Booleans, null, lists and maps give def. -2.7 gives -2, and the text "12.9" gives 12.
qint64 toInteger(const Json& v, qint64 def) {
    // is_number_integer() holds for unsigned values too, so the unsigned case comes first.
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        // Values above 9223372036854775807 do not fit in qint64 and would turn negative if cast.
        return u > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? def : static_cast<qint64>(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Casting a double outside the range of qint64 is undefined, so the size is tested before
        // the cast.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return def;
        return static_cast<qint64>(std::trunc(d));
    }
    if (v.is_string()) {
        const QString t = toQString(v.get_ref<const std::string&>()).trimmed();
        bool ok = false;
        // Whole-number text is tried as an integer first because a double would round it:
        // "9007199254740993" would come back ending in 2.
        const qint64 i = t.toLongLong(&ok);
        if (ok) return i;
        if (const auto d = parseNumberText(t); d && std::fabs(*d) < 9.0e18) return static_cast<qint64>(std::trunc(*d));
    }
    return def;
}

// Passes a default that stands for "no number", so a stored 0 is still reported as 0 and not as
// absent.
std::optional<qint64> optInteger(const Json& map, std::string_view key) {
    const Json& v = at(map, key);
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 i = toInteger(v, sentinel);
    if (i == sentinel) return std::nullopt;
    return i;
}

qint64 integer(const Json& map, std::string_view key, qint64 def) { return toInteger(at(map, key), def); }

// Integers beyond 2^53 are rounded to the nearest double; use toInteger where every digit counts,
// as with ids.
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

// The type is looked at here because the default of toNumber could not be told from a real 0.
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

// The result is an object in both cases and a deep copy of the input, so changing it leaves the
// record as it was.
Json mapOrEmpty(const Json& value) { return value.is_object() ? value : Json::object(); }

Json mapAt(const Json& map, std::string_view key) { return mapOrEmpty(at(map, key)); }

// Other elements are dropped, so [{…}, 3, {…}] gives two maps and positions no longer match those
// in the source list.
std::vector<Json> listOfMaps(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const auto& e : value) {
        if (e.is_object()) out.push_back(e);
    }
    return out;
}

std::vector<Json> listOfMapsAt(const Json& map, std::string_view key) { return listOfMaps(at(map, key)); }

// Empty strings are kept: ["a", null, "", 2.0] gives "a", "" and "2".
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
