// The portal patient's online consultations: the list of the consultations page (dated around
// the platform's today, so one is always ready to join), joining (a meeting link for the browser),
// and the reports shared with the doctor: listed, fetched, uploaded and removed.

#include "core/platform/platform_services.h"
#include "local_platform.h"
#include "online_world.h"
#include "patient_consultation_book.h"
#include "payment_ledger.h"
#include "support/fixtures.h"
#include "support/patient_consultation_fixtures.h"

#include <QHash>

#include <vector>

namespace {

// Two kinds of consultation share these paths: those booked during the run, which live in
// OnlineWorld and carry their own documents, and the seeded ones, which live in a shared world
// here with their reports beside them. Each handler given an appointment id looks for both kinds,
// through ownBooking and findOwn, and treats a consultation that neither finds as not found.
// Seeded data is reached through worldOf, which fills it on first use and renews the consultations
// when the day changes. Joining and the document list are plain functions rather than routes; they
// return an empty optional when the id matches neither kind.
struct Report {
    QString id, filename;
    QByteArray bytes, contentType;
};

// One instance is shared by the whole platform, so uploads and deletions last from one request to
// the next. The reports stand apart from the consultations, tied by id alone, because the
// consultations are replaced when the day changes and the reports must outlive that.
struct PatientConsultationWorld {
    bool seeded = false;
    QDate day;
    Json consultations = Json::array();
    QHash<QString, std::vector<Report>> reports;  // by consultation id
    // Numbers the uploads u1, u2 and so on, for booked and seeded consultations alike. Neither a
    // deletion nor a new day sets it back, so an id is not given out twice, and the prefix keeps
    // uploads apart from the seeded r1 to r3.
    int next = 1;
};

// The seeded consultations belong to a single account, the one with the fixture patient's id. Both
// findOwn and seededPatientConsultations ask this, so what is listed and what can be opened agree.
bool isFixturePatient(const LocalPlatform::Account& account) { return account.id() == json::str(fixtures::patient(), "id"); }

// Gives the shared world itself, not a copy, so callers' changes are kept. The day is compared on
// every call: a platform left running past midnight gets freshly dated consultations at the next
// request, without a restart.
PatientConsultationWorld& worldOf(LocalPlatform& platform) {
    PatientConsultationWorld& w = *platform.shared<PatientConsultationWorld>();
    const QDate today = Clock::istDate(QDateTime::currentDateTimeUtc());
    if (!w.seeded || w.day != today) {
        w.seeded = true;
        w.day = today;
        // This replaces the whole array, so pointers and references to its old elements end here,
        // and the fields added below have to be set again after each rebuild.
        w.consultations = fixtures::patientConsultations(today);
        // The past consultations' prescriptions, which her prescriptions page lists under the
        // same doctors and dates and whose medicines she can order.
        for (Json& c : w.consultations) {
            const QString id = json::str(c, "id");
            if (id == QLatin1String("pc-past")) {
                // withDeliveryPaid looks up the medicine order by this id. Without it, a delivery
                // paid for this prescription would not show on the consultation.
                c["prescription_id"] = "rx1";
                c["prescription_data"] = {
                    {"content", "Graphites 30C twice a day for two weeks. Avoid soap on the patches; coconut oil at night."},
                    {"medicine_purchase_mode", "ship"},
                    {"medicines", Json::array({{{"name", "Graphites"}, {"potency", "30C"}, {"dosage", "4 pills"},
                                                {"frequency", "Twice a day"}, {"duration", "14 days"}, {"code_name", "VL-MED-1"}},
                                               {{"name", "Sulphur"}, {"potency", "200C"}, {"dosage", "1 dose"},
                                                {"frequency", "Weekly"}, {"duration", "2 weeks"}, {"code_name", "VL-MED-2"}}})},
                    {"follow_up_days", 14}};
                c["prescription_pdf_url"] = "/online/appointments/pc-past/prescription/pdf";
                c["medicine_price"] = 580.5;
                c["delivery_charges"] = 60;
            } else if (id == QLatin1String("pc-shipped")) {
                c["prescription_id"] = "rx2";
                c["has_prescription"] = true;
                c["prescription_data"] = {{"content", "Natrum Muriaticum 200C, one dose weekly for a month."},
                                          {"medicine_purchase_mode", "ship"},
                                          {"medicines", Json::array({{{"name", "Natrum Muriaticum"}, {"potency", "200C"},
                                                                      {"dosage", "1 dose"}, {"frequency", "Weekly"},
                                                                      {"duration", "4 weeks"}, {"code_name", "VL-MED-1"}}})}};
                c["carrier_name"] = "BlueDart";
            }
        }
        // Seeded once, not once a day. Deleting a report empties its list but leaves the key in
        // the hash, so even after every report is removed this test fails and a new day does not
        // bring the deleted ones back.
        if (w.reports.isEmpty()) {
            w.reports[QStringLiteral("pc-ready")] = {
                {QStringLiteral("r1"), QStringLiteral("Thyroid profile.pdf"),
                 QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Count 0/Kids[]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"),
                 "application/pdf"},
                {QStringLiteral("r2"), QStringLiteral("Skin rash photo.png"),
                 QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
                 "image/png"}};
            w.reports[QStringLiteral("pc-past")] = {{QStringLiteral("r3"), QStringLiteral("Previous prescription.jpg"),
                                                     QByteArray::fromHex("ffd8ffe000104a464946"), "image/jpeg"}};
        }
    }
    return w;
}

// Finds the seeded consultation named in the path, or null when the caller is not the fixture
// patient or the id is unknown. The pointer leads into the shared array, so it must not be stored:
// it lasts until worldOf next rebuilds the consultations.
Json* findOwn(LocalPlatform& platform, LocalPlatform::Call& call) {
    if (!call.account || !isFixturePatient(*call.account)) return nullptr;
    const QString id = call.param(QStringLiteral("appointmentId"));
    for (Json& c : worldOf(platform).consultations) {
        if (json::str(c, "id") == id) return &c;
    }
    return nullptr;
}

// A medicine delivery paid during this run shows on the seeded consultation it belongs to.
Json withDeliveryPaid(LocalPlatform& platform, Json c) {
    // The paid state is worked out at each listing from the order kept under the prescription id.
    // A prescription without an order gives an empty string and the ledger is not asked. The
    // consultation came in by value, so the mark goes on the copy and not on the stored row.
    const QString order = platform.shared<OnlineWorld>()->medicineOrders.value(json::str(c, "prescription_id"));
    if (!order.isEmpty() && platform.shared<PaymentLedger>()->isPaid(order)) c["medicine_payment_status"] = "paid";
    return c;
}

// Has to keep the shape of the reports route registered below, which serves these addresses:
// report r1 of pc-ready becomes /online/patient/reports/pc-ready/r1.
QString filePath(const QString& consultation, const QString& report) {
    return QStringLiteral("/online/patient/reports/") + consultation + QLatin1Char('/') + report;
}

void installPatientConsultationRoutes(LocalPlatform& platform) {
    // What the patient booked through the directory (newest first), then the seeded ones.
    platform.onSignedIn("GET", QStringLiteral("/online/patient/appointments"), [&platform](LocalPlatform::Call& call) {
        Json list = Json::array();
        std::vector<OnlineEntry> booked;
        // The booked consultations of all accounts sit in one place, so this test is what keeps
        // other patients' bookings out of the list.
        for (const OnlineEntry& e : OnlineWorldRules::all(platform))
            if (e.consultation->patientAccountId == call.account->id()) booked.push_back(e);
        // A stable sort leaves bookings with the same bookedAt in the order in which
        // OnlineWorldRules gave them, so the list does not shuffle between requests.
        std::stable_sort(booked.begin(), booked.end(),
                         [](const OnlineEntry& a, const OnlineEntry& b) { return a.consultation->bookedAt > b.consultation->bookedAt; });
        for (const OnlineEntry& e : booked) list.push_back(OnlineWorldRules::patientView(platform, e));
        for (Json& c : seededPatientConsultations(platform, *call.account)) list.push_back(std::move(c));
        return FakeReply::json(list);
    });

    platform.onSignedIn("POST", QStringLiteral("/online/appointments/{appointmentId}/documents"), [&platform](LocalPlatform::Call& call) {
        Json* c = findOwn(platform, call);
        const auto booked = OnlineWorldRules::ownBooking(platform, *call.account, call.param(QStringLiteral("appointmentId")));
        // Either kind of consultation will do. Once past this line, a missing booking means that c
        // is set, which the seeded branch of the loop relies on.
        if (!c && !booked) return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
        PatientConsultationWorld& w = worldOf(platform);
        for (const MultipartPart& part : call.request.parts) {
            // The first file part named "file" is stored and ends the request; later ones are not
            // looked at. Form fields and parts with other names are passed over, and if nothing
            // fits, the loop runs out and the answer is 400.
            if (booked && part.isFile && part.name == "file") {
                // Kept with the consultation itself, where the doctor's queue finds it.
                if (part.data.size() > 10485760) return LocalPlatform::error(413, QStringLiteral("The file is larger than 10 MB."));
                // The counter is the one the seeded uploads use. If the browser named no content
                // type, a general one is stored, because the reports route sends this value back
                // with the bytes.
                booked->consultation->documents.push_back({QStringLiteral("u%1").arg(w.next++), QString::fromUtf8(part.fileName), part.data,
                                                           part.contentType.isEmpty() ? QByteArray("application/octet-stream") : part.contentType});
                return FakeReply::json({{"message", "Document uploaded"}});
            }
            if (!part.isFile || part.name != "file") continue;
            // The limit is 10 x 1024 x 1024 = 10485760 bytes, and a file of exactly that size
            // still passes. It is checked before an id is taken.
            if (part.data.size() > 10485760) return LocalPlatform::error(413, QStringLiteral("The file is larger than 10 MB."));
            w.reports[json::str(*c, "id")].push_back({QStringLiteral("u%1").arg(w.next++), QString::fromUtf8(part.fileName), part.data,
                                                      part.contentType});
            return FakeReply::json({{"message", "Document uploaded"}});
        }
        return LocalPlatform::error(400, QStringLiteral("No file was sent."));
    });

    platform.onSignedIn("DELETE", QStringLiteral("/online/appointments/{appointmentId}/documents/{documentId}"),
                        [&platform](LocalPlatform::Call& call) {
                            const QString id = call.param(QStringLiteral("documentId"));
                            // A booked consultation is settled entirely in this branch: an unknown
                            // document answers 404 here and the seeded reports are not searched.
                            if (const auto booked = OnlineWorldRules::ownBooking(platform, *call.account, call.param(QStringLiteral("appointmentId")))) {
                                auto& docs = booked->consultation->documents;
                                const auto it = std::find_if(docs.begin(), docs.end(), [&](const OnlineDocument& d) { return d.id == id; });
                                if (it == docs.end()) return LocalPlatform::error(404, QStringLiteral("Document not found"));
                                docs.erase(it);
                                return FakeReply::empty();
                            }
                            Json* c = findOwn(platform, call);
                            if (!c) return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
                            // This must be a reference, since the erase below has to reach the
                            // shared list. A consultation without reports gets an empty list here
                            // and then answers 404.
                            std::vector<Report>& list = worldOf(platform).reports[json::str(*c, "id")];
                            const auto it = std::find_if(list.begin(), list.end(), [&](const Report& r) { return r.id == id; });
                            if (it == list.end()) return LocalPlatform::error(404, QStringLiteral("Document not found"));
                            list.erase(it);
                            return FakeReply::empty();
                        });

    platform.onSignedIn("GET", QStringLiteral("/online/patient/reports/{appointmentId}/{documentId}"), [&platform](LocalPlatform::Call& call) {
        // The document is searched for only within the patient's own consultation, so knowing a
        // document id such as u3 is not enough to fetch it through another appointment.
        if (const auto booked = OnlineWorldRules::ownBooking(platform, *call.account, call.param(QStringLiteral("appointmentId")))) {
            for (const OnlineDocument& d : booked->consultation->documents)
                if (d.id == call.param(QStringLiteral("documentId"))) return FakeReply::raw(200, d.bytes, d.contentType);
            return LocalPlatform::error(404, QStringLiteral("Document not found"));
        }
        Json* c = findOwn(platform, call);
        if (!c) return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
        // value() hands over a copy and adds no key for a consultation without reports, unlike the
        // [] used for uploading and deleting.
        for (const Report& r : worldOf(platform).reports.value(json::str(*c, "id"))) {
            if (r.id == call.param(QStringLiteral("documentId"))) return FakeReply::raw(200, r.bytes, r.contentType);
        }
        return LocalPlatform::error(404, QStringLiteral("Document not found"));
    });
}

}  // namespace

