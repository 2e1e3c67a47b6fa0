#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;
class StoreRepository;

// The portal's "Addresses" page: the patient's saved delivery addresses, added and edited through
// the address editor, made the default or deleted from each card's menu.
class AddressesPage : public QWidget {
    Q_OBJECT
public:
    AddressesPage(ServiceRegistry& services, QWidget* parent);
    ~AddressesPage() override;

    // "work" a briefcase, "other" a place pin, anything else a house.
    static QString addressIcon(const QString& label);

    QCoro::Task<void> load();
    QCoro::Task<void> edit(std::optional<Json> address);
    QCoro::Task<void> makeDefault(QString id);
    QCoro::Task<void> remove(QString id);

    const std::vector<Json>& addresses() const { return addresses_; }
    bool isLoading() const { return list_.isLoading(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();

    ServiceRegistry& services_;
    std::unique_ptr<StoreRepository> repository_;
    std::vector<Json> addresses_;
    ListLoadState list_{true};
    bool built_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
};
