#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/admin/data/platform_admin_repositories.h"

#include <QCoroTask>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RubricListModel;
class ServiceRegistry;
namespace AdminWidgets {
class CardListModel;
}

// The read-only browser of the clinical master data: the master complaints with a filter of their
// own, and the repertory's rubrics searched on the server. One component for both consoles; the
// platform's tab and the store's twin differ only in the texts and badges of `Variant`.
class RepertoryBrowser : public QWidget {
    Q_OBJECT
public:
    enum class Variant { PlatformTab, StoreTab };
    RepertoryBrowser(ServiceRegistry& services, Variant variant, QWidget* parent = nullptr);

    // Whether a complaint passes the filter: its label, lower-cased, holds the filter as typed,
    // lower-cased (an empty filter passes everything).
    static bool complaintMatches(const Json& complaint, const QString& filter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadComplaints();
    QCoro::Task<void> search(QString text);
    void applyFilter();
    void showRubrics();
    void busy(int delta);

    ClinicalCatalogRepository repository_;
    Variant variant_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QBoxLayout* cards_ = nullptr;
    // Complaints.
    ListLoadState complaintState_{true};
    std::vector<Json> complaints_;
    QLabel* complaintHeading_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QStackedWidget* complaintStack_ = nullptr;  // rows, empty, failure
    QListView* complaintList_ = nullptr;
    AdminWidgets::CardListModel* complaintModel_ = nullptr;
    QLabel* complaintEmpty_ = nullptr;
    QLabel* complaintFailure_ = nullptr;
    // Rubrics.
    ListLoadState rubricState_;
    QString lastSearch_;
    QLineEdit* query_ = nullptr;
    QToolButton* go_ = nullptr;
    QProgressBar* bar_ = nullptr;
    int running_ = 0;
    QStackedWidget* rubricStack_ = nullptr;  // rows, hint or nothing found, failure
    QListView* rubricList_ = nullptr;
    RubricListModel* rubricModel_ = nullptr;
    QLabel* rubricHint_ = nullptr;
    QLabel* rubricFailure_ = nullptr;
};

// Paints a rubric of the browser: the full text, "Chapter: …" under it and the remedy badge.
class CatalogRubricDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 58;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
