/*
 * Hands the cart's checkout to CheckoutDialog and finishes when the dialog's task does.
 */
#include "features/patient_portal/store/store_checkout.h"

#include "features/patient_portal/store/checkout_dialog.h"
#include "features/patient_portal/store/store_state.h"

QCoro::Task<void> openStoreCheckout(QWidget* from, PharmacyState& state) {
    co_await CheckoutDialog::openOver(from, state.services(), state);
}
