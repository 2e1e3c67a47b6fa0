#pragma once

#include "core/widgets/material_icons.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QAction;
class QLayout;
class QObject;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Small building blocks shared by the patient register and the case screens.
// A card that acts as one button: clicked by the mouse, or by Return or Space when it has the
// focus; it draws a focus ring so the keyboard user sees where they are.
class ClickCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickCard(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool pressed_ = false;
};

namespace RecordWidgets {

// A label for outside text: plain text, never rich text.
QLabel* text(const QString& value, const QString& textStyle, QWidget* parent, const QString& objectName = {});
// The same, in the given colour.
QLabel* coloured(const QString& value, const QString& textStyle, const QColor& color, QWidget* parent,
                 const QString& objectName = {});

// A filled, rounded search field with a search icon in front and a clear cross at its end; the
// cross is shown only while showClear is on (the caller decides from its own query).
struct SearchField {
    QLineEdit* edit = nullptr;
    QAction* clear = nullptr;
};
SearchField searchField(const QString& hint, QWidget* parent, const QString& objectName);

// A centred column of an icon, a line of text and an optional grey line below it.
QWidget* emptyState(QStringView icon, int iconSize, const QString& line, const QString& note, QWidget* parent,
                    const QString& objectName);

// A centred progress ring.
QWidget* progressPage(QWidget* parent, const QString& objectName);

// A small rounded pill with an icon and a text.
QFrame* pill(QStringView icon, const QString& value, const QColor& background, const QColor& foreground,
             QWidget* parent, const QString& objectName = {});

// Empties a layout whose widgets are rebuilt. The old widgets leave the widget tree at once, so
// look-ups never find them, and are deleted on the next turn of the event loop (a button may be
// inside its own click), or with owner, whichever comes first.
void clearLayout(QLayout* layout, QObject* owner);

// A white card with the theme's card look.
QFrame* card(QWidget* parent, const QString& objectName = {});

}  // namespace RecordWidgets
