#pragma once

#include <QWidget>

class QAbstractButton;

// The visible keyboard focus of buttons and links. Their style sheets draw no focus of their own
// (fields show theirs with a border), so a keyboard user could not see which button Space would
// press. One ring, drawn inside the focused button over its face, follows the focus through every
// window; it stays away when the focus came from a mouse press. With it, whatever Tab or a
// shortcut focuses is scrolled whole into view, and a list focused without a current row marks
// its first row.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Starts following the application's focus; once per run.
    static void install();
    // The ring while it is shown, else nullptr.
    static FocusRing* shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QAbstractButton* button);
    static void follow(QWidget* now);
    void attach(QAbstractButton* button);
};
