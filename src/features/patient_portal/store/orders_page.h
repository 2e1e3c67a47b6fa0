#pragma once

#include "core/app/load_order.h"
#include "core/json/json_util.h"
#include "features/patient_portal/presentation/portal_pages.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class ServiceRegistry;
class StoreRepository;

// The patient's store orders, one card per order, in the server's order.
class OrderCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // Replaces the rows; the same orders in the same places are changed in place, so a poll keeps
    // the current card and the scroll position.
    void setRows(std::vector<Json> rows);
    const std::vector<Json>& rows() const { return rows_; }
    const Json& record(int row) const { return rows_.at(std::size_t(row)); }

private:
    std::vector<Json> rows_;
};

// Paints an order card (title and status chip, placed date, names, units, then either the failed
// payment box or the delivery line, the total and "View order"). A click anywhere on the card
// opens the order, as "View order" does.
class OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 860;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the card and its "View order" button lie in a row's rect; the button is empty for a
    // failed order, which has none.
    QRect cardRect(const QRect& rowRect) const;
    QRect viewButtonRect(const QRect& rowRect, const QFont& font, const Json& order) const;

Q_SIGNALS:
    void opened(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The list of cards: Return (or Enter) opens the current order.
class OrderCardList : public QListView {
    Q_OBJECT
public:
    explicit OrderCardList(OrderCardModel* model, QWidget* parent = nullptr);
    OrderCardDelegate* cardDelegate() const { return delegate_; }

Q_SIGNALS:
    void opened(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OrderCardDelegate* delegate_ = nullptr;
};

// The portal's "Orders" page: the patient's store orders, loaded when the portal opens, every 8
// seconds while it lives (whichever page shows), three times in a row after an order was paid,
// after an order's page closes, and on Refresh (the button or F5). Overlapping loads go through
// LoadOrder; a failed first load says so with a retry, a failed reload keeps the cards.
class OrdersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 8000;
    enum class View { Progress, Failure, Empty, List };

    OrdersPage(ServiceRegistry& services, const PortalNavigation& navigation, QWidget* parent);
    ~OrdersPage() override;

    // A silent load never shows the progress indicator and never says that it failed.
    QCoro::Task<void> load(bool silent = false);
    // Pushes the order's page and reloads once it has closed.
    QCoro::Task<void> showDetail(QString orderId);
    // The silent loads after an order was placed (each change of the orders counter starts one run).
    void refreshAfterOrderEvent();

    const std::vector<Json>& orders() const { return model_->rows(); }
    bool isLoading() const { return visibleLoads_ > 0; }
    View view() const;
    QTimer* pollTimer() const { return poll_; }
    OrderCardList* list() const { return list_; }
    OrderCardModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void burstStep(std::size_t step);

    ServiceRegistry& services_;
    PortalNavigation navigation_;
    std::unique_ptr<StoreRepository> repository_;
    OrderCardModel* model_ = nullptr;
    LoadOrder order_;
    int visibleLoads_ = 0;
    bool loadedOnce_ = false;
    QString firstError_;
    QTimer* poll_ = nullptr;
    bool built_ = false;

    QWidget* header_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* empty_ = nullptr;
    OrderCardList* list_ = nullptr;
};
