// The clinic's online consultation queue: the list of a clinic's online consultations in every
// state, joining (a meeting link for the browser), starting the case in the patient register,
// completing, the patient's documents and the prescription as a PDF.

#include "clinic_register.h"
#include "local_platform.h"
#include "online_consultation_book.h"
#include "online_world.h"
#include "patient_consultation_book.h"
#include "platform_documents.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// Draws a captioned grey card that stands for a patient's picture and returns it as PNG bytes.
// Drawing text needs a running QGuiApplication.
QByteArray pngOf(const QString& caption) {
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(QColor(0xECEFF1));
    QPainter p(&image);
    p.setPen(QColor(0x37474F));
    // The outline is drawn one pixel past the rectangle's width and height, so 11 on the right and
    // bottom against 10 on the left and top leaves an equal margin of 10 pixels on each side.
    p.drawRect(image.rect().adjusted(10, 10, -11, -11));
    p.drawText(image.rect(), Qt::AlignCenter, caption);
    // The painter is finished before the image is encoded, so the picture is complete when it is
    // saved.
    p.end();
    QByteArray bytes;
    // The buffer writes into bytes directly, so after the save there is nothing more to copy out.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Makes a laboratory report as PDF. Each row needs its three cells in the order of the columns:
// test, result, reference.
QByteArray reportPdf(const QString& patient, const QString& title, const QList<QStringList>& rows) {
    PlatformDocuments::Document doc;
    doc.title = title + QStringLiteral(" - ") + patient;
    doc.letterhead = {QStringLiteral("City Diagnostics Laboratory")};
    doc.heading = title.toUpper();
    doc.facts = {{QStringLiteral("Patient"), patient}};
    doc.columns = {QStringLiteral("Test"), QStringLiteral("Result"), QStringLiteral("Reference")};
    doc.widths = {40, 30, 30};
    doc.rows = rows;
    return PlatformDocuments::render(doc);
}

}  // namespace

// The register's entry for a consultation. It copies caseId as the record's id, so a caller must
// set caseId first; appointment_id leads back from the case to the consultation.
Json onlineCaseRecord(const OnlineConsultation& c, const QString& complaint) {
    return {{"id", json::toStd(c.caseId)},
            {"patient_id", json::toStd(c.patientId)},
            {"patient_name", json::toStd(c.patientName)},
            {"chief_complaint", json::toStd(complaint)},
            {"status", "draft"},
            {"appointment_id", json::toStd(c.id)},
            {"is_online", true},
            {"symptoms", Json::array()}};
}

