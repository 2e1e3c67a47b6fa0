#pragma once

#include "core/json/json_util.h"
#include "core/widgets/placeholder_screen.h"

// The workspace of one case of a patient.
class CaseDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    CaseDetailScreen(ServiceRegistry& services, const QString& clinicId, Json caseData, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }
    const Json& caseData() const { return caseData_; }

private:
    QString clinicId_;
    Json caseData_;
};
