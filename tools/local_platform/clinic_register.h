// The clinic's patient register on the local platform: one ClinicRegister per platform (reached
// through LocalPlatform::shared), so the patient routes and the front desk read and write the same
// patients and cases.

#pragma once

#include "support/clinic_fixtures.h"
#include "core/json/json_util.h"

#include <QHash>
#include <QString>
#include <QStringList>

struct ClinicRecords {
    Json patients = Json::array();  // the register, newest first
    QHash<QString, Json> details;   // patient id -> full record
    QHash<QString, Json> families;  // patient id -> members
    QHash<QString, QStringList> casesOfPatient;
    QHash<QString, Json> cases;     // case id -> case with its symptoms
    QStringList madeCases;          // cases made during this run, for the histories
    Json unified = Json::array();   // online and offline records, in the order shown
};

struct ClinicRegister {
    // A clinic's records, seeded with the ClinicFixtures world when a clinic is first asked for.
    ClinicRecords& of(const QString& clinicId) {
        auto it = clinics.find(clinicId);
        if (it == clinics.end()) it = clinics.insert(clinicId, seeded());
        return *it;
    }

    // A visit's case opened from elsewhere (the front desk), kept beside the register's own.
    void addCaseIfMissing(const QString& clinicId, const Json& caseRecord) {
        ClinicRecords& r = of(clinicId);
        const QString id = json::str(caseRecord, "id");
        if (id.isEmpty() || r.cases.contains(id)) return;
        r.cases.insert(id, caseRecord);
        const QString patientId = json::str(caseRecord, "patient_id");
        if (!patientId.isEmpty()) r.casesOfPatient[patientId].append(id);
    }

    QHash<QString, ClinicRecords> clinics;

private:
    static ClinicRecords seeded() {
        ClinicRecords r;
        r.patients = ClinicFixtures::patients();
        for (const Json& p : r.patients) {
            const QString id = json::str(p, "id");
            r.details.insert(id, ClinicFixtures::patient(id));
            r.families.insert(id, ClinicFixtures::familyMembers(id));
            for (const Json& c : ClinicFixtures::cases(id)) {
                r.casesOfPatient[id].append(json::str(c, "id"));
                r.cases.insert(json::str(c, "id"), c);
            }
        }
        r.unified = ClinicFixtures::unifiedRecords();
        return r;
    }
};
