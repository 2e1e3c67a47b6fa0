#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

// The logged days of an analytics report, in the report's order (a year holds up to 365). Each
// row keeps the texts its card shows, worked out once when the report arrives.
class HistoryDayModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        LogDateRole = Qt::UserRole + 1,  // "YYYY-MM-DD" as sent (empty when absent)
        EnergyRole,                      // "⚡ <energy_level>", "High" when absent
        FiguresRole,                     // calories, water, steps and protein in one line
    };

    using QAbstractListModel::QAbstractListModel;

    // "🔥 1750 kcal   💧 2200 ml   👟 8100 steps   🥩 62g Prot": the numbers as sent (0 when
    // absent), the protein rounded.
    static QString figures(const Json& day);

    void setDays(const std::vector<Json>& days);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString logDateAt(int row) const;

private:
    struct Row {
        QString logDate;
        QString energy;
        QString figures;
    };
    std::vector<Row> rows_;
};

// Paints a logged day as its card: the calendar disc, the date with the energy pill, the day's
// figures and the "Open Day" button on the right; outlined in teal while it has the focus.
class HistoryDayDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 70;
    static constexpr int kGap = 10;

    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect cardRect(const QRect& rowRect);
    // Where the card draws its "Open Day" button.
    static QRect buttonRect(const QRect& rowRect);
};
