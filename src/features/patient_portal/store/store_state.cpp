/*
 * Keeps the store's cart, catalogue and wishlist in one place and turns the patient's actions into
 * server calls, stored data and change notices. Catalogue loads, wishlist loads and single fetches
 * all fill productsById_, and the stock limits, the total and the cart's records are read from it.
 * start() restores the cart before the first load, because a load also fetches the products that
 * cart lines still lack. Catalogue replies are matched to a ticket, so a late answer to an earlier
 * question is dropped. Coroutines that touch members after an await check a QPointer first, since
 * the state may be destroyed while they wait.
 */
#include "features/patient_portal/store/store_state.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "features/patient_portal/presentation/portal_pages.h"

#include <QTimer>

namespace {

// Rethrowing is how the type behind an exception_ptr is reached. The pointer must not be null, and
// anything other than an ApiException counts as not a 404.
bool isNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.status() == 404;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The counters are copied as plain pointers and may be null, so each use tests them before
// bumping.
PharmacyState::PharmacyState(ServiceRegistry& services, const PortalNavigation& navigation, QObject* parent)
    : Observable(parent),
      services_(services),
      repository_(services),
      preferences_(services.get<PreferenceStore>()),
      intervals_(services.get<TimerIntervals>()),
      cartRev_(navigation.cartRev),
      ordersRev_(navigation.ordersRev),
      wishlistRev_(navigation.wishlistRev) {
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    connect(debounce_, &QTimer::timeout, this, [this] { fireAndForget(load()); });
}

// The wishlist comes before the catalogue so that its records are already in productsById_ when
// load() works out which cart products it must fetch singly.
QCoro::Task<void> PharmacyState::start() {
    QPointer<PharmacyState> self(this);
    restoreCart();
    co_await loadWishlist();
    if (!self) co_return;
    co_await load();
}

// A line whose product is not known yet adds nothing: two units at 30 beside an unknown line give
// 60 until that record arrives.
double PharmacyState::total() const {
    double sum = 0;
    for (const auto& [id, quantity] : cart_.lines()) {
        auto it = productsById_.constFind(id);
        if (it != productsById_.constEnd()) sum += StoreRecords::salePrice(*it) * quantity;
    }
    return sum;
}

std::vector<Json> PharmacyState::cartProducts() const {
    std::vector<Json> out;
    for (const auto& line : cart_.lines()) {
        auto it = productsById_.constFind(line.first);
        if (it != productsById_.constEnd()) out.push_back(*it);
    }
    return out;
}

// The pointer leads into productsById_, where a later insert can move the entries. Use it at once
// and do not keep it across an await or a load.
const Json* PharmacyState::product(const QString& id) const {
    auto it = productsById_.constFind(id);
    return it == productsById_.constEnd() ? nullptr : &it.value();
}

void PharmacyState::cartChanged() {
    notifyListeners();
    if (cartRev_) cartRev_->bump();
    persistCart();
}

// A product without a record counts as stock 999999, so only the line limit of 20 holds it back.
// The new quantity is checked before anything changes, and a refused unit neither notifies nor
// stores.
bool PharmacyState::add(const QString& id) {
    const qint64 stock = StoreRecords::stockOf(product(id));
    const int n = cart_.quantity(id);
    if (n < StoreRecords::kLineLimit && n < stock) {
        cart_.set(id, n + 1);
        cartChanged();
        return true;
    }
    // The order of the tests picks the reason. Stock 0 reads as out of stock, stock 3 with 3 in
    // the cart names the 3 available, and stock 50 with 20 in the cart falls through to the line
    // limit.
    if (stock < 1) {
        Q_EMIT message(StoreRecords::outOfStockText(), false);
    } else if (stock <= n) {
        Q_EMIT message(StoreRecords::onlyAvailableText(stock), false);
    } else {
        Q_EMIT message(StoreRecords::lineLimitText(), false);
    }
    return false;
}

void PharmacyState::remove(const QString& id) {
    const int n = cart_.quantity(id);
    // Going from 1 passes 0 to set(), which takes the line out instead of keeping an empty one.
    cart_.set(id, n > 1 ? n - 1 : 0);
    cartChanged();
}

void PharmacyState::deleteLine(const QString& id) {
    cart_.remove(id);
    cartChanged();
}

void PharmacyState::setQuantity(const QString& id, int target) {
    int n = cart_.quantity(id);
    for (int step = n; step < target; ++step) add(id);
    // The quantity is read again because add() may have refused units. From 2 towards 5 with a
    // stock of 4 the line ends at 4, and the loop below has nothing to take off.
    n = cart_.quantity(id);
    while (n > target) {
        remove(id);
        --n;
    }
}

QCoro::Task<void> PharmacyState::addOrderItemsToCart(std::vector<Json> items) {
    QPointer<PharmacyState> self(this);
    for (const Json& item : items) {
        const QString id = json::text(json::at(item, "medicine_id"));
        const qint64 count = json::integer(item, "quantity");
        if (id.isEmpty() || count < 1) continue;
        // The record is fetched before the units are added so that add() can test them against the
        // real stock. When the fetch fails, this item is skipped and the others still go in.
        if (!productsById_.contains(id)) {
            Outcome<Json> fetched = co_await attempt(repository_.medicine(id));
            if (!self) co_return;
            if (fetched.error) continue;
            if (fetched.value->is_object()) productsById_.insert(id, *fetched.value);
        }
        for (qint64 unit = 0; unit < count; ++unit) add(id);
    }
    notifyListeners();
}

QCoro::Task<bool> PharmacyState::toggleWishlist(QString id) {
    QPointer<PharmacyState> self(this);
    // The direction is fixed before the request, so the set update and the message after the await
    // match what was sent even if wishlistIds_ changed meanwhile.
    const bool removing = wishlistIds_.contains(id);
    Outcome<std::monostate> sent =
        co_await attempt(removing ? repository_.removeFromWishlist(id) : repository_.addToWishlist(id));
    if (!self) co_return false;
    if (sent.error) {
        Q_EMIT message(QStringLiteral("Wishlist update failed: ") + errorText(sent.error), true);
        co_return false;
    }
    if (removing) {
        wishlistIds_.remove(id);
    } else {
        wishlistIds_.insert(id);
    }
    notifyListeners();
    // The local change above shows the heart at once; this load then replaces it with the server's
    // own list. If the state is gone afterwards the result is still true, because the server took
    // the change.
    co_await loadWishlist();
    if (!self) co_return true;
    if (wishlistRev_) wishlistRev_->bump();
    Q_EMIT message(removing ? QStringLiteral("Removed from wishlist.") : QStringLiteral("Saved to wishlist."), false);
    co_return true;
}

void PharmacyState::searchNow(const QString& text) {
    query_ = text;
    // start() on a running timer begins the wait again, so a burst of typing leads to one load,
    // after the last call.
    debounce_->start(intervals_.scaledMs(kSearchDelayMs));
}

void PharmacyState::chooseCategory(std::optional<QString> category) {
    category_ = std::move(category);
    // load() reads query_ as it stands, so a search still waiting on the timer is covered by this
    // load and would only repeat it.
    debounce_->stop();
    fireAndForget(load());
}

void PharmacyState::chooseSort(const QString& key) {
    sort_ = key;
    debounce_->stop();
    fireAndForget(load());
}

void PharmacyState::setShowWishlist(bool show) {
    showWishlist_ = show;
    notifyListeners();
    if (show) fireAndForget(loadWishlist());
}

// Names the question a load asks. The control characters keep the three parts apart, and 0x1e
// stands in for "no category" so that it differs from a chosen one.
QString PharmacyState::catalogueKey() const {
    return query_ + QChar(0x1f) + category_.value_or(QStringLiteral("\x1e")) + QChar(0x1f) + sort_;
}

// Asks for the categories first and the medicines second, and takes over both only when both
// arrive, so the two lists on show come from the same load. The query, category and sort are
// copied up front because the patient may change them during the first await.
QCoro::Task<void> PharmacyState::load() {
    QPointer<PharmacyState> self(this);
    const quint64 ticket = catalogue_.begin(catalogueKey());
    const QString query = query_;
    const std::optional<QString> category = category_;
    const QString sort = sort_;
    notifyListeners();

    std::exception_ptr failure;
    Outcome<QStringList> categories = co_await attempt(repository_.categories());
    // A newer load() has taken a later ticket by now if the patient changed the question. This one
    // then leaves quietly and the newer one reports the result.
    if (!self || !catalogue_.isLatest(ticket)) co_return;
    if (categories.error) {
        failure = categories.error;
    } else {
        Outcome<std::vector<Json>> medicines = co_await attempt(repository_.medicines(query, category, sort));
        if (!self || !catalogue_.isLatest(ticket)) co_return;
        if (medicines.error) {
            failure = medicines.error;
        } else {
            categories_ = std::move(*categories.value);
            products_ = std::move(*medicines.value);
            for (const Json& record : products_) productsById_.insert(StoreRecords::idOf(record), record);
            ++listRevision_;
            notifyListeners();
        }
    }
    if (failure) {
        const QString reason = errorText(failure);
        // DropRows means the old products must not stay on show, so they are cleared. Otherwise
        // they remain, and the patient is told of the failed reload only if there are products to
        // look at.
        if (catalogue_.failed(ticket, reason) == ListLoadState::Failure::DropRows) {
            products_.clear();
            ++listRevision_;
        } else if (!products_.empty()) {
            Q_EMIT reloadFailed(reason);
        }
    } else {
        co_await fetchUnknownCartProducts();
        if (!self) co_return;
        catalogue_.succeeded(ticket);
    }
    notifyListeners();
}

// Fetches the records of cart lines that no list has brought, at most 40 in one load; further
// lines wait for a later load.
QCoro::Task<void> PharmacyState::fetchUnknownCartProducts() {
    QPointer<PharmacyState> self(this);
    QStringList unknown;
    for (const QString& id : cart_.ids()) {
        if (!productsById_.contains(id)) unknown << id;
        if (unknown.size() == StoreRecords::kMaxFetchesPerLoad) break;
    }
    // All side by side: each task runs until its request is out before the next one starts.
    std::vector<QCoro::Task<Outcome<Json>>> fetches;
    fetches.reserve(std::size_t(unknown.size()));
    for (const QString& id : unknown) fetches.push_back(attempt(repository_.medicine(id)));
    bool dropped = false;
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        // Replies are taken in cart order, whatever order they arrive in, so index i matches the
        // id in unknown.
        Outcome<Json> outcome = co_await std::move(fetches[i]);
        if (!self) co_return;
        const QString& id = unknown.at(qsizetype(i));
        if (outcome.ok()) {
            if (outcome.value->is_object()) productsById_.insert(id, *outcome.value);
        } else if (isNotFound(outcome.error)) {
            // Only a product the server says does not exist leaves the cart; a lost connection or
            // a server fault keeps the line for a later load.
            cart_.remove(id);
            dropped = true;
        }
    }
    if (dropped && cartRev_) cartRev_->bump();
}

