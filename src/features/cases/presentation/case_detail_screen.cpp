#include "features/cases/presentation/case_detail_screen.h"

CaseDetailScreen::CaseDetailScreen(ServiceRegistry& services, QString clinicId, Json caseData, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)), caseData_(std::move(caseData)) {}
