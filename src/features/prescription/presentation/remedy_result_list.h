#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

#include <vector>

// The remedies a search found, each marked when the case's cart already holds it (its id equals
// some cart line's remedy_id).
class RemedyResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, AbbreviationRole, InCartRole };

    using QAbstractListModel::QAbstractListModel;

    void setResults(std::vector<Json> rows);
    void setCartRemedies(QSet<QString> ids);
    const std::vector<Json>& results() const { return rows_; }
    const Json& remedyAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    bool inCart(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Json> rows_;
    QSet<QString> cartIds_;
};

// One dense row: the name over the abbreviation, and at the end a check mark for a remedy in the
// cart or an add sign for any other.
class RemedyResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The bordered result list under the search field. A click or Return on a row that is not in the
// cart emits chosen; rows in the cart do nothing.
class RemedyResultView : public QListView {
    Q_OBJECT
public:
    explicit RemedyResultView(RemedyResultModel* model, QWidget* parent = nullptr);

Q_SIGNALS:
    void chosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(const QModelIndex& index);
    RemedyResultModel* model_;
};