// On failure the previous ids and items stay, and listeners are still notified. On success both
// are replaced, and the items refresh productsById_ too.
QCoro::Task<void> PharmacyState::loadWishlist() {
    QPointer<PharmacyState> self(this);
    Outcome<Json> reply = co_await attempt(repository_.wishlist());
    if (!self) co_return;
    if (reply.ok()) {
        wishlistIds_.clear();
        for (const QString& id : json::textList(json::at(*reply.value, "ids"))) wishlistIds_.insert(id);
        wishlistItems_ = json::listOfMapsAt(*reply.value, "items");
        ++listRevision_;
        for (const Json& item : wishlistItems_) {
            const QString id = StoreRecords::idOf(item);
            if (!id.isEmpty()) productsById_.insert(id, item);
        }
    }
    notifyListeners();
}

// A missing or unreadable stored text leaves the cart as it is. The cart is not written back here,
// since it has just been read from the same key.
void PharmacyState::restoreCart() {
    const std::optional<QString> stored = preferences_.text(QString::fromLatin1(StoreRecords::kCartKey));
    if (!stored) return;
    std::optional<StoreRecords::Cart> cart = StoreRecords::parseStoredCart(*stored);
    if (!cart) return;
    cart_ = std::move(*cart);
    notifyListeners();
    if (cartRev_) cartRev_->bump();
}

void PharmacyState::persistCart() {
    preferences_.setText(QString::fromLatin1(StoreRecords::kCartKey), StoreRecords::storedCartText(cart_));
}

// The opener is set from outside, so without one this does nothing.
QCoro::Task<void> PharmacyState::checkout(QWidget* from) {
    if (cart_.isEmpty() || !checkoutOpener_) co_return;
    co_await checkoutOpener_(from, *this);
}

// Only the ordered ids are removed, then the shortened cart is stored. The load afterwards brings
// fresh records, whose stock figures add() will use.
void PharmacyState::orderPlaced(const QStringList& orderedIds) {
    // Lines the order did not carry (products not known yet) stay for the next order.
    for (const QString& id : orderedIds) cart_.remove(id);
    notifyListeners();
    if (cartRev_) cartRev_->bump();
    if (ordersRev_) ordersRev_->bump();
    persistCart();
    fireAndForget(load());
}
