#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

// The rows of the unified records: offline (in-clinic) and online patients in the server's order.
class UnifiedRecordsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { RecordRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<Json> rows);
    const std::vector<Json>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A row is online only when "is_online_patient" is the boolean true.
    static bool isOnline(const Json& row);
    static int caseCount(const Json& row);
    // "<n> Case History Record" with an "s" unless n is exactly 1.
    static QString caseCountText(const Json& row);
    // The third line: gender, date of birth, then the phone of an offline patient or the
    // protection note of an online one.
    static QString detailsLine(const Json& row);

private:
    std::vector<Json> rows_;
};

// Paints a record as a tinted card: the id badge and the kind pill, the name, the details line
// and the case-count chip with the "View Case Records" action.
class UnifiedRecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Space at the sides of the cards for a list of the given width.
    static int sideMargin(int width) { return width >= 700 ? 24 : 12; }
};
