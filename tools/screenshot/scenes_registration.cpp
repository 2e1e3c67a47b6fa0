// Scenes of the doctor, practice and student applications: each step of both wizards.

#include "core/widgets/message_bar.h"
#include "core/widgets/searchable_selection_dialog.h"
#include "features/onboarding/registration_lists.h"
#include "features/onboarding/clinic_registration_screen.h"
#include "features/student/student_registration_screen.h"
#include "scene_input.h"
#include "scenes.h"
#include "support/async_test.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

using SceneInput::child;
using SceneInput::press;
using SceneInput::type;

// Registers scenes of the doctor and student application wizards, and of the searchable selection
// dialog they rely on. This function starts signed out and scripts replies that accept the codes;
// the helpers below then advance a wizard in a fixed order: identity, codes sent, codes verified,
// details, documents, submit. Each scene stops at the step it wants to show. Uploads take their
// file from a queue on env.files filled just before the button is pressed, and quiet and scrollTo
// frame the picture at the end.
void codesAccepted(TestServices& env) {
    env.startSignedOut();
    env.server.on("POST", QStringLiteral("/auth/otp/send"), FakeReply::json(Json{{"message", nullptr}}));
    env.server.on("POST", QStringLiteral("/auth/otp/verify"), FakeReply::json(Json{{"verified", true}}));
    env.server.on("POST", QStringLiteral("/onboarding/clinic-registration"), FakeReply::json(Json{{"status", "pending"}}));
}

// Draws a head and shoulders on a 240 by 240 image and returns it as PNG data. The lower ellipse
// is centred at y 250 with a radius of 80, so it starts at y 170 and the image's edge cuts it off,
// which gives the shoulders.
QByteArray photoBytes() {
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(0xFF80CBC4));
    QPainter p(&image);
    p.setBrush(QColor(0xFF00695C));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(120, 96), 52, 52);
    p.drawEllipse(QPoint(120, 250), 100, 80);
    // Painting has to be finished before the image is read for saving.
    p.end();
    QByteArray out;
    // The buffer writes straight into out through the pointer. out is declared first and therefore
    // outlives it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named, because a buffer has no file extension to derive it from.
    image.save(&buffer, "PNG");
    return out;
}

// The flag picks the name and e-mail address, and only the student form gets a referral code.
// Phone and password are the same for both.
void fillIdentity(QWidget* screen, bool student) {
    type(screen, "fullNameField", student ? QStringLiteral("Riya Menon") : QStringLiteral("Arjun Rao"));
    type(screen, "phoneField", QStringLiteral("9876543210"));
    type(screen, "emailField", student ? QStringLiteral("riya.menon@college.edu.in") : QStringLiteral("dr.arjun@clinic.in"));
    type(screen, "passwordField", QStringLiteral("Secure#2026"));
    if (student) type(screen, "referralField", QStringLiteral("stu123456"));
}

// Expects the identity fields to be filled already. The wait covers the server's reply, after
// which the code fields can be used.
void sendCodes(QWidget* screen) {
    press(screen, "sendCodesButton");
    QTest::qWait(400);
}

// Runs after sendCodes. The digits do not matter to the outcome, since the scripted reply decides
// whether a code is accepted.
void verifyCodes(QWidget* screen) {
    type(screen, "emailCodeField", QStringLiteral("123456"));
    type(screen, "mobileCodeField", QStringLiteral("654321"));
    press(screen, "verifyCodesButton");
    QTest::qWait(500);
}

// Removes the message bar so that it does not cover the picture, and does nothing when none is
// showing. It belongs after the waits, as a reply that lands later could raise a new bar.
void quiet(QWidget* screen) {
    if (MessageBar* bar = MessageBar::current(screen)) bar->dismiss();
}

// Puts the named widget margin pixels below the top of the view. If the scroll area or the target
// is missing, the position stays as it was.
void scrollTo(QWidget* screen, const char* name, int margin = 16) {
    auto* scroll = child<QScrollArea>(screen, "registrationScroll");
    auto* target = child<QWidget>(screen, name);
    if (!scroll || !target) return;
    // Lets pending layout work finish first; otherwise the position below could be that of the old
    // layout.
    QTest::qWait(50);
    // Measured against the scrolled content, not the viewport, so the result does not depend on
    // the current scroll position. The target must lie inside that content.
    const QPoint at = target->mapTo(scroll->widget(), QPoint(0, 0));
    // The scroll bar clamps the value to its range: a target at y 10 with a margin of 16 gives -6,
    // which ends up at the bar's minimum.
    scroll->verticalScrollBar()->setValue(at.y() - margin);
}

