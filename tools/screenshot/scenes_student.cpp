// Scenes of the student screen: today's case card, the consultation with its chat, the guidance
// sheet, the prescription dialog, the evaluation and the solved-case history.

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/presentation/student_practice_state.h"
#include "features/student/student_practice_screen.h"
#include "scenes.h"
#include "support/fixtures.h"
#include "support/student_fixtures.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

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

QWidget* screen(TestServices& env) { return new StudentPracticeScreen(env.services()); }

StudentPracticeScreen* practice(QWidget* w) { return static_cast<StudentPracticeScreen*>(w); }

void aiTab(QWidget* w) { practice(w)->tabs()->setCurrentIndex(1); }

void consultation(QWidget* w) {
    aiTab(w);
    practice(w)->state().setInConsultation(true);
}

void click(QWidget* w, const QString& name) {
    if (auto* b = w->findChild<QPushButton*>(name)) b->click();
}

}  // namespace

VELMORA_SCENE(.name = "student_today_case",
              .description = "Student practice: today's AI patient case part-way through its interview",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::caseMidInterview()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) { aiTab(w); });

VELMORA_SCENE(.name = "student_case_evaluated",
              .description = "Student practice: today's case after its grading, with review and next-case actions",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::evaluatedCase()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) { aiTab(w); });

VELMORA_SCENE(.name = "student_consultation",
              .description = "Student practice: the consultation with its chat, quick questions and the details open",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::caseMidInterview()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  practice(w)->state().toggleCaseHeader();
              });

VELMORA_SCENE(.name = "student_guidance",
              .description = "Student practice: the case-taking guidance sheet over the consultation",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::caseMidInterview()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  click(w, QStringLiteral("guidanceButton"));
              },
              .settleMs = 900);

VELMORA_SCENE(.name = "student_prescription",
              .description = "Student practice: the prescription dialog with remedy suggestions and attached rubrics",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::caseMidInterview()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  practice(w)->state().setRubricsTray({Json{{"name", "HEAD - PAIN - sun, from exposure to"}},
                                                       Json{{"name", "HEAD - PAIN - jar agg."}},
                                                       Json{{"full_text", "HEAD - PAIN - throbbing"}}});
                  practice(w)->state().remedy = QStringLiteral("glo");
                  practice(w)->state().rationale = QStringLiteral("Bursting, throbbing headache after the sun, worse from jar.");
                  click(w, QStringLiteral("prescribeButton"));
              });

VELMORA_SCENE(.name = "student_evaluation",
              .description = "Student practice: the evaluation of a graded prescription",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::evaluatedCase()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  consultation(w);
                  fireAndForget(PracticePrescription::showEvaluation(
                      w, 82, QStringLiteral("Well taken: the bursting, throbbing headache from the sun, worse from jar and light, points to "
                                            "Glonoinum. Your rationale used the modalities well; ask about thirst earlier next time.")));
              });

VELMORA_SCENE(.name = "student_history",
              .description = "Student practice: the solved-case history",
              .prepare = [](TestServices& env) { student(env, StudentFixtures::evaluatedCase()); },
              .build = screen,
              .interact = [](QWidget* w, TestServices&) {
                  aiTab(w);
                  practice(w)->state().setAiSubTab(1);
              });
