/*
 * Holds the portal's server data in observable states for widgets to draw. Each load takes a turn
 * from its LoadOrder, awaits the repository through attempt(), stores the reply only if accept()
 * takes that turn, and notifies listeners. A state can be destroyed while its request is pending,
 * so each coroutine keeps a QPointer to itself and tests it after the await before touching
 * members. PortalLoaders owns the repository and the states, sets off the first loads, and reloads
 * what a paid delivery affects.
 */
#include "features/patient_portal/presentation/portal_loaders.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "features/patient_portal/delivery/delivery_payment_sheet.h"
#include "features/patient_portal/data/coin_wallet.h"

#include <QPointer>
#include <QTimer>

namespace {

// Returns the timer stopped, so the caller decides when polling begins. The owner is both parent
// and connection context, so ticks end with it and the callback may capture the owner's this
// pointer.
QTimer* pollTimer(QObject* owner, TimerIntervals& intervals, int periodMs, std::function<void()> tick) {
    auto* timer = new QTimer(owner);
    timer->setInterval(intervals.scaledMs(periodMs));
    QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
    return timer;
}

}  // namespace

CoinBalanceState::CoinBalanceState(PortalRepository& repository, TimerIntervals& intervals, QObject* parent)
    : Observable(parent), repository_(repository), intervals_(intervals) {}

void CoinBalanceState::start() {
    // A second start() restarts this timer instead of adding another poll.
    if (!timer_) timer_ = pollTimer(this, intervals_, kPollMs, [this] { fireAndForget(fetch()); });
    // The timer first fires after a full period, so the first balance is requested here.
    fireAndForget(fetch());
    timer_->start();
}

QCoro::Task<void> CoinBalanceState::fetch() {
    QPointer<CoinBalanceState> self(this);
    // Taken before the await, so turns follow the order of the requests and not that of the
    // replies.
    const quint64 turn = order_.begin();
    const Outcome<Json> reply = co_await attempt(repository_.wallet());
    // Every failure is silent: the chip keeps the last balance until the next tick.
    if (!self || !reply.ok()) co_return;
    const std::optional<qint64> balance = CoinWallet::balance(*reply.value);
    // A reply without a balance returns before accept() is asked, so its turn is not used.
    if (!balance || !order_.accept(turn)) co_return;
    coins_ = *balance;
    notifyListeners();
}

PatientHomeFeed::PatientHomeFeed(PortalRepository& repository, TimerIntervals& intervals, Clock& clock,
                                 QObject* parent)
    : Observable(parent), repository_(repository), intervals_(intervals), clock_(clock) {}

void PatientHomeFeed::start() {
    if (!timer_) timer_ = pollTimer(this, intervals_, kPollMs, [this] { fireAndForget(loadRecent(true)); });
    fireAndForget(loadRecent(false));
    fireAndForget(loadFeaturedDoctors());
    timer_->start();
}

// visibleLoads_ counts the non-silent loads in flight. With two overlapping it goes 1, 2, then 1
// when either ends, which keeps the loading state, and 0 when the other ends, which clears it.
QCoro::Task<void> PatientHomeFeed::loadRecent(bool silent) {
    QPointer<PatientHomeFeed> self(this);
    const quint64 turn = recentOrder_.begin();
    if (!silent) {
        ++visibleLoads_;
        // loadingRecent_ starts out true, so the first visible load sends no notification here.
        if (!loadingRecent_) {
            loadingRecent_ = true;
            notifyListeners();
        }
    }
    const Outcome<std::vector<Json>> reply = co_await attempt(repository_.appointments());
    if (!self) co_return;
    bool changed = false;
    if (reply.ok() && recentOrder_.accept(turn)) {
        // A failed load keeps what is shown; the next poll tries again.
        const QDateTime now = clock_.nowUtc();
        std::vector<Json> upcoming;
        for (const Json& appointment : *reply.value) {
            if (PortalRecords::isUpcoming(appointment, now)) upcoming.push_back(appointment);
        }
        recent_ = std::move(upcoming);
        changed = true;
    }
    // The silent test must stay first: a silent load never raised the count, and lowering it would
    // take 0 to -1. This step also runs after a failure, otherwise the loading state would stay
    // on.
    if (!silent && --visibleLoads_ == 0 && loadingRecent_) {
        loadingRecent_ = false;
        changed = true;
    }
    if (changed) notifyListeners();
}

QCoro::Task<void> PatientHomeFeed::loadFeaturedDoctors() {
    QPointer<PatientHomeFeed> self(this);
    const quint64 turn = doctorsOrder_.begin();
    const Outcome<std::vector<Json>> reply = co_await attempt(repository_.onlineDoctors());
    // A failure leaves the list as it was, and the poll does not ask for doctors again.
    if (!self || !reply.ok() || !doctorsOrder_.accept(turn)) co_return;
    featuredDoctors_ = *reply.value;
    notifyListeners();
}