// Returns the clinic's consultation book and fills it on the first call. Go through this function
// rather than the records directly, or the sample consultations may not be there yet. The book is
// returned by reference, so changes made by the routes stay.
OnlineConsultationBook& onlineConsultationsOf(ClinicWorld& world, const QString& clinicId) {
    ClinicRecords& records = world.of(clinicId);
    OnlineConsultationBook& book = records.kind<OnlineConsultationBook>();
    if (book.seeded) return book;
    // Set before the clinic is compared, so clinics that start with an empty queue are marked too
    // and the check is not repeated for them.
    book.seeded = true;
    if (clinicId != json::str(fixtures::sunriseClinic(), "id")) return book;

    // Dates are taken from the world's clock when the book is first opened, so the samples fall on
    // that day and the day before it.
    const QString today = world.today();
    const QString yesterday = world.now().date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Fills in what the samples share and leaves the rest at the type's defaults; each block below
    // then sets what makes its state different. A patient missing from the register, or one
    // without a name, appears as "Patient".
    auto make = [&](const char* id, const char* patientId, const QString& date, const char* time) {
        OnlineConsultation c;
        c.id = QString::fromLatin1(id);
        c.patientId = QString::fromLatin1(patientId);
        const Json* patient = records.patient(c.patientId);
        c.patientName = patient ? json::str(*patient, "full_name", QStringLiteral("Patient")) : QStringLiteral("Patient");
        c.date = date;
        c.time = QString::fromLatin1(time);
        return c;
    };

    // Joinable now, with a lab report and an X-ray from the patient.
    OnlineConsultation joinable = make("oa-1", "p1", today, "10:30 AM");
    // Setting a case id here makes the loop at the end enter the case in the register, and makes
    // the case/start route return this id instead of creating another case.
    joinable.caseId = QStringLiteral("k-online-1");
    joinable.canJoin = true;
    joinable.documents.push_back({QStringLiteral("d1"), QStringLiteral("Blood report.pdf"),
                                  reportPdf(joinable.patientName, QStringLiteral("Blood report"),
                                            {{QStringLiteral("Haemoglobin"), QStringLiteral("11.8 g/dL"), QStringLiteral("12.0 - 15.5")},
                                             {QStringLiteral("ESR"), QStringLiteral("24 mm/hr"), QStringLiteral("0 - 20")}}),
                                  "application/pdf"});
    joinable.documents.push_back({QStringLiteral("d2"), QStringLiteral("Chest X-ray.PNG"), pngOf(QStringLiteral("Chest X-ray (PA view)")), "image/png"});
    // The book receives a copy, so a consultation has to be complete before it is added; later
    // changes to the local variable would not reach the queue.
    book.consultations.push_back(joinable);

    // Under way, its prescription written, ready to complete.
    OnlineConsultation running = make("oa-2", "p2", today, "11:00 AM");
    running.status = QStringLiteral("in_progress");
    // The state that the join route leaves behind: started by the doctor, in progress and open for
    // completing.
    running.doctorStarted = true;
    running.canJoin = true;
    running.canComplete = true;
    // A prescription that is not null is what turns on has_prescription and the PDF link in the
    // queue.
    running.prescription = {{"id", "orx-seed-2"},
                            {"medicine_purchase_mode", "offline"},
                            {"content", "Bryonia 30C, 4 pills three times a day for five days. Warm fluids, rest."},
                            {"medicines", Json::array({{{"name", "Bryonia Alba"}, {"potency", "30C"}, {"dosage", "4 pills"},
                                                        {"frequency", "Three times a day"}, {"duration", "5 days"}}})},
                            {"follow_up_days", 7}};
    book.consultations.push_back(running);

    // Later today: paid, not yet joinable.
    OnlineConsultation later = make("oa-3", "p3", today, "06:15 PM");
    later.status = QStringLiteral("confirmed");
    // Documents do not depend on joining, so the clinic can read this report before the call
    // opens.
    later.documents.push_back({QStringLiteral("d3"), QStringLiteral("Thyroid profile.pdf"),
                               reportPdf(later.patientName, QStringLiteral("Thyroid profile"),
                                         {{QStringLiteral("TSH"), QStringLiteral("6.2 mIU/L"), QStringLiteral("0.4 - 4.0")}}),
                               "application/pdf"});
    book.consultations.push_back(later);

    // Booked, not paid yet.
    OnlineConsultation unpaid = make("oa-4", "p4", today, "07:00 PM");
    // The join route tests the payment before the time, so this one is answered with 402 whatever
    // the hour.
    unpaid.paymentStatus = QStringLiteral("unpaid");
    book.consultations.push_back(unpaid);

    // Done yesterday, with its prescription.
    OnlineConsultation done = make("oa-5", "p5", yesterday, "04:30 PM");
    done.status = QStringLiteral("completed");
    done.doctorStarted = true;
    // Set by hand, because appointmentJson works out the past from the date only for bookings.
    done.pastScheduled = true;
    done.prescription = {{"id", "orx-seed-5"},
                         {"medicine_purchase_mode", "ship"},
                         {"content", "Pulsatilla 200C, one dose weekly for four weeks."},
                         {"medicines", Json::array({{{"name", "Pulsatilla Nigricans"}, {"potency", "200C"}, {"dosage", "1 dose"},
                                                     {"frequency", "Weekly"}, {"duration", "4 weeks"}, {"code_name", "VL-MED-1"}}})},
                         {"follow_up_days", 30}};
    book.consultations.push_back(done);

    // Cancelled: yesterday's is listed under Completed, tonight's nowhere.
    OnlineConsultation cancelledPast = make("oa-6", "p6", yesterday, "12:00 PM");
    // Completing a cancelled consultation is refused with 400, so this state stays as it is in
    // that route.
    cancelledPast.status = QStringLiteral("cancelled");
    cancelledPast.pastScheduled = true;
    book.consultations.push_back(cancelledPast);
    OnlineConsultation cancelledLater = make("oa-7", "p2", today, "08:30 PM");
    cancelledLater.status = QStringLiteral("cancelled");
    book.consultations.push_back(cancelledLater);

    // Runs after the samples are in the book, so the register gets a case for each one that has a
    // case id. Here that is oa-1 alone, which is why a single complaint text is enough.
    for (const OnlineConsultation& c : book.consultations) {
        if (!c.caseId.isEmpty()) records.addCaseIfMissing(onlineCaseRecord(c, QStringLiteral("Dry cough for two weeks (online)")));
    }
    return book;
}

