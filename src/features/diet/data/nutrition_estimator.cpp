/*
 * Estimates the calories and macronutrients of a food from its name and portion text, using only a
 * built-in table. The lower-cased name picks one row of typical values, or general defaults when
 * no keyword fits. The portion text becomes a factor, a count times a size multiplier, by which
 * each figure is multiplied and then rounded once. Nothing is kept between calls but the table and
 * the number pattern, both built on first use.
 */
#include "features/diet/data/nutrition_estimator.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <initializer_list>

namespace {

struct KeywordGroup {
    std::initializer_list<const char*> keywords;
    qint64 calories;
    double protein;
    double carbs;
    double fat;
    double fiber;
};

// Tried in this order; the first group whose keyword the name contains wins, so the more
// specific dishes (biryani before rice, curd rice before curd) stand earlier.
const std::array<KeywordGroup, 20>& groups() {
    static const std::array<KeywordGroup, 20> table{{
        {{"jowar", "jawar", "sorghum", "sajja", "bajra", "ragi", "millet"}, 115, 3.5, 24, 1.3, 3.8},
        {{"roti", "chapati", "phulka", "fulka"}, 100, 3.1, 20, 1.5, 2.5},
        {{"paratha", "parotta", "naan", "kulcha"}, 220, 4.5, 32, 8.5, 2.8},
        {{"pappu", "dal", "sambar", "rasam", "lentil"}, 140, 8, 19, 3.2, 4.5},
        {{"bagara", "biryani", "fried rice", "pulao", "pulav"}, 320, 9, 48, 9.5, 2.5},
        {{"rice", "annam"}, 190, 3.5, 42, 0.6, 1},
        {{"khichdi", "pongal"}, 210, 7, 36, 4.5, 3.5},
        {{"idli"}, 55, 2, 12, 0.3, 1},
        {{"dosa", "dosha", "pesarattu"}, 135, 3.8, 24, 4, 1.5},
        {{"poha", "aval", "atukulu"}, 220, 4.2, 38, 6, 3},
        {{"upma"}, 210, 5, 34, 6.5, 2.5},
        {{"paneer"}, 260, 14, 8, 19, 1.5},
        {{"chicken", "kodi", "mutton", "meat"}, 290, 26, 6, 17, 1.2},
        {{"egg", "omlet", "omelette", "bhurji"}, 85, 6.5, 0.8, 6, 0},
        {{"fish", "prawn", "chepala"}, 220, 24, 4, 11, 1},
        {{"curd", "yogurt", "majjiga", "buttermilk", "perugu"}, 100, 4.5, 5, 4.5, 0},
        {{"chana", "chickpea", "guggillu", "sprout", "rajma", "choled"}, 185, 10.5, 28, 3.5, 8},
        {{"tea", "chai", "coffee"}, 75, 2, 11, 2.5, 0},
        {{"salad", "fruit", "apple", "banana", "papaya"}, 95, 1.2, 22, 0.3, 3.5},
        {{"sabzi", "curry", "veggie", "vegetable", "sorakaya", "bhendi", "palak"}, 130, 3.5, 16, 6, 4.5},
    }};
    return table;
}

// Positions in the groups() table, counted from 0: 8 is the dosa row and 15 the curd row. Adding,
// removing or moving a row above them means changing these too, or estimate() would apply its
// calorie overrides to another food.
constexpr std::size_t kDosaGroup = 8;
constexpr std::size_t kCurdGroup = 15;

// A case-sensitive substring test, so callers pass text already in lower case; "rotis" matches
// "roti".
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word))) return true;
    }
    return false;
}

}  // namespace

namespace diet {

double roundToTenth(double value) { return QString::number(value, 'f', 1).toDouble(); }

qint64 roundToInteger(double value) { return static_cast<qint64>(std::llround(value)); }

QString decimalText(double value) {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives 0.3. An exponent form is left
    // alone, since ".0" after it would not be a number.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace diet

double IndianNutritionEstimator::portionCount(const QString& portionLowerTrimmed) {
    // "12 inch" names the size of a pizza or a roll; read as a count it would make one large
    // portion twelve of them.
    QString text = portionLowerTrimmed;
    text.replace(QStringLiteral("12 inch"), QStringLiteral(" "));
    static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return 1.0;
    const double value = match.captured(0).toDouble();
    // "2 rotis" gives 2 and "0.5 plate" gives 0.5, while the 200 of "200 g" is out of range and
    // gives 1.
    return value > 0 && value < 25 ? value : 1.0;
}

double IndianNutritionEstimator::portionFactor(const QString& portion) {
    const QString text = portion.toLower().trimmed();
    const double count = portionCount(text);
    // The size words are sought in the full text, where "12 inch" still stands, since
    // portionCount() strips it only from its own copy. "2 large" gives 2 × 1.35 = 2.7; "1/2 cup"
    // counts 1 from its first digit and then gives 0.55.
    if (containsAny(text, {"12 inch", "large", "big"})) return count * 1.35;
    if (containsAny(text, {"small", "half", "1/2"})) return count * 0.55;
    return count;
}

NutritionEstimate IndianNutritionEstimator::estimate(const QString& name, const QString& portion) {
    const QString food = name.toLower().trimmed();
    const double factor = portionFactor(portion);

    qint64 calories = 180;
    double protein = 4;
    double carbs = 28;
    double fat = 5;
    double fiber = 3;
    const auto& table = groups();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const KeywordGroup& group = table[i];
        if (!containsAny(food, group.keywords)) continue;
        calories = group.calories;
        protein = group.protein;
        carbs = group.carbs;
        fat = group.fat;
        fiber = group.fiber;
        // The overrides replace the calories alone; the other figures stay those of the row. A
        // masala dosa with portion "2" gives 250 × 2 = 500 kcal and 3.8 × 2 = 7.6 g of protein.
        if (i == kDosaGroup && food.contains(QStringLiteral("masala"))) calories = 250;
        if (i == kCurdGroup && containsAny(food, {"majjiga", "buttermilk"})) calories = 45;
        break;
    }

    NutritionEstimate result;
    result.calories = diet::roundToInteger(double(calories) * factor);
    result.protein = diet::roundToTenth(protein * factor);
    result.carbs = diet::roundToTenth(carbs * factor);
    result.fat = diet::roundToTenth(fat * factor);
    result.fiber = diet::roundToTenth(fiber * factor);
    return result;
}
