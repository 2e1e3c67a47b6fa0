// Scenes of the repertorization: the quick repertory with its panel browsing a chapter, searching,
// with a filled tray and a ranking, and with the AI opinions.

#include "core/widgets/progress_button.h"
#include "features/repertorization/presentation/repertorization_panel.h"
#include "features/repertorization/presentation/repertorization_screen.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "scenes.h"
#include "support/async_test.h"
#include "support/repertory_fixtures.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

namespace {

// The fixture repertory as the local platform serves it, with a tray of three rubrics.
void repertory(TestServices& env) {
    // The member holds two roles in clinic c1, written as one comma-separated string. The same
    // clinic id stands in the routes below and in the RepertorizationScreen constructor calls, so
    // a change here has to be made in all of them.
    env.signInAs({{"id", "u1"}, {"full_name", "Ananya Sharma"}, {"system_role", "clinic_user"}, {"clinic_roles", {{"c1", "owner,doctor"}}}});
    // Reads the author filter of a request; queryItemValue gives an empty string when the query
    // has none. The handlers below capture this lambda by value because they run after repertory()
    // has returned, when its locals are gone.
    const auto author = [](const RecordedRequest& r) { return r.query.queryItemValue(QStringLiteral("author")); };
    env.server.on("GET", "/clinics/c1/rubrics/authors", FakeReply::json(fixtures::repertoryAuthors()));
    // Chapters, chapter roots and search are computed per request since their content depends on
    // the chosen author. The author list and the tray routes do not, so they get fixed replies.
    env.server.on("GET", "/clinics/c1/rubrics/chapters", [author](const RecordedRequest& r) {
        Json names = Json::array();
        for (const QString& name : fixtures::repertoryChapters(author(r))) names.push_back(json::toStd(name));
        return FakeReply::json(names);
    });
    // The chapter is taken as the second segment from the end: in a path ending in
    // chapters/HEAD/x, section -1 is x and section -2 is HEAD. The route therefore has to carry
    // one more segment after the chapter name.
    env.server.on("GET", "/clinics/c1/rubrics/chapters/*", [author](const RecordedRequest& r) {
        return FakeReply::json(fixtures::chapterRoots(r.path.section(QLatin1Char('/'), -2, -2), author(r)));
    });
    env.server.on("GET", "/clinics/c1/rubrics/search", [author](const RecordedRequest& r) {
        // Cuts the raw search text out of the undecoded target: from behind the first "q=" up to
        // the next '&'. A target ending in search?q=head+pain&author=x gives head+pain.
        QByteArray q = r.target.mid(r.target.indexOf("q=") + 2).split('&').first();
        // Form encoding writes a space as '+', which fromPercentEncoding leaves alone, so it is
        // replaced here. This has to come before the decoding: a real plus sign arrives as %2B and
        // would otherwise become a space too.
        q.replace('+', ' ');
        return FakeReply::json(fixtures::searchRubrics(QUrl::fromPercentEncoding(q), author(r)));
    });
    // One list feeds the tray rows, the ranking and the AI analysis, so that the three replies
    // agree on rubrics and weights. Change the tray here rather than in a single reply.
    const std::vector<std::pair<Json, int>> tray = {{fixtures::findRubric("30101"), 3},
                                                    {fixtures::findRubric("10102"), 2},
                                                    {fixtures::findRubric("50103"), 1}};
    Json rows = Json::array();
    // Each row nests the whole rubric beside its weight; the first one carries rubric 30101 with
    // doctor_weight 3.
    for (const auto& [rubric, weight] : tray) rows.push_back({{"rubric", rubric}, {"doctor_weight", weight}});
    env.server.on("GET", "/clinics/c1/cases/quick_repertory/rubrics", FakeReply::json(rows));
    env.server.on("POST", "/clinics/c1/cases/quick_repertory/repertorize", FakeReply::json(fixtures::rankTray(tray)));
    env.server.on("POST", "/clinics/c1/cases/quick_repertory/ai-analysis", FakeReply::json(fixtures::aiAnalysis(tray)));
}

// Builds the screen for clinic c1 and switches it to its second tab, index 1, where the rubrics
// page is. The screen is created without a parent, so whoever receives the pointer takes it over.
RepertorizationScreen* onRubricsTab(TestServices& env) {
    auto* screen = new RepertorizationScreen(env.services(), QStringLiteral("c1"));
    screen->findChild<QTabBar*>(QStringLiteral("quickRepertoryTabs"))->setCurrentIndex(1);
    return screen;
}

// Scrolls the rubrics page so that the named widget stands at its top.
void scrollTo(QWidget* screen, const char* name) {
    auto* page = screen->findChild<QScrollArea*>(QStringLiteral("rubricsPage"));
    QWidget* target = screen->findChild<QWidget*>(QString::fromLatin1(name));
    // With either widget absent the page keeps its scroll position and the scene goes on.
    if (!page || !target) return;
    // The position is measured in the coordinates of the scrolled content, so it does not depend
    // on how far the page is scrolled already. A widget at y = 800 gives 788, which leaves 12
    // pixels of air above it; the scroll bar clamps values outside its range. The target must lie
    // inside the page's content widget, as mapTo needs an ancestor.
    page->verticalScrollBar()->setValue(target->mapTo(page->widget(), QPoint(0, 0)).y() - 12);
}

// The maximum follows from the height of the content at the moment of the call. Content that
// arrives later would lie below the view, so callers wait for it first.
void scrollToBottom(QWidget* screen) {
    auto* page = screen->findChild<QScrollArea*>(QStringLiteral("rubricsPage"));
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
}

// Opens the search tab and types "head pain", as a user would, and lets the search run.
void searchHeadPain(QWidget* screen) {
    // The search page has to be the current one before the keys are sent, so that the field is
    // visible when it receives them.
    screen->findChild<QTabWidget*>(QStringLiteral("repertoryTabs"))->setCurrentIndex(1);
    // Sends a key press and release for each character, so the field's text changes step by step
    // and its signals fire as they do for real typing.
    QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("searchField")), QStringLiteral("head pain"));
    // qWait keeps the event loop running, so timers and replies are handled during these 600 ms; a
    // plain sleep would hold them back.
    QTest::qWait(600);
}

}  // namespace

