// The clinic world of the local platform: every record of a clinic that more than one screen
// reads (patients and their cases, the front desk's appointments, the rubric trays, the carts and
// prescriptions with their bills, counter sales and the stock) kept in one store per platform,
// reached with `platform.shared<ClinicWorld>()`. Every route reads and writes these records, so
// what a user creates on one screen is what the next screen shows, with its own names and dates.
//
// A clinic's records are seeded from the fixture worlds (ClinicFixtures, tests/support/fixtures.h,
// the dispensary fixtures) the first time the clinic is asked for; the fixtures' people are merged
// into the one patient register, so a fixture appointment or queued prescription names a patient
// the register knows.

#pragma once

#include "core/json/json_util.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

// One prescription of the clinic, from its checkout to its bill.
struct PrescriptionRecord {
    QString caseId;     // empty for the queue's prescriptions from before this run
    QString patientId;  // the register's patient; empty for a walk-in
    QString state = QStringLiteral("pending");  // "pending", "dispensed" or "cancelled"
    // The prescription with the keys the dispensary reads (patient, date, priced lines, fee and,
    // once billed, the amounts, payment and invoice number).
    Json record = Json::object();
    // The last billing body saved for it (a draft or the final bill), or an empty map.
    Json bill = Json::object();
    QDateTime billedAt;  // when the bill was saved with the prescription dispensed
    int billedOrder = 0;  // larger for later bills: the history lists the latest first

    QString id() const { return json::str(record, "id"); }
};

// The amounts of one bill, worked out the way the billing screen shows them.
struct BillTotals {
    double medicine = 0;
    double consultation = 0;
    double subtotal = 0;
    double discountPercent = 0;
    double discount = 0;
    double gstPercent = 0;
    double gst = 0;
    double total = 0;
    double paid = 0;
};

using RubricTray = std::vector<std::pair<Json, int>>;  // rubric and the doctor's weight

struct ClinicRecords {
    // The patient register and case taking.
    Json patients = Json::array();  // the register, newest first
    QHash<QString, Json> details;   // patient id -> full record
    QHash<QString, Json> families;  // patient id -> members
    QHash<QString, QStringList> casesOfPatient;
    QHash<QString, Json> cases;     // case id -> case with its symptoms
    QStringList madeCases;          // cases made on the patients' pages during this run, newest first
    Json unified = Json::array();   // online and offline records, in the order shown

    // The front desk.
    std::vector<Json> appointments;
    std::vector<QDateTime> notices;  // when a doctor asked for the next patient

    // Repertorization and prescribing, by case id ("quick_repertory" is a case like any other).
    QHash<QString, RubricTray> trays;
    QHash<QString, std::vector<Json>> carts;
    std::vector<PrescriptionRecord> prescriptions;  // newest first

    // The dispensary's counter sales and the stock.
    Json sales = Json::array();   // newest first
    Json items = Json::array();   // stock items
    Json ledger = Json::array();  // stock movements, oldest first
    int nextNumber = 100;         // invoices, sales and stock items

    // Readers shared by the routes.
    Json* patient(const QString& patientId);
    // The patient's code as the front desk and the bills show it ("VL-OFF-1001"); empty if unknown.
    QString patientCode(const QString& patientId) const;
    Json* findCase(const QString& caseId);
    Json* appointmentOfCase(const QString& caseId);
    PrescriptionRecord* prescription(const QString& prescriptionId);
    Json* stockItemNamed(const QString& name);
    // A new patient at the head of the register and of the unified records; gives it `id`.
    Json& addPatient(Json patient, const QString& id);
    // A case the register did not know (a visit's, opened at the front desk), kept beside the others.
    void addCaseIfMissing(const Json& caseRecord);

    // Records of a kind that one feature adds to the clinic (payments, online prescriptions…):
    // one T per clinic, made on first use. Add a field above instead when several features read it.
    template <typename T>
    T& kind() {
        std::shared_ptr<void>& slot = kinds_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *std::static_pointer_cast<T>(slot);
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> kinds_;
};

class ClinicWorld {
public:
    // A clinic's records, seeded when the clinic is first asked for.
    ClinicRecords& of(const QString& clinicId);
    // A visit's case opened from elsewhere (the front desk), kept beside the register's own.
    void addCaseIfMissing(const QString& clinicId, const Json& caseRecord) { of(clinicId).addCaseIfMissing(caseRecord); }

    // The moment records are made at; a test may fix it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    QDateTime now() const { return clock(); }
    QString today() const { return now().date().toString(QStringLiteral("yyyy-MM-dd")); }

    // The bill of a prescription: its saved billing body, or the prescription's own lines at their
    // prices with its fee while nothing was saved.
    static BillTotals totalsOf(const PrescriptionRecord& rx);
    static Json billItems(const PrescriptionRecord& rx);
    static BillTotals totalsOfSale(const Json& sale);

private:
    std::map<QString, ClinicRecords> clinics_;  // a map, so a ClinicRecords& stays valid
};
