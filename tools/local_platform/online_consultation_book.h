// The clinic's online consultations on the local platform, shared by the routes of the queue
// (routes_online_consultations.cpp) and of the prescription (routes_online_prescriptions.cpp):
// `world->of(clinicId).kind<OnlineConsultationBook>()`, seeded the first time a clinic is asked
// for. Patients and cases are the register's own, referred to by id.

#pragma once

#include "clinic_world.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

struct OnlineDocument {
    QString id;
    QString filename;
    QByteArray bytes;
    QByteArray contentType;
};

struct OnlineConsultation {
    QString id;
    QString patientId;
    QString patientName;
    QString caseId;  // empty until the case is started
    QString date;
    QString time;
    QString status = QStringLiteral("waiting");
    QString paymentStatus = QStringLiteral("paid");
    bool doctorStarted = false;
    bool canJoin = false;
    bool canComplete = false;
    bool pastScheduled = false;
    Json prescription;  // null until one is shared
    std::vector<OnlineDocument> documents;

    // A booking made through the directory (empty for the clinic's seeded consultations): the
    // doctor's profile, the patient's account, what was due and the checkout that pays it.
    QString doctorProfileId;
    QString patientAccountId;
    double fee = 0;        // the doctor's fee when booked
    double amountDue = 0;  // what was left to pay after coins and voucher
    QString orderId;       // the payments ledger's order; empty when nothing was due
    QString complaint;     // what the patient wrote when booking
    QDateTime bookedAt;
    QString paidOn;        // the platform's day the payment was first seen verified
    // The medicines of a shared prescription that the platform ships, once priced.
    double medicinePrice = 0;
    double deliveryCharges = 0;

    bool isBooking() const { return !patientAccountId.isEmpty(); }
};

struct OnlineConsultationBook {
    std::vector<OnlineConsultation> consultations;
    bool seeded = false;

    OnlineConsultation* find(const QString& id) {
        for (OnlineConsultation& c : consultations) {
            if (c.id == id) return &c;
        }
        return nullptr;
    }
};

// A prescribed medicine's name and its quantity or course, as the prescription dialog writes
// them ("original_name", "quantity") or as the seeded prescriptions do ("name", "frequency",
// "duration").
QString onlineMedicineName(const Json& line);
QString onlineMedicineAmount(const Json& line);

// Whether the doctor may open the call now: a seeded consultation by its flag, a booking once
// paid, and neither once completed or cancelled.
bool onlineCanJoin(const OnlineConsultation& c);

// The clinic's book, seeded with consultations in each state on first use. "oa-1" (Meera Iyer,
// joinable now, case "k-online-1") is the one the prescription's own tests use.
OnlineConsultationBook& onlineConsultationsOf(ClinicWorld& world, const QString& clinicId);
// The case of a consultation as the case workspace reads it.
Json onlineCaseRecord(const OnlineConsultation& c, const QString& complaint);
