#pragma once

#include "core/json/json_util.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of prescribing that need no screen: the dose choices of the add-medicine dialog and
// the body it sends, the stock notice of an add, the checkout's refusal text, and money.

namespace Prescribing {

// The choices of the add-medicine dialog, in the order shown; every value is shown as it is sent.
const QStringList& potencies();
const QStringList& doseUnits();
const QStringList& foodRelations();
// "Morning", "Afternoon", "Evening", "Night"; each is sent under its lower-case key.
const QStringList& timesOfDay();

// The potency a remedy handed over opens on: its own "potency" when it is one of the list,
// else "30C".
QString initialPotency(const Json& remedy);

// What the add-medicine dialog collects for one remedy.
struct DoseChoice {
    QString potency = QStringLiteral("30C");
    qint64 pillsPerDose = 3;
    QString unit = QStringLiteral("pills");
    bool morning = false;
    bool afternoon = false;
    bool evening = false;
    bool night = true;
    QString foodRelation = QStringLiteral("30 min before food");
    std::optional<qint64> durationDays;
    QString instructions;

    // The quantity field's whole number, or 3 when it is empty or not a number.
    static qint64 quantityFrom(const QString& field);
    // The duration field's whole number, or none when it is empty or not a number.
    static std::optional<qint64> durationFrom(const QString& field);

    // The body of the add request: duration_days only when set, instructions (trimmed) only when
    // something is left.
    Json body(const QString& remedyId) const;
};

// The floating message of an added line, by the reply's stock_status ("not_tracked" when absent).
struct Notice {
    QString text;
    QColor colour;
};
Notice addedNotice(const QString& remedyName, const Json& reply);
// The floating message of a refused add.
QString addRefusedText(const QString& remedyName, const QString& failure);

// The error line of a refused checkout: a failure naming "errors" with a bracketed list reads as
// "Please complete:" and the list's inside on the next line; anything else is shown whole.
QString checkoutErrorText(const QString& failure);
// The same for a refusal whose detail came as a map: its "errors" list, one item a line, after
// "Please complete:"; nothing when the detail holds no such list.
std::optional<QString> checkoutErrorText(const Json& detail);

// "Finalise & Send to Dispensary (<n> med[s])".
QString checkoutButtonText(qsizetype lines);

// Money. Amounts arrive in rupees as integers or decimals and are kept as whole paise, so sums and
// comparisons never drift; they are written with exactly two decimals, no grouping and no locale.
std::optional<qint64> optPaise(const Json& map, std::string_view key);
QString amountText(qint64 paise);          // "1234.50", "-0.05"
QString rupees(qint64 paise);              // "₹1234.50"

}  // namespace Prescribing
