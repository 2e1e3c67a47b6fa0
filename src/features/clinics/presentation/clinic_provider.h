#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class ClinicRepository;

// The signed-in user's clinics and the one the clinic workspace works on. Nothing but a load
// (which picks the first clinic) or a creation selects a clinic; the choice is never stored.
class ClinicProvider : public Observable {
    Q_OBJECT
public:
    explicit ClinicProvider(ClinicRepository& repository, QObject* parent = nullptr);

    const std::vector<Json>& clinics() const { return clinics_; }
    // The selected clinic's entry, or null Json when none is selected.
    const Json& selectedClinic() const { return selected_; }
    // The selected clinic's "id" as text; nothing when no clinic is selected.
    std::optional<QString> selectedClinicId() const;
    // A load or a creation is running.
    bool isLoading() const { return loads_ + creations_ > 0; }
    // A load of the clinic list is running (the router waits for it; a creation keeps the setup
    // form on screen instead).
    bool isLoadingClinics() const { return loads_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    // Whether a load of the clinic list succeeded since the start or the last reset(). Until then
    // an empty list says nothing about whether the user has a clinic.
    bool hasLoadedList() const { return listLoaded_; }

    // Loads the list and selects its first clinic when none is selected yet. Never throws: a
    // failure ends in error() and leaves the list and the selection as they were.
    QCoro::Task<void> loadClinics();

    // Runs after the server created the clinic and before the new clinic is selected.
    using AfterCreate = std::function<QCoro::Task<void>()>;
    // Creates a clinic and selects it; false (with error() set) when the server refused. Never
    // throws. afterCreate lets the caller bring other state up to date (the user's roles in the
    // new clinic) before anyone sees the clinic selected.
    QCoro::Task<bool> createClinicFull(Json body, AfterCreate afterCreate = {});

    // Forgets the clinics, the selection and the error. Replies of requests sent before are
    // dropped when they arrive.
    void reset();

private:
    ClinicRepository& repository_;
    std::vector<Json> clinics_;
    Json selected_;
    std::optional<QString> error_;
    bool listLoaded_ = false;
    int loads_ = 0;
    int creations_ = 0;
    quint64 generation_ = 0;
};
