#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;
class UnifiedRecordsModel;

// The clinic's offline and online patients in one searchable list; each row opens the patient's
// case history.
class UnifiedPatientRecordsScreen : public QWidget {
    Q_OBJECT
public:
    UnifiedPatientRecordsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

    const QString& filter() const { return filter_; }
    UnifiedRecordsModel* model() const { return model_; }
    // "/clinics/{clinicId}/patients/unified-records?patient_type=…" and "&q=…" for a search.
    static QString recordsPath(const QString& clinicId, const QString& filter, const QString& search);

    // Fetches with the given search text, or with the field's trimmed text when none is given.
    QCoro::Task<void> fetch(std::optional<QString> search = std::nullopt);

private:
    void setFilter(const QString& filter);
    void showState();
    void updateChips();
    void openHistory(int row);

    ServiceRegistry& services_;
    QString clinicId_;
    QString filter_ = QStringLiteral("all");
    bool loading_ = false;
    std::optional<QString> error_;
    quint64 fetchSeq_ = 0;
    QString lastText_;

    QLineEdit* search_ = nullptr;
    QAction* clear_ = nullptr;
    QPushButton* allChip_ = nullptr;
    QPushButton* offlineChip_ = nullptr;
    QPushButton* onlineChip_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QListView* list_ = nullptr;
    UnifiedRecordsModel* model_ = nullptr;
};
