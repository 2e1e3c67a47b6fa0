// The diet coach's rules without widgets: the greeting that leaves out what it does not know, the
// bubbles' bold markup over escaped text, the preview's lines and the swap notice with missing
// values, the stored form of a message, the 48-hour cut, the conversation sent with a question,
// the cuisine toggle and the request bodies.

#include "core/api/api_errors.h"
#include "features/diet/data/diet_coach.h"
#include "features/diet/data/diet_coach_history.h"
#include "features/diet/data/diet_repository.h"

#include <QTest>

namespace dc = diet_coach;

namespace {

// Builds a plain message, neither menu preview nor failure unless the test sets those afterwards.
// The default time is taken anew at each call.
dc::ChatMessage said(bool user, const QString& text, const QDateTime& time = QDateTime::currentDateTime()) {
    dc::ChatMessage m;
    m.isUser = user;
    m.text = text;
    m.time = time;
    return m;
}

}  // namespace

// The functions under test work on values passed in, including the current time where age matters,
// so no window, server or real clock decides a result. QTEST fetches the named column and compares
// with it, which is why several tests have no QFETCH for the expected value.
class DietCoachRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a patient summary as JSON text and the whole greeting expected from it, so a
    // stray separator or an empty line fails as well.
    void greeting_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("generated");
        QTest::addColumn<QString>("expected");
        const QString planning = QStringLiteral("Let's plan tomorrow's food menu tailored to your clinical vitals.");
        QTest::newRow("everything known")
            << R"J({"name":"Asha Rao","age":34,"gender":"Female","profession":"Teacher","blood_pressure":"Normal (120/80 mmHg)","is_diabetic":false})J"
            << false
            << QStringLiteral("Hello Asha Rao! 👋 I'm your AI Clinical Nutrition Coach.\n\n• Profile: 34y Female | Teacher\n"
                              "• Vitals: BP Normal (120/80 mmHg) | Diabetes: None\n\n") + planning;
        // A summary of JSON null is accepted: the name becomes "there" and both the profile and
        // the vitals line disappear.
        QTest::newRow("nothing known") << "null" << false
                                       << QStringLiteral("Hello there! 👋 I'm your AI Clinical Nutrition Coach.\n\n") + planning;
        // An empty gender counts as unknown, so the profile is "51y" with no space or bar after
        // it. The vitals line drops only the blood pressure part.
        QTest::newRow("age and diabetes only") << R"J({"age":51,"is_diabetic":true,"gender":""})J" << false
                                               << QStringLiteral("Hello there! 👋 I'm your AI Clinical Nutrition Coach.\n\n• Profile: 51y\n"
                                                                 "• Vitals: Diabetes: Active\n\n") + planning;
        // A null blood pressure and no diabetes entry leave no vitals, so that line goes entirely.
        // The flag replaces the planning sentence with the notice about the daily limit.
        QTest::newRow("profession only, already generated")
            << R"J({"name":"Meena","profession":"Homemaker","blood_pressure":null})J" << true
            << QStringLiteral("Hello Meena! 👋 I'm your AI Clinical Nutrition Coach.\n\n• Profile: Homemaker\n\n"
                              "Your food menu for tomorrow is already active! Daily diet generation is limited to once per calendar day. "
                              "You can review your meal below or ask me for recipes and substitutes.");
    }
    void greeting() {
        QFETCH(QString, summary);
        QFETCH(bool, generated);
        QTEST(dc::greeting(Json::parse(summary.toStdString()), generated), "expected");
    }

    void formatting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        const QString open = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
        const QString bold = QStringLiteral("<span style=\"font-weight: 800;\">");
        const QString close = QStringLiteral("</div>");
        // The line break is left as it is, without a <br>, because the pre-wrap style of the
        // surrounding div displays it.
        QTest::newRow("plain") << "Eat well.\n• Walk" << open + "Eat well.\n• Walk" + close;
        QTest::newRow("bold run") << "Try **Ragi Dosa** today" << open + "Try " + bold + "Ragi Dosa</span> today" + close;
        // Each ** switches bold on or off. With a single marker the bold runs to the end of the
        // text, and the span is still closed there so that the HTML stays balanced.
        QTest::newRow("unmatched marker makes the rest bold") << "a **b" << open + "a " + bold + "b</span>" + close;
        QTest::newRow("backticks dropped") << "Use `ghee` sparingly" << open + "Use ghee sparingly" + close;
        // The order matters: the text is escaped first and the spans are added afterwards. The
        // other way round, the added spans would be escaped too and shown as text.
        QTest::newRow("markup is escaped before the bold")
            << "<b>x</b> & **<i>y</i>**" << open + "&lt;b&gt;x&lt;/b&gt; &amp; " + bold + "&lt;i&gt;y&lt;/i&gt;</span>" + close;
        QTest::newRow("a link stays text") << "<a href=\"http://x\">tap</a>"
                                           << open + "&lt;a href=&quot;http://x&quot;&gt;tap&lt;/a&gt;" + close;
    }
    void formatting() {
        QFETCH(QString, text);
        QTEST(dc::formattedHtml(text), "html");
    }

    void previewLines_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("option");  // the breakfast's first option
        // Numbers keep the form they came in: 78.5 shows its decimal, 9 shows none.
        QTest::newRow("all known") << R"J({"summary":{"target_calories":1820,"target_protein_g":78.5},
              "meals":{"breakfast":{"option_1":{"calories":320,"protein_g":9,"carbs_g":52}}}})J"
                                   << "Target: ~1820 kcal | ~78.5g Protein" << "~320 kcal • 9g Protein • 52g Carbs";
        // A missing number becomes "--", and the "~" before the calories goes with it, since
        // nothing is being estimated.
        QTest::newRow("nothing known: never invented targets")
            << R"J({"meals":{"breakfast":{}}})J" << "Target: -- kcal | --g Protein" << "-- kcal • --g Protein • --g Carbs";
        // The calorie target arrives as the string "1700" and is still accepted as a value. Each
        // value falls back on its own, so missing carbs leave calories and protein in place.
        QTest::newRow("only carbs missing") << R"J({"summary":{"target_calories":"1700"},"meals":{"breakfast":{"option_1":{"calories":300,"protein_g":12}}}})J"
                                            << "Target: ~1700 kcal | --g Protein" << "~300 kcal • 12g Protein • --g Carbs";
    }
    void previewLines() {
        QFETCH(QString, menu);
        const Json m = Json::parse(menu.toStdString());
        QTEST(dc::targetLine(m), "target");
        const auto slots = dc::previewSlots(m);
        // Each menu here has breakfast alone. The size is checked before first(), which must not
        // be called on an empty list.
        QCOMPARE(slots.size(), 1);
        QTEST(dc::optionLine(json::mapAt(slots.first().second, "option_1")), "option");
    }

    // The keys are neither in alphabetical order nor in the order of the day, so any sorting would
    // show. A title that is missing or null falls back to the slot's key in capitals:
    // "evening_snack" gives "EVENING_SNACK".
    void previewSlotsKeepTheServersOrder() {
        const Json m = Json::parse(R"J({"meals":{"dinner":{"slot_title":"Supper"},"evening_snack":{},"brunch":{"slot_title":null}}})J");
        QStringList titles;
        for (const auto& slot : dc::previewSlots(m)) titles << dc::previewSlotTitle(slot.first, slot.second);
        QCOMPARE(titles, QStringList({"Supper", "EVENING_SNACK", "BRUNCH"}));
        // Meals of the wrong type give no slots instead of an error.
        QVERIFY(dc::previewSlots(Json::parse(R"J({"meals":[]})J")).isEmpty());
    }

    // The notice's second bullet takes the tip if there is one, then the description, then a fixed
    // sentence. The first row has both tip and description to show which one wins.
    void swapNotice_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tip first") << R"J({"name":"Oats Upma","calories":290,"protein_g":10,"ayurvedic_homeo_tip":"Add ginger.","description":"Rolled oats."})J"
                                   << 2
                                   << QStringLiteral("🔄 **Substituted Breakfast:**\n• Switched to **Option 2: Oats Upma** (~290 kcal, 10g protein).\n"
                                                     "• Add ginger.\n• No regeneration needed — updated instantly!");
        QTest::newRow("description next") << R"J({"name":"Ragi Dosa","calories":320,"protein_g":9,"description":"Finger millet."})J" << 1
                                          << QStringLiteral("🔄 **Substituted Breakfast:**\n• Switched to **Option 1: Ragi Dosa** (~320 kcal, 9g protein).\n"
                                                            "• Finger millet.\n• No regeneration needed — updated instantly!");
        QTest::newRow("neither, values missing") << "{}" << 2
                                                 << QStringLiteral("🔄 **Substituted Breakfast:**\n• Switched to **Option 2: Nutritious Balanced Meal** "
                                                                   "(-- kcal, --g protein).\n• Balanced for your clinical targets.\n"
                                                                   "• No regeneration needed — updated instantly!");
    }
    void swapNotice() {
        QFETCH(QString, option);
        QFETCH(int, to);
        // The option number appears in the notice as given, so it counts from one.
        QTEST(dc::swapNotice(QStringLiteral("Breakfast"), to, Json::parse(option.toStdString())), "expected");
    }

    void storedFormOfAMessage() {
        // The 42 milliseconds must be stored as ".042"; without the leading zeros they would be
        // read back as 420.
        dc::ChatMessage m = said(false, QStringLiteral("Here is your menu"), QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9, 42)));
        m.isMenuPreview = true;
        m.menuData = Json{{"meals", Json::object()}};
        const Json stored = dc::toJson(m);
        // Compared as text, this fixes the key order and the time format, which is local time with
        // milliseconds and no zone.
        QCOMPARE(QString::fromUtf8(json::dump(stored)),
                 QStringLiteral(R"({"is_user":false,"text":"Here is your menu","time":"2026-12-17T14:05:09.042","is_menu_preview":true,"menu_data":{"meals":{}}})"));
        // Later than the message's time, so the next comparison proves that the stored time was
        // read and not replaced by the fallback.
        const QDateTime now(QDate(2026, 12, 17), QTime(15, 0));
        const dc::ChatMessage back = dc::fromJson(stored, now);
        QCOMPARE(back.time, m.time);
        QVERIFY(back.hasMenu());
        // A message without a menu stores an explicit null, so the stored entries have the same
        // keys with or without one.
        QCOMPARE(QString::fromUtf8(json::dump(dc::toJson(said(true, "hi", m.time)))),
                 QStringLiteral(R"({"is_user":true,"text":"hi","time":"2026-12-17T14:05:09.042","is_menu_preview":false,"menu_data":null})"));

        // Read leniently: only JSON true counts, a missing text is empty, an unreadable time is now.
        const dc::ChatMessage loose = dc::fromJson(Json::parse(R"({"is_user":"true","text":null,"time":"yesterday","is_menu_preview":1})"), now);
        QVERIFY(!loose.isUser);
        QVERIFY(!loose.isMenuPreview);
        QCOMPARE(loose.text, QString());
        QCOMPARE(loose.time, now);
        // Six decimals are accepted and cut to milliseconds: .123456 becomes 123.
        QCOMPARE(dc::fromJson(Json::parse(R"({"time":"2026-12-17T09:30:00.123456"})"), now).time,
                 QDateTime(QDate(2026, 12, 17), QTime(9, 30, 0, 123)));
        // The leniency ends at the menu: a value that is neither a map nor null raises an error.
        QVERIFY_THROWS_EXCEPTION(FormatError, dc::fromJson(Json::parse(R"({"menu_data":"menu"})"), now));
    }

    void theFortyEightHourCut_data() {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        QTest::newRow("just made") << qint64(0) << true;
        QTest::newRow("47 h 59 min") << qint64(47 * 3600 + 59 * 60) << true;
        // With the next row this holds the limit to the second: 172799 seconds are kept, 172800
        // are not.
        QTest::newRow("47 h 59 min 59 s") << qint64(48 * 3600 - 1) << true;
        QTest::newRow("48 h") << qint64(48 * 3600) << false;
        QTest::newRow("three days") << qint64(72 * 3600) << false;
        // A negative age puts the message after "now", as when the device's clock was set back. It
        // is kept.
        QTest::newRow("in the future") << qint64(-5 * 3600) << true;
    }
    void theFortyEightHourCut() {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
        const QList<dc::ChatMessage> list{said(true, "old?", now.addSecs(-ageSeconds)), said(false, "fresh", now)};
        // The message is stored as of its own time, when its age is zero, so storing cannot drop
        // it. Whatever is missing afterwards was removed by restore() at the later time.
        const dc::Restored restored = dc::restore(dc::storedText({list.first()}, now.addSecs(-ageSeconds)), now);
        QCOMPARE(restored.messages.size(), kept ? 1 : 0);
        // The same cut at every store.
        const Json stored = *json::parse(dc::storedText(list, now).toUtf8());
        // The fresh message survives in each row, so the count is 2 or 1 and never 0.
        QCOMPARE(int(stored.size()), kept ? 2 : 1);
    }

    void restoringSkipsWhatItCannotRead() {
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
        // One hour old, so the 48-hour cut plays no part in what is dropped here.
        const QString t = dc::timeText(now.addSecs(-3600));
        const QString stored = QStringLiteral(R"([7, "x", {"is_user":true,"text":"a","time":"%1"},
            {"text":"m1","time":"%1","is_menu_preview":true,"menu_data":{"id":1}},
            {"text":"m2","time":"%1","is_menu_preview":true,"menu_data":{"id":2}},
            {"text":"no menu","time":"%1","is_menu_preview":true,"menu_data":null}])").arg(t);
        const dc::Restored r = dc::restore(stored, now);
        // Six entries go in and four come out: the bare number and the bare string are skipped,
        // and the preview without a menu still counts as a message.
        QCOMPARE(r.messages.size(), 4);
        // The last preview has a null menu and does not clear the one found before it.
        QCOMPARE(json::integer(r.lastMenu, "id"), 2);  // the later menu wins
        // Single odd entries are skipped, but text that is not a JSON list at all raises an error,
        // so the caller can tell damaged history from an empty one. A menu of the wrong type
        // inside an entry does the same.
        QVERIFY_THROWS_EXCEPTION(FormatError, dc::restore(QStringLiteral(R"({"is_user":true})"), now));
        QVERIFY_THROWS_EXCEPTION(FormatError, dc::restore(QStringLiteral("not json"), now));
        QVERIFY_THROWS_EXCEPTION(FormatError, dc::restore(QStringLiteral(R"([{"menu_data":[1]}])"), now));
    }

    // The history leaves out menu previews and failure notices, so five messages become three, in
    // their order and with the roles "user" and "assistant".
    void theConversationSentWithAQuestion() {
        dc::ChatMessage menu = said(false, "Here is your active food menu");
        menu.isMenuPreview = true;
        menu.menuData = Json::object();
        dc::ChatMessage failure = said(false, "The coach could not answer your question. Something went wrong (500).");
        failure.isFailure = true;
        const QList<dc::ChatMessage> list{said(false, "Hello"), said(true, "4 meals"), menu, failure, said(true, "Recipe?")};
        QCOMPARE(dc::chatHistory(list), Json::parse(R"([{"role":"assistant","content":"Hello"},{"role":"user","content":"4 meals"},
                                                        {"role":"user","content":"Recipe?"}])"));
        // A failure notice is the client's word, never stored as the coach's.
        QCOMPARE(int(json::parse(dc::storedText(list, QDateTime::currentDateTime()).toUtf8())->size()), 4);
    }

    // The taps are applied one after another to the default choice, which is "South Indian" alone.
    void cuisineToggle_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("chosen");
        // Tapping the only chosen cuisine changes nothing, so the list sent to the server is not
        // emptied this way.
        QTest::newRow("the last cannot be taken away") << QStringList{"South Indian"} << QStringList{"South Indian"};
        QTest::newRow("north, then south away") << QStringList{"North Indian", "South Indian"} << QStringList{"North Indian"};
        QTest::newRow("appended in order") << QStringList{"North Indian", "Chinese / Pan-Asian"}
                                           << QStringList{"South Indian", "North Indian", "Chinese / Pan-Asian"};
        // Step by step: North is added behind South, South is removed, then South returns at the
        // end. A cuisine does not get its old place back.
        QTest::newRow("south back at the end") << QStringList{"North Indian", "South Indian", "South Indian"}
                                               << QStringList{"North Indian", "South Indian"};
    }
    void cuisineToggle() {
        QFETCH(QStringList, taps);
        QStringList chosen{dc::defaultCuisine()};
        for (const QString& tap : taps) chosen = dc::toggledCuisine(chosen, tap);
        QTEST(chosen, "chosen");
    }

    // The texts fix the key order and the joining of cuisines with ", "; the ampersand inside a
    // name is sent as it is. The options are picked by position, so reordering those lists breaks
    // this test.
    void requestBodies() {
        DietRepository::MenuChoices c;
        c.mealFrequency = 3;
        c.cuisines = {"South Indian", "Italian & Continental"};
        c.proteinSources = dc::proteinOptions().at(2);
        c.energyFocus = dc::focusOptions().at(0);
        QCOMPARE(QString::fromUtf8(json::dump(DietRepository::generationBody(c))),
                 QStringLiteral(R"J({"meal_frequency":3,"cuisine_preference":"South Indian, Italian & Continental",)J"
                                R"J("protein_sources":"Non-Vegetarian (Chicken, Fish, Eggs)","energy_focus":"High Energy & Active Day"})J"));
        // An empty conversation is sent as an empty list and not left out.
        QCOMPARE(QString::fromUtf8(json::dump(DietRepository::chatBody("Hi", Json::array()))), QStringLiteral(R"({"message":"Hi","chat_history":[]})"));
    }

    void oneKeyPerAccount() {
        QCOMPARE(DietCoachHistory::keyFor(QStringLiteral("u3")), QStringLiteral("velmora_diet_chat_history_v2/u3"));
        // The account id is percent-encoded, so a slash in it cannot add a level to the key: "a/b
        // c" ends as "a%2Fb%20c".
        QCOMPARE(DietCoachHistory::keyFor(QStringLiteral("a/b c")), QStringLiteral("velmora_diet_chat_history_v2/a%2Fb%20c"));
        // Without an account id there is no key, so histories of unknown users cannot end up under
        // a shared one.
        QVERIFY(DietCoachHistory::keyFor(QString()).isEmpty());
        // A null first argument makes the history unavailable even when the account id is good.
        QVERIFY(!DietCoachHistory(nullptr, QStringLiteral("u3")).isAvailable());
    }
};

// The rules need no widgets, so the tests run without a GUI application and without a display.
QTEST_GUILESS_MAIN(DietCoachRulesTest)
#include "diet_coach_rules_test.moc"
