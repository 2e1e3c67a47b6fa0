#include "features/cases/presentation/narrative_notes_form.h"

#include <QLabel>
#include <QVBoxLayout>

NarrativeNotesForm::NarrativeNotesForm(ServiceRegistry&, const QString& clinicId, const QString& caseId, QWidget* parent)
    : QWidget(parent), clinicId_(clinicId), caseId_(caseId) {
    setObjectName(QStringLiteral("narrativeNotesForm"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("The case-taking form opens here."), this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
}
