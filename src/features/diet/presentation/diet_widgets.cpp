/*
 * Builds the styled labels, cards, chips, buttons and whole-page loading and failure views that
 * the diet screens are put together from. The functions keep no state of their own; what they set
 * up lives in the returned widgets. A row of choices needs its calls in order: make the group, add
 * checkable buttons, then call keyboardChoice, which installs a key filter and keeps a single
 * button reachable by Tab as the choice changes.
 */
#include "features/diet/presentation/diet_widgets.h"

#include "core/theme/app_theme.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace diet_ui {

QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, const QString& objectName) {
    return PlainLabel::wrapped(text, style, parent, objectName);
}

// The label has no parent, so the caller must put it in a layout or give it one. moreStyle is
// joined on behind the colour declaration, so it takes bare declarations such as "padding: 4px;"
// and no selector blocks.
QLabel* fontLabel(const QString& text, const QString& name, qreal size, int weight, const QColor& color, const QString& moreStyle) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (size > 0) font.setPointSizeF(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()) + moreStyle);
    return label;
}

QFrame* card(QWidget* parent, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    if (!objectName.isEmpty()) frame->setObjectName(objectName);
    return frame;
}

QPushButton* chip(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("chip"));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // The diet pages mark a chosen control with their own accent.
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: #E0F2F1; color: %1; border: 1.5px solid %1;"
                                         " font-weight: 600; }")
                              .arg(accent().name()));
    return button;
}

QPushButton* filledButton(const QString& text, QWidget* parent, const QString& objectName) {
    auto* button = new QPushButton(text, parent);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    const QColor a = accent();
    // The selectors stay plain QPushButton, so a caller can append a rule to this sheet and win by
    // coming later.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 10px;"
                                         " padding: 8px 16px; font-weight: 600; }"
                                         "QPushButton:hover { background-color: %2; }"
                                         "QPushButton:disabled { background-color: #B0BEC5; color: #ECEFF1; }")
                              .arg(a.name(), a.darker(115).name()));
    return button;
}

QPushButton* outlinedButton(const QString& text, QWidget* parent, const QString& objectName) {
    auto* button = new QPushButton(text, parent);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QButtonGroup* exclusiveGroup(QWidget* parent) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    return group;
}

namespace {

// Gives Tab focus to the checked button, or to the first when none is checked, and leaves the
// others focusable by click alone. With three unchecked chips, chip 0 is the stop; once chip 2 is
// checked, it takes over.
void placeTabStop(QButtonGroup* group) {
    const QList<QAbstractButton*> buttons = group->buttons();
    QAbstractButton* stop = group->checkedButton();
    if (!stop && !buttons.isEmpty()) stop = buttons.first();
    for (QAbstractButton* b : buttons) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

class ChoiceKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->group()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts such as Alt+Left pass through untouched; Shift does not stop an arrow from
        // choosing.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        int step = 0;
        if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down) step = 1;
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up) step = -1;
        if (step == 0) return false;
        const QList<QAbstractButton*> buttons = button->group()->buttons();
        // Steps past disabled or hidden buttons and ends without wrapping: from chip 0 of three,
        // Right tries 1, then 2 if 1 is disabled, while Left starts at -1 and changes nothing.
        for (qsizetype i = buttons.indexOf(button) + step; i >= 0 && i < buttons.size(); i += step) {
            QAbstractButton* next = buttons.at(i);
            if (!next->isEnabled() || !next->isVisibleTo(next->window())) continue;
            // click() rather than setChecked(), so that clicked handlers run as they do for the
            // mouse; the focus follows once the choice is made.
            next->click();
            next->setFocus(Qt::TabFocusReason);
            break;
        }
        // The arrow is consumed even when no neighbour was found, which keeps QAbstractButton's
        // own arrow handling from moving the focus.
        return true;
    }
};

}  // namespace

void keyboardChoice(QButtonGroup* group) {
    auto* keys = new ChoiceKeys(group);
    // Buttons added to the group after this call get no key filter.
    for (QAbstractButton* b : group->buttons()) b->installEventFilter(keys);
    placeTabStop(group);
    QObject::connect(group, &QButtonGroup::buttonToggled, group, [group](QAbstractButton*, bool) { placeTabStop(group); });
}

QWidget* loadingPage(QWidget* parent, const QColor& color, const QString& ringName, const QString& accessibleName) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* ring = new ProgressRing(40, page);
    if (!ringName.isEmpty()) ring->setObjectName(ringName);
    ring->setColor(color);
    if (!accessibleName.isEmpty()) ring->setAccessibleName(accessibleName);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

FailurePage centredFailure(QWidget* parent, const QString& objectName, const QString& heading) {
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->addStretch(1);
    FailurePageOptions options;
    options.heading = heading;
    FailurePage failure = failurePage(host, objectName, options);
    column->addWidget(failure.page, 0, Qt::AlignHCenter);
    // The free height is split 1 to 2, so 300 spare pixels leave 100 above and 200 below.
    column->addStretch(2);
    failure.page = host;
    return failure;
}

}  // namespace diet_ui
