#include "features/inventory/presentation/inventory_screen.h"

InventoryScreen::InventoryScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Inventory & POS"), false}, parent), clinicId_(std::move(clinicId)) {
}
