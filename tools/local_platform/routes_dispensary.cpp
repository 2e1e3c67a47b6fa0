// The dispensary and the inventory: the queue of the clinic's prescriptions, their billing with
// the stock it takes, payments, the bill and prescription documents drawn from those records,
// counter sales with their bills, and the stock items with their movements. Everything is the
// clinic world's (clinic_world.h), so a checkout joins this queue under its own patient.

#include "clinic_world.h"
#include "local_platform.h"
#include "platform_documents.h"
#include "support/dispensary_fixtures.h"

#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace {

// The result points into the list itself, so callers edit the stored row in place. It stays usable
// only until the list gains or loses a row. Null means no row has the id, which the routes answer
// with a 404 and a counter sale skips.
Json* findById(Json& list, const QString& id) {
    for (Json& row : list)
        if (json::str(row, "id") == id) return &row;
    return nullptr;
}

// Both flags are derived from the quantity, so this must run after a change to the quantity or the
// threshold. With no threshold given, 10 is used: a quantity of 11 sets neither flag, 10 sets only
// the low one, and 0 sets both.
void flagStock(Json& item) {
    const qint64 q = json::integer(item, "quantity");
    item["is_out_of_stock"] = q <= 0;
    item["is_low_stock"] = q <= json::integer(item, "low_stock_threshold", 10);
}

// Dispensing, counter sales and manual corrections all change an item's quantity through here,
// which keeps the ledger in step with the stock. The change is signed: 10 with a change of -3
// leaves 7 and adds a ledger row of -3. The row holds the item's name, not its id.
void move(ClinicRecords& r, const QDateTime& at, Json& item, qint64 change, const QString& type) {
    item["quantity"] = json::integer(item, "quantity") + change;
    // Has to follow the new quantity, because the flags are computed from what the item holds now.
    flagStock(item);
    r.ledger.push_back({{"item_name", item["name"]}, {"transaction_type", json::toStd(type)}, {"quantity_change", change},
                        {"created_at", json::toStd(at.toString(QStringLiteral("yyyy-MM-dd HH:mm")))}});
}

// The dispensed quantities of a bill leave the stock items of their remedies' names.
void dispenseFromStock(ClinicRecords& r, const QDateTime& at, const PrescriptionRecord& rx) {
    // Works from the bill stored on the prescription, so the billing route must save the request's
    // body there before calling this.
    for (const Json& item : json::listOfMapsAt(rx.bill, "items")) {
        // Lines the doctor did not prescribe take nothing from the stock here.
        if (!json::isTrue(item, "is_prescribed")) continue;
        QString name;
        for (const Json& line : json::listOfMapsAt(rx.record, "lines")) {
            // A bill item carries only the remedy's id, while stock is looked up by name, so the
            // prescription's own lines translate one into the other. The test for an empty id
            // keeps a bill item without an id from matching a prescription line that also has
            // none.
            if (json::str(line, "remedy_id") == json::str(item, "remedy_id") && !json::str(item, "remedy_id").isEmpty())
                name = json::str(line, "remedy_name");
        }
        Json* stock = name.isEmpty() ? nullptr : r.stockItemNamed(name);
        // What was handed out counts before what was billed: 2 dispensed of a quantity of 3 takes
        // 2, and an item without a dispensed quantity takes the full 3.
        const qint64 quantity = json::integer(item, "dispensed_quantity", json::integer(item, "quantity"));
        // A remedy the clinic does not stock is passed over without a ledger row, and the bill
        // still goes through. A quantity of zero or less moves nothing either.
        if (stock && quantity > 0) move(r, at, *stock, -quantity, QStringLiteral("dispense"));
    }
}