namespace {

// Must match the path of the prescription route registered at the end of the installer, since the
// queue hands this link to the client.
QString pdfPath(const OnlineConsultation& c) {
    return QStringLiteral("/online/appointments/") + c.id + QStringLiteral("/prescription/pdf");
}

// One row of the clinic's queue. can_join comes from onlineCanJoin, the function that the join
// route also asks, and not from the stored canJoin flag.
Json appointmentJson(const QString& clinicId, const OnlineConsultation& c) {
    const bool hasRx = !c.prescription.is_null();
    // A booking is past when its date is before today, compared as ISO text: one for 2026-12-17 is
    // past on the 18th, while one for the 18th is not, even if its hour has gone by. Other
    // consultations rely on their stored flag.
    return {{"id", json::toStd(c.id)},
            {"clinic_id", json::toStd(clinicId)},
            {"patient_name", json::toStd(c.patientName)},
            {"status", json::toStd(c.status)},
            {"payment_status", json::toStd(c.paymentStatus)},
            {"date", json::toStd(c.date)},
            {"time", json::toStd(c.time)},
            {"doctor_started", c.doctorStarted},
            {"can_join", onlineCanJoin(c)},
            {"can_complete", c.canComplete},
            {"is_past_scheduled", c.pastScheduled || (c.isBooking() && c.date < OnlineWorldRules::today().toString(Qt::ISODate))},
            {"has_prescription", hasRx},
            {"prescription_pdf_url", hasRx ? json::toStd(pdfPath(c)) : ""}};
}

// Lays out the prescription under the clinic's name and address. The caller checks first that the
// consultation has a prescription.
QByteArray prescriptionPdf(const Json& clinic, const OnlineConsultation& c) {
    PlatformDocuments::Document doc;
    doc.title = QStringLiteral("Prescription - ") + c.patientName;
    doc.letterhead = {json::str(clinic, "name"), json::str(clinic, "address") + QStringLiteral(", ") + json::str(clinic, "city")};
    doc.heading = QStringLiteral("ONLINE PRESCRIPTION");
    doc.facts = {{QStringLiteral("Patient"), c.patientName}, {QStringLiteral("Consultation"), c.date + QStringLiteral(" ") + c.time}};
    doc.columns = {QStringLiteral("Medicine"), QStringLiteral("Code name"), QStringLiteral("Potency"), QStringLiteral("Dosage"),
                   QStringLiteral("Quantity / duration")};
    // One width for each of the five columns, adding up to 100. A new column needs a heading, a
    // width and a cell in the rows below, in the same position.
    doc.widths = {28, 16, 12, 20, 24};
    for (const Json& m : json::listOfMapsAt(c.prescription, "medicines")) {
        doc.rows.append({onlineMedicineName(m), json::str(m, "code_name"), json::str(m, "potency"), json::str(m, "dosage"),
                         onlineMedicineAmount(m)});
    }
    doc.notes = {json::str(c.prescription, "content")};
    // The follow-up line is added only when the prescription gives a number of days: 7 becomes
    // "Follow up in 7 days."
    if (const auto days = json::optInteger(c.prescription, "follow_up_days")) doc.notes.append(QStringLiteral("Follow up in %1 days.").arg(*days));
    return PlatformDocuments::render(doc);
}

// The routes below that name an appointment find it through findFor, which also decides whether
// the caller may reach it. The list route works by clinic and checks the role itself.
void installOnlineConsultationRoutes(LocalPlatform& platform) {
    auto world = platform.shared<ClinicWorld>();

    // The consultation of a path, found in the clinics the signed-in account works in.
    struct Found {
        // Points into the book, so handlers change the stored consultation itself. Null means that
        // nothing was found for this caller.
        OnlineConsultation* consultation = nullptr;
        // Empty for a booking reached through the doctor's own profile rather than a clinic.
        QString clinicId;
    };
    // Searches the clinics first and then the book kept under the empty clinic id. A consultation
    // that exists but does not belong to the caller gives the same empty result as an unknown id.
    auto findFor = [&platform, world](LocalPlatform::Call& call) {
        Found found;
        const QString id = call.param(QStringLiteral("appointmentId"));
        for (const Json& clinic : platform.clinics()) {
            const QString clinicId = json::str(clinic, "id");
            // Skipped before the clinic's book is opened, so a foreign clinic's consultations are
            // never looked at. The first match ends the search.
            if (!LocalPlatform::hasClinicRole(*call.account, clinicId)) continue;
            if (OnlineConsultation* c = onlineConsultationsOf(*world, clinicId).find(id)) return Found{c, clinicId};
        }
        // A doctor without a clinic reaches the bookings made with her own profile.
        const QString profileId = OnlineWorldRules::profileIdOf(platform, *call.account);
        // The id alone is not enough: the booking must carry this doctor's profile. The test for
        // an empty profileId stops an account without a profile from matching a booking whose
        // doctorProfileId is empty as well.
        if (OnlineConsultation* c = OnlineWorldRules::bookOf(platform, QString()).find(id); c && !profileId.isEmpty() && c->doctorProfileId == profileId)
            return Found{c, QString()};
        return found;
    };
    // One answer for an unknown consultation and for one the caller may not see, so the reply does
    // not tell which it was.
    const auto notFound = [] { return LocalPlatform::error(404, QStringLiteral("Online consultation not found")); };

    platform.onSignedIn("GET", QStringLiteral("/online/clinics/{clinicId}/online-consultations"), [&platform](LocalPlatform::Call& call) {
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        if (!LocalPlatform::hasClinicRole(*call.account, clinicId))
            return LocalPlatform::error(403, QStringLiteral("You have no role in this clinic"));
        // The clinic's own queue as it stands, then the bookings by their day and time; a
        // booking whose payment failed or was given up holds nothing for the clinic.
        Json list = Json::array();
        // Bookings are gathered apart because they are sorted, while the clinic's own queue keeps
        // its stored order. The pointers lead into the books and are used only within this
        // request.
        std::vector<const OnlineConsultation*> booked;
        for (const OnlineEntry& e : OnlineWorldRules::all(platform)) {
            if (e.clinicId != clinicId || e.consultation->status == QLatin1String("payment_failed")) continue;
            if (e.consultation->isBooking()) booked.push_back(e.consultation);
            else list.push_back(appointmentJson(clinicId, *e.consultation));
        }
        // Stable, so bookings that neither come earlier than the other keep the order in which
        // they were found.
        std::stable_sort(booked.begin(), booked.end(),
                         [](const OnlineConsultation* a, const OnlineConsultation* b) { return OnlineWorldRules::earlier(*a, *b); });
        for (const OnlineConsultation* c : booked) list.push_back(appointmentJson(clinicId, *c));
        return FakeReply::json(list);
    });

    platform.onSignedIn("POST", QStringLiteral("/online/appointments/{appointmentId}/join"), [&platform, findFor, notFound](LocalPlatform::Call& call) {
        Found f = findFor(call);
        // A caller who does not reach it as clinic staff or as its doctor is tried as the patient.
        // If that gives no value either, the answer is 404.
        if (!f.consultation) return patientConsultationJoin(platform, call).value_or(notFound());
        OnlineConsultation& c = *f.consultation;
        if (c.paymentStatus != QLatin1String("paid")) return LocalPlatform::error(402, QStringLiteral("This consultation is not paid yet."));
        // Once the doctor has started, the time no longer matters, so someone who lost the
        // connection can join again.
        if (!onlineCanJoin(c) && !c.doctorStarted)
            return LocalPlatform::error(400, QStringLiteral("Joining opens 10 minutes before the scheduled time."));
        // Joining marks the consultation as started and opens it for completing, which the next
        // list request shows.
        c.doctorStarted = true;
        c.canComplete = true;
        // Only a consultation that is still ahead moves to in_progress. Any other status is kept,
        // so joining a running one again does not change it.
        if (c.status == QLatin1String("waiting") || c.status == QLatin1String("confirmed")) c.status = QStringLiteral("in_progress");
        // Built from the consultation's id, so each join of the same consultation gets the same
        // address.
        return FakeReply::json({{"join_url", json::toStd(QStringLiteral("https://meet.example.org/velmora-") + c.id)}});
    });

    platform.onSignedIn("POST", QStringLiteral("/online/appointments/{appointmentId}/case/start"),
                        [&platform, world, findFor, notFound](LocalPlatform::Call& call) {
                            Found f = findFor(call);
                            if (!f.consultation) return notFound();
                            OnlineConsultation& c = *f.consultation;
                            // A case is created once. Repeated calls return the stored id, so
                            // pressing start twice does not add a second case.
                            if (c.caseId.isEmpty()) {
                                // Assigned before the record is built, because onlineCaseRecord
                                // copies it as the case's id.
                                c.caseId = platform.nextId(QStringLiteral("k-online-"));
                                world->addCaseIfMissing(f.clinicId, onlineCaseRecord(c, c.complaint.isEmpty() ? QStringLiteral("Online consultation") : c.complaint));
                            }
                            return FakeReply::json({{"case_id", json::toStd(c.caseId)}});
                        });

    platform.onSignedIn("POST", QStringLiteral("/online/appointments/{appointmentId}/complete"), [findFor, notFound](LocalPlatform::Call& call) {
        Found f = findFor(call);
        if (!f.consultation) return notFound();
        OnlineConsultation& c = *f.consultation;
        // Checked before anything is written, so a cancelled consultation keeps its status and
        // flags.
        if (c.status == QLatin1String("cancelled")) return LocalPlatform::error(400, QStringLiteral("A cancelled consultation cannot be completed."));
        c.status = QStringLiteral("completed");
        // Both flags are cleared along with the status, so the stored state no longer marks it as
        // open for joining or completing.
        c.canJoin = false;
        c.canComplete = false;
        return FakeReply::json({{"message", "Consultation completed"}});
    });

    platform.onSignedIn("GET", QStringLiteral("/online/appointments/{appointmentId}/documents"), [&platform, findFor, notFound](LocalPlatform::Call& call) {
        Found f = findFor(call);
        // The same second try for the patient as in the join route, with 404 when it gives no
        // value.
        if (!f.consultation) return patientConsultationDocuments(platform, call).value_or(notFound());
        Json list = Json::array();
        for (const OnlineDocument& d : f.consultation->documents) {
            // The list carries links and not the bytes. The path must match the file route below,
            // which looks up the consultation and the document again.
            const QString file = QStringLiteral("/online/appointments/") + f.consultation->id + QStringLiteral("/documents/") + d.id + QStringLiteral("/file");
            list.push_back({{"id", json::toStd(d.id)},
                            {"filename", json::toStd(d.filename)},
                            {"url", json::toStd(file)},
                            {"download_url", json::toStd(file + QStringLiteral("?download=1"))}});
        }
        return FakeReply::json(list);
    });

    platform.onSignedIn("GET", QStringLiteral("/online/appointments/{appointmentId}/documents/{documentId}/file"),
                        [findFor, notFound](LocalPlatform::Call& call) {
                            Found f = findFor(call);
                            if (!f.consultation) return notFound();
                            // The document id is looked up within this consultation only, so an id
                            // that belongs to another consultation ends in 404.
                            for (const OnlineDocument& d : f.consultation->documents) {
                                if (d.id == call.param(QStringLiteral("documentId"))) return FakeReply::raw(200, d.bytes, d.contentType);
                            }
                            return LocalPlatform::error(404, QStringLiteral("Document not found"));
                        });

    platform.onSignedIn("GET", QStringLiteral("/online/appointments/{appointmentId}/prescription/pdf"),
                        [&platform, findFor, notFound](LocalPlatform::Call& call) {
                            Found f = findFor(call);
                            if (!f.consultation) {
                                // The patient's own copy, from any of her consultations.
                                if (const auto pdf = OnlineWorldRules::prescriptionPdf(platform, *call.account, call.param(QStringLiteral("appointmentId"))))
                                    return FakeReply::raw(200, *pdf, "application/pdf");
                                return notFound();
                            }
                            // The consultation exists here, so the 404 has its own message. The
                            // check also protects prescriptionPdf, which expects a written
                            // prescription.
                            if (f.consultation->prescription.is_null()) return LocalPlatform::error(404, QStringLiteral("No prescription yet"));
                            // findFor leaves clinicId empty for a booking reached through a
                            // doctor's profile. When no clinic is found, an empty object takes its
                            // place and the PDF is still made.
                            const Json* clinic = platform.findClinic(f.clinicId);
                            return FakeReply::raw(200, prescriptionPdf(clinic ? *clinic : Json::object(), *f.consultation), "application/pdf");
                        });
}

}  // namespace

// Registers the installer under its name; it has internal linkage, so this line is its one use in
// the file.
VELMORA_PLATFORM_ROUTES("online_consultations", installOnlineConsultationRoutes);
