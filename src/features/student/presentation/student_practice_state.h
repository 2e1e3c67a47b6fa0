#pragma once

#include "core/app/load_order.h"
#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/student/data/student_practice_repository.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTimer;
class ServiceRegistry;

// Everything the student screen shows and does: the five loads and their silent refresh every
// 20 seconds, the day's case with its chat, the solved-case history, the guidance request and the
// graded prescription. Screens draw it and call it; it tells them through changed() and the
// message signals.
class StudentPracticeState : public Observable {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 20000;
    static constexpr int kLabTab = 2;
    static constexpr int kSummaryTab = 5;

    explicit StudentPracticeState(ServiceRegistry& services, QObject* parent = nullptr);
    ~StudentPracticeState() override;

    // The refresh timer, the first load and the stored tray; once, when the screen opens.
    void start();

    StudentPracticeRepository& repository() { return repository_; }
    ServiceRegistry& services() { return services_; }

    bool loading() const { return loading_; }
    const std::optional<Json>& dailyCase() const { return dailyCase_; }
    // The case, or an empty object before the first load: every reader then gives its default.
    const Json& caseOrEmpty() const;
    const std::vector<Json>& chat() const { return chat_; }
    const std::vector<Json>& history() const { return history_; }
    const Json& referralInfo() const { return referralInfo_; }
    const Json& summary() const { return summary_; }
    const Json& conversionStatus() const { return conversionStatus_; }
    int streak() const;

    bool inConsultation() const { return inConsultation_; }
    void setInConsultation(bool open);
    int aiSubTab() const { return aiSubTab_; }
    void setAiSubTab(int tab);
    bool askingPatient() const { return askingPatient_; }
    bool historyLoading() const { return historyLoading_; }
    bool caseHeaderExpanded() const { return caseHeaderExpanded_; }
    void toggleCaseHeader();

    // The question field, the remedy, potency and rationale of the prescription dialog: kept while
    // the screen lives, whatever the dialogs do.
    const QString& question() const { return question_; }
    // `redraw` for a question put there by the screen (a chip, the guidance), not typed.
    void setQuestion(const QString& text, bool redraw = false);
    QString remedy;
    QString rationale;
    QString potency = QStringLiteral("30C");

    // The rubric tray of the lab; the submission sends and empties it.
    const std::vector<Json>& rubricsTray() const { return rubricsTray_; }
    void setRubricsTray(std::vector<Json> tray);

    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> loadHistory(bool silent = false);
    // Sends the question held by question(); refusals and failures go to notice().
    QCoro::Task<void> askPatient();
    // Sends the prescription with the tray; the evaluation goes to evaluated().
    QCoro::Task<void> submitPrescription(QString remedyText, QString rationaleText);
    // The silent refresh's tick (nothing while a consultation is open).
    void refreshTick();
    // A settled change of the main tab.
    void tabSettled(int index);
    // "Start Next Case": the consultation view and a fresh load.
    void startNextCase();
    // Marks the screen closed: later replies are dropped.
    void close();
    bool isClosed() const { return closed_; }
    // Tells the student something; an error whose text mentions a cancellation is not shown.
    void snack(const QString& text, bool error = false);

Q_SIGNALS:
    // A plain message (error false) or an error for the "Notice" alert.
    void notice(const QString& text, bool error);
    // The question was taken into the chat: the field empties.
    void questionTaken();
    void evaluated(int score, const QString& feedback);
    // A small alert with a title and a Close button.
    void alert(const QString& title, const QString& text);
    void scrollChatToEnd();

private:

    ServiceRegistry& services_;
    StudentPracticeRepository repository_;
    QTimer* refreshTimer_ = nullptr;
    LoadOrder loadOrder_;
    LoadOrder historyOrder_;
    bool loading_ = true;
    bool closed_ = false;
    std::optional<Json> dailyCase_;
    std::vector<Json> chat_;
    std::vector<Json> history_;
    Json referralInfo_ = Json::object();
    Json summary_ = Json::object();
    Json conversionStatus_ = Json::object();
    bool inConsultation_ = false;
    int aiSubTab_ = 0;
    bool askingPatient_ = false;
    bool historyLoading_ = false;
    bool caseHeaderExpanded_ = false;
    QString question_;
    std::vector<Json> rubricsTray_;
};
