// Scenes of the clinic owner's online doctor profiles: the cards (with a photo, round the clock,
// an overnight window and an offline doctor), and the profile form creating and editing.

#include "core/app/async.h"
#include "features/online_doctors/doctor_profiles_screen.h"
#include "features/online_doctors/presentation/doctor_profile_form_dialog.h"
#include "scenes.h"
#include "support/clinic_fixtures.h"
#include "support/doctor_booking_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Sets up the pictures of a clinic owner's doctor profiles and of the form that creates or edits
// one. owner() serves the profile list, the staff and one photo from the test server, and screen()
// builds the real page on them. openCreate() then works the form as a user would, through the add
// button and the fields, while openEdit() calls the screen's showForm() with a profile taken from
// the same list. Both steps wait between actions, since replies and dialogs only advance while the
// event loop runs.
Json profiles(const QString& base) {
    // The delimiter "json" is needed: the first qualification ends in a bracket followed by a
    // quote, which would close a plain raw string early. The profiles cover the cases of the
    // cards: p1 has a fee with a fraction and a window from 22:00 to 06:00 that crosses midnight,
    // p2 is open from 00:00 to 24:00, and p3 has an empty name, no online_enabled and a start of
    // "late" that is no time at all.
    Json list = Json::parse(R"json([
      {"id":"p1","user_id":"u1","name":"Dr. Anil Rao","qualification":"BHMS, MD (Hom)","experience_years":14,
       "consultation_fee":499.9,"medical_system":"homeopathy","languages":"English, Hindi, Telugu","specializations":"Skin, allergies",
       "available_timings":{"slots":[{"start":"09:00","end":"13:00"},{"start":"17:30","end":"21:00"},{"start":"22:00","end":"06:00"}],"slot_duration_minutes":30},
       "online_enabled":true},
      {"id":"p2","user_id":"u2","name":"Meera Iyer","qualification":"MBBS","experience_years":6,"consultation_fee":350,
       "medical_system":"allopathy","medical_registration_number":"TSMC-44821","languages":"English, Tamil",
       "available_timings":{"slots":[{"start":"00:00","end":"24:00"}]},"online_enabled":true},
      {"id":"p3","user_id":"u3","name":"","qualification":"BAMS","consultation_fee":250,"languages":"Hindi",
       "available_timings":{"slots":[{"start":"10:00","end":"12:00"},{"start":"late","end":"14:00"}]}}
    ])json");
    // The photo address is absolute and needs the server's base, which is known only at run time,
    // so it is added after parsing. Its path must stay equal to the photo route in owner(). The
    // other two profiles have no photo_url.
    list[0]["photo_url"] = json::toStd(base + QStringLiteral("/photos/anil.png"));
    return list;
}

Json staff() {
    // The ids u1 to u3 match the user_id of the three profiles; u4 is the one doctor without a
    // profile.
    return Json::parse(R"([{"id":"u1","full_name":"Anil Rao","staff_id":"SUN-D01","role":"owner,doctor"},
        {"id":"u2","full_name":"Meera Iyer","staff_id":"SUN-D02","role":"doctor"},
        {"id":"u3","full_name":"Kavya Menon","staff_id":"SUN-D03","role":"doctor"},
        {"id":"u4","full_name":"Imran Sheikh","staff_id":"SUN-D04","role":"doctor"}])");
}

void owner(TestServices& env) {
    ClinicFixtures::script(env.server);
    ClinicFixtures::signIn(env, "owner,doctor");
    // The list is built with this server's own base address, so the photo request comes back to
    // the route registered below.
    env.server.on("GET", QStringLiteral("/online/clinics/c1/doctors"), FakeReply::json(profiles(env.server.baseUrl())));
    env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(staff()));
    env.server.on("GET", QStringLiteral("/photos/anil.png"), FakeReply::raw(200, fixtures::doctorPhotoPng(QStringLiteral("p1")), "image/png"));
}

QWidget* screen(TestServices& env) { return new DoctorProfilesScreen(env.services(), QStringLiteral("c1")); }

void openCreate(QWidget* w, TestServices&) {
    // The step relies on w being the page made by screen(), since the cast result is used
    // directly.
    auto* s = qobject_cast<DoctorProfilesScreen*>(w);
    // Lets the page load its profiles and staff before the form is opened.
    QTest::qWait(300);
    s->addButton()->click();
    QTest::qWait(300);
    auto* d = w->findChild<DoctorProfileFormDialog*>();
    // Without a form there is nothing to fill in, and the scene falls back to the plain page.
    if (!d) return;
    auto* staffBox = d->findChild<QComboBox*>(QStringLiteral("staffDoctor"));
    // Picks by position, so the doctor chosen depends on the order in which the form lists the
    // staff.
    staffBox->setCurrentIndex(1);
    // The second stream is the allopathic one that the scene describes.
    d->findChild<QComboBox*>(QStringLiteral("doctorStream"))->setCurrentIndex(1);
    d->findChild<QLineEdit*>(QStringLiteral("qualification"))->setText(QStringLiteral("MBBS, MD"));
    d->findChild<QLineEdit*>(QStringLiteral("fee"))->setText(QStringLiteral("400"));
    // The preset is clicked instead of typing times, so the windows are filled by the form's own
    // code.
    d->findChild<QPushButton*>(QStringLiteral("preset3"))->click();
    // The preset changes the form's content; the pause lets the layout catch up, so that the
    // maximum read below is the new one.
    QTest::qWait(100);
    // The windows in view.
    if (auto* scroll = d->findChild<QScrollArea*>(QStringLiteral("formScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

void openEdit(QWidget* w, TestServices& env) {
    auto* s = qobject_cast<DoctorProfilesScreen*>(w);
    QTest::qWait(300);
    // Index 1 is the round-the-clock profile p2, so reordering profiles() would open another
    // doctor here.
    fireAndForget(s->showForm(profiles(env.server.baseUrl())[1]));
    QTest::qWait(300);
}

}  // namespace

// A null interact means that no step is taken; the longer settling time leaves room for the photo
// to be fetched after the list.
VELMORA_SCENE(.name = "doctor_profiles",
              .description = "Doctor profiles: cards with a photo, windows, round the clock and an offline doctor",
              .prepare = owner,
              .build = screen,
              .interact = nullptr,
              .settleMs = 900);

VELMORA_SCENE(.name = "doctor_profile_create",
              .description = "Doctor profiles: the form creating an allopathic doctor's profile with a night shift",
              .prepare = owner,
              .build = screen,
              .interact = openCreate,
              .settleMs = 700);

VELMORA_SCENE(.name = "doctor_profile_edit",
              .description = "Doctor profiles: the form editing a round-the-clock profile",
              .prepare = owner,
              .build = screen,
              .interact = openEdit,
              .settleMs = 700);
