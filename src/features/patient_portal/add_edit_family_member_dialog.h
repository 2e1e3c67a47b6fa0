#pragma once

#include "core/json/json_util.h"
#include "features/patient_portal/data/family_member_repository.h"
#include "features/patient_portal/family_member_model.h"

#include <QCoroTask>
#include <QDialog>
#include <QStringList>

#include <optional>

class ProgressButton;
class QComboBox;
class QLabel;
class QLineEdit;

// Adds or edits one family member. From the clinic side (a clinic id and a patient id given) it
// always creates the member under that clinic patient; from the portal it creates or updates the
// signed-in patient's own member. Accepted after a successful save; rejected when cancelled.
class AddEditFamilyMemberDialog : public QDialog {
    Q_OBJECT
public:
    AddEditFamilyMemberDialog(FamilyMemberRepository repository, std::optional<FamilyMemberModel> member = std::nullopt,
                              QString clinicId = {}, QString patientId = {}, QWidget* parent = nullptr);

    static const QStringList& relations();
    static const QStringList& genders();

    struct Fields {
        QString fullName;
        QString relation;
        QString gender;
        QString age;
        QString height;
        QString weight;
        QString bloodGroup;
        QString diabetes;
        QString bloodPressure;
        QString thyroid;
        QString cholesterol;
        QString allergies;
    };
    // All twelve keys, in order; empty entries and choices are null.
    static Json bodyFor(const Fields& fields);
    Fields fields() const;

private:
    QCoro::Task<void> save();
    QCoro::Task<Json> send(Json body);

    FamilyMemberRepository repository_;
    std::optional<FamilyMemberModel> member_;
    QString clinicId_;
    QString patientId_;
    bool saving_ = false;

    QLineEdit* name_ = nullptr;
    QLabel* nameError_ = nullptr;
    QComboBox* relation_ = nullptr;
    QComboBox* gender_ = nullptr;
    QLineEdit* age_ = nullptr;
    QComboBox* bloodGroup_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* weight_ = nullptr;
    QComboBox* diabetes_ = nullptr;
    QComboBox* bloodPressure_ = nullptr;
    QComboBox* thyroid_ = nullptr;
    QComboBox* cholesterol_ = nullptr;
    QLineEdit* allergies_ = nullptr;
    ProgressButton* save_ = nullptr;
};
