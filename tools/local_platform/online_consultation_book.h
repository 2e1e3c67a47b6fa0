// The clinic's online consultations on the local platform, shared by the routes of the queue
// (routes_online_consultations.cpp) and of the prescription (routes_online_prescriptions.cpp):
// `world->of(clinicId).kind<OnlineConsultationBook>()`, seeded the first time a clinic is asked
// for. Patients and cases are the register's own, referred to by id.

#pragma once

#include "clinic_world.h"

#include <QByteArray>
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

// The clinic's book, seeded with consultations in each state on first use. "oa-1" (Meera Iyer,
// joinable now, case "k-online-1") is the one the prescription's own tests use.
OnlineConsultationBook& onlineConsultationsOf(ClinicWorld& world, const QString& clinicId);
// The case of a consultation as the case workspace reads it.
Json onlineCaseRecord(const OnlineConsultation& c, const QString& complaint);
