#pragma once

#include "core/app/list_load_state.h"
#include "core/app/observable.h"
#include "core/json/json_util.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/data/store_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class PreferenceStore;
class QTimer;
class QWidget;
class RevisionCounter;
class ServiceRegistry;
class TimerIntervals;
struct PortalNavigation;

// The medicine store's state, one object for the portal's run, reached through the store page:
// the cart (kept on the device), every product record seen, the catalogue query and its reply, and
// the wishlist. The cart, orders and wishlist revision counters of the portal tell the other
// pages when something changed.
class PharmacyState : public Observable {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 350;

    PharmacyState(ServiceRegistry& services, const PortalNavigation& navigation, QObject* parent = nullptr);

    // The cart from the device, then the wishlist, then the catalogue, one after another.
    QCoro::Task<void> start();

    const StoreRecords::Cart& cart() const { return cart_; }
    int count() const { return cart_.count(); }
    int quantity(const QString& id) const { return cart_.quantity(id); }
    // The money of the lines whose product is known.
    double total() const;
    // The known records of the cart's lines, in cart order.
    std::vector<Json> cartProducts() const;
    const Json* product(const QString& id) const;
    const std::vector<Json>& products() const { return products_; }
    const QStringList& categories() const { return categories_; }
    const QSet<QString>& wishlistIds() const { return wishlistIds_; }
    bool inWishlist(const QString& id) const { return wishlistIds_.contains(id); }
    const std::vector<Json>& wishlistItems() const { return wishlistItems_; }
    bool isLoading() const { return catalogue_.isLoading(); }
    const ListLoadState& catalogueState() const { return catalogue_; }
    const QString& query() const { return query_; }
    const std::optional<QString>& category() const { return category_; }
    const QString& sort() const { return sort_; }
    bool showWishlist() const { return showWishlist_; }
    // Rises whenever the catalogue or the wishlist list is replaced (not for cart changes).
    int listRevision() const { return listRevision_; }
    StoreRepository& repository() { return repository_; }
    ServiceRegistry& services() { return services_; }

    // One unit more, within the line limit and the stock; a refusal shows its message. True when
    // the line grew.
    bool add(const QString& id);
    // One unit less; a line of one unit leaves the cart.
    void remove(const QString& id);
    void deleteLine(const QString& id);
    // Adds or takes off units one at a time until the line holds `target`, each with its limits.
    void setQuantity(const QString& id, int target);
    // Order items ("medicine_id", "quantity") unit by unit; unknown products are fetched first.
    QCoro::Task<void> addOrderItemsToCart(std::vector<Json> items);
    // Adds the product to the wishlist or removes it; true when the server took the change.
    QCoro::Task<bool> toggleWishlist(QString id);

    // The search text as typed; the catalogue loads kSearchDelayMs after the last call.
    void searchNow(const QString& text);
    void chooseCategory(std::optional<QString> category);
    void chooseSort(const QString& key);
    void setShowWishlist(bool show);

    QCoro::Task<void> load();
    QCoro::Task<void> loadWishlist();
    void restoreCart();
    void persistCart();

    // The checkout of the cart; nothing while it is empty.
    QCoro::Task<void> checkout(QWidget* from);
    // A paid order: its lines leave the cart, which is stored, and the catalogue loads again.
    void orderPlaced(const QStringList& orderedIds);

    // Opens the checkout over `from`; the store calls it with the cart not empty.
    using CheckoutOpener = std::function<QCoro::Task<void>(QWidget* from, PharmacyState& state)>;
    void setCheckoutOpener(CheckoutOpener opener) { checkoutOpener_ = std::move(opener); }

Q_SIGNALS:
    // A message for the patient: a refused unit, a wishlist change or its failure.
    void message(const QString& text, bool error);
    // A catalogue reload failed while the products of the same question stay on show.
    void reloadFailed(const QString& reason);

private:
    QString catalogueKey() const;
    void cartChanged();
    QCoro::Task<void> fetchUnknownCartProducts();

    ServiceRegistry& services_;
    StoreRepository repository_;
    PreferenceStore& preferences_;
    TimerIntervals& intervals_;
    RevisionCounter* cartRev_ = nullptr;
    RevisionCounter* ordersRev_ = nullptr;
    RevisionCounter* wishlistRev_ = nullptr;

    StoreRecords::Cart cart_;
    std::vector<Json> products_;
    QStringList categories_;
    QHash<QString, Json> productsById_;
    QSet<QString> wishlistIds_;
    std::vector<Json> wishlistItems_;
    ListLoadState catalogue_{true};
    QString query_;
    std::optional<QString> category_;
    QString sort_ = QStringLiteral("relevance");
    bool showWishlist_ = false;
    int listRevision_ = 0;
    QTimer* debounce_ = nullptr;
    CheckoutOpener checkoutOpener_;
};
