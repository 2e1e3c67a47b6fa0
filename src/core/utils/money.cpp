#include "core/utils/money.h"

#include <cmath>

namespace Money {

qint64 fromRupees(double rupees) {
    if (!std::isfinite(rupees)) return 0;
    const double paise = rupees * 100.0;
    // Beyond this no amount goes; clamping keeps llround defined.
    constexpr double kLimit = 1e15;
    if (paise > kLimit) return static_cast<qint64>(kLimit);
    if (paise < -kLimit) return static_cast<qint64>(-kLimit);
    return static_cast<qint64>(std::llround(paise));
}

namespace {
QString magnitudeText(quint64 magnitude) {
    QString out = QString::number(magnitude / 100);
    if (const quint64 fraction = magnitude % 100; fraction != 0) {
        out += QLatin1Char('.') + QString::number(fraction).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// Written from the magnitude as unsigned, so the most negative value has one too.
quint64 magnitudeOf(qint64 paise) { return paise < 0 ? quint64(0) - quint64(paise) : quint64(paise); }
}  // namespace

QString text(qint64 paise) { return (paise < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + magnitudeText(magnitudeOf(paise)); }

QString figure(qint64 paise) { return (paise < 0 ? QStringLiteral("-") : QString()) + magnitudeText(magnitudeOf(paise)); }

QString textFromRupees(double rupees) { return text(fromRupees(rupees)); }

}  // namespace Money
