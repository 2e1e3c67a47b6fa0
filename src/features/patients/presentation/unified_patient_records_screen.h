#pragma once

#include "core/widgets/placeholder_screen.h"

// The browser of the clinic's offline and online patient records.
class UnifiedPatientRecordsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    UnifiedPatientRecordsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    const QString& clinicId() const { return clinicId_; }

private:
    QString clinicId_;
};
