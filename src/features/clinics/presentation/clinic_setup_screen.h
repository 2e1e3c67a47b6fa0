/*
 * Declares a widget that collects the data of a new clinic, checks it and hands it to
 * ClinicProvider. Fields carries the input from the widgets to validate() and bodyFor(), and
 * FieldErrors carries the messages back to the form. What is visible follows the provider's state,
 * not flags kept in this class.
 */
#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AuthProvider;
class ClinicProvider;
class ProgressButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServiceRegistry;

// The form on which a clinic user without any clinic creates one.
class ClinicSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClinicSetupScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    struct ClinicTypeOption {
        QString value;
        QString label;
    };
    // The kinds of practice the form offers, the default first.
    static const QList<ClinicTypeOption>& clinicTypes();
    // The states the form offers, in their order.
    static const QStringList& states();
    // Must be one of states(), or the box could not select it.
    static QString defaultState() { return QStringLiteral("Telangana"); }

    // A default-constructed value already has a type and a state, the same ones bodyFor() falls
    // back to.
    struct Fields {
        QString name;
        QString clinicType = QStringLiteral("individual");
        QString email;
        QString phone;
        QString address;
        QString city;
        QString pinCode;
        QString state = defaultState();
    };
    // An empty optional means that the field passed; a message means that it must be corrected.
    struct FieldErrors {
        std::optional<QString> name;
        std::optional<QString> email;
        std::optional<QString> phone;
        std::optional<QString> address;
        std::optional<QString> city;
        std::optional<QString> pinCode;

        bool ok() const { return !name && !email && !phone && !address && !city && !pinCode; }
    };
    static FieldErrors validate(const Fields& fields);
    // The request body: every text trimmed.
    static Json bodyFor(const Fields& fields);

    Fields fields() const;

private:
    QCoro::Task<void> submit();
    void showErrors(const FieldErrors& errors);
    void syncWithProvider();

    ServiceRegistry& services_;
    ClinicProvider& clinics_;
    AuthProvider& auth_;
    // The widgets belong to their Qt parents, so these pointers are never deleted here.
    QLineEdit* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QLineEdit* city_ = nullptr;
    QLineEdit* pinCode_ = nullptr;
    QComboBox* state_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* emailError_ = nullptr;
    QLabel* phoneError_ = nullptr;
    QLabel* addressError_ = nullptr;
    QLabel* cityError_ = nullptr;
    QLabel* pinCodeError_ = nullptr;
    QLabel* providerError_ = nullptr;
    ProgressButton* submit_ = nullptr;
    // Of this box and loadFailure_, syncWithProvider() shows exactly one at a time.
    QWidget* fieldsBox_ = nullptr;
    QWidget* loadFailure_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* signOut_ = nullptr;
};
