#include "app/root_router.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/cases/presentation/case_provider.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/patients/presentation/patient_provider.h"
#include "features/repertorization/presentation/repertorization_provider.h"

#include <QTimer>
#include <QVBoxLayout>

SessionFacts SessionFacts::of(const AuthProvider& auth) {
    SessionFacts facts;
    facts.status = auth.status();
    facts.systemRole = auth.systemRole();
    facts.doctorStream = json::str(auth.user(), "doctor_stream").toLower();
    facts.isSuperadmin = json::isTrue(auth.user(), "is_superadmin");
    return facts;
}

RouteDecision decideRoute(const StartAddress& start, const SessionFacts& session, const ClinicFacts& clinic) {
    // An offer link opens the offer page whoever is signed in: the invited doctor may not have
    // an account yet.
    if (const auto token = RouteTable::offerToken(start)) return {ScreenChoice::offer(*token), false};

    switch (session.status) {
    case AuthStatus::unknown:
        return {ScreenChoice::of(RouteScreen::Progress), false};
    case AuthStatus::unauthenticated:
        return {RouteTable::signedOutScreen(start), false};
    case AuthStatus::authenticated:
        break;
    }

    const QString& role = session.systemRole;
    if (role == QLatin1String("patient") || role == QLatin1String("customer"))
        return {ScreenChoice::of(RouteScreen::PatientPortal), false};
    if (role == QLatin1String("student")) return {ScreenChoice::of(RouteScreen::StudentPractice), false};
    if (role == QLatin1String("clinic_user") &&
        (session.doctorStream == QLatin1String("allopathy") || session.doctorStream == QLatin1String("ayurveda")))
        return {ScreenChoice::of(RouteScreen::OnlineDoctorDashboard), false};
    if (role == QLatin1String("medical_admin")) return {ScreenChoice::of(RouteScreen::MedicalAdmin), false};
    if (role == QLatin1String("platform_admin")) return {ScreenChoice::of(RouteScreen::PlatformAdmin), false};
    if (session.isSuperadmin) return {ScreenChoice::of(RouteScreen::PlatformAdmin), false};

    // Everyone else works in a clinic. Until the run's first clinic list is in, the setup screen
    // must not flash up for a user who has clinics.
    if (!clinic.firstLoadEnded || clinic.loading) return {ScreenChoice::of(RouteScreen::Progress), true};
    return {ScreenChoice::of(clinic.hasSelection ? RouteScreen::HomeDashboard : RouteScreen::ClinicSetup), true};
}

namespace {

// The plain page with a centred progress indicator.
class ProgressPage : public QWidget {
public:
    explicit ProgressPage(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("routerProgressPage"));
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        layout->addWidget(new ProgressRing(44, this), 0, Qt::AlignCenter);
        layout->addStretch(1);
    }
};

}  // namespace

