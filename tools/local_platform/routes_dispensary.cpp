// The dispensary and the inventory: the queue, billing and payments, the bill and prescription
// documents, counter sales and the stock items with their movements, kept per clinic.

#include "local_platform.h"
#include "support/dispensary_fixtures.h"

#include <QUrlQuery>

#include <map>
#include <memory>

namespace {

struct ClinicStock {
    Json pending = fixtures::pendingPrescriptions();
    Json history = fixtures::prescriptionHistory();
    Json sales = fixtures::counterSales();
    Json items = fixtures::inventoryItems();
    Json ledger = fixtures::inventoryTransactions();
    int next = 100;
};

struct World {
    std::map<QString, ClinicStock> clinics;
    std::shared_ptr<fixtures::DispensaryInbox> inbox;
    ClinicStock& of(LocalPlatform::Call& call) {
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        ClinicStock& s = clinics[clinicId];
        // Prescriptions checked out since the last request head the queue, newest first.
        for (Json& rx : inbox->byClinic.take(clinicId)) s.pending.insert(s.pending.begin(), std::move(rx));
        return s;
    }
};

Json* findById(Json& list, const QString& id) {
    for (Json& row : list)
        if (json::str(row, "id") == id) return &row;
    return nullptr;
}

void flagStock(Json& item) {
    const qint64 q = json::integer(item, "quantity");
    item["is_out_of_stock"] = q <= 0;
    item["is_low_stock"] = q <= json::integer(item, "low_stock_threshold", 10);
}

void move(ClinicStock& s, Json& item, qint64 change, const QString& type) {
    item["quantity"] = json::integer(item, "quantity") + change;
    flagStock(item);
    s.ledger.push_back({{"item_name", item["name"]}, {"transaction_type", json::toStd(type)}, {"quantity_change", change},
                        {"created_at", "2026-12-17 12:00"}});
}

double saleTotal(const Json& body) {
    double sum = 0;
    for (const Json& i : json::listOfMapsAt(body, "items")) sum += json::number(i, "unit_price") * json::number(i, "quantity");
    sum -= sum * json::number(body, "discount_percent") / 100;
    return sum + sum * json::number(body, "gst_percent") / 100;
}

void installDispensaryRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<World>();
    world->inbox = platform.shared<fixtures::DispensaryInbox>();

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/pending-dispensary"),
                      [world](LocalPlatform::Call& call) { return FakeReply::json(world->of(call).pending); });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/history"),
                      [world](LocalPlatform::Call& call) { return FakeReply::json(world->of(call).history); });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/dispensary/{code}"), [world](LocalPlatform::Call& call) {
        ClinicStock& s = world->of(call);
        for (Json* list : {&s.pending, &s.history}) {
            for (const Json& p : *list)
                if (json::str(p, "prescription_code") == call.param(QStringLiteral("code"))) return FakeReply::json(p);
        }
        return LocalPlatform::error(404, QStringLiteral("No prescription with this code"));
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/cancel-dispensary"), [world](LocalPlatform::Call& call) {
        Json& pending = world->of(call).pending;
        Json kept = Json::array();
        for (const Json& p : pending)
            if (json::str(p, "id") != call.param(QStringLiteral("id"))) kept.push_back(p);
        pending = kept;
        return FakeReply::json({{"ok", true}});
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/billing"), [world](LocalPlatform::Call& call) {
        ClinicStock& s = world->of(call);
        const Json body = call.body();
        const QString id = call.param(QStringLiteral("id"));
        Json* rx = findById(s.pending, id);
        if (!rx) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        double medicine = 0;
        for (const Json& i : json::listOfMapsAt(body, "items")) medicine += json::number(i, "unit_price") * json::number(i, "quantity");
        const double subtotal = medicine + json::number(body, "consultation_fee");
        const double after = subtotal - subtotal * json::number(body, "discount_percent") / 100;
        const double total = after + after * json::number(body, "gst_percent") / 100;
        (*rx)["amount_paid"] = body["amount_paid"];
        (*rx)["consultation_fee"] = body["consultation_fee"];
        if (!json::isTrue(body, "mark_dispensed")) return FakeReply::json({{"ok", true}});
        Json record = *rx;
        record["total"] = total;
        record["medicine_charges"] = medicine;
        record["paid"] = body["paid"];
        record["payment_status"] = json::isTrue(body, "paid") ? "paid" : (json::number(body, "amount_paid") > 0 ? "partial" : "unpaid");
        record["payment_mode"] = body["payment_mode"];
        record["medicine_count"] = json::listOfMapsAt(body, "items").size();
        if (json::str(record, "doctor_name").isEmpty()) record["doctor_name"] = "Asha Rao";
        record["time"] = "12:00";
        record["invoice_number"] = json::toStd(QStringLiteral("INV-%1").arg(++s.next));
        s.history.insert(s.history.begin(), record);
        Json kept = Json::array();
        for (const Json& p : s.pending)
            if (json::str(p, "id") != id) kept.push_back(p);
        s.pending = kept;
        return FakeReply::json({{"ok", true}});
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/payment"), [world](LocalPlatform::Call& call) {
        Json* rx = findById(world->of(call).history, call.param(QStringLiteral("id")));
        if (!rx) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        const Json body = call.body();
        (*rx)["amount_paid"] = body["amount_paid"];
        (*rx)["payment_mode"] = body["payment_mode"];
        const bool paid = json::number(body, "amount_paid") + 0.005 >= json::number(*rx, "total");
        (*rx)["paid"] = paid;
        (*rx)["payment_status"] = paid ? "paid" : "partial";
        return FakeReply::json(*rx);
    });
    for (const char* doc : {"billing", "prescription"}) {
        platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/pdf/") + QLatin1String(doc),
                          [](LocalPlatform::Call&) { return FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"); });
    }

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/direct-sales"),
                      [world](LocalPlatform::Call& call) { return FakeReply::json(world->of(call).sales); });
    auto saveSale = [world](LocalPlatform::Call& call, Json* existing) {
        ClinicStock& s = world->of(call);
        const Json body = call.body();
        if (!existing) {
            // The same key is the same sale: a retried POST records nothing new.
            for (Json& sale : s.sales) {
                if (json::str(sale, "idempotency_key") == json::str(body, "idempotency_key"))
                    return FakeReply::json({{"sale_id", sale["id"]}, {"sale_number", sale["sale_number"]}});
            }
            const QString id = QStringLiteral("s%1").arg(++s.next);
            s.sales.insert(s.sales.begin(), Json{{"id", json::toStd(id)},
                                                 {"sale_number", json::toStd(QStringLiteral("CS-%1").arg(s.next, 4, 10, QLatin1Char('0')))},
                                                 {"date", "2026-12-17"},
                                                 {"time", "12:00"}});
            existing = &s.sales.front();
            for (const Json& line : json::listOfMapsAt(body, "items")) {
                if (Json* item = findById(s.items, json::str(line, "inventory_item_id")))
                    move(s, *item, -json::integer(line, "stock_quantity"), QStringLiteral("direct_sale"));
            }
        }
        Json& sale = *existing;
        for (auto it = body.begin(); it != body.end(); ++it) sale[it.key()] = it.value();
        sale["item_count"] = json::listOfMapsAt(body, "items").size();
        sale["total"] = saleTotal(body);
        return FakeReply::json({{"sale_id", sale["id"]}, {"sale_number", sale["sale_number"]}});
    };
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/direct-sales"), [saveSale](LocalPlatform::Call& call) { return saveSale(call, nullptr); });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/direct-sales/{id}"), [world, saveSale](LocalPlatform::Call& call) {
        Json* sale = findById(world->of(call).sales, call.param(QStringLiteral("id")));
        if (!sale) return LocalPlatform::error(404, QStringLiteral("Sale not found"));
        return saveSale(call, sale);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/direct-sales/{id}/pdf"),
                      [](LocalPlatform::Call&) { return FakeReply::raw(200, fixtures::samplePdf(), "application/pdf"); });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory"), [world](LocalPlatform::Call& call) {
        const QUrlQuery& q = call.request.query;
        const QString text = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).toLower();
        const QString category = q.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded);
        const QString status = q.queryItemValue(QStringLiteral("status_filter"));
        Json out = Json::array();
        for (const Json& item : world->of(call).items) {
            const QString hay = (json::str(item, "name") + json::str(item, "brand_name") + json::str(item, "sku") +
                                 json::str(item, "batch_number") + json::str(item, "supplier")).toLower();
            if (!text.isEmpty() && !hay.contains(text)) continue;
            if (!category.isEmpty() && json::str(item, "category") != category) continue;
            if (status == QLatin1String("low") && !json::isTrue(item, "is_low_stock")) continue;
            if (status == QLatin1String("out") && !json::isTrue(item, "is_out_of_stock")) continue;
            out.push_back(item);
        }
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory/search"), [world](LocalPlatform::Call& call) {
        const QString text = call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().toLower();
        Json out = Json::array();
        for (const Json& item : world->of(call).items)
            if (json::str(item, "name").toLower().contains(text)) out.push_back(item);
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory/remedies-list"), [](LocalPlatform::Call& call) {
        const QString text = call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).toLower();
        Json out = Json::array();
        for (const Json& r : fixtures::remedyNames())
            if (json::str(r, "name").toLower().contains(text)) out.push_back(r);
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory/transactions"),
                      [world](LocalPlatform::Call& call) { return FakeReply::json(world->of(call).ledger); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/inventory"), [world](LocalPlatform::Call& call) {
        ClinicStock& s = world->of(call);
        Json item = call.body();
        if (json::str(item, "name").trimmed().isEmpty()) return LocalPlatform::error(400, QStringLiteral("The name is required"));
        item["id"] = json::toStd(QStringLiteral("i%1").arg(++s.next));
        flagStock(item);
        s.items.push_back(item);
        return FakeReply::json(item, 201);
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/inventory/{id}"), [world](LocalPlatform::Call& call) {
        Json* item = findById(world->of(call).items, call.param(QStringLiteral("id")));
        if (!item) return LocalPlatform::error(404, QStringLiteral("Item not found"));
        const Json body = call.body();
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() != "quantity") (*item)[it.key()] = it.value();
        flagStock(*item);
        return FakeReply::json(*item);
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/inventory/{id}/stock"), [world](LocalPlatform::Call& call) {
        ClinicStock& s = world->of(call);
        Json* item = findById(s.items, call.param(QStringLiteral("id")));
        if (!item) return LocalPlatform::error(404, QStringLiteral("Item not found"));
        const Json body = call.body();
        move(s, *item, json::integer(body, "quantity_change"), json::str(body, "transaction_type"));
        return FakeReply::json(*item);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("dispensary", installDispensaryRoutes);
