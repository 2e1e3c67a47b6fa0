#pragma once

#include "features/patient_portal/delivery/portal_card_list.h"
#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QPointer>

class PortalListState;
class QLabel;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;

// A portal list shown as cards: a progress line while the first load runs, the empty state, a
// failed first load with its reason and a retry, or the cards. Refresh (the button or F5) loads
// again; a failed reload keeps the cards shown.
class PortalCardListPanel : public QWidget {
    Q_OBJECT
public:
    struct Empty {
        QString symbol, title, message;  // `symbol` is a Material Icons name
    };
    PortalCardListPanel(PortalListState* list, PortalCardModel::CardOf cardOf, Empty empty, QWidget* parent);

    PortalCardModel* model() const { return model_; }
    PortalCardView* view() const { return view_; }
    void refresh();

private:
    void showState();

    PortalListState* list_;
    PortalCardModel* model_;
    PortalCardView* view_;
    QStackedWidget* stack_;
    QLabel* failureText_ = nullptr;
    QPushButton* refresh_;
};

// "Prescriptions": the online doctors' prescriptions with their document and the paid delivery.
class OnlinePrescriptionsPage : public PortalPlaceholderPage {
    Q_OBJECT
public:
    OnlinePrescriptionsPage(ServiceRegistry& services, PortalLoaders& loaders, QWidget* parent);

    static PortalCard card(const Json& prescription);
    PortalCardListPanel* panel() const { return panel_; }

    QCoro::Task<void> payForPrescription(Json prescription);
    QCoro::Task<void> open(Json prescription, bool save);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ServiceRegistry& services_;
    PortalListState* list_;
    PortalCardListPanel* panel_;
};

// "Invoices": one card per consultation invoice; reloads each time it becomes the selected page.
class InvoicesPage : public PortalActivePage {
    Q_OBJECT
public:
    InvoicesPage(ServiceRegistry& services, PortalLoaders& loaders, QWidget* parent);

    static PortalCard card(const Json& invoice);
    PortalCardListPanel* panel() const { return panel_; }
    QCoro::Task<void> open(QString link);

protected:
    void showEvent(QShowEvent* event) override;

private:
    ServiceRegistry& services_;
    PortalCardListPanel* panel_;
};
