#pragma once

#include <QWidget>

class QVBoxLayout;

// The content of a scrolling page: a column centred in the available width, never wider than
// maxWidth, with at least sideMargin on either side. Children added to column() take its full
// width, so wrapped text gets its true height.
class CenteredColumn : public QWidget {
    Q_OBJECT
public:
    CenteredColumn(int maxWidth, int sideMargin, int topMargin, int bottomMargin, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMargins(int width);

    QVBoxLayout* column_ = nullptr;
    int maxWidth_;
    int sideMargin_;
    int topMargin_;
    int bottomMargin_;
};