// Needs a signed-in call, as the account is dereferenced at once. An empty optional means that the
// consultation is not this patient's, while a refusal to join is a real reply with its own status.
std::optional<FakeReply> patientConsultationJoin(LocalPlatform& platform, LocalPlatform::Call& call) {
    if (const auto booked = OnlineWorldRules::ownBooking(platform, *call.account, call.param(QStringLiteral("appointmentId")))) {
        const OnlineConsultation& b = *booked->consultation;
        // The order of the checks decides the answer: a booking that is both unpaid and cancelled
        // gets 402, not the message that it has ended.
        if (b.paymentStatus != QLatin1String("paid")) return LocalPlatform::error(402, QStringLiteral("This consultation is not paid yet."));
        if (b.status == QLatin1String("completed") || b.status == QLatin1String("cancelled"))
            return LocalPlatform::error(400, QStringLiteral("This consultation has ended."));
        if (!b.doctorStarted) return LocalPlatform::error(400, QStringLiteral("The doctor has not opened the consultation yet."));
        // The doctor's name is read from the same view that the consultations list sends, so the
        // two show the same one.
        const Json view = OnlineWorldRules::patientView(platform, *booked);
        return FakeReply::json({{"join_url", json::toStd(QStringLiteral("https://meet.example.org/velmora-") + b.id)},
                                {"doctor_name", json::at(view, "doctor_name")}});
    }
    Json* c = findOwn(platform, call);
    if (!c) return std::nullopt;
    if (json::str(*c, "payment_status") != QLatin1String("paid"))
        return LocalPlatform::error(402, QStringLiteral("This consultation is not paid yet."));
    // No clock is read here: the can_join flag on the seeded row decides.
    if (!json::isTrue(*c, "can_join")) return LocalPlatform::error(400, QStringLiteral("Joining opens 5 minutes before the scheduled time."));
    const QString id = json::str(*c, "id");
    return FakeReply::json({{"join_url", json::toStd(QStringLiteral("https://meet.example.org/velmora-") + id)},
                            {"doctor_name", json::at(*c, "doctor_name")}});
}

