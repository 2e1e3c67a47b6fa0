// Scenes of the student screen: today's case card, the consultation with its chat, the guidance
// sheet, the prescription dialog, the evaluation and the solved-case history.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/presentation/student_practice_state.h"
#include "features/student/student_practice_screen.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/repertory_fixtures.h"
#include "support/student_fixtures.h"

#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Student scenes are built from one scripted day: this function signs the student in and answers
// the practice routes, and its argument decides whether today's case is mid-interview or already
// graded. The repertory routes are added for the lab scenes that browse or rank. Each scene then
// builds the same screen and moves it on through its tabs and its shared state, mostly by calling
// the state directly and pressing a button only where a dialog has to open. The small helpers
// before the scenes hold the tab numbers and the order of those steps.
void student(TestServices& env, const Json& dailyCase) {
    env.signInAs(fixtures::student());
    env.server.on("GET", QStringLiteral("/student/practice/daily"), FakeReply::json(dailyCase));
    env.server.on("GET", QStringLiteral("/student/practice/history"), FakeReply::json(StudentFixtures::history()));
    env.server.on("GET", QStringLiteral("/student/practice/referral-info"), FakeReply::json(StudentFixtures::referralInfo()));
    env.server.on("GET", QStringLiteral("/student/practice/summary"), FakeReply::json(StudentFixtures::summary()));
    env.server.on("GET", QStringLiteral("/student/practice/conversion-status"), FakeReply::json(StudentFixtures::conversionStatus()));
    env.server.on("POST", QStringLiteral("/student/practice/case/guidance"), FakeReply::json(StudentFixtures::guidance()));
    env.services().get<TimerIntervals>().setScale(1000);  // no refresh while the picture is taken
}

// The clinic repertory behind the lab's routes, as the local platform serves it.
void repertory(TestServices& env) {
    // The base is copied into the handler, which is called long after this function has returned.
    const QString base = QStringLiteral("/student/practice/repertory");
    env.server.on("GET", base + QStringLiteral("/authors"), FakeReply::json(fixtures::repertoryAuthors()));
    // One handler serves everything below the base and tells the routes apart by what follows it,
    // so the fixtures can answer according to chapter, rubric, author or search text.
    env.server.on("GET", base + QStringLiteral("/*"), [base](const RecordedRequest& r) {
        const QString rest = r.path.mid(base.size());
        // A request without an author gives an empty string here, which is passed on to the
        // fixtures as it is.
        const QString author = r.query.queryItemValue(QStringLiteral("author"), QUrl::FullyDecoded);
        if (rest == QLatin1String("/chapters")) {
            Json names = Json::array();
            for (const QString& n : fixtures::repertoryChapters(author)) names.push_back(json::toStd(n));
            return FakeReply::json(names);
        }
        // Splitting at slashes counts the empty piece before the first one as 0, so
        // "/chapters/HEAD/roots" gives "chapters" as 1 and the chapter "HEAD" as 2.
        if (rest.startsWith(QLatin1String("/chapters/")) && rest.endsWith(QLatin1String("/roots")))
            return FakeReply::json(fixtures::chapterRoots(rest.section(QLatin1Char('/'), 2, 2), author));
        if (rest == QLatin1String("/search"))
            return FakeReply::json(fixtures::searchRubrics(r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), author));
        // Here the rubric's id comes right after the base: "/r7/children" gives "r7" as piece 1. A
        // path with another segment before the id would pick out that segment instead.
        if (rest.endsWith(QLatin1String("/children"))) return FakeReply::json(fixtures::rubricChildren(rest.section(QLatin1Char('/'), 1, 1)));
        // Any other path gets an empty list, so a request not covered above still succeeds.
        return FakeReply::json(Json::array());
    });
}

// Today's case part-way through its interview, the day most scenes show.
void midInterview(TestServices& env) { student(env, StudentFixtures::caseMidInterview()); }

// Differs from midInterview only in the case returned for the day; history, summary and the rest
// stay the same.
void evaluated(TestServices& env) { student(env, StudentFixtures::evaluatedCase()); }

void midInterviewWithRepertory(TestServices& env) {
    midInterview(env);
    repertory(env);
}

QWidget* screen(TestServices& env) { return new StudentPracticeScreen(env.services()); }

// The cast is unchecked, so it may be used only on a widget that screen() made.
StudentPracticeScreen* practice(QWidget* w) { return static_cast<StudentPracticeScreen*>(w); }

void aiTab(QWidget* w) { practice(w)->tabs()->setCurrentIndex(1); }

// The AI tab is brought forward first, as setting the state alone would leave the consultation
// behind another tab.
void consultation(QWidget* w) {
    aiTab(w);
    practice(w)->state().setInConsultation(true);
}