// Fields that are filled from a selection get their text through setText, and free text fields go
// through type. Combo boxes and selection fields that are not found are skipped.
void fillDoctorDetails(QWidget* screen) {
    if (auto* stream = child<QComboBox>(screen, "doctorStreamField")) stream->setCurrentIndex(0);
    if (auto* q = child<QLineEdit>(screen, "qualificationField")) q->setText(QStringLiteral("BHMS - Bachelor of Homoeopathic Medicine and Surgery"));
    // The write-in entry has to be set before the next line, which types the name into the field
    // that goes with it.
    if (auto* u = child<QLineEdit>(screen, "universityField")) u->setText(QStringLiteral("Other University / Medical College (Enter Manually)"));
    type(screen, "otherUniversityField", QStringLiteral("Shree Homoeopathic College, Nashik"));
    type(screen, "registrationNumberField", QStringLiteral("MCH-45821"));
    if (auto* c = child<QLineEdit>(screen, "councilField")) c->setText(QStringLiteral("Maharashtra Council of Homoeopathy, Mumbai"));
    if (auto* s = child<QLineEdit>(screen, "stateField")) s->setText(QStringLiteral("Maharashtra"));
    type(screen, "experienceField", QStringLiteral("12"));
    press(screen, "languageEnglish");
    press(screen, "languageMarathi");
    press(screen, "languageHindi");
    QTest::qWait(50);
}

// A named function, as is student below, because several scenes share it as their build step. The
// screen is returned without a parent.
QWidget* doctor(TestServices& env) { return new ClinicRegistrationScreen(env.services()); }
QWidget* student(TestServices& env) { return new StudentRegistrationScreen(env.services()); }

// Uploads one file for each field name. For every field the file is queued first and the button
// pressed second, because the press is what asks for a file.
void pickDocuments(TestServices& env, QWidget* screen, const QStringList& fields) {
    for (const QString& field : fields) {
        // Only the photo field gets a real image. Any other field gets a 9-byte PDF header line
        // and 182000 filler bytes, 182009 in all, which gives the file a believable size but no
        // readable pages.
        const bool photo = field == QLatin1String("profile_photo");
        env.files->picks.push_back({PickedFile{photo ? QStringLiteral("headshot.png") : QStringLiteral("certificate_scan.pdf"), QString(),
                                               photo ? photoBytes() : QByteArray("%PDF-1.7\n") + QByteArray(182000, 'x')}});
        // The button's name is the field name plus a suffix, such as profile_photoUpload. The
        // temporary byte array lives until the end of this statement, so the pointer stays valid
        // during the call.
        press(screen, (field + QStringLiteral("Upload")).toLatin1().constData());
        QTest::qWait(80);
    }
}

// Identity filled, both codes sent and typed in.
void identityVerified(QWidget* screen, bool student) {
    // The order is fixed: codes can be requested only for a filled identity, and they are typed
    // only after sendCodes has waited for the reply.
    fillIdentity(screen, student);
    sendCodes(screen);
    verifyCodes(screen);
}

// A verified doctor's credentials filled and the practice type chosen.
void doctorPractice(QWidget* screen, int practiceType) {
    identityVerified(screen, false);
    fillDoctorDetails(screen);
    // practiceType is an index into the combo box, so reordering its entries changes what the
    // scenes show. The local variable hides the type helper within this statement.
    if (auto* type = child<QComboBox>(screen, "practiceTypeField")) type->setCurrentIndex(practiceType);
}

}  // namespace

// Stops before any code is sent, which is why the later steps are still locked in the picture.
VELMORA_SCENE(.name = "registration-doctor-step1", .description = "Doctor application, identity step with the later steps locked",
              .prepare = codesAccepted, .build = doctor,
              .interact = [](QWidget* s, TestServices&) { fillIdentity(s, false); });

VELMORA_SCENE(.name = "registration-doctor-codes", .description = "Doctor application, codes sent with the resend countdown",
              .prepare = codesAccepted, .build = doctor, .interact = [](QWidget* s, TestServices&) {
                  fillIdentity(s, false);
                  sendCodes(s);
                  // Four digits, where verifyCodes types six, so the picture shows a code half
                  // entered.
                  type(s, "emailCodeField", QStringLiteral("4821"));
                  quiet(s);
                  scrollTo(s, "step1Card");
                  // A margin of 120 instead of the default 16 keeps part of what lies above the
                  // panel in view.
                  scrollTo(s, "codesPanel", 120);
              });

