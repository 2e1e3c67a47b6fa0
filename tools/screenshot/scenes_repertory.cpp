// Scenes of the repertorization: the quick repertory with its panel browsing a chapter, searching,
// with a filled tray and a ranking, and with the AI opinions.

#include "core/widgets/progress_button.h"
#include "features/repertorization/presentation/repertorization_panel.h"
#include "features/repertorization/presentation/repertorization_screen.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "scenes.h"
#include "support/async_test.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

Json rubricRow(int id, const char* text, const char* path, int remedies, int children = 0, const char* source = "Kent (Repertory 1897)") {
    return {{"id", id}, {"full_text", text}, {"path", path}, {"remedy_count", remedies}, {"child_count", children}, {"source_repertory", source}};
}

void repertory(TestServices& env) {
    env.signInAs({{"id", "u1"}, {"full_name", "Ananya Sharma"}, {"system_role", "clinic_user"}, {"clinic_roles", {{"c1", "owner,doctor"}}}});
    env.server.on("GET", "/clinics/c1/rubrics/authors",
                  FakeReply::json(Json::array({{{"id", "ALL"},
                                                {"display_name", "All Classical Authors"},
                                                {"badge", "Combined"},
                                                {"repertory_title", "Complete Classical Repertory"},
                                                {"rubrics_count", 54129},
                                                {"description", "Every classical repertory together."}},
                                               {{"id", "KENT"},
                                                {"display_name", "J. T. Kent"},
                                                {"repertory_title", "Repertory of the Homoeopathic Materia Medica"},
                                                {"rubrics_count", 40900},
                                                {"description", "The classical repertory, chapter by chapter."}}})));
    env.server.on("GET", "/clinics/c1/rubrics/chapters", FakeReply::json(Json::array({"MIND", "VERTIGO", "HEAD", "EYE", "STOMACH", "SLEEP"})));
    Json roots = Json::array({rubricRow(101, "HEAD - PAIN", "HEAD > PAIN", 412, 38), rubricRow(102, "HEAD - CONGESTION", "HEAD > CONGESTION", 188, 12),
                              rubricRow(103, "HEAD - HEAT", "HEAD > HEAT", 142, 6), rubricRow(104, "HEAD - HEAVINESS", "HEAD > HEAVINESS", 203, 9),
                              rubricRow(105, "HEAD - ERUPTIONS", "HEAD > ERUPTIONS", 97, 14, "Boericke"),
                              rubricRow(106, "HEAD - FORMICATION", "HEAD > FORMICATION", 31),
                              rubricRow(107, "HEAD - HAIR - falling", "HEAD > HAIR > falling", 76),
                              rubricRow(108, "HEAD - PULSATING", "HEAD > PULSATING", 164, 4),
                              rubricRow(109, "HEAD - SENSITIVENESS of scalp", "HEAD > SENSITIVENESS", 0)});
    env.server.on("GET", "/clinics/c1/rubrics/chapters/HEAD/roots", FakeReply::json(roots));
    env.server.on("GET", "/clinics/c1/rubrics/search",
                  FakeReply::json(Json::array({rubricRow(201, "HEAD - PAIN - morning - waking, on", "HEAD > PAIN > morning > waking, on", 58),
                                               rubricRow(202, "HEAD - PAIN - forehead - sun, from exposure to", "HEAD > PAIN > forehead > sun", 21),
                                               rubricRow(203, "HEAD - PAIN - bursting", "HEAD > PAIN > bursting", 96),
                                               rubricRow(204, "HEAD - PAIN - stooping agg.", "HEAD > PAIN > stooping", 73, 0, "Boericke")})));
    env.server.on("GET", "/clinics/c1/cases/quick_repertory/rubrics",
                  FakeReply::json(Json::array({{{"rubric", rubricRow(101, "HEAD - PAIN", "HEAD > PAIN", 412, 38)}, {"doctor_weight", 3}},
                                               {{"rubric", rubricRow(301, "MIND - ANXIETY - health, about", "MIND > ANXIETY > health", 64)}},
                                               {{"rubric", rubricRow(302, "SLEEP - SLEEPLESSNESS - thoughts, from activity of", "SLEEP > SLEEPLESSNESS > thoughts", 49)},
                                                {"doctor_weight", 1}}})));
    auto remedy = [](const char* id, const char* name, const char* abbreviation) {
        return Json{{"id", id}, {"name", name}, {"abbreviation", abbreviation}};
    };
    env.server.on("POST", "/clinics/c1/cases/quick_repertory/repertorize",
                  FakeReply::json({{"disclaimer", "Scores come from the weighted rubrics; the final choice rests with the doctor."},
                                   {"results", Json::array({{{"remedy", remedy("m1", "Nux vomica", "Nux-v.")}, {"score", 18}, {"coverage", 1.0},
                                                             {"matched_rubrics", Json::array({"HEAD - PAIN", "MIND - ANXIETY - health, about",
                                                                                              "SLEEP - SLEEPLESSNESS - thoughts, from activity of"})},
                                                             {"stock_status", "in_stock"}, {"stock_quantity", 24}},
                                                            {{"remedy", remedy("m2", "Arsenicum album", "Ars.")}, {"score", 15}, {"coverage", 0.666},
                                                             {"stock_status", "low_stock"}, {"stock_quantity", 3}},
                                                            {{"remedy", remedy("m3", "Bryonia alba", "Bry.")}, {"score", 12.5}, {"coverage", 0.666},
                                                             {"stock_status", "out_of_stock"}},
                                                            {{"remedy", remedy("m4", "Calcarea carbonica", "Calc.")}, {"score", 9}, {"coverage", 0.333},
                                                             {"stock_status", "not_tracked"}},
                                                            {{"remedy", remedy("m5", "Sulphur", "Sulph.")}, {"score", 8}, {"coverage", 0.333}}})}}));
    env.server.on("POST", "/clinics/c1/cases/quick_repertory/ai-analysis",
                  FakeReply::json({{"ai_summary", "Anxious, driven patient with congestive headaches and sleeplessness from mental activity."},
                                   {"cached", true},
                                   {"disclaimer", "AI opinions are suggestions for the doctor's review."},
                                   {"ai_opinions", Json::array({{{"remedy_name", "Nux vomica 200C"}, {"is_best", true}, {"in_our_database", true},
                                                                 {"remedy_id", "m1"}, {"reasoning", "Irritable, overworked; headache with sleeplessness."},
                                                                 {"potency", "200C"}, {"dosage", "4 pills"}, {"frequency", "Once daily"},
                                                                 {"duration", "7 days"}},
                                                                {{"remedy_name", "Kali phosphoricum"}, {"reasoning", "Nervous exhaustion from mental strain."},
                                                                 {"potency", "6X"}}})}}));
}

