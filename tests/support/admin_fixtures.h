#pragma once

// The platform console's world: the administrators, applications with documents, the directory,
// two clinics with their patients, support tickets in every state and the system statistics.
// The local platform serves them and the screenshot scenes show them.

#include "core/json/json_util.h"

#include <QByteArray>
#include <QString>

namespace AdminFixtures {

// Users as "/auth/me" returns them; both sign in through the clinic-staff sign-in.
Json platformAdmin();
Json storeAdmin();

// GET "/platform-admin/verifications": a doctor's and a student's application.
Json applications();
// The documents of an application (name, download_path, extension).
Json documents(const QString& applicationId);
// The bytes of a document (a small PDF).
QByteArray documentBytes();
// GET "/platform-admin/doctors": doctors with and without bank details, a student.
Json accounts();
// GET "/platform-admin/clinics" and the details of each.
Json clinics();
Json clinicDetails(const QString& clinicId);
// GET "/platform-admin/support/tickets": one ticket in each state, with comments and an attachment.
Json tickets();
Json systemStats();

// The medicine store: products (with photos, featured, inactive) and orders (paid in several
// states, payment failed, payment pending).
Json products();
Json orders();

// "Store & Delivery": the delivery settings, and coupons: "VL199", a flat one with a usage limit,
// an inactive one without a limit.
Json storeSettings();
Json coupons();
// GET "/platform-admin/clinical/complaints": the master complaints, with an entry without a
// category and one without a label.
Json complaints();
// A rubric search's reply, as GET "/platform-admin/clinical/rubrics" gives it.
Json rubricResults();

}  // namespace AdminFixtures
