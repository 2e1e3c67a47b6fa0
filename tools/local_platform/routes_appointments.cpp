// The clinic's front desk: a day of appointments in several statuses (seeded in the clinic world
// for the register's patients), their transitions, booking and rescheduling, the patient search
// over the clinic's one register, the booked slots, the reception notices and the report.

#include "clinic_world.h"
#include "local_platform.h"
#include "support/fixtures.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// A form-encoded query value: "+" is a blank.
QString formValue(const RecordedRequest& request, const QString& name) {
    // The raw request target is searched, so the blank and percent rules below are applied here in
    // a fixed order. A missing query, a missing name and a pair without "=" all give an empty
    // string, which the callers treat as "no filter". If a name is repeated, its first pair wins.
    const QByteArray target = request.target;
    const int q = target.indexOf('?');
    if (q < 0) return {};
    for (const QByteArray& pair : target.mid(q + 1).split('&')) {
        const int eq = pair.indexOf('=');
        if (eq < 0 || QString::fromLatin1(pair.left(eq)) != name) continue;
        QByteArray value = pair.mid(eq + 1);
        // "+" must become a blank before the percent decoding. In the other order an encoded plus
        // would turn into a blank too; this way "A%2BB+C" comes out as "A+B C".
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return {};
}

// Text that is not an ISO date gives an invalid QDate, which equals no real day and sorts before
// all of them, so such a row falls outside every window tested below.
QDate dateOf(const Json& row) { return QDate::fromString(json::str(row, "appointment_date"), Qt::ISODate); }

// Each window includes both of its ends. With today at 10 March, "week" runs from 10 to 16 March.
// Any other scope, the empty one included, falls through to the last line: today and the 183 days
// before it, with nothing from the future.
bool inScope(const Json& row, const QString& scope, const QDate& today) {
    const QDate d = dateOf(row);
    if (scope == QLatin1String("today")) return d == today;
    if (scope == QLatin1String("tomorrow")) return d == today.addDays(1);
    if (scope == QLatin1String("week")) return d >= today && d <= today.addDays(6);
    if (scope == QLatin1String("upcoming")) return d >= today;
    return d <= today && d >= today.addDays(-183);
}

// One field containing the text is enough, in any letter case, and an empty search keeps every
// row.
bool matches(const Json& row, const QString& text) {
    if (text.isEmpty()) return true;
    for (const char* key : {"patient_name", "patient_code", "chief_complaint", "patient_phone"}) {
        if (json::str(row, key).contains(text, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// The result points into the stored list, so a write through it changes the appointment itself.
// Use it before another row is added, since adding may move the rows.
Json* findAppointment(ClinicRecords& r, const QString& id) {
    for (Json& row : r.appointments) {
        if (json::str(row, "id") == id) return &row;
    }
    return nullptr;
}

// A visit's case lives in the clinic's register, so the workspace opened from the desk reads and
// writes the same case as the patient's page.
void openVisitCase(ClinicRecords& r, const QDateTime& now, const Json& row) {
    // The case id is the link between visit and case, so the "start" step has to set it before
    // calling this.
    if (!json::has(row, "case_id")) return;
    const QString patientId = json::str(row, "patient_id");
    const Json* patient = r.patient(patientId);
    // The name comes from the register when the patient is found there, and otherwise from the
    // copy kept on the appointment. A visit booked without a complaint opens its case as
    // "Consultation".
    r.addCaseIfMissing({{"id", row["case_id"]},
                        {"patient_id", json::toStd(patientId)},
                        {"patient_name", patient ? json::at(*patient, "full_name") : json::at(row, "patient_name")},
                        {"chief_complaint", json::toStd(json::str(row, "chief_complaint", QStringLiteral("Consultation")))},
                        {"status", "draft"},
                        {"created_at", json::toStd(now.toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
                        {"symptoms", Json::array()}});
}

// The handlers hold the world through a shared pointer copied into each of them, so it lives as
// long as they do. The platform is captured by reference and must outlive its routes.
void installAppointmentRoutes(LocalPlatform& platform) {
    auto world = platform.shared<ClinicWorld>();
    // The written return type matters: without it the lambda would return a copy of the records,
    // and bookings and status changes would be lost.
    auto recordsOf = [world](LocalPlatform::Call& call) -> ClinicRecords& { return world->of(call.param(QStringLiteral("clinicId"))); };

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/appointments/list"), [recordsOf, world](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        // Today is read from the world's clock, which also dates the opened cases and bounds the
        // report.
        const QDate now = world->now().date();
        const QString scope = formValue(call.request, QStringLiteral("scope"));
        const QString search = formValue(call.request, QStringLiteral("q"));
        const QString status = formValue(call.request, QStringLiteral("status"));
        // A missing or malformed date is invalid and leaves that side of the range open.
        const QDate from = QDate::fromString(formValue(call.request, QStringLiteral("from_date")), Qt::ISODate);
        const QDate to = QDate::fromString(formValue(call.request, QStringLiteral("to_date")), Qt::ISODate);
        std::vector<Json> rows;
        for (const Json& row : r.appointments) {
            // All filters must hold together. The scope is tested first, so from_date and to_date
            // can only narrow its window: without a scope, a to_date next week still brings no
            // future rows.
            if (!inScope(row, scope, now) || !matches(row, search)) continue;
            if (!status.isEmpty() && json::str(row, "status") != status) continue;
            if (from.isValid() && dateOf(row) < from) continue;
            if (to.isValid() && dateOf(row) > to) continue;
            rows.push_back(row);
        }
        const bool oldest = formValue(call.request, QStringLiteral("sort")) == QLatin1String("oldest");
        // Date and time are joined into one text key, such as "2024-05-0109:30". Text order equals
        // time order as long as dates are ISO and hours have two digits. Rows with the same key
        // keep their stored order, and anything but "oldest" sorts newest first.
        std::stable_sort(rows.begin(), rows.end(), [oldest](const Json& a, const Json& b) {
            const QString ka = json::str(a, "appointment_date") + json::str(a, "appointment_time");
            const QString kb = json::str(b, "appointment_date") + json::str(b, "appointment_time");
            return oldest ? ka < kb : ka > kb;
        });
        Json list = Json::array();
        // These rows are already copies, so moving them out leaves the stored appointments whole.
        for (Json& row : rows) list.push_back(std::move(row));
        return FakeReply::json(list);
    });

    // The clinic's one register, as the patient list shows it, with each patient's code.
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/appointments/search-patient"), [recordsOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        // An empty query is contained in every name, so it returns the whole register.
        const QString q = formValue(call.request, QStringLiteral("q")).trimmed();
        Json found = Json::array();
        for (const Json& row : r.patients) {
            const QString id = json::str(row, "id");
            // The list row supplies only the id. The record that is searched and returned comes
            // from the lookup, and an id it cannot resolve is skipped.
            const Json* p = r.patient(id);
            if (!p) continue;
            const QString code = r.patientCode(id);
            // One hit in name, phone or code is enough. The phone is compared as typed, so a query
            // with blanks or dashes finds only numbers stored that way.
            if (!json::str(*p, "full_name").contains(q, Qt::CaseInsensitive) && !json::str(*p, "phone").contains(q) &&
                !code.contains(q, Qt::CaseInsensitive))
                continue;
            // The code is added to a copy, so the register's own record does not gain the field.
            Json hit = *p;
            if (!code.isEmpty()) hit["patient_code"] = json::toStd(code);
            found.push_back(hit);
        }
        return FakeReply::json(found);
    });

    // Booking checks the patient first and the slot second, and stores the row only as its last
    // step, so a refused request changes nothing and uses up no id.
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/appointments"), [recordsOf, &platform](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const Json body = call.body();
        const QString patientId = json::str(body, "patient_id");
        const Json* patient = r.patient(patientId);
        if (!patient) return LocalPlatform::error(404, QStringLiteral("Patient not found"));
        // Date and time are compared as text. Only a cancelled appointment frees its slot; one
        // marked no_show or completed still blocks it.
        for (const Json& row : r.appointments) {
            if (json::str(row, "appointment_date") == json::str(body, "appointment_date") &&
                json::str(row, "appointment_time") == json::str(body, "appointment_time") &&
                json::str(row, "status") != QLatin1String("cancelled"))
                return LocalPlatform::error(409, QStringLiteral("This slot is already booked."));
        }
        // The body is the base, so extra fields from the form are kept. The desk's own fields are
        // written after it and replace whatever the client sent under the same names.
        Json row = body;
        row["id"] = json::toStd(platform.nextId(QStringLiteral("a")));
        row["patient_name"] = json::at(*patient, "full_name");
        row["patient_code"] = json::toStd(r.patientCode(patientId));
        if (json::has(*patient, "phone")) row["patient_phone"] = json::at(*patient, "phone");
        // Counted from the register's case list for this patient. The booking opens no case
        // itself; that happens when the visit starts.
        const int earlier = r.casesOfPatient.value(patientId).size();
        row["has_prev_cases"] = earlier > 0;
        row["prev_case_count"] = earlier;
        // "waiting" is the status from which a visit can start, arrive, be rescheduled, be
        // cancelled or be marked as a no-show.
        row["status"] = "waiting";
        // Rows marked online are left out of the booked slots and the report, so this keeps desk
        // bookings in both.
        row["is_online"] = false;
        // The next number of that day's queue.
        qint64 queue = 0;
        // Cancelled rows count as well, so their numbers are not given out again: with 1, 2 and 3
        // on that day and 2 cancelled, the next is 4. The first booking of a day gets 1.
        for (const Json& other : r.appointments) {
            if (json::str(other, "appointment_date") == json::str(body, "appointment_date"))
                queue = std::max(queue, json::integer(other, "queue_number"));
        }
        row["queue_number"] = queue + 1;
        r.appointments.push_back(row);
        return FakeReply::json(row, 201);
    });

    // One route serves every step. Each branch pairs a step with the statuses it may leave; an
    // unknown step or a wrong status reaches the last branch, which answers 409 with the row
    // unchanged. The usual path is waiting, arrived, in_progress, completed.
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/appointments/{id}/{step}"), [recordsOf, world](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        Json* row = findAppointment(r, call.param(QStringLiteral("id")));
        if (!row) return LocalPlatform::error(404, QStringLiteral("Appointment not found"));
        const QString step = call.param(QStringLiteral("step"));
        // This is a copy taken before any change, so the tests and the error text both speak of
        // the old status. A row without a status counts as waiting.
        const QString status = json::str(*row, "status", QStringLiteral("waiting"));
        auto needs = [&status](std::initializer_list<const char*> allowed) {
            return std::any_of(allowed.begin(), allowed.end(), [&status](const char* s) { return status == QLatin1String(s); });
        };
        if (step == QLatin1String("start") && needs({"waiting", "arrived"})) {
            (*row)["status"] = "in_progress";
            // The case id is derived from the appointment's, so "a7" gives "case-a7". A visit that
            // already has a case keeps it. This must come before openVisitCase, which does nothing
            // for a row without a case id.
            if (!json::has(*row, "case_id")) (*row)["case_id"] = "case-" + (*row)["id"].get<std::string>();
            openVisitCase(r, world->now(), *row);
        } else if (step == QLatin1String("resume") && needs({"in_progress"})) {
        } else if (step == QLatin1String("done-no-rx") && needs({"in_progress"})) {
            (*row)["status"] = "completed";
        } else if (step == QLatin1String("reopen-case") && needs({"completed", "with_medical_staff"})) {
            (*row)["status"] = "in_progress";
        } else if (step == QLatin1String("cancel") && !needs({"completed", "cancelled"})) {
            (*row)["status"] = "cancelled";
        } else if (step == QLatin1String("arrive") && needs({"waiting"})) {
            (*row)["status"] = "arrived";
        } else if (step == QLatin1String("no-show") && needs({"waiting", "arrived"})) {
            (*row)["status"] = "no_show";
        } else if (step == QLatin1String("reschedule") && needs({"waiting", "arrived"})) {
            // A moved appointment goes back to waiting, so a patient who had arrived for the old
            // time has to be marked as arrived again.
            const Json body = call.body();
            (*row)["appointment_date"] = json::at(body, "appointment_date");
            (*row)["appointment_time"] = json::at(body, "appointment_time");
            (*row)["status"] = "waiting";
        } else {
            // Both values are filled in by one arg call, so a "%2" inside the step text is not
            // replaced in turn. Starting a completed visit reads "The appointment cannot start
            // while it is completed."
            return LocalPlatform::error(409, QStringLiteral("The appointment cannot %1 while it is %2.").arg(step, status));
        }
        // "resume" changes nothing on the row and is answered by this reply alone, which hands
        // back the case id of the running visit.
        Json reply = {{"id", (*row)["id"]}, {"status", (*row)["status"]}};
        if (json::has(*row, "case_id")) reply["case_id"] = (*row)["case_id"];
        return FakeReply::json(reply);
    });

    // The appointment only has to exist. The notice records the moment of the call and not the
    // appointment, so reception learns that someone is asked for, not who.
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/appointments/{id}/request-next"), [recordsOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        if (!findAppointment(r, call.param(QStringLiteral("id")))) return LocalPlatform::error(404, QStringLiteral("Appointment not found"));
        r.notices.push_back(QDateTime::currentDateTimeUtc());
        return FakeReply::json({{"ok", true}});
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/appointments/reception-notices"), [recordsOf](LocalPlatform::Call& call) {
        // A missing or unreadable "since" is invalid and returns every notice.
        const QDateTime since = QDateTime::fromString(call.query(QStringLiteral("since")), Qt::ISODateWithMs);
        Json list = Json::array();
        for (const QDateTime& at : recordsOf(call).notices) {
            // The comparison is strict and the time is sent with milliseconds, so a client that
            // passes back the last "at" it received does not get that notice again. Reading
            // removes nothing, so several desks can poll independently.
            if (!since.isValid() || at > since) list.push_back({{"at", json::toStd(at.toString(Qt::ISODateWithMs))}});
        }
        return FakeReply::json(list);
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/appointments/booked-slots"), [recordsOf](LocalPlatform::Call& call) {
        const QString date = call.query(QStringLiteral("date"));
        Json booked = Json::array();
        for (const Json& row : recordsOf(call).appointments) {
            // The date is matched as text and must have the stored form. As in booking, a
            // cancelled visit frees its time and a no-show does not.
            if (json::str(row, "appointment_date") == date && json::str(row, "status") != QLatin1String("cancelled") && !json::isTrue(row, "is_online"))
                booked.push_back({{"time", row["appointment_time"]}});
        }
        // available_slots is sent empty for every date, and the working hours are the fixture's,
        // the same for every clinic.
        return FakeReply::json({{"booked_slots", booked}, {"available_slots", Json::array()}, {"working_hours", fixtures::clinicWorkingHours()}});
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/appointments/report"), [recordsOf, world](LocalPlatform::Call& call) {
        const QDate now = world->now().date();
        QDate from = QDate::fromString(call.query(QStringLiteral("from_date")), Qt::ISODate);
        QDate to = QDate::fromString(call.query(QStringLiteral("to_date")), Qt::ISODate);
        // Each end has its own default. With neither given, the report covers today and the 30
        // days before it, 31 days in all.
        if (!from.isValid()) from = now.addDays(-30);
        if (!to.isValid()) to = now;
        Json rows = Json::array();
        for (const Json& row : recordsOf(call).appointments) {
            const QDate d = dateOf(row);
            // Both ends are included. A row with an unreadable date sorts before "from" and is
            // left out.
            if (d < from || d > to || json::isTrue(row, "is_online")) continue;
            // Date, time and status are read with [] from a const row, which requires the keys to
            // exist; the code and the collection status have fallbacks. The fee depends on the
            // status alone: two completed visits and a cancelled one give 300, 300 and 0.
            rows.push_back({{"patient_code", row.value("patient_code", "")},
                            {"date", row["appointment_date"]},
                            {"time", row["appointment_time"]},
                            {"status", row["status"]},
                            {"fee", json::str(row, "status") == QLatin1String("completed") ? 300.0 : 0.0},
                            {"fee_collection_status", row.value("fee_collection_status", "after_consultation")}});
        }
        // "total" is the number of rows, not a sum of money. The dates sent back are the ones
        // really used, so the client can see the defaults.
        return FakeReply::json({{"total", rows.size()},
                                {"from_date", json::toStd(from.toString(Qt::ISODate))},
                                {"to_date", json::toStd(to.toString(Qt::ISODate))},
                                {"appointments", rows}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("appointments", installAppointmentRoutes);
