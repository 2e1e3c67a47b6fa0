#include "features/prescription/presentation/prescription_screen.h"

PrescriptionScreen::PrescriptionScreen(ServiceRegistry& services, const QString& clinicId, const QString& caseId, const QString& title,
                                       std::optional<Json> initialRemedy, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{title, false}, parent),
      clinicId_(clinicId),
      caseId_(caseId),
      initialRemedy_(std::move(initialRemedy)) {
    setObjectName(QStringLiteral("prescriptionScreen"));
}
