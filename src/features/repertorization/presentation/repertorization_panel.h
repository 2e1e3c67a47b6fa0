#pragma once

#include "core/json/json_util.h"

#include <QString>
#include <QWidget>

#include <functional>

class ServiceRegistry;

// The rubric search, browse, tray and remedy panel of one case. It calls onAddToPrescription
// with the remedy the doctor chooses to prescribe.
class RepertorizationPanel : public QWidget {
    Q_OBJECT
public:
    RepertorizationPanel(ServiceRegistry& services, const QString& clinicId, const QString& caseId,
                         std::function<void(const Json& remedy)> onAddToPrescription, QWidget* parent = nullptr);

    const QString& clinicId() const { return clinicId_; }
    const QString& caseId() const { return caseId_; }
    // Hands a remedy on as the panel's prescribe action does.
    void addToPrescription(const Json& remedy) const {
        if (onAddToPrescription_) onAddToPrescription_(remedy);
    }

private:
    QString clinicId_;
    QString caseId_;
    std::function<void(const Json& remedy)> onAddToPrescription_;
};
