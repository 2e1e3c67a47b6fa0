#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/admin/data/store_repositories.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <vector>

class LoyaltyRulesEditor;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;

// "Store & Delivery": the store's delivery settings, the loyalty rules card and the coupons.
//
// The settings are read once when the tab comes into view; until they have been read the tab
// shows the failure with Retry and no Save, since the start texts are no record of the server's
// settings. Creating or switching a coupon reloads the coupons only, so unsaved edits of the
// delivery fields stay.
class StoreSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit StoreSettingsTab(ServiceRegistry& services, QWidget* parent = nullptr);

    static constexpr const char* kNoCoupons = "No coupons yet.";

private:
    QCoro::Task<void> load();
    QCoro::Task<void> loadCoupons();
    QCoro::Task<void> save();
    QCoro::Task<void> addCoupon();
    QCoro::Task<void> switchCoupon(Json coupon, bool active);
    void showCoupons();
    void chainTabs();

    ServiceRegistry& services_;
    StoreSettingsRepository repository_;
    QStackedWidget* stack_ = nullptr;  // progress, failure, page
    QLabel* failureText_ = nullptr;
    QWidget* page_ = nullptr;
    QList<QLineEdit*> fields_;
    QLabel* problem_ = nullptr;
    QPushButton* save_ = nullptr;
    QVBoxLayout* loyaltySlot_ = nullptr;
    QPointer<LoyaltyRulesEditor> loyalty_;
    QPushButton* create_ = nullptr;
    QStackedWidget* couponStack_ = nullptr;  // rows, empty, failure
    QWidget* couponRows_ = nullptr;
    QLabel* couponFailure_ = nullptr;
    bool saving_ = false;
    bool creating_ = false;
    ListLoadState couponState_{true};
    std::vector<Json> coupons_;
    QList<QPointer<QWidget>> switches_;
    QSet<QString> switching_;
    QString focusedCoupon_;  // the coupon whose switch had the keyboard when its request began  // ids of the coupons whose switch request runs
};
