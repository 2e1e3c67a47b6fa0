/*
 * Declares a tab that keeps the loaded doctors itself and filters them locally; load() fills
 * accounts_ and applyFilter() passes them to the list model.
 */
#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/admin/data/store_repositories.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class ServiceRegistry;
class QLineEdit;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// "Doctor Registry": the platform's doctor accounts, read only, searched by name, e-mail and
// system.
class DoctorRegistryTab : public QWidget {
    Q_OBJECT
public:
    explicit DoctorRegistryTab(ServiceRegistry& services, QWidget* parent = nullptr);
    static constexpr const char* kEmptyText = "No verified doctors found.";

private:
    QCoro::Task<void> load();
    void applyFilter();
    void showDetail();

    DoctorRegistryRepository repository_;
    ListLoadState state_{true};
    // model_ is given this vector's address, so its contents may be replaced, but the row numbers
    // must then be set anew through applyFilter().
    std::vector<Json> accounts_;
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
};
