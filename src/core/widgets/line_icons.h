#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// A small set of line icons drawn from built-in vector outlines, so screens need no image files
// and every icon can take any colour.
enum class LineIcon {
    Apple,
    ArrowBack,
    ArrowForward,
    Battery,
    Bell,
    Book,
    Bulb,
    Cake,
    Calendar,
    Chat,
    CheckCircle,
    Checklist,
    City,
    ClockLock,
    Close,
    Desktop,
    Download,
    Edit,
    Error,
    Eye,
    EyeOff,
    FileDownload,
    Fingerprint,
    Gift,
    Globe,
    IdCard,
    Launch,
    Leaf,
    Lock,
    LockReset,
    Login,
    Mail,
    Map,
    MedicalInfo,
    MedicalServices,
    OfflineBolt,
    OpenInNew,
    Person,
    PersonAdd,
    PersonOff,
    Phone,
    Pin,
    Refresh,
    Robot,
    School,
    Shield,
    Sms,
    SwapVertical,
    Verified,
    Warning,
};

namespace LineIcons {

// The outline as an SVG document in the given colour.
QByteArray svg(LineIcon icon, const QColor& color);

// The icon rendered at size × size logical pixels for the given device pixel ratio.
QPixmap pixmap(LineIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);

// An icon with sharp renderings for ordinary and high-density screens.
QIcon icon(LineIcon icon, const QColor& color, int size = 20);

// A label that shows only the icon.
QLabel* label(LineIcon icon, const QColor& color, int size, QWidget* parent = nullptr);

}  // namespace LineIcons
