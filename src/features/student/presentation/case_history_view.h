#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

#include "features/student/data/practice_records.h"

class QPushButton;
class QStackedWidget;
class StudentPracticeState;

// The solved cases as rows of the state's history, read once per change.
class SolvedCaseModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, ScoreRole, DateRole, RemedyRole, SubmissionRole, FeedbackRole };

    using QAbstractListModel::QAbstractListModel;
    void setRows(const std::vector<Json>& history);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const PracticeRecords::HistoryRow& row(int i) const { return rows_[static_cast<size_t>(i)]; }

private:
    std::vector<PracticeRecords::HistoryRow> rows_;
};

// Paints one solved case as a card; its height follows the width of the list.
class SolvedCaseDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SolvedCaseDelegate(QListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QListView* view_;
};

// The history view of the AI Patient tab: a progress ring while the history loads, the empty
// state, or the cards.
class SolvedCaseHistoryView : public QWidget {
    Q_OBJECT
public:
    SolvedCaseHistoryView(StudentPracticeState& state, QWidget* parent = nullptr);
    void sync();
    QListView* list() const { return list_; }
    SolvedCaseModel* model() const { return model_; }

Q_SIGNALS:
    void startDailyCase();

private:
    StudentPracticeState& state_;
    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* empty_ = nullptr;
    QListView* list_ = nullptr;
    SolvedCaseModel* model_ = nullptr;
    QByteArray shownSignature_;
};
