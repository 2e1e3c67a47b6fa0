// The built-in remedy table's form and order, the name field's merged suggestions and the
// picker's filter.

#include "features/online_doctors/data/remedy_names.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Checks the remedy table itself and the two lookups over it. One slot walks the whole table for
// form and order; the others test suggestions, which merges server names with table names and
// stops at twenty, and matching, which returns positions in the table.
class RemedyNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableForm() {
        const QStringList& names = RemedyNames::all();
        QCOMPARE(names.size(), RemedyNames::count());
        QVERIFY(names.size() > 500);
        QCOMPARE(names.last(), QStringLiteral("Zizyphus Mucronata"));
        QSet<QString> lower;
        for (int i = 0; i < names.size(); ++i) {
            const QString& n = names.at(i);
            QVERIFY2(n.size() >= 3 && n.size() <= 46, qPrintable(n));
            QVERIFY2(!lower.contains(n.toLower()), qPrintable(n));
            lower.insert(n.toLower());
            for (const QString& word : n.split(QLatin1Char(' '))) {
                // Splitting at each blank yields an empty word for a leading, trailing or double
                // blank. This also guards at(0) below.
                QVERIFY2(!word.isEmpty(), qPrintable(n));
                if (word.at(0).isLetter()) QVERIFY2(word.at(0).isUpper(), qPrintable(n));
            }
            if (i > 0) {
                // The order must hold both by character code and without regard to case. Being
                // strict, it also rules out neighbouring duplicates.
                QVERIFY2(names.at(i - 1) < n, qPrintable(n));
                QVERIFY2(names.at(i - 1).compare(n, Qt::CaseInsensitive) < 0, qPrintable(n));
            }
        }
    }

    void counts() {
        QCOMPARE(RemedyNames::countText(), QString::number(RemedyNames::all().size()));
        // Integer division rounds down, so 1234 names would read "1,200+".
        const int hundreds = RemedyNames::count() / 100 * 100;
        QCOMPARE(RemedyNames::roundedCountText(), QLocale(QLocale::English).toString(hundreds) + QLatin1Char('+'));
    }

    void suggestions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<QStringList>("first");  // the options begin with these
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("blank offers nothing") << "  " << QStringList{"Arnica Montana"} << QStringList{} << QStringList{"Arnica Montana"};
        // Server names are filtered by the text too, which drops Sulphur. Sorted, "Arnica 1M"
        // would precede "Arnica Montana"; the server's order wins.
        QTest::newRow("server names first, in its order")
            << "arn" << QStringList{"Arnica Montana", "Arnica 1M (clinic stock)", "Sulphur"}
            << QStringList{"Arnica Montana", "Arnica 1M (clinic stock)"} << QStringList{"Sulphur"};
        QTest::newRow("table alone") << "nux" << QStringList{} << QStringList{"Nux Juglans", "Nux Moschata", "Nux Vomica"} << QStringList{};
        // The name is in both sources, so a plain merge would list it twice.
        QTest::newRow("exact server name offered once") << "nux vom" << QStringList{"Nux Vomica"} << QStringList{"Nux Vomica"} << QStringList{};
    }
    void suggestions() {
        QFETCH(QString, text);
        QFETCH(QStringList, server);
        QFETCH(QStringList, first);
        QFETCH(QStringList, absent);
        const QStringList options = RemedyNames::suggestions(text, server);
        QVERIFY(options.size() <= 20);
        QCOMPARE(options.mid(0, first.size()), first);
        QCOMPARE(QSet<QString>(options.begin(), options.end()).size(), options.size());
        for (const QString& a : absent) QVERIFY(!options.contains(a));
        // An empty prefix matches any list, so the blank case needs this check of its own.
        if (first.isEmpty()) QVERIFY(options.isEmpty());
    }

    void tableMatchesInTableOrderAtMostTwenty() {
        QStringList expected;
        for (const QString& n : RemedyNames::all())
            if (n.toLower().contains(QStringLiteral("um"))) expected << n;
        // Without more than twenty matches the limit would not be tested.
        QVERIFY(expected.size() > 20);
        QCOMPARE(RemedyNames::suggestions(QStringLiteral(" UM "), {}), expected.mid(0, 20));
        QStringList server;
        for (int i = 0; i < 25; ++i) server << QStringLiteral("Clinic Remedium %1").arg(i);
        // The 25 server names all contain "um", so they use up the twenty places and no table name
        // follows.
        QCOMPARE(RemedyNames::suggestions(QStringLiteral("um"), server), server.mid(0, 20));
    }

    void matching() {
        // An empty filter yields the whole table, whereas blank text gives no suggestions.
        QCOMPARE(RemedyNames::matching(QString()).size(), RemedyNames::count());
        const QList<int> bry = RemedyNames::matching(QStringLiteral("  BRYONIA "));
        QVERIFY(!bry.isEmpty());
        for (int i = 0; i < bry.size(); ++i) {
            QVERIFY(RemedyNames::all().at(bry.at(i)).toLower().contains(QStringLiteral("bryonia")));
            // Positions must rise, which keeps the table's order.
            if (i > 0) QVERIFY(bry.at(i - 1) < bry.at(i));
        }
        QVERIFY(RemedyNames::matching(QStringLiteral("qqqzzz")).isEmpty());
    }
};

QTEST_APPLESS_MAIN(RemedyNamesTest)
#include "remedy_names_test.moc"
