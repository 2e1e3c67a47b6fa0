// Scenes of the clinic side: the home dashboard for each kind of clinic user, the first-clinic
// setup form, and a placeholder home.

#include "core/widgets/progress_button.h"
#include "features/clinics/presentation/clinic_provider.h"
#include "features/clinics/presentation/clinic_setup_screen.h"
#include "features/home/presentation/home_dashboard.h"
#include "features/patient_portal/premium_patient_portal.h"
#include "scenes.h"
#include "support/async_test.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

Json sunrise() {
    return {{"id", "c1"}, {"name", "Sunrise Homoeopathy Clinic"}, {"address", "12 MG Road"}, {"city", "Hyderabad"},
            {"clinic_type", "multi_doctor"}};
}

void clinicUser(TestServices& env, const char* roles, bool setupRequired = false) {
    env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({sunrise()})));
    env.server.on("GET", QStringLiteral("/online/doctor/me"), FakeReply::json({{"first_time_setup_required", setupRequired}}));
    env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::json({{"detail", "No logo"}}, 404));
    env.signInAs({{"id", "u1"},
                  {"full_name", "Ananya Sharma"},
                  {"email", "ananya@sunrise.in"},
                  {"system_role", "clinic_user"},
                  {"doctor_stream", "homeopathy"},
                  {"clinic_roles", {{"c1", roles}}}});
    runTask(env.services().get<ClinicProvider>().loadClinics());
}

void newClinicUser(TestServices& env) {
    env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array()));
    env.signInAs({{"id", "u2"}, {"full_name", "Ravi Kumar"}, {"system_role", "clinic_user"}});
    runTask(env.services().get<ClinicProvider>().loadClinics());
}

}  // namespace

VELMORA_SCENE(.name = "clinic_dashboard_owner",
              .description = "Clinic home dashboard of an owner who is also a doctor",
              .prepare = [](TestServices& env) { clinicUser(env, "owner,doctor"); },
              .build = [](TestServices& env) -> QWidget* { return new HomeDashboard(env.services()); });

VELMORA_SCENE(.name = "clinic_dashboard_receptionist",
              .description = "Clinic home dashboard of a receptionist",
              .prepare = [](TestServices& env) { clinicUser(env, "receptionist"); },
              .build = [](TestServices& env) -> QWidget* { return new HomeDashboard(env.services()); });

VELMORA_SCENE(.name = "clinic_dashboard_setup_banner",
              .description = "Clinic home dashboard of a doctor whose online profile awaits its first setting",
              .prepare = [](TestServices& env) { clinicUser(env, "doctor", true); },
              .build = [](TestServices& env) -> QWidget* { return new HomeDashboard(env.services()); });

VELMORA_SCENE(.name = "clinic_setup",
              .description = "First-clinic setup form of a clinic user without a clinic",
              .prepare = [](TestServices& env) { newClinicUser(env); },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); });

VELMORA_SCENE(.name = "clinic_setup_errors",
              .description = "First-clinic setup form after pressing Create clinic with gaps in it",
              .prepare = [](TestServices& env) { newClinicUser(env); },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QLineEdit*>(QStringLiteral("clinicName"))->setText(QStringLiteral("Sunrise Clinic"));
                      screen->findChild<QLineEdit*>(QStringLiteral("clinicEmail"))->setText(QStringLiteral("desk.sunrise.in"));
                      screen->findChild<QLineEdit*>(QStringLiteral("clinicPhone"))->setText(QStringLiteral("98765"));
                      screen->findChild<ProgressButton*>(QStringLiteral("createClinicButton"))->click();
                  });

VELMORA_SCENE(.name = "clinic_setup_refused",
              .description = "First-clinic setup form after the server refused the new clinic",
              .prepare =
                  [](TestServices& env) {
                      newClinicUser(env);
                      env.server.on("POST", QStringLiteral("/clinics"),
                                    FakeReply::json({{"detail", "A clinic with this email already exists."}}, 400));
                  },
              .build = [](TestServices& env) -> QWidget* { return new ClinicSetupScreen(env.services()); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      const auto set = [screen](const char* name, const char* text) {
                          screen->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
                      };
                      set("clinicName", "Sunrise Homoeopathy Clinic");
                      set("clinicEmail", "desk@sunrise.in");
                      set("clinicPhone", "9876543210");
                      screen->findChild<QPlainTextEdit*>(QStringLiteral("clinicAddress"))
                          ->setPlainText(QStringLiteral("12 MG Road, Banjara Hills"));
                      set("clinicCity", "Hyderabad");
                      set("clinicPinCode", "500034");
                      screen->findChild<ProgressButton*>(QStringLiteral("createClinicButton"))->click();
                  },
              .settleMs = 600);

VELMORA_SCENE(.name = "placeholder_patient_portal",
              .description = "A home screen whose workspace is not open yet",
              .prepare = [](TestServices& env) { env.signInAs({{"id", "u3"}, {"system_role", "patient"}}); },
              .build = [](TestServices& env) -> QWidget* { return new PremiumPatientPortal(env.services()); });
