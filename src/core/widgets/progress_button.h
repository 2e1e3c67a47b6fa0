#pragma once

#include <QIcon>
#include <QPointer>
#include <QPushButton>

class QVariantAnimation;

// A push button that can show a small spinning ring while its action runs. While busy it is
// disabled; the ring takes the place of the icon, and the label is replaced by busyText (the
// ring stands alone when busyText is empty).
class ProgressButton : public QPushButton {
    Q_OBJECT
public:
    explicit ProgressButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    void setBusyText(const QString& text) { busyText_ = text; }
    // The label and icon shown while not busy.
    void setIdleText(const QString& text);
    void setIdleIcon(const QIcon& icon);
    // The label as the user reads it ("&" shown as itself).
    QString shownText() const { return busy_ ? busyText_ : idleText_; }

    // Colour of the ring; white suits filled buttons.
    void setRingColor(const QColor& color) { ringColor_ = color; }
    // Whether the button may be pressed apart from being busy.
    void setActionEnabled(bool enabled);

private:
    void refresh();
    QIcon ringIcon(qreal angle) const;

    QString idleText_;
    QString busyText_;
    QIcon idleIcon_;
    QColor ringColor_ = Qt::white;
    bool busy_ = false;
    bool actionEnabled_ = true;
    QVariantAnimation* spin_ = nullptr;
    // Disabled while busy, the button hands the keyboard focus on; it takes it back when done,
    // unless the focus moved on from where it was handed since.
    bool handedFocus_ = false;
    QPointer<QWidget> focusHandedTo_;
};
