#pragma once

#include "features/onboarding/registration_wizard.h"
#include "features/onboarding/registration_widgets.h"

#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

// Steps 2 and 3 of the doctor and practice application: the professional credentials and the
// practice setup. The practice type decides the clinic fields, the documents asked for and the
// practice fields of the application.
class DoctorRegistrationDetails : public RegistrationDetails {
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
    // A pick from a list with the field for a value typed by hand below it.
    struct Pick {
        RegistrationUi::PickInput pick;
        RegistrationUi::TextField manual;
    };
    Pick addPick(QWidget* parent, QLayout* layout, RegistrationUi::FormChecks& checks, const QString& name, const QString& caption,
                 const QString& hint, const QString& dialogTitle, const QStringList* rows, const QString& required,
                 const QString& manualName, const QString& manualCaption, const QString& manualHint, const QString& manualRequired);
    QWidget* buildCredentials(QWidget* parent, RegistrationUi::FormChecks& checks);
    QWidget* buildPracticeSetup(QWidget* parent, RegistrationUi::FormChecks& checks);
    QCoro::Task<void> chooseSpecialities(QWidget* parent);
    void refresh() override;
    bool onlineOnly() const;

    QComboBox* stream_ = nullptr;
    Pick qualification_;
    Pick university_;
    QLineEdit* registrationNumber_ = nullptr;
    Pick council_;
    Pick state_;
    QLineEdit* experience_ = nullptr;
    QList<QPushButton*> languageChips_;
    QStringList languages_;
    QPushButton* specialitiesBox_ = nullptr;
    QStringList specialities_;
    QComboBox* practiceType_ = nullptr;
    QWidget* clinicFields_ = nullptr;
    QLineEdit* clinicName_ = nullptr;
    QPlainTextEdit* clinicAddress_ = nullptr;
    QWidget* onlinePanel_ = nullptr;
    QList<Pick> picks_;
};
