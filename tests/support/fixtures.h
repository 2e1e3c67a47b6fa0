#pragma once

// The fixture world: one set of records that the screenshot scenes show and the local platform
// (tools/local_platform) serves, so a screen looks the same in a screenshot and in a live run.
// Features add the records their screens need here and use them from both places.

#include "core/json/json_util.h"

#include <QDate>
#include <QString>

#include <vector>

namespace fixtures {

// Every fixture account signs in with this password and this e-mailed code.
QString password();
QString loginCode();

// The clinic of the owner and the receptionist.
Json sunriseClinic();

// Users as "/auth/me" returns them.
Json clinicOwner();   // owner and doctor of the Sunrise clinic
Json receptionist();  // receptionist of the Sunrise clinic, with a staff id
Json patient();
Json student();
Json ayurvedaStudent();
Json allopathyStudent();
Json doctorWithoutClinic();  // a clinic user who has not set up a clinic yet

// The Sunrise clinic's administration: its full profile document, working timings, support
// tickets, follow-up reminders and a sales report (the owner's settings, staff, follow-up and
// report pages).
Json sunriseProfile();
Json sunriseWorkingHours();
Json sunriseSupportTickets();
Json sunriseFollowUps();
// The report of a period ("daily", "weekly", "monthly") around a reference day, with its
// transactions when detailed.
Json sunriseSalesReport(const QString& period, const QDate& refDate, bool detailed);
// A doctor of the Sunrise clinic as its staff list shows him (not a fixture account).
Json clinicDoctor();
// The Sunrise clinic's patients as the appointment patient search returns them.
Json clinicPatients();
// A day of the Sunrise clinic's in-person appointments in several statuses (and one online
// consultation, which the desk leaves out), dated `day`.
Json clinicAppointments(const QDate& day);
// The clinic's working hours as the booked-slots reply carries them.
Json clinicWorkingHours();
// A case of the clinic, as "/clinics/{clinicId}/cases/{caseId}" returns it.
Json clinicCase(const QString& caseId);

// A fixture account: the user and the portal ("patient", "doctor", "student") it signs in through.
struct Account {
    QString title;  // what the account is for, shown by the local platform
    QString portal;
    Json user;
};
// Every account of the fixture world, in the order the local platform lists them.
std::vector<Account> accounts();

}  // namespace fixtures