RepertorizationScreen* onRubricsTab(TestServices& env) {
    auto* screen = new RepertorizationScreen(env.services(), QStringLiteral("c1"));
    screen->findChild<QTabBar*>(QStringLiteral("quickRepertoryTabs"))->setCurrentIndex(1);
    return screen;
}

void scrollToBottom(QWidget* screen) {
    auto* page = screen->findChild<QScrollArea*>(QStringLiteral("rubricsPage"));
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
}

}  // namespace

VELMORA_SCENE(.name = "repertory_browse",
              .description = "Quick repertory: the panel browsing the HEAD chapter",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      runTask(env.services().get<RepertorizationProvider>().selectChapter("c1", "HEAD"));
                      Q_UNUSED(screen);
                  });

VELMORA_SCENE(.name = "repertory_search",
              .description = "Quick repertory: rubric search results with the quick chips",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QTabWidget*>(QStringLiteral("repertoryTabs"))->setCurrentIndex(1);
                      auto* field = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
                      QTest::keyClicks(field, QStringLiteral("head pain"));
                      QTest::qWait(600);
                  });

VELMORA_SCENE(.name = "repertory_ranking",
              .description = "Quick repertory: a filled tray and the remedy ranking, first card open",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<ProgressButton*>(QStringLiteral("getRemediesButton"))->click();
                      QTest::qWait(400);
                      if (auto* card = screen->findChild<QWidget*>(QStringLiteral("remedyCard_1"))) {
                          QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
                      }
                      QTest::qWait(300);
                      scrollToBottom(screen);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "repertory_ai",
              .description = "Quick repertory: the AI opinions of the case",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<ProgressButton*>(QStringLiteral("aiAssistanceButton"))->click();
                      QTest::qWait(500);
                      scrollToBottom(screen);
                  },
              .settleMs = 900);

VELMORA_SCENE(.name = "quick_repertory",
              .description = "Quick repertory: the prescription tab",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* {
                  auto* screen = new RepertorizationScreen(env.services(), QStringLiteral("c1"));
                  screen->findChild<QTabBar*>(QStringLiteral("quickRepertoryTabs"))->setCurrentIndex(2);
                  return screen;
              });

VELMORA_SCENE(.name = "repertory_author_sheet",
              .description = "Quick repertory: the author sheet over the panel",
              .prepare = repertory,
              .build = [](TestServices& env) -> QWidget* { return onRubricsTab(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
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
                      if (auto* search = screen->window()->findChild<QLineEdit*>(QStringLiteral("chapterSheetSearch"))) {
                          QTest::keyClicks(search, QStringLiteral("e"));
                      }
                  });