// Finds push buttons only; a tool button of the same name is passed over. A missing button is
// ignored, and the picture then lacks the dialog it should have opened.
void click(QWidget* w, const QString& name) {
    if (auto* b = w->findChild<QPushButton*>(name)) b->click();
}

}  // namespace

VELMORA_SCENE(.name = "student_today_case",
              .description = "Student practice: today's AI patient case part-way through its interview",
              .prepare = midInterview,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) { aiTab(w); });

VELMORA_SCENE(.name = "student_case_evaluated",
              .description = "Student practice: today's case after its grading, with review and next-case actions",
              .prepare = evaluated,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) { aiTab(w); });

VELMORA_SCENE(.name = "student_consultation",
              .description = "Student practice: the consultation with its chat, quick questions and the details open",
              .prepare = midInterview,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  // This flips the header rather than setting it, so the details end up open only
                  // because they start closed.
                  practice(w)->state().toggleCaseHeader();
              });

VELMORA_SCENE(.name = "student_guidance",
              .description = "Student practice: the case-taking guidance sheet over the consultation",
              .prepare = midInterview,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  click(w, QStringLiteral("guidanceButton"));
              },
              .settleMs = 900);

VELMORA_SCENE(.name = "student_prescription",
              .description = "Student practice: the prescription dialog with remedy suggestions and attached rubrics",
              .prepare = midInterview,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  // The tray, the remedy and the rationale are filled before the button is
                  // pressed, so the dialog finds them when it opens. Two rubrics are labelled by
                  // name and the third by full_text, which covers both forms of entry.
                  practice(w)->state().setRubricsTray({Json{{"name", "HEAD - PAIN - sun, from exposure to"}},
                                                       Json{{"name", "HEAD - PAIN - jar agg."}},
                                                       Json{{"full_text", "HEAD - PAIN - throbbing"}}});
                  // A fragment and not a full name, so that the dialog has something to suggest
                  // remedies for.
                  practice(w)->state().remedy = QStringLiteral("glo");
                  practice(w)->state().rationale = QStringLiteral("Bursting, throbbing headache after the sun, worse from jar.");
                  click(w, QStringLiteral("prescribeButton"));
              });

VELMORA_SCENE(.name = "student_evaluation",
              .description = "Student practice: the evaluation of a graded prescription",
              .prepare = evaluated,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  // The evaluation is shown straight from a given score and text; no prescription
                  // is sent. It is not awaited, so the dialog can stay open after the callback
                  // returns.
                  fireAndForget(PracticePrescription::showEvaluation(
                      w, 82, QStringLiteral("Well taken: the bursting, throbbing headache from the sun, worse from jar and light, points to "
                                            "Glonoinum. Your rationale used the modalities well; ask about thirst earlier next time.")));
              });

VELMORA_SCENE(.name = "student_history",
              .description = "Student practice: the solved-case history",
              .prepare = evaluated,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  aiTab(w);
                  // Within the AI tab, sub-tab 1 holds the history of solved cases.
                  practice(w)->state().setAiSubTab(1);
              });

namespace {

// The author prompt is marked as shown before the tab is switched; the other way round it could
// open over the lab and cover the picture.
void lab(QWidget* w) {
    practice(w)->state().markAuthorPromptShown();
    practice(w)->tabs()->setCurrentIndex(2);
}

// Remedies are listed by falling score. rubric_count has to equal the number of matched rubrics,
// and coverage is that count over seven: 6/7 is 0.857, 4/7 is 0.571 and 2/7 is 0.286. The figures
// are fixed and do not follow the tray that a scene sends.
Json rankingResults() {
    return Json::array({Json{{"remedy", "Glonoinum"}, {"score", 14}, {"coverage", 0.857}, {"rubric_count", 6},
                             {"matched_rubrics", Json::array({"HEAD - PAIN - sun, from exposure to", "HEAD - PAIN - jar agg.",
                                                              "HEAD - PAIN - throbbing", "HEAD - PAIN - bursting", "FACE - heat", "HEAD - congestion"})}},
                        Json{{"remedy", "Belladonna"}, {"score", 11}, {"coverage", 0.571}, {"rubric_count", 4},
                             {"matched_rubrics", Json::array({"HEAD - PAIN - throbbing", "HEAD - PAIN - jar agg.", "FACE - heat", "HEAD - congestion"})}},
                        Json{{"remedy", "Natrum muriaticum"}, {"score", 6}, {"coverage", 0.286}, {"rubric_count", 2},
                             {"matched_rubrics", Json::array({"HEAD - PAIN - sun, from exposure to", "HEAD - PAIN - bursting"})}}});
}

}  // namespace

