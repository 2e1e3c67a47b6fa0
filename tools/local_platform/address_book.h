#pragma once

// The patients' saved delivery addresses on the local platform, shared by the store checkout, the
// prescription delivery and the addresses page: the fixture patient starts with her two.

#include "core/json/json_util.h"
#include "support/portal_fixtures.h"

#include <QHash>

struct AddressBook {
    QHash<QString, Json> books;   // by account id: a list of addresses
    int next = 1;

    Json& of(const QString& accountId, bool fixturePatient) {
        auto it = books.find(accountId);
        if (it == books.end()) it = books.insert(accountId, fixturePatient ? fixtures::patientAddresses() : Json::array());
        return *it;
    }
};
