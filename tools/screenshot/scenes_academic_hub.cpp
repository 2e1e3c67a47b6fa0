// Scenes of the student's academic hub: the paper catalogue, a question with the clock in its last
// three minutes, the review, and each knowledge game.

#include "features/student/student_academic_hub.h"
#include "scenes.h"

#include <QPushButton>

namespace {

// The prepare step shared by the scenes of this hub that need a homeopathy student. It signs the
// student in and stops the clock at a fixed moment, so a scene can later move time by an exact
// number of seconds.
void student(TestServices& env) {
    env.signInAs({{"id", "s1"}, {"full_name", "Riya Sen"}, {"system_role", "student"}, {"doctor_stream", "homeopathy"}});
    env.clock->current = QDateTime(QDate(2027, 1, 4), QTime(12, 0), Qt::UTC);
}

// Searches the whole tree below root by objectName and gives null when no button has that name.
// The callers click the result unchecked, so each name used here must match one the view sets.
QPushButton* named(QWidget* root, const char* name) {
    return root->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

// The arguments fill Scene in the order it declares them. With nullptr there is no interact step,
// and settleMs keeps its default of 600.
VELMORA_SCENE("mock-catalogue", "The PG Mocks tab: the homoeopathy academy and the seven papers", student,
              [](TestServices& env) -> QWidget* { return new PgEntranceMockHubView(env.services()); }, nullptr);

VELMORA_SCENE("mock-question", "A mock question with one option chosen, the clock red under three minutes", student,
              [](TestServices& env) -> QWidget* { return new PgEntranceMockHubView(env.services()); },
              [](QWidget* w, TestServices& env) {
                  // The cast holds only while build above returns this same view type.
                  auto* view = static_cast<PgEntranceMockHubView*>(w);
                  view->startExam(StudentQuestionBank::mockPapers().front());
                  named(view, "optionC")->click();
                  named(view, "nextQuestion")->click();
                  // The second question is marked for review and then given option B, so the
                  // capture shows both states at once.
                  named(view, "reviewLater")->click();
                  named(view, "optionB")->click();
                  // Moved after startExam, so the time counts as spent in the exam. 1200 - 151 is
                  // 1049 seconds, which takes the clock from 12:00:00 to 12:17:29 and leaves 151
                  // of the 1200 seconds, or 2:31.
                  env.clock->current = env.clock->current.addSecs(1200 - 151);
              });

VELMORA_SCENE("mock-review", "The result and the review of a mock paper", student,
              [](TestServices& env) -> QWidget* { return new PgEntranceMockHubView(env.services()); },
              [](QWidget* w, TestServices&) {
                  auto* view = static_cast<PgEntranceMockHubView*>(w);
                  // Takes the third paper by position, so the list must hold at least three.
                  view->startExam(StudentQuestionBank::mockPapers()[2]);
                  named(view, "optionC")->click();
                  named(view, "nextQuestion")->click();
                  named(view, "optionA")->click();
                  named(view, "nextQuestion")->click();
                  // Submitted after two answers, C and then A; no option is clicked after the
                  // second step forward.
                  named(view, "submitExam")->click();
              });

VELMORA_SCENE("games-riddle", "Remedy Riddles with a wrong answer and its explanation", student,
              [](TestServices& env) -> QWidget* { return new StudentKnowledgeGamesHubView(env.services()); },
              [](QWidget* w, TestServices&) { static_cast<StudentKnowledgeGamesHubView*>(w)->answerRiddle(1); });

VELMORA_SCENE("games-hunt", "Rubric Hunt after a right answer", student,
              [](TestServices& env) -> QWidget* { return new StudentKnowledgeGamesHubView(env.services()); },
              [](QWidget* w, TestServices&) {
                  auto* view = static_cast<StudentKnowledgeGamesHubView*>(w);
                  // The mode comes first, since the answer belongs to the hunt and not to the
                  // view's opening mode.
                  view->selectMode(StudentKnowledgeGamesHubView::RubricHunt);
                  view->answerHunt(QStringLiteral("MIND"));
              });

VELMORA_SCENE("games-card", "Keynote Cards, question side", student,
              [](TestServices& env) -> QWidget* { return new StudentKnowledgeGamesHubView(env.services()); },
              [](QWidget* w, TestServices&) {
                  static_cast<StudentKnowledgeGamesHubView*>(w)->selectMode(StudentKnowledgeGamesHubView::KeynoteCards);
              });

VELMORA_SCENE("games-card-answer", "Keynote Cards, answer side", student,
              [](TestServices& env) -> QWidget* { return new StudentKnowledgeGamesHubView(env.services()); },
              [](QWidget* w, TestServices&) {
                  auto* view = static_cast<StudentKnowledgeGamesHubView*>(w);
                  view->selectMode(StudentKnowledgeGamesHubView::KeynoteCards);
                  // This flip is all that sets the scene apart from games-card.
                  view->flipCard();
              });

VELMORA_SCENE("games-riddles-done", "The riddles' completion of an ayurveda student's two-riddle batch",
              [](TestServices& env) {
                  // Signs in by itself instead of through student, because the stream has to
                  // differ; the clock stays as TestServices set it.
                  env.signInAs({{"id", "s2"}, {"full_name", "Dev Nair"}, {"system_role", "student"}, {"doctor_stream", "ayurveda"}});
              },
              [](TestServices& env) -> QWidget* { return new StudentKnowledgeGamesHubView(env.services()); },
              [](QWidget* w, TestServices&) {
                  auto* view = static_cast<StudentKnowledgeGamesHubView*>(w);
                  view->answerRiddle(0);
                  view->nextRiddle();
                  view->answerRiddle(1);
                  // The first nextRiddle leads to the second riddle; this one steps past the last
                  // of the two and brings up the completion.
                  view->nextRiddle();
              });
