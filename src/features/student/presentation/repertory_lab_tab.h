#pragma once

#include "features/repertorization/data/repertory_records.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class StudentPracticeState;

// The rows of the lab's browse level (after the filter) or of its last search, read straight
// from the state: no widget per row, refilled only when the rows change; a change of the tray
// only repaints.
class LabRubricModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Source { Browse, Search };
    enum Role { InTrayRole = Qt::UserRole + 1 };

    LabRubricModel(StudentPracticeState& state, Source source, QObject* parent = nullptr);
    Source source() const { return source_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const RepertoryRubric* rubricAt(int row) const;
    bool inTray(int row) const;

private:
    void sync();

    StudentPracticeState& state_;
    Source source_;
    quint64 rowsRevision_ = 0;
    quint64 trayRevision_ = 0;
    int rows_ = 0;
};

// Paints a lab row: the check box, the title, and the badges (browse: remedies, sub-rubrics,
// source, an arrow; search: chapter and remedies, source, "+ Add" or "Remove").
class LabRubricDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kBrowseRowHeight = 46;
    static constexpr int kSearchRowHeight = 58;
    static QRect checkboxRect(const QRect& row);
    static QRect actionRect(const QRect& row);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Arrows move, Space ticks a rubric, Return opens one with children (or ticks it), Backspace goes
// one level up; a click on the check box ticks, elsewhere it acts as Return.
class LabRubricList : public QListView {
    Q_OBJECT
public:
    LabRubricList(LabRubricModel* model, QWidget* parent = nullptr);
    LabRubricModel* labModel() const { return model_; }
    QPoint checkboxCenter(int row) const;

Q_SIGNALS:
    void toggleRequested(int row);
    void openRequested(int row);
    void upRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LabRubricModel* model_;
};

// The lab tab: the author header, the Browse, Search and Tray sub-tabs and the tray strip.
class RepertoryLabTab : public QWidget {
    Q_OBJECT
public:
    RepertoryLabTab(StudentPracticeState& state, QWidget* parent = nullptr);
    void sync();

    QTabBar* subTabs() const { return subTabs_; }
    LabRubricList* browseList() const { return browseList_; }
    LabRubricList* searchList() const { return searchList_; }
    QLineEdit* filterField() const { return filter_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* chapterField() const { return chapter_; }

    static const QStringList& quickSearches();

private:
    QWidget* buildBrowse();
    QWidget* buildSearch();
    QWidget* buildTray();
    void rebuildCrumbs();
    void rebuildTray();

    StudentPracticeState& state_;
    QLabel* authorName_ = nullptr;
    QLabel* authorCount_ = nullptr;
    QLabel* authorTitle_ = nullptr;
    QTabBar* subTabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* stripText_ = nullptr;

    QStackedWidget* browseStack_ = nullptr;  // progress, content
    QLabel* chapterLabel_ = nullptr;
    QComboBox* chapter_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QScrollArea* crumbs_ = nullptr;
    QByteArray crumbSignature_;
    QStackedWidget* browseRows_ = nullptr;  // progress, list, empty
    LabRubricList* browseList_ = nullptr;
    QLabel* browseEmpty_ = nullptr;
    QPushButton* clearFilter_ = nullptr;

    QLineEdit* search_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QList<QPushButton*> chips_;
    QStackedWidget* searchRows_ = nullptr;
    LabRubricList* searchList_ = nullptr;
    QLabel* searchEmpty_ = nullptr;

    QScrollArea* trayArea_ = nullptr;
    quint64 trayShown_ = ~0ull;
    QByteArray resultsShown_;
    bool calculatingShown_ = false;
};

namespace RepertoryLab {

// The author sheet: one card per author; choosing one reloads the lab for it.
QCoro::Task<void> showAuthorSheet(QWidget* context, StudentPracticeState& state);

}  // namespace RepertoryLab
