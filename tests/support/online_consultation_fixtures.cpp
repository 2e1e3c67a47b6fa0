/*
 * Supplies a clinic's queue of online consultations in differing states, and scripts a fake server
 * to serve it. Each record begins as a plain entry with its flags off, and the states that need
 * more switch theirs on. script() ties the ids together: the join and case routes exist for the
 * consultations the queue marks as joinable, so a change to those flags needs a matching change
 * there.
 */
#include "support/online_consultation_fixtures.h"

#include "support/fake_api_server.h"

namespace OnlineConsultationFixtures {

namespace {
// Every flag starts false and the PDF path empty, so an entry used as it comes offers no action.
Json entry(const char* id, const char* name, const char* status, const char* payment, const char* date, const char* time) {
    return {{"id", id}, {"clinic_id", "c1"}, {"patient_name", name}, {"status", status}, {"payment_status", payment},
            {"date", date}, {"time", time}, {"doctor_started", false}, {"can_join", false}, {"can_complete", false},
            {"is_past_scheduled", false}, {"has_prescription", false}, {"prescription_pdf_url", ""}};
}
}  // namespace

Json queue() {
    // Joinable although the doctor has not started, which sets it apart from the running one
    // below.
    Json joinable = entry("oa-1", "Meera Iyer", "waiting", "paid", "2026-12-17", "10:30 AM");
    joinable["can_join"] = true;
    Json running = entry("oa-2", "Arjun Reddy", "in_progress", "paid", "2026-12-17", "11:00 AM");
    running["doctor_started"] = true;
    running["can_join"] = true;
    running["can_complete"] = true;
    running["has_prescription"] = true;
    running["prescription_pdf_url"] = "/online/appointments/oa-2/prescription/pdf";
    // has_prescription is set while the PDF path keeps its empty default, so the two fields can be
    // seen to differ.
    Json done = entry("oa-5", "Fatima Sheikh", "completed", "paid", "2026-12-16", "04:30 PM");
    done["doctor_started"] = true;
    done["is_past_scheduled"] = true;
    done["has_prescription"] = true;
    Json cancelled = entry("oa-6", "Suresh Babu", "cancelled", "paid", "2026-12-16", "12:00 PM");
    cancelled["is_past_scheduled"] = true;
    // The last entry is cancelled but not marked as past, unlike the other cancelled one, and it
    // repeats a patient's name under a new id, so rows must be told apart by id.
    return Json::array({joinable, running, entry("oa-3", "Kavya Nair", "confirmed", "paid", "2026-12-17", "06:15 PM"),
                        entry("oa-4", "Rohan Deshpande", "waiting", "unpaid", "2026-12-17", "07:00 PM"), done, cancelled,
                        entry("oa-7", "Arjun Reddy", "cancelled", "paid", "2026-12-17", "08:30 PM")});
}

Json documents() {
    // The names cover an upper-case extension and a very long title; the third address is absolute
    // while the first two are server paths.
    return Json::array({{{"id", "d1"}, {"filename", "Blood report.pdf"}, {"url", "/online/appointments/oa-1/documents/d1/file"}},
                        {{"id", "d2"}, {"filename", "Chest X-ray.PNG"}, {"url", "/online/appointments/oa-1/documents/d2/file"}},
                        {{"id", "d3"},
                         {"filename", "Discharge summary from City Hospital, cardiology ward, admitted for two nights.pdf"},
                         {"url", "https://storage.example.net/uploads/d3.pdf"}}});
}

void script(FakeApiServer& server) {
    server.on("GET", QStringLiteral("/online/clinics/c1/online-consultations"), FakeReply::json(queue()));
    // Both consultations get the same case id, and a meeting address that ends in their own id, so
    // a test can tell which one was joined.
    for (const char* id : {"oa-1", "oa-2"}) {
        const QString base = QStringLiteral("/online/appointments/") + QString::fromLatin1(id);
        server.on("POST", base + QStringLiteral("/join"),
                  FakeReply::json({{"join_url", "https://meet.example.org/velmora-" + std::string(id)}}));
        server.on("POST", base + QStringLiteral("/case/start"), FakeReply::json({{"case_id", "k1"}}));
    }
    server.on("GET", QStringLiteral("/online/appointments/oa-1/documents"), FakeReply::json(documents()));
}

}  // namespace OnlineConsultationFixtures
