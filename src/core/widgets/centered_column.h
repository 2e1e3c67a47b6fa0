#pragma once

#include <QMargins>
#include <QWidget>

class QScrollArea;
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

// A borderless scroll area that scrolls only vertically, for a page whose one column is centred
// between stretches: the column is at most maxWidth wide (padding included), `padding` lies
// inside it and `margins` around it. Unlike CenteredColumn, the column is a widget of its own and
// clips what its children draw beyond it, so shadows of cards need room in the padding.
struct ScrollColumn {
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;  // the scroll area's widget, around the column
    QWidget* column = nullptr;
    QVBoxLayout* layout = nullptr;  // the column's layout
};
ScrollColumn scrollColumn(QWidget* parent, int maxWidth, const QMargins& padding, const QMargins& margins = {});
