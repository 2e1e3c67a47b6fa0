#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

#include <vector>

// What one past case shows, worked out once when the history arrives so that painting and
// measuring a row only read strings.
struct CaseHistoryRow {
    struct Chip {
        QString text;
        QColor color;
    };
    struct Slip {
        QString code;
        QStringList medicines;
    };
    QString title;
    QString subtitle;
    QString notes;
    std::vector<Chip> rubrics;
    std::vector<Slip> prescriptions;

    static CaseHistoryRow from(const Json& entry);
};

// The cases of a patient's history, newest first as the server sends them. Each row is collapsed
// to its header or expanded to its notes, rubrics and prescriptions; the first starts expanded.
class CaseHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        SubtitleRole = Qt::UserRole + 1,
        NotesRole,
        // The rubric chips' texts, "label (weight)".
        RubricsRole,
        // Per prescription, "Slip Code: <code>".
        SlipCodesRole,
        // Every medicine line of every prescription, in order.
        MedicinesRole,
        ExpandedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(const std::vector<Json>& entries);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const CaseHistoryRow& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    bool isExpanded(int index) const { return expanded_[static_cast<size_t>(index)]; }
    void toggle(int index);

private:
    std::vector<CaseHistoryRow> rows_;
    std::vector<bool> expanded_;
};

// Paints a case as the theme's card: the header (icon, complaint, date and status, the drop-down
// arrow) and, when expanded, the notes box, the rubric chips flowing over as many lines as they
// need and the prescription boxes. Heights follow the list's width, as wrapped text does.
class CaseHistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The clickable header of the card in a row's rectangle.
    static QRect headerRect(const QRect& rowRect, int row);
};

// The list of cases: a click on a card's header, or Return, Enter or Space on the current card,
// opens or closes it; the arrow keys move between cards.
class CaseHistoryList : public QListView {
    Q_OBJECT
public:
    explicit CaseHistoryList(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void toggle(const QModelIndex& index);
    QModelIndex headerAt(const QPoint& pos) const;

    QPersistentModelIndex pressed_;
};
