#pragma once

#include <QString>
#include <QWidget>

class ServiceRegistry;

// The structured case-taking form of one case.
class NarrativeNotesForm : public QWidget {
    Q_OBJECT
public:
    NarrativeNotesForm(ServiceRegistry& services, const QString& clinicId, const QString& caseId, QWidget* parent = nullptr);

    const QString& clinicId() const { return clinicId_; }
    const QString& caseId() const { return caseId_; }

private:
    QString clinicId_;
    QString caseId_;
};
