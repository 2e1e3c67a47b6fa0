#pragma once

#include "core/widgets/material_icons.h"
#include "features/onboarding/registration_lists.h"

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>

#include <functional>

class QVBoxLayout;

// Building blocks of the registration wizards: step cards, labelled fields with their error line,
// pick fields that open a searchable list, dropdowns with a shorter closed text, and the checks
// that run when the application is submitted.
namespace RegistrationUi {

// The wizards' symbols, drawn from the Material Icons set.
enum class Glyph { Upload, Camera, AddPhoto, Delete, Storefront, Send, Check, Work, Info, Number };
QIcon glyph(Glyph glyph, const QColor& color, int size = 20);
QLabel* glyphLabel(Glyph glyph, const QColor& color, int size, QWidget* parent);

QString css(const QColor& color);
QColor tint(const QColor& color, qreal opacity);

// A label for text that may come from the user or the server: plain text, wrapped.
QLabel* label(const QString& text, QWidget* parent, const QString& objectName, int pixelSize, int weight, const QColor& color,
              bool wrap = true);

// One line of plain text cut with an ellipsis to the width it is given; the whole text is its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

// One step card: an icon, the title, a tick shown while the step is complete, the subtitle, and
// the body where the step's fields go.
struct SectionCard {
    QFrame* card = nullptr;
    QVBoxLayout* body = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* completed = nullptr;
};
SectionCard sectionCard(QWidget* parent, const QString& objectName, const QString& title, const QString& subtitle,
                        const QIcon& icon, const QColor& accent);

// A caption, the input and, under it, a red line for the input's check message.
struct LabelledInput {
    QWidget* block = nullptr;
    QLabel* caption = nullptr;
    QLabel* error = nullptr;
};
LabelledInput labelled(QWidget* parent, const QString& caption, QWidget* input, const QString& errorName);

struct TextField {
    QWidget* block = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
};
// A one-line field with a 20-pixel icon in the accent colour at its start.
TextField textField(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon, const QString& hint);

// A read-only field filled from a list: a click, Space, Return, F4 or Alt+Down asks for the pick.
class PickField : public QLineEdit {
    Q_OBJECT
public:
    explicit PickField(QWidget* parent = nullptr);
Q_SIGNALS:
    void pickRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

struct PickInput {
    QWidget* block = nullptr;
    PickField* edit = nullptr;
    QLabel* error = nullptr;
};
PickInput pickField(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon, const QString& hint);

// Whether a pick holds the list's "typed by hand" row or a write-in like it.
bool isManualPick(const QString& pick);
// The value sent for a pick: the typed text while the pick asks for one and it is not empty, else
// the pick itself; both trimmed.
QString resolvedPick(const QString& pick, const QString& manual);

// A dropdown whose open list shows the long texts of its choices and whose closed field shows the
// short ones; the value of a row is in Qt::UserRole.
QComboBox* choiceBox(QWidget* parent, const QString& objectName, const QList<RegistrationLists::Choice>& choices,
                     const QString& placeholder = {});
void setChoices(QComboBox* box, const QList<RegistrationLists::Choice>& choices);
QString choiceValue(const QComboBox* box);
void selectValue(QComboBox* box, const QString& value);

// The checks of a form, run together when it is submitted: each failing input shows its message
// under itself, passing ones lose theirs, and the first failing input takes the focus.
class FormChecks {
public:
    // check gives the message, or an empty text when the input passes (or is not shown).
    void add(QWidget* input, QLabel* error, std::function<QString()> check);
    bool run();

private:
    struct Check {
        QWidget* input;
        QLabel* error;
        std::function<QString()> check;
    };
    QList<Check> checks_;
};

}  // namespace RegistrationUi
