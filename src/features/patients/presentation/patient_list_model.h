#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

// The clinic's patients narrowed by a search query. Names and phone numbers are lower-cased once
// when the list arrives, so each keystroke only runs substring tests, even over thousands of rows.
class PatientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1, NameRole, PhoneRole, InitialRole };

    using QAbstractListModel::QAbstractListModel;

    void setPatients(const std::vector<Json>& patients);
    // Every patient held, whatever the query lets through.
    int totalCount() const { return static_cast<int>(rows_.size()); }
    // The query as the screen keeps it: trimmed and lower-cased by the caller.
    void setQuery(const QString& query);
    const QString& query() const { return query_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The text a patient row starts its avatar with: the name's first character in capitals, or
    // "?" for a missing or empty name.
    static QString initialOf(const QString& name);
    // Whether a patient matches a trimmed, lower-cased query.
    static bool matches(const Json& patient, const QString& query);

private:
    struct Row {
        QString id;
        QString name;
        QString phone;
        QString lowerName;
        QString lowerPhone;
    };
    void refilter();

    std::vector<Row> rows_;
    std::vector<int> shown_;
    QString query_;
};

// Paints one patient row: a round avatar with the initial, the name over the phone number, a
// chevron, and a thin divider below.
class PatientRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
