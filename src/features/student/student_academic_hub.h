#pragma once

#include "features/student/data/academic_hub_repository.h"
#include "features/student/data/student_question_bank.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <set>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ServiceRegistry;

// The student's "PG Mocks" tab: the compiled papers, a timed attempt at one of them, the review
// scored on the computer, and a record of the answered questions sent to the server unawaited.
// The view lives only while its tab is shown; dropping it drops the attempt.
class PgEntranceMockHubView : public QWidget {
    Q_OBJECT
public:
    explicit PgEntranceMockHubView(ServiceRegistry& services, QWidget* parent = nullptr);
    ~PgEntranceMockHubView() override;

    void startExam(const MockExamPaper& paper);
    // Ends the attempt; `automatic` when the time ran out.
    void submitExam(bool automatic = false);
    void exitExam();

    const MockExamPaper* activePaper() const { return paper_; }
    int currentQuestion() const { return current_; }
    int secondsLeft() const { return secondsLeft_; }
    bool isSubmitted() const { return submitted_; }
    const std::map<int, int>& answers() const { return answers_; }

    // "19:59": minutes and seconds, each at least two digits.
    static QString clockText(int seconds);

private:
    void rebuild();
    QWidget* buildCatalog();
    QWidget* buildPaperCard(const MockExamPaper& paper);
    QWidget* buildExam();
    QWidget* buildQuestionBody();
    QWidget* buildReview();
    void tick();
    void showClock();
    void choose(int option);
    void goTo(int question);
    void back();
    QString stream() const;

    ServiceRegistry& services_;
    AcademicHubRepository repository_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QLabel> clock_;
    QTimer countdown_;
    bool exitAsked_ = false;

    const MockExamPaper* paper_ = nullptr;
    int current_ = 0;
    std::map<int, int> answers_;
    std::set<int> marked_;
    // The attempt ends at its deadline, read from the clock; the tick only redraws, so a late
    // timer never lengthens an exam.
    QDateTime deadline_;
    int secondsLeft_ = 0;
    bool submitted_ = false;
};

// The student's "Games & Quizzes" tab: remedy riddles, the rubric hunt and keynote cards, ten
// items a day from compiled tables. Progress lives here in memory only; switching games keeps it,
// leaving the tab (dropping the view) discards it.
class StudentKnowledgeGamesHubView : public QWidget {
    Q_OBJECT
public:
    explicit StudentKnowledgeGamesHubView(ServiceRegistry& services, QWidget* parent = nullptr);

    enum Mode { RemedyRiddles = 0, RubricHunt = 1, KeynoteCards = 2 };
    void selectMode(int mode);
    int mode() const { return mode_; }

    // The day's items, as table positions, for the date on the clock now.
    std::vector<int> riddleBatch() const;
    std::vector<int> huntBatch() const;
    std::vector<int> cardDeck() const;

    // Player actions, as the buttons call them.
    void answerRiddle(int option);
    void nextRiddle();
    void answerHunt(const QString& chapter);
    void nextHunt();
    void flipCard();
    void nextCard();
    void previousCard();

    int riddleIndex() const { return riddleIndex_; }
    int riddleScore() const { return riddleScore_; }
    bool riddlesDone() const { return riddlesDone_; }
    int huntIndex() const { return huntIndex_; }
    int huntScore() const { return huntScore_; }
    bool huntDone() const { return huntDone_; }
    int cardIndex() const { return cardIndex_; }
    bool cardFlipped() const { return cardFlipped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* buildModeSwitch();
    QWidget* buildRiddleGame();
    QWidget* buildRubricHuntGame();
    QWidget* buildFlashcards();
    QWidget* buildCompletion(const QString& title, const QString& line, int score, int outOf, const QString& note);
    QDate today() const;
    QString stream() const;

    ServiceRegistry& services_;
    QVBoxLayout* body_ = nullptr;
    QPointer<QWidget> game_;
    QList<QAbstractButton*> segments_;

    int mode_ = RemedyRiddles;
    int riddleIndex_ = 0;
    int riddleChoice_ = -1;
    int riddleScore_ = 0;
    bool riddlesDone_ = false;
    int huntIndex_ = 0;
    QString huntChoice_;
    bool huntAnswered_ = false;
    int huntScore_ = 0;
    bool huntDone_ = false;
    int cardIndex_ = 0;
    bool cardFlipped_ = false;
};
