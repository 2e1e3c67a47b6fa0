// The clinic's patient register and case taking: patients with their families, the unified
// records and case histories, cases with their structured symptoms, finalising and reopening, the
// complaint catalogue and the case-taking options. The records are the clinic world's
// (clinic_world.h); what the screens create stays until the platform stops.

#include "clinic_world.h"
#include "local_platform.h"
#include "support/clinic_fixtures.h"

#include <QDateTime>

#include <algorithm>

namespace {


// The rubrics the doctor put into a case's tray, as a case history lists them.
Json trayLabels(const RubricTray& tray) {
    // Starting from an array rather than a null value means that a case with nothing in its tray
    // still sends an empty list.
    Json rubrics = Json::array();
    for (const auto& [rubric, weight] : tray) rubrics.push_back({{"label", json::at(rubric, "full_text")}, {"weight", weight}});
    return rubrics;
}

// Expects q trimmed and in lower case, as the unified records route prepares it; only the row's
// side is lowered here. Typing " RAM " thus searches for "ram" anywhere in the name, the unique id
// or the phone, and one hit is enough.
bool matches(const Json& row, const QString& q) {
    if (q.isEmpty()) return true;
    for (const char* key : {"full_name", "unique_id", "phone"}) {
        if (json::str(row, key).toLower().contains(q)) return true;
    }
    return false;
}

// The handlers work on a few linked collections of the clinic's records: details tells whether a
// patient exists, cases holds each case by its id, and casesOfPatient holds the order of a
// patient's case ids. A handler that adds a case has to keep these in step, because the reading
// routes go from the patient to the ids and from there to the cases.
void installPatientRoutes(LocalPlatform& platform) {
    // The handle to the clinic world is captured by value, so the copies inside the handlers stay
    // usable after this function returns. The written return type matters: without it the lambda
    // would return the records by value, and the handlers would change a copy that is then lost.
    auto recordsOf = [clinics = platform.shared<ClinicWorld>()](LocalPlatform::Call& call) -> ClinicRecords& {
        return clinics->of(call.param(QStringLiteral("clinicId")));
    };
    const auto notFound = [](const char* what) { return LocalPlatform::error(404, QString::fromLatin1(what) + QStringLiteral(" not found")); };

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/patients"),
                      [recordsOf](LocalPlatform::Call& call) { return FakeReply::json(recordsOf(call).patients); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/patients"), [recordsOf, &platform](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        Json patient = call.body();
        // A name made of spaces counts as missing. The check comes before nextId, so a refused
        // request uses up no patient number.
        if (json::str(patient, "full_name").trimmed().isEmpty())
            return LocalPlatform::error(422, QStringLiteral("The patient's name is required"));
        // The front desk, the case screens and the dispensary all read this one record.
        patient = r.addPatient(patient, platform.nextId(QStringLiteral("p")));
        return FakeReply::json(patient);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/patients/unified-records"), [recordsOf](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const QString type = call.query(QStringLiteral("patient_type"));
        const QString q = call.query(QStringLiteral("q")).trimmed().toLower();
        Json out = Json::array();
        // Each row is copied on purpose: the count set below goes into the reply and leaves the
        // stored row as it was.
        for (Json row : r.unified) {
            const bool online = json::isTrue(row, "is_online_patient");
            // Only "offline" and "online" filter. A missing or different patient_type lets both
            // kinds through.
            if ((type == QStringLiteral("offline") && online) || (type == QStringLiteral("online") && !online)) continue;
            if (!matches(row, q)) continue;
            const QString id = json::str(row, "id");
            // The count is taken afresh from the patient's case ids, so a case added a moment ago
            // is included: two cases and one new one give 3. Online rows, and rows without
            // details, keep whatever the stored row says.
            if (!online && r.details.contains(id)) row["case_count"] = r.casesOfPatient.value(id).size();
            out.push_back(row);
        }
        return FakeReply::json(out);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/patients/{patientId}"), [recordsOf, notFound](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const QString id = call.param(QStringLiteral("patientId"));
        // The same test guards the family and case routes of a patient, so a patient has to be in
        // details before anything can be attached.
        if (!r.details.contains(id)) return notFound("Patient");
        return FakeReply::json(r.details.value(id));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/patients/{patientId}/family-members"),
                      [recordsOf, notFound](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString id = call.param(QStringLiteral("patientId"));
                          if (!r.details.contains(id)) return notFound("Patient");
                          return FakeReply::json(r.families.value(id));
                      });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/patients/{patientId}/family-members"),
                      [recordsOf, notFound, &platform](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString id = call.param(QStringLiteral("patientId"));
                          if (!r.details.contains(id)) return notFound("Patient");
                          Json member = call.body();
                          if (json::str(member, "full_name").trimmed().isEmpty())
                              return LocalPlatform::error(422, QStringLiteral("The member's name is required"));
                          // Set after the body is read, so an id sent by the client is
                          // overwritten. The member is added to the family list alone and does not
                          // become a patient of the register.
                          member["id"] = json::toStd(platform.nextId(QStringLiteral("f")));
                          // The [] creates the family's entry when this is its first member, and
                          // the change lands in the shared records.
                          r.families[id].push_back(member);
                          return FakeReply::json(member);
                      });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/patients/{patientId}/cases"), [recordsOf, notFound](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const QString id = call.param(QStringLiteral("patientId"));
        if (!r.details.contains(id)) return notFound("Patient");
        Json out = Json::array();
        // Follows the order of casesOfPatient, where new cases are put in front, so the latest one
        // made here comes first.
        for (const QString& caseId : r.casesOfPatient.value(id)) out.push_back(r.cases.value(caseId));
        return FakeReply::json(out);
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/patients/{patientId}/cases"),
                      [recordsOf, notFound, &platform](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString patientId = call.param(QStringLiteral("patientId"));
                          if (!r.details.contains(patientId)) return notFound("Patient");
                          // The time comes from the clinic world rather than directly from the
                          // system clock. Year first and zero-padded, these texts sort like the
                          // times they stand for: "2031-04-09 18:30" comes before "2031-04-10
                          // 08:05". The history route compares them as plain text, so a change of
                          // format here would break its order.
                          const QString now = platform.shared<ClinicWorld>()->now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
                          const Json body = call.body();
                          if (json::str(body, "chief_complaint").trimmed().isEmpty())
                              return LocalPlatform::error(422, QStringLiteral("The chief complaint is required"));
                          // Taken only after both checks have passed, so a refused request leaves
                          // no gap in the case numbers.
                          const QString id = platform.nextId(QStringLiteral("k"));
                          // Of the body, only the complaint and the notes are used. A status or an
                          // id sent along is ignored, and every new case starts as a draft with an
                          // empty symptom list. The patient's name is copied at this moment from
                          // the details.
                          Json made = {{"id", json::toStd(id)},
                                       {"patient_id", json::toStd(patientId)},
                                       {"patient_name", json::at(r.details.value(patientId), "full_name")},
                                       {"chief_complaint", json::at(body, "chief_complaint")},
                                       {"status", "draft"},
                                       {"created_at", json::toStd(now)},
                                       {"symptoms", Json::array()}};
                          // The key is left out altogether when no notes were sent; the history
                          // route tests for it and sends an empty text instead.
                          if (json::has(body, "notes")) made["notes"] = json::at(body, "notes");
                          // The case goes in by id, and its id goes to the front of both lists.
                          // Leaving out casesOfPatient would hide the case from the patient's
                          // page, from the history and from the case count, although it could
                          // still be opened by id.
                          r.cases.insert(id, made);
                          r.casesOfPatient[patientId].prepend(id);
                          r.madeCases.prepend(id);
                          return FakeReply::json(made);
                      });
    // There is no check that the patient exists: an unknown id has no cases and gets an empty
    // history, not a 404.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/appointments/patients/{patientId}/history"),
                      [recordsOf](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString patientId = call.param(QStringLiteral("patientId"));
                          // The cases of this run (made on the patient's page or opened by a
                          // visit), newest first, with the rubrics and prescriptions they got.
                          std::vector<Json> cases;
                          for (const QString& caseId : r.casesOfPatient.value(patientId)) {
                              const Json c = r.cases.value(caseId);
                              // The creation time is what tells a case of this run from the
                              // others, and the sort below depends on it. A case without one is
                              // left out here but still appears in the patient's list of cases.
                              if (json::has(c, "created_at")) cases.push_back(c);
                          }
                          // The times have no seconds, so two cases made at 10:15 compare as
                          // equal. The stable sort then keeps the order of casesOfPatient, where
                          // the later one already stands first; an ordinary sort could swap them.
                          std::stable_sort(cases.begin(), cases.end(), [](const Json& a, const Json& b) {
                              return json::str(a, "created_at") > json::str(b, "created_at");
                          });
                          Json history = Json::array();
                          for (const Json& c : cases) {
                              const QString caseId = json::str(c, "id");
                              Json prescriptions = Json::array();
                              // The clinic's prescriptions are not grouped by case, so the full
                              // list is walked for each case. A case may have several, listed in
                              // their stored order, or none, which gives an empty list.
                              for (const PrescriptionRecord& rx : r.prescriptions) {
                                  if (rx.caseId != caseId) continue;
                                  Json medicines = Json::array();
                                  for (const Json& line : json::listOfMapsAt(rx.record, "lines")) {
                                      // A field missing from a prescription line is sent as an
                                      // empty text, so each medicine has the same four keys.
                                      medicines.push_back({{"remedy_name", line.value("remedy_name", "")}, {"potency", line.value("potency", "")},
                                                           {"dosage", line.value("dosage", "")}, {"instructions", line.value("instructions", "")}});
                                  }
                                  prescriptions.push_back({{"prescription_code", rx.record["prescription_code"]}, {"medicines", medicines}});
                              }
                              // Notes and tray are both optional for a case: without notes the
                              // narrative is an empty text, and without a tray the rubrics are an
                              // empty list.
                              history.push_back({{"created_at", json::at(c, "created_at")},
                                                 {"chief_complaint", json::at(c, "chief_complaint")},
                                                 {"status", json::at(c, "status")},
                                                 {"narrative_notes", json::has(c, "notes") ? json::at(c, "notes") : Json("")},
                                                 {"rubrics", trayLabels(r.trays.value(caseId))},
                                                 {"prescriptions", prescriptions}});
                          }
                          // Only the first fixture patient has a history of earlier visits.
                          if (patientId == QStringLiteral("p1")) {
                              const Json earlier = ClinicFixtures::caseHistory(patientId);
                              // Added after the sort, so these entries stand at the end whatever
                              // their dates are.
                              for (const Json& entry : json::at(earlier, "history")) history.push_back(entry);
                          }
                          return FakeReply::json({{"history", history}});
                      });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}"), [recordsOf, notFound](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const QString id = call.param(QStringLiteral("caseId"));
        if (!r.cases.contains(id)) return notFound("Case");
        return FakeReply::json(r.cases.value(id));
    });
    platform.onClinic("PUT", QStringLiteral("/clinics/{clinicId}/cases/{caseId}"), [recordsOf, notFound](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const QString id = call.param(QStringLiteral("caseId"));
        // This has to come before the [] below, which would otherwise create an empty case under
        // an unknown id.
        if (!r.cases.contains(id)) return notFound("Case");
        const Json body = call.body();
        // The status is the one field this route changes, and it is stored as sent; the rest of
        // the body is ignored. A body without a status changes nothing and gets the case back as
        // it stands.
        if (json::has(body, "status")) r.cases[id]["status"] = json::at(body, "status");
        return FakeReply::json(r.cases.value(id));
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/reopen"), [recordsOf, notFound](LocalPlatform::Call& call) {
        ClinicRecords& r = recordsOf(call);
        const QString id = call.param(QStringLiteral("caseId"));
        if (!r.cases.contains(id)) return notFound("Case");
        // Back to the status a new case starts with. The current status is not looked at, so
        // reopening a case that is still a draft leaves it as it is.
        r.cases[id]["status"] = "draft";
        return FakeReply::json(r.cases.value(id));
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/symptoms"),
                      [recordsOf, notFound, &platform](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString id = call.param(QStringLiteral("caseId"));
                          if (!r.cases.contains(id)) return notFound("Case");
                          Json symptom = call.body();
                          if (json::str(symptom, "complaint").trimmed().isEmpty())
                              return LocalPlatform::error(422, QStringLiteral("The complaint is required"));
                          // The server's id replaces one sent by the client. The reply carries it,
                          // and the screen needs it to change or delete this symptom later.
                          symptom["id"] = json::toStd(platform.nextId(QStringLiteral("s")));
                          r.cases[id]["symptoms"].push_back(symptom);
                          return FakeReply::json(symptom);
                      });
    platform.onClinic("PUT", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/symptoms/{symptomId}"),
                      [recordsOf, notFound](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString id = call.param(QStringLiteral("caseId"));
                          if (!r.cases.contains(id)) return notFound("Case");
                          // Kept as a std::string because the same value is written back into the
                          // JSON below.
                          const std::string symptomId = json::toStd(call.param(QStringLiteral("symptomId")));
                          // The loop variable is a reference into the stored case, so assigning to
                          // it replaces the symptom in place and its position in the list stays
                          // the same.
                          for (Json& symptom : r.cases[id]["symptoms"]) {
                              if (json::toStd(json::str(symptom, "id")) != symptomId) continue;
                              // The new body replaces the symptom completely: a field that it
                              // leaves out is gone, not kept from before. The id would be lost as
                              // well, so it is put back from the path, which also keeps the body
                              // from changing it.
                              symptom = call.body();
                              symptom["id"] = symptomId;
                              return FakeReply::json(symptom);
                          }
                          return notFound("Symptom");
                      });
    platform.onClinic("DELETE", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/symptoms/{symptomId}"),
                      [recordsOf, notFound](LocalPlatform::Call& call) {
                          ClinicRecords& r = recordsOf(call);
                          const QString id = call.param(QStringLiteral("caseId"));
                          if (!r.cases.contains(id)) return notFound("Case");
                          // A reference, so that the erase below takes the symptom out of the
                          // stored case and not out of a copy.
                          Json& symptoms = r.cases[id]["symptoms"];
                          const QString symptomId = call.param(QStringLiteral("symptomId"));
                          for (auto it = symptoms.begin(); it != symptoms.end(); ++it) {
                              if (json::str(*it, "id") != symptomId) continue;
                              // Erasing invalidates the iterator, so the handler returns at once
                              // instead of going on with the loop. Deleting the same symptom a
                              // second time finds nothing and answers 404.
                              symptoms.erase(it);
                              return FakeReply::empty();
                          }
                          return notFound("Symptom");
                      });

    // An empty catalogue: the form keeps its own list of complaints.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/complaints"),
                      [](LocalPlatform::Call&) { return FakeReply::json(Json::array()); });
    // The clinic plays no part in the answer: it depends on the complaint's text alone and is the
    // same for each clinic.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/case-taking/options"), [](LocalPlatform::Call& call) {
        const QString complaint = call.query(QStringLiteral("complaint")).toLower();
        // The text is already in lower case and may stand anywhere in the complaint, so "Tension
        // Headache" gets the options. For other complaints, or none at all, the reply is an empty
        // object rather than an error.
        if (!complaint.contains(QStringLiteral("migraine")) && !complaint.contains(QStringLiteral("headache")))
            return FakeReply::json(Json::object());
        // The extra braces around each label make it an object with a "label" key; with one pair
        // fewer, it would turn into a plain two-element list.
        return FakeReply::json({{"aggravation", Json::array({{{"label", "Worse from light"}}, {{"label", "Worse from noise"}}})},
                                {"related_rubrics", Json::array({{{"label", "Head, pain, right side"}},
                                                                 {{"label", "Head, pain, sun, from exposure to"}}})},
                                {"documentation_notice", "Record the side, the aura and what relieves the pain."}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("patients", installPatientRoutes);
