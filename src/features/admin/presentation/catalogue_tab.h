#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/admin/data/store_repositories.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class ServiceRegistry;
class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
namespace AdminWidgets {
class CardListModel;
class MasterDetail;
}  // namespace AdminWidgets

// The full product editor: the nineteen text and number fields, the two flags and new photos.
// Save checks the numbers and stays open on a refusal.
class ProductEditorDialog : public QDialog {
    Q_OBJECT
public:
    ProductEditorDialog(ServiceRegistry& services, const Json* product, QWidget* parent = nullptr);
    const Json& body() const { return body_; }
    const QList<ProductPhoto>& photos() const { return photos_; }
    // Adds picked files (those over 5 MiB are refused with a message).
    void addPhotos(const QList<struct PickedFile>& files);

private:
    QCoro::Task<void> pickPhotos();
    void showPhotos();
    void trySave();

    ServiceRegistry& services_;
    QHash<QString, QWidget*> fields_;
    QPushButton* featured_ = nullptr;
    QPushButton* active_ = nullptr;
    QPushButton* photoButton_ = nullptr;
    QWidget* newPhotos_ = nullptr;
    QHBoxLayout* newPhotosRow_ = nullptr;
    QLabel* problem_ = nullptr;
    QList<ProductPhoto> photos_;
    Json body_;
};

// "Medicine Catalogue": the products, searched as typed; the full editor and deletion.
class CatalogueTab : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueTab(ServiceRegistry& services, QWidget* parent = nullptr);
    static constexpr const char* kEmptyText = "No medicines match your search.";
    // What a successful load does with the products (also the benchmark's way in).
    void showProducts(std::vector<Json> products);

private:
    QCoro::Task<void> load();
    QCoro::Task<void> edit(std::optional<Json> product);
    QCoro::Task<void> remove(QString id);
    void applyFilter();
    void showDetail();

    ServiceRegistry& services_;
    CatalogueRepository repository_;
    ListLoadState state_{true};
    std::vector<Json> items_;
    std::vector<QString> haystacks_;  // per product, for the search
    AdminWidgets::MasterDetail* body_ = nullptr;
    AdminWidgets::CardListModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* add_ = nullptr;
    QString selectedId_;
    QSet<QString> busy_;
    bool saving_ = false;
};
