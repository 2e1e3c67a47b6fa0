/*
 * Runs the student's practice session: loading the case and its surroundings, the patient chat,
 * submitting a prescription, and account requests. The request methods share one path: change the
 * state, notify the listeners, wait for an attempt() that hands back a value or an error, check
 * that the object still exists and is open, then apply the outcome and notify again. Replies to
 * overlapping loads are ordered by turn numbers, so an older one can't overwrite a newer. The flag
 * loading_ is shared by visible loads, submissions and account requests. start() sets the periodic
 * refresh going, and close() stops it.
 */
#include "features/student/presentation/student_practice_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "features/student/data/practice_records.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace pr = PracticeRecords;

StudentPracticeState::StudentPracticeState(ServiceRegistry& services, QObject* parent)
    : Observable(parent), services_(services), repository_(services) {}

StudentPracticeState::~StudentPracticeState() { closed_ = true; }

void StudentPracticeState::start() {
    // The timer doubles as the mark of having started, so a second call changes nothing and
    // creates no second timer.
    if (refreshTimer_) return;
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(services_.get<TimerIntervals>().scaledMs(kRefreshMs));
    connect(refreshTimer_, &QTimer::timeout, this, &StudentPracticeState::refreshTick);
    refreshTimer_->start();
    // The stored tray is in place before anything can be added to it.
    loadPersistedRubricsTray();
    fireAndForget(load(false));
}

void StudentPracticeState::close() {
    // Requests already under way aren't stopped here; they find the flag set when they resume, and
    // leave without applying their reply to the page.
    closed_ = true;
    if (refreshTimer_) refreshTimer_->stop();
}

const Json& StudentPracticeState::caseOrEmpty() const {
    // Static, so the reference stays valid after the call when there is no case.
    static const Json empty = Json::object();
    return dailyCase_ ? *dailyCase_ : empty;
}

int StudentPracticeState::streak() const { return dailyCase_ ? pr::streak(*dailyCase_) : 0; }

// While this is on, refreshTick() loads nothing.
void StudentPracticeState::setInConsultation(bool open) {
    if (inConsultation_ == open) return;
    inConsultation_ = open;
    notifyListeners();
}

void StudentPracticeState::setAiSubTab(int tab) {
    if (aiSubTab_ == tab) return;
    aiSubTab_ = tab;
    notifyListeners();
}

void StudentPracticeState::setSummaryPeriod(const QString& period) {
    if (summaryPeriod_ == period) return;
    summaryPeriod_ = period;
    notifyListeners();
}

void StudentPracticeState::toggleCaseHeader() {
    caseHeaderExpanded_ = !caseHeaderExpanded_;
    notifyListeners();
}

// With redraw false the text is stored without telling the listeners.
void StudentPracticeState::setQuestion(const QString& text, bool redraw) {
    question_ = text;
    if (redraw) notifyListeners();
}

// Replaces the rows in memory alone: weights keep their entries and nothing is stored. A rubric
// with no weight entry reads as 2 through weightOf().
void StudentPracticeState::setRubricsTray(std::vector<Json> tray) {
    rubricsTray_ = std::move(tray);
    ++trayRevision_;
    notifyListeners();
}

void StudentPracticeState::snack(const QString& text, bool error) {
    if (closed_) return;
    // A cancelled request is the student's own doing, not something to be told about.
    if (error && text.toLower().contains(QLatin1String("cancel"))) return;
    Q_EMIT notice(text, error);
}

