#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The portal's symbols, drawn as outlines on a 24 × 24 grid like the other icon sets.
enum class PortalIcon {
    House,
    MedicalServices,
    Pharmacy,
    Heart,
    Cart,
    Video,
    Document,
    Restaurant,
    GiftCard,
    Family,
    Box,
    Receipt,
    SupportAgent,
    LocationPin,
    Person,
    Download,
    More,
    Logout,
    Hospital,
    Star,
    Share,
    Copy,
    Group,
    ChevronRight,
    Save,
    Language,
    ContactPhone,
    Gender,
    Mail,
    Phone,
    Lock,
    Shield,
    Verified,
    PersonCircle,
};

namespace PortalIcons {

QPixmap pixmap(PortalIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(PortalIcon icon, const QColor& color, int size = 20);

}  // namespace PortalIcons
