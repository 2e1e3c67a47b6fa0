/*
 * Holds the rules for prescribing a remedy: the choices on offer, the request body for a dose, the
 * messages after adding to the cart or checking out, and money in paise. Typed fields become
 * numbers through one strict parser, and the dose body leaves out what was not given. Amounts
 * enter through optPaise, which works on the written digits where it can, and leave through
 * amountText, so both sides agree that 100 paise make one rupee.
 */
#include "features/prescription/data/prescription_records.h"

#include "core/api/api_errors.h"
#include "core/utils/money.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace Prescribing {

const QStringList& potencies() {
    static const QStringList list = {"6C",  "12C", "30C", "200C", "1M",   "10M",  "50M", "CM",  "LM1",
                                     "LM2", "LM3", "LM6", "LM12", "LM30", "3X",   "6X",  "12X", "30X"};
    return list;
}

const QStringList& doseUnits() {
    static const QStringList list = {"pills", "drops", "ml", "tablets"};
    return list;
}

const QStringList& foodRelations() {
    static const QStringList list = {"30 min before food", "Immediately before food", "With food", "30 min after food",
                                     "1 hour after food",  "On empty stomach",        "Any time"};
    return list;
}

const QStringList& timesOfDay() {
    static const QStringList list = {"Morning", "Afternoon", "Evening", "Night"};
    return list;
}

QString initialPotency(const Json& remedy) {
    const QString suggested = json::text(json::at(remedy, "potency"));
    // The match is exact, including case: "200C" is kept, but "200c" or an empty suggestion gives
    // 30C.
    return potencies().contains(suggested) ? suggested : QStringLiteral("30C");
}

namespace {
std::optional<qint64> wholeNumber(const QString& field) {
    bool ok = false;
    // The whole trimmed field must be an integer. " 12 " gives 12, while "2.5", "5 days" and an
    // empty field give none. Zero and negative numbers pass.
    const qint64 value = field.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
}  // namespace

// An unreadable quantity becomes 3, whereas an unreadable duration stays none and is then left out
// of the body.
qint64 DoseChoice::quantityFrom(const QString& field) { return wholeNumber(field).value_or(3); }

std::optional<qint64> DoseChoice::durationFrom(const QString& field) { return wholeNumber(field); }

Json DoseChoice::body(const QString& remedyId) const {
    Json body = {{"remedy_id", json::toStd(remedyId)},
                 {"potency", json::toStd(potency)},
                 {"pills_per_dose", pillsPerDose},
                 {"dose_unit", json::toStd(unit)},
                 {"morning", morning},
                 {"afternoon", afternoon},
                 {"evening", evening},
                 {"night", night},
                 {"food_relation", json::toStd(foodRelation)}};
    // The optional keys are added only when they hold something; the four times of day above are
    // sent even when false.
    if (durationDays) body["duration_days"] = *durationDays;
    const QString note = instructions.trimmed();
    if (!note.isEmpty()) body["instructions"] = json::toStd(note);
    return body;
}

Notice addedNotice(const QString& remedyName, const Json& reply) {
    const QString status = json::str(reply, "stock_status", QStringLiteral("not_tracked"));
    if (status == QLatin1String("out_of_stock")) {
        return {remedyName + QStringLiteral(" added — ⚠ OUT OF STOCK in inventory."), QColor(0xB7, 0x1C, 0x1C)};
    }
    if (status == QLatin1String("low_stock")) {
        return {remedyName + QStringLiteral(" added — ⚠ Low stock: ") + json::text(json::at(reply, "quantity_available")) +
                    QStringLiteral(" units left."),
                QColor(0xE6, 0x51, 0x00)};
    }
    // Any other status ends here too, including a reply without one, which counts as not_tracked.
    return {remedyName + QStringLiteral(" added to cart."), QColor(0x1B, 0x5E, 0x20)};
}

QString addRefusedText(const QString& remedyName, const QString& failure) {
    // The refusal is recognised by its wording, so this phrase has to match the text of the
    // failure exactly, case included.
    if (failure.contains(QLatin1String("already in the cart"))) return remedyName + QStringLiteral(" is already in the cart");
    return failure;
}

QString checkoutErrorText(const QString& failure) {
    if (!failure.contains(QLatin1String("\"errors\""))) return failure;
    // Cuts from the first opening bracket to the last closing one, without parsing. From
    // {"errors": ["No fee"]} the user sees "No fee" with its quotation marks, since only the
    // brackets are removed.
    const qsizetype open = failure.indexOf(QLatin1Char('['));
    const qsizetype close = failure.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < 0 || open > close) return failure;
    return QStringLiteral("Please complete:\n") + failure.mid(open + 1, close - open - 1);
}

// Works on the parsed detail and gives one line per error. None means there is nothing to list,
// either because there is no filled array or because each item came out blank.
std::optional<QString> checkoutErrorText(const Json& detail) {
    const Json& errors = json::at(detail, "errors");
    if (!errors.is_array() || errors.empty()) return std::nullopt;
    QStringList items;
    for (const Json& item : errors) {
        const QString text = ApiException::detailText(item).trimmed();
        if (!text.isEmpty()) items << text;
    }
    if (items.isEmpty()) return std::nullopt;
    return QStringLiteral("Please complete:\n") + items.join(QLatin1Char('\n'));
}

QString checkoutButtonText(qsizetype lines) {
    return QStringLiteral("Finalise & Send to Dispensary (%1 med%2)").arg(lines).arg(lines >= 2 ? QStringLiteral("s") : QString());
}

namespace {
// Whole paise of a decimal written out ("120.505", "-3", "1e3"), rounded half away from zero on
// the written digits, so an amount such as 1.005 counts as 1.01 and not as its binary neighbour.
std::optional<qint64> paiseFromText(QString text) {
    text = text.trimmed();
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch()) {
        // Forms outside the plain pattern, such as "1e3", go through a double; text that is no
        // number at all gives none.
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? std::optional<qint64>(Money::fromRupees(value)) : std::nullopt;
    }
    // Up to 15 digits, the amount times 100 fits easily in 64 bits. Longer ones take the route
    // through a double instead of overflowing.
    if (m.captured(2).size() > 15) return Money::fromRupees(text.toDouble());
    const QString fraction = m.captured(3);
    // The fraction is padded to two digits, so "0.5" counts as 50 paise and not 5.
    qint64 paise = m.captured(2).toLongLong() * 100 + fraction.left(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    // Only the third decimal decides: "120.505" gives 12050, then 12051. The sign is applied
    // afterwards, so "-1.005" becomes -101.
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5')) ++paise;
    return m.captured(1) == QLatin1String("-") ? -paise : paise;
}
}  // namespace

std::optional<qint64> optPaise(const Json& map, std::string_view key) {
    const Json& value = json::at(map, key);
    // Whole rupees need no rounding, so 150 becomes 15000 directly. Null, booleans and other types
    // fall through to none.
    if (value.is_number_integer()) return value.get<qint64>() * 100;
    if (value.is_number_float() || value.is_string()) return paiseFromText(json::text(value));
    return std::nullopt;
}

QString amountText(qint64 paise) {
    const qint64 whole = std::llabs(paise);
    // The sign is written separately because -5 / 100 is 0 and would lose it. The remainder is
    // padded to two digits, so -5 paise reads "-0.05".
    return QStringLiteral("%1%2.%3")
        .arg(paise < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString rupees(qint64 paise) { return QStringLiteral("₹") + amountText(paise); }

}  // namespace Prescribing