// A silent load shows no progress and reports no error; otherwise it works like a visible one,
// including the lab's lists.
QCoro::Task<void> StudentPracticeState::load(bool silent) {
    QPointer<StudentPracticeState> self(this);
    const quint64 turn = loadOrder_.begin();
    if (!silent) {
        loading_ = true;
        notifyListeners();
    }
    // The five requests go out together; each is awaited in turn.
    auto daily = attempt(repository_.daily());
    auto history = attempt(repository_.history());
    auto referral = attempt(repository_.referralInfo());
    auto summary = attempt(repository_.summary());
    auto conversion = attempt(repository_.conversionStatus());
    Outcome<Json> d = co_await std::move(daily);
    Outcome<std::vector<Json>> h = co_await std::move(history);
    Outcome<Json> r = co_await std::move(referral);
    Outcome<Json> s = co_await std::move(summary);
    Outcome<Json> c = co_await std::move(conversion);
    if (!self || closed_) co_return;

    // Only case, history and referral are required, and the first error in that order is the one
    // reported. A failed summary or conversion status becomes an empty object instead, with
    // summaryFailed_ recording the former.
    const std::exception_ptr failure = d.error ? d.error : h.error ? h.error : r.error;
    if (!failure) {
        // A load started later has been shown already: this older reply would bring back the
        // case and chat that a submission or an answer has moved on from.
        if (loadOrder_.accept(turn)) {
            dailyCase_ = std::move(*d.value);
            history_ = std::move(*h.value);
            referralInfo_ = std::move(*r.value);
            summary_ = s.value ? std::move(*s.value) : Json::object();
            summaryFailed_ = !s.value;
            conversionStatus_ = c.value ? std::move(*c.value) : Json::object();
            // Read from the case just stored, so it must come after that assignment.
            chat_ = json::listOfMapsAt(*dailyCase_, "chat");
            notifyListeners();
            // The lab's lists follow every applied load; they never fail it.
            co_await loadRepAuthors();
            if (!self || closed_) co_return;
            // Chapters follow authors because their request names the selected author, which the
            // first load may only just have picked. Passing true keeps an open chapter where it
            // is.
            co_await loadRepChapters(true);
            if (!self || closed_) co_return;
        }
    } else if (!silent && !loadOrder_.superseded(turn)) {
        // A failure of a load that a later one has overtaken is not reported.
        snack(errorText(failure), true);
    }
    // Whatever became of its data, a load that put up the progress page takes it down.
    if (!silent && loading_) {
        loading_ = false;
        notifyListeners();
    }
    Q_EMIT scrollChatToEnd();
}

QCoro::Task<void> StudentPracticeState::loadHistory(bool silent) {
    QPointer<StudentPracticeState> self(this);
    // History has an order of its own, so these replies are weighed against other calls of this
    // method and not against a full load.
    const quint64 turn = historyOrder_.begin();
    if (!silent) {
        historyLoading_ = true;
        notifyListeners();
    }
    Outcome<std::vector<Json>> h = co_await attempt(repository_.history());
    if (!self || closed_) co_return;
    if (h.value) {
        if (historyOrder_.accept(turn)) {
            history_ = std::move(*h.value);
            notifyListeners();
        }
    } else if (!silent && !historyOrder_.superseded(turn)) {
        snack(errorText(h.error), true);
    }
    if (!silent && historyLoading_) {
        historyLoading_ = false;
        notifyListeners();
    }
}

QCoro::Task<void> StudentPracticeState::askPatient() {
    // One question at a time: the error path below removes the last turn, which relies on no
    // second question having been added meanwhile.
    if (askingPatient_) co_return;
    const QString question = question_.trimmed();
    if (question.isEmpty()) co_return;
    if (!dailyCase_) co_return;
    const std::optional<QString> caseId = pr::caseIdText(*dailyCase_);
    if (!caseId) co_return;
    if (pr::isSubmitted(*dailyCase_)) {
        snack(QString::fromLatin1(pr::kAlreadySubmittedText), true);
        co_return;
    }
    if (pr::turnsLeft(*dailyCase_) <= 0) {
        snack(pr::turnLimitText(pr::maxTurns(*dailyCase_)), true);
        co_return;
    }
    QPointer<StudentPracticeState> self(this);
    // The question leaves the field and appears in the chat before the request goes out, so the
    // student sees it at once; a failure takes it out of the chat again.
    question_.clear();
    Q_EMIT questionTaken();
    const QDateTime now = services_.get<Clock>().nowUtc().toLocalTime();
    chat_.push_back(pr::chatTurn(QStringLiteral("student"), question, now));
    askingPatient_ = true;
    notifyListeners();
    Q_EMIT scrollChatToEnd();

    Outcome<Json> reply = co_await attempt(repository_.chat(*caseId, question));
    if (!self || closed_) co_return;
    if (reply.value) {
        // A reload meanwhile may have replaced the chat and the case: the answer goes onto what
        // is shown now.
        Json updated = caseOrEmpty();
        // The case is changed in a copy and stored only when applyChatReply() returns true,
        // whereas chat_ is handed over directly.
        if (pr::applyChatReply(*reply.value, chat_, updated, services_.get<Clock>().nowUtc().toLocalTime())) dailyCase_ = std::move(updated);
    } else {
        // A reload during the wait may have replaced the chat, so the last turn is removed only if
        // it is the student's and has the same text.
        if (!chat_.empty() && json::str(chat_.back(), "role") == QLatin1String("student") &&
            json::str(chat_.back(), "text") == question)
            chat_.pop_back();
        snack(QStringLiteral("Patient response error: ") + errorText(reply.error), true);
    }
    askingPatient_ = false;
    notifyListeners();
    Q_EMIT scrollChatToEnd();
}

