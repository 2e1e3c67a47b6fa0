// Scenes of the online doctor's dashboard: each of its five tabs and the availability and payout
// forms.

#include "dialog_stage.h"
#include "features/online_doctors/online_medical_doctor_dashboard.h"
#include "features/online_doctors/presentation/doctor_dashboard_forms.h"
#include "scenes.h"
#include "support/clinic_fixtures.h"

#include <QTabWidget>

namespace {

// Sets up the pictures of an online doctor's own dashboard, with hand-written JSON standing in for
// the server's data. portal() signs the doctor in and serves the profile, today's consultations
// and the history; dashboard() builds the real screen on these replies, and showTab() turns it to
// one tab by index. The two forms skip the dashboard: AvailabilityStage and PayoutStage place a
// dialog on a stage of fixed size and fill it straight from portalProfile(). A change to that
// profile therefore shows in the tabs and in both forms.
Json portalProfile() {
    return {{"id", "p-online-1"}, {"clinic_id", "c1"}, {"name", "Dr. Nisha Verma"}, {"medical_system", "allopathy"},
            {"verification_status", "approved"}, {"qualification", "MBBS, MD (General Medicine)"},
            {"medical_registration_number", "TSMC-45120"}, {"registration_council", "Telangana State Medical Council"},
            {"registration_state", "Telangana"}, {"consultation_fee", 600}, {"specializations", "General medicine, Diabetes"},
            {"conditions", "Diabetes, Hypertension, Thyroid"}, {"languages", "English, Hindi, Telugu"}, {"online_enabled", true},
            {"offer_status", "pending"}, {"offer_token", "offer-1"},
            {"available_timings", {{"slots", Json::array({Json{{"start", "09:30"}, {"end", "12:30"}},
                                                          Json{{"start", "06:00 PM"}, {"end", "08:30 PM"}}})},
                                   {"slot_duration_minutes", 30}}},
            {"bank_account_number", "50100234567812"}, {"bank_account_holder_name", "Nisha Verma"},
            {"bank_ifsc_code", "HDFC0001234"}, {"bank_upi_id", "nisha@okhdfc"}};
}

Json today() {
    // Builds one consultation from the fields that differ between rows. The clinic, date and fee
    // are the same for each row, and the date is a literal that does not follow the test clock.
    auto e = [](const char* id, const char* name, const char* time, const char* status, bool paid, bool canJoin, bool started,
                bool canComplete) {
        // The paid flag becomes a word: true gives "paid" and false gives "pending". The three
        // remaining flags go out as booleans, independent of the status text, so a row must be
        // given a combination that makes sense.
        return Json{{"id", id}, {"clinic_id", "c1"}, {"patient_name", name}, {"date", "2026-12-19"}, {"time", time},
                    {"status", status}, {"payment_status", paid ? "paid" : "pending"}, {"consultation_fee", 600},
                    {"can_join", canJoin}, {"doctor_started", started}, {"can_complete", canComplete}};
    };
    // Each row shows another state: oa-1 is running and can be completed, oa-3 is paid and can be
    // joined, oa-4 is confirmed but cannot be joined yet, and oa-7 waits unpaid. oa-3 and oa-7
    // share the status "waiting", so only payment and can_join tell them apart.
    return Json::array({e("oa-1", "Meera Iyer", "10:30 AM", "in_progress", true, true, true, true),
                        e("oa-3", "Karan Mehta", "11:00 AM", "waiting", true, true, false, false),
                        e("oa-4", "Sana Khan", "06:30 PM", "confirmed", true, false, false, false),
                        e("oa-7", "Vikram Das", "07:00 PM", "waiting", false, false, false, false)});
}

Json history() {
    // The first entry has a prescription of two lines and a PDF path, while the second has neither
    // key, so the History tab is drawn both with and without a prescription.
    return Json::array({Json{{"patient_name", "Ravi Teja"}, {"date", "2026-12-18"}, {"time", "10:00 AM"},
                             {"prescription", "Tab. Paracetamol 500 mg after food, twice a day for 3 days.\nPlenty of fluids."},
                             {"prescription_pdf", "/online/appointments/oa-5/prescription/pdf"}},
                        Json{{"patient_name", "Lakshmi N."}, {"date", "2026-12-17"}, {"time", "07:30 PM"}}});
}

void portal(TestServices& env) {
    ClinicFixtures::script(env.server);
    ClinicFixtures::signIn(env, "doctor");
    // These three routes are registered before the dashboard is built, so its first requests
    // already find their answers.
    env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json(portalProfile()));
    env.server.on("GET", QStringLiteral("/online/doctor/today"), FakeReply::json(today()));
    env.server.on("GET", QStringLiteral("/online/doctor/history"), FakeReply::json(history()));
    env.services().get<TimerIntervals>().setScale(1000);  // no reloads while the picture is taken
}

