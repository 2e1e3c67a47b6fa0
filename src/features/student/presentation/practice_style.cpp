/*
 * Builds the labels, button looks, score colours and scroll area of the student screens, and the
 * card that acts as one button. The helpers set up a widget and keep no state of their own.
 * TapCard alone holds something, the action it was given, and its mouse and key handlers both test
 * it before running it.
 */
#include "features/student/presentation/practice_style.h"

#include "core/theme/app_theme.h"
#include "features/student/data/practice_records.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QLabel>

namespace PracticeStyle {

// The body asks tap_, because the tap parameter has already been moved from.
TapCard::TapCard(std::function<void()> tap, QWidget* parent) : QFrame(parent), tap_(std::move(tap)) {
    setFocusPolicy(tap_ ? Qt::StrongFocus : Qt::NoFocus);
    if (tap_) setCursor(Qt::PointingHandCursor);
}

void TapCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the card and let go outside does nothing, as with a push button.
    if (tap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap_();
    QFrame::mouseReleaseEvent(event);
}

void TapCard::keyPressEvent(QKeyEvent* event) {
    if (tap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        tap_();
        // Returning without the base call leaves the key accepted, so it does not climb to a
        // dialog and press its default button too.
        return;
    }
    QFrame::keyPressEvent(event);
}

Band band(int score) {
    // The limit is the one of isExcellent(), so the colours change together with the evaluation
    // title, which asks the same function.
    if (PracticeRecords::isExcellent(score)) return {QColor(0xE8, 0xF5, 0xE9), QColor(0xA5, 0xD6, 0xA7), QColor(0x1B, 0x5E, 0x20)};
    return {QColor(0xFF, 0xF8, 0xE1), QColor(0xFF, 0xE0, 0x82), QColor(0xE6, 0x51, 0x00)};
}

QLabel* label(const QString& text, QWidget* parent, int pixelSize, QFont::Weight weight) {
    auto* l = new QLabel(text, parent);
    // As plain text, a "<" in a feedback or a name is shown and not read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    return l;
}

void filled(QAbstractButton* button, const QColor& color) {
    const QString c = AppTheme::cssColor(color);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QAbstractButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 16px;"
                                         " font-weight: 600; }"
                                         "QAbstractButton:disabled { background: #B0BEC5; }")
                              .arg(c));
}

void outlined(QAbstractButton* button, const QColor& color) {
    const QString c = AppTheme::cssColor(color);
    button->setCursor(Qt::PointingHandCursor);
    // The 7px of padding and the 1px border add up to the 8px of filled(), so both looks are
    // equally high.
    button->setStyleSheet(QStringLiteral("QAbstractButton { background: white; color: %1; border: 1px solid %1; border-radius: 8px;"
                                         " padding: 7px 14px; font-weight: 600; }"
                                         "QAbstractButton:disabled { color: #90A4AE; border-color: #CFD8DC; }")
                              .arg(c));
}

void chip(QAbstractButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QAbstractButton { background: #E0F2F1; color: #004D40; border: 1px solid #B2DFDB; border-radius: 14px;"
                                         " padding: 4px 10px; }"
                                         "QAbstractButton:disabled { color: #90A4AE; background: #ECEFF1; border-color: #CFD8DC; }"));
}

QScrollArea* verticalScroll(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    // The page takes the viewport's width, so wrapped labels reflow when it changes.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

}  // namespace PracticeStyle
