// The nutrition estimator: keyword groups in their order, the count and size words of the
// portion, and the rounding.

#include "features/diet/data/nutrition_estimator.h"

#include <QTest>

// The expected numbers are base values of a food group multiplied by the portion factor, then
// rounded: calories to a whole number, the other values to one decimal.
class NutritionEstimatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void estimate_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("portion");
        QTest::addColumn<qint64>("calories");
        QTest::addColumn<double>("protein");
        QTest::addColumn<double>("carbs");
        QTest::addColumn<double>("fat");
        QTest::addColumn<double>("fiber");
        QTest::newRow("empty gives the default") << "" << "" << qint64(180) << 4.0 << 28.0 << 5.0 << 3.0;
        // The first group that matches wins, so the order of the groups is part of the behaviour.
        // Moving meat ahead of rice dishes would change this row.
        QTest::newRow("chicken biryani is rice dish, not meat") << "Chicken Biryani" << "" << qint64(320) << 9.0 << 48.0 << 9.5 << 2.5;
        QTest::newRow("curd rice is rice, not curd") << "curd rice" << "" << qint64(190) << 3.5 << 42.0 << 0.6 << 1.0;
        QTest::newRow("ragi dosa is millet") << "Ragi Dosa" << "" << qint64(115) << 3.5 << 24.0 << 1.3 << 3.8;
        QTest::newRow("paneer paratha is paratha") << "paneer paratha" << "" << qint64(220) << 4.5 << 32.0 << 8.5 << 2.8;
        QTest::newRow("dal khichdi is dal") << "dal khichdi" << "" << qint64(140) << 8.0 << 19.0 << 3.2 << 4.5;
        // Keywords match anywhere in the name, even inside a word: "steamed" contains "tea". A new
        // short keyword can therefore catch names it was not meant for.
        QTest::newRow("steamed holds tea") << "steamed lauki" << "" << qint64(75) << 2.0 << 11.0 << 2.5 << 0.0;
        // The factor is 2 * 1.35 = 2.7. Protein is 3.8 * 2.7 = 10.26, shown as 10.3, and carbs are
        // 24 * 2.7 = 64.8.
        QTest::newRow("masala dosa 2 large") << "Masala Dosa" << "2 large" << qint64(675) << 10.3 << 64.8 << 10.8 << 4.1;
        QTest::newRow("plain dosa") << "dosa" << "" << qint64(135) << 3.8 << 24.0 << 4.0 << 1.5;
        QTest::newRow("roti two pieces") << "Roti" << "2 Rotis / Pieces" << qint64(200) << 6.2 << 40.0 << 3.0 << 5.0;
        QTest::newRow("roti bowl counts its first number") << "Roti" << "1 Bowl (150g)" << qint64(100) << 3.1 << 20.0 << 1.5 << 2.5;
        // Buttermilk and curd share all values except calories, 45 against 100.
        QTest::newRow("buttermilk") << "Buttermilk" << "" << qint64(45) << 4.5 << 5.0 << 4.5 << 0.0;
        QTest::newRow("plain curd") << "curd" << "" << qint64(100) << 4.5 << 5.0 << 4.5 << 0.0;
        QTest::newRow("150g is no count") << "upma" << "150g" << qint64(210) << 5.0 << 34.0 << 6.5 << 2.5;
        QTest::newRow("upma 1.5 bowls") << "Upma" << "1.5 bowls" << qint64(315) << 7.5 << 51.0 << 9.8 << 3.8;
        // The factor is 3 * 0.55 = 1.65, so calories are 55 * 1.65 = 90.75, rounded to 91.
        QTest::newRow("3 small") << "idli" << "3 small" << qint64(91) << 3.3 << 19.8 << 0.5 << 1.7;
        QTest::newRow("name is trimmed and lower-cased") << "  IDLI  " << "" << qint64(55) << 2.0 << 12.0 << 0.3 << 1.0;
        // A 12-inch pizza is one large portion, not twelve.
        QTest::newRow("12 inch is a size") << "veg pizza" << "12 inch" << qint64(243) << 5.4 << 37.8 << 6.8 << 4.1;
        QTest::newRow("two 12 inch") << "veg pizza" << "2 x 12 inch" << qint64(486) << 10.8 << 75.6 << 13.5 << 8.1;
    }
    void estimate() {
        QFETCH(QString, name);
        QFETCH(QString, portion);
        const NutritionEstimate e = IndianNutritionEstimator::estimate(name, portion);
        // QTEST compares with the column of that name, and the types must agree, which is why the
        // calories column is qint64 and its rows are written as such.
        QTEST(e.calories, "calories");
        QTEST(e.protein, "protein");
        QTEST(e.carbs, "carbs");
        QTEST(e.fat, "fat");
        QTEST(e.fiber, "fiber");
    }

    void portionFactor_data() {
        QTest::addColumn<QString>("portion");
        QTest::addColumn<double>("factor");
        QTest::newRow("none") << "" << 1.0;
        // Counts are accepted up to 24. Both 25 and 0 fall outside the range and leave the factor
        // at 1.0, so a weight such as 150g cannot multiply a meal.
        QTest::newRow("24 counts") << "24" << 24.0;
        QTest::newRow("25 is out of range") << "25" << 1.0;
        QTest::newRow("0 pieces") << "0 pieces" << 1.0;
        // Half is treated as a small portion, 0.55 and not 0.5. The written fraction 1/2 gives the
        // same, so its leading 1 does not make it a full bowl.
        QTest::newRow("half a bowl") << "Half a bowl" << 0.55;
        QTest::newRow("1/2 bowl") << "1/2 bowl" << 0.55;
        // Size words do not add up: the large one is taken first and the small one ignored. A
        // count and a size word do multiply, as in the next row.
        QTest::newRow("big beats small") << "big small" << 1.35;
        QTest::newRow("3 small") << "3 small" << 1.65;
    }
    void portionFactor() {
        QFETCH(QString, portion);
        QFETCH(double, factor);
        QCOMPARE(IndianNutritionEstimator::portionFactor(portion), factor);
    }

    void decimalTextKeepsOneDigit() {
        // Whole numbers keep a zero after the point, so values shown side by side have the same
        // form.
        QCOMPARE(diet::decimalText(28), QStringLiteral("28.0"));
        QCOMPARE(diet::decimalText(4.5), QStringLiteral("4.5"));
        QCOMPARE(diet::decimalText(0), QStringLiteral("0.0"));
    }
};

// A core application without a GUI is enough, since only numbers and texts are computed here.
QTEST_GUILESS_MAIN(NutritionEstimatorTest)
#include "nutrition_estimator_test.moc"
