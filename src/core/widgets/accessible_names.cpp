#include "core/widgets/accessible_names.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Set on a widget whose accessible name came from here, so a later tooltip or label change may
// replace it while a name the screen chose stays.
constexpr const char* kOwnName = "velmoraOwnAccessibleName";
// Set on a field's action that only decorates the field.
constexpr const char* kDecoration = "velmoraDecoration";

// The button QLineEdit makes for each of its actions is private to Qt; a decoration's is read as
// the picture it is.
QAccessibleInterface* decorationInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEditIconButton")) return nullptr;
    auto* button = qobject_cast<QToolButton*>(object);
    if (!button || !button->defaultAction() || !button->defaultAction()->property(kDecoration).toBool()) return nullptr;
    return new QAccessibleWidget(button, QAccessible::Graphic);
}

bool mayName(const QWidget* widget) {
    return widget->accessibleName().isEmpty() || widget->property(kOwnName).toBool();
}

void setOwnName(QWidget* widget, const QString& text) {
    if (!mayName(widget) || text.isEmpty() || widget->accessibleName() == text) return;
    widget->setAccessibleName(text);
    widget->setProperty(kOwnName, true);
}

QString withoutMnemonic(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.replace(QStringLiteral("&&"), QStringLiteral("&")).simplified();
}

void nameFromLabel(QLabel* label) {
    QWidget* buddy = label->buddy();
    if (!buddy || label->text().isEmpty()) return;
    // A label for a field that is a caption and its mark ("Name *") names the field without the mark.
    QString text = withoutMnemonic(label->text());
    if (text.endsWith(QLatin1Char('*'))) text = text.chopped(1).trimmed();
    setOwnName(buddy, text);
}

}  // namespace

void AccessibleNames::install() {
    static QPointer<AccessibleNames> filter;
    if (filter || !qApp) return;
    filter = new AccessibleNames(qApp);
    qApp->installEventFilter(filter);
    QAccessible::installFactory(decorationInterface);
}

void AccessibleNames::name(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().trimmed().isEmpty()) setOwnName(button, button->toolTip());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        nameFromLabel(label);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        if (field->accessibleName().isEmpty()) setOwnName(field, field->placeholderText().trimmed());
    }
}

QAction* AccessibleNames::addDecoration(QLineEdit* field, const QIcon& icon, QLineEdit::ActionPosition position) {
    QAction* action = field->addAction(icon, position);
    action->setProperty(kDecoration, true);
    return action;
}

bool AccessibleNames::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::ToolTipChange:
        if (watched->isWidgetType()) name(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return false;
}
