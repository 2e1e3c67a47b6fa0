// Scenes of the shared dialogs and the help assistant: the image cropper with a picked photo, and
// the assistant as the patient portal embeds it, in a doctor's bottom sheet and in its tickets view.

#include "core/app/async.h"
#include "core/widgets/image_crop_view.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/velmora_help_bot.h"
#include "dialog_stage.h"
#include "scenes.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A stand-in portrait: a head and shoulders on a soft background.
QByteArray portraitPng() {
    // A new QImage holds undefined pixels. The gradient fill below covers the whole rectangle, so
    // no separate clearing is needed.
    QImage image(1200, 900, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, QColor(0xFFB3D4E8));
    sky.setColorAt(1, QColor(0xFFE8F1E4));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF2F5D62));
    // The shape runs from y = 560 to 980, past the image height of 900. Its lower rounded corners
    // are thus cut off and the shoulders leave the picture at the bottom edge.
    p.drawRoundedRect(QRectF(380, 560, 440, 420), 200, 200);
    // The gradient is centred 15 pixels left of and 20 above the middle of the face ellipse at
    // (600, 380), which makes the light seem to fall from the upper left. Beyond the radius of 170
    // the outer colour simply continues.
    QRadialGradient face(QPointF(585, 360), 170);
    face.setColorAt(0, QColor(0xFFE9B48C));
    face.setColorAt(1, QColor(0xFFC98E66));
    p.setBrush(face);
    p.drawEllipse(QPointF(600, 380), 150, 180);
    p.setBrush(QColor(0xFF3A2A22));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 180 * 16 is
    // the upper half of the ellipse. The rectangle spans y = 190 to 440, which puts the straight
    // edge of the hair at y = 315, across the forehead.
    p.drawChord(QRectF(445, 190, 310, 250), 0, 180 * 16);
    // The painter has to let go of the image before it is read for saving.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension from which Qt could derive it.
    image.save(&buffer, "PNG");
    return bytes;
}

// The cropper as it floats over a dimmed window: the dialog drawn inside the page.
class CropperStage : public DialogStage {
public:
    // The stage takes the dialog's maximum width and height as its size. The dialog is a child of
    // the stage and is deleted with it.
    CropperStage() : DialogStage({ImageCropperDialog::kMaxWidth, ImageCropperDialog::kMaxHeight}) {
        dialog = new ImageCropperDialog(portraitPng(), QStringLiteral("Adjust Doctor Profile Photo"), this);
        // The rule matches by object name, so the rounded corners depend on the dialog being
        // called imageCropperDialog.
        dialog->setStyleSheet(QStringLiteral("QDialog#imageCropperDialog { border-radius: 24px; }"));
        place(dialog);
    }
    // Public so that the scene can reach the crop view after the stage is built. Ownership stays
    // with the Qt parent, so it must not be deleted by hand.
    ImageCropperDialog* dialog;
};

// Three tickets of decreasing completeness, to show how the list copes: the first has every field,
// the second has an upper-case status and no description, and the third has only an id and a
// status. The ids differ in length as well.
Json sampleTickets() {
    return Json::array({{{"id", "7d3e2b1a-9c8f-4e21-b6a0-1f2e3d4c5b6a"},
                         {"subject", "Payment deducted but not updated"},
                         {"description", "UPI payment of ₹500.00 for the consultation on 14 December went through at the "
                                         "bank but the booking still shows as unpaid. UTR 434512345678."},
                         {"status", "in_progress"},
                         {"created_at", "2026-12-14T09:12:00Z"}},
                        {{"id", "b41c"}, {"subject", "Unable to connect video call"}, {"status", "RESOLVED"},
                         {"created_at", "2026-12-02T17:40:00Z"}},
                        {{"id", "e90f6a2c-4b1d"}, {"status", "closed"}}});
}

