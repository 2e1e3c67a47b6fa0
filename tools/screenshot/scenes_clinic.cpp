// Scenes of the clinic side: the home dashboard for each kind of clinic user, the first-clinic
// setup form, and a placeholder home.

#include "core/widgets/progress_button.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/clinics/presentation/clinic_setup_screen.h"
#include "features/home/presentation/home_dashboard.h"
#include "scenes.h"
#include "support/async_test.h"
#include "support/fixtures.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Signs in a clinic user of the Sunrise clinic and loads the clinic list.
void clinicUser(TestServices& env, const Json& user, bool setupRequired = false) {
    // One clinic, c1, makes up the whole list, and the user passed in must have a role there.
    // setupRequired goes straight into the online profile's reply and decides whether the setup
    // banner has a reason to appear.
    const Json clinic = fixtures::sunriseClinic();
    env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({clinic})));
    env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", setupRequired}}));
    // A 404 stands for a clinic that has no logo, so the dashboard is drawn without one.
    env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::json({{"detail", "No logo"}}, 404));
    env.signInAs(user);
    // Run after the sign-in, so the request belongs to that user, and still within prepare, so the
    // list is known before build makes the screen.
    runTask(env.services().get<ClinicProvider>().loadClinics());
}

// The counterpart of clinicUser for someone with no clinic: the list loads successfully but is
// empty, which is the state the setup form is meant for.
void newClinicUser(TestServices& env) {
    env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array()));
    env.signInAs(fixtures::doctorWithoutClinic());
    runTask(env.services().get<ClinicProvider>().loadClinics());
}

Json doctorOnly() {
    Json user = fixtures::clinicOwner();
    // Replaces the whole role map, so the owner's other roles in c1 are gone and doctor alone
    // remains. The change is made on a copy made for this scene.
    user["clinic_roles"] = {{"c1", "doctor"}};
    return user;
}

}  // namespace

VELMORA_SCENE(.name = "clinic_dashboard_owner",
              .description = "Clinic home dashboard of an owner who is also a doctor",
              .prepare = [](TestServices& env) { clinicUser(env, fixtures::clinicOwner()); },
              .build = [](TestServices& env) -> QWidget* { return new HomeDashboard(env.services()); });

// Same clinic and replies as for the owner; only the signed-in user differs, so any difference in
// the dashboard comes from the role.
VELMORA_SCENE(.name = "clinic_dashboard_receptionist",
              .description = "Clinic home dashboard of a receptionist",
              .prepare = [](TestServices& env) { clinicUser(env, fixtures::receptionist()); },
              .build = [](TestServices& env) -> QWidget* { return new HomeDashboard(env.services()); });

// Needs both parts: a user who is only a doctor, and true for setupRequired, which the other
// dashboard scenes leave at false.
VELMORA_SCENE(.name = "clinic_dashboard_setup_banner",
              .description = "Clinic home dashboard of a doctor whose online profile awaits its first setting",
              .prepare = [](TestServices& env) { clinicUser(env, doctorOnly(), true); },
              .build = [](TestServices& env) -> QWidget* { return new HomeDashboard(env.services()); });

VELMORA_SCENE(.name = "clinic_setup",
              .description = "First-clinic setup form of a clinic user without a clinic",
              .prepare = [](TestServices& env) { newClinicUser(env); },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); });

VELMORA_SCENE(.name = "clinic_setup_list_failed",
              .description = "First-clinic setup after the clinic list could not be loaded: the reason, Try Again and Sign out",
              .prepare =
                  [](TestServices& env) {
                      // Scripted here and not through newClinicUser, because an empty list and a
                      // failed one are different states: the first invites a new clinic, the
                      // second has to offer another try.
                      env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json({{"detail", "Clinic service down"}}, 503));
                      env.signInAs(fixtures::clinicOwner());
                      // The load is made to fail before the screen is built, so the screen opens
                      // with the reason already known.
                      runTask(env.services().get<ClinicProvider>().loadClinics());
                  },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); });

VELMORA_SCENE(.name = "clinic_setup_errors",
              .description = "First-clinic setup form after pressing Create clinic with gaps in it",
              .prepare = [](TestServices& env) { newClinicUser(env); },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QLineEdit*>(QStringLiteral("clinicName"))->setText(QStringLiteral("Sunrise Clinic"));
                      // An address without an @ sign; the phone below has five digits, and the
                      // postal address, city and PIN code stay empty. One press so brings out
                      // several messages together.
                      screen->findChild<QLineEdit*>(QStringLiteral("clinicEmail"))->setText(QStringLiteral("desk.sunrise.in"));
                      screen->findChild<QLineEdit*>(QStringLiteral("clinicPhone"))->setText(QStringLiteral("98765"));
                      // newClinicUser scripts no reply for POST /clinics, so the scene counts on
                      // the form to hold back an incomplete entry.
                      screen->findChild<ProgressButton*>(QStringLiteral("createClinicButton"))->click();
                  });

VELMORA_SCENE(.name = "clinic_setup_refused",
              .description = "First-clinic setup form after the server refused the new clinic",
              .prepare =
                  [](TestServices& env) {
                      newClinicUser(env);
                      // The refusal comes from the server, with a detail text for the form to
                      // show, unlike the gaps in clinic_setup_errors.
                      env.server.on("POST", QStringLiteral("/clinics"),
                                    FakeReply::json({{"detail", "A clinic with this email already exists."}}, 400));
                  },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Fills one single-line field by objectName. The field must exist, as the
                      // result is used unchecked.
                      const auto set = [screen](const char* name, const char* text) {
                          screen->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
                      };
                      set("clinicName", "Sunrise Homoeopathy Clinic");
                      set("clinicEmail", "desk@sunrise.in");
                      set("clinicPhone", "9876543210");
                      // The address is a QPlainTextEdit, which the helper above cannot find
                      // because it looks for QLineEdit only.
                      screen->findChild<QPlainTextEdit*>(QStringLiteral("clinicAddress"))
                          ->setPlainText(QStringLiteral("12 MG Road, Banjara Hills"));
                      set("clinicCity", "Hyderabad");
                      set("clinicPinCode", "500034");
                      // Pressed last, with every field above filled in, so that the form sends the
                      // request and meets the scripted 400.
                      screen->findChild<ProgressButton*>(QStringLiteral("createClinicButton"))->click();
                  },
              .settleMs = 600);
