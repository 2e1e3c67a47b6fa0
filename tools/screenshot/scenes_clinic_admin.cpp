// Scenes of the clinic owner's administration: the owner settings with each tab, the clinic
// details form, the logo crop, staff accounts, follow-up reminders and the sales report.

#include "core/widgets/image_crop_view.h"
#include "core/widgets/image_cropper_dialog.h"
#include "features/followups/presentation/follow_ups_screen.h"
#include "features/reports/presentation/reports_screen.h"
#include "features/settings/presentation/clinic_profile_screen.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/staff/presentation/staff_screen.h"
#include "dialog_stage.h"
#include "scenes.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The id handed to the clinic screens and to the add-staff dialog. The scripted routes below spell
// out "/clinics/c1/..." by hand, so a new value here needs the same change in those strings.
const QString kClinic = QStringLiteral("c1");

// A stand-in clinic logo: a sun over a wave with the clinic's initials.
QByteArray logoPng(int w = 600, int h = 400) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The gradient runs over the full image height, not over the sun's own box. At 600 by 400 the
    // sun spans y 72 to 264, so it shows the middle of the colour range and not its two ends.
    QLinearGradient sun(0, 0, 0, h);
    sun.setColorAt(0, QColor(0xFFF9A825));
    sun.setColorAt(1, QColor(0xFFEF6C00));
    p.setBrush(sun);
    // Positions are fractions of w and h, so both sizes used here give the same picture. Both
    // radii come from h, which keeps the sun round: at 600 by 400 the centre is (300, 168) and the
    // radius 96.
    p.drawEllipse(QPointF(w * 0.5, h * 0.42), h * 0.24, h * 0.24);
    p.setBrush(QColor(0xFF00796B));
    // Drawn after the sun so that it covers the sun's lower rim. The two lineTo calls run down the
    // right side and along the bottom; filling closes the last edge by itself.
    QPainterPath wave;
    wave.moveTo(0, h * 0.62);
    wave.cubicTo(w * 0.3, h * 0.5, w * 0.6, h * 0.76, w, h * 0.6);
    wave.lineTo(w, h);
    wave.lineTo(0, h);
    p.drawPath(wave);
    QFont font(QStringLiteral("Sans"));
    // A pixel size keeps the lettering in proportion whatever the screen's DPI. The division is a
    // whole-number one: a height of 400 gives 57, and 600 gives 85.
    font.setPixelSize(h / 7);
    font.setBold(true);
    p.setFont(font);
    // The shapes were drawn without an outline, but text is drawn with the pen, so it has to be
    // set again or the name would not appear.
    p.setPen(Qt::white);
    p.drawText(QRectF(0, h * 0.72, w, h * 0.25), Qt::AlignCenter, QStringLiteral("SUNRISE"));
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded PNG is there to return once save has
    // run.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Signs in without scripting a reply. It serves directly as the prepare step of the add-staff
// scene, and the other owner set-ups call it after registering their routes.
void owner(TestServices& env) { env.signInAs(fixtures::clinicOwner()); }

// The owner signed in, with one GET of the clinic answered by body().
std::function<void(TestServices&)> ownerWith(QString path, Json (*body)()) {
    // The path is captured by value because the returned function outlives this call. body() runs
    // when the scene is prepared, not when it is registered, so the fixture is built afresh for
    // each preparation.
    return [path, body](TestServices& env) {
        env.server.on("GET", path, FakeReply::json(body()));
        owner(env);
    };
}

// The owner signed in, with one GET of the clinic refused as busy for `detail`.
std::function<void(TestServices&)> ownerFailing(QString path, const char* detail) {
    // Only the pointer to detail is captured, not its text, so callers must pass a string that
    // outlives the returned function; the scenes below pass literals.
    return [path, detail](TestServices& env) {
        env.server.on("GET", path, FakeReply::json({{"detail", detail}}, 503));
        owner(env);
    };
}

// A screen of the Sunrise clinic.
template <typename Screen>
QWidget* clinicScreen(TestServices& env) {
    // Fits a screen whose constructor takes the services and a clinic id. Each instantiation is a
    // plain function with the signature that .build expects, so the scenes need no lambda of their
    // own.
    return new Screen(env.services(), kClinic);
}

// ownerWith takes a function without parameters, so this wrapper fixes the report's arguments. The
// literal date keeps the report independent of the day the tool runs.
Json dailySales() { return fixtures::sunriseSalesReport(QStringLiteral("daily"), QDate(2026, 12, 17), true); }

