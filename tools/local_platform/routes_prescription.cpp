// Prescribing: the cart of each case, its checkout into a prescription that joins the clinic's
// dispensary queue for the case's own patient, the case's prescriptions with their billing sheets
// and the look-up of printed remedy codes. All of it lives in the clinic world; the remedy search
// is served with the repertory.

#include "clinic_world.h"
#include "local_platform.h"
#include "support/prescription_fixtures.h"
#include "support/repertory_fixtures.h"

#include <algorithm>
#include <memory>

namespace {

// Lines are added to a case's cart with their dosage summary, and the checkout copies them with
// prices into a prescription record and empties the cart. The listing and the billing sheet then
// read that record, not the cart. Handlers change the clinic's records in place through a
// reference, so what one request writes the next one reads. A checkout needs at least one line,
// and a time of day on each. The case id held here is the exception at the end of a checkout: it
// closes no case and completes no visit.
const QString kQuickCase = QStringLiteral("quick_repertory");

// The add's reply: the stock of the clinic's item of that remedy's name; nothing for a remedy the
// stock does not keep.
Json stockReply(ClinicRecords& r, const Json& remedy) {
    const Json* item = r.stockItemNamed(json::str(remedy, "name"));
    // The line is already in the cart when this is asked, so a remedy without a stock item is
    // still added; the reply merely carries no stock fields.
    if (!item) return Json::object();
    const qint64 quantity = json::integer(*item, "quantity");
    // Tested from the lowest up, and the limit itself counts as low. With a threshold of 10, which
    // also stands in when the item names none, a quantity of 0 is out_of_stock, 10 is low_stock
    // and 11 is in_stock.
    const char* status = quantity <= 0 ? "out_of_stock" : quantity <= json::integer(*item, "low_stock_threshold", 10) ? "low_stock" : "in_stock";
    return {{"stock_status", status}, {"quantity_available", quantity}};
}

// The case's view of a prescription: what the checkout set, and the medicine charges once billed.
Json caseView(const PrescriptionRecord& rx) {
    // The id and the code are read directly, so a record must hold both before it is shown; the
    // optional fields further down are tested first.
    Json view = {{"id", rx.record["id"]},
                 {"prescription_code", rx.record["prescription_code"]},
                 {"created_at", json::at(rx.record, "created_at")}};
    // Lines are copied key by key instead of whole, which keeps the dispensary's fields (form,
    // unit, selling price) out of the case's view. A key the line lacks is left out of the copy.
    Json lines = Json::array();
    for (const Json& line : json::listOfMapsAt(rx.record, "lines")) {
        Json out = Json::object();
        for (const char* key : {"remedy_id", "remedy_name", "remedy_abbreviation", "remedy_code", "potency", "dosage", "instructions"}) {
            if (json::has(line, key)) out[key] = line[key];
        }
        lines.push_back(out);
    }
    view["lines"] = lines;
    if (json::has(rx.record, "notes")) view["notes"] = rx.record["notes"];
    // Unlike the notes, this key is always present: a prescription without a follow-up shows null,
    // so a reader can rely on finding it.
    view["follow_up_days"] = json::has(rx.record, "follow_up_days") ? rx.record["follow_up_days"] : Json(nullptr);
    if (json::has(rx.record, "medicine_charges")) view["medicine_charges"] = rx.record["medicine_charges"];
    return view;
}

void installPrescriptionRoutes(LocalPlatform& platform) {
    auto world = platform.shared<ClinicWorld>();
    // The clinic is looked up anew for each request and handed on by reference; returning a copy
    // here would lose the changes the handlers make.
    auto recordsOf = [world](LocalPlatform::Call& call) -> ClinicRecords& { return world->of(call.param(QStringLiteral("clinicId"))); };
    // Shared through a pointer because the checkout's handler is a stored closure that has to
    // advance the number between calls. It is one count for all clinics, so two clinics never get
    // the same number from it.
    auto nextPrescription = std::make_shared<int>(1);

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart"), [recordsOf](LocalPlatform::Call& call) {
        Json lines = Json::array();
        // Reading with value() gives an empty list for a case without a cart and does not create
        // one, unlike the [] used by the add.
        for (const Json& line : recordsOf(call).carts.value(call.param(QStringLiteral("caseId")))) lines.push_back(line);
        return FakeReply::json(lines);
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart"), [recordsOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const Json body = call.body();
        const QString remedyId = json::str(body, "remedy_id");
        // The remedy is checked before the cart is touched, so an unknown id neither creates a
        // cart nor uses up a line number.
        const Json remedy = fixtures::findRemedy(remedyId);
        if (remedy.is_null()) return LocalPlatform::error(404, QStringLiteral("Remedy not found"));
        std::vector<Json>& lines = r.carts[call.param(QStringLiteral("caseId"))];
        // Duplicates are judged by the remedy id alone: the same remedy in another potency is
        // refused too, and the earlier line has to be deleted first.
        for (const Json& line : lines) {
            if (json::str(line, "remedy_id") == remedyId)
                return LocalPlatform::error(400, json::str(remedy, "name") + QStringLiteral(" is already in the cart"));
        }
        // The line starts as the whole body sent, which is how the potency, the times of day and
        // the instructions reach the checkout. The fields set below come after the copy so that
        // they win over any of the same name in the body.
        Json line = body;
        // The id comes from the clinic's running number and stays with the line for its life,
        // while line_number is only its place in the cart. Deletes therefore go by id.
        line["id"] = json::toStd(QStringLiteral("line%1").arg(r.nextNumber++));
        // The size is taken before the line is pushed: with two lines in the cart the new one gets
        // 3.
        line["line_number"] = static_cast<int>(lines.size()) + 1;
        line["remedy_name"] = remedy["name"];
        line["remedy_abbreviation"] = remedy["abbreviation"];
        // Worked out once here and stored; the checkout copies this text as the prescription's
        // dosage.
        line["dosage_summary"] = json::toStd(fixtures::dosageSummary(body));
        lines.push_back(line);
        // The stock is only reported. Adding to the cart takes nothing off the quantity, and even
        // out_of_stock does not refuse the line.
        return FakeReply::json(stockReply(r, remedy), 201);
    });
    platform.onClinic("DELETE", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart/{lineId}"), [recordsOf](LocalPlatform::Call& call) {
        std::vector<Json>& lines = recordsOf(call).carts[call.param(QStringLiteral("caseId"))];
        const QString lineId = call.param(QStringLiteral("lineId"));
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const Json& l) { return json::str(l, "id") == lineId; });
        if (found == lines.end()) return LocalPlatform::error(404, QStringLiteral("Cart line not found"));
        lines.erase(found);
        int number = 1;
        for (Json& line : lines) line["line_number"] = number++;
        return FakeReply::empty();
    });

    // The checkout makes the prescription the dispensary then bills: for the case's patient,
    // dated now, each line priced, formed and sold by the stock item of its remedy's name (or as
    // globules at a flat price when the stock keeps no such item).
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart/checkout"),
                      [recordsOf, world, nextPrescription](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString caseId = call.param(QStringLiteral("caseId"));
                          std::vector<Json>& cart = r.carts[caseId];
                          if (cart.empty()) return LocalPlatform::error(400, QStringLiteral("The cart is empty"));
                          // All lines are looked through before replying, so one refusal names
                          // each remedy still without a time of day and not just the first.
                          Json missing = Json::array();
                          for (const Json& line : cart) {
                              if (!json::isTrue(line, "morning") && !json::isTrue(line, "afternoon") && !json::isTrue(line, "evening") &&
                                  !json::isTrue(line, "night"))
                                  missing.push_back(json::toStd(QStringLiteral("Time of day for ") + json::str(line, "remedy_name")));
                          }
                          // Both refusals come before the number is drawn and before any record
                          // changes, so a refused checkout leaves the cart as it was and can be
                          // sent again.
                          if (!missing.empty()) return FakeReply::json({{"detail", {{"errors", missing}}}}, 422);

                          const Json body = call.body();
                          // Both the id and the printed code derive from this number. The first
                          // checkout has 1: the id is rx101, and 7000 + 13 = 7013 is 5ET in base
                          // 36, padded to four places as RX-05ET. The second gives rx102 and
                          // RX-05F6.
                          const int number = (*nextPrescription)++;
                          // Read once, so that created_at and date describe the same moment even
                          // when the day changes during the checkout.
                          const QDateTime now = world->now();
                          PrescriptionRecord rx;
                          rx.caseId = caseId;
                          Json* theCase = r.findCase(caseId);
                          // A case id without a case record leaves the patient id empty. When no
                          // patient is found for it, the prescription goes out in the name of
                          // "Walk-in patient" and without a phone number.
                          if (theCase) rx.patientId = json::str(*theCase, "patient_id");
                          const Json* patient = r.patient(rx.patientId);
                          // Needed only for the state of the fee collection; a case without a
                          // visit counts as after_consultation, as does a visit that does not say.
                          const Json* visit = r.appointmentOfCase(caseId);

                          Json lines = Json::array();
                          int lineNumber = 1;
                          // The cart's order becomes the prescription's order, numbered from 1.
                          // The values given here for form, unit and price are those of a remedy
                          // without a stock item: globules, in units, at 45.
                          for (const Json& line : cart) {
                              Json out = {{"remedy_id", line["remedy_id"]},
                                          {"remedy_name", line["remedy_name"]},
                                          {"remedy_abbreviation", line["remedy_abbreviation"]},
                                          {"remedy_code", json::toStd(fixtures::remedyCode(json::str(line, "remedy_id")))},
                                          {"potency", line["potency"]},
                                          {"dosage", line["dosage_summary"]},
                                          {"instructions", json::toStd(json::str(line, "instructions"))},
                                          {"line_number", lineNumber++},
                                          {"form", "globules"},
                                          {"unit", "units"},
                                          {"selling_price", 45}};
                              // Matched by name, as in the add's stock reply, so both speak of the
                              // same item. Form, unit and price are replaced together, which keeps
                              // a price from being paired with another item's unit.
                              if (const Json* item = r.stockItemNamed(json::str(line, "remedy_name"))) {
                                  out["form"] = (*item)["form"];
                                  out["unit"] = (*item)["unit"];
                                  out["selling_price"] = (*item)["selling_price"];
                              }
                              lines.push_back(std::move(out));
                          }
                          // Past the ids of the dispensary's own fixture prescriptions, which share the queue.
                          rx.record = {{"id", json::toStd(QStringLiteral("rx%1").arg(100 + number))},
                                       {"prescription_code",
                                        json::toStd(QStringLiteral("RX-%1").arg(7000 + number * 13, 4, 36, QLatin1Char('0')).toUpper())},
                                       {"created_at", json::toStd(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))},
                                       {"patient_name", json::toStd(patient ? json::str(*patient, "full_name") : QStringLiteral("Walk-in patient"))},
                                       {"date", json::toStd(now.toString(QStringLiteral("yyyy-MM-dd")))},
                                       {"fee_collection_status",
                                        visit ? (*visit).value("fee_collection_status", "after_consultation") : "after_consultation"},
                                       {"consultation_fee", 300},
                                       {"lines", lines}};
                          // The phone and the notes are left out when unknown, while
                          // follow_up_days is stored as null; the case's view passes this
                          // difference on.
                          if (patient && json::has(*patient, "phone")) rx.record["patient_phone"] = (*patient)["phone"];
                          if (json::has(body, "notes")) rx.record["notes"] = body["notes"];
                          rx.record["follow_up_days"] = json::has(body, "follow_up_days") ? body["follow_up_days"] : Json(nullptr);
                          // The account can be null here, and the record then has no doctor_name;
                          // the billing sheet shows an empty name in that case.
                          if (call.account) rx.record["doctor_name"] = json::at(call.account->user, "full_name");
                          // Copied out before the record is moved into the queue on the next line,
                          // because the reply still needs the code and rx no longer holds it by
                          // then.
                          const QString code = json::str(rx.record, "prescription_code");
                          // Inserted at the front, so the newest prescription comes first in the
                          // queue and, since that walks the same list, in the case's own listing.
                          r.prescriptions.insert(r.prescriptions.begin(), std::move(rx));
                          // Emptied only once the lines are in the stored prescription. A second
                          // checkout sent right after finds an empty cart and is refused, so it
                          // makes no second prescription.
                          cart.clear();

                          // A case's checkout closes it, and its visit leaves the doctor's queue.
                          const bool closes = caseId != kQuickCase;
                          if (closes && theCase) (*theCase)["status"] = "final";
                          // Looked up again because the pointer taken above is read-only. A case
                          // without an appointment is still closed, with no row to complete.
                          if (Json* row = r.appointmentOfCase(caseId); closes && row) (*row)["status"] = "completed";
                          return FakeReply::json(
                              {{"message", json::toStd(QStringLiteral("Prescription %1 sent to the dispensary.").arg(code))}, {"case_closed", closes}});
                      });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/prescriptions"), [recordsOf](LocalPlatform::Call& call) {
        Json list = Json::array();
        // Filters the clinic's whole list by case and keeps its order. A case without
        // prescriptions gets an empty array, not an error.
        for (const PrescriptionRecord& rx : recordsOf(call).prescriptions) {
            if (rx.caseId == call.param(QStringLiteral("caseId"))) list.push_back(caseView(rx));
        }
        return FakeReply::json(list);
    });

    // The invoice view: the clinic, the case with its patient, the prescription and its bill.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/prescriptions/{prescriptionId}/billing"),
                      [recordsOf, &platform](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const PrescriptionRecord* rx = r.prescription(call.param(QStringLiteral("prescriptionId")));
                          // The prescription is found by its id within the clinic, so its case is
                          // checked as well: asking under another case's path gives the same 404
                          // as an unknown id.
                          if (!rx || rx->caseId != call.param(QStringLiteral("caseId")))
                              return LocalPlatform::error(404, QStringLiteral("Prescription not found"));
                          // The clinic's name and address come from the platform, not from the
                          // clinic world. Without a clinic record an empty object stands in, and
                          // the name and phone become empty text.
                          const Json* clinicRecord = platform.findClinic(call.param(QStringLiteral("clinicId")));
                          const Json clinic = clinicRecord ? *clinicRecord : Json::object();
                          const QString created = json::str(rx->record, "created_at");
                          Json lines = Json::array();
                          for (const Json& line : json::listOfMapsAt(rx->record, "lines")) {
                              // The sheet's lines carry the remedy's code but not its name or
                              // price; the look-up at the end of this function turns a code back
                              // into a name.
                              lines.push_back({{"line_number", line["line_number"]}, {"remedy_code", line["remedy_code"]}, {"potency", line["potency"]},
                                               {"dosage", line["dosage"]}, {"instructions", line["instructions"]}});
                          }
                          // The amounts are worked out from the record at each request and not
                          // stored by this handler, so the sheet follows whatever billing has
                          // since put in the record.
                          const BillTotals t = ClinicWorld::totalsOf(*rx);
                          const Json* patient = r.patient(rx->patientId);
                          const Json* theCase = r.findCase(rx->caseId);
                          // The date and time are cut out of created_at by position, which relies
                          // on the format the checkout writes: ten characters of date, a T, then
                          // the time. A stamp ending in T09:05:30 gives 09:05. The patient's name
                          // is the one stored with the prescription, whereas the phone below is
                          // the patient's current one.
                          Json sheet = {{"clinic_name", clinic.value("name", "")},
                                        {"clinic_address", json::toStd(json::str(clinic, "address") + QStringLiteral(", ") + json::str(clinic, "city"))},
                                        {"clinic_phone", clinic.value("phone_number", "")},
                                        {"date", json::toStd(created.left(10))},
                                        {"time", json::toStd(created.mid(11, 5))},
                                        {"doctor_name", rx->record.value("doctor_name", "")},
                                        {"prescription_code", rx->record["prescription_code"]},
                                        {"patient_name", rx->record["patient_name"]},
                                        {"lines", lines},
                                        {"consultation_fee", t.consultation},
                                        {"medicine_charges", t.medicine},
                                        {"discount_percent", t.discountPercent},
                                        {"discount_amount", t.discount},
                                        {"subtotal", t.subtotal},
                                        {"total", t.total},
                                        {"paid", json::isTrue(rx->record, "paid")}};
                          if (json::has(rx->record, "invoice_number")) sheet["invoice_number"] = rx->record["invoice_number"];
                          if (patient && json::has(*patient, "phone")) sheet["patient_phone"] = (*patient)["phone"];
                          // The sheet's patient_id is the clinic's code for the patient, not the
                          // id used in the records, and is left out when there is none.
                          if (const QString code = r.patientCode(rx->patientId); !code.isEmpty()) sheet["patient_id"] = json::toStd(code);
                          if (theCase && json::has(*theCase, "chief_complaint")) sheet["chief_complaint"] = (*theCase)["chief_complaint"];
                          if (json::has(rx->record, "notes")) sheet["notes"] = rx->record["notes"];
                          if (json::has(rx->record, "follow_up_days")) sheet["follow_up_days"] = rx->record["follow_up_days"];
                          if (json::has(rx->record, "payment_mode")) sheet["payment_mode"] = rx->record["payment_mode"];
                          return FakeReply::json(sheet);
                      });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/remedies/lookup-code"), [](LocalPlatform::Call& call) {
        // The comparison below is exact, so blanks around a typed code are removed and small
        // letters raised first. This holds only as long as fixtures::remedyCode gives its codes in
        // capitals.
        const QString code = call.query(QStringLiteral("code")).trimmed().toUpper();
        // Codes are derived from the remedy ids while searching, by the same function the checkout
        // uses, so a code on a prescription leads back to its remedy without a table of codes.
        for (const Json& remedy : fixtures::remedies()) {
            if (fixtures::remedyCode(json::str(remedy, "id")) == code) {
                return FakeReply::json({{"remedy_code", json::toStd(code)}, {"name", remedy["name"]}, {"abbreviation", remedy["abbreviation"]}});
            }
        }
        return LocalPlatform::error(404, QStringLiteral("No remedy with this code"));
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("prescription", installPrescriptionRoutes);
