#pragma once

// The student screen's colours and the few widgets it builds the same way everywhere.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QWidget;

namespace PracticeStyle {

inline QColor teal() { return QColor(0x00, 0x69, 0x5C); }
inline QColor amber() { return QColor(0xFF, 0xB3, 0x00); }
inline QColor green() { return QColor(0x2E, 0x7D, 0x32); }

// The two bands of a score: 75 or more green, below amber.
struct Band {
    QColor background, border, text;
};
Band band(int score);

// A button or tab caption shown as written: "&" is not a shortcut mark.
inline QString caption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A plain-text label, word-wrapped, at a pixel size and weight.
QLabel* label(const QString& text, QWidget* parent, int pixelSize = 13, QFont::Weight weight = QFont::Normal);
// Filled teal, outlined teal, and a flat chip.
void filled(QAbstractButton* button, const QColor& color = teal());
void outlined(QAbstractButton* button, const QColor& color = teal());
void chip(QAbstractButton* button);
// A frameless area that scrolls its page up and down only (the page follows the width), kept out
// of the Tab order.
QScrollArea* verticalScroll(QWidget* parent);

// A card whose whole face is the control: reached by Tab and run by a left click, Return or
// Space. Without an action it is only a card and takes no focus.
class TapCard : public QFrame {
public:
    TapCard(std::function<void()> tap, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> tap_;
};

}  // namespace PracticeStyle
