#pragma once

#include "core/app/observable.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class CaseRepository;

// The cases of the patient on screen. It remembers whose cases it holds (clinic and patient) so
// that a late reply, or a failure, never shows one patient's cases under another.
class CaseProvider : public Observable {
    Q_OBJECT
public:
    explicit CaseProvider(CaseRepository& repository, QObject* parent = nullptr);

    CaseRepository& repository() { return repository_; }
    const std::vector<Json>& cases() const { return cases_; }
    const QString& clinicId() const { return clinicId_; }
    const QString& patientId() const { return patientId_; }
    bool isLoading() const { return isLoading_; }
    // Why the latest load of the cases held failed; empty after a success or reset().
    const QString& error() const { return error_; }
    // Why the latest createCase failed (the server's reason); empty after a success.
    const QString& createError() const { return createError_; }

    // Loads the patient's cases. Only the reply of the latest load counts; a failure keeps the
    // rows of the same patient, clears those of another and sets error().
    QCoro::Task<void> loadCases(QString clinicId, QString patientId);
    // Creates a case; on success it stands first in that patient's list. Never throws: a refusal
    // returns false and leaves its text in createError().
    QCoro::Task<bool> createCase(QString clinicId, QString patientId, QString chiefComplaint, QString notes);
    // Marks a case final on the server and puts the server's record in the list. False when the
    // server did not finalise it, so the caller can stay on the draft. Never throws.
    QCoro::Task<bool> finalizeCase(QString clinicId, QString caseId);
    // Empties the list; replies of requests sent before are dropped.
    void reset();

private:
    bool holds(const QString& clinicId, const QString& patientId) const {
        return clinicId_ == clinicId && patientId_ == patientId;
    }

    CaseRepository& repository_;
    std::vector<Json> cases_;
    QString clinicId_;
    QString patientId_;
    bool isLoading_ = false;
    QString error_;
    QString createError_;
    quint64 generation_ = 0;  // bumped by reset()
    quint64 latestLoad_ = 0;
};
