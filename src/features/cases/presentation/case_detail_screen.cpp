#include "features/cases/presentation/case_detail_screen.h"

CaseDetailScreen::CaseDetailScreen(ServiceRegistry& services, const QString& clinicId, Json caseData, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Case"), false}, parent),
      clinicId_(clinicId),
      caseData_(std::move(caseData)) {
    setObjectName(QStringLiteral("caseDetailScreen"));
}
