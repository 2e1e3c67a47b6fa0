#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;
class ServiceRegistry;

// A patient's earlier cases, in a bottom sheet over the window.
class PatientCaseHistorySheet {
public:
    // Completes when the sheet closes.
    static QCoro::Task<void> show(QWidget* anyWidgetInWindow, ServiceRegistry& services, const QString& clinicId,
                                  const QString& patientId, const QString& name, const QString& uniqueId, bool isOnline);
};
