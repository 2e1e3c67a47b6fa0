#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

// The cases on a patient's page, in the order the case list holds them. Each row keeps its case
// record, which is what opening the case works on, and the texts it shows, worked out once.
class CaseTimelineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        // "<n> symptom(s) • Status: <STATUS>".
        SubtitleRole = Qt::UserRole + 1,
        // Whether the case is final (a tick) rather than a draft (a note being written).
        FinalRole,
        CaseIdRole,
    };

    using QAbstractListModel::QAbstractListModel;

    static QString subtitle(const Json& caseMap);

    void setCases(const std::vector<Json>& cases);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Json& caseAt(int row) const { return rows_[static_cast<size_t>(row)].record; }

private:
    struct Row {
        Json record;
        QString title;
        QString subtitle;
        bool final = false;
    };
    std::vector<Row> rows_;
};

// Paints a case as its card: the status disc, the complaint over the symptom count and status,
// and the chevron; outlined in the primary colour while it has the focus, tinted under the mouse.
class CaseTimelineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 72;
    static constexpr int kGap = 10;

    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card inside a row's rectangle: every row but the last has the gap below its card.
    static QRect cardRect(const QRect& rowRect);
};
