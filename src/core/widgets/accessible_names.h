#pragma once

#include <QLineEdit>
#include <QObject>

class QAction;
class QIcon;

// The names a screen reader reads for controls that show no text of their own. Installed once per
// run, it gives every button without text its tooltip as accessible name (and follows the tooltip
// when it changes, as the show-password eye's does), and names a field after the label whose buddy
// it is wherever that label stands in the window (Qt itself only looks at the field's siblings).
// A one-line field without a buddy is named by its hint. A name a screen set itself is never
// replaced.
class AccessibleNames : public QObject {
    Q_OBJECT
public:
    static void install();

    // Names widget now as the installed filter would when it is polished.
    static void name(QWidget* widget);

    // An icon inside a field that only decorates it (a field's kind, a check mark): drawn where
    // QLineEdit::addAction draws it, but a graphic to a screen reader, never an unnamed button.
    // A field's icon that acts is a plain addAction with a tooltip, which names it.
    static QAction* addDecoration(QLineEdit* field, const QIcon& icon,
                                  QLineEdit::ActionPosition position = QLineEdit::LeadingPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