RootRouter::RootRouter(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      auth_(services.get<AuthProvider>()),
      clinics_(services.get<ClinicProvider>()) {
    setObjectName(QStringLiteral("rootRouter"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    connect(&auth_, &AuthProvider::changed, this, &RootRouter::evaluate);
    connect(&clinics_, &ClinicProvider::changed, this, &RootRouter::evaluate);
    evaluate();
}

RootRouter::~RootRouter() = default;

void RootRouter::openRootRoute() {
    if (StartAddress* start = services_.find<StartAddress>()) *start = StartAddress();
    if (Navigator* navigator = Navigator::of(this)) navigator->popToRoot();
    evaluate();
}

void RootRouter::evaluate() {
    // A screen made below may notify synchronously; finish this pass first, then look again.
    if (evaluating_) {
        evaluateAgain_ = true;
        return;
    }
    evaluating_ = true;
    do {
        evaluateAgain_ = false;
        const SessionFacts session = SessionFacts::of(auth_);

        if (session.status == AuthStatus::authenticated) {
            if (!signedInRun_) forgetNoticeShown_ = false;
            signedInRun_ = true;
            if (!auth_.remembersSignIn() && !forgetNoticeShown_) {
                forgetNoticeShown_ = true;
                // After this pass, so that the notice lands in the window the new home is part of.
                QTimer::singleShot(0, this, [this] {
                    if (!signedInRun_) return;
                    MessageOptions options;
                    options.durationMs = 8000;
                    MessageBar::show(window(), QString::fromLatin1(kNotRememberedText), std::move(options));
                });
            }
        } else if (session.status == AuthStatus::unauthenticated && signedInRun_) {
            const bool endedClinicRun = clinicLoadFlag_;
            signedInRun_ = false;
            clinicLoadFlag_ = false;
            clinicFirstLoadEnded_ = false;
            ++clinicRun_;
            sessionEnded(endedClinicRun);
        }

        const StartAddress* start = services_.find<StartAddress>();
        const StartAddress none;
        ClinicFacts clinic{clinicFirstLoadEnded_, clinics_.isLoadingClinics(), clinics_.selectedClinicId().has_value()};
        RouteDecision next = decideRoute(start ? *start : none, session, clinic);

        if (next.clinicBranch && !clinicLoadFlag_) {
            // The first clinic-branch decision of this run: load the clinic list once the current
            // pass is over (the progress page shows meanwhile).
            clinicLoadFlag_ = true;
            clinicFirstLoadEnded_ = false;
            const quint64 run = ++clinicRun_;
            QTimer::singleShot(0, this, [this, run] {
                // The run may have ended before its load started.
                if (run == clinicRun_ && clinicLoadFlag_) fireAndForget(loadClinicsForRun(run));
            });
        }
        show(next);
    } while (evaluateAgain_);
    evaluating_ = false;
}

void RootRouter::show(const RouteDecision& decision) {
    if (hasDecision_ && decision == decision_ && screen_) return;
    decision_ = decision;
    hasDecision_ = true;
    // What the screen being left last said (a sign-in's message) does not follow onto the next.
    if (screen_) MessageBar::dismissIn(this);
    QWidget* next = makeScreen(decision.choice);
    if (screen_) {
        Navigator::markClosed(screen_);
        layout_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    screen_ = next;
    layout_->addWidget(next);
    next->show();
    Q_EMIT screenChanged(next);
}

QWidget* RootRouter::makeScreen(const ScreenChoice& choice) {
    QWidget* screen = RouteTable::build(services_, choice, this);
    if (!screen) screen = new ProgressPage(this);
    return screen;
}

void RootRouter::sessionEnded(bool endedClinicRun) {
    // Pages pushed during the session (a patient, a case…) must not stay above the sign-in.
    if (Navigator* navigator = Navigator::of(this)) navigator->popToRoot();
    // Nor what the session's screens last said ("Not authenticated" over the sign-in screen).
    MessageBar::dismissIn(this);

    QTimer::singleShot(0, this, [this, endedClinicRun] {
        // Every state object is emptied whoever was signed in, so nothing of one user is left for
        // the next. Objects never made hold nothing and are not made here.
        if (services_.isMade<ClinicProvider>()) services_.get<ClinicProvider>().reset();
        if (services_.isMade<PatientProvider>()) services_.get<PatientProvider>().reset();
        if (services_.isMade<CaseProvider>()) services_.get<CaseProvider>().reset();
        if (services_.isMade<RepertorizationProvider>()) services_.get<RepertorizationProvider>().reset();
        if (endedClinicRun && auth_.sessionExpired()) fireAndForget(showSignedOutDialog());
    });
}

QCoro::Task<void> RootRouter::loadClinicsForRun(quint64 run) {
    QPointer<RootRouter> self(this);
    ClinicProvider& clinics = clinics_;
    co_await clinics.loadClinics();
    if (!self || run != clinicRun_ || !clinicLoadFlag_) co_return;
    clinicFirstLoadEnded_ = true;
    evaluate();
}

QCoro::Task<void> RootRouter::showSignedOutDialog() {
    QList<AlertButton> buttons;
    buttons.append(AlertButton{QString::fromLatin1(kSignedOutButton), true});
    const QString title = QString::fromLatin1(kSignedOutTitle);
    const QString text = QString::fromLatin1(kSignedOutText);
    co_await showAlert(this, title, text, std::move(buttons), /*barrierDismissible=*/false);
}
