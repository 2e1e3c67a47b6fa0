// The repertorization panel and the quick repertory screen, driven through their widgets against
// the fake server: author header and sheet, chapter browse with path and filter, search with its
// debounce and chips, the tray's weights, the ranking, the AI opinions and the remedy hand-over.

#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/prescription/presentation/add_medicine_dialog.h"
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "features/repertorization/presentation/repertorization_panel.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "features/repertorization/presentation/repertorization_screen.h"
#include "features/repertorization/presentation/repertory_sheets.h"
#include "features/repertorization/presentation/rubric_list.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QElapsedTimer>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// A child count of 0 makes a leaf that browsing does not open; the path and the remedy count are
// the same for all rubrics, so no test can tell rubrics apart by them.
Json rubric(int id, const char* text, int children = 0) {
    return {{"id", id}, {"full_text", text}, {"path", "HEAD > x"}, {"remedy_count", 12}, {"child_count", children}};
}

// Sets the standing replies for case k1. Calling on() again for the same route replaces its reply,
// which is how a test makes the authors fail after this. The tray's reply stays fixed whatever is
// ticked later, so a count that changes after a tick comes from the client's own state and not
// from reading the tray again.
void serveRepertory(TestServices& env, const Json& tray = Json::array()) {
    env.server.on("GET", "/clinics/c1/rubrics/authors",
                  FakeReply::json(Json::array({{{"id", "ALL"}, {"display_name", "All Classical"}, {"rubrics_count", 54129}},
                                               {{"id", "KENT"}, {"display_name", "J. T. Kent"}, {"badge", "Kent"}, {"rubrics_count", 2500}}})));
    env.server.on("GET", "/clinics/c1/rubrics/chapters", FakeReply::json(Json::array({"MIND", "HEAD"})));
    env.server.on("GET", "/clinics/c1/cases/k1/rubrics", FakeReply::json(tray));
    env.server.on("GET", "/clinics/c1/rubrics/chapters/HEAD/roots",
                  FakeReply::json(Json::array({rubric(1, "HEAD - pain", 2), rubric(2, "HEAD - heat"), rubric(3, "HEAD - heaviness")})));
    env.server.on("GET", "/clinics/c1/rubrics/1/children", FakeReply::json(Json::array({rubric(11, "pain - morning"), rubric(12, "pain - night")})));
    // The accepting reply is an empty object without a rubric in it, so the tray row shown after a
    // tick has to be built from what the client already holds.
    env.server.on("POST", "/clinics/c1/cases/k1/rubrics/*", FakeReply::json(Json::object()));
    env.server.on("PATCH", "/clinics/c1/cases/k1/rubrics/*", FakeReply::json(Json::object()));
    env.server.on("DELETE", "/clinics/c1/cases/k1/rubrics/*", FakeReply::empty());
}

// Every row starts at weight 2, which is the weight the tray test expects to find marked before it
// chooses 3. The rows share one text and differ only in their id.
Json trayOf(std::initializer_list<int> ids) {
    Json rows = Json::array();
    for (int id : ids) rows.push_back({{"rubric", rubric(id, "MIND - fear")}, {"doctor_weight", 2}});
    return rows;
}

// Qt shows a single ampersand in a button's text only when it is doubled, since one alone marks a
// shortcut. "Search && Add Zincum 1M" therefore reads back as "Search & Add Zincum 1M".
QString plainText(const QAbstractButton* button) { return button->text().replace(QStringLiteral("&&"), QStringLiteral("&")); }

// A shown panel of case k1 in a window of its own.
struct PanelHost {
    // Builds the window with the panel as its page and returns once the chapters have arrived, so
    // that a test can clear the request log and count from there. Both lambdas hold this, so a
    // host must stay where it was made. The tray may still be on its way, which is why tests that
    // need its rows or its button wait for them separately.
    explicit PanelHost(TestServices& env) {
        window = std::make_unique<VelmoraApp>(env.services(), [this](ServiceRegistry& r) {
            panel = new RepertorizationPanel(r, "c1", "k1", [this](const Json& remedy) { handed.push_back(remedy); });
            return panel;
        });
        window->resize(1100, 1400);
        window->show();
        // The provider comes from the same registry the panel is given, so its state tells when
        // the panel's chapters are loaded.
        auto& state = env.services().get<RepertorizationProvider>();
        QVERIFY(waitUntil([&] { return !state.chapters().isEmpty(); }));
    }
    // Gives null when the panel has no such child. Tray rows and cards are made anew after a
    // change, so tests look them up again instead of keeping the pointer. label() does not check
    // for null and needs a label that exists.
    template <typename T = QWidget>
    T* find(const char* name) const { return panel->findChild<T*>(QString::fromLatin1(name)); }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }

    // The window owns the page; panel is a plain pointer set while the window is being built, and
    // it is valid only as long as the window lives.
    std::unique_ptr<VelmoraApp> window;
    RepertorizationPanel* panel = nullptr;
    // Remedies given to the panel's callback, in the order they came, so size() tells whether a
    // click handed over something new.
    std::vector<Json> handed;
};

// The targets keep their query and the order of arrival. Comparing the whole list therefore also
// proves that no further request of that method was sent.
QStringList targets(TestServices& env, const QByteArray& method) {
    QStringList out;
    for (const auto& r : env.server.requests()) {
        if (r.method == method) out << QString::fromLatin1(r.target);
    }
    return out;
}

// Opens the author sheet from the header; null when it does not show.
QWidget* openAuthorSheet(PanelHost& host) {
    host.find<QAbstractButton>("changeAuthorButton")->click();
    QWidget* sheet = nullptr;
    // The sheet is sought under the window, because find() covers only the panel's children. It
    // must also be visible before a click on one of its rows can count.
    if (!waitUntil([&] { return (sheet = host.window->findChild<QWidget*>("authorSheet")) && sheet->isVisible(); })) return nullptr;
    return sheet;
}

}  // namespace

class RepertorizationPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithTheCaseTrayAndTheDefaultAuthor() {
        TestServices env;
        serveRepertory(env, trayOf({7, 8}));
        PanelHost host(env);
        // The constructor waited only for the chapters, so the tray's reply needs its own wait.
        QVERIFY(waitUntil([&] { return host.label("trayHeader") == "Case Rubrics (2)"; }));
        QVERIFY(host.find("authorHeader")->isVisible());
        QCOMPARE(host.label("authorName"), QStringLiteral("All Classical"));
        // The served "ALL" entry has no badge, so this text is supplied by the client; the KENT
        // entry brings its own.
        QCOMPARE(host.label("authorBadge"), QStringLiteral("Classical"));
        // "ALL" is never sent.
        QCOMPARE(targets(env, "GET"), QStringList({"/clinics/c1/cases/k1/rubrics", "/clinics/c1/rubrics/authors", "/clinics/c1/rubrics/chapters"}));
        QCOMPARE(host.find<QLineEdit>("searchField")->placeholderText(), QStringLiteral("Search rubrics across All Classical..."));
        // With rubrics in the tray there is something to rank, so the button is open.
        QVERIFY(host.find<ProgressButton>("getRemediesButton")->isEnabled());
    }

    void withoutAuthorsTheHeaderHides() {
        TestServices env;
        serveRepertory(env);
        // Replaces the authors' standing reply. The chapters are still served, and the host's
        // constructor waits for them, so this also shows that failed authors do not hold up the
        // chapters.
        env.server.on("GET", "/clinics/c1/rubrics/authors", FakeReply::json({{"detail", "down"}}, 500));
        PanelHost host(env);
        QVERIFY(!host.find("authorHeader")->isVisible());
        // With no author to name, the hint speaks of chapters instead.
        QCOMPARE(host.find<QLineEdit>("searchField")->placeholderText(), QStringLiteral("Search rubrics across chapters..."));
        // An empty tray: only the AI can be asked.
        QVERIFY(!host.find<ProgressButton>("getRemediesButton")->isEnabled());
        QVERIFY(host.find<ProgressButton>("aiAssistanceButton")->isEnabled());
        QVERIFY(host.label("hintText").startsWith("AI Assistance can use the documented narrative"));
        QCOMPARE(host.label("trayEmpty"), QStringLiteral("No rubrics added yet."));
    }

    void changeAuthorThroughTheSheet() {
        TestServices env;
        serveRepertory(env);
        PanelHost host(env);
        QWidget* sheet = openAuthorSheet(host);
        QVERIFY(sheet);
        // Rows are numbered from 0 in the order of the reply, so row 1 is KENT. In the sheet the
        // badge gives the size, 2500 shortened to 2.5k, while the header's badge later shows the
        // author's own "Kent".
        QCOMPARE(sheet->findChild<QWidget*>("authorRow_1")->findChild<QLabel*>("authorBadge")->text(), QStringLiteral("2.5k Rubrics"));
        // Drops the opening requests, so that what follows counts only what the change of author
        // causes.
        env.server.clearLog();
        QTest::mouseClick(sheet->findChild<QWidget*>("authorRow_1"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return host.label("authorName") == "J. T. Kent"; }));
        // The size covers all methods: a new author reloads the chapters and nothing else, and the
        // tray is not read again.
        QVERIFY(waitUntil([&] { return env.server.requests().size() == 1; }));
        QCOMPARE(targets(env, "GET"), QStringList({"/clinics/c1/rubrics/chapters?author=KENT"}));
        QCOMPARE(host.label("authorBadge"), QStringLiteral("Kent"));
    }

    void escapeClosesTheAuthorSheetWithoutAChange() {
        TestServices env;
        serveRepertory(env);
        PanelHost host(env);
        QWidget* sheet = openAuthorSheet(host);
        QVERIFY(sheet);
        // The key goes to whichever widget has the focus, so Escape reaches the sheet only after
        // the focus has moved into it.
        QVERIFY(waitUntil([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }));
        env.server.clearLog();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The sheet must be gone from the window's children, not merely hidden.
        QVERIFY(waitUntil([&] { return !host.window->findChild<QWidget*>("authorSheet"); }));
        QCOMPARE(host.label("authorName"), QStringLiteral("All Classical"));
        QVERIFY(env.server.requests().isEmpty());
    }

    // Walks one level down and back in a single run, and each step builds on the one before: the
    // filter typed first decides which rubric the later row numbers mean, and the ticks change the
    // tray's count.
    void browseOpensTicksAndWalksBack() {
        TestServices env;
        serveRepertory(env);
        PanelHost host(env);
        auto* list = host.find<RubricListView>("browseList");
        // Choosing a chapter through the picker's sheet.
        host.find<QAbstractButton>("chapterPicker")->click();
        QListView* chapters = nullptr;
        QVERIFY(waitUntil([&] { return (chapters = host.window->findChild<QListView*>("pickerList")) && chapters->isVisible(); }));
        const SheetHeights heights = BottomSheet::of(chapters)->heights();
        QCOMPARE(QList<double>({heights.initial, heights.minimum, heights.maximum}), QList<double>({0.7, 0.4, 0.9}));
        // Lower-case "he" leaves HEAD but not MIND, and Return takes that match. The three rows
        // awaited next are the roots of HEAD.
        QTest::keyClicks(host.window->findChild<QLineEdit*>("pickerSearch"), "he");
        QTest::keyClick(host.window->findChild<QLineEdit*>("pickerSearch"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return list->model()->rowCount() == 3 && list->isVisible(); }));
        auto* picker = host.find<SearchableDropdownField>("chapterPicker");
        QCOMPARE(picker->shownText(), QStringLiteral("HEAD"));
        // The search in the sheet narrows only what the sheet shows; the field keeps both chapters
        // in the order they were served.
        QCOMPARE(picker->options(), QStringList({"MIND", "HEAD"}));
        // At the top of a chapter there is no path to walk back, so the row stays hidden until a
        // rubric is opened.
        QVERIFY(!host.find("breadcrumbRow")->isVisible());
        auto* filter = host.find<QLineEdit>("filterField");
        QCOMPARE(filter->placeholderText(), QStringLiteral("Filter 3 items..."));

        // The filter narrows the level; the count in the hint stays that of the level.
        QTest::keyClicks(filter, "HEAT");
        // Upper-case "HEAT" finds "HEAD - heat" and neither of the others, so case does not
        // matter. There is no wait before this check: the filter works on the rows already loaded,
        // without a request or a pause.
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(filter->placeholderText(), QStringLiteral("Filter 3 items..."));

        // A tick goes to the server first and shows once it accepted.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkboxCenter(0));
        QVERIFY(waitUntil([&] { return host.label("trayHeader") == "Case Rubrics (1)"; }));
        QCOMPARE(targets(env, "POST"), QStringList({"/clinics/c1/cases/k1/rubrics/2"}));
        QVERIFY(list->rubricModel()->isSelected(0));

        // Space ticks the current row off again.
        list->setFocus();
        // Space acts on the current row of the focused list, so both are set first. The filter
        // still holds, and row 0 is again rubric 2.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return host.label("trayHeader") == "Case Rubrics (0)"; }));
        QCOMPARE(targets(env, "DELETE"), QStringList({"/clinics/c1/cases/k1/rubrics/2"}));

        // A row without children does not open; one with children does, and empties the filter.
        filter->clear();
        // With the filter cleared, row 1 of the full level is rubric 2, which has no children.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        // A request that must not come cannot be waited for. The short pause and the wait for open
        // replies give a wrong one time to reach the log before it is counted.
        QTest::qWait(100);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("GET", "/clinics/c1/rubrics/2/children"), 0);
        // "pain" leaves rubric 1 as row 0, the only root with children. The filter must then be
        // emptied on opening: it belonged to the level just left.
        QTest::keyClicks(filter, "pain");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(waitUntil([&] { return host.find("breadcrumbRow")->isVisible(); }));
        QVERIFY(filter->text().isEmpty());
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(host.label("breadcrumbCurrent"), QStringLiteral("HEAD - pain"));

        // After this the log shows that walking back asks the server for the roots again.
        env.server.clearLog();
        host.find<QAbstractButton>("breadcrumb_0")->click();
        QVERIFY(waitUntil([&] { return list->model()->rowCount() == 3; }));
        QVERIFY(!host.find("breadcrumbRow")->isVisible());
        QCOMPARE(targets(env, "GET"), QStringList({"/clinics/c1/rubrics/chapters/HEAD/roots"}));
    }

    void searchWaitsForThePauseAndTheSecondLetter() {
        TestServices env;
        serveRepertory(env);
        env.server.on("GET", "/clinics/c1/rubrics/search", FakeReply::json(Json::array({rubric(5, "HEAD - pain - morning")})));
        PanelHost host(env);
        host.find<QTabWidget>("repertoryTabs")->setCurrentIndex(1);
        auto* field = host.find<QLineEdit>("searchField");
        // Changing to the search tab puts the keyboard in the field without a click.
        QVERIFY(waitUntil([&] { return field->hasFocus(); }));
        env.server.clearLog();

        QTest::keyClicks(field, "h");
        // Waits well past the pause, so the empty log is due to the single letter and not to a
        // search still pending.
        QTest::qWait(RepertorizationPanel::kSearchDebounceMs + 150);
        QCOMPARE(env.server.requests().size(), 0);
        // The timer starts before the keys are sent, so it reads at least the time since the last
        // one. While it is below the pause, a search for "hea" cannot be due yet. On a slow
        // machine the reading may be higher, and then the check is skipped rather than failing by
        // chance.
        QElapsedTimer sinceTyped;
        sinceTyped.start();
        QTest::keyClicks(field, "ea");  // restarts the pause at each key
        QTest::qWait(RepertorizationPanel::kSearchDebounceMs / 2);
        // Only a look made before the pause can have ended proves it was restarted.
        if (sinceTyped.elapsed() < RepertorizationPanel::kSearchDebounceMs) QCOMPARE(env.server.requests().size(), 0);
        // Together the keys so far make "head p", which must be the one search sent; in the query
        // the blank becomes a plus sign.
        QTest::keyClicks(field, "d p");
        QVERIFY(waitUntil([&] { return env.server.requests().size() == 1; }));
        // One request has been seen; another full pause shows that no second one follows it.
        QTest::qWait(RepertorizationPanel::kSearchDebounceMs + 100);
        QVERIFY(env.waitForReplies());
        QCOMPARE(targets(env, "GET"), QStringList({"/clinics/c1/rubrics/search?q=head+p"}));
        QVERIFY(waitUntil([&] { return host.label("searchResultsHeader") == "Found 1 rubrics matching \"head p\""; }));

        // A result row toggles on a click anywhere.
        auto* list = host.find<RubricListView>("searchList");
        // This click in the middle of the row ticks it, whereas the same click in the browse list
        // opens the rubric.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(waitUntil([&] { return host.label("trayHeader") == "Case Rubrics (1)"; }));

        // A chip replaces a pending typed search and runs at once.
        env.server.clearLog();
        // Leaves a search for "head px" waiting, which the chip below has to cancel.
        QTest::keyClicks(field, "x");
        QAbstractButton* chip = nullptr;
        // The chips share one object name, so the wanted one is picked by its text.
        for (auto* c : host.panel->findChildren<QAbstractButton*>("quickChip")) {
            if (plainText(c) == "Stomach pain") chip = c;
        }
        chip->click();
        QVERIFY(waitUntil([&] { return !targets(env, "GET").isEmpty(); }));
        QTest::qWait(RepertorizationPanel::kSearchDebounceMs + 150);  // and the pause of the typed "x" sends nothing
        QVERIFY(env.waitForReplies());
        QCOMPARE(targets(env, "GET"), QStringList({"/clinics/c1/rubrics/search?q=Stomach+pain"}));
        QVERIFY(chip->isChecked());

        // Clearing empties the results at once, without a request.
        env.server.clearLog();
        field->clear();
        // There is no wait before this check or the next: the clearing itself must empty the
        // results, not a reply or the end of the pause.
        QVERIFY(env.server.requests().isEmpty());
        QVERIFY(host.find<QStackedWidget>("searchStack")->currentWidget()->objectName() == "searchIdle");
    }

    void searchWithoutMatches() {
        TestServices env;
        serveRepertory(env);
        env.server.on("GET", "/clinics/c1/rubrics/search", FakeReply::json(Json::array()));
        PanelHost host(env);
        host.find<QTabWidget>("repertoryTabs")->setCurrentIndex(1);
        auto* field = host.find<QLineEdit>("searchField");
        // The blanks around the word are dropped, as the message below quotes "zzq" without them.
        QTest::keyClicks(field, " zzq ");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return host.find<QStackedWidget>("searchStack")->currentWidget()->objectName() == "searchNoMatch"; }));
        QCOMPARE(host.label("noMatchText"), QStringLiteral("No rubrics found for \"zzq\""));
    }

    void aFailedLevelSaysSoAndLoadsAgain() {
        TestServices env;
        serveRepertory(env);
        const QString roots = QStringLiteral("/clinics/c1/rubrics/chapters/HEAD/roots");
        // A queued reply is used up by one request and goes before the standing one. The first
        // request for the roots therefore fails, and the next gets the three rubrics set by
        // serveRepertory.
        env.server.enqueue("GET", roots, FakeReply::json({{"detail", "Repertory offline"}}, 503));
        PanelHost host(env);
        auto* stack = host.find<QStackedWidget>("browseStack");
        host.find<QAbstractButton>("chapterPicker")->click();
        QLineEdit* pickerSearch = nullptr;
        // Keys typed into the picker count only once its sheet is up, so the wait asks for a
        // visible field and not just an existing one.
        QVERIFY(waitUntil([&] { return (pickerSearch = host.window->findChild<QLineEdit*>("pickerSearch")) && pickerSearch->isVisible(); }));
        QTest::keyClicks(pickerSearch, "he");
        QTest::keyClick(pickerSearch, Qt::Key_Return);
        // The reason in place of the level, never "No items.".
        QVERIFY(waitUntil([&] { return stack->currentWidget()->objectName() == "browseError"; }));
        QCOMPARE(host.label("browseErrorText"), QStringLiteral("Repertory offline"));
        // Just one request so far: a failed level is not asked for again until the doctor presses
        // the button.
        QCOMPARE(env.server.count("GET", roots), 1);
        host.find<QAbstractButton>("browseErrorRetry")->click();
        auto* list = host.find<RubricListView>("browseList");
        // The list is itself a page of the stack, so the pointers can be compared directly.
        QVERIFY(waitUntil([&] { return stack->currentWidget() == list; }));
        QCOMPARE(env.server.count("GET", roots), 2);
        QCOMPARE(list->model()->rowCount(), 3);
    }

    void aFailedSearchSaysSoAndSearchesAgain() {
        TestServices env;
        serveRepertory(env);
        const QString path = QStringLiteral("/clinics/c1/rubrics/search");
        // The queued failure answers the first search, and the standing reply below answers the
        // second.
        env.server.enqueue("GET", path, FakeReply::json({{"detail", "Search index rebuilding"}}, 500));
        env.server.on("GET", path, FakeReply::json(Json::array({rubric(5, "HEAD - pain - morning")})));
        PanelHost host(env);
        host.find<QTabWidget>("repertoryTabs")->setCurrentIndex(1);
        auto* field = host.find<QLineEdit>("searchField");
        auto* stack = host.find<QStackedWidget>("searchStack");
        QTest::keyClicks(field, "head pain");
        QTest::keyClick(field, Qt::Key_Return);
        // The reason, never "No rubrics found".
        QVERIFY(waitUntil([&] { return stack->currentWidget()->objectName() == "searchError"; }));
        QCOMPARE(host.label("searchErrorText"), QStringLiteral("Search index rebuilding"));
        host.find<QAbstractButton>("searchErrorRetry")->click();
        QVERIFY(waitUntil([&] { return stack->currentWidget()->objectName() == "searchFound"; }));
        QCOMPARE(host.label("searchResultsHeader"), QStringLiteral("Found 1 rubrics matching \"head pain\""));
        const auto sent = env.server.requests("GET", path);
        QCOMPARE(sent.size(), 2);
        // Searching again must repeat the request exactly, with the same text and nothing added.
        QCOMPARE(sent[1].target, sent[0].target);
        QCOMPARE(sent[1].target, QByteArray("/clinics/c1/rubrics/search?q=head+pain"));
    }

    void trayWeightsAndRemoval() {
        TestServices env;
        serveRepertory(env, trayOf({7}));
        PanelHost host(env);
        QWidget* row = nullptr;
        QVERIFY(waitUntil([&] { return (row = host.find("trayRow_0")) != nullptr; }));
        // The chosen weight is marked by the dynamic property "current"; the tray was served with
        // weight 2.
        QCOMPARE(row->findChild<QAbstractButton*>("weight_2")->property("current").toBool(), true);
        host.window->activateWindow();
        // hasFocus() is true only in the active window, so without this the focus check further
        // down could not hold.
        QVERIFY(QTest::qWaitForWindowActive(host.window.get()));
        // click() does not move the focus by itself. It is set here so that the test can see
        // whether it survives the rebuilding of the row.
        row->findChild<QAbstractButton*>("weight_3")->setFocus();
        row->findChild<QAbstractButton*>("weight_3")->click();
        // The change makes the row anew, so it is looked up on each try, with null allowed for in
        // between. The pointer in row must not be used from here on.
        QVERIFY(waitUntil([&] {
            QWidget* r = host.find("trayRow_0");
            return r && r->findChild<QAbstractButton*>("weight_3") && r->findChild<QAbstractButton*>("weight_3")->property("current").toBool();
        }));
        // The keyboard stays on the weight just chosen, in the row made anew.
        QVERIFY(waitUntil([&] { return host.find("trayRow_0")->findChild<QAbstractButton*>("weight_3")->hasFocus(); }));
        // The rubric's id is in the path and only the new weight is in the body.
        QCOMPARE(env.server.requests("PATCH", "/clinics/c1/cases/k1/rubrics/7").last().body, QByteArray(R"({"doctor_weight":3})"));
        host.find("trayRow_0")->findChild<QAbstractButton*>("removeRubric")->click();
        QVERIFY(waitUntil([&] { return host.label("trayHeader") == "Case Rubrics (0)"; }));
        QCOMPARE(env.server.count("DELETE", "/clinics/c1/cases/k1/rubrics/7"), 1);
    }

    void rankingShowsTheFirstTenInTheServersOrder() {
        TestServices env;
        serveRepertory(env, trayOf({7}));
        Json results = Json::array();
        // Sends 25 results, more than the ten that are shown. Scores fall from 29 to 5, so result
        // 2 has 28, and the cards are numbered from 1 as the results are. Matched rubrics come in
        // both forms the panel reads, as plain text and as an object with "full_text".
        for (int i = 1; i <= 25; ++i) {
            results.push_back({{"remedy", {{"id", "m" + std::to_string(i)}, {"name", "Remedy " + std::to_string(i)}, {"abbreviation", "R" + std::to_string(i)}}},
                               {"score", 30 - i},
                               {"coverage", i == 1 ? 0.666 : 0.3},
                               {"matched_rubrics", Json::array({"HEAD - pain", {{"full_text", "MIND - fear"}}})}});
        }
        // Only the first result has stock data; the second must then show no badge at all.
        results[0]["stock_status"] = "low_stock";
        results[0]["stock_quantity"] = 3;
        env.server.on("POST", "/clinics/c1/cases/k1/repertorize", FakeReply::json({{"results", results}, {"disclaimer", "Doctor decides."}}));
        PanelHost host(env);
        QVERIFY(waitUntil([&] { return host.find<ProgressButton>("getRemediesButton")->isEnabled(); }));
        host.find<ProgressButton>("getRemediesButton")->click();
        QVERIFY(waitUntil([&] { return host.find("remedyCard_1") != nullptr; }));
        // The request has no body: the ranking rests on the tray the server holds for the case.
        QCOMPARE(env.server.requests("POST", "/clinics/c1/cases/k1/repertorize").last().body, QByteArray());
        QVERIFY(host.find("remedyCard_10"));
        QVERIFY(!host.find("remedyCard_11"));
        QCOMPARE(host.find("remedyCard_1")->findChild<QLabel*>("coverageText")->text(), QStringLiteral("67%"));
        QCOMPARE(host.find("remedyCard_1")->findChild<QLabel*>("stockBadge")->text(), QStringLiteral("⚠ Low Stock (3 left)"));
        QVERIFY(!host.find("remedyCard_2")->findChild<QLabel*>("stockBadge"));
        QCOMPARE(host.find("remedyCard_2")->findChild<QLabel*>("remedyScore")->text(), QStringLiteral("28"));
        QCOMPARE(host.label("rankingDisclaimerText"), QStringLiteral("Doctor decides."));

        // Open a card, hand its remedy over, then close it by a second click.
        QTest::mouseClick(host.find("remedyCard_2"), Qt::LeftButton, {}, QPoint(10, 10));
        QAbstractButton* add = nullptr;
        // Opening may replace the card, so it is looked up again on each try, and the add button
        // exists only while the card is open.
        QVERIFY(waitUntil([&] { return host.find("remedyCard_2") && (add = host.find("remedyCard_2")->findChild<QAbstractButton*>("addRankedRemedy")); }));
        QCOMPARE(plainText(add), QStringLiteral("Add R2 to Prescription"));
        QCOMPARE(host.find("remedyCard_2")->findChildren<QLabel*>("matchedRubric").size(), 2);
        QCOMPARE(host.find("remedyCard_2")->findChildren<QLabel*>("matchedRubric").last()->text(), QStringLiteral("MIND - fear"));
        add->click();
        QCOMPARE(host.handed.size(), 1u);
        // The callback gets just the remedy object of the result, without its score, coverage or
        // matches.
        QCOMPARE(host.handed[0].dump(), Json({{"id", "m2"}, {"name", "Remedy 2"}, {"abbreviation", "R2"}}).dump());
        // A ranked remedy is handed over silently; the AI test below expects a message only where
        // a remedy had to be looked up first.
        QVERIFY(!MessageBar::current(host.panel));
        QTest::mouseClick(host.find("remedyCard_2"), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(waitUntil([&] { return host.find("remedyCard_2") && !host.find("remedyCard_2")->findChild<QAbstractButton*>("addRankedRemedy"); }));

        // A change of the tray drops the ranking at once.
        host.find("trayRow_0")->findChild<QAbstractButton*>("weight_1")->click();
        QVERIFY(waitUntil([&] { return !host.find("rankingView"); }));
    }

    // The three opinions take the three ways of a hand-over: known with an id, known without one,
    // and unknown. The name lookup is made to fail for all, so the last two have to go through the
    // search.
    void aiOpinionsAndTheirHandOver() {
        TestServices env;
        serveRepertory(env);
        env.server.on("POST", "/clinics/c1/cases/k1/ai-analysis",
                      FakeReply::json({{"ai_summary", "The AI service is unavailable right now."},
                                       {"cached", true},
                                       {"ai_opinions", Json::array({{{"remedy_name", "Sulphur 200C"}, {"in_our_database", true}, {"remedy_id", "s1"},
                                                                     {"is_best", true}, {"potency", "200C"}},
                                                                    {{"remedy_name", "Nux vomica 30 C twice daily"}, {"in_our_database", true}, {"dosage", "4 pills"}},
                                                                    {{"remedy_name", "Zincum 1M"}}})}}));
        env.server.on("GET", "/clinics/c1/remedies/resolve", FakeReply::json({{"detail", "Not found"}}, 404));
        env.server.on("GET", "/clinics/c1/remedies/search", [](const RecordedRequest& r) {
            // Answers only the name with its potency cut off. Any other query gets an empty list,
            // so a search with the full wording would end without an id and fail the check on n1.
            if (r.target.endsWith("?q=Nux+vomica")) return FakeReply::json(Json::array({{{"id", "n1"}, {"name", "Nux vomica"}, {"abbreviation", "Nux-v."}}}));
            return FakeReply::json(Json::array());
        });
        env.clock->current = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        PanelHost host(env);
        host.find<ProgressButton>("aiAssistanceButton")->click();
        QVERIFY(waitUntil([&] { return host.find("aiView") != nullptr; }));
        QVERIFY(host.find("aiSummary")->property("warning").toBool());
        QVERIFY(host.find("aiCachedBadge"));
        QVERIFY(host.find("aiOpinion_0")->findChild<QLabel*>("aiBestBadge"));

        // Known with an id: handed over at once, without a message.
        host.find("aiOpinion_0")->findChild<QAbstractButton*>("aiAddButton")->click();
        // There is no wait, so the hand-over happens within the click. Fields the opinion lacks
        // are still there: the abbreviation as an empty text, dosage, frequency and duration as
        // null.
        QCOMPARE(host.handed.back().dump(),
                 Json({{"id", "s1"}, {"name", "Sulphur 200C"}, {"abbreviation", ""}, {"potency", "200C"}, {"dosage", nullptr}, {"frequency", nullptr},
                       {"duration", nullptr}})
                     .dump());
        // Known without an id: resolved, then found by the name without its potency.
        host.find("aiOpinion_1")->findChild<QAbstractButton*>("aiAddButton")->click();
        // Two requests lie in between. The lookup asks for "Nux vomica 30 C twice daily" and gets
        // a 404, then the search asks for "Nux vomica" and finds n1.
        QVERIFY(waitUntil([&] { return host.handed.size() == 2; }));
        QCOMPARE(json::str(host.handed.back(), "id"), QStringLiteral("n1"));
        // The dosage is from the opinion and the id from the search, so the two are merged before
        // the hand-over.
        QCOMPARE(json::str(host.handed.back(), "dosage"), QStringLiteral("4 pills"));
        QCOMPARE(MessageBar::current(host.panel)->text(), QStringLiteral("Added Nux vomica to prescription"));
        QVERIFY(env.server.requests("GET", "/clinics/c1/remedies/resolve").first().target.endsWith("?name=Nux+vomica+30+C+twice+daily"));
        // Unknown everywhere: handed over without an id, for the remedy search under its name.
        auto* unknown = host.find("aiOpinion_2")->findChild<QAbstractButton*>("aiAddButton");
        QCOMPARE(plainText(unknown), QStringLiteral("Search & Add Zincum 1M"));
        unknown->click();
        QVERIFY(waitUntil([&] { return host.handed.size() == 3; }));
        QCOMPARE(json::str(host.handed.back(), "id"), QString());
        // The handed name has lost its potency so that the remedy search can use it, while the
        // button and the message keep "Zincum 1M" as the AI wrote it.
        QCOMPARE(json::str(host.handed.back(), "name"), QStringLiteral("Zincum"));
        QCOMPARE(json::str(host.handed.back(), "abbreviation"), QString());
        QCOMPARE(MessageBar::current(host.panel)->text(), QStringLiteral("Zincum 1M was not found by its name: pick it in the remedy search."));

        // Asking again shows the held analysis without a request.
        const int before = env.server.count("POST", "/clinics/c1/cases/k1/ai-analysis");
        host.find<ProgressButton>("aiAssistanceButton")->click();
        // Gives a wrong second request time to reach the log before the count is compared.
        QTest::qWait(100);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", "/clinics/c1/cases/k1/ai-analysis"), before);
    }

    // The fallback search takes only the remedy named, by name or abbreviation, whatever the case
    // and the blanks; a search that finds only other remedies hands the name over for the doctor
    // to pick, never the first hit.
    void aiRemedyFallsBackOnlyToItsOwnName_data() {
        QTest::addColumn<QString>("aiName");
        QTest::addColumn<QByteArray>("found");  // the search's reply; empty: the search fails
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        const QByteArray hepar = R"({"id": "h1", "name": "Hepar sulphuris", "abbreviation": "Hep."})";
        const QByteArray sulphur = R"({"id": "s1", "name": "Sulphur", "abbreviation": "Sulph."})";
        // "Sulphur 200C" is searched as "Sulphur". The first hit, "Hepar sulphuris", contains that
        // word, so a match on part of the name would take h1; only the full name leads to s1.
        QTest::newRow("near miss first, the remedy second") << "Sulphur 200C" << "[" + hepar + "," + sulphur + "]" << "s1" << "Sulphur";
        QTest::newRow("only a near miss") << "Sulphur 200C" << "[" + hepar + "]" << "" << "Sulphur";
        // Capitals and the double blank are evened out before comparing. The name handed over is
        // the server's "Nux vomica", not the AI's spelling, and the hit may lack an abbreviation.
        QTest::newRow("other case and blanks") << "NUX  VOMICA 30C" << QByteArray(R"([{"id": "n1", "name": "Nux vomica"}])") << "n1"
                                               << "Nux vomica";
        // "Sulph. 1M" without its potency equals the abbreviation, dot included, and the remedy is
        // handed over under its full name.
        QTest::newRow("by abbreviation") << "Sulph. 1M" << "[" + hepar + "," + sulphur + "]" << "s1" << "Sulphur";
        QTest::newRow("nothing found") << "Zincum 1M" << QByteArray("[]") << "" << "Zincum";
        // A failed search ends like one without hits: the bare name goes to the doctor, and the
        // click is not lost.
        QTest::newRow("search failed") << "Zincum 1M" << QByteArray() << "" << "Zincum";
    }
    void aiRemedyFallsBackOnlyToItsOwnName() {
        QFETCH(QString, aiName);
        QFETCH(QByteArray, found);
        QFETCH(QString, id);
        QFETCH(QString, name);
        TestServices env;
        serveRepertory(env);
        env.server.on("POST", "/clinics/c1/cases/k1/ai-analysis",
                      FakeReply::json({{"ai_summary", "Summary"},
                                       {"ai_opinions", Json::array({{{"remedy_name", json::toStd(aiName)}, {"potency", "200C"}}})}}));
        env.server.on("GET", "/clinics/c1/remedies/resolve", FakeReply::json({{"detail", "Not found"}}, 404));
        // Empty bytes stand for a failed search. The text "[]" is not empty and goes out as a good
        // reply with no hits.
        env.server.on("GET", "/clinics/c1/remedies/search",
                      found.isEmpty() ? FakeReply::json({{"detail", "Search down"}}, 500) : FakeReply::raw(200, found));
        PanelHost host(env);
        host.find<ProgressButton>("aiAssistanceButton")->click();
        QVERIFY(waitUntil([&] { return host.find("aiOpinion_0") != nullptr; }));
        host.find("aiOpinion_0")->findChild<QAbstractButton*>("aiAddButton")->click();
        QVERIFY(waitUntil([&] { return host.handed.size() == 1; }));
        // An expected empty id covers the rows where no remedy matched.
        QCOMPARE(json::str(host.handed.front(), "id"), id);
        QCOMPARE(json::str(host.handed.front(), "name"), name);
        // The potency is the opinion's own field, not the one cut from the name: "Zincum 1M" is
        // still handed over with 200C.
        QCOMPARE(json::str(host.handed.front(), "potency"), QStringLiteral("200C"));
        // "Added" may appear only when an id was found; otherwise the message must be another one,
        // as nothing was matched.
        QCOMPARE(MessageBar::current(host.panel)->text().startsWith(QStringLiteral("Added ")), !id.isEmpty());
    }

    void busyButtons() {
        TestServices env;
        serveRepertory(env, trayOf({7}));
        FakeReply slow = FakeReply::json({{"results", Json::array()}});
        // The delay keeps the request open long enough to see the busy text and the locked buttons
        // before the reply ends that state.
        slow.delayMs = 400;
        env.server.on("POST", "/clinics/c1/cases/k1/repertorize", slow);
        PanelHost host(env);
        auto* remedies = host.find<ProgressButton>("getRemediesButton");
        // The button opens only after the tray has arrived, and a click on a disabled button does
        // nothing.
        QVERIFY(waitUntil([&] { return remedies->isEnabled(); }));
        remedies->click();
        QVERIFY(waitUntil([&] { return remedies->shownText() == "Searching..."; }));
        // While the ranking runs, neither way of asking the AI is open.
        QVERIFY(!host.find<ProgressButton>("aiAssistanceButton")->isEnabled());
        QVERIFY(!host.find<QAbstractButton>("reanalyzeButton")->isEnabled());
        QVERIFY(waitUntil([&] { return host.find("noResults") != nullptr; }));
        QCOMPARE(host.label("noResults"), QStringLiteral("No results. Try adding more rubrics."));
    }

    void shownTexts_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("badge");
        QTest::newRow("in stock") << QByteArray(R"({"stock_status":"in_stock","stock_quantity":24})") << "✅ In Stock (24)";
        // Without a quantity the brackets are left out altogether; no zero is made up for it.
        QTest::newRow("low, no count") << QByteArray(R"({"stock_status":"low_stock"})") << "⚠ Low Stock";
        // Here the quantity is given as 0 but is not shown, since the text already says it.
        QTest::newRow("out") << QByteArray(R"({"stock_status":"out_of_stock","stock_quantity":0})") << "❌ Out of Stock";
        QTest::newRow("not tracked") << QByteArray(R"({"stock_status":"not_tracked"})") << "📦 Not in inventory";
        // An entry without a status gives an empty text.
        QTest::newRow("none") << QByteArray(R"({})") << "";
    }
    void shownTexts() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, badge);
        // The function is static and works on the entry alone, so no panel or server is needed.
        QCOMPARE(RepertorizationPanel::stockBadgeText(Json::parse(entry.toStdString())), badge);
    }

    void coverageAndPotency() {
        // Together the four checks fix two limits, each belonging to the band above it: 0.8 counts
        // with 1.0, 0.79 with 0.5, and 0.49 falls below.
        QCOMPARE(RepertorizationPanel::coverageColor(0.8), RepertorizationPanel::coverageColor(1.0));
        QCOMPARE(RepertorizationPanel::coverageColor(0.79), RepertorizationPanel::coverageColor(0.5));
        QVERIFY(RepertorizationPanel::coverageColor(0.49) != RepertorizationPanel::coverageColor(0.5));
        QVERIFY(RepertorizationPanel::coverageColor(0.79) != RepertorizationPanel::coverageColor(0.8));
        // 66.6 percent is rounded, not cut off.
        QCOMPARE(RepertorizationPanel::coverageText(0.666), QStringLiteral("67%"));
        QCOMPARE(RepertorizationPanel::withoutPotency("Sulphur 200C"), QStringLiteral("Sulphur"));
        // The cut goes from the potency to the end, so "twice daily" goes too, and a blank between
        // the number and its letter is allowed.
        QCOMPARE(RepertorizationPanel::withoutPotency("Nux vomica 30 C twice daily"), QStringLiteral("Nux vomica"));
        QCOMPARE(RepertorizationPanel::withoutPotency("Calc carb 1M"), QStringLiteral("Calc carb"));
        // A text that is nothing but a potency is kept whole, since cutting it would leave no name
        // to search for.
        QCOMPARE(RepertorizationPanel::withoutPotency("30C"), QStringLiteral("30C"));
        QCOMPARE(RepertorizationPanel::withoutPotency("Pulsatilla"), QStringLiteral("Pulsatilla"));
    }

    void quickRepertoryPrescribesOnThePseudoCase() {
        TestServices env;
        serveRepertory(env);
        // serveRepertory knows only case k1, so the tray and the ranking of this case id need
        // their own replies. Authors and chapters do not depend on the case and are shared.
        env.server.on("GET", "/clinics/c1/cases/quick_repertory/rubrics", FakeReply::json(trayOf({7})));
        env.server.on("POST", "/clinics/c1/cases/quick_repertory/repertorize",
                      FakeReply::json({{"results", Json::array({{{"remedy", {{"id", "m1"}, {"name", "Sepia"}, {"abbreviation", "Sep."}}}, {"score", 9}, {"coverage", 1}}})}}));
        RepertorizationScreen* screen = nullptr;
        // The builder stores the page in screen as it returns it; the window owns it from then on.
        VelmoraApp window(env.services(), [&](ServiceRegistry& r) { return screen = new RepertorizationScreen(r, "c1"); });
        window.resize(1100, 1400);
        window.show();
        QCOMPARE(screen->findChild<NarrativeNotesForm*>()->caseId(), QStringLiteral("quick_repertory"));
        // Tab 1 holds the repertorization panel, and tab 2, used at the end, the button that opens
        // the editor without a remedy.
        screen->findChild<QTabBar*>("quickRepertoryTabs")->setCurrentIndex(1);
        auto* remedies = screen->findChild<ProgressButton*>("getRemediesButton");
        QVERIFY(waitUntil([&] { return remedies->isEnabled(); }));
        remedies->click();
        QVERIFY(waitUntil([&] { return screen->findChild<QWidget*>("remedyCard_1") != nullptr; }));
        QTest::mouseClick(screen->findChild<QWidget*>("remedyCard_1"), Qt::LeftButton, {}, QPoint(10, 10));
        QAbstractButton* add = nullptr;
        QVERIFY(waitUntil([&] { return (add = screen->findChild<QAbstractButton*>("addRankedRemedy")) != nullptr; }));
        add->click();
        PrescriptionScreen* editor = nullptr;
        // The hand-over is proven by the navigator's current page: the cast gives null until the
        // prescription editor is on top.
        QVERIFY(waitUntil([&] { return (editor = qobject_cast<PrescriptionScreen*>(window.navigator().currentPage())) != nullptr; }));
        QCOMPARE(editor->caseId(), QStringLiteral("quick_repertory"));
        QCOMPARE(editor->title(), QStringLiteral("Repertorization & Case Taking"));
        QCOMPARE(json::str(*editor->initialRemedy(), "name"), QStringLiteral("Sepia"));
        // The editor asks at once how to dose the handed-over remedy.
        QVERIFY(waitUntil([&] { return editor->findChild<AddMedicineDialog*>() != nullptr; }));
        // The dialog is turned down first, so that it is closed before its editor leaves the
        // screen.
        editor->findChild<AddMedicineDialog*>()->reject();
        window.navigator().pop();
        // Going back must show the very same screen object, which the steps below go on using.
        QVERIFY(waitUntil([&] { return window.navigator().currentPage() == screen; }));

        screen->findChild<QTabBar*>("quickRepertoryTabs")->setCurrentIndex(2);
        screen->findChild<QAbstractButton*>("openPrescriptionEditor")->click();
        // Assigns editor anew, as the page it pointed to was popped above; from here it is the
        // second editor.
        QVERIFY(waitUntil([&] { return (editor = qobject_cast<PrescriptionScreen*>(window.navigator().currentPage())) != nullptr; }));
        // Opened by the button and not from a card, the editor starts with no remedy, so the one
        // handed over before must not linger.
        QVERIFY(!editor->initialRemedy());
        // Shows that the tray was read under the screen's own case id; how often does not matter
        // here.
        QVERIFY(env.server.count("GET", "/clinics/c1/cases/quick_repertory/rubrics") >= 1);
    }
};

QTEST_MAIN(RepertorizationPanelTest)
#include "repertorization_panel_test.moc"
