#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class PatientProvider;
class ProgressButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServiceRegistry;

// The clinic's full registration form for a new patient. Closes with true once the server has
// created the patient.
class AddPatientScreen : public QWidget {
    Q_OBJECT
public:
    AddPatientScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);

    struct Fields {
        QString fullName;
        QString phone;
        QString address;
        std::optional<QDate> dateOfBirth;
        QString gender;
        QString preferredLanguage;
        QString email;
        QString emergencyContact;
        QString notes;
        QString height;
        QString weight;
        QString bloodGroup;
        QString diabetes;
        QString bloodPressure;
        QString thyroid;
        QString cholesterol;
    };
    // The request body: the required keys, then each optional key only when it has a value.
    static Json bodyFor(const Fields& fields);
    // Whole years from birth to today.
    static int ageOn(const QDate& birth, const QDate& today);
    // "YYYY-MM-DD  (Age: N yrs)".
    static QString shownDate(const QDate& birth, const QDate& today);

    static const QStringList& genders();
    static const QStringList& languages();

    Fields fields() const;
    // What the date picker does when a date is picked.
    void setDateOfBirth(const QDate& date);

private:
    QCoro::Task<void> pickDate();
    QCoro::Task<void> save();
    bool validate();
    QDate today() const;

    ServiceRegistry& services_;
    PatientProvider& provider_;
    QString clinicId_;
    std::optional<QDate> dateOfBirth_;
    bool saving_ = false;

    QLineEdit* fullName_ = nullptr;
    QPushButton* dateBox_ = nullptr;
    QComboBox* gender_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLabel* phoneCounter_ = nullptr;
    QComboBox* bloodGroup_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* weight_ = nullptr;
    QComboBox* diabetes_ = nullptr;
    QComboBox* bloodPressure_ = nullptr;
    QComboBox* thyroid_ = nullptr;
    QComboBox* cholesterol_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QComboBox* language_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* emergency_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLabel* fullNameError_ = nullptr;
    QLabel* phoneError_ = nullptr;
    QLabel* addressError_ = nullptr;
    QLabel* error_ = nullptr;
    ProgressButton* save_ = nullptr;
};
