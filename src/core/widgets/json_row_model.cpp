/*
 * Replaces the whole row list inside a model reset and finds a record from an index, falling back
 * to one shared empty object.
 */
#include "core/widgets/json_row_model.h"

void JsonRowModel::setRows(std::vector<Json> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const Json& JsonRowModel::recordAt(const QModelIndex& index) {
    static const Json none = Json::object();
    const auto* model = qobject_cast<const JsonRowModel*>(index.model());
    return model && index.row() >= 0 && index.row() < model->rowCount() ? model->record(index.row()) : none;
}
