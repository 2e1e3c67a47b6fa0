/*
 * Turns chat messages into stored JSON and back, supplies the fixed choices and texts of a
 * meal-planning dialogue, and words menu data for display. The functions keep no changing state:
 * the caller passes in the messages, the selections and the current time. storedText() and
 * restore() form a pair, the second reading what the first wrote, and both apply isRecent(), so
 * old messages disappear on saving as well as on loading. Missing values are handled in two ways:
 * greeting() leaves them out through known(), while the menu lines show a placeholder through
 * approx().
 */
#include "features/diet/data/diet_coach.h"

#include "core/api/api_errors.h"
#include "core/utils/bold_markup.h"
#include "features/diet/data/meal_plan.h"

namespace diet_coach {

namespace {

constexpr qint64 kKeptHours = 48;
constexpr qint64 kHourMs = 3600LL * 1000;

// An absent value and one of only spaces both come back as an empty string, so callers need a
// single isEmpty() test.
QString known(const Json& summary, std::string_view key) {
    if (!json::has(summary, key)) return {};
    return json::text(json::at(summary, key)).trimmed();
}

}  // namespace

// ---- the stored conversation

QString timeText(const QDateTime& time) {
    // The text carries no offset from UTC. Qt reads ISO text without one as local time, which is
    // how fromJson() gets the moment back in the same time zone.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// isFailure is not written, because storedText() leaves failure messages out before they get here.
Json toJson(const ChatMessage& m) {
    Json out = Json::object();
    out["is_user"] = m.isUser;
    out["text"] = json::toStd(m.text);
    out["time"] = json::toStd(timeText(m.time));
    out["is_menu_preview"] = m.isMenuPreview;
    // Anything but an object is stored as null, which keeps to the two forms fromJson() accepts.
    out["menu_data"] = m.menuData.is_object() ? m.menuData : Json();
    return out;
}

// Treats damage differently by field: a menu of the wrong type throws FormatError, while an
// unusable time is replaced by now.
ChatMessage fromJson(const Json& value, const QDateTime& now) {
    ChatMessage m;
    m.isUser = json::isTrue(value, "is_user");
    m.text = json::str(value, "text");
    m.isMenuPreview = json::isTrue(value, "is_menu_preview");
    const Json& menu = json::at(value, "menu_data");
    if (!menu.is_null() && !menu.is_object()) throw FormatError(QStringLiteral("menu_data is neither an object nor null"));
    m.menuData = menu;
    const Json& time = json::at(value, "time");
    QDateTime parsed;
    if (time.is_string()) parsed = QDateTime::fromString(json::text(time), Qt::ISODateWithMs);
    // A message whose time cannot be read counts as just made, so it passes isRecent() instead of
    // being lost.
    m.time = parsed.isValid() ? parsed : now;
    return m;
}

// An age of 47 hours and 59 minutes divides down to 47 and is kept; at exactly 48 hours the
// message is dropped.
bool isRecent(const ChatMessage& message, const QDateTime& now) {
    const qint64 ageMs = message.time.msecsTo(now);
    // A time ahead of now counts as made now; hours are whole, the remainder dropped.
    return ageMs < 0 || ageMs / kHourMs < kKeptHours;
}

// Text that is not a JSON array throws. Elements that are not objects are skipped, but a
// FormatError from fromJson() ends the whole restore without a partial result.
Restored restore(const QString& stored, const QDateTime& now) {
    const std::optional<Json> parsed = json::parse(stored.toUtf8());
    if (!parsed || !parsed->is_array()) throw FormatError(QStringLiteral("the stored conversation is not a JSON array"));
    Restored out;
    for (const Json& element : *parsed) {
        if (!element.is_object()) continue;
        ChatMessage m = fromJson(element, now);
        if (!isRecent(m, now)) continue;
        // Each later menu replaces the one before, so the last in list order remains. The age test
        // comes first, so an expired message cannot supply the menu. The copy must be made before
        // the message is moved into the list below.
        if (m.hasMenu()) out.lastMenu = m.menuData;
        out.messages.append(std::move(m));
    }
    return out;
}

// Menu previews are kept, unlike in chatHistory(), since restore() takes the last menu from them.
QString storedText(const QList<ChatMessage>& messages, const QDateTime& now) {
    Json list = Json::array();
    for (const ChatMessage& m : messages) {
        if (m.isFailure || !isRecent(m, now)) continue;
        list.push_back(toJson(m));
    }
    return QString::fromUtf8(json::dump(list));
}

// Leaves out menu previews and failure notices, so only the spoken turns remain. Age plays no part
// here.
Json chatHistory(const QList<ChatMessage>& messages) {
    Json history = Json::array();
    for (const ChatMessage& m : messages) {
        if (m.isMenuPreview || m.isFailure) continue;
        // Both inner lists are pairs that begin with a string, so the braces build an object with
        // the keys role and content, not nested arrays.
        history.push_back({{"role", m.isUser ? "user" : "assistant"}, {"content", json::toStd(m.text)}});
    }
    return history;
}

// ---- the wizard

const QList<Cuisine>& cuisineOptions() {
    // The order matters: defaultCuisine() takes the first entry, and defaultProtein() does the
    // same with its list.
    static const QList<Cuisine> options{{QStringLiteral("South Indian"), QStringLiteral("🍛")},
                                        {QStringLiteral("North Indian"), QStringLiteral("🍲")},
                                        {QStringLiteral("Chinese / Pan-Asian"), QStringLiteral("🥢")},
                                        {QStringLiteral("Italian & Continental"), QStringLiteral("🍝")},
                                        {QStringLiteral("Light Detox & Sattvic"), QStringLiteral("🥗")},
                                        {QStringLiteral("Mughlai & Biryani"), QStringLiteral("🥘")},
                                        {QStringLiteral("Maharashtrian & Gujarati"), QStringLiteral("🌶️")}};
    return options;
}

const QStringList& proteinOptions() {
    static const QStringList options{QStringLiteral("Vegetarian (Paneer, Dal, Curd, Sprouts)"),
                                     QStringLiteral("Eggetarian (Eggs + Dal, Veggies)"),
                                     QStringLiteral("Non-Vegetarian (Chicken, Fish, Eggs)"),
                                     QStringLiteral("Vegan (Tofu, Chana, Soya)"),
                                     QStringLiteral("Jain Sattvic (Root-free, no onion/garlic)")};
    return options;
}

const QStringList& focusOptions() {
    // defaultFocus() takes the second entry, so moving entries changes the default, and the list
    // needs at least two.
    static const QStringList options{QStringLiteral("High Energy & Active Day"), QStringLiteral("Light & Easy Digestion (Zero bloating)"),
                                     QStringLiteral("Weight Loss & High Protein"), QStringLiteral("Blood Sugar & BP Balance")};
    return options;
}

const QStringList& quickPrompts() {
    static const QStringList prompts{QStringLiteral("🔄 Swap Lunch to Option 2"), QStringLiteral("🔄 Swap Dinner to Option 2"),
                                     QStringLiteral("📖 Recipe for Breakfast"),   QStringLiteral("📖 Recipe for Lunch"),
                                     QStringLiteral("📖 Recipe for Dinner"),      QStringLiteral("💧 Hydration & Spacing Rule")};
    return prompts;
}

QString defaultCuisine() { return cuisineOptions().first().name; }
QString defaultProtein() { return proteinOptions().first(); }
QString defaultFocus() { return focusOptions().at(1); }

// Adds a cuisine that is missing and removes one that is present, except the last. From A and B,
// toggling B leaves A; toggling A then changes nothing. New names go to the end, so the joined
// texts follow the order of selection.
QStringList toggledCuisine(const QStringList& selected, const QString& name) {
    QStringList out = selected;
    if (!out.contains(name)) {
        out.append(name);
    } else if (out.size() > 1) {
        out.removeAll(name);
    }
    return out;
}

QString step1Question() { return QStringLiteral("How many meals will you have tomorrow?"); }

// Every count other than 3 gets the text for four meals.
QString mealFrequencyAnswer(int meals) {
    return meals == 3 ? QStringLiteral("🍽️ 3 Meals (Breakfast, Lunch, Dinner)") : QStringLiteral("🥪 4 Meals (Includes Evening Snacks)");
}

QString step2Question() {
    return QStringLiteral("Select one or multiple cuisines you'd like across your day (e.g. South Indian + Chinese or Italian). "
                          "Tap multiple to combine:");
}

QString cuisinesAnswer(const QStringList& cuisines) {
    return QStringLiteral("Multi-Cuisine Selection: ") + cuisines.join(QStringLiteral(", "));
}

QString cuisinesConfirmed(const QStringList& cuisines) {
    return QStringLiteral("Multi-cuisine confirmed! 🥗 Dishes will span ") + cuisines.join(QStringLiteral(" + ")) +
           QStringLiteral(" across breakfast, lunch, and dinner.\n\nWhat protein sources are available in your kitchen?");
}

QString step4Question() { return QStringLiteral("Protein base noted! What is your main health and energy focus for tomorrow?"); }

QString setupSummary(int meals, const QStringList& cuisines, const QString& protein, const QString& focus) {
    // The call of arg() with several strings fills all the places in one pass, so a percent sign
    // followed by a digit inside a cuisine or protein text is not taken for a placeholder.
    return QStringLiteral("Plan setup complete!\n• Schedule: %1 Meals\n• Cuisines: %2\n• Protein: %3\n• Focus: %4\n\n"
                          "Tap below to generate your personalized menu. We prepare 2 distinct options behind the scenes, "
                          "presenting Option 1 first!")
        .arg(QString::number(meals), cuisines.join(QStringLiteral(", ")), protein, focus);
}

QString generatingText() {
    return QStringLiteral("⚡ Calculating your clinical calories, multi-cuisine distribution, and 2 balanced options per meal...");
}

QString generationFailedText() {
    return QStringLiteral("I’m sorry—I couldn’t prepare your menu just now. Your choices are still saved. Please check your "
                          "connection and tap **Generate Menu** again.");
}

QString menuReadyText(bool alreadyGeneratedToday) {
    if (alreadyGeneratedToday) {
        return QStringLiteral("⚠️ Tomorrow's food menu is already active (1x Daily AI Generation Limit applied).\n"
                              "Here is your active meal plan below:");
    }
    return QStringLiteral("🎉 Your personalized food menu for tomorrow is ready! Showing Option 1 for each meal. If you'd like to "
                          "substitute any dish, tap 'Substitute' to switch to Option 2 instantly with no regeneration!");
}

QString menuTipsText() {
    return QStringLiteral("• Tap 'Substitute' under any meal to switch to Option 2.\n• Tap 'Recipe' for instant 3-step cooking directions.");
}

QString activeMenuText() { return QStringLiteral("Here is your active food menu for tomorrow (Option 1 active; substitute anytime):"); }

// With age 42, gender Female, blood pressure 120/80 and nothing else, the middle part reads "•
// Profile: 42y Female" and "• Vitals: BP 120/80". Without a name the greeting says "there".
QString greeting(const Json& summary, bool alreadyGeneratedToday) {
    const QString name = known(summary, "name");
    QString text = QStringLiteral("Hello %1! 👋 I'm your AI Clinical Nutrition Coach.").arg(name.isEmpty() ? QStringLiteral("there") : name);

    // Only what the server told about the patient; an unknown value is left out, never guessed.
    QStringList person;
    if (const QString age = known(summary, "age"); !age.isEmpty()) person << age + QStringLiteral("y");
    if (const QString gender = known(summary, "gender"); !gender.isEmpty()) person << gender;
    QStringList profile;
    // Age and gender are joined by a space into one entry first, so the bar separates only that
    // entry from the profession.
    if (!person.isEmpty()) profile << person.join(QLatin1Char(' '));
    if (const QString profession = known(summary, "profession"); !profession.isEmpty()) profile << profession;
    QStringList vitals;
    if (const QString bp = known(summary, "blood_pressure"); !bp.isEmpty()) vitals << QStringLiteral("BP ") + bp;
    // Presence is tested apart from the value, because false is an answer too and shows as None;
    // only a missing entry is left out.
    if (json::has(summary, "is_diabetic"))
        vitals << QStringLiteral("Diabetes: ") + (json::isTrue(summary, "is_diabetic") ? QStringLiteral("Active") : QStringLiteral("None"));
    QStringList lines;
    if (!profile.isEmpty()) lines << QStringLiteral("• Profile: ") + profile.join(QStringLiteral(" | "));
    if (!vitals.isEmpty()) lines << QStringLiteral("• Vitals: ") + vitals.join(QStringLiteral(" | "));
    // If nothing is known, the section and its blank line are both omitted.
    if (!lines.isEmpty()) text += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));

