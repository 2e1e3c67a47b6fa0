#pragma once

#include <QCoroTask>
#include <QWidget>

class AiPatientTab;
class RepertoryLabTab;
class StudentHomeTab;
class StudentSummaryTab;
class StudentProfileTab;
class QLabel;
class QStackedWidget;
class QTabWidget;
class ServiceRegistry;
class StudentPracticeState;

// The signed-in student's whole application: one screen of seven tabs over one state object,
// behind a progress page while a load that shows its progress runs.
class StudentPracticeScreen : public QWidget {
    Q_OBJECT
public:
    explicit StudentPracticeScreen(ServiceRegistry& services, QWidget* parent = nullptr);
    ~StudentPracticeScreen() override;

    StudentPracticeState& state() { return *state_; }
    QTabWidget* tabs() const { return tabs_; }
    AiPatientTab* aiPatientTab() const { return aiTab_; }
    RepertoryLabTab* labTab() const { return labTab_; }
    StudentHomeTab* homeTab() const { return homeTab_; }

    // One back request: the first step that applies (the lab's path and sub-tab, the consultation,
    // then Home, then leaving).
    QCoro::Task<void> back();
    QCoro::Task<void> signOut();
    // Asks, deletes the account and signs out.
    QCoro::Task<void> deleteAccount();

    static constexpr int kTabCount = 7;

private:
    void sync();
    void buildPages();
    void showNotice(const QString& text, bool error);
    void openReferrals();
    // Ends the student's session at this computer and leaves for the sign-in.
    QCoro::Task<void> endSession();

    ServiceRegistry& services_;
    StudentPracticeState* state_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* streak_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    AiPatientTab* aiTab_ = nullptr;
    RepertoryLabTab* labTab_ = nullptr;
    StudentHomeTab* homeTab_ = nullptr;
    StudentSummaryTab* summaryTab_ = nullptr;
    StudentProfileTab* profileTab_ = nullptr;
    bool pagesBuilt_ = false;
    bool wasLoading_ = true;
};