VELMORA_SCENE(.name = "repertory_browse",
              .description = "Quick repertory: the panel browsing the HEAD chapter",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      // The chapter is chosen through the provider instead of by clicks. It comes
                      // from the same services object the screen was built with, so the screen and
                      // this call share one state.
                      runTask(env.services().get<RepertorizationProvider>().selectChapter("c1", "HEAD"));
                      Q_UNUSED(screen);
                  });

VELMORA_SCENE(.name = "repertory_search",
              .description = "Quick repertory: rubric search results with the quick chips",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      searchHeadPain(screen);
                  });

VELMORA_SCENE(.name = "repertory_browse_failed",
              .description = "Quick repertory: a chapter whose rubrics could not be loaded, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      // The full set of replies goes in first, so that authors, chapter names and
                      // the tray still answer and the failure is confined to the rubrics of a
                      // chapter.
                      repertory(env);
                      // Uses the same method and pattern as the route in repertory(). The scene
                      // relies on this later registration being the one that answers, so the order
                      // of the two statements matters.
                      env.server.on("GET", "/clinics/c1/rubrics/chapters/*", FakeReply::json({{"detail", "Repertory offline"}}, 503));
                  },
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      // The same selection as in the browsing scene; the different picture comes
                      // from the 503 reply alone.
                      runTask(env.services().get<RepertorizationProvider>().selectChapter("c1", "HEAD"));
                      Q_UNUSED(screen);
                  });

VELMORA_SCENE(.name = "repertory_search_failed",
              .description = "Quick repertory: a rubric search that failed, with \"Try Again\"",
              .prepare =
                  [](TestServices& env) {
                      // As in the failed chapter scene, the working replies come first and one
                      // route is then registered again, here the search.
                      repertory(env);
                      env.server.on("GET", "/clinics/c1/rubrics/search", FakeReply::json({{"detail", "Search index rebuilding"}}, 500));
                  },
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Types the same words as the successful search scene, so the two pictures
                      // differ by the server's reply and not by the input.
                      searchHeadPain(screen);
                  });

VELMORA_SCENE(.name = "repertory_ranking",
              .description = "Quick repertory: a filled tray and the remedy ranking, first card open",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // click() emits the button's signal at once, but the ranking comes from a
                      // request, so the cards can be looked up only after the wait that follows.
                      screen->findChild<ProgressButton*>(QStringLiteral("getRemediesButton"))->click();
                      QTest::qWait(400);
                      // The card exists only when a ranking has been shown. Without it the click
                      // is skipped and the scene still ends at the tray.
                      if (auto* card = screen->findChild<QWidget*>(QStringLiteral("remedyCard_1"))) {
                          // Clicks near the card's top left corner. Without a position QTest would
                          // aim at the centre of the widget.
                          QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
                      }
                      QTest::qWait(300);
                      // Scrolling comes last, because opening a card can change the height of the
                      // page and with it the positions that scrollTo measures.
                      scrollTo(screen, "caseTray");
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "repertory_ai",
              .description = "Quick repertory: the AI opinions of the case",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Starts the request that the ai-analysis reply from repertory() answers; it
                      // was made from the same three tray rubrics as the ranking.
                      screen->findChild<ProgressButton*>(QStringLiteral("aiAssistanceButton"))->click();
                      QTest::qWait(500);
                      // Runs after the wait so that the scroll range already includes the opinions
                      // that have come in.
                      scrollToBottom(screen);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "quick_repertory",
              .description = "Quick repertory: the prescription tab",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* {
                  auto* screen = new RepertorizationScreen(env.services(), QStringLiteral("c1"));
                  // Index 2 is the prescription tab. onRubricsTab() stops at index 1, which is why
                  // this scene builds the screen itself.
                  screen->findChild<QTabBar*>(QStringLiteral("quickRepertoryTabs"))->setCurrentIndex(2);
                  return screen;
              });

VELMORA_SCENE(.name = "repertory_author_sheet",
              .description = "Quick repertory: the author sheet over the panel",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Looked up as QAbstractButton, so the scene depends on the object name and
                      // not on the concrete button class.
                      screen->findChild<QAbstractButton*>(QStringLiteral("changeAuthorButton"))->click();
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "repertory_chapter_sheet",
              .description = "Quick repertory: the chapter picker's sheet with a typed filter",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QAbstractButton*>(QStringLiteral("chapterPicker"))->click();
                      QTest::qWait(300);
                      // Searches from the top-level window instead of the screen, so the field is
                      // found even when the sheet is attached to the window beside the screen. If
                      // no sheet has opened, nothing is typed.
                      if (auto* search = screen->window()->findChild<QLineEdit*>(QStringLiteral("pickerSearch"))) {
                          // A single letter narrows the list while leaving the filter visible in
                          // the field.
                          QTest::keyClicks(search, QStringLiteral("e"));
                      }
                  });
