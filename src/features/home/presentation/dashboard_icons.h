#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Outline icons of the clinic dashboard's cards and tools, drawn from built-in vector shapes so
// they take any colour.
enum class DashboardIcon {
    Video,
    Hospital,
    People,
    Records,
    Book,
    Pill,
    Calendar,
    History,
    Inventory,
    Chat,
    DoctorBadge,
    Staff,
    Chart,
    Settings,
    Toggle,
    Logout,
    ChevronRight,
    Warning,
};

namespace DashboardIcons {

QPixmap pixmap(DashboardIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(DashboardIcon icon, const QColor& color, int size = 20);

// The application's own mark, used where a clinic has no logo.
QPixmap appLogo(int size, qreal devicePixelRatio = 2.0);

}  // namespace DashboardIcons
