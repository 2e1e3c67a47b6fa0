#pragma once

#include "app/route_table.h"
#include "core/json/json_util.h"
#include "features/auth/presentation/auth_provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ClinicProvider;
class QVBoxLayout;
class ServiceRegistry;

// What the router needs to know about the session.
struct SessionFacts {
    AuthStatus status = AuthStatus::unknown;
    QString systemRole;    // "clinic_user" when the user has none
    QString doctorStream;  // lower-cased; empty when absent
    bool isSuperadmin = false;

    static SessionFacts of(const AuthProvider& auth);
};

// What the router needs to know about the clinic list of the signed-in run.
struct ClinicFacts {
    bool firstLoadEnded = false;  // the run's first clinic-list load has completed
    bool loading = false;         // a clinic-list load is running
    bool hasSelection = false;    // a clinic is selected
};

struct RouteDecision {
    ScreenChoice choice;
    bool clinicBranch = false;  // a clinic user's run (progress, setup or dashboard)

    bool operator==(const RouteDecision&) const = default;
};

// Which first screen to show. Pure: the same inputs always give the same decision.
RouteDecision decideRoute(const StartAddress& start, const SessionFacts& session, const ClinicFacts& clinic);

// The root page. It shows the screen of the current decision and replaces it only when the
// decision changes, so a notification that leaves the decision alone keeps the screen (and
// whatever was typed into it). It also drives the clinic list of a clinic user's run and cleans up
// when a session ends.
class RootRouter : public QWidget {
    Q_OBJECT
public:
    explicit RootRouter(ServiceRegistry& services, QWidget* parent = nullptr);
    ~RootRouter() override;

    const RouteDecision& decision() const { return decision_; }
    QWidget* currentScreen() const { return screen_; }
    // Forgets the address the application was started with and shows the screen of the current
    // session, as a fresh start would (a page left by its own sign-in button).
    void openRootRoute();

    static constexpr const char* kSignedOutTitle = "You are logged out";
    static constexpr const char* kSignedOutText = "Your session has expired or become invalid. Please sign in again.";
    static constexpr const char* kSignedOutButton = "Sign in again";
    // Told once per signed-in run when the system keyring could not keep the sign-in.
    static constexpr const char* kNotRememberedText =
        "This sign-in will not be remembered on this computer: the system keyring could not be used.";

Q_SIGNALS:
    void screenChanged(QWidget* screen);

private:
    void evaluate();
    void show(const RouteDecision& decision);
    QWidget* makeScreen(const ScreenChoice& choice);
    void sessionEnded(bool endedClinicRun);
    QCoro::Task<void> loadClinicsForRun(quint64 run);
    QCoro::Task<void> showSignedOutDialog();

    ServiceRegistry& services_;
    AuthProvider& auth_;
    ClinicProvider& clinics_;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> screen_;
    RouteDecision decision_;
    bool hasDecision_ = false;

    // Set on the first clinic-branch decision of a signed-in run, cleared when the run ends.
    bool clinicLoadFlag_ = false;
    bool clinicFirstLoadEnded_ = false;
    quint64 clinicRun_ = 0;
    // A signed-in run is under way (whatever its role).
    bool signedInRun_ = false;
    bool forgetNoticeShown_ = false;
    bool evaluating_ = false;
    bool evaluateAgain_ = false;
};