// Shared by the four settings scenes. It scripts the replies for the clinic tab and the support
// tab together, so a scene can switch tabs without further set-up.
void settingsServer(TestServices& env) {
    Json profile = fixtures::sunriseProfile();
    // This must stay the same path as the logo route registered below, which answers with image
    // bytes instead of JSON.
    profile["logo_url"] = "/clinics/c1/profile/logo";
    env.server.on("GET", QStringLiteral("/clinics/c1/profile"), FakeReply::json(profile));
    env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::raw(200, logoPng(), "image/png"));
    env.server.on("GET", QStringLiteral("/clinics/c1/profile/working-hours"), FakeReply::json(fixtures::sunriseWorkingHours()));
    env.server.on("GET", QStringLiteral("/clinics/c1/support/tickets"), FakeReply::json(fixtures::sunriseSupportTickets()));
    owner(env);
}

// Three rows are derived from the user fixtures, so names and ids agree with the accounts used for
// signing in. The fourth is written by hand.
Json staffRows() {
    auto row = [](const Json& user, const char* role) {
        Json r = {{"id", user["id"]}, {"full_name", user["full_name"]}, {"role", role}, {"is_active", true},
                  {"phone_number", user["phone_number"]}};
        // A user without a staff id gets a row that lacks the key altogether, rather than one
        // holding null.
        if (user.contains("staff_id")) r["staff_id"] = user["staff_id"];
        return r;
    };
    // The role field can carry several roles joined by a comma. This is the one row that also has
    // a role_description.
    Json owner = row(fixtures::clinicOwner(), "owner,doctor");
    owner["role_description"] = "Owner & Doctor";
    Json rows = Json::array({owner, row(fixtures::clinicDoctor(), "doctor"), row(fixtures::receptionist(), "receptionist")});
    // The deactivated account. Unlike the rows above it has no phone_number key, so the list is
    // also shown with that field absent.
    rows.push_back({{"id", "u9"}, {"staff_id", "SUN-M03"}, {"full_name", "Joseph Mathew"}, {"role", "medical_staff"},
                    {"is_active", false}});
    return rows;
}

// The logo crop as it floats over a dimmed window.
class LogoCropStage : public DialogStage {
public:
    // The stage takes its size from the dialog's own maximum, so the two stay in step if those
    // limits change.
    LogoCropStage() : DialogStage({ImageCropperDialog::kMaxWidth, ImageCropperDialog::kMaxHeight}) {
        ImageCropperDialog::Labels labels;
        labels.accept = QStringLiteral("Use This Crop");
        labels.busy = QStringLiteral("Cropping…");
        labels.cropIcon = true;
        labels.failurePrefix = QStringLiteral("Could not crop logo: ");
        // The labels are filled in before this call because they are passed to the constructor.
        // The 900 by 600 logo has the same 3:2 shape as the default one, with more pixels to crop
        // from.
        dialog = new ImageCropperDialog(logoPng(900, 600), QStringLiteral("Crop clinic logo"), this, labels);
        place(dialog);
    }
    ImageCropperDialog* dialog;
};

// The add-staff dialog as it floats over a dimmed window, with a refused password.
class AddStaffStage : public DialogStage {
public:
    // The stage opens the dialog with nothing typed; the refused password comes from the interact
    // step of the staff_add scene. The repository is initialised before the body runs, so it is
    // ready to be handed to the dialog.
    explicit AddStaffStage(TestServices& env) : DialogStage({460, 700}), repository(env.api()) {
        dialog = new AddStaffDialog(repository, kClinic, this);
        place(dialog);
    }
    StaffRepository repository;
    AddStaffDialog* dialog;
};

}  // namespace

VELMORA_SCENE(.name = "owner_settings_clinic",
              .description = "Owner settings, clinic tab: logo, UPI and working timings",
              .prepare = settingsServer,
              .build = clinicScreen<SettingsScreen>);

VELMORA_SCENE(.name = "owner_settings_timings",
              .description = "Owner settings, clinic tab scrolled to the working timings",
              .prepare = settingsServer,
              .build = clinicScreen<SettingsScreen>,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // Both object names must match those set in the settings screen. Aiming at
                      // the save button brings the timings into view, and the last two arguments
                      // keep a margin of 0 pixels sideways and 24 above and below.
                      auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("clinicTab"));
                      scroll->ensureWidgetVisible(screen->findChild<QWidget*>(QStringLiteral("saveTimings")), 0, 24);
                  });

VELMORA_SCENE(.name = "owner_settings_support",
              .description = "Owner settings, support tab with recent tickets",
              .prepare = settingsServer,
              .build = clinicScreen<SettingsScreen>,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QTabBar*>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
                      // Runs the event loop for 100 ms so that the tab change and pending replies
                      // are handled before the scene is taken.
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "owner_settings_support_tickets",
              .description = "Owner settings, support tab scrolled to the ticket list",
              .prepare = settingsServer,
              .build = clinicScreen<SettingsScreen>,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QTabBar*>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
                      // The wait has to come before the scrolling: the list's position is settled
                      // only once the tab has been shown and laid out.
                      QTest::qWait(100);
                      auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("supportTab"));
                      scroll->ensureWidgetVisible(screen->findChild<QWidget*>(QStringLiteral("ticketList")), 0, 24);
                  });

