#pragma once

#include "core/widgets/placeholder_screen.h"

// The quick repertory page of a clinic.
class RepertorizationScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    RepertorizationScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
