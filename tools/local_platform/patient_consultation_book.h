// The portal patient's own online consultations on the local platform (ids "pc-…"), kept by
// routes_patient_consultations.cpp. The clinic's routes of the same paths hand over to these
// when no clinic of the account holds the consultation.

#pragma once

#include "local_platform.h"

#include <optional>
#include <vector>

// POST "/online/appointments/{appointmentId}/join" for one of the signed-in patient's own.
std::optional<FakeReply> patientConsultationJoin(LocalPlatform& platform, LocalPlatform::Call& call);
// GET "/online/appointments/{appointmentId}/documents" for one of the signed-in patient's own.
std::optional<FakeReply> patientConsultationDocuments(LocalPlatform& platform, LocalPlatform::Call& call);
// The fixture patient's own seeded consultations as her page lists them (a medicine delivery
// paid during this run included); empty for any other account.
std::vector<Json> seededPatientConsultations(LocalPlatform& platform, const LocalPlatform::Account& account);