    text += QStringLiteral("\n\n");
    text += alreadyGeneratedToday ? QStringLiteral("Your food menu for tomorrow is already active! Daily diet generation is limited to "
                                                   "once per calendar day. You can review your meal below or ask me for recipes and "
                                                   "substitutes.")
                                  : QStringLiteral("Let's plan tomorrow's food menu tailored to your clinical vitals.");
    return text;
}

// ---- the menu preview and the swap

QString approx(const Json& map, std::string_view key) {
    // The placeholder has no tilde, as there is no value to approximate.
    if (!json::has(map, key)) return QStringLiteral("--");
    return QStringLiteral("~") + json::text(json::at(map, key));
}

// Targets of 1800 and 75 give "Target: ~1800 kcal | ~75g Protein"; a missing one shows as "--" in
// its place.
QString targetLine(const Json& menu) {
    const Json& summary = json::at(menu, "summary");
    return QStringLiteral("Target: %1 kcal | %2g Protein").arg(approx(summary, "target_calories"), approx(summary, "target_protein_g"));
}

// Without a title of its own the slot is named after its key in capitals, so lunch becomes LUNCH.
QString previewSlotTitle(const QString& slotKey, const Json& slot) {
    if (json::has(slot, "slot_title")) return json::str(slot, "slot_title");
    return slotKey.toUpper();
}

