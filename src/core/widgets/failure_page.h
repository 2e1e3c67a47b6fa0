#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// What a failed load shows in place of its content, on every screen that loads: the red error
// icon, an optional bold heading, the reason and a filled "Try Again" button for the screen to
// connect. The reason is outside text, so its label is plain text, never rich text.
struct FailurePage {
    QWidget* page = nullptr;
    QLabel* text = nullptr;  // the reason, set by the screen when a load fails
    QPushButton* retry = nullptr;
};

struct FailurePageOptions {
    QString heading;    // a line above the reason, as "Staff accounts could not be loaded."
    QString textName;   // the reason's object name; objectName + "Text" when empty
    QString retryName;  // the button's object name; objectName + "Retry" when empty
    QString retryText;  // the button's label; "Try Again" when empty
};

FailurePage failurePage(QWidget* parent, const QString& objectName, const FailurePageOptions& options = {});