// Lists the files of either kind in the same four fields, so the page need not know where they are
// kept. As with joining, an empty optional means not this patient's consultation, whereas a
// consultation without files gives an empty list.
std::optional<FakeReply> patientConsultationDocuments(LocalPlatform& platform, LocalPlatform::Call& call) {
    if (const auto booked = OnlineWorldRules::ownBooking(platform, *call.account, call.param(QStringLiteral("appointmentId")))) {
        Json list = Json::array();
        for (const OnlineDocument& d : booked->consultation->documents) {
            const QString file = filePath(booked->consultation->id, d.id);
            list.push_back({{"id", json::toStd(d.id)},
                            {"filename", json::toStd(d.filename)},
                            {"url", json::toStd(file)},
                            {"download_url", json::toStd(file + QStringLiteral("?download=1"))}});
        }
        return FakeReply::json(list);
    }
    Json* c = findOwn(platform, call);
    if (!c) return std::nullopt;
    const QString id = json::str(*c, "id");
    Json list = Json::array();
    for (const Report& r : worldOf(platform).reports.value(id)) {
        const QString file = filePath(id, r.id);
        list.push_back({{"id", json::toStd(r.id)},
                        {"filename", json::toStd(r.filename)},
                        {"url", json::toStd(file)},
                        {"download_url", json::toStd(file + QStringLiteral("?download=1"))}});
    }
    return FakeReply::json(list);
}

// Returns copies, with paid deliveries marked, so the list route can move them out without
// emptying the shared world. Other accounts get an empty list.
std::vector<Json> seededPatientConsultations(LocalPlatform& platform, const LocalPlatform::Account& account) {
    std::vector<Json> out;
    if (!isFixturePatient(account)) return out;
    for (const Json& c : worldOf(platform).consultations) out.push_back(withDeliveryPaid(platform, c));
    return out;
}

VELMORA_PLATFORM_ROUTES("patient_consultations", installPatientConsultationRoutes);
