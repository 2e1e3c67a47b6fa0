#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class PatientListModel;
class PatientProvider;
class QAction;
class QLineEdit;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;

// The clinic's patient list: every patient of the clinic, narrowed on the device as the user types
// a name or a phone number.
class PatientSearchScreen : public QWidget {
    Q_OBJECT
public:
    PatientSearchScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    // The query as matched: the field's text trimmed and lower-cased.
    const QString& query() const { return query_; }
    PatientListModel* model() const { return model_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncWithProvider();
    void setQuery(const QString& text);
    void openRow(int row);
    QCoro::Task<void> openPatient(QString patientId);
    QCoro::Task<void> addPatient();

    ServiceRegistry& services_;
    PatientProvider& provider_;
    QString clinicId_;
    QString query_;
    QLineEdit* search_ = nullptr;
    QAction* clear_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QListView* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    PatientListModel* model_ = nullptr;
    QPushButton* newPatient_ = nullptr;
};