QString optionName(const Json& option) { return meal_plan::dishName(option); }

QString optionLine(const Json& option) {
    return QStringLiteral("%1 kcal • %2g Protein • %3g Carbs")
        .arg(approx(option, "calories"), meal_plan::shown(option, "protein_g"), meal_plan::shown(option, "carbs_g"));
}

QList<QPair<QString, Json>> previewSlots(const Json& menu) {
    QList<QPair<QString, Json>> out;
    const Json& meals = json::at(menu, "meals");
    if (!meals.is_object()) return out;
    for (auto it = meals.begin(); it != meals.end(); ++it) {
        // A slot that is not an object is kept as an empty one, so it still appears in the preview
        // and lookups in it find nothing.
        out.append({json::toQString(it.key()), it.value().is_object() ? it.value() : Json::object()});
    }
    return out;
}

// The last bullet takes the tip, then the description, then a fixed sentence, whichever is first
// found not to be empty, so it is never blank.
QString swapNotice(const QString& slotTitle, int newOption, const Json& chosen) {
    QString note = json::str(chosen, "ayurvedic_homeo_tip");
    if (note.isEmpty()) note = json::str(chosen, "description");
    if (note.isEmpty()) note = QStringLiteral("Balanced for your clinical targets.");
    return QStringLiteral("🔄 **Substituted %1:**\n• Switched to **Option %2: %3** (%4 kcal, %5g protein).\n• %6\n"
                          "• No regeneration needed — updated instantly!")
        .arg(slotTitle, QString::number(newOption), optionName(chosen), approx(chosen, "calories"), meal_plan::shown(chosen, "protein_g"),
             note);
}

QString recipeQuestion(const QString& dishName) {
    return QStringLiteral("What is the quick 3-step recipe and ingredients for %1?").arg(dishName);
}

QString replyText(const Json& reply) {
    if (!json::has(reply, "reply")) return QStringLiteral("Here to help with your meals!");
    return json::text(json::at(reply, "reply"));
}

// ---- bubbles

QString formattedHtml(const QString& text) {
    // HTML would otherwise collapse line breaks and runs of spaces, and the coach's texts rely on
    // \n for their bullets.
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
    for (const BoldMarkup::TextPiece& piece : BoldMarkup::formatPieces(text)) {
        // Each piece is escaped before the tags go around it: "5 < 7" becomes "5 &lt; 7" and is
        // shown as typed. Escaping the finished string would turn the spans into visible text.
        const QString escaped = piece.text.toHtmlEscaped();
        html += piece.bold ? QStringLiteral("<span style=\"font-weight: 800;\">") + escaped + QStringLiteral("</span>") : escaped;
    }
    html += QStringLiteral("</div>");
    return html;
}

}  // namespace diet_coach
