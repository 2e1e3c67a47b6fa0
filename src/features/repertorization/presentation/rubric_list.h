#pragma once

#include "features/repertorization/data/repertory_records.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

class RepertorizationProvider;

// The rubrics of the browse level (after the filter) or of the last search, read straight from
// the shared state: tens of thousands of rows cost no widget each, and the rows are refilled only
// when the level, the filter or the results change. A change of the tray only repaints. A model
// of the List source holds rows of its own that its owner hands over whole (the administration's
// read-only browser); nothing of it is ever selected.
class RubricListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Source { Browse, Search, List };
    enum Role { SelectedRole = Qt::UserRole + 1 };

    RubricListModel(RepertorizationProvider& state, Source source, QObject* parent = nullptr);
    explicit RubricListModel(QObject* parent = nullptr);
    // List source only: the rows to show from now on.
    void setRubrics(std::vector<RepertoryRubric> rubrics);

    Source source() const { return source_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The rubric of a row, or null outside the list.
    const RepertoryRubric* rubricAt(int row) const;
    bool isSelected(int row) const;

private:
    void sync();

    RepertorizationProvider* state_ = nullptr;
    Source source_;
    std::vector<RepertoryRubric> own_;
    quint64 rowsRevision_ = 0;
    quint64 trayRevision_ = 0;
    int rows_ = 0;
};

// Draws a rubric row: the checkbox, the text (with the path under it in search rows), the source
// and remedy badges and, for rubrics with sub-rubrics in browse rows, their count and a chevron.
// Rubrics in the tray are tinted.
class RubricRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RubricRowDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    static constexpr int kBrowseRowHeight = 44;
    static constexpr int kSearchRowHeight = 58;
    // Where the checkbox of a row drawn in rect lies.
    static QRect checkboxRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

Q_SIGNALS:
    // The checkbox of a row was clicked.
    void toggleRequested(int row);
    // The row was clicked elsewhere.
    void rowClicked(int row);
};

// The list of rubric rows: arrows move through the rows, Space ticks or unticks the current
// rubric and Return acts as a click on it.
class RubricListView : public QListView {
    Q_OBJECT
public:
    RubricListView(RubricListModel* model, QWidget* parent = nullptr);
    RubricListModel* rubricModel() const { return model_; }
    RubricRowDelegate* rowDelegate() const { return delegate_; }
    // The centre of a row's checkbox, in viewport coordinates (tests click there).
    QPoint checkboxCenter(int row) const;

Q_SIGNALS:
    void toggleRequested(int row);
    void rowClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RubricListModel* model_;
    RubricRowDelegate* delegate_;
};
