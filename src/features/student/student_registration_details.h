#pragma once

#include "features/onboarding/registration_wizard.h"
#include "features/onboarding/registration_widgets.h"

class QComboBox;
class QLabel;

// Step 2 of the student application: stream, degree programme and year of study (fixed lists by
// stream), the college and its state (searchable picks with a typed way out) and the roll number.
class StudentRegistrationDetails : public RegistrationDetails {
    Q_OBJECT
public:
    using RegistrationDetails::RegistrationDetails;

    QList<QWidget*> buildCards(QWidget* parent, RegistrationUi::FormChecks& checks) override;
    QWidget* firstField() const override;
    QList<DocumentSlot> documentSlots() const override;
    QString documentsSubtitle() const override;
    QString missingDocument(const std::function<bool(const QString&)>& filled) const override;
    QStringList sentDocuments(const std::function<bool(const QString&)>& filled) const override;
    void appendFields(MultipartFields& fields, const Applicant& applicant) const override;
    SuccessPage successPage(const Applicant& applicant, const QString& supportEmail) const override;

private:
    void setStream(const QString& stream);
    void refresh() override;
    QString college() const;
    QString collegeState() const;

    QString stream_ = QStringLiteral("homeopathy");
    QString qualification_ = QStringLiteral("BHMS - Bachelor of Homoeopathic Medicine and Surgery");
    QString yearOfStudy_ = QStringLiteral("3rd Year BHMS");
    QComboBox* streamBox_ = nullptr;
    QComboBox* programmeBox_ = nullptr;
    QComboBox* yearBox_ = nullptr;
    RegistrationUi::PickInput college_;
    RegistrationUi::TextField otherCollege_;
    RegistrationUi::PickInput state_;
    RegistrationUi::TextField otherState_;
    QLineEdit* rollNumber_ = nullptr;
};
