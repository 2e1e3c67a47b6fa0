/*
 * Holds a fixed table of foods with their nutrients and turns a listed or typed-in food into a
 * journal entry in JSON. For a listed food, matches filters the table, serving scales the figures
 * and servingItem writes the entry from those scaled figures. For a typed-in food, customItem
 * parses the form's texts and lets IndianNutritionEstimator fill the gaps when no usable calorie
 * count was given. Both writers store several values under two keys, and the journal code looks
 * under either. The table is the only lasting state and does not change once built.
 */
#include "features/diet/data/food_catalogue.h"

#include "features/diet/data/nutrition_estimator.h"


// Writes the figures for the stated portion, unscaled. Journal entries come from servingItem
// instead, which adds the id, the slot and the second set of keys.
Json FoodEntry::toJson() const {
    Json map = Json::object();
    map["name"] = json::toStd(name);
    map["category"] = json::toStd(category);
    map["portion"] = json::toStd(portion);
    map["calories"] = calories;
    map["carbs"] = carbs;
    map["protein"] = protein;
    map["fat"] = fat;
    map["fiber"] = fiber;
    return map;
}

namespace food_catalogue {

// The table is built on the first call and shared by later ones; C++ guarantees that concurrent
// first calls build it only once. Each row is matched to FoodEntry's fields by position alone. The
// four gram columns are all doubles, so swapping two of them, or reordering the struct's fields,
// would still compile and silently give wrong figures.
const std::vector<FoodEntry>& entries() {
    // name, category, portion, kcal, then grams of carbs, protein, fat and fiber per portion.
    static const std::vector<FoodEntry> catalogue{
        {"Steamed Idli (2 pcs) with Sambar", "Breakfast", "2 idlis + 1 cup sambar", 140, 28.0, 5.0, 1.0, 3.0},
        {"Plain Sada Dosa with Chutney", "Breakfast", "1 dosa + 2 tbsp chutney", 170, 28.0, 4.0, 5.0, 1.5},
        {"Mysore Masala Dosa", "Breakfast", "1 large dosa with potato masala", 310, 42.0, 6.0, 13.0, 3.5},
        {"Onion Rava Dosa", "Breakfast", "1 dosa (120g)", 220, 32.0, 4.5, 8.0, 2.0},
        {"Crispy Medu Vada (1 pc)", "Breakfast", "1 vada (50g)", 145, 16.0, 4.5, 8.0, 2.0},
        {"Ghee Ven Pongal with Pepper", "Breakfast", "1 bowl (200g)", 260, 36.0, 7.0, 9.5, 2.5},
        {"Vegetable Poha with Peanuts", "Breakfast", "1 plate (180g)", 250, 40.0, 5.5, 7.5, 3.0},
        {"Rava Vegetable Upma", "Breakfast", "1 bowl (180g)", 230, 35.0, 5.5, 7.0, 2.5},
        {"Moong Dal Chilla / Pesarattu", "Breakfast", "2 chillas (160g)", 210, 26.0, 12.0, 6.0, 5.0},
        {"Besan Vegetable Chilla", "Breakfast", "2 chillas (150g)", 220, 24.0, 10.0, 9.0, 4.0},
        {"Methi Thepla (2 pcs)", "Breakfast", "2 theplas (80g)", 240, 30.0, 6.0, 10.0, 4.0},
        {"Steamed Khaman Dhokla (4 pcs)", "Breakfast", "4 pieces (120g)", 180, 26.0, 7.0, 5.0, 2.0},
        {"Stuffed Aloo Paratha", "Breakfast", "1 paratha + curd", 300, 42.0, 7.0, 11.0, 4.0},
        {"Whole Wheat Paneer Paratha", "Breakfast", "1 paratha (120g)", 320, 34.0, 13.0, 14.0, 4.0},
        {"Sprouted Moong Chaat with Lime", "Breakfast", "1 bowl (150g)", 150, 24.0, 10.0, 1.5, 6.0},
        {"Boiled Whole Eggs (2 large)", "Breakfast", "2 eggs (100g)", 155, 1.1, 12.6, 10.6, 0.0},
        {"Vegetable 2-Egg Omelette", "Breakfast", "2-egg omelette", 190, 4.0, 13.0, 13.0, 1.0},
        {"Oats Porridge with Almonds & Milk", "Breakfast", "1 bowl (250g)", 280, 38.0, 11.0, 9.0, 5.0},
        {"Nutty Muesli with Skimmed Milk", "Breakfast", "1 bowl (60g + 200ml milk)", 290, 46.0, 12.0, 7.0, 5.0},
        {"Avocado & Poached Egg Toast", "Breakfast", "2 slices + 1 egg", 340, 30.0, 13.0, 19.0, 7.0},
        {"Greek Yogurt Parfait with Honey", "Breakfast", "1 cup (200g)", 230, 30.0, 14.0, 6.0, 2.0},
        {"Whole Wheat Phulka Roti (2 pcs)", "Lunch", "2 phulkas (60g)", 180, 36.0, 6.0, 1.5, 5.0},
        {"Multigrain Roti (2 pcs)", "Lunch", "2 rotis (70g)", 200, 36.0, 7.0, 3.0, 6.0},
        {"Jowar / Sorghum Bhakri", "Lunch", "1 bhakri (60g)", 160, 33.0, 5.0, 1.5, 4.0},
        {"Bajra / Pearl Millet Roti", "Lunch", "1 roti (60g)", 170, 32.0, 5.0, 3.0, 4.0},
        {"Ragi Mudde (Finger Millet Ball)", "Lunch", "1 ball (150g)", 220, 47.0, 5.0, 1.0, 6.0},
        {"Cooked Brown Rice", "Lunch", "1 cup (150g)", 165, 34.0, 3.5, 1.3, 2.5},
        {"Steamed White Rice", "Lunch", "1 cup (150g)", 195, 43.0, 3.5, 0.4, 0.6},
        {"Tempered South Indian Curd Rice", "Lunch", "1 bowl (200g)", 250, 38.0, 7.0, 7.0, 1.0},
        {"Hot Sambar Rice with Ghee", "Lunch", "1 bowl (250g)", 320, 52.0, 9.0, 8.0, 5.0},
        {"Yellow Moong/Toor Dal Tadka", "Lunch", "1 bowl (150g)", 160, 20.0, 9.0, 5.0, 4.5},
        {"Black Dal Makhani (Low Fat)", "Lunch", "1 bowl (150g)", 210, 24.0, 10.0, 8.0, 6.0},
        {"Kala Chana / Chickpea Masala", "Lunch", "1 bowl (150g)", 220, 30.0, 10.0, 7.0, 8.0},
        {"Punjabi Rajma Curry", "Lunch", "1 bowl (150g)", 210, 30.0, 10.0, 6.0, 8.0},
        {"Low-Fat Paneer Bhurji", "Lunch", "1 bowl (120g)", 230, 8.0, 18.0, 14.0, 1.5},
        {"Palak Paneer Gravy", "Lunch", "1 bowl (150g)", 270, 10.0, 14.0, 20.0, 3.0},
        {"Paneer Butter Masala", "Lunch", "1 bowl (150g)", 380, 14.0, 14.0, 30.0, 2.0},
        {"Homestyle Light Chicken Curry", "Lunch", "1 bowl (200g)", 280, 8.0, 28.0, 15.0, 1.5},
        {"Murgh Makhani / Butter Chicken", "Lunch", "1 bowl (200g)", 420, 12.0, 30.0, 28.0, 1.5},
        {"Tandoori Chicken Tikka (4 pcs)", "Lunch", "4 pieces (150g)", 250, 5.0, 36.0, 9.0, 1.0},
        {"Steamed Fish Curry (Rohu/Surmai)", "Lunch", "1 bowl (200g)", 240, 7.0, 28.0, 11.0, 1.0},
        {"Homestyle 2-Egg Curry", "Lunch", "2 eggs + gravy", 260, 10.0, 15.0, 18.0, 2.0},
        {"Hyderabadi Dum Chicken Biryani", "Lunch", "1 plate (300g)", 480, 58.0, 30.0, 14.0, 3.0},
        {"Vegetable Dum Biryani with Raita", "Lunch", "1 plate (300g) + raita", 420, 64.0, 10.0, 13.0, 5.0},
        {"Mixed Vegetable Sabzi (Bhindi/Gobhi)", "Lunch", "1 bowl (150g)", 130, 14.0, 3.5, 7.0, 5.0},
        {"Cucumber & Tomato Salad Bowl", "Lunch", "1 bowl (150g)", 45, 9.0, 2.0, 0.4, 2.5},
        {"Fresh Homemade Curd (Dahi)", "Lunch", "1 cup (150g)", 95, 7.0, 5.0, 5.0, 0.0},
        {"Herb Grilled Chicken Breast", "Lunch", "1 breast (150g)", 240, 1.0, 44.0, 6.0, 0.0},
        {"Grilled Fish Fillet with Herbs", "Lunch", "1 fillet (150g)", 210, 1.0, 36.0, 7.0, 0.0},
        {"Whole Wheat Penne Arrabiata", "Lunch", "1 plate (250g)", 360, 62.0, 12.0, 8.0, 8.0},
        {"Creamy Mushroom Alfredo Pasta", "Lunch", "1 plate (250g)", 450, 58.0, 15.0, 25.0, 4.0},
        {"Mediterranean Greek Salad", "Lunch", "1 bowl (200g)", 210, 12.0, 6.0, 16.0, 4.0},
        {"Grilled Chicken Caesar Salad", "Lunch", "1 bowl (250g)", 330, 12.0, 32.0, 17.0, 3.0},
        {"Grilled Paneer Steak with Peppers", "Lunch", "150g paneer + peppers", 340, 10.0, 22.0, 24.0, 3.0},
        {"Vegetable Falafel Hummus Wrap", "Lunch", "1 wrap (220g)", 420, 52.0, 14.0, 17.0, 9.0},
        {"Vegetable Fried Rice", "Lunch", "1 plate (250g)", 340, 55.0, 7.0, 10.0, 3.0},
        {"Egg Fried Rice with Scallions", "Lunch", "1 plate (250g)", 390, 55.0, 13.0, 13.0, 2.5},
        {"Chicken Fried Rice", "Lunch", "1 plate (250g)", 420, 54.0, 22.0, 13.0, 2.5},
        {"Vegetable Hakka Noodles", "Lunch", "1 plate (250g)", 350, 56.0, 8.0, 11.0, 4.0},
        {"Chicken Hakka Noodles", "Lunch", "1 plate (250g)", 420, 54.0, 22.0, 13.0, 3.5},
        {"Steamed Veg Momos / Dim Sum (6 pcs)", "Snacks", "6 pieces (180g)", 240, 40.0, 7.0, 5.0, 3.0},
        {"Steamed Chicken Momos (6 pcs)", "Snacks", "6 pieces (180g)", 290, 34.0, 18.0, 8.0, 2.0},
        {"Dry Tossed Chilli Paneer", "Lunch", "1 plate (150g)", 320, 14.0, 16.0, 22.0, 2.0},
        {"Crispy Chilli Chicken", "Lunch", "1 plate (150g)", 360, 18.0, 26.0, 20.0, 1.5},
        {"Stir-Fried Tofu with Bok Choy", "Dinner", "1 bowl (200g)", 190, 9.0, 16.0, 10.0, 4.0},
        {"Hot & Sour Vegetable Soup", "Dinner", "1 bowl (250ml)", 90, 14.0, 3.0, 2.5, 2.0},
        {"Spicy Manchow Soup with Noodles", "Dinner", "1 bowl (250ml) + noodles", 170, 22.0, 4.0, 7.0, 2.0},
        {"Roasted Makhanas (Foxnuts)", "Snacks", "1 cup (30g)", 110, 20.0, 3.0, 1.0, 2.0},
        {"Roasted Bengal Gram / Chana", "Snacks", "1 handful (30g)", 110, 18.0, 6.0, 1.5, 5.0},
        {"Boiled Peanut & Onion Chaat", "Snacks", "1 bowl (80g)", 190, 10.0, 9.0, 13.0, 4.0},
        {"Steamed Sweet Corn with Lemon", "Snacks", "1 cup (150g)", 130, 28.0, 4.5, 1.8, 3.5},
        {"Fresh Crisp Apple", "Snacks", "1 medium (150g)", 80, 20.0, 0.5, 0.3, 4.0},
        {"Fresh Diced Papaya Bowl", "Snacks", "1 bowl (200g)", 85, 22.0, 1.0, 0.5, 3.5},
        {"Mixed Soaked Almonds & Walnuts", "Snacks", "1 handful (25g)", 160, 4.0, 5.0, 14.0, 2.5},
        {"Moong Dal & Vegetable Khichdi", "Dinner", "1 bowl (250g)", 260, 42.0, 10.0, 6.0, 6.0},
        {"Oats & Moong Dal Khichdi", "Dinner", "1 bowl (250g)", 240, 36.0, 11.0, 6.0, 7.0},
        {"Dalia (Broken Wheat) Veg Bowl", "Dinner", "1 bowl (200g)", 200, 38.0, 6.0, 3.0, 6.0},
        {"Quinoa Vegetable & Tofu Bowl", "Dinner", "1 bowl (250g)", 320, 40.0, 16.0, 10.0, 7.0},
        {"High-Protein Soya Chunks Curry", "Dinner", "1 bowl (150g)", 230, 16.0, 22.0, 8.0, 6.0},
        {"Clear Mixed Vegetable Soup", "Dinner", "1 bowl (250ml)", 60, 11.0, 2.0, 1.0, 2.5},
        {"Warm Spinach Palak Soup", "Dinner", "1 bowl (250ml)", 90, 10.0, 4.0, 4.0, 3.0},
        {"Bottle Gourd (Lauki) Sabzi + 2 Phulkas", "Dinner", "1 bowl + 2 phulkas", 260, 42.0, 8.0, 6.0, 7.0},
        {"Regular Carbonated Cola (330ml Can)", "Beverages", "1 can (330ml)", 139, 35.0, 0.0, 0.0, 0.0},
        {"Diet / Zero Sugar Cola (330ml Can)", "Beverages", "1 can (330ml)", 1, 0.0, 0.0, 0.0, 0.0},
        {"Energy Drink (Red Bull style)", "Beverages", "1 can (250ml)", 110, 27.0, 0.0, 0.0, 0.0},
        {"Sweet Lemonade / Shikanji", "Beverages", "1 glass (250ml)", 100, 26.0, 0.0, 0.0, 0.0},
        {"Fresh Lime Soda (Unsweetened)", "Beverages", "1 glass (300ml)", 10, 3.0, 0.0, 0.0, 0.0},
        {"Traditional Masala Chai with Milk", "Beverages", "1 cup (150ml)", 90, 12.0, 2.5, 3.0, 0.0},
        {"South Indian Filter Coffee", "Beverages", "1 tumbler (150ml)", 100, 13.0, 3.0, 3.5, 0.0},
        {"Black Coffee / Americano (No Sugar)", "Beverages", "1 cup (240ml)", 5, 0.0, 0.3, 0.0, 0.0},
        {"Organic Green Tea / Tulsi", "Beverages", "1 cup (240ml)", 2, 0.0, 0.0, 0.0, 0.0},
        {"Rich Punjabi Sweet Lassi", "Beverages", "1 glass (250ml)", 260, 40.0, 8.0, 8.0, 0.0},
        {"Fresh Spiced Buttermilk (Chaas)", "Beverages", "1 glass (250ml)", 45, 5.0, 3.0, 1.5, 0.0},
        {"Fresh Cold Sugarcane Juice", "Beverages", "1 glass (250ml)", 180, 45.0, 0.0, 0.0, 0.0},
        {"Fresh Tender Coconut Water", "Beverages", "1 coconut (250ml)", 45, 9.0, 1.7, 0.5, 2.5},
        {"Roasted Gram Sattu Drink", "Beverages", "1 glass (2 tbsp sattu)", 120, 18.0, 7.0, 2.0, 4.0},
        {"Rich Chocolate Milkshake", "Beverages", "1 glass (300ml)", 350, 50.0, 10.0, 12.0, 1.0},
        {"Fresh Cold Orange Juice", "Beverages", "1 glass (250ml)", 110, 26.0, 1.7, 0.5, 0.5},
        {"Whey Protein Isolate Shake", "Beverages", "1 scoop in water", 120, 2.0, 25.0, 1.0, 0.0},
        {"Whey Protein Isolate (1 Scoop / 30g)", "Breakfast", "1 scoop in water", 120, 2.0, 27.0, 0.5, 0.0},
        {"Micellar Casein Protein Shake", "Dinner", "1 scoop in water", 120, 3.0, 24.0, 1.0, 0.0},
        {"Boiled Egg Whites (4 whites)", "Breakfast", "4 egg whites (130g)", 68, 1.0, 14.0, 0.2, 0.0},
        {"Boiled Soya Chunks (50g dry)", "Lunch", "50g dry weight", 170, 16.0, 26.0, 0.3, 6.5},
        {"Low-Fat Cottage Cheese / Paneer", "Lunch", "100g", 160, 4.0, 18.0, 8.0, 0.0},
        {"Stir-Fried Organic Tofu", "Lunch", "150g", 180, 5.0, 18.0, 10.0, 2.0},
        {"Lean Steamed Chicken Breast", "Lunch", "150g cooked portion", 220, 0.0, 46.0, 3.5, 0.0},
        {"Steamed Fish Fillet (Surmai/Rohu)", "Dinner", "150g cooked portion", 190, 0.0, 38.0, 4.0, 0.0},
        {"Roasted Chana Sattu Shake", "Breakfast", "1 glass (3 tbsp sattu)", 170, 26.0, 10.0, 3.0, 6.0},
        {"Plain Unsweetened Greek Yogurt", "Breakfast", "1 cup (170g)", 100, 6.0, 17.0, 0.7, 0.0},
        {"Natural Peanut Butter on Toast", "Snacks", "1 slice + 1 tbsp", 190, 15.0, 7.0, 11.0, 2.5},
        {"Fresh Amla (Gooseberry) Detox Juice", "Breakfast", "1 glass (200ml)", 40, 9.0, 0.5, 0.1, 2.0},
        {"Fresh Pink/White Guava (Vit C)", "Snacks", "1 medium (100g)", 68, 14.0, 2.6, 1.0, 5.4},
        {"Beetroot & Ginger Nitric Oxide Juice", "Snacks", "1 glass (250ml)", 90, 20.0, 2.0, 0.3, 2.0},
        {"Warm Tulsi Ginger Mulethi Lung Tea", "Beverages", "1 cup (200ml)", 15, 3.5, 0.0, 0.0, 0.0},
        {"Regular Lager Beer (1 Pint / 330ml)", "Alcohol", "1 pint (330ml)", 150, 13.0, 1.5, 0.0, 0.0},
        {"Strong Malt Beer (1 Pint / 330ml)", "Alcohol", "1 pint (330ml)", 230, 18.0, 2.0, 0.0, 0.0},
        {"Light / Low-Carb Beer (1 Bottle)", "Alcohol", "1 bottle (330ml)", 100, 6.0, 1.0, 0.0, 0.0},
        {"Dry Red Wine (1 Glass / 150ml)", "Alcohol", "1 glass (150ml)", 125, 4.0, 0.1, 0.0, 0.0},
        {"Dry White Wine (1 Glass / 150ml)", "Alcohol", "1 glass (150ml)", 120, 3.8, 0.1, 0.0, 0.0},
        {"Whisky / Scotch Single Peg (30ml)", "Alcohol", "30ml neat/soda", 70, 0.0, 0.0, 0.0, 0.0},
        {"Dark / White Rum Single Peg (30ml)", "Alcohol", "30ml neat/soda", 65, 0.0, 0.0, 0.0, 0.0},
        {"Vodka Single Peg (30ml) + Club Soda", "Alcohol", "30ml + soda", 65, 0.0, 0.0, 0.0, 0.0},
        {"Gin with Tonic Water (1 Highball)", "Alcohol", "30ml gin + 200ml tonic", 150, 16.0, 0.0, 0.0, 0.0},
        {"Gin & Soda with Lime (Zero Sugar)", "Alcohol", "30ml gin + soda", 68, 0.5, 0.0, 0.0, 0.0},
    };
    // Returned by reference, so the list is not copied; pointers and references to its entries
    // stay valid until static objects are destroyed at exit.
    return catalogue;
}

// Apart from "All", these texts have to equal the category column of the table letter for letter,
// since matches compares them exactly. A category added to the table but not here would show up
// only under "All".
QStringList categories() {
    return {QStringLiteral("All"),    QStringLiteral("Breakfast"), QStringLiteral("Lunch"),  QStringLiteral("Dinner"),
            QStringLiteral("Snacks"), QStringLiteral("Beverages"), QStringLiteral("Alcohol")};
}

// These are the names that journal::isCardSlot accepts. They are narrower than categories(), which
// also has Beverages and Alcohol: a drink is logged under whatever slot is passed to servingItem,
// not under its own category.
QStringList mealSlots() {
    return {QStringLiteral("Breakfast"), QStringLiteral("Lunch"), QStringLiteral("Snacks"), QStringLiteral("Dinner")};
}

// The comparison is exact and case-sensitive. Texts outside mealSlots(), such as "Evening Snack"
// or "Pre-Workout", get an empty string, so a form timing has to be turned into a slot name first.
QString slotSign(const QString& slot) {
    if (slot == QLatin1String("Breakfast")) return QStringLiteral("🌅");
    if (slot == QLatin1String("Lunch")) return QStringLiteral("☀️");
    if (slot == QLatin1String("Snacks")) return QStringLiteral("☕");
    if (slot == QLatin1String("Dinner")) return QStringLiteral("🌙");
    return {};
}

// Each value has at most one decimal, which is what multiplierText and servingItem print; a step
// of 0.25 would be shown and logged with a rounded factor. All four are also exact in binary,
// which the comparison with 1.0 in servingItem relies on.
QList<double> servingMultipliers() { return {0.5, 1.0, 1.5, 2.0}; }

QStringList quickPortions() {
    return {QStringLiteral("1 Roti / Piece"), QStringLiteral("2 Rotis / Pieces"), QStringLiteral("1 Bowl (150g)"),
            QStringLiteral("1 Cup"), QStringLiteral("1 Full Plate")};
}

// These are the form's timings, not slots: "Evening Snack" stands where the slots have "Snacks",
// and the two workout timings have no meal card. customTimingFor maps a slot to a timing, and
// customItem maps the timing back.
QStringList mealTimings() {
    return {QStringLiteral("Breakfast"), QStringLiteral("Lunch"),       QStringLiteral("Evening Snack"),
            QStringLiteral("Dinner"),    QStringLiteral("Pre-Workout"), QStringLiteral("Post-Workout")};
}

// Both conditions have to hold: "dosa" under "Breakfast" finds the three dosas, while under
// "Lunch" it finds nothing.
bool matches(const FoodEntry& entry, const QString& query, const QString& category) {
    // An empty query skips the name test. Spaces count: "dosa " with a trailing space finds "Plain
    // Sada Dosa with Chutney" but not "Mysore Masala Dosa", where the name ends at the word.
    if (!query.isEmpty() && !entry.name.toLower().contains(query.toLower())) return false;
    return category == QLatin1String("All") || entry.category == category;
}

QString multiplierText(double multiplier) { return QString::number(multiplier, 'f', 1) + QStringLiteral("x"); }

// Scales each figure from the table's own value, so rounding does not build up when the multiplier
// is changed back and forth. Two boiled eggs at 1.5 give 155 * 1.5 = 232.5, hence 233 kcal, and
// 12.6 * 1.5 = 18.9 g of protein.
Serving serving(const FoodEntry& entry, double multiplier) {
    Serving s;
    s.calories = diet::roundToInteger(double(entry.calories) * multiplier);
    // The format 'f' with one decimal keeps a trailing zero, so 28 g of carbs at 1.5 reads "42.0",
    // not "42".
    s.carbs = QString::number(entry.carbs * multiplier, 'f', 1);
    s.protein = QString::number(entry.protein * multiplier, 'f', 1);
    s.fat = QString::number(entry.fat * multiplier, 'f', 1);
    s.fiber = QString::number(entry.fiber * multiplier, 'f', 1);
    return s;
}

namespace {

// Turns a text made by serving back into a number, so that the logged grams are the rounded ones.
// The eggs' 1.1 g of carbs at 1.5 become "1.7" and are logged as 1.7, not as the unrounded
// product. Text that does not parse counts as 0.
double readBack(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

std::optional<double> decimalField(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Accepts whole numbers only. "250" parses, but "250.5" and "250 kcal" give no value, and
// customItem then treats the calories as missing.
std::optional<qint64> integerField(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// Builds the entry from the output of serving instead of multiplying again, so it carries the same
// rounded figures. nowUtc is passed in, not read from the clock here, which makes the result
// depend on the arguments alone.
Json servingItem(const FoodEntry& entry, double multiplier, const QString& slot, const QDateTime& nowUtc) {
    const Serving s = serving(entry, multiplier);
    // An unscaled serving keeps the catalogue's name and portion untouched; any other multiplier
    // is written into both texts.
    const bool scaled = multiplier != 1.0;
    const QString m = QString::number(multiplier, 'f', 1);
    // At 1.5 the name "Cooked Brown Rice" becomes "Cooked Brown Rice (1.5x)".
    const QString name = scaled ? entry.name + QStringLiteral(" (") + m + QStringLiteral("x)") : entry.name;
    // The original portion stays readable inside the brackets: "1 cup (150g)" at 1.5 becomes "1.5x
    // (1 cup (150g))".
    const QString portion = scaled ? m + QStringLiteral("x (") + entry.portion + QStringLiteral(")") : entry.portion;
    Json item = Json::object();
    // The id is the number of milliseconds since the epoch, stored as text, not as a JSON number.
    item["id"] = std::to_string(nowUtc.toMSecsSinceEpoch());
    item["name"] = json::toStd(name);
    // From here on, values come in pairs under two keys. The journal code looks at meal_name,
    // portion_size and the _grams keys before the shorter ones, so changing only the short key of
    // a pair would not alter what it shows or adds up.
    item["meal_name"] = json::toStd(name);
    item["portion"] = json::toStd(portion);
    item["portion_size"] = json::toStd(portion);
    // A catalogue entry has no clock time: "time" holds the slot name, whereas customItem puts the
    // time of day there.
    item["time"] = json::toStd(slot);
    item["meal_type"] = json::toStd(slot);
    item["calories"] = s.calories;
    item["carbs"] = readBack(s.carbs);
    item["carbs_grams"] = readBack(s.carbs);
    item["protein"] = readBack(s.protein);
    item["protein_grams"] = readBack(s.protein);
    item["fat"] = readBack(s.fat);
    item["fat_grams"] = readBack(s.fat);
    item["fiber"] = readBack(s.fiber);
    item["fiber_grams"] = readBack(s.fiber);
    return item;
}

// Finds the timing for a slot by looking for "Snack" in the name, so "Snacks" gives "Evening
// Snack". Other names pass through unchanged; Breakfast, Lunch and Dinner are spelled alike in
// both lists.
QString customTimingFor(const QString& mealName) {
    return mealName.contains(QStringLiteral("Snack")) ? QStringLiteral("Evening Snack") : mealName;
}

// Works in three steps: parse the typed figures, estimate if the calories are unusable, then write
// the entry. The calories alone decide whether the estimator runs. With "300" typed and the
// protein left blank, protein is logged as 0; with both blank, both are estimated.
CustomResult customItem(const CustomFood& food, const QString& timeOfDay, const QDateTime& nowUtc) {
    CustomResult result;
    std::optional<qint64> calories = integerField(food.calories);
    std::optional<double> protein = decimalField(food.protein);
    std::optional<double> carbs = decimalField(food.carbs);
    std::optional<double> fat = decimalField(food.fat);
    std::optional<double> fiber = decimalField(food.fiber);
    // Blank, unparsable, zero and negative calories all count as missing, since an entry needs at
    // least 1 kcal to be taken as typed.
    if (!calories || *calories < 1) {
        // The estimator gets the portion as typed, trimmed and possibly empty. The "1 serving"
        // default is applied only further down, so it does not influence the estimate.
        const NutritionEstimate e = IndianNutritionEstimator::estimate(food.name, food.portion.trimmed());
        calories = e.calories;
        // Only gaps are filled. With blank calories and "20" typed for protein, the energy comes
        // from the estimate and the protein stays 20, so the logged figures can be a mix of both
        // sources.
        if (!protein) protein = e.protein;
        if (!carbs) carbs = e.carbs;
        if (!fat) fat = e.fat;
        if (!fiber) fiber = e.fiber;
        // Set in this branch only, which lets the caller tell an estimated energy value from a
        // typed one.
        result.estimatedCalories = e.calories;
    }
    // The reverse of customTimingFor: "Evening Snack" is filed under "Snacks", the name the meal
    // card has. "Pre-Workout" and "Post-Workout" stay as they are and match no card in
    // journal::isCardSlot.
    const QString slot = food.mealTiming.contains(QStringLiteral("Snack")) ? QStringLiteral("Snacks") : food.mealTiming;
    QString portion = food.portion.trimmed();
    if (portion.isEmpty()) portion = QStringLiteral("1 serving");

    Json item = Json::object();
    item["id"] = std::to_string(nowUtc.toMSecsSinceEpoch());
    item["name"] = json::toStd(food.name);
    item["meal_name"] = json::toStd(food.name);
    item["portion"] = json::toStd(portion);
    item["portion_size"] = json::toStd(portion);
    // Joins the clock time and the timing as chosen, for example "7:45 PM (Evening Snack)", while
    // meal_type and meal below carry the slot "Snacks".
    item["time"] = json::toStd(timeOfDay + QStringLiteral(" (") + food.mealTiming + QStringLiteral(")"));
    item["meal_type"] = json::toStd(slot);
    item["meal"] = json::toStd(slot);
    // The optional holds a value by now: either the typed number passed the check above or the
    // estimate replaced it.
    item["calories"] = *calories;
    // Still empty only if the calories were typed and this field was not usable; the grams are
    // then logged as 0.
    item["protein"] = protein.value_or(0.0);
    item["protein_grams"] = protein.value_or(0.0);
    item["carbs"] = carbs.value_or(0.0);
    item["carbs_grams"] = carbs.value_or(0.0);
    item["fat"] = fat.value_or(0.0);
    item["fat_grams"] = fat.value_or(0.0);
    item["fiber"] = fiber.value_or(0.0);
    item["fiber_grams"] = fiber.value_or(0.0);
    result.item = std::move(item);
    return result;
}

}  // namespace food_catalogue
