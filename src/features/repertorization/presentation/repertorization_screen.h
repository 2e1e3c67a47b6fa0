#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTabBar;
class RepertorizationPanel;
class ServiceRegistry;

// The quick repertory of a clinic: case taking, repertorization and prescribing without opening
// a patient's case, all on the pseudo case "quick_repertory", which the server keeps like any
// other case of the clinic.
class RepertorizationScreen : public QWidget {
    Q_OBJECT
public:
    RepertorizationScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);

    static inline const QString kQuickCaseId = QStringLiteral("quick_repertory");
    static inline const QString kTitle = QStringLiteral("Repertorization & Case Taking");

    const QString& clinicId() const { return clinicId_; }
    RepertorizationPanel* panel() const { return panel_; }

private:
    // Opens the prescription editor of the quick case, with a remedy to add at once when given.
    QCoro::Task<void> openPrescription(std::optional<Json> remedy);

    ServiceRegistry& services_;
    QString clinicId_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* bodies_ = nullptr;
    RepertorizationPanel* panel_ = nullptr;
};
