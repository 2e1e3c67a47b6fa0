// The diet coach sheet against the fake server: the first screen for every kind of stored
// conversation, the wizard to the generation with its exact body, the generation's replies and
// its retry, swaps and recipe questions, free questions with the conversation they carry, a
// failed question, the 48-hour cut with a driven clock, one account's conversation kept from the
// next, the keyboard, and the road from the meal plan tab and back.

#include "core/storage/preference_store.h"
#include "core/widgets/bottom_sheet.h"
#include "features/diet/data/diet_coach.h"
#include "features/diet/data/diet_coach_history.h"
#include "features/diet/presentation/diet_coach_sheet.h"
#include "features/diet/meal_plan_test_helpers.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "support/async_test.h"
#include "support/diet_fixtures.h"
#include "support/fixtures.h"
#include "support/test_services.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace dc = diet_coach;

namespace {

// Each path is used both to register a scripted reply and to count or fetch the requests sent, so
// a script and its assertion always speak of the same route.
const QString kGenerate = QStringLiteral("/patient-portal/diet/generate-next-day-menu");
const QString kChat = QStringLiteral("/patient-portal/diet/chat");

// Copies the fixture menu and changes the id alone. The first-screen test can then tell by number
// which menu became active: 1 for the one passed in, 2 for the stored one, and 0, its lookup
// default, when there is none.
Json menuWithId(int id) {
    Json m = fixtures::dietNextDayMenu();
    m["id"] = id;
    return m;
}

// One call of the sheet's hand-back callback: the menu it gave and the "already generated today"
// flag that came with it. The list of these stands in for the tab.
struct HandedBack {
    Json menu;
    bool generated = false;
};

// The sheet opened over a window of its own, as the tab opens it.
struct Coach {
    std::unique_ptr<QWidget> window;
    // A QPointer becomes null by itself when the sheet is deleted, and that is how a test sees the
    // close. state(), count() and last() dereference it unchecked, so they must not be called once
    // the sheet has closed.
    QPointer<AIDietPlannerChatbotSheet> sheet;
    // Shared with the callback inside the sheet. Members are destroyed in reverse order, so this
    // reference goes before the window does, and the callback's own reference keeps the list alive
    // for as long as the callback exists.
    std::shared_ptr<QList<HandedBack>> handedBack = std::make_shared<QList<HandedBack>>();

    DietCoachState& state() const { return sheet->state(); }
    // The search covers the whole window and gives null when nothing has that name. Callers that
    // click at once rely on the step's widgets being there already; the others wait for the
    // pointer first.
    QWidget* find(const QString& name) const { return window->findChild<QWidget*>(name); }
    QPushButton* button(const QString& name) const { return window->findChild<QPushButton*>(name); }
    int count() const { return int(state().messages().size()); }
    // Needs at least one message, since last() on an empty QList is not allowed. Opening the sheet
    // meets this, as it either restores messages or writes a greeting.
    QString last() const { return state().messages().last().text; }
};

// Returns with the sheet opened but not awaited, so a test can read its state directly. Whatever
// the sheet is to find in the store must be put there before this call, because the conversation
// is restored during it.
std::unique_ptr<Coach> openCoach(TestServices& env, Json summary, Json menu, bool generated) {
    auto coach = std::make_unique<Coach>();
    coach->window = std::make_unique<QWidget>();
    coach->window->resize(1000, 820);
    // The window has to be really shown: several tests read QApplication::focusWidget(), which is
    // null while no window of the application is active.
    coach->window->show();
    auto back = coach->handedBack;
    coach->sheet = new AIDietPlannerChatbotSheet(env.services(), std::move(summary), std::move(menu), generated,
                                                 [back](const Json& m, bool g) { back->append({m, g}); });
    QWidget* host = coach->window.get();
    QWidget* content = coach->sheet;
    // The host and the sheet go in as parameters, not captures. A coroutine keeps copies of its
    // parameters in its frame, while the lambda object itself dies at the end of this statement,
    // so captures would dangle after the first suspension.
    fireAndForget([](QWidget* host, QWidget* content) -> QCoro::Task<void> { co_await BottomSheet::open(host, content, 0.92); }(host, content));
    return coach;
}

PreferenceStore& preferences(TestServices& env) { return env.services().get<PreferenceStore>(); }

// The store key comes from the user's id, so each account has its own conversation entry, and a
// test can look into one account's entry while another is signed in.
QString keyOf(const Json& user) { return DietCoachHistory::keyFor(json::str(user, "id")); }

// An account with no entry gives nullopt, which is distinct from an entry holding an empty list.
// Tests that dereference the result directly depend on the sheet having written something first.
std::optional<Json> storedFor(TestServices& env, const Json& user) {
    const std::optional<QString> text = preferences(env).text(keyOf(user));
    if (!text) return std::nullopt;
    return json::parse(text->toUtf8());
}

// Builds one message in the stored form. Without a menu argument menu_data is null and the preview
// flag false; with an object both follow from it, so the two fields cannot contradict each other.
// The time goes through dc::timeText, which gives it the same format as the coach's own.
Json stored(const QDateTime& time, bool user, const QString& text, const Json& menu = Json()) {
    return {{"is_user", user},
            {"text", json::toStd(text)},
            {"time", json::toStd(dc::timeText(time))},
            {"is_menu_preview", menu.is_object()},
            {"menu_data", menu}};
}

// Replaces the account's whole entry and does not append. Call it before openCoach, since an open
// sheet works from the messages it read at the start.
void keep(TestServices& env, const Json& user, const Json& messages) {
    preferences(env).setText(keyOf(user), QString::fromUtf8(json::dump(messages)));
}

// Runs the wizard to its generate step with the initial choices.
bool toGenerateStep(Coach& c) {
    // Drives the state directly instead of the buttons, for tests whose subject begins at
    // generation. Each answer is followed by a wait for the next question, as the questions arrive
    // through the event loop. A wait that times out returns false, so the caller's QVERIFY fails
    // there and not at a later, unrelated line.
    DietCoachState& s = c.state();
    s.selectMealFrequency(4);
    if (!waitUntil([&] { return c.last() == dc::step2Question(); })) return false;
    // Confirms the cuisines as they stand at the start, so tests using this helper send the
    // initial selection.
    s.confirmCuisineSelection();
    if (!waitUntil([&] { return c.last().startsWith(QStringLiteral("Multi-cuisine confirmed!")); })) return false;
    s.selectProtein(dc::proteinOptions().at(0));
    if (!waitUntil([&] { return c.last() == dc::step4Question(); })) return false;
    s.selectFocus(dc::focusOptions().at(1));
    return waitUntil([&] { return c.last().startsWith(QStringLiteral("Plan setup complete!")); }) && s.wizardStep() == 5;
}

// Collects the badge of one meal slot from each visible preview, in the order of the widget tree.
// A conversation with two menus therefore gives two entries, and comparing the whole list checks
// both the number of previews and their options.
QStringList badges(Coach& c, const QString& slotKey) {
    QStringList out;
    for (QWidget* card : c.window->findChildren<QWidget*>(QStringLiteral("previewSlot_") + slotKey)) {
        if (!card->isVisibleTo(c.window.get())) continue;
        out << card->findChild<QLabel*>(QStringLiteral("previewBadge"))->text();
    }
    return out;
}

// The buttons of all slots and previews share an object name, so the slot is told by the slotKey
// property. Null is returned when none matches, and the callers click without checking.
QPushButton* previewButton(Coach& c, const QString& name, const QString& slotKey) {
    QPushButton* found = nullptr;
    for (QPushButton* b : c.window->findChildren<QPushButton*>(name)) {
        // There is no break on purpose: findChildren lists children in order, so a later match
        // overwrites an earlier one.
        if (b->property("slotKey").toString() == slotKey && b->isVisibleTo(c.window.get())) found = b;  // the last preview's
    }
    return found;
}

}  // namespace

