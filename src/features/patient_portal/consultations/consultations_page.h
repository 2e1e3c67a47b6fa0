#pragma once

#include "core/json/json_util.h"
#include "core/widgets/json_row_model.h"
#include "features/patient_portal/consultations/consultation_records.h"
#include "features/patient_portal/data/portal_repository.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class ServiceRegistry;

// One tab's consultations, one card per row, in the server's order.
class ConsultationCardModel : public JsonRowModel {
    Q_OBJECT
public:
    ConsultationCardModel(bool upcomingTab, QObject* parent = nullptr) : JsonRowModel(parent), upcoming_(upcomingTab) {}
    QVariant data(const QModelIndex& index, int role) const override;
    bool isUpcomingTab() const { return upcoming_; }

private:
    bool upcoming_;
};

// Draws a consultation card (avatar, doctor, time, status line, READY badge and the wrapping row
// of actions) and hit-tests its buttons, so a long history stays one view.
class ConsultationCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ConsultationCardDelegate(QListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where an item of the card sits inside the item's rect; empty when the card has none.
    QRect itemRect(const QRect& rowRect, const QModelIndex& index, patient_consultations::Action action) const;

Q_SIGNALS:
    void actionTriggered(int row, patient_consultations::Action action);
    void cardClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Placed {
        patient_consultations::CardItem item;
        QRect rect;
    };
    struct Layout {
        QRect card, avatar, name, when, status, badge;
        QList<Placed> items;
        int height = 0;
    };
    Layout layout(const QRect& rowRect, const QModelIndex& index) const;
    QListView* view_;
};

// A tab's list: Return or the menu key on a card offers its actions in a menu.
class ConsultationCardList : public QListView {
    Q_OBJECT
public:
    explicit ConsultationCardList(QWidget* parent = nullptr);
    ConsultationCardDelegate* cardDelegate() const { return delegate_; }

Q_SIGNALS:
    void actionTriggered(int row, patient_consultations::Action action);
    void cardClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ConsultationCardDelegate* delegate_ = nullptr;
};

// The card actions that belong to later work (the prescription sheet and file, the invoice and
// the medicine delivery's checkout). Unset ones do nothing.
struct ConsultationLaterActions {
    std::function<void(const Json&)> openPrescription;
    std::function<void(const Json&)> downloadPrescription;
    std::function<void(const Json&)> openInvoice;
    std::function<void(const Json&)> downloadInvoice;
    std::function<void(const Json&)> orderMedicines;
};

// The portal's "Consultations" page: "Upcoming / Ongoing" and "History", loaded at start, every
// 15 seconds while the portal lives (also while another page shows), on activation and on Refresh
// (the button or F5), with the ready banner, the cards, the details sheet, the reports and joining.
class ConsultationsPage : public PortalActivePage {
    Q_OBJECT
public:
    static constexpr int kPollMs = 15000;

    ConsultationsPage(ServiceRegistry& services, QWidget* parent);

    // A silent load never shows the progress indicator.
    QCoro::Task<void> load(bool silent = false);
    QCoro::Task<void> join(QString appointmentId);
    QCoro::Task<void> uploadDocuments(QString appointmentId);
    QCoro::Task<void> viewReports(QString appointmentId);
    QCoro::Task<void> showDetails(Json appointment);
    void trigger(const Json& appointment, bool upcomingTab, patient_consultations::Action action);
    void setLaterActions(ConsultationLaterActions actions) { later_ = std::move(actions); }
    // Draws the cards again (a button's state that lives outside the rows changed).
    void repaintCards();

    bool isLoading() const { return loading_; }
    const std::vector<Json>& upcoming() const { return upcomingModel_->rows(); }
    const std::vector<Json>& history() const { return historyModel_->rows(); }
    ConsultationCardList* upcomingList() const { return upcomingList_; }
    ConsultationCardList* historyList() const { return historyList_; }
    QTabWidget* tabs() const { return tabs_; }
    QWidget* banner() const { return banner_; }
    QPushButton* bannerJoin() const { return bannerJoin_; }
    QToolButton* refreshButton() const { return refresh_; }
    QTimer* pollTimer() const { return poll_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildTab(bool upcomingTab, ConsultationCardModel* model, ConsultationCardList** list);

    ServiceRegistry& services_;
    PortalRepository repository_;
    ConsultationLaterActions later_;
    LoadOrder order_;
    bool loading_ = true;
    int visibleLoads_ = 0;
    bool loadedOnce_ = false;
    bool joining_ = false;
    QString firstError_;
    QTimer* poll_ = nullptr;

    QStackedWidget* stack_ = nullptr;  // progress, failure, content
    QWidget* progress_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* banner_ = nullptr;
    QPushButton* bannerJoin_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ConsultationCardModel* upcomingModel_ = nullptr;
    ConsultationCardModel* historyModel_ = nullptr;
    ConsultationCardList* upcomingList_ = nullptr;
    ConsultationCardList* historyList_ = nullptr;
    QStackedWidget* upcomingStack_ = nullptr;
    QStackedWidget* historyStack_ = nullptr;
};
