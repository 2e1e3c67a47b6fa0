#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The bar across the top of a page: an optional leading control, the title (cut with an ellipsis
// when space runs out) and actions on the right.
class AppBar : public QFrame {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // A second line in small type under the title (the record the page is about); cut like the title.
    void setSubtitle(const QString& subtitle);
    QLabel* subtitleLabel() const { return subtitle_; }
    QString title() const { return fullTitle_; }
    QLabel* titleLabel() const { return title_; }

    // Inserts a widget before the title (a logo, a back button).
    void setLeading(QWidget* widget);
    void addAction(QWidget* widget);

    // A back button that closes the page this bar belongs to; shown only while the page stands
    // above another on the navigation stack.
    QToolButton* addBackButton();

    static constexpr int kHeight = 64;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void elide();

    QHBoxLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QString fullTitle_;
    QLabel* subtitle_ = nullptr;
    QString fullSubtitle_;
    QToolButton* back_ = nullptr;
};
