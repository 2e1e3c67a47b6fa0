#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class CaseProvider;
class ProgressButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ServiceRegistry;

// Opens a new draft case for a patient; closes with true once the server has created it.
class AddCaseScreen : public QWidget {
    Q_OBJECT
public:
    AddCaseScreen(ServiceRegistry& services, QString clinicId, QString patientId, QWidget* parent = nullptr);

private:
    QCoro::Task<void> submit();

    CaseProvider& cases_;
    QString clinicId_;
    QString patientId_;
    bool submitting_ = false;
    QLineEdit* complaint_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLabel* error_ = nullptr;
    ProgressButton* create_ = nullptr;
};
