#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class PatientRepository;

// The patient list of one clinic, shared by the patient screens. It remembers whose list it holds
// so that a late reply, or a failure, never puts one clinic's patients in front of another's.
class PatientProvider : public Observable {
    Q_OBJECT
public:
    explicit PatientProvider(PatientRepository& repository, QObject* parent = nullptr);

    PatientRepository& repository() { return repository_; }
    const std::vector<Json>& patients() const { return patients_; }
    // The clinic whose patients the list holds; empty when it holds nobody's.
    const QString& clinicId() const { return clinicId_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    // Loads the clinic's list. Only the reply of the latest load counts; a failure keeps the rows
    // of the same clinic and clears those of another.
    QCoro::Task<void> loadPatients(QString clinicId);
    // Creates a patient; on success it stands first in the list of its clinic. Never throws.
    QCoro::Task<bool> createPatient(QString clinicId, Json body);
    // Empties the list and the error; replies of requests sent before are dropped.
    void reset();

private:
    PatientRepository& repository_;
    std::vector<Json> patients_;
    QString clinicId_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    quint64 generation_ = 0;  // bumped by reset()
    quint64 latestLoad_ = 0;
};