VELMORA_SCENE(.name = "registration-doctor-sms", .description = "Doctor application, mobile code switched to SMS",
              .prepare = codesAccepted, .build = doctor, .interact = [](QWidget* s, TestServices&) {
                  fillIdentity(s, false);
                  sendCodes(s);
                  // Pressed once the first codes have gone out; the wait after it gives the switch
                  // time to show.
                  press(s, "smsButton");
                  QTest::qWait(300);
                  quiet(s);
                  scrollTo(s, "codesPanel", 120);
              });

VELMORA_SCENE(.name = "registration-doctor-credentials", .description = "Doctor application, verified, step 2 credentials",
              .prepare = codesAccepted, .build = doctor, .interact = [](QWidget* s, TestServices&) {
                  identityVerified(s, false);
                  fillDoctorDetails(s);
                  quiet(s);
                  scrollTo(s, "credentialsCard");
              });

VELMORA_SCENE(.name = "registration-doctor-practice", .description = "Doctor application, step 3 practice setup and step 4 documents",
              .prepare = codesAccepted, .build = doctor, .interact = [](QWidget* s, TestServices& env) {
                  doctorPractice(s, 1);
                  // The documents asked for depend on the practice type, so the form gets time to
                  // update before the upload buttons are pressed.
                  QTest::qWait(50);
                  pickDocuments(env, s, {QStringLiteral("profile_photo"), QStringLiteral("medical_degree_certificate")});
                  quiet(s);
                  scrollTo(s, "practiceCard");
              });

VELMORA_SCENE(.name = "registration-doctor-documents", .description = "Doctor application, online-only practice and its documents",
              .prepare = codesAccepted, .build = doctor, .interact = [](QWidget* s, TestServices& env) {
                  // Index 2 is the online-only practice; the practice scene above uses index 1.
                  doctorPractice(s, 2);
                  QTest::qWait(50);
                  pickDocuments(env, s, {QStringLiteral("profile_photo")});
                  quiet(s);
                  scrollTo(s, "documentsCard", 200);
              });

VELMORA_SCENE(.name = "registration-doctor-success", .description = "Doctor application accepted",
              .prepare = codesAccepted, .build = doctor, .interact = [](QWidget* s, TestServices& env) {
                  doctorPractice(s, 2);
                  // Both files are in place before the submit button is pressed, and the wait
                  // after it covers the server's reply.
                  pickDocuments(env, s, {QStringLiteral("profile_photo"), QStringLiteral("medical_degree_certificate")});
                  press(s, "submitButton");
                  QTest::qWait(500);
                  quiet(s);
              });

VELMORA_SCENE(.name = "registration-student-step1", .description = "Student application, identity step with the later steps locked",
              .prepare = codesAccepted, .build = student,
              .interact = [](QWidget* s, TestServices&) { fillIdentity(s, true); });

VELMORA_SCENE(.name = "registration-student-codes", .description = "Student application, codes sent, e-mail code accepted",
              .prepare =
                  [](TestServices& env) {
                      // The standing replies go in first. The two queued ones then answer the
                      // first two verify requests in order, one accepting and one refusing with
                      // status 400, so a single press of the verify button leaves one code
                      // accepted and the other not.
                      codesAccepted(env);
                      env.server.enqueue("POST", QStringLiteral("/auth/otp/verify"), FakeReply::json(Json{{"verified", true}}));
                      env.server.enqueue("POST", QStringLiteral("/auth/otp/verify"),
                                         FakeReply::json(Json{{"detail", "Invalid or expired code."}}, 400));
                  },
              .build = student, .interact = [](QWidget* s, TestServices&) {
                  // Despite the helper's name, the second code is refused here. quiet is not
                  // called, so a message bar raised by the refusal stays in the picture.
                  identityVerified(s, true);
                  scrollTo(s, "codesPanel", 120);
              });

