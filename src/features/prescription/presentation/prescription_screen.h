#pragma once

#include "core/json/json_util.h"
#include "core/widgets/placeholder_screen.h"

#include <optional>

// The prescription editor of one case: its cart, potencies and dosing, history and checkout.
class PrescriptionScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    PrescriptionScreen(ServiceRegistry& services, const QString& clinicId, const QString& caseId, const QString& title,
                       std::optional<Json> initialRemedy = std::nullopt, QWidget* parent = nullptr);

    const QString& clinicId() const { return clinicId_; }
    const QString& caseId() const { return caseId_; }
    const std::optional<Json>& initialRemedy() const { return initialRemedy_; }

private:
    QString clinicId_;
    QString caseId_;
    std::optional<Json> initialRemedy_;
};
