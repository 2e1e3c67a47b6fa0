#pragma once

#include "core/widgets/material_icons.h"

#include <QCoroTask>
#include <QColor>
#include <QFrame>
#include <QString>

#include <exception>
#include <optional>

class QLabel;
class QLineEdit;
class QAction;
class QPushButton;

// Small building blocks shared by the sign-in, registration and password reset screens.
namespace SignInUi {

// A label for text that may come from outside (server messages, typed ids): always plain text.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName = {}, int pixelSize = 14,
                   int weight = 400, const QColor& color = {}, bool wrap = true);

// A field caption above an input.
QLabel* fieldCaption(const QString& text, QWidget* parent, const QString& objectName = {});

// A flat button in the sign-in screens' "link" or "text" style, with a pointing-hand cursor.
QPushButton* flatButton(const QString& text, const char* variant, QWidget* parent, const QString& objectName);

// Puts an icon at the start of a field.
void addLeadingIcon(QLineEdit* field, QStringView icon, const QColor& color);

// An eye button at the end of a masked field that shows or hides the text.
QAction* addVisibilityToggle(QLineEdit* field, const QString& objectName, const QColor& color);

// A rounded pill with an optional icon and a short text.
QWidget* pill(const QString& text, std::optional<QStringView> icon, const QColor& foreground, const QColor& background,
              QWidget* parent, const QString& objectName = {}, int pixelSize = 12);

// The white rounded card that holds a form, with a soft shadow.
QFrame* card(QWidget* parent, const QString& objectName, int radius = 24);

// What a sign-in step's coroutine does with an error it did not handle itself: the step has
// shown what the user needs, so it is only logged.
void reportStepFailure(std::exception_ptr);

// A light red box with an error icon; hidden while it has no message.
class ErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent, const QString& objectName);
    void setMessage(const std::optional<QString>& message);

private:
    QLabel* text_ = nullptr;
};

// One button of a choice dialog: it closes the dialog as accepted or as rejected.
struct DialogChoice {
    QString text;
    QString objectName;
    bool accepts = false;
};

// A small modal dialog: a red icon beside the title, a message and, at the bottom right, a
// text-styled button followed by a filled one, which has the focus and answers Return; Escape
// closes it as rejected. The names are the widgets' object names.
struct ChoiceDialog {
    QString objectName;
    QStringView icon = u"warning";
    QString title;
    QString titleName;
    QString message;
    QString messageName;
    DialogChoice textButton;
    DialogChoice filledButton;
};

// Shows the dialog over `parent` (open(), no nested event loop) and deletes it once closed;
// true when it was closed as accepted.
QCoro::Task<bool> askChoice(QWidget* parent, ChoiceDialog choice);

// After a completed sign-in: back one page when there is one, otherwise back to the root route,
// where the router shows the home of the signed-in account.
void leaveAfterSignIn(QWidget* screen);

// Pushes a page on the navigator that shows `from`; nobody waits for its result.
void pushPage(QWidget* from, QWidget* page, const QString& routeName);

// Closes the page that holds `page` when it is on the navigation stack.
void closePage(QWidget* page);

}  // namespace SignInUi