// Each test builds its own TestServices, signs in, seeds the store and scripts the replies, and
// only then opens the sheet. The services are declared before the coach or window that uses them,
// so they are destroyed after it. State that changes through the event loop is read behind
// waitUntil, while direct assertions mark what must already hold at that point.
class DietCoachSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstScreen_data() {
        QTest::addColumn<int>("storedKind");  // 0 nothing, 1 recent without a menu, 2 recent with a menu, 3 only old messages
        QTest::addColumn<bool>("generated");
        QTest::addColumn<bool>("menuInput");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("activeMenu");  // 0 none, 1 the input's, 2 the stored one
        QTest::addColumn<QStringList>("texts");
        const QString hello = QStringLiteral("Hello Asha Rao! 👋");
        // The stored menu wins over both inputs: the flag is false and menu 1 is passed in, yet
        // the sheet opens at step 6 with menu 2.
        QTest::newRow("stored with a menu, whatever the inputs") << 2 << false << true << 6 << 2 << QStringList{"Earlier question", "Stored menu"};
        // Restored messages do not bring the quick prompts by themselves. With no stored menu the
        // wizard starts at step 1 even though the flag is true, while the menu passed in, id 1,
        // still becomes the active one.
        QTest::newRow("stored without a menu") << 1 << true << true << 1 << 1 << QStringList{"Earlier question", "Earlier answer"};
        // Step 6 on a fresh conversation needs both the flag and a menu. The next two rows take
        // away one of them each, and both fall back to step 1.
        QTest::newRow("nothing stored, generated, with a menu") << 0 << true << true << 6 << 1 << QStringList{hello, dc::activeMenuText()};
        QTest::newRow("nothing stored, generated, no menu") << 0 << true << false << 1 << 0 << QStringList{hello, dc::step1Question()};
        QTest::newRow("nothing stored, not generated") << 0 << false << true << 1 << 1 << QStringList{hello, dc::step1Question()};
        // Messages past the limit count as nothing stored, so the greeting comes as it does for an
        // empty store.
        QTest::newRow("only messages older than 48 hours") << 3 << false << false << 1 << 0 << QStringList{hello, dc::step1Question()};
    }
    void firstScreen() {
        QFETCH(int, storedKind);
        QFETCH(bool, generated);
        QFETCH(bool, menuInput);
        QFETCH(int, step);
        QFETCH(int, activeMenu);
        QFETCH(QStringList, texts);
        TestServices env;
        env.signInAs(fixtures::patient());
        // Message ages are counted from the driven clock, not from the real time, so an age of one
        // hour is exact whatever day the test runs.
        const QDateTime now = env.clock->current;
        Json conversation = Json::array();
        if (storedKind == 1 || storedKind == 2) {
            conversation.push_back(stored(now.addSecs(-3600), true, "Earlier question"));
            conversation.push_back(storedKind == 2 ? stored(now.addSecs(-3000), false, "Stored menu", menuWithId(2))
                                                   : stored(now.addSecs(-3000), false, "Earlier answer"));
        } else if (storedKind == 3) {
            // Three days is 72 hours, well beyond the 48-hour limit; the exact edge has a test of
            // its own.
            conversation.push_back(stored(now.addDays(-3), true, "Long ago"));
        }
        if (storedKind > 0) keep(env, fixtures::patient(), conversation);
        // Kept as raw text so that the later comparison would catch even a rewrite with the same
        // meaning.
        const QString before = preferences(env).text(keyOf(fixtures::patient())).value_or(QString());

        auto c = openCoach(env, fixtures::dietProfileSummary(), menuInput ? menuWithId(1) : Json(), generated);
        QCOMPARE(c->state().wizardStep(), step);
        // Two in each row: either the two stored messages or the greeting and the message after
        // it.
        QCOMPARE(c->count(), 2);
        // Only the beginnings are compared, since the greeting goes on with lines from the
        // profile.
        for (int i = 0; i < texts.size(); ++i) QVERIFY2(c->state().messages().at(i).text.startsWith(texts.at(i)), qPrintable(c->state().messages().at(i).text));
        QCOMPARE(json::integer(c->state().menu(), "id", 0), activeMenu);
        if (step == 6) {
            QVERIFY(c->find("quickPrompts"));
            QCOMPARE(badges(*c, "breakfast"), QStringList{"Option 1 (Active)"});
        } else {
            QVERIFY(c->button("meals_4"));
        }
        const bool greeted = storedKind == 0 || storedKind == 3;
        if (greeted) {
            // The greeting is stored at once; a restored conversation writes nothing.
            QCOMPARE(int(storedFor(env, fixtures::patient())->size()), 2);
            QVERIFY(c->state().messages().first().text.contains(QStringLiteral("• Profile: 34y Female | Desk Job / Corporate IT (Sedentary)")));
        } else {
            QCOMPARE(preferences(env).text(keyOf(fixtures::patient())).value_or(QString()), before);
        }
        // Opening the sheet hands nothing to the tab, not even when it restored a menu. Only a
        // generation or a swap does.
        QVERIFY(c->handedBack->isEmpty());
    }

    void theWizardGeneratesWithTheChosenAnswers_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("cuisines");
        QTest::addColumn<int>("counter");
        // South Indian is chosen from the start and a tap toggles. Tapping it alone would empty
        // the list, so it stays and the count is 1.
        QTest::newRow("the last cuisine stays") << QStringList{"South Indian"} << "South Indian" << 1;
        // The list goes from South to South and North, then to North alone. Once a second cuisine
        // is there, the first can be removed.
        QTest::newRow("north, then south taken away") << QStringList{"North Indian", "South Indian"} << "North Indian" << 1;
        // The starting cuisine comes first and the two taps are appended in their order. That
        // order shows again in the confirmation text and in the request body.
        QTest::newRow("three in the order chosen") << QStringList{"North Indian", "Chinese / Pan-Asian"}
                                                   << "South Indian, North Indian, Chinese / Pan-Asian" << 3;
    }
    void theWizardGeneratesWithTheChosenAnswers() {
        QFETCH(QStringList, taps);
        QFETCH(QString, cuisines);
        QFETCH(int, counter);
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("POST", kGenerate, FakeReply::json({{"menu", fixtures::dietNextDayMenu()}, {"already_generated_today", false}}));
        auto c = openCoach(env, fixtures::dietProfileSummary(), Json(), false);

        c->button("meals_3")->click();
        // Waits for the step and the question together, so that neither alone lets the test go on
        // too early.
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 2 && c->last() == dc::step2Question(); }));
        // Index 2 is the user's answer: the greeting and the first question are at 0 and 1, and
        // the second question follows at 3.
        QCOMPARE(c->state().messages().at(2).text, QStringLiteral("🍽️ 3 Meals (Breakfast, Lunch, Dinner)"));
        QVERIFY(c->state().messages().at(2).isUser);
        // The options are waited for apart from the message, because the state can have moved on
        // before the widgets for the new step exist.
        QVERIFY(waitUntil([&] { return c->button("confirmCuisines"); }));
        for (const QString& tap : taps) c->button("cuisine_" + tap)->click();
        QCOMPARE(c->window->findChild<QLabel*>("cuisineCounter")->text(), QStringLiteral("%1 selected").arg(counter));
        QCOMPARE(c->button("confirmCuisines")->text(), QStringLiteral("Confirm %1 Cuisines ➔").arg(counter));
        for (const QString& name : cuisines.split(", ")) QVERIFY(c->button("cuisine_" + name)->isChecked());
        c->button("confirmCuisines")->click();
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 3 && c->last().startsWith("Multi-cuisine confirmed!"); }));
        QCOMPARE(c->last(), dc::cuisinesConfirmed(cuisines.split(", ")));
        QVERIFY(waitUntil([&] { return c->button("protein_2"); }));
        // Options are named by their index from zero, so protein_2 is the third one. The summary
        // and the request body carry its label, not the number.
        c->button("protein_2")->click();
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 4 && c->last() == dc::step4Question(); }));
        QVERIFY(waitUntil([&] { return c->button("focus_3"); }));
        c->button("focus_3")->click();
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 5 && c->last().startsWith("Plan setup complete!"); }));
        QCOMPARE(c->last(), QStringLiteral("Plan setup complete!\n• Schedule: 3 Meals\n• Cuisines: %1\n• Protein: Non-Vegetarian (Chicken, Fish, "
                                           "Eggs)\n• Focus: Blood Sugar & BP Balance\n\nTap below to generate your personalized menu. We "
                                           "prepare 2 distinct options behind the scenes, presenting Option 1 first!")
                                .arg(cuisines));
        // Each answer and each question was stored as it came.
        QCOMPARE(int(storedFor(env, fixtures::patient())->size()), c->count());

        QVERIFY(waitUntil([&] { return c->button("generateMenu"); }));
        c->button("generateMenu")->click();
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 6; }));
        const QList<RecordedRequest> sent = env.server.requests("POST", kGenerate);
        // Exactly one request for one click, which also makes first() below the request that this
        // click sent.
        QCOMPARE(sent.size(), 1);
        // The raw body is compared, not parsed JSON, so the order of the fields and the number
        // type of meal_frequency are fixed as well. With the last row the cuisines read "South
        // Indian, North Indian, Chinese / Pan-Asian".
        QCOMPARE(QString::fromUtf8(sent.first().body),
                 QStringLiteral(R"J({"meal_frequency":3,"cuisine_preference":"%1","protein_sources":"Non-Vegetarian (Chicken, Fish, Eggs)",)J"
                                R"J("energy_focus":"Blood Sugar & BP Balance"})J")
                     .arg(cuisines));
        // A successful generation ends the conversation with three messages: the progress text,
        // the menu message and the tips. They are counted from the end because the wizard's
        // answers come before them.
        const QList<DietCoachState::ChatMessage>& m = c->state().messages();
        QCOMPARE(m.at(m.size() - 3).text, dc::generatingText());
        QCOMPARE(m.at(m.size() - 2).text, dc::menuReadyText(false));
        QVERIFY(m.at(m.size() - 2).hasMenu());
        QCOMPARE(m.last().text, dc::menuTipsText());
        QCOMPARE(c->handedBack->size(), 1);
        QCOMPARE(c->handedBack->first().menu, fixtures::dietNextDayMenu());
        // The flag given to the tab is the server's already_generated_today. It is false here
        // although a menu has just been generated.
        QVERIFY(!c->handedBack->first().generated);
        QCOMPARE(int(storedFor(env, fixtures::patient())->size()), c->count());
        QVERIFY(c->find("quickPrompts"));
    }

    // Step 6 in a row means the reply was accepted, step 5 that it counted as a failure and the
    // wizard stayed at its generate step. The last column says how often the tab was given a menu.
    void generationReplies_data() {
        QTest::addColumn<QByteArray>("reply");  // "" an empty 200 reply
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("handedBack");
        QTest::newRow("already generated today") << QByteArray(R"({"menu":{"id":9,"meals":{}},"already_generated_today":true})") << 200 << 6
                                                 << dc::menuTipsText() << 1;
        // A null menu in a well-formed object is accepted: the step moves to 6, but no menu
        // message is added, so the progress text stays last and nothing is handed back.
        QTest::newRow("no menu in the reply") << QByteArray(R"({"menu":null,"already_generated_today":false})") << 200 << 6
                                              << dc::generatingText() << 0;
        QTest::newRow("an empty reply") << QByteArray() << 200 << 5 << dc::generationFailedText() << 0;
        // A reply with status 200 but the wrong shape, here a string for the menu and a list in
        // the next row, ends in the same failure message as a refusal.
        QTest::newRow("a menu that is no map") << QByteArray(R"({"menu":"soon"})") << 200 << 5 << dc::generationFailedText() << 0;
        QTest::newRow("a list for a reply") << QByteArray("[]") << 200 << 5 << dc::generationFailedText() << 0;
        // The server's detail text does not appear: the message is the same fixed one as for the
        // other failures. A failed question to the coach, by contrast, does show the detail.
        QTest::newRow("refused") << QByteArray(R"({"detail":"Daily limit reached"})") << 429 << 5 << dc::generationFailedText() << 0;
    }
    void generationReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, step);
        QFETCH(QString, last);
        QFETCH(int, handedBack);
        TestServices env;
        env.signInAs(fixtures::patient());
        // The row without a body takes its own kind of reply, fixed at 200; the status column is
        // used only by the others.
        env.server.on("POST", kGenerate, reply.isEmpty() ? FakeReply::empty(200) : FakeReply::raw(status, reply));
        auto c = openCoach(env, Json(), Json(), false);
        QVERIFY(toGenerateStep(*c));
        QVERIFY(waitUntil([&] { return c->button("generateMenu"); }));
        c->button("generateMenu")->click();
        // isGenerating() is also false before anything has been sent, so the request count is
        // needed to prove that the request went out.
        QVERIFY(waitUntil([&] { return !c->state().isGenerating() && env.server.count("POST", kGenerate) == 1; }));
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == step && c->last() == last; }));
        QCOMPARE(int(c->handedBack->size()), handedBack);
        // Only the row with the flag set to true and a menu comes here. The same true must reach
        // the tab, the state and the wording of the menu message.
        if (handedBack) {
            QVERIFY(c->handedBack->first().generated);
            QVERIFY(c->state().alreadyGeneratedToday());
            QCOMPARE(c->state().messages().at(c->count() - 2).text, dc::menuReadyText(true));
        }
        if (step == 5) {
            // The choices stand and the button offers the generation again.
            QPushButton* again = c->button("generateMenu");
            QVERIFY(again && again->isEnabled());
            // Four is the answer given in toGenerateStep; a failure must not reset it.
            QCOMPARE(c->state().mealFrequency(), 4);
            // Registering the route again replaces the failing reply, so the next click succeeds.
            env.server.on("POST", kGenerate, FakeReply::json({{"menu", fixtures::dietNextDayMenu()}, {"already_generated_today", false}}));
            again->click();
            QVERIFY(waitUntil([&] { return c->state().wizardStep() == 6; }));
            // The two requests are the failed one and its retry. Equal bodies prove that none of
            // the four answers was lost in between.
            QCOMPARE(env.server.requests("POST", kGenerate).last().body, env.server.requests("POST", kGenerate).first().body);
            // Still one in total: the failed attempt handed nothing back.
            QCOMPARE(c->handedBack->size(), 1);
        }
        // The progress message is stored with the outcome.
        QCOMPARE(int(storedFor(env, fixtures::patient())->size()), c->count());
    }

    void swapsChangeEveryPreviewAndRecipesAskTheCoach() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("POST", kChat, FakeReply::json({{"reply", "Soak the rice for 20 minutes."}}));
        const QDateTime now = env.clock->current;
        Json older = fixtures::dietNextDayMenu();
        // The two menus differ in this one field, which is enough for the comparison below to show
        // that the newest stored menu becomes the active one.
        older["cuisine_summary"] = "Yesterday's";
        keep(env, fixtures::patient(),
             Json::array({stored(now.addSecs(-7200), false, "First menu", older), stored(now.addSecs(-3600), false, "Second menu", fixtures::dietNextDayMenu())}));
        auto c = openCoach(env, Json(), Json(), false);
        QCOMPARE(c->state().menu(), fixtures::dietNextDayMenu());
        QCOMPARE(badges(*c, "lunch"), QStringList({"Option 1 (Active)", "Option 1 (Active)"}));

        // The click goes to the last preview, yet the older one must change too: the chosen option
        // is kept per meal slot in the state, not per preview.
        previewButton(*c, "previewSwap", "lunch")->click();
        QVERIFY(waitUntil([&] { return c->state().activeOption("lunch") == 2; }));
        // The state changes first and the cards are redrawn after it, so the badges get a wait of
        // their own.
        QVERIFY(waitUntil([&] { return badges(*c, "lunch") == QStringList({"Option 2 (Substitute)", "Option 2 (Substitute)"}); }));
        QCOMPARE(c->last(), QStringLiteral("🔄 **Substituted Lunch:**\n• Switched to **Option 2: Two Phulkas, Dal Tadka & Cucumber Raita** "
                                           "(~480 kcal, 20g protein).\n• Balanced for your clinical targets.\n• No regeneration needed — "
                                           "updated instantly!"));
        // The tab had no menu: it gets the restored one with the flag as known, never a forced true.
        QCOMPARE(c->handedBack->size(), 1);
        QCOMPARE(c->handedBack->first().menu, fixtures::dietNextDayMenu());
        QVERIFY(!c->handedBack->first().generated);
        // The button names the option it leads to, so with option 2 shown it offers option 1.
        QCOMPARE(previewButton(*c, "previewSwap", "lunch")->text(), QStringLiteral("Switch to Option 1"));

        // A recipe asks for the dish shown now; menu messages never travel in the conversation.
        previewButton(*c, "previewRecipe", "lunch")->click();
        QVERIFY(waitUntil([&] { return !c->state().isTyping() && env.server.count("POST", kChat) == 1; }));
        QVERIFY(waitUntil([&] { return c->last() == QStringLiteral("Soak the rice for 20 minutes."); }));
        const Json body = env.server.requests("POST", kChat).first().json();
        // Lunch has been swapped, so the question names the dish of option 2. Taking the menu's
        // first option here would ask about the wrong dish.
        QCOMPARE(json::str(body, "message"), QStringLiteral("What is the quick 3-step recipe and ingredients for Two Phulkas, Dal Tadka & Cucumber Raita?"));
        for (const Json& turn : body["chat_history"]) {
            QVERIFY(json::str(turn, "content") != QLatin1String("First menu"));
            QVERIFY(json::str(turn, "content") != QLatin1String("Second menu"));
        }
        // The history sent already includes the question itself as its final turn, besides the
        // separate message field.
        QCOMPARE(json::str(body["chat_history"].back(), "content"), json::str(body, "message"));

        // Twice: option 1 again and a second notice; the same unchanged menu goes back each time.
        previewButton(*c, "previewSwap", "lunch")->click();
        // A second click goes back from 2 to 1, so the swap is a toggle between the two options.
        QVERIFY(waitUntil([&] { return c->state().activeOption("lunch") == 1; }));
        QVERIFY(waitUntil([&] { return badges(*c, "lunch") == QStringList({"Option 1 (Active)", "Option 1 (Active)"}); }));
        QVERIFY(c->last().startsWith(QStringLiteral("🔄 **Substituted Lunch:**\n• Switched to **Option 1: Brown Rice")));
        QCOMPARE(c->handedBack->size(), 2);
        QCOMPARE(c->handedBack->last().menu, fixtures::dietNextDayMenu());
        // The swap is not stored: the next opening shows option 1.
        c.reset();
        // The first sheet is gone before this one opens, so its state can come only from the
        // store.
        auto again = openCoach(env, Json(), Json(), false);
        QCOMPARE(again->state().activeOption("lunch"), 1);
    }

    void aRestoredMenuNeverReplacesTheTabsMenu() {
        TestServices env;
        env.signInAs(fixtures::patient());
        Json older = fixtures::dietNextDayMenu();
        older["cuisine_summary"] = "Yesterday's";
        // Thirty hours is inside the 48-hour limit, so this older menu is restored, while the tab
        // passes in a different one.
        keep(env, fixtures::patient(), Json::array({stored(env.clock->current.addSecs(-30 * 3600), false, "Older menu", older)}));
        auto c = openCoach(env, fixtures::dietProfileSummary(), fixtures::dietNextDayMenu(), true);
        // Inside the sheet the restored menu takes precedence over the tab's own.
        QCOMPARE(c->state().menu(), older);
        previewButton(*c, "previewSwap", "dinner")->click();
        QVERIFY(waitUntil([&] { return c->state().activeOption("dinner") == 2; }));
        // The swap worked in the sheet, but the tab already holds another menu. Handing back the
        // restored one would overwrite it with yesterday's, so the callback must stay silent.
        QVERIFY(c->handedBack->isEmpty());

        // The tab's own menu: handed back with the flag the sheet knows.
        preferences(env).open()->remove(keyOf(fixtures::patient()));
        c.reset();
        // With the entry removed there is nothing to restore, so the sheet works on the tab's menu
        // and a swap may be handed back.
        auto own = openCoach(env, fixtures::dietProfileSummary(), fixtures::dietNextDayMenu(), true);
        previewButton(*own, "previewSwap", "dinner")->click();
        QVERIFY(waitUntil([&] { return own->handedBack->size() == 1; }));
        QCOMPARE(own->handedBack->first().menu, fixtures::dietNextDayMenu());
        QVERIFY(own->handedBack->first().generated);
    }

    void freeQuestionsCarryTheConversation() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("POST", kChat, FakeReply::json({{"reply", "**Yes**, one small cup."}}));
        auto c = openCoach(env, fixtures::dietProfileSummary(), Json(), false);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->sheet->input(); }));
        QCOMPARE(c->sheet->input()->placeholderText(), QStringLiteral("Select options above..."));
        c->button("meals_4")->click();
        QVERIFY(waitUntil([&] { return c->last() == dc::step2Question(); }));

        // Typed at step 2: sent with everything so far, ending with itself; the wizard stays put.
        QTest::keyClicks(c->sheet->input(), QStringLiteral("  Can I have coffee?  "));
        QTest::keyClick(c->sheet->input(), Qt::Key_Return);
        // The count shows that the question was sent and isTyping() that its answer has come in.
        // Either one alone could hold too early.
        QVERIFY(waitUntil([&] { return env.server.count("POST", kChat) == 1 && !c->state().isTyping(); }));
        QCOMPARE(c->sheet->input()->text(), QString());
        const Json body = env.server.requests("POST", kChat).first().json();
        // The spaces around the typed text are cut before it is sent.
        QCOMPARE(json::str(body, "message"), QStringLiteral("Can I have coffee?"));
        const Json& history = body["chat_history"];
        // Five turns: the greeting, the first question, the chosen number of meals, the second
        // question and the one just typed. The roles below follow that order.
        QCOMPARE(int(history.size()), 5);
        const QStringList roles{"assistant", "assistant", "user", "assistant", "user"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(json::str(history[size_t(i)], "role"), roles.at(i));
            QCOMPARE(json::str(history[size_t(i)], "content"), c->state().messages().at(i).text);
        }
        QVERIFY(waitUntil([&] { return c->last() == QStringLiteral("**Yes**, one small cup."); }));
        QCOMPARE(c->state().wizardStep(), 2);
        QVERIFY(c->find("wizardStep2") && c->find("wizardStep2")->isVisible());
        // The answer's markup is the bubble's own bold, over escaped text.
        QLabel* answer = nullptr;
        // The loop has no other purpose than to leave the last label found, which is the newest
        // bubble.
        for (QLabel* l : c->window->findChildren<QLabel*>("bubbleText")) answer = l;
        QVERIFY(answer->text().contains(QStringLiteral("<span style=\"font-weight: 800;\">Yes</span>, one small cup.")));

        // Spaces alone send nothing and stay in the field.
        QTest::keyClicks(c->sheet->input(), QStringLiteral("   "));
        QTest::keyClick(c->sheet->input(), Qt::Key_Return);
        // No request is expected, so there is no event to wait for. The short pause and
        // waitForReplies() give an unwanted one time to show up before the count is checked.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", kChat), 1);
        QCOMPARE(c->sheet->input()->text(), QStringLiteral("   "));

        // An answer without "reply".
        env.server.on("POST", kChat, FakeReply::json(Json::object()));
        c->sheet->input()->setText(QStringLiteral("And tea?"));
        c->button("coachSend")->click();
        // A valid object without the "reply" field is no failure: a fixed sentence is shown, and
        // it is stored like a normal answer.
        QVERIFY(waitUntil([&] { return c->last() == QStringLiteral("Here to help with your meals!"); }));
        QCOMPARE(int(storedFor(env, fixtures::patient())->size()), c->count());
    }

    void aQuestionWhileAnAnswerIsAwaitedIsIgnored() {
        TestServices env;
        env.signInAs(fixtures::patient());
        FakeReply slow = FakeReply::json({{"reply", "Lunch swapped in your plan? Tap Substitute."}});
        // The delay holds the answer back long enough for the clicks below to fall while the coach
        // is still busy.
        slow.delayMs = 300;
        env.server.on("POST", kChat, slow);
        auto c = openCoach(env, Json(), fixtures::dietNextDayMenu(), true);
        QVERIFY(waitUntil([&] { return c->button("quickPrompt_0"); }));
        c->button("quickPrompt_0")->click();
        // Checked without a wait: the busy state must be set within the click itself, or a quick
        // second click could get through.
        QVERIFY(c->state().isTyping());
        QVERIFY(!c->button("coachSend")->isEnabled());
        // Disabling the send button does not cover the other ways to ask. A quick prompt and a
        // recipe button are tried too, and both must be ignored.
        c->button("quickPrompt_5")->click();
        previewButton(*c, "previewRecipe", "breakfast")->click();
        QVERIFY(waitUntil([&] { return !c->state().isTyping(); }));
        // Time for a question that was queued instead of dropped to go out, which would raise the
        // count to two.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", kChat), 1);
        QCOMPARE(json::str(env.server.requests("POST", kChat).first().json(), "message"), QStringLiteral("🔄 Swap Lunch to Option 2"));
        // A swap prompt is a question only: the preview keeps its option.
        QCOMPARE(c->state().activeOption("lunch"), 1);
        QVERIFY(c->button("coachSend")->isEnabled());
    }

    void aFailedQuestionIsShownAsAFailureAndCanBeAskedAgain() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("POST", kChat, FakeReply::json({{"detail", "The coach is resting."}}, 503));
        auto c = openCoach(env, Json(), fixtures::dietNextDayMenu(), true);
        c->sheet->input()->setText(QStringLiteral("Is jaggery fine?"));
        QTest::keyClick(c->sheet->input(), Qt::Key_Return);
        // The isFailure mark, and not the text, is what sets this message apart from an ordinary
        // answer.
        QVERIFY(waitUntil([&] { return !c->state().isTyping() && c->state().messages().last().isFailure; }));
        // A fixed sentence followed by the server's own detail.
        QCOMPARE(c->last(), QStringLiteral("The coach could not answer your question. The coach is resting."));
        QCOMPARE(c->state().messages().at(c->count() - 2).text, QStringLiteral("Is jaggery fine?"));
        QVERIFY(waitUntil([&] { return c->button("askAgain"); }));
        // The retry button sits directly in the failed bubble, so its parent is the widget that
        // carries the kind property.
        QWidget* bubble = c->button("askAgain")->parentWidget();
        QCOMPARE(bubble->property("kind").toString(), QStringLiteral("failure"));
        // Stored: the question, never the notice.
        const Json kept = *storedFor(env, fixtures::patient());
        QCOMPARE(json::str(kept.back(), "text"), QStringLiteral("Is jaggery fine?"));

        env.server.on("POST", kChat, FakeReply::json({{"reply", "In small amounts."}}));
        c->button("askAgain")->click();
        QVERIFY(waitUntil([&] { return c->last() == QStringLiteral("In small amounts."); }));
        const Json body = env.server.requests("POST", kChat).last().json();
        QCOMPARE(json::str(body, "message"), QStringLiteral("Is jaggery fine?"));
        // The notice is on the screen but must not travel to the server, where it would read as
        // something the coach had said.
        for (const Json& turn : body["chat_history"]) QVERIFY(!json::str(turn, "content").startsWith(QStringLiteral("The coach could not answer")));
    }

    void theFortyEightHourCutFollowsTheClock() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("POST", kChat, FakeReply::json({{"reply", "Sure."}}));
        const QDateTime now = env.clock->current;
        // The first message is 47 x 3600 + 59 x 60 = 172740 seconds old, one minute short of 48
        // hours (172800), so it is still restored. The one five hours ahead of the clock is kept
        // as well.
        keep(env, fixtures::patient(),
             Json::array({stored(now.addSecs(-(47 * 3600 + 59 * 60)), true, "Nearly two days ago"), stored(now.addSecs(-3600), false, "An hour ago"),
                          stored(now.addSecs(5 * 3600), false, "Ahead of the clock")}));
        auto c = openCoach(env, Json(), Json(), false);
        QCOMPARE(c->count(), 3);
        QCOMPARE(c->state().wizardStep(), 1);

        // Two minutes on, the first message is 48 hours old: the store drops it, the sheet still shows it.
        env.clock->current = now.addSecs(120);
        // An answer makes the sheet write the conversation, and the cut is made against the clock
        // at that moment. The first message is now 172740 + 120 = 172860 seconds old, 60 past the
        // limit.
        c->state().selectMealFrequency(3);
        QVERIFY(waitUntil([&] { return c->last() == dc::step2Question(); }));
        const Json kept = *storedFor(env, fixtures::patient());
        QCOMPARE(json::str(kept.front(), "text"), QStringLiteral("An hour ago"));
        // The sheet shows five messages, the three restored ones plus the answer and the next
        // question; the store holds four.
        QCOMPARE(int(kept.size()), c->count() - 1);
        QCOMPARE(c->state().messages().first().text, QStringLiteral("Nearly two days ago"));
        c.reset();
        auto again = openCoach(env, Json(), Json(), false);
        QCOMPARE(again->state().messages().first().text, QStringLiteral("An hour ago"));
    }

    void anUnreadableStoreGivesTheGreeting() {
        TestServices env;
        env.signInAs(fixtures::patient());
        // The entry is valid JSON, but its menu_data is a string where a menu belongs. The
        // conversation must be given up without an error, and the greeting then takes its place in
        // the store.
        preferences(env).setText(keyOf(fixtures::patient()), QStringLiteral(R"([{"text":"x","menu_data":"broken"}])"));
        auto c = openCoach(env, Json(), Json(), false);
        // "Hello there!" is the greeting without a name, used because no profile summary was
        // passed in.
        QVERIFY(c->state().messages().first().text.startsWith(QStringLiteral("Hello there!")));
        QCOMPARE(int(storedFor(env, fixtures::patient())->size()), 2);
    }

    void anotherAccountNeverSeesTheConversation() {
        TestServices env;
        env.signInAs(fixtures::patient());
        env.server.on("POST", kChat, FakeReply::json({{"reply", "Noted."}}));
        {
            auto c = openCoach(env, fixtures::dietProfileSummary(), Json(), false);
            c->sheet->input()->setText(QStringLiteral("I am allergic to peanuts"));
            c->button("coachSend")->click();
            // Waiting for the answer ensures that the whole exchange is stored before the block
            // ends and the sheet is closed.
            QVERIFY(waitUntil([&] { return c->last() == QStringLiteral("Noted."); }));
        }
        QVERIFY(storedFor(env, fixtures::patient()));
        // Signed out: the conversation goes with the account.
        QVERIFY(runTask(env.auth().logout()).ok());
        QVERIFY(!preferences(env).text(keyOf(fixtures::patient())));

        env.signInAs(fixtures::dietNewcomer());
        {
            auto c = openCoach(env, Json(), Json(), false);
            // Only the greeting and the first question: nothing of the previous account was
            // restored.
            QCOMPARE(c->count(), 2);
            c->sheet->input()->setText(QStringLiteral("What should I eat?"));
            c->button("coachSend")->click();
            QVERIFY(waitUntil([&] { return c->last() == QStringLiteral("Noted."); }));
            // The raw body is searched, so a leak through the message, the history or some other
            // field would be found.
            QVERIFY(!QString::fromUtf8(env.server.requests("POST", kChat).last().body).contains(QStringLiteral("peanuts")));
        }
        // An expired session keeps its own conversation, which the next account still never reads.
        env.auth().handleSessionExpired();
        QVERIFY(storedFor(env, fixtures::dietNewcomer()));
        // The first account signs in again. Its conversation was removed at logout, and the
        // newcomer's is still in the store, so a greeting proves that neither was read.
        env.signInAs(fixtures::patient());
        auto c = openCoach(env, Json(), Json(), false);
        QCOMPARE(c->count(), 2);
        QVERIFY(c->state().messages().first().text.startsWith(QStringLiteral("Hello there!")));
    }

    void theKeyboardAndTheClosedSheet() {
        TestServices env;
        env.signInAs(fixtures::patient());
        FakeReply slow = FakeReply::json({{"reply", "<img src=x> **Bold** `code`"}});
        // Esc has to be pressed before the answer arrives, and the delay leaves room for that.
        slow.delayMs = 200;
        env.server.on("POST", kChat, slow);
        auto c = openCoach(env, Json(), fixtures::dietNextDayMenu(), true);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->sheet->input(); }));
        QCOMPARE(c->sheet->input()->placeholderText(), QStringLiteral("Ask Diet Coach (substitutions, recipes)..."));
        // The keys go to whatever holds the focus, not to the input directly, so this also proves
        // that a user can type right after opening.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello coach"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return env.server.count("POST", kChat) == 1; }));
        // Esc closes the sheet while the answer is out: the answer is dropped, the question kept.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // From here on the QPointer is null and the first coach's state() must not be used.
        QVERIFY(waitUntil([&] { return c->sheet.isNull(); }));
        // Lets the late answer arrive with its sheet already deleted. It must neither crash nor be
        // added to the stored conversation.
        QVERIFY(env.waitForReplies());
        QTest::qWait(50);
        QCOMPARE(json::str(storedFor(env, fixtures::patient())->back(), "text"), QStringLiteral("Hello coach"));

        env.server.on("POST", kChat, FakeReply::json({{"reply", "<img src=x> **Bold** `code`"}}));
        auto again = openCoach(env, Json(), fixtures::dietNextDayMenu(), true);
        again->sheet->input()->setText(QStringLiteral("<b>mine</b>"));
        QTest::keyClick(again->sheet->input(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return again->last().startsWith(QStringLiteral("<img")); }));
        QStringList shown;
        for (QLabel* l : again->window->findChildren<QLabel*>("bubbleText")) shown << l->text();
        // The list holds the restored bubbles too, so the question is looked for among all of
        // them, while the answer is the last one. Tags typed by the user are shown as plain
        // characters.
        QVERIFY(shown.contains(QStringLiteral("<div style=\"white-space: pre-wrap;\">&lt;b&gt;mine&lt;/b&gt;</div>")));
        // The text is escaped first and its markup turned into spans afterwards: the img tag stays
        // visible as text, the stars become bold and the backticks disappear. The other order
        // would escape the spans as well.
        QVERIFY(shown.last().contains(QStringLiteral("&lt;img src=x&gt; <span style=\"font-weight: 800;\">Bold</span> code")));
    }

    // The wizard by keyboard: a choice moves the focus to the next step's options, Tab reaches the
    // question field and the send button last.
    void theWizardByKeyboard() {
        TestServices env;
        env.signInAs(fixtures::patient());
        auto c = openCoach(env, Json(), Json(), false);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->sheet->input(); }));
        QTest::keyClick(c->sheet->input(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c->button("coachSend"));
        // The sheet opens with the focus in the question field, so the first step's option is
        // focused by hand. From then on each choice must move the focus itself.
        c->button("meals_3")->setFocus();
        // Space is the key that presses a focused QPushButton.
        QTest::keyClick(c->button("meals_3"), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 2; }));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->button("cuisine_South Indian"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c->button("cuisine_North Indian"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The starting cuisine stays first and the one added by keyboard follows, the same order
        // as with clicks.
        QCOMPARE(c->state().selectedCuisines(), QStringList({"South Indian", "North Indian"}));
        c->button("confirmCuisines")->setFocus();
        QTest::keyClick(c->button("confirmCuisines"), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 3; }));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->button("protein_0"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->button("focus_0"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->button("generateMenu"); }));
        // Generated, the focus is back in the question field.
        env.server.on("POST", kGenerate, FakeReply::json({{"menu", fixtures::dietNextDayMenu()}, {"already_generated_today", false}}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return c->state().wizardStep() == 6; }));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == c->sheet->input(); }));
    }

    void theMealPlanTabOpensTheCoachAndTakesItsMenu() {
        TestServices env;
        env.signInAs(fixtures::patient());
        fixtures::scriptDiet(env.server, env.clock->todayIst());
        // Registered after scriptDiet, so this reply is the one in force. With a null menu the tab
        // offers the button that opens the coach.
        env.server.on("GET", "/patient-portal/diet/next-day-menu",
                      FakeReply::json({{"menu", nullptr}, {"already_generated_today", false}, {"profile_summary", fixtures::dietProfileSummary()}}));
        Json fresh = fixtures::dietNextDayMenu();
        // A summary unlike the fixture's, so that seeing it in the tab proves the menu came from
        // this generation.
        fresh["cuisine_summary"] = "Coastal Konkan";
        env.server.on("POST", kGenerate, FakeReply::json({{"menu", fresh}, {"already_generated_today", false}}));
        MealPlanWindow w(env);
        auto* page = w.page;
        QVERIFY(w.loaded());
        MealPlanTab* tab = w.showMealPlan();
        QVERIFY(waitUntil([&] { return tab->findChild<QPushButton*>("planMenuNow"); }));
        tab->findChild<QPushButton*>("planMenuNow")->click();
        AIDietPlannerChatbotSheet* sheet = nullptr;
        // The assignment inside the condition is intended: the sheet opens some time after the
        // click, and the pointer is filled by the first poll that finds it.
        QVERIFY(waitUntil([&] { return (sheet = w.navigator.window()->findChild<AIDietPlannerChatbotSheet*>()); }));
        // The name shows that the tab passed on the profile summary it had loaded.
        QVERIFY(sheet->state().messages().first().text.startsWith(QStringLiteral("Hello Asha Rao!")));
        // This reference belongs to the sheet and is valid only until Esc closes it further down.
        DietCoachState& s = sheet->state();
        s.selectMealFrequency(4);
        QVERIFY(waitUntil([&] { return s.messages().last().text == dc::step2Question(); }));
        s.confirmCuisineSelection();
        QVERIFY(waitUntil([&] { return s.wizardStep() == 3; }));
        s.selectProtein(dc::proteinOptions().at(0));
        QVERIFY(waitUntil([&] { return s.wizardStep() == 4; }));
        s.selectFocus(dc::focusOptions().at(0));
        QVERIFY(waitUntil([&] { return s.messages().last().text.startsWith(QStringLiteral("Plan setup complete!")); }));
        // Called on the state to await the generation and check its result. The tab's label still
        // needs a wait, because it is redrawn separately.
        QVERIFY(runTask(s.generateMenu()).ok());
        QVERIFY(waitUntil([&] {
            auto* summary = tab->findChild<QLabel*>("cuisineSummary");
            return summary && summary->text() == QStringLiteral("Coastal Konkan");
        }));
        QCOMPARE(page->state().nextDayMenu(), fresh);
        // The tab takes the menu from the callback. A third request here would mean that it had
        // loaded the menu again after the generation.
        QCOMPARE(env.server.count("GET", "/patient-portal/diet/next-day-menu"), 2);  // only the start's loads
        QTest::keyClick(sheet->input(), Qt::Key_Escape);
        // The sheet is looked up anew, since the plain pointer from above no longer points to a
        // living object after the close.
        QVERIFY(waitUntil([&] { return !w.navigator.window()->findChild<AIDietPlannerChatbotSheet*>(); }));
        QCOMPARE(page->state().nextDayMenu(), fresh);
    }
};

// Provides main() with a QApplication and runs the private slots; a slot ending in _data feeds its
// namesake once per row. The include below is needed because this Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(DietCoachSheetTest)
#include "diet_coach_sheet_test.moc"