PatientProfileState::PatientProfileState(PortalRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

QCoro::Task<void> PatientProfileState::load() {
    QPointer<PatientProfileState> self(this);
    const quint64 turn = order_.begin();
    if (!loading_) {
        loading_ = true;
        notifyListeners();
    }
    const Outcome<Json> reply = co_await attempt(repository_.profile());
    if (!self) co_return;
    if (reply.ok()) {
        if (order_.accept(turn)) {
            profile_ = *reply.value;
            // The fields are rebuilt from the new profile, so a reload replaces values kept by an
            // earlier save.
            fields_ = PortalRecords::ProfileFields::fromProfile(profile_);
            loaded_ = true;
            loadError_.clear();
        }
    } else if (!loaded_ && order_.isLatest(turn)) {
        loadError_ = errorText(reply.error);
    }
    // An older request that ends while a newer one runs must not end the loading state.
    if (order_.isLatest(turn)) loading_ = false;
    notifyListeners();
}

// The edited fields are taken by value: the coroutine keeps its own copy across the await, when
// the caller's object may be gone.
QCoro::Task<std::optional<QString>> PatientProfileState::save(PortalRecords::ProfileFields edited) {
    QPointer<PatientProfileState> self(this);
    if (!loaded_ || saving_) co_return errorText(std::make_exception_ptr(PlainError(QStringLiteral("The profile has not been loaded."))));
    // Set before the await, so a second save() is turned away by the check above.
    saving_ = true;
    notifyListeners();
    // A save does not update profile_, so later saves build on the same loaded profile until
    // load() succeeds again.
    const Outcome<Json> reply = co_await attempt(repository_.saveProfile(PortalRecords::profileSaveBody(profile_, edited)));
    // Worked out from the reply alone, so the caller still gets the result if this state was
    // destroyed meanwhile.
    const std::optional<QString> failure =
        reply.error ? std::optional<QString>(errorText(reply.error)) : std::nullopt;
    if (!self) co_return failure;
    saving_ = false;
    // The edited values stay in the fields; the page does not reload after a save.
    if (!failure) fields_ = edited;
    notifyListeners();
    co_return failure;
}

ReferralInfoState::ReferralInfoState(PortalRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

// A failure leaves info_ unchanged and records no reason; listeners only see loading_ fall.
QCoro::Task<void> ReferralInfoState::load() {
    QPointer<ReferralInfoState> self(this);
    const quint64 turn = order_.begin();
    const Outcome<Json> reply = co_await attempt(repository_.referralInfo());
    if (!self) co_return;
    if (reply.ok() && order_.accept(turn)) info_ = *reply.value;
    if (order_.isLatest(turn)) loading_ = false;
    notifyListeners();
}

// The request is passed in as a function, so one class serves any list the repository returns.
PortalListState::PortalListState(Fetch fetch, QObject* parent) : Observable(parent), fetch_(std::move(fetch)) {}

QCoro::Task<void> PortalListState::load() {
    QPointer<PortalListState> self(this);
    const quint64 turn = order_.begin();
    ++running_;
    if (!loading_) {
        loading_ = true;
        notifyListeners();
    }
    const Outcome<std::vector<Json>> reply = co_await attempt(fetch_());
    if (!self) co_return;
    if (reply.ok()) {
        if (order_.accept(turn)) {
            items_ = *reply.value;
            loaded_ = true;
            error_.clear();
        }
    } else if (!loaded_ && order_.isLatest(turn)) {
        error_ = errorText(reply.error);
    }
    // Each call that gets here raised the count once, whether it succeeded, failed or was
    // outdated, so the flag falls with the last one.
    if (--running_ == 0) loading_ = false;
    notifyListeners();
}

PortalLoaders::PortalLoaders(ServiceRegistry& services, QObject* parent)
    : QObject(parent), repository_(std::make_unique<PortalRepository>(services)) {
    PortalRepository& repo = *repository_;
    TimerIntervals& intervals = services.get<TimerIntervals>();
    coins = new CoinBalanceState(repo, intervals, this);
    home = new PatientHomeFeed(repo, intervals, services.get<Clock>(), this);
    profile = new PatientProfileState(repo, this);
    referralPage = new ReferralInfoState(repo, this);
    profileReferralCard = new ReferralInfoState(repo, this);
    // The lambda refers to the repository object itself, not to the local name, so it stays valid
    // after the constructor.
    prescriptions = new PortalListState([&repo] { return repo.prescriptions(); }, this);
    invoices = new PortalListState([&repo] { return repo.billings(); }, this);
    // A delivery paid on any page changes the prescription, its invoice and the consultation.
    connect(&MedicineCheckout::events(), &MedicineCheckout::Events::paid, this, [this] {
        fireAndForget(prescriptions->load());
        fireAndForget(invoices->load());
        // Silent, so the home does not fall back to its loading state after a payment.
        fireAndForget(home->loadRecent(true));
    });
}

// The states go before the repository they use.
PortalLoaders::~PortalLoaders() {
    // A copy of the child list, because deleting a child removes it from the parent's own list.
    // Left to the QObject destructor, the children would outlive the repository_ member.
    const QList<QObject*> states = children();
    for (QObject* state : states) delete state;
}

void PortalLoaders::start() {
    coins->start();
    home->start();
    fireAndForget(profile->load());
    fireAndForget(referralPage->load());
    fireAndForget(profileReferralCard->load());
    fireAndForget(prescriptions->load());
    fireAndForget(invoices->load());
}
