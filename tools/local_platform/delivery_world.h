// The fixture patient's online prescriptions whose medicines the platform ships, with the checkout
// of each (routes_medicine_delivery.cpp), shared with the platform console's home-delivery queue
// (routes_store_admin.cpp), which prices and dispatches them.

#pragma once

#include "local_platform.h"

#include "support/portal_fixtures.h"

#include <QHash>

struct DeliveryWorld {
    Json prescriptions = fixtures::patientPrescriptions();
    QHash<QString, QString> orderOf;  // prescription id → the ledger's order
};