// Signs a patient in and answers the ticket list and the filing of a ticket. Without a second
// argument the list is empty. The doctor scene uses this session too and passes its role to the
// assistant separately.
void patientSession(TestServices& env, Json tickets = Json::array()) {
    env.server.on("GET", QStringLiteral("/support/customer/tickets"), FakeReply::json(tickets));
    env.server.on("POST", QStringLiteral("/support/tickets"), FakeReply::json({{"id", "7d3e2b1a-9c8f-4e21"}}));
    env.signInAs({{"id", "p1"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
}

// Sends one message and lets the event loop run for 120 ms, so that the assistant can react before
// the next message. The text goes straight to handleSend, not through the input field.
void say(QWidget* screen, const QString& text) {
    // When the assistant is embedded, the screen itself is the modal and the cast succeeds. In the
    // sheet scene the screen is a plain page, the cast gives null, and the modal is looked up in
    // the whole window. It must be open by then.
    auto* bot = qobject_cast<VelmoraHelpBotModal*>(screen);
    if (!bot) bot = screen->window()->findChild<VelmoraHelpBotModal*>();
    bot->handleSend(text);
    QTest::qWait(120);
}

}  // namespace

VELMORA_SCENE(.name = "image_cropper",
              .description = "Image cropper with a picked photo, zoomed in a little",
              .prepare = [](TestServices&) {},
              .build = [](TestServices&) -> QWidget* { return new CropperStage(); },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // The cast is valid because the build step of this same scene returns a
                      // CropperStage.
                      auto* stage = static_cast<CropperStage*>(screen);
                      stage->dialog->cropView()->setZoom(1.4);
                      stage->dialog->cropView()->moveImageBy(QPointF(0, 30));
                  });

VELMORA_SCENE(.name = "help_bot_patient_chat",
              .description = "Help assistant embedded for a patient, after a question and a filed ticket",
              .prepare = [](TestServices& env) { patientSession(env); },
              .build = [](TestServices& env) -> QWidget* {
                  return new VelmoraHelpBotModal(env.services(), BotRole::patient, Json{{"phone", "+91 98765 43210"}}, true);
              },
              .interact =
                  [](QWidget* screen, TestServices&) {
                      // The five messages form one conversation and their order matters: a
                      // question first, then the change to support, then the texts for the ticket.
                      say(screen, QStringLiteral("My video call keeps dropping after a minute"));
                      say(screen, QStringLiteral("🙋 Talk to support"));
                      // The angle brackets are deliberate input: a label that took the subject for
                      // rich text would swallow "<after>" as a tag, and the picture would show it.
                      say(screen, QStringLiteral("Video call drops <after> 1 minute"));
                      say(screen, QStringLiteral("The doctor's video freezes and the call ends, twice today."));
                      say(screen, QStringLiteral("ok"));
                      QTest::qWait(300);
                  },
              .settleMs = 400);

VELMORA_SCENE(.name = "help_bot_doctor_sheet",
              .description = "Help assistant for a doctor in its bottom sheet, answering a repertory question",
              .prepare = [](TestServices& env) { patientSession(env, sampleTickets()); },
              .build = [](TestServices&) -> QWidget* {
                  // An empty page serves as the background; the assistant is opened over it during
                  // the interaction.
                  auto* page = new QWidget();
                  page->setStyleSheet(QStringLiteral("background: #EEF3F6;"));
                  return page;
              },
              .interact =
                  [](QWidget* screen, TestServices& env) {
                      // The result of show() is not waited for, so the script can go on talking to
                      // the sheet while it is open.
                      fireAndForget(VelmoraHelpBotModal::show(screen, env.services(), BotRole::doctor));
                      // Gives the sheet time to appear, since say() needs to find the modal in the
                      // window.
                      QTest::qWait(150);
                      say(screen, QStringLiteral("How do grade weights work in the totality?"));
                      QTest::qWait(300);
                  });

VELMORA_SCENE(.name = "help_bot_tickets",
              .description = "Help assistant's tickets view with three tickets",
              .prepare = [](TestServices& env) { patientSession(env, sampleTickets()); },
              .build = [](TestServices& env) -> QWidget* {
                  // Unlike the chat scene, no extra details such as a phone number are passed. The
                  // interaction then switches this same widget to its tickets view, so the cast
                  // there is valid.
                  return new VelmoraHelpBotModal(env.services(), BotRole::patient, std::nullopt, true);
              },
              .interact = [](QWidget* screen, TestServices&) { static_cast<VelmoraHelpBotModal*>(screen)->setTicketsView(true); });
