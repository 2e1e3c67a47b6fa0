#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The line icons of the patient register and case taking, drawn like LineIcons on a 24 × 24
// grid; kept with the feature so its screens need no shared icon changes.
enum class RecordIcon {
    Add,
    AddCircle,
    ArrowDropDown,
    Bolt,
    Check,
    ChevronRight,
    Clock,
    ContactPhone,
    Copy,
    Delete,
    EditNote,
    Family,
    Gauge,
    History,
    Info,
    Link,
    Notes,
    Pharmacy,
    Play,
    PointingHand,
    ProblemReport,
    Receipt,
    Repeat,
    Ruler,
    Save,
    Search,
    PersonSearch,
    SendToPhone,
    Speed,
    Store,
    TimeLapse,
    TrendDown,
    TrendUp,
    Unlock,
    Video,
    Weight,
};

namespace RecordIcons {

QPixmap pixmap(RecordIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(RecordIcon icon, const QColor& color, int size = 20);
// A label that shows only the icon.
QLabel* label(RecordIcon icon, const QColor& color, int size, QWidget* parent = nullptr);

}  // namespace RecordIcons
