#include "features/followups/presentation/follow_ups_screen.h"

FollowUpsScreen::FollowUpsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Follow-ups"), false}, parent), clinicId_(std::move(clinicId)) {
}
