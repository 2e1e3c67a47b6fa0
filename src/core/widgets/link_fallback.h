#pragma once

#include <QWidget>

class Clipboard;
class QLabel;
class QLineEdit;
class QPushButton;

// What a screen shows when the desktop could not open a link in the browser: the sentence that
// says so, the link itself (selectable, never rich text) and a button that copies it, so the
// person can open it by hand. Hidden until showFor().
class LinkFallback : public QWidget {
    Q_OBJECT
public:
    // clipboard may be null: the copy button is then left out.
    LinkFallback(Clipboard* clipboard, QWidget* parent = nullptr);

    void showFor(const QString& link);

    static constexpr const char* kText = "The browser could not be opened. Open this link in your browser:";
    static constexpr const char* kCopiedText = "Link copied";

    QLineEdit* linkField() const { return link_; }
    QPushButton* copyButton() const { return copy_; }

private:
    Clipboard* clipboard_ = nullptr;
    QLabel* text_ = nullptr;
    QLineEdit* link_ = nullptr;
    QPushButton* copy_ = nullptr;
};
