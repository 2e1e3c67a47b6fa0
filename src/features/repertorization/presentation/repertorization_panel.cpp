#include "features/repertorization/presentation/repertorization_panel.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

RepertorizationPanel::RepertorizationPanel(ServiceRegistry&, const QString& clinicId, const QString& caseId,
                                           std::function<void(const Json& remedy)> onAddToPrescription, QWidget* parent)
    : QWidget(parent), clinicId_(clinicId), caseId_(caseId), onAddToPrescription_(std::move(onAddToPrescription)) {
    setObjectName(QStringLiteral("repertorizationPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* note = new QLabel(QStringLiteral("The repertory workspace is being prepared and will open here soon."), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurfaceVariant)));
    layout->addWidget(note);
}
