// The food catalogue and the items the logger hands back: the rows and their order, the filter,
// the serving figures and the exact item maps of a catalogue and of a custom food.

#include "features/diet/data/food_catalogue.h"

#include <QTest>

// Checks the catalogue's plain functions with neither a page nor a server. The filter goes through
// rowsFor, which turns matching entries into row numbers counted from 1, the same numbers the data
// tables use. The serving and custom food tests build an item and compare its dumped text with the
// expected map, so keys, their order and the form of each number all count. A fixed time is passed
// in wherever an item is made, which keeps its id the same on every run.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Its milliseconds become the item's id as text, so each expected map below starts with
// "1766000000123".
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1766000000123, Qt::UTC);

// Walks the entries in catalogue order, so the list it returns checks order as well as membership.
// Entry 0 is reported as row 1.
QList<int> rowsFor(const QString& query, const QString& category) {
    QList<int> rows;
    const auto& all = food_catalogue::entries();
    for (int i = 0; i < int(all.size()); ++i) {
        if (food_catalogue::matches(all[std::size_t(i)], query, category)) rows << i + 1;
    }
    return rows;
}

// Comparing text is stricter than comparing values: 28 and 28.0 are equal as numbers but differ
// here, and so do two orders of the same keys.
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

}  // namespace

class FoodCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueHoldsItsRowsInOrder() {
        const auto& all = food_catalogue::entries();
        QCOMPARE(int(all.size()), 124);
        QMap<QString, int> perCategory;
        QSet<QString> names;
        for (const FoodEntry& e : all) {
            ++perCategory[e.category];
            names.insert(e.name);
        }
        // A set drops repeats, so 124 names from 124 rows means that no name occurs twice.
        QCOMPARE(names.size(), 124);
        // The six counts add up to 124 (26 + 45 + 13 + 12 + 18 + 10), which leaves no room for a
        // row in another or a misspelt category.
        QCOMPARE(perCategory.value("Breakfast"), 26);
        QCOMPARE(perCategory.value("Lunch"), 45);
        QCOMPARE(perCategory.value("Dinner"), 13);
        QCOMPARE(perCategory.value("Snacks"), 12);
        QCOMPARE(perCategory.value("Beverages"), 18);
        QCOMPARE(perCategory.value("Alcohol"), 10);
        // These are indexes from 0, unlike the row numbers in the filter tables: all[42] is row
        // 43.
        QCOMPARE(all[42].name, QStringLiteral("Hyderabadi Dum Chicken Biryani"));
        QCOMPARE(all[83].name, QStringLiteral("Diet / Zero Sugar Cola (330ml Can)"));
        QCOMPARE(all[105].name, QStringLiteral("Lean Steamed Chicken Breast"));
        // On a tie both searches return the first entry, so a later row with an equal figure would
        // not move these positions.
        const auto most = std::max_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.calories < b.calories; });
        const auto least = std::min_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.calories < b.calories; });
        const auto protein = std::max_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.protein < b.protein; });
        QCOMPARE(most - all.begin(), 42);
        QCOMPARE(least - all.begin(), 83);
        QCOMPARE(protein - all.begin(), 105);
        QCOMPARE(dump(all[0].toJson()),
                 QStringLiteral(R"J({"name":"Steamed Idli (2 pcs) with Sambar","category":"Breakfast","portion":"2 idlis + 1 cup sambar","calories":140,"carbs":28.0,"protein":5.0,"fat":1.0,"fiber":3.0})J"));
    }

    void filter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QList<int>>("rows");
        // The query's mixed case makes no difference, and "All" switches the category test off.
        QTest::newRow("dal in any case") << "DaL" << "All" << QList<int>{9, 31, 32, 75, 76, 77};
        QTest::newRow("dal at dinner") << "dal" << "Dinner" << QList<int>{75, 76, 77};
        // The query is not trimmed. Row 77 drops out compared with the plain "dal", because there
        // the letters have no space in front of them.
        QTest::newRow("a leading space is kept") << " dal" << "All" << QList<int>{9, 31, 32, 75, 76};
        // An empty query matches everything, so the category alone decides: the last ten rows, in
        // line with the count of ten above.
        QTest::newRow("alcohol") << "" << "Alcohol" << QList<int>{115, 116, 117, 118, 119, 120, 121, 122, 123, 124};
        QTest::newRow("nothing") << "zzz" << "All" << QList<int>{};
        QTest::newRow("the portion is not searched") << "sambar" << "All" << QList<int>{1, 30};
    }
    void filter() {
        QFETCH(QString, query);
        QFETCH(QString, category);
        QFETCH(QList<int>, rows);
        QCOMPARE(rowsFor(query, category), rows);
    }

    // Each figure is expected under two keys, such as carbs and carbs_grams, and the same goes for
    // the name, the portion and the meal. A change to one key of a pair must reach the other.
    void servingItem_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("item");
        // Row 1 has 140 kcal and 28 g of carbs, so 1.5 servings give 210 and 42.0. The multiplier
        // is added after the name and put in front of the portion, which moves into brackets.
        QTest::newRow("row 1 at 1.5x")
            << 1 << 1.5 << "Lunch"
            << R"J({"id":"1766000000123","name":"Steamed Idli (2 pcs) with Sambar (1.5x)","meal_name":"Steamed Idli (2 pcs) with Sambar (1.5x)","portion":"1.5x (2 idlis + 1 cup sambar)","portion_size":"1.5x (2 idlis + 1 cup sambar)","time":"Lunch","meal_type":"Lunch","calories":210,"carbs":42.0,"carbs_grams":42.0,"protein":7.5,"protein_grams":7.5,"fat":1.5,"fat_grams":1.5,"fiber":4.5,"fiber_grams":4.5})J";
        // Calories end as a whole number and the macros with one decimal. A half moves away from
        // zero, as 72.5 would to 73 or 2.25 to 2.3.
        QTest::newRow("row 5 at 0.5x rounds half away")
            << 5 << 0.5 << "Snacks"
            << R"J({"id":"1766000000123","name":"Crispy Medu Vada (1 pc) (0.5x)","meal_name":"Crispy Medu Vada (1 pc) (0.5x)","portion":"0.5x (1 vada (50g))","portion_size":"0.5x (1 vada (50g))","time":"Snacks","meal_type":"Snacks","calories":73,"carbs":8.0,"carbs_grams":8.0,"protein":2.3,"protein_grams":2.3,"fat":4.0,"fat_grams":4.0,"fiber":1.0,"fiber_grams":1.0})J";
        // One full serving is the special case: neither the name nor the portion gets a "1.0x".
        QTest::newRow("1.0x keeps name and portion")
            << 72 << 1.0 << "Breakfast"
            << R"J({"id":"1766000000123","name":"Fresh Crisp Apple","meal_name":"Fresh Crisp Apple","portion":"1 medium (150g)","portion_size":"1 medium (150g)","time":"Breakfast","meal_type":"Breakfast","calories":80,"carbs":20.0,"carbs_grams":20.0,"protein":0.5,"protein_grams":0.5,"fat":0.3,"fat_grams":0.3,"fiber":4.0,"fiber_grams":4.0})J";
    }
    void servingItem() {
        QFETCH(int, row);
        QFETCH(double, multiplier);
        QFETCH(QString, slot);
        // The table counts rows from 1 and the catalogue from 0. at() throws on a row outside the
        // catalogue, where [] would read past its end.
        const FoodEntry& entry = food_catalogue::entries().at(std::size_t(row - 1));
        // QTEST fetches the expected value from the named column itself, which is why "item" has
        // no QFETCH above.
        QTEST(dump(food_catalogue::servingItem(entry, multiplier, slot, kNow)), "item");
    }

    // The macros come back as ready text, so a whole result keeps its decimal: 28 times 1.5 reads
    // "42.0", not "42".
    void servingTextsKeepOneDecimal() {
        const auto s = food_catalogue::serving(food_catalogue::entries().at(0), 1.5);
        QCOMPARE(s.calories, 210);
        QCOMPARE(QStringList({s.carbs, s.protein, s.fat, s.fiber}), QStringList({"42.0", "7.5", "1.5", "4.5"}));
        QCOMPARE(food_catalogue::multiplierText(2.0), QStringLiteral("2.0x"));
    }

    void customItem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("portion");
        QTest::addColumn<QString>("calories");
        QTest::addColumn<QString>("protein");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<qint64>("estimated");  // -1: no estimate
        QTest::addColumn<QString>("item");
        // Usable calories mean no estimate at all, so the blank macros become 0.0 instead of being
        // filled in. The blanks around the portion are trimmed.
        QTest::newRow("calories given, blank macros are zeros")
            << "Aloo Sabzi" << " 1 bowl " << "250" << "" << "Lunch" << qint64(-1)
            << R"J({"id":"1766000000123","name":"Aloo Sabzi","meal_name":"Aloo Sabzi","portion":"1 bowl","portion_size":"1 bowl","time":"7:45 PM (Lunch)","meal_type":"Lunch","meal":"Lunch","calories":250,"protein":0.0,"protein_grams":0.0,"carbs":0.0,"carbs_grams":0.0,"fat":0.0,"fat_grams":0.0,"fiber":0.0,"fiber_grams":0.0})J";
        // Blank calories bring in an estimate, which fills the calories and the blank macros but
        // leaves the typed 9 g of protein. The time text keeps "Evening Snack" while the meal keys
        // say "Snacks".
        QTest::newRow("evening snack logs Snacks, typed protein stays")
            << "Roti" << "2 Rotis / Pieces" << "" << "9" << "Evening Snack" << qint64(200)
            << R"J({"id":"1766000000123","name":"Roti","meal_name":"Roti","portion":"2 Rotis / Pieces","portion_size":"2 Rotis / Pieces","time":"7:45 PM (Evening Snack)","meal_type":"Snacks","meal":"Snacks","calories":200,"protein":9.0,"protein_grams":9.0,"carbs":40.0,"carbs_grams":40.0,"fat":3.0,"fat_grams":3.0,"fiber":5.0,"fiber_grams":5.0})J";
        // A typed 0 counts as no calories. The blank portion is written as "1 serving", and this
        // timing is its own meal name.
        QTest::newRow("pre-workout, empty portion estimated as one serving")
            << "Banana" << "" << "0" << "" << "Pre-Workout" << qint64(95)
            << R"J({"id":"1766000000123","name":"Banana","meal_name":"Banana","portion":"1 serving","portion_size":"1 serving","time":"7:45 PM (Pre-Workout)","meal_type":"Pre-Workout","meal":"Pre-Workout","calories":95,"protein":1.2,"protein_grams":1.2,"carbs":22.0,"carbs_grams":22.0,"fat":0.3,"fat_grams":0.3,"fiber":3.5,"fiber_grams":3.5})J";
    }
    void customItem() {
        QFETCH(QString, name);
        QFETCH(QString, portion);
        QFETCH(QString, calories);
        QFETCH(QString, protein);
        QFETCH(QString, timing);
        QFETCH(qint64, estimated);
        // The fields are set by position and are all strings, so a new order in CustomFood would
        // still compile and put values in the wrong place. The three blanks are the other macros.
        food_catalogue::CustomFood food{name, portion, calories, protein, QString(), QString(), QString(), timing};
        // The clock text is handed in and goes in front of the timing, as in "7:45 PM (Lunch)";
        // kNow does not supply it.
        const auto result = food_catalogue::customItem(food, QStringLiteral("7:45 PM"), kNow);
        QTEST(dump(result.item), "item");
        QCOMPARE(result.estimatedCalories.value_or(-1), estimated);
    }

    // All three texts are treated alike: zero, something that is not a number, and a number that
    // is not whole. "250.5" is not cut to 250; it is estimated.
    void unreadableCaloriesAreEstimated_data() {
        QTest::addColumn<QString>("calories");
        QTest::newRow("zero") << "0";
        QTest::newRow("letters") << "abc";
        QTest::newRow("decimal point") << "250.5";
    }
    void unreadableCaloriesAreEstimated() {
        QFETCH(QString, calories);
        food_catalogue::CustomFood food{QStringLiteral("idli"), QString(), calories, {}, {}, {}, {}, QStringLiteral("Breakfast")};
        const auto result = food_catalogue::customItem(food, QStringLiteral("8:00 AM"), kNow);
        // The estimate is reported beside the item and also written into it, and the two must
        // agree.
        QCOMPARE(result.estimatedCalories.value_or(-1), 55);
        QCOMPARE(json::integer(result.item, "calories"), 55);
    }

    // Only the exact word "Snacks" is turned into a timing; other text, even "snacks", comes back
    // as it was. customItem goes the other way, from "Evening Snack" to "Snacks".
    void customTimingFollowsTheMeal() {
        QCOMPARE(food_catalogue::customTimingFor(QStringLiteral("Snacks")), QStringLiteral("Evening Snack"));
        QCOMPARE(food_catalogue::customTimingFor(QStringLiteral("Dinner")), QStringLiteral("Dinner"));
        QCOMPARE(food_catalogue::customTimingFor(QStringLiteral("snacks")), QStringLiteral("snacks"));
    }
};

// Nothing here needs a window, so the tests run on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(FoodCatalogueTest)
#include "food_catalogue_test.moc"