VELMORA_SCENE(.name = "student_lab_browse",
              .description = "Student repertory lab: a chapter opened two levels deep, with its breadcrumbs and a rubric in the tray",
              .prepare = midInterviewWithRepertory,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  lab(w);
                  StudentPracticeState& s = practice(w)->state();
                  // The first rubric with children is opened, and the loop ends at once, since
                  // drilling down may replace the very list being walked. If no item has children,
                  // the chapter stays as it is.
                  for (const RepertoryRubric& r : s.repItems()) {
                      if (r.hasChildren()) {
                          fireAndForget(s.drillIntoRubric(r));
                          break;
                      }
                  }
              },
              .settleMs = 900);

VELMORA_SCENE(.name = "student_lab_search",
              .description = "Student repertory lab: search results for a quick chip, two of them in the tray",
              .prepare = midInterviewWithRepertory,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  lab(w);
                  StudentPracticeState& s = practice(w)->state();
                  s.setLabSubTab(1);
                  // The page is a parameter and not a capture: parameters are kept in the
                  // coroutine's frame, while captures would vanish with the temporary lambda at
                  // the first suspension.
                  fireAndForget([](QPointer<QWidget> page) -> QCoro::Task<void> {
                      StudentPracticeState& st = practice(page)->state();
                      co_await st.searchRepRubrics(QStringLiteral("Anxiety"));
                      // The window may be closed while the search is under way. QPointer is then
                      // null, and st, which belongs to that page, must no longer be touched.
                      if (!page) co_return;
                      // At most two results are ticked, fewer if the search found fewer. The call
                      // toggles, so a rubric already in the tray would be taken out.
                      for (size_t i = 0; i < st.searchResults().size() && i < 2; ++i) st.toggleSelectRubric(st.searchResults()[i]);
                  }(w));
              },
              .settleMs = 900);

VELMORA_SCENE(.name = "student_lab_tray",
              .description = "Student repertory lab: the weighted tray with the server's ranking",
              .prepare = [](TestServices& env) {
                  midInterviewWithRepertory(env);
                  // The ranking is the same whatever rubrics and weights are posted; it is added
                  // here because only this scene asks for a calculation.
                  env.server.on("POST", QStringLiteral("/student/practice/repertory/calculate"), FakeReply::json({{"results", rankingResults()}}));
              },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  lab(w);
                  StudentPracticeState& s = practice(w)->state();
                  // Each entry has an id, unlike those of the prescription scene, because the
                  // weights below are assigned by id and need the entries to be there already.
                  s.setRubricsTray({Json{{"id", "t1"}, {"name", "HEAD - PAIN - sun, from exposure to"}, {"chapter", "HEAD"}},
                                    Json{{"id", "t2"}, {"name", "HEAD - PAIN - jar agg."}, {"chapter", "HEAD"}},
                                    Json{{"id", "t3"}, {"full_text", "FACE - heat"}, {"chapter", "FACE"}}});
                  // t1 is set to 3 and t3 to 1, while t2 keeps the weight it starts with, so the
                  // tray shows differing weights.
                  s.setRubricWeight(QStringLiteral("t1"), 3);
                  s.setRubricWeight(QStringLiteral("t3"), 1);
                  s.setLabSubTab(2);
                  // The calculation comes last, after tray and weights are complete, so it starts
                  // from the finished selection.
                  fireAndForget(s.calculateRepertorization());
              },
              .settleMs = 900);

// There is no interact step, since the screen opens on the Home tab by itself.
VELMORA_SCENE(.name = "student_home",
              .description = "Student practice: the Home tab with the invite card, the certificate and the shortcuts",
              .prepare = midInterview,
              .build = screen);

// The referral button is a QToolButton, which click() would not find, so it is looked up here by
// its own type.
VELMORA_SCENE(.name = "student_referrals",
              .description = "Student practice: the referral dialog with its figures and an unlocked voucher",
              .prepare = midInterview,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) { if (auto* b = w->findChild<QToolButton*>(QStringLiteral("studentReferrals"))) b->click(); });


VELMORA_SCENE(.name = "student_summary",
              .description = "Student practice: the Summary tab with the week's counts and its skills curve",
              .prepare = [](TestServices& env) {
                  midInterview(env);
                  env.server.on("GET", QStringLiteral("/student/practice/summary"), FakeReply::json(StudentFixtures::summary()));
              },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  // The period is chosen before the tab comes forward, so the Summary opens on the
                  // week and not on another span.
                  practice(w)->state().setSummaryPeriod(QStringLiteral("week"));
                  practice(w)->tabs()->setCurrentIndex(5);
              });

// The counters, the referral card and the conversion status come from replies that student()
// scripts for every scene, so opening the tab is enough.
VELMORA_SCENE(.name = "student_profile",
              .description = "Student practice: the Profile tab with counters, the referral card and a rejected conversion",
              .prepare = midInterview,
              .build = screen,
              .interact = [](QWidget* w, TestServices&) { practice(w)->tabs()->setCurrentIndex(6); });
