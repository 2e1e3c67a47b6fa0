#pragma once

#include <QCoroTask>

class PharmacyState;
class QWidget;

// The store's checkout of the cart, opened over `from` while the cart is not empty.
QCoro::Task<void> openStoreCheckout(QWidget* from, PharmacyState& state);