// The texts are taken by value, so the coroutine owns them across its waits.
QCoro::Task<void> StudentPracticeState::submitPrescription(QString remedyText, QString rationaleText) {
    if (!dailyCase_ || !json::has(*dailyCase_, "case_id")) co_return;
    QPointer<StudentPracticeState> self(this);
    loading_ = true;
    notifyListeners();
    // Built before the wait, so the request holds the tray as it was at submission.
    const Json body = pr::submissionBody(json::at(*dailyCase_, "case_id"), remedyText, potency, rubricsTray_, rationaleText);
    // Wrapping the whole sequence in one attempt() turns an exception from sending or from reading
    // the evaluation into outcome.error. State and request are parameters, not captures, because
    // parameters live in the coroutine's own frame.
    Outcome<std::monostate> outcome = co_await attempt([](StudentPracticeState* state, Json request) -> QCoro::Task<void> {
        QPointer<StudentPracticeState> guard(state);
        const Json reply = co_await state->repository_.submit(std::move(request));
        // Only the object's existence is tested, not closed_: a submission answered after the page
        // closed must still remove the stored tray, or it would return at the next start.
        if (!guard) co_return;
        const pr::Evaluation evaluation = pr::readEvaluation(reply);
        Q_EMIT state->evaluated(evaluation.score, evaluation.feedback);
        // Reached only after the reply was received and read, so a failed submission keeps the
        // tray for another try.
        state->rubricsTray_.clear();
        state->rubricWeights_.clear();
        state->repResults_.clear();
        ++state->trayRevision_;
        state->notifyListeners();
        state->clearPersistedRubricsTray();
        co_await state->load(false);
    }(this, body));
    if (!self || closed_) co_return;
    if (outcome.error) snack(errorText(outcome.error), true);
    // After a success load(false) has normally cleared the flag already; this takes the progress
    // down when the sequence failed before that.
    if (loading_) {
        loading_ = false;
        notifyListeners();
    }
}

void StudentPracticeState::refreshTick() {
    // Pausing during a consultation keeps the periodic load from replacing the case and chat being
    // worked on.
    if (closed_ || inConsultation_) return;
    fireAndForget(load(true));
    fireAndForget(loadHistory(true));
}

void StudentPracticeState::tabSettled(int index) {
    if (closed_) return;
    fireAndForget(load(true));
    if (index == kSummaryTab || index == kLabTab) fireAndForget(loadHistory(true));
}

void StudentPracticeState::startNextCase() {
    // Set before the load so that no periodic refresh joins in; the direct load below isn't held
    // back by it.
    setInConsultation(true);
    fireAndForget(load(false));
}

int StudentPracticeState::casesCompleted() const { return dailyCase_ ? pr::casesCompleted(*dailyCase_) : 0; }

// Sends the form fields with surrounding blanks removed. Progress is taken down before the notice
// appears, and the fixed text serves when the reply has no message.
QCoro::Task<void> StudentPracticeState::convertAccount() {
    QPointer<StudentPracticeState> self(this);
    loading_ = true;
    notifyListeners();
    const Json body = {{"registration_number", json::toStd(regNumber.trimmed())},
                       {"registration_council", json::toStd(regCouncil.trimmed())},
                       {"registration_state", json::toStd(regState.trimmed())},
                       {"qualification", json::toStd(qualification.trimmed())},
                       {"medical_college", json::toStd(college.trimmed())}};
    Outcome<Json> reply = co_await attempt(repository_.convertToDoctor(body));
    if (!self || closed_) co_return;
    loading_ = false;
    notifyListeners();
    if (reply.value) snack(json::str(*reply.value, "message", QStringLiteral("Conversion request submitted successfully!")));
    else snack(errorText(reply.error), true);
}

// Returns true when the server accepted the deletion, so the caller can decide what comes next.
QCoro::Task<bool> StudentPracticeState::deleteStudentAccount() {
    QPointer<StudentPracticeState> self(this);
    loading_ = true;
    notifyListeners();
    Outcome<Json> reply = co_await attempt(repository_.deleteAccount());
    // Even if the page is gone, the caller learns the real result. Only the local reply is read
    // here, since the members may no longer exist.
    if (!self || closed_) co_return reply.value.has_value();
    loading_ = false;
    notifyListeners();
    if (reply.value) {
        snack(json::str(*reply.value, "message", QStringLiteral("Account deleted.")));
        co_return true;
    }
    snack(errorText(reply.error), true);
    co_return false;
}
