#include "features/patients/presentation/patient_provider.h"

#include "core/api/api_errors.h"
#include "features/patients/data/patient_repository.h"

#include <QPointer>

PatientProvider::PatientProvider(PatientRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

QCoro::Task<void> PatientProvider::loadPatients(QString clinicId) {
    QPointer<PatientProvider> self(this);
    const quint64 generation = generation_;
    const quint64 load = ++latestLoad_;
    isLoading_ = true;
    notifyListeners();
    std::vector<Json> patients;
    std::exception_ptr failure;
    try {
        patients = co_await repository_.list(clinicId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A load that a later one superseded says nothing: the later one owns the list and the flag.
    if (!self || load != latestLoad_) co_return;
    isLoading_ = false;
    if (generation == generation_) {
        if (failure) {
            error_ = errorText(failure);
            if (clinicId_ != clinicId) {
                patients_.clear();
                clinicId_ = clinicId;
            }
        } else {
            patients_ = std::move(patients);
            clinicId_ = clinicId;
            error_.reset();
        }
    }
    notifyListeners();
}

QCoro::Task<bool> PatientProvider::createPatient(QString clinicId, Json body) {
    QPointer<PatientProvider> self(this);
    const quint64 generation = generation_;
    Json created;
    std::exception_ptr failure;
    try {
        created = co_await repository_.create(clinicId, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return !failure;
    if (generation != generation_) co_return !failure;
    if (failure) {
        error_ = errorText(failure);
        notifyListeners();
        co_return false;
    }
    // The list of another clinic is left alone; that clinic's screen reloads its own list.
    if (clinicId_ == clinicId || (clinicId_.isEmpty() && patients_.empty())) {
        patients_.insert(patients_.begin(), created);
        clinicId_ = clinicId;
    }
    notifyListeners();
    co_return true;
}

void PatientProvider::reset() {
    ++generation_;
    patients_.clear();
    clinicId_.clear();
    error_.reset();
    notifyListeners();
}
