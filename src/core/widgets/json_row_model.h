#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>

#include <vector>

// A list of painted cards over the rows of one reply, kept whole and in the server's order: the
// subclass says what a row reads as (data), its delegate draws from the record itself.
class JsonRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    // Replaces every row at once; the view starts over.
    void setRows(std::vector<Json> rows);
    const std::vector<Json>& rows() const { return rows_; }
    const Json& record(int row) const { return rows_.at(size_t(row)); }

    // The record behind an index of such a model; an empty object for any other index, so a
    // delegate never reads past the rows.
    static const Json& recordAt(const QModelIndex& index);

private:
    std::vector<Json> rows_;
};