VELMORA_SCENE(.name = "registration-student-academic", .description = "Student application, verified, step 2 academic details",
              .prepare = codesAccepted, .build = student, .interact = [](QWidget* s, TestServices&) {
                  identityVerified(s, true);
                  if (auto* c = child<QLineEdit>(s, "collegeField")) c->setText(QStringLiteral("Government Homoeopathic Medical College (RGUHS), Bengaluru"));
                  // Selects the write-in entry, where the success scene below sets a named state.
                  if (auto* st = child<QLineEdit>(s, "collegeStateField")) st->setText(QStringLiteral("Other State / Region (Enter Manually)"));
                  type(s, "rollNumberField", QStringLiteral("BHMS21-044"));
                  QTest::qWait(50);
                  quiet(s);
                  scrollTo(s, "academicCard");
              });

VELMORA_SCENE(.name = "registration-student-documents", .description = "Student application, step 3 documents",
              .prepare = codesAccepted, .build = student, .interact = [](QWidget* s, TestServices& env) {
                  identityVerified(s, true);
                  // Two of the three documents that the success scene uploads, so the step is
                  // shown partly complete. The academic details are left out, as the document step
                  // can be filled without them.
                  pickDocuments(env, s, {QStringLiteral("profile_photo"), QStringLiteral("college_id_card")});
                  quiet(s);
                  scrollTo(s, "documentsCard", 60);
              });

VELMORA_SCENE(.name = "registration-student-success", .description = "Student application accepted",
              .prepare = codesAccepted, .build = student, .interact = [](QWidget* s, TestServices& env) {
                  identityVerified(s, true);
                  if (auto* c = child<QLineEdit>(s, "collegeField")) c->setText(QStringLiteral("Government Homoeopathic Medical College (RGUHS), Bengaluru"));
                  if (auto* st = child<QLineEdit>(s, "collegeStateField")) st->setText(QStringLiteral("Karnataka"));
                  type(s, "rollNumberField", QStringLiteral("BHMS21-044"));
                  // All files are uploaded after the academic details and before submitting, which
                  // makes this the one student scene that runs the wizard to its end.
                  pickDocuments(env, s, {QStringLiteral("profile_photo"), QStringLiteral("college_id_card"),
                                         QStringLiteral("last_semester_marks_certificate")});
                  press(s, "submitButton");
                  QTest::qWait(500);
                  quiet(s);
              });

namespace {

// The selection dialog drawn inside the window (the tool grabs only the main window).
QWidget* embeddedSelection(const QString& current, const QString& typed) {
    // Created without a parent and returned that way. The dialog and the layouts below belong to
    // it and go with it.
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("selectionHost"));
    host->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector limits the grey background to the host; a bare rule would reach the dialog
    // and its children as well.
    host->setStyleSheet(QStringLiteral("QWidget#selectionHost { background: #64748B; }"));
    auto* dialog = new SearchableSelectionDialog(host, QStringLiteral("Search & Select Homoeopathic Medical College"),
                                                 RegistrationLists::medicalColleges(), current);
    // A QDialog is a window even when it has a parent. Clearing the flag turns it into an ordinary
    // child that the layout can place and the grab of the main window includes.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* rows = new QVBoxLayout(host);
    rows->setContentsMargins(16, 24, 16, 24);
    // The stretches share the width 1 to 100 to 1, so the dialog gets nearly all of it. If it
    // reaches a maximum width, the two sides take the rest equally and keep it centred.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(dialog, 100);
    row->addStretch(1);
    rows->addLayout(row, 100);
    // Set after construction so that the dialog's own handling of a text change does the
    // filtering.
    if (auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("selectionSearchField"))) search->setText(typed);
    return host;
}

}  // namespace

VELMORA_SCENE(.name = "selection-dialog", .description = "Searchable selection dialog with the current value marked",
              .prepare = [](TestServices& env) { env.startSignedOut(); },
              .build = [](TestServices&) -> QWidget* {
                  // The college is passed as the current value, which is the row the picture shows
                  // as marked, and not as search text.
                  return embeddedSelection(QStringLiteral("National Institute of Homoeopathy (NIH), Salt Lake, Kolkata"), QString());
              },
              .interact = {});

// The padded, upper-case text reaches the search field exactly as written, so any trimming or case
// folding seen in the result is the dialog's own work.
VELMORA_SCENE(.name = "selection-dialog-write-in", .description = "Searchable selection dialog filtered, with the write-in row",
              .prepare = [](TestServices& env) { env.startSignedOut(); },
              .build = [](TestServices&) -> QWidget* { return embeddedSelection(QString(), QStringLiteral("  KOLKATA ")); },
              .interact = {});