QWidget* dashboard(TestServices& env) { return new OnlineMedicalDoctorDashboard(env.services()); }

void showTab(QWidget* screen, int index) {
    // Does nothing when the tab widget is not found, which leaves the dashboard on the tab it
    // opened with.
    if (auto* tabs = screen->findChild<QTabWidget*>(QStringLiteral("dashboardTabs"))) tabs->setCurrentIndex(index);
}

class AvailabilityStage : public DialogStage {
public:
    // The dialog does not get the raw profile but the ranges that currentRanges() reads from it,
    // so the form opens with the morning and evening hours already filled in.
    explicit AvailabilityStage(TestServices& env) : DialogStage(QSize(560, 620)) {
        place(new AvailabilityDialog(env.api(), doctor_dashboard::currentRanges(portalProfile()), this));
    }
};

class PayoutStage : public DialogStage {
public:
    // This form takes the whole profile, which carries the bank account, holder, IFSC and UPI
    // fields it edits. No dashboard is built behind it.
    explicit PayoutStage(TestServices& env) : DialogStage(QSize(520, 640)) { place(new PayoutDialog(env.api(), portalProfile(), this)); }
};

}  // namespace

// There is no interact step, because the dashboard opens on today's consultations.
VELMORA_SCENE(.name = "doctor_portal_today",
              .description = "Online doctor dashboard: today's consultations in several states, with the offer banner",
              .prepare = portal,
              .build = dashboard);

// The indexes passed to showTab() in this scene and the next three run from 1 to 4 in the order of
// the tabs; moving a tab in the dashboard means changing them here.
VELMORA_SCENE(.name = "doctor_portal_availability",
              .description = "Online doctor dashboard: the Availability tab",
              .prepare = portal,
              .build = dashboard,
              .interact = [](QWidget* s, TestServices&) { showTab(s, 1); });

VELMORA_SCENE(.name = "doctor_portal_history",
              .description = "Online doctor dashboard: the History tab",
              .prepare = portal,
              .build = dashboard,
              .interact = [](QWidget* s, TestServices&) { showTab(s, 2); });

VELMORA_SCENE(.name = "doctor_portal_profile",
              .description = "Online doctor dashboard: the Profile tab",
              .prepare = portal,
              .build = dashboard,
              .interact = [](QWidget* s, TestServices&) { showTab(s, 3); });

VELMORA_SCENE(.name = "doctor_portal_settings",
              .description = "Online doctor dashboard: the Settings tab",
              .prepare = portal,
              .build = dashboard,
              .interact = [](QWidget* s, TestServices&) { showTab(s, 4); });

// The lambda names QWidget* as its return type because the stage is a derived class and build
// functions hand back the base pointer. portal() still runs for its sign-in, although the form's
// values come from portalProfile().
VELMORA_SCENE(.name = "doctor_portal_availability_dialog",
              .description = "Online doctor dashboard: the Set availability form",
              .prepare = portal,
              .build = [](TestServices& env) -> QWidget* { return new AvailabilityStage(env); });

VELMORA_SCENE(.name = "doctor_portal_payout_dialog",
              .description = "Online doctor dashboard: the Bank & Payout Details form",
              .prepare = portal,
              .build = [](TestServices& env) -> QWidget* { return new PayoutStage(env); });
