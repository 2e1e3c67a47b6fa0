#include "features/patient_portal/store/store_checkout.h"

#include "core/widgets/dialogs.h"

QCoro::Task<void> openStoreCheckout(QWidget* from, PharmacyState&) {
    // The checkout with the server's quote is not part of the store yet; the cart stays as it is.
    co_await showAlert(from, QStringLiteral("Checkout"),
                       QStringLiteral("Checkout is being prepared and will open here soon. Your cart is kept."),
                       {AlertButton{QStringLiteral("OK"), true}});
}