void installDispensaryRoutes(LocalPlatform& platform) {
    // The handlers below capture this same world, so what one request changes is there for the
    // next one.
    auto world = platform.shared<ClinicWorld>();
    // Prescriptions that other routes hand to a clinic's dispensary join the head of its queue.
    auto inbox = platform.shared<fixtures::DispensaryInbox>();
    // Handlers get a clinic's records through this, so waiting prescriptions are in the queue
    // before any of them reads it. It returns a reference, and edits therefore reach the world. It
    // can insert into the prescriptions, so a pointer into them must be fetched after this call,
    // not before.
    auto recordsOf = [world, inbox](LocalPlatform::Call& call) -> ClinicRecords& {
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        ClinicRecords& r = world->of(clinicId);
        // Taking the list also removes it from the inbox, so each prescription joins the queue
        // once, however many requests follow.
        for (Json& record : inbox->byClinic.take(clinicId)) {
            PrescriptionRecord rx;
            rx.record = std::move(record);
            // Each one goes to the very front, so two that arrive together as A, B end up as B, A.
            r.prescriptions.insert(r.prescriptions.begin(), std::move(rx));
        }
        return r;
    };
    // Gives the documents a copy of the clinic's data, or an empty object for an unknown clinic.
    // It holds the platform by reference, so the platform must outlive the routes.
    auto clinicOf = [&platform](LocalPlatform::Call& call) {
        const Json* clinic = platform.findClinic(call.param(QStringLiteral("clinicId")));
        return clinic ? *clinic : Json::object();
    };

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/pending-dispensary"), [recordsOf](LocalPlatform::Call& call) {
        Json out = Json::array();
        for (const PrescriptionRecord& rx : recordsOf(call).prescriptions) {
            // Only the record goes out; the bill kept beside it stays on this side.
            if (rx.state == QLatin1String("pending")) out.push_back(rx.record);
        }
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/history"), [recordsOf](LocalPlatform::Call& call) {
        // Pointers are sorted instead of copies, which leaves the stored queue in its own order.
        // They are used only within this request, while nothing is inserted.
        std::vector<const PrescriptionRecord*> billed;
        for (const PrescriptionRecord& rx : recordsOf(call).prescriptions) {
            if (rx.state == QLatin1String("dispensed")) billed.push_back(&rx);
        }
        // The latest bill comes first: orders 1, 3, 2 are listed as 3, 2, 1. Entries with equal
        // orders keep their place in the queue, because the sort is stable.
        std::stable_sort(billed.begin(), billed.end(), [](const auto* a, const auto* b) { return a->billedOrder > b->billedOrder; });
        Json out = Json::array();
        for (const PrescriptionRecord* rx : billed) out.push_back(rx->record);
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/dispensary/{code}"), [recordsOf](LocalPlatform::Call& call) {
        for (const PrescriptionRecord& rx : recordsOf(call).prescriptions) {
            // Pending and dispensed prescriptions can both be found by their code; a cancelled one
            // answers as if the code did not exist.
            if (rx.state != QLatin1String("cancelled") && json::str(rx.record, "prescription_code") == call.param(QStringLiteral("code")))
                return FakeReply::json(rx.record);
        }
        return LocalPlatform::error(404, QStringLiteral("No prescription with this code"));
    });
    // No bill and no stock taken; the visit is done.
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/cancel-dispensary"), [recordsOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        PrescriptionRecord* rx = r.prescription(call.param(QStringLiteral("id")));
        // Only a pending prescription can be cancelled. A second cancel gets the 404, and so does
        // one that is already dispensed, whose bill and stock movements therefore stand.
        if (!rx || rx->state != QLatin1String("pending")) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        rx->state = QStringLiteral("cancelled");
        // A case may have no appointment, and the cancellation succeeds without one.
        if (Json* visit = r.appointmentOfCase(rx->caseId)) (*visit)["status"] = "completed";
        return FakeReply::json({{"ok", true}});
    });
    // A draft keeps the bill as shown; the final bill also dispenses, takes the stock and moves the
    // prescription to the history under an invoice number of its own.
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/billing"), [recordsOf, world](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        PrescriptionRecord* rx = r.prescription(call.param(QStringLiteral("id")));
        // This check makes the final bill happen once. The state turns to dispensed below, so a
        // repeated request ends here and cannot take the stock again or use up another invoice
        // number.
        if (!rx || rx->state != QLatin1String("pending")) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        const Json body = call.body();
        // The new body replaces the former draft as a whole. It is stored before the totals and
        // the stock are worked out, since both start from the prescription.
        rx->bill = body;
        Json& record = rx->record;
        for (const char* key : {"consultation_fee", "discount_percent", "gst_percent", "amount_paid", "payment_mode"}) {
            // A key the request leaves out keeps the value the record already had.
            if (json::has(body, key)) record[key] = body[key];
        }
        // A draft stops here, still pending, so it can be saved again or finished later.
        if (!json::isTrue(body, "mark_dispensed")) return FakeReply::json({{"ok", true}});

        // Computed only now, when the bill and the record both carry this request's values.
        const BillTotals t = ClinicWorld::totalsOf(*rx);
        const QDateTime now = world->now();
        record["total"] = t.total;
        record["medicine_charges"] = t.medicine;
        record["paid"] = json::isTrue(body, "paid");
        // The request's own paid flag decides first. Without it, a paid sum of 200 reads as
        // partial and a sum of 0 as unpaid.
        record["payment_status"] = json::isTrue(body, "paid") ? "paid" : (t.paid > 0 ? "partial" : "unpaid");
        record["medicine_count"] = json::listOfMapsAt(body, "items").size();
        record["time"] = json::toStd(now.toString(QStringLiteral("HH:mm")));
        // The clinic's counter also numbers its counter sales and new stock items, so invoice
        // numbers are unique but not consecutive: after INV-8 a sale may take 9, and the next
        // invoice is INV-10.
        record["invoice_number"] = json::toStd(QStringLiteral("INV-%1").arg(++r.nextNumber));
        rx->state = QStringLiteral("dispensed");
        rx->billedAt = now;
        // One more than the highest order so far puts this bill at the top of the history: with 1,
        // 2 and 4 present it becomes 5. Unlike the billing time, this still separates two bills
        // made at the same moment.
        int latest = 0;
        for (const PrescriptionRecord& other : r.prescriptions) latest = std::max(latest, other.billedOrder);
        rx->billedOrder = latest + 1;
        dispenseFromStock(r, now, *rx);
        if (Json* visit = r.appointmentOfCase(rx->caseId)) (*visit)["status"] = "completed";
        return FakeReply::json({{"ok", true}});
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/payment"), [recordsOf](LocalPlatform::Call& call) {
        PrescriptionRecord* rx = recordsOf(call).prescription(call.param(QStringLiteral("id")));
        // A payment needs a finished bill, because it is compared with the total that final
        // billing writes.
        if (!rx || rx->state != QLatin1String("dispensed")) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        const Json body = call.body();
        Json& record = rx->record;
        // The amount replaces the earlier one and is not added to it: after 300, a further 200 has
        // to be sent as 500.
        record["amount_paid"] = body["amount_paid"];
        record["payment_mode"] = body["payment_mode"];
        // The stored bill gets the same values so that it and the record agree. A prescription
        // without a bill of items is left without one.
        if (json::has(rx->bill, "items")) {
            rx->bill["amount_paid"] = body["amount_paid"];
            rx->bill["payment_mode"] = body["payment_mode"];
        }
        // Half a hundredth of tolerance absorbs floating-point error: against a total of 500,
        // 499.996 counts as paid in full, while 499.99 is still partial.
        const bool paid = json::number(body, "amount_paid") + 0.005 >= json::number(record, "total");
        record["paid"] = paid;
        record["payment_status"] = paid ? "paid" : "partial";
        return FakeReply::json(record);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/pdf/billing"), [recordsOf, clinicOf, world](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const PrescriptionRecord* rx = r.prescription(call.param(QStringLiteral("id")));
        // The state is not looked at, so a bill can be drawn for a draft as well as for a finished
        // one.
        if (!rx) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        // Code names unless the names are asked for: the patient-safe bill is the default.
        const bool coded = call.query(QStringLiteral("coded")) != QLatin1String("false");
        const auto doc = PlatformDocuments::bill(clinicOf(call), r, *rx, coded, world->today());
        return FakeReply::raw(200, PlatformDocuments::render(doc), "application/pdf");
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/prescriptions/{id}/pdf/prescription"), [recordsOf, clinicOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const PrescriptionRecord* rx = r.prescription(call.param(QStringLiteral("id")));
        if (!rx) return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
        return FakeReply::raw(200, PlatformDocuments::render(PlatformDocuments::prescription(clinicOf(call), r, *rx)), "application/pdf");
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/direct-sales"),
                      [recordsOf](LocalPlatform::Call& call) { return FakeReply::json(recordsOf(call).sales); });
    // Serves both the POST and the PATCH: a null sale means a new one is to be created, otherwise
    // the given one is updated. The stock moves only in the creating branch, so saving an existing
    // sale again takes nothing more.
    auto saveSale = [recordsOf, world](LocalPlatform::Call& call, Json* existing) {
        ClinicRecords& r = recordsOf(call);
        const Json body = call.body();
        const QDateTime now = world->now();
        if (!existing) {
            // The same key is the same sale: a retried POST records nothing new.
            for (Json& sale : r.sales) {
                if (json::str(sale, "idempotency_key") == json::str(body, "idempotency_key"))
                    return FakeReply::json({{"sale_id", sale["id"]}, {"sale_number", sale["sale_number"]}});
            }
            // One number gives both names of the sale: 12 becomes the id s12 and the sale number
            // CS-0012.
            const int number = ++r.nextNumber;
            r.sales.insert(r.sales.begin(), Json{{"id", json::toStd(QStringLiteral("s%1").arg(number))},
                                                 {"sale_number", json::toStd(QStringLiteral("CS-%1").arg(number, 4, 10, QLatin1Char('0')))},
                                                 {"date", json::toStd(now.toString(QStringLiteral("yyyy-MM-dd")))},
                                                 {"time", json::toStd(now.toString(QStringLiteral("HH:mm")))}});
            // Taken after the insert, which may move the stored sales. Nothing is added to the
            // sales after this, so the pointer holds to the end.
            existing = &r.sales.front();
            for (const Json& line : json::listOfMapsAt(body, "items")) {
                // A line that names no known stock item moves nothing, but it remains part of the
                // sale and its total.
                if (Json* item = findById(r.items, json::str(line, "inventory_item_id")))
                    move(r, now, *item, -json::integer(line, "stock_quantity"), QStringLiteral("direct_sale"));
            }
        }
        Json& sale = *existing;
        // Fields absent from the body survive an update. For a new sale this also stores the
        // idempotency key, by which a retry is recognised later.
        for (auto it = body.begin(); it != body.end(); ++it) sale[it.key()] = it.value();
        sale["item_count"] = json::listOfMapsAt(body, "items").size();
        // A total sent by the client or left from an earlier save is removed first, so the new one
        // is worked out from the sale's other fields alone.
        sale.erase("total");
        sale["total"] = ClinicWorld::totalsOfSale(sale).total;
        return FakeReply::json({{"sale_id", sale["id"]}, {"sale_number", sale["sale_number"]}});
    };
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/direct-sales"), [saveSale](LocalPlatform::Call& call) { return saveSale(call, nullptr); });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/direct-sales/{id}"), [recordsOf, saveSale](LocalPlatform::Call& call) {
        // The pointer stays good although saveSale fetches the records again, because that can
        // only add prescriptions, not sales.
        Json* sale = findById(recordsOf(call).sales, call.param(QStringLiteral("id")));
        if (!sale) return LocalPlatform::error(404, QStringLiteral("Sale not found"));
        return saveSale(call, sale);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/direct-sales/{id}/pdf"), [recordsOf, clinicOf](LocalPlatform::Call& call) {
        Json* sale = findById(recordsOf(call).sales, call.param(QStringLiteral("id")));
        if (!sale) return LocalPlatform::error(404, QStringLiteral("Sale not found"));
        return FakeReply::raw(200, PlatformDocuments::render(PlatformDocuments::sale(clinicOf(call), *sale)), "application/pdf");
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory"), [recordsOf](LocalPlatform::Call& call) {
        const QUrlQuery& q = call.request.query;
        // Full decoding turns escapes such as %20 back into characters; without it a search with a
        // space in it would not match the stored text.
        const QString text = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).toLower();
        const QString category = q.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded);
        const QString status = q.queryItemValue(QStringLiteral("status_filter"));
        Json out = Json::array();
        for (const Json& item : recordsOf(call).items) {
            const QString hay = (json::str(item, "name") + json::str(item, "brand_name") + json::str(item, "sku") +
                                 json::str(item, "batch_number") + json::str(item, "supplier")).toLower();
            // The filters combine: an item must pass each one that is set, and an empty one lets
            // everything through.
            if (!text.isEmpty() && !hay.contains(text)) continue;
            if (!category.isEmpty() && json::str(item, "category") != category) continue;
            // At a quantity of 0 both flags are set under the default threshold, so the low filter
            // lists items that have run out too. A status other than low or out filters nothing.
            if (status == QLatin1String("low") && !json::isTrue(item, "is_low_stock")) continue;
            if (status == QLatin1String("out") && !json::isTrue(item, "is_out_of_stock")) continue;
            out.push_back(item);
        }
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory/search"), [recordsOf](LocalPlatform::Call& call) {
        const QString text = call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().toLower();
        Json out = Json::array();
        for (const Json& item : recordsOf(call).items)
            if (json::str(item, "name").toLower().contains(text)) out.push_back(item);
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory/remedies-list"), [](LocalPlatform::Call& call) {
        const QString text = call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).toLower();
        Json out = Json::array();
        // The remedies come from the fixtures and are the same for every clinic. An empty search
        // text is contained in each name and so returns them all.
        for (const Json& r : fixtures::remedyNames())
            if (json::str(r, "name").toLower().contains(text)) out.push_back(r);
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/inventory/transactions"),
                      [recordsOf](LocalPlatform::Call& call) { return FakeReply::json(recordsOf(call).ledger); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/inventory"), [recordsOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        Json item = call.body();
        if (json::str(item, "name").trimmed().isEmpty()) return LocalPlatform::error(400, QStringLiteral("The name is required"));
        // Assigned after the body is read, so an id sent by the client is replaced. The number is
        // drawn only once the name has passed, and a refused request uses none up.
        item["id"] = json::toStd(QStringLiteral("i%1").arg(++r.nextNumber));
        flagStock(item);
        r.items.push_back(item);
        return FakeReply::json(item, 201);
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/inventory/{id}"), [recordsOf](LocalPlatform::Call& call) {
        Json* item = findById(recordsOf(call).items, call.param(QStringLiteral("id")));
        if (!item) return LocalPlatform::error(404, QStringLiteral("Item not found"));
        const Json body = call.body();
        // The quantity is left out on purpose: it changes through the stock route, which also
        // writes the ledger.
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() != "quantity") (*item)[it.key()] = it.value();
        // The threshold may have changed even though the quantity has not: 12 in stock becomes low
        // when the threshold goes from 10 to 15.
        flagStock(*item);
        return FakeReply::json(*item);
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/inventory/{id}/stock"), [recordsOf, world](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        Json* item = findById(r.items, call.param(QStringLiteral("id")));
        if (!item) return LocalPlatform::error(404, QStringLiteral("Item not found"));
        const Json body = call.body();
        // The sign comes from the request: a positive change adds stock and a negative one removes
        // it. The item's pointer survives the call, since only the ledger grows.
        move(r, world->now(), *item, json::integer(body, "quantity_change"), json::str(body, "transaction_type"));
        return FakeReply::json(*item);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("dispensary", installDispensaryRoutes);
