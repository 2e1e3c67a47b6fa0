/*
 * Holds one clinic's patient list with its loading flag and error, and notifies listeners as they
 * change. Loads and creations suspend on the repository, so on resuming they check that the
 * provider still exists and that their result still applies. Two counters decide that: one numbers
 * the loads, the other counts resets.
 */
#include "features/patients/presentation/patient_provider.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "features/patients/data/patient_repository.h"

#include <QPointer>

PatientProvider::PatientProvider(PatientRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

QCoro::Task<void> PatientProvider::loadPatients(QString clinicId) {
    // Becomes null if the provider is destroyed during the wait, so it is tested before any member
    // is touched.
    QPointer<PatientProvider> self(this);
    const quint64 generation = generation_;
    const quint64 load = ++latestLoad_;
    isLoading_ = true;
    notifyListeners();
    auto outcome = co_await attempt(repository_.list(clinicId));
    // A load that a later one superseded says nothing: the later one owns the list and the flag.
    if (!self || load != latestLoad_) co_return;
    isLoading_ = false;
    // After a reset the result is dropped, but the loading flag has still been cleared above.
    if (generation == generation_) {
        if (outcome.error) {
            error_ = errorText(outcome.error);
            // A failed reload of the same clinic keeps the old list; a failure for another clinic
            // empties it, so patients never appear under the wrong clinic.
            if (clinicId_ != clinicId) {
                patients_.clear();
                clinicId_ = clinicId;
            }
        } else {
            patients_ = std::move(*outcome.value);
            clinicId_ = clinicId;
            error_.reset();
        }
    }
    notifyListeners();
}

QCoro::Task<bool> PatientProvider::createPatient(QString clinicId, Json body) {
    QPointer<PatientProvider> self(this);
    const quint64 generation = generation_;
    auto outcome = co_await attempt(repository_.create(clinicId, std::move(body)));
    // After a reset the caller still learns whether the creation succeeded, but the state stays
    // untouched.
    if (!self || generation != generation_) co_return outcome.ok();
    if (outcome.error) {
        error_ = errorText(outcome.error);
        notifyListeners();
        co_return false;
    }
    const Json& created = *outcome.value;
    // The list of another clinic is left alone; that clinic's screen reloads its own list.
    if (clinicId_ == clinicId || (clinicId_.isEmpty() && patients_.empty())) {
        patients_.insert(patients_.begin(), created);
        clinicId_ = clinicId;
    }
    notifyListeners();
    co_return true;
}

void PatientProvider::reset() {
    // Makes results of requests already under way stale.
    ++generation_;
    patients_.clear();
    clinicId_.clear();
    error_.reset();
    notifyListeners();
}
