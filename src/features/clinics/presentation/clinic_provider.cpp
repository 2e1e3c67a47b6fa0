/*
 * Keeps the clinic list, the selected clinic and the last error, and notifies listeners around
 * each request. Both coroutines note the generation before waiting and compare it afterwards, so a
 * reply that arrives after reset() changes none of this state. Failures arrive through attempt as
 * an outcome and become error text instead of escaping.
 */
#include "features/clinics/presentation/clinic_provider.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "features/clinics/data/clinic_repository.h"

#include <QPointer>

ClinicProvider::ClinicProvider(ClinicRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

// A selection without a usable id counts as no selection.
std::optional<QString> ClinicProvider::selectedClinicId() const {
    if (!selected_.is_object()) return std::nullopt;
    const QString id = json::text(json::at(selected_, "id"));
    if (id.isEmpty()) return std::nullopt;
    return id;
}

QCoro::Task<void> ClinicProvider::loadClinics() {
    QPointer<ClinicProvider> self(this);
    const quint64 generation = generation_;
    ++loads_;
    notifyListeners();
    auto outcome = co_await attempt(repository_.listMine());
    if (!self) co_return;
    --loads_;
    // A reply to a request sent before reset() belongs to a session that has ended.
    if (generation == generation_) {
        if (outcome.error) {
            error_ = errorText(outcome.error);
        } else {
            clinics_ = std::move(*outcome.value);
            // Only a missing selection is filled, so a reload keeps the clinic already selected,
            // as the older copy.
            if (!clinics_.empty() && selected_.is_null()) selected_ = clinics_.front();
            listLoaded_ = true;
            error_.reset();
        }
    }
    // Listeners are told even when the reply was discarded, because the loads_ count has changed.
    notifyListeners();
}

QCoro::Task<bool> ClinicProvider::createClinicFull(Json body, AfterCreate afterCreate) {
    QPointer<ClinicProvider> self(this);
    const quint64 generation = generation_;
    ++creations_;
    notifyListeners();
    auto outcome = co_await attempt(repository_.createFull(std::move(body)));
    if (outcome.ok() && afterCreate) {
        // The clinic exists on the server; a failure to refresh what depends on it must not
        // report the creation as failed.
        co_await attempt(afterCreate());
    }
    if (!self) co_return false;
    --creations_;
    if (generation != generation_) {
        notifyListeners();
        co_return false;
    }
    if (outcome.error) {
        error_ = errorText(outcome.error);
        notifyListeners();
        co_return false;
    }
    // The server's reply joins the list and becomes the selection without a reload.
    clinics_.push_back(*outcome.value);
    selected_ = *outcome.value;
    error_.reset();
    notifyListeners();
    co_return true;
}

void ClinicProvider::reset() {
    // The request counters are left alone, since requests still running will lower them when they
    // finish.
    ++generation_;
    clinics_.clear();
    selected_ = Json();
    listLoaded_ = false;
    error_.reset();
    notifyListeners();
}