// Needs neither a sign-in nor a scripted route, because the stage gives the dialog its picture
// directly from logoPng.
VELMORA_SCENE(.name = "clinic_logo_crop",
              .description = "The clinic logo crop dialog",
              .prepare = [](TestServices&) {},
              .build = [](TestServices&) -> QWidget* { return new LogoCropStage(); });

// Uses the profile fixture as it stands, without the logo_url that settingsServer sets.
VELMORA_SCENE(.name = "clinic_details",
              .description = "Clinic details form of the Sunrise clinic",
              .prepare = ownerWith(QStringLiteral("/clinics/c1/profile"), fixtures::sunriseProfile),
              .build = clinicScreen<ClinicProfileScreen>);

VELMORA_SCENE(.name = "staff_list",
              .description = "Staff management with the owner, a doctor, the receptionist and a deactivated account",
              .prepare = ownerWith(QStringLiteral("/clinics/c1/staff"), staffRows),
              .build = clinicScreen<StaffScreen>);

VELMORA_SCENE(.name = "staff_add",
              .description = "The add-staff dialog after a too short password",
              .prepare = owner,
              .build = [](TestServices& env) -> QWidget* { return new AddStaffStage(env); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      screen->findChild<QLineEdit*>(QStringLiteral("staffName"))->setText(QStringLiteral("Kiran Das"));
                      screen->findChild<QLineEdit*>(QStringLiteral("staffEmail"))->setText(QStringLiteral("kiran@sunrise.in"));
                      // Five characters, the too short password that the scene is about. No reply
                      // for creating an account is scripted, so the scene relies on the dialog
                      // stopping here.
                      screen->findChild<QLineEdit*>(QStringLiteral("staffPassword"))->setText(QStringLiteral("kiran"));
                      screen->findChild<QPushButton*>(QStringLiteral("createAccount"))->click();
                      QTest::qWait(100);
                  });

VELMORA_SCENE(.name = "follow_ups",
              .description = "Follow-up reminders of the Sunrise clinic",
              .prepare = ownerWith(QStringLiteral("/clinics/c1/followups/all"), fixtures::sunriseFollowUps),
              .build = clinicScreen<FollowUpsScreen>);

VELMORA_SCENE(.name = "sales_report",
              .description = "Daily sales report with its transactions",
              .prepare = ownerWith(QStringLiteral("/clinics/c1/reports/sales"), dailySales),
              .build = clinicScreen<ReportsScreen>);

VELMORA_SCENE(.name = "sales_report_transactions",
              .description = "Daily sales report scrolled to its transactions",
              .prepare = ownerWith(QStringLiteral("/clinics/c1/reports/sales"), dailySales),
              .build = clinicScreen<ReportsScreen>,
              .interact =
                  [](QWidget* screen, TestServices&) {
                      auto* list = screen->findChild<QWidget*>(QStringLiteral("transactionList"));
                      // Scroll areas can be nested, so each one that contains the list is scrolled
                      // and the others stay where they are. With no list found, isAncestorOf is
                      // false throughout and nothing moves.
                      for (QScrollArea* scroll : screen->findChildren<QScrollArea*>()) {
                          if (scroll->isAncestorOf(list)) scroll->ensureWidgetVisible(list, 0, 24);
                      }
                  });

// The three failure scenes use the same routes as their successful counterparts, with a 503 and a
// detail text in place of the data.
VELMORA_SCENE(.name = "staff_failed_load", .description = "Staff management whose list could not be loaded, with \"Try Again\"",
              .prepare = ownerFailing(QStringLiteral("/clinics/c1/staff"), "Database busy"),
              .build = clinicScreen<StaffScreen>);

VELMORA_SCENE(.name = "clinic_details_failed_load", .description = "Clinic details that could not be loaded, with \"Try Again\"",
              .prepare = ownerFailing(QStringLiteral("/clinics/c1/profile"), "Clinic busy"),
              .build = clinicScreen<ClinicProfileScreen>);

VELMORA_SCENE(.name = "sales_report_failed_load", .description = "A sales report that could not be loaded, with \"Try Again\"",
              .prepare = ownerFailing(QStringLiteral("/clinics/c1/reports/sales"), "Reports are being rebuilt"),
              .build = clinicScreen<ReportsScreen>);
