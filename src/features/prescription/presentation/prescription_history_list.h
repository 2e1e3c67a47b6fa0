#pragma once

#include "core/json/json_util.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

// The prescriptions of a case, one card per prescription in the server's order. The texts a card
// shows are worked out here, once per reply, so the delegate only draws them.
class PrescriptionHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        CodeRole = Qt::UserRole + 1,  // prescription_code
        DateRole,                     // the first ten characters of created_at when it is longer, else empty
        LinesRole,                    // QStringList: "name (abbreviation) — potency" per line
        DosagesRole,                  // QStringList: each line's dosage
        NotesRole,                    // "Note: …", or empty without notes
        FollowUpRole,                 // "Follow-up in <n> days", or empty without follow_up_days
    };

    using QAbstractListModel::QAbstractListModel;

    void setPrescriptions(std::vector<Json> rows);
    const Json& prescriptionAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).record; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    static constexpr const char* kBillingButton = "View / Print Billing Sheet";

private:
    struct Card {
        Json record;
        QString code;
        QString date;
        QStringList lines;
        QStringList dosages;
        QString notes;
        QString followUp;
    };
    std::vector<Card> rows_;
};

// Draws a prescription card: the code chip and the date, the numbered lines with their dosage,
// the notes under a rule, the follow-up, and the full-width billing-sheet button.
class PrescriptionCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PrescriptionCardDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The button's place inside a card of the given rectangle.
    QRect buttonRect(const QModelIndex& index, const QRect& cardRect) const;

Q_SIGNALS:
    void billingRequested(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    struct Geometry;
    Geometry measure(const QModelIndex& index, int width) const;
    QListView* view_;
};

// The list of cards. Return or Space on the current card opens its billing sheet.
class PrescriptionHistoryView : public QListView {
    Q_OBJECT
public:
    explicit PrescriptionHistoryView(PrescriptionHistoryModel* model, QWidget* parent = nullptr);
    PrescriptionCardDelegate* cardDelegate() const { return delegate_; }

Q_SIGNALS:
    void billingRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PrescriptionCardDelegate* delegate_;
};
