#pragma once

// The prescribing side of a small clinic server for the screenshot scenes and the local platform:
// a cart per case, its checkout into prescriptions, their billing sheets and the remedy codes, so
// the road from a ranking to the cart, the dispensary and the invoice can be clicked through.

#include "core/json/json_util.h"
#include "support/fake_api_server.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace fixtures {

// The dosage line of a cart line's body: the pills and their unit, the times of day (or "as
// needed"), the relation to food and, when set, the days.
QString dosageSummary(const Json& line);

// The code printed for a remedy of fixtures::remedies() on prescriptions and bills.
QString remedyCode(const QString& remedyId);

// The carts and prescriptions of every case of one run. Each method answers one request as the
// clinic server does.
class PrescriptionDesk {
public:
    FakeReply cart(const QString& caseKey) const;
    FakeReply add(const QString& caseKey, const Json& body);
    FakeReply remove(const QString& caseKey, const QString& lineId);
    FakeReply checkout(const QString& caseKey, const Json& body, const QString& doctorName);
    FakeReply prescriptions(const QString& caseKey) const;
    FakeReply billing(const QString& caseKey, const QString& prescriptionId) const;
    FakeReply lookup(const QString& code) const;

    // Told of every prescription a checkout makes, with the case it was made for.
    std::function<void(const QString& caseKey, const Json& prescription)> onCheckout;

private:
    QHash<QString, std::vector<Json>> carts_;
    QHash<QString, std::vector<Json>> prescriptions_;
    int nextLine_ = 1;
    int nextPrescription_ = 1;
};

// Records for the scenes: a cart of three lines, a history of two prescriptions and a billing
// sheet with long names and large amounts.
Json sampleCart();
Json sampleHistory();
Json sampleBillingSheet();

}  // namespace fixtures
