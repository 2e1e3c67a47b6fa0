#include "core/widgets/progress_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/progress_ring.h"

#include <QApplication>
#include <QPixmap>
#include <QVariantAnimation>

namespace {
constexpr int kRingSize = 18;

// Labels are shown as written: "&" is a character here, not a keyboard shortcut marker.
QString literal(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
}  // namespace

ProgressButton::ProgressButton(const QString& text, QWidget* parent) : QPushButton(literal(text), parent), idleText_(text) {
    setCursor(Qt::PointingHandCursor);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        if (busy_) setIcon(ringIcon(angle.toDouble()));
    });
}

void ProgressButton::setIdleText(const QString& text) {
    idleText_ = text;
    refresh();
}

void ProgressButton::setIdleIcon(const QIcon& icon) {
    idleIcon_ = icon;
    refresh();
}

void ProgressButton::setActionEnabled(bool enabled) {
    actionEnabled_ = enabled;
    refresh();
}

void ProgressButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    const bool hadFocus = hasFocus();
    busy_ = busy;
    if (busy && hadFocus) {
        // The focus waits on the window: handed to the next field it would select that field's
        // text, and the next key would replace it.
        window()->setFocus(Qt::OtherFocusReason);
    }
    refresh();
    if (busy) {
        handedFocus_ = hadFocus;
        focusHandedTo_ = hadFocus ? QApplication::focusWidget() : nullptr;
    } else if (handedFocus_) {
        handedFocus_ = false;
        if (isEnabled() && isVisible() && QApplication::focusWidget() == focusHandedTo_.data()) setFocus(Qt::OtherFocusReason);
    }
}

void ProgressButton::refresh() {
    setEnabled(actionEnabled_ && !busy_);
    if (property("busy").toBool() != busy_) {
        // Screens style a busy button apart from a merely disabled one (it keeps its colour).
        AppTheme::setStyleProperty(this, "busy", busy_);
    }
    if (busy_) {
        setText(literal(busyText_));
        setIcon(ringIcon(spin_->currentValue().toDouble()));
        setIconSize(QSize(kRingSize, kRingSize));
        if (spin_->state() != QAbstractAnimation::Running) spin_->start();
    } else {
        spin_->stop();
        setText(literal(idleText_));
        setIcon(idleIcon_);
        if (!idleIcon_.isNull()) setIconSize(QSize(kRingSize, kRingSize));
    }
}

QIcon ProgressButton::ringIcon(qreal angle) const {
    const QPixmap frame = ProgressRing::frame(kRingSize, ringColor_, angle / 360.0, 2.0);
    QIcon icon;
    // The ring must keep its colour while the button is disabled.
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    return icon;
}
