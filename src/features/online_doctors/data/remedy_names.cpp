/*
 * Searches the built-in remedy table, held once as written and once in lower case so that a search
 * need not convert it again. A hit in the lower-case list is turned into a name by its index, so
 * both lists must keep the same order and length.
 */
#include "features/online_doctors/data/remedy_names.h"

#include <QLocale>
#include <QSet>

namespace {

struct Table {
    QStringList names;
    QStringList lower;
};

const Table& table() {
    // A local static is built on the first call, and the language makes that happen once even with
    // several threads.
    static const Table t = [] {
        Table out;
        out.names.reserve(kBuiltInRemedyNameCount);
        out.lower.reserve(kBuiltInRemedyNameCount);
        for (int i = 0; i < kBuiltInRemedyNameCount; ++i) {
            const QString name = QString::fromUtf8(kBuiltInRemedyNames[i]);
            out.names.append(name);
            out.lower.append(name.toLower());
        }
        return out;
    }();
    return t;
}

}  // namespace

namespace RemedyNames {

const QStringList& all() { return table().names; }

int count() { return kBuiltInRemedyNameCount; }

QList<int> matching(const QString& filter) {
    const QString q = filter.trimmed().toLower();
    const Table& t = table();
    QList<int> out;
    out.reserve(q.isEmpty() ? t.names.size() : 64);
    for (int i = 0; i < t.lower.size(); ++i) {
        if (q.isEmpty() || t.lower.at(i).contains(q)) out.append(i);
    }
    return out;
}

QStringList suggestions(const QString& text, const QStringList& serverNames, int limit) {
    const QString q = text.trimmed().toLower();
    QStringList out;
    if (q.isEmpty() || limit <= 0) return out;
    QSet<QString> taken;
    // Only exact repeats are dropped, and they use up none of the limit, since the loops count the
    // names kept.
    const auto add = [&](const QString& name) {
        if (taken.contains(name)) return;
        taken.insert(name);
        out.append(name);
    };
    for (const QString& name : serverNames) {
        if (out.size() >= limit) return out;
        if (name.toLower().contains(q)) add(name);
    }
    const Table& t = table();
    for (int i = 0; i < t.lower.size() && out.size() < limit; ++i) {
        if (t.lower.at(i).contains(q)) add(t.names.at(i));
    }
    return out;
}

QString countText() { return QString::number(count()); }

QString roundedCountText() {
    // Rounded down to the hundred, as "4,300+" reads for a table of 4,309.
    const int hundreds = count() / 100 * 100;
    // Under a hundred, rounding down would read "0+", so 99 is shown as "99".
    if (hundreds == 0) return QString::number(count());
    return QLocale(QLocale::English).toString(hundreds) + QLatin1Char('+');
}

}  // namespace RemedyNames
