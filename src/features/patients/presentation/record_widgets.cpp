/*
 * Builds the small widgets the patient screens are put together from. ClickCard turns mouse and
 * key events into one clicked signal and mirrors its focus in a style property. The RecordWidgets
 * functions each create a widget under the given parent, read the theme colours at that moment and
 * keep nothing afterwards; wiring up signals is left to the caller. clearLayout is the counterpart
 * that takes such widgets out again.
 */
#include "features/patients/presentation/record_widgets.h"
#include "core/widgets/accessible_names.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

// StrongFocus accepts both Tab and a click. The styled background lets a style sheet paint the
// card, and the hover attribute repaints it when the mouse enters or leaves.
ClickCard::ClickCard(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_Hover, true);
}

void ClickCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QFrame::mousePressEvent(event);
}

// A click needs a left press and a left release, both on the card, so dragging off before letting
// go cancels it. The flag is cleared before the signal, so a slot finds the card at rest. The base
// handler still runs after the signal, so a slot that removes the card has to use deleteLater and
// not delete it outright.
void ClickCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

// The keys handled here stop at the card; others go to the base class, which lets them travel on
// to the parent.
void ClickCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ClickCard::focusInEvent(QFocusEvent* event) {
    AppTheme::setStyleProperty(this, "focused", true);
    QFrame::focusInEvent(event);
}

void ClickCard::focusOutEvent(QFocusEvent* event) {
    AppTheme::setStyleProperty(this, "focused", false);
    QFrame::focusOutEvent(event);
}

namespace RecordWidgets {

QLabel* text(const QString& value, const QString& textStyle, QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    if (!textStyle.isEmpty()) label->setProperty("textStyle", textStyle);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    return label;
}

// The colour sits in the label's own style sheet, which takes precedence over an inherited one,
// while the textStyle property stays available to the theme. The transparent background matters
// inside pill.
QLabel* coloured(const QString& value, const QString& textStyle, const QColor& color, QWidget* parent,
                 const QString& objectName) {
    QLabel* label = text(value, textStyle, parent, objectName);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::cssColor(color)));
    return label;
}

// The clear action gets the field's name plus "Clear" and starts hidden. Neither its click nor its
// visibility is connected here, so the caller has to do both.
SearchField searchField(const QString& hint, QWidget* parent, const QString& objectName) {
    const AppColors& c = AppTheme::current().colors;
    SearchField out;
    out.edit = new QLineEdit(parent);
    out.edit->setObjectName(objectName);
    out.edit->setPlaceholderText(hint);
    AccessibleNames::addDecoration(out.edit, MaterialIcons::icon(u"search", c.onSurfaceVariant, 20));
    out.clear = out.edit->addAction(MaterialIcons::icon(u"close", c.onSurfaceVariant, 18), QLineEdit::TrailingPosition);
    out.clear->setObjectName(objectName + QStringLiteral("Clear"));
    out.clear->setToolTip(QStringLiteral("Clear"));
    out.clear->setVisible(false);
    out.edit->setMinimumHeight(48);
    out.edit->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: none; border-radius: 12px; }"
                                           "QLineEdit:focus { border: 2px solid %2; }")
                                .arg(AppTheme::cssColor(AppTheme::withOpacity(c.onSurface, 0.05)),
                                     AppTheme::cssColor(c.primary)));
    return out;
}

// The line's label is created even for an empty text, so a caller can find it by name and fill it
// later. The note's label exists only if the note had text at the start.
QWidget* emptyState(QStringView icon, int iconSize, const QString& line, const QString& note, QWidget* parent,
                    const QString& objectName) {
    const AppColors& c = AppTheme::current().colors;
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(MaterialIcons::label(icon, c.outline, iconSize, page), 0, Qt::AlignHCenter);
    QLabel* main = text(line, QStringLiteral("titleMedium"), page, objectName + QStringLiteral("Text"));
    main->setAlignment(Qt::AlignCenter);
    main->setWordWrap(true);
    layout->addWidget(main);
    if (!note.isEmpty()) {
        QLabel* grey = coloured(note, QStringLiteral("bodyMedium"), c.onSurfaceVariant, page, objectName + QStringLiteral("Note"));
        grey->setAlignment(Qt::AlignCenter);
        grey->setWordWrap(true);
        layout->addWidget(grey);
    }
    layout->addStretch(1);
    return page;
}

QWidget* progressPage(QWidget* parent, const QString& objectName) {
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    auto* ring = new ProgressRing(40, page);
    ring->setColor(AppTheme::current().colors.primary);
    layout->addStretch(1);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

// QLabel is a QFrame too, so the frame's style rule also matches the labels inside it. The
// transparent background set by coloured keeps the text from painting a second box over the pill.
QFrame* pill(QStringView icon, const QString& value, const QColor& background, const QColor& foreground, QWidget* parent,
             const QString& objectName) {
    auto* frame = new QFrame(parent);
    if (!objectName.isEmpty()) frame->setObjectName(objectName);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border-radius: 8px; }").arg(AppTheme::cssColor(background)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(5);
    row->addWidget(MaterialIcons::label(icon, foreground, 14, frame));
    QLabel* label = coloured(value, QStringLiteral("labelMedium"), foreground, frame);
    label->setObjectName(QStringLiteral("pillText"));
    row->addWidget(label);
    return frame;
}

// takeAt hands over the item but not its widget, so the two are freed separately. A nested layout
// is emptied first and then deleted as the item it is; a spacer is simply deleted.
void clearLayout(QLayout* layout, QObject* owner) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Without a parent nobody else would delete the widget if owner went away first. The
            // widget is also the context of the connection, so once deleteLater has done its work
            // the connection is gone and nothing is deleted twice.
            QObject::connect(owner, &QObject::destroyed, w, [w] { delete w; });
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner, owner);
        }
        delete item;
    }
}

QFrame* card(QWidget* parent, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    if (!objectName.isEmpty()) frame->setObjectName(objectName);
    return frame;
}

}  // namespace RecordWidgets
