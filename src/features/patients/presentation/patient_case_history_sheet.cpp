#include "features/patients/presentation/patient_case_history_sheet.h"

#include "core/widgets/bottom_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

QCoro::Task<void> PatientCaseHistorySheet::show(QWidget* anyWidgetInWindow, ServiceRegistry&, const QString&,
                                                const QString& patientId, const QString& name, const QString& uniqueId,
                                                bool) {
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("patientCaseHistorySheet"));
    content->setProperty("patientId", patientId);
    auto* layout = new QVBoxLayout(content);
    auto* title = new QLabel(name + QStringLiteral(" · ") + uniqueId, content);
    title->setObjectName(QStringLiteral("caseHistoryTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(title);
    layout->addStretch(1);
    co_await BottomSheet::open(anyWidgetInWindow, content, 0.9);
}
