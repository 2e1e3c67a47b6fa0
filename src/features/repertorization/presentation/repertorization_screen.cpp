#include "features/repertorization/presentation/repertorization_screen.h"

RepertorizationScreen::RepertorizationScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Repertory & Rubrics"), false}, parent), clinicId_(std::move(clinicId)) {
}
