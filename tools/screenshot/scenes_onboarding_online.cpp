// Scenes of the online doctor's onboarding: the first-time setup with its shifts and with round
// the clock on, the offer page pending and accepted, and the WhatsApp inquiries with a message
// chosen for a reply.

#include "dialog_stage.h"
#include "features/onboarding/doctor_first_time_setup_dialog.h"
#include "features/onboarding/doctor_offer_response_screen.h"
#include "features/online_doctors/presentation/whatsapp_inquiries_dialog.h"
#include "scenes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Puts the online doctor's dialogs and the offer page into chosen states. The dialogs sit on stage
// widgets that keep a typed pointer to them, and the interact functions cast the built widget back
// to its stage to reach that pointer, so each must be paired with the build of the same stage. The
// offer page is a plain screen and is built directly, for a visitor who is signed out. What
// differs between the scenes comes from the scripted replies and from the fields, clicks and
// scrolling applied afterwards.
void onlineDoctor(TestServices& env) {
    env.signInAs(Json{{"id", "d1"}, {"full_name", "Kavya Menon"}, {"system_role", "clinic_user"}, {"doctor_stream", "homeopathy"}});
    env.server.on("GET", QStringLiteral("/online/doctor/me"),
                  FakeReply::json(Json{{"first_time_setup_required", true}, {"bank_account_holder_name", "Kavya Menon"}}));
}

// Gives the setup dialog a fixed area to be drawn in and makes it reachable for the interact
// functions. The dialog is owned by the stage as its parent, so the pointer must not be deleted or
// used after the stage is gone.
class SetupStage : public DialogStage {
public:
    explicit SetupStage(TestServices& env) : DialogStage(QSize(560, 720)) {
        place(dialog = new DoctorFirstTimeSetupDialog(env.services(), this));
    }
    DoctorFirstTimeSetupDialog* dialog = nullptr;
};

void scrollTo(QWidget* dialog, double fraction) {
    if (auto* scroll = dialog->findChild<QScrollArea*>()) scroll->verticalScrollBar()->setValue(int(scroll->verticalScrollBar()->maximum() * fraction));
}

// The cast is unchecked, so this may only be used with a scene whose build returns a SetupStage.
void shifts(QWidget* screen, TestServices&) {
    auto* d = static_cast<SetupStage*>(screen)->dialog;
    d->findChild<QLineEdit*>(QStringLiteral("setupFee"))->setText(QStringLiteral("500"));
    // The shift is turned on before its end time is set, in the order a doctor would do it.
    d->findChild<QCheckBox*>(QStringLiteral("shiftOn1"))->setChecked(true);
    // On a combo box that is not editable, this selects the entry with exactly this text and
    // changes nothing if there is none, so the text must match the list's time format.
    d->findChild<QComboBox*>(QStringLiteral("shiftTo1"))->setCurrentText(QStringLiteral("04:30 PM"));
    // Lets the layout take in the opened shift before scrolling, as the scroll range depends on
    // it.
    QTest::qWait(50);
    scrollTo(d, 0.45);
}

void roundTheClock(QWidget* screen, TestServices&) {
    auto* d = static_cast<SetupStage*>(screen)->dialog;
    d->findChild<QLineEdit*>(QStringLiteral("setupFee"))->setText(QStringLiteral("650"));
    // A click, unlike setting the checked state, also emits the button's clicked signal, so the
    // dialog reacts as it would to a user.
    d->findChild<QPushButton*>(QStringLiteral("setupRoundTheClock"))->click();
    // Swapping the shift cards for the note changes the height of the content, so the scroll
    // position is worked out only after this pause.
    QTest::qWait(50);
    scrollTo(d, 0.3);
}

// Builds the server's answer for an offer. A null status leaves `offer_status` out altogether,
// which stands for an offer still waiting for an answer; "accepted" adds both the status and the
// time of the answer, and any other status is set without a time.
Json offer(const char* status) {
    Json o{{"doctor_name", "Rohan Kulkarni"},
           {"stream", "Homeopathy"},
           {"qualification", "BHMS, MD (Hom)"},
           {"registration_number", "MH-HOM-44821"},
           {"registration_council", "Maharashtra Council of Homoeopathy"},
           {"registration_state", "Maharashtra"},
           {"platform_fee_percent", 12.5}};
    if (status) o["offer_status"] = status;
    // Wrapping the pointer in a QByteArray compares the characters; comparing two `const char*`
    // would compare addresses. The null test has to come first.
    if (status && QByteArray(status) == "accepted") o["offer_responded_at"] = "2026-12-18 17:05";
    return o;
}

// The visitor is signed out, as the page is opened with an offer code and not with an account. The
// wildcard lets the reply serve whichever code the page asks for.
void pendingOffer(TestServices& env) {
    env.startSignedOut();
    env.server.on("GET", QStringLiteral("/onboarding/doctor-offer/*"), FakeReply::json(offer(nullptr)));
}

void acceptedOffer(TestServices& env) {
    env.startSignedOut();
    env.server.on("GET", QStringLiteral("/onboarding/doctor-offer/*"), FakeReply::json(offer("accepted")));
}

QWidget* offerPage(TestServices& env) { return new DoctorOfferResponseScreen(env.services(), QStringLiteral("OFFER-ROHAN-7Q2X")); }

// Goes to the very end of the page, where the answer buttons are.
void toTheAnswer(QWidget* screen, TestServices&) {
    if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("offerView"))) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

void whatsAppLog(TestServices& env) {
    env.signInAs(Json{{"id", "d2"}, {"full_name", "Arjun Rao"}, {"system_role", "clinic_user"}, {"doctor_stream", "allopathy"}});
    // The messages run from newest to oldest and cover different shapes: the outbound one has
    // neither intent nor reply, and the oldest has no patient name and an empty intent and reply.
    // The ids are distinct, because chooseLakshmi finds its message by id.
    env.server.on(
        "GET", QStringLiteral("/whatsapp/messages"),
        FakeReply::json(Json::array({
            // Patients write in their own language and script.
            Json{{"id", 8}, {"direction", "inbound"}, {"patient_name", "Sunita Verma"}, {"phone", "+919833344455"},
                 {"intent", "book_consultation"}, {"created_at", "2026-12-18T19:10:00Z"},
                 {"message_text", "मेरे बेटे को तीन दिन से बुखार है। क्या आज शाम को डॉक्टर से बात हो सकती है?"},
                 {"reply_text", "माझ्या मुलाला ताप आहे, आज संध्याकाळी डॉक्टर उपलब्ध आहेत का?"}},
            Json{{"id", 7}, {"direction", "inbound"}, {"patient_name", "Ravi Shankar"}, {"phone", "+919800012345"},
                 {"intent", "escalate_to_clinic"}, {"created_at", "2026-12-18T18:42:10Z"},
                 {"message_text", "The rash has spread to my arms since yesterday and it itches at night. Should I keep taking the pills?"},
                 {"reply_text", "I have passed your message to your clinic. A doctor will reply to you here shortly."}},
            Json{{"id", 6}, {"direction", "outbound"}, {"patient_name", "Ravi Shankar"}, {"phone", "+919800012345"},
                 {"created_at", "2026-12-18T09:00:00Z"}, {"message_text", "Reminder: your follow-up is due this week."}},
            Json{{"id", 5}, {"direction", "inbound"}, {"patient_name", "Lakshmi Nair"}, {"phone", "+919811122233"},
                 {"intent", "book_consultation"}, {"created_at", "2026-12-17T16:05:44Z"},
                 {"message_text", "I want an online consultation for my son, fever and cold for 3 days."},
                 {"reply_text", "Here are the next open slots: Today 5:00 PM, Today 5:30 PM, Tomorrow 10:00 AM. Reply with the slot "
                                "number to book. The consultation fee is Rs 500 and is paid before the call. You will get a link "
                                "to join at the booked time. Reply STOP to end these messages. Our assistant answers at any hour; "
                                "your doctor reads every message during clinic hours and replies here."}},
            Json{{"id", 4}, {"direction", "inbound"}, {"patient_name", "Farhan Ali"}, {"phone", "+919822233344"},
                 {"intent", "medicine_tracking"}, {"created_at", "2026-12-16T11:20:00Z"}, {"message_text", "Where is my medicine parcel?"},
                 {"reply_text", "Your parcel left the dispensary yesterday and should reach you by Friday."}},
            Json{{"id", 3}, {"direction", "inbound"}, {"phone", "+919833344455"}, {"intent", ""}, {"created_at", "2026-12-15T08:02:00Z"},
                 {"message_text", "Thank you doctor, feeling much better."}, {"reply_text", ""}},
        })));
}

// Works like SetupStage with a larger area, but its dialog is built from the API object alone and
// not from the whole set of services.
class WhatsAppStage : public DialogStage {
public:
    explicit WhatsAppStage(TestServices& env) : DialogStage(QSize(820, 720)) {
        place(dialog = new WhatsAppInquiriesDialog(env.api(), this));
    }
    WhatsAppInquiriesDialog* dialog = nullptr;
};

void chooseLakshmi(QWidget* screen, TestServices&) {
    auto* d = static_cast<WhatsAppStage*>(screen)->dialog;
    // The messages come from the server, so the model may still be empty without this pause; the
    // loop would then find nothing to select.
    QTest::qWait(100);
    // Searches by id and not by row, so the scene does not depend on how the model orders its
    // messages. An entry without an id reads as 0 and cannot match.
    for (int row = 0; row < d->model()->rowCount(); ++row)
        if (d->model()->message(row).value("id", 0) == 5) d->select(d->model()->message(row));
    // The reply is typed after the message is chosen, so the text stands beside the inquiry it
    // answers; nothing is sent.
    d->findChild<QPlainTextEdit*>(QStringLiteral("whatsAppReply"))->setPlainText(QStringLiteral("Today 5:30 PM works; please book it."));
}

}  // namespace

VELMORA_SCENE(.name = "first_time_setup_shifts",
              .description = "First-time setup: the fee, the slot length and the shift cards with the afternoon on",
              .prepare = onlineDoctor,
              .build = [](TestServices& env) -> QWidget* { return new SetupStage(env); },
              .interact = shifts);

VELMORA_SCENE(.name = "first_time_setup_round_the_clock",
              .description = "First-time setup: round the clock on, the note in place of the shift cards",
              .prepare = onlineDoctor,
              .build = [](TestServices& env) -> QWidget* { return new SetupStage(env); },
              .interact = roundTheClock);

VELMORA_SCENE(.name = "doctor_offer_pending",
              .description = "Doctor offer page: a pending offer with its terms; scrolled to the answer buttons",
              .prepare = pendingOffer,
              .build = offerPage,
              .interact = toTheAnswer);

// Uses the same pending offer as the scene above but has no interact step, so the page stays at
// its top.
VELMORA_SCENE(.name = "doctor_offer_pending_top",
              .description = "Doctor offer page: a pending offer from the top",
              .prepare = pendingOffer,
              .build = offerPage);

VELMORA_SCENE(.name = "doctor_offer_accepted",
              .description = "Doctor offer page: an accepted offer with its banner and the way to sign in",
              .prepare = acceptedOffer,
              .build = offerPage);

VELMORA_SCENE(.name = "whatsapp_inquiries_selected",
              .description = "WhatsApp inquiries: the message log with a booking inquiry chosen and a reply typed",
              .prepare = whatsAppLog,
              .build = [](TestServices& env) -> QWidget* { return new WhatsAppStage(env); },
              .interact = chooseLakshmi);

// With no interact step, nothing is filled in or scrolled, so the fields show what the dialog
// itself starts with.
VELMORA_SCENE(.name = "first_time_setup_top",
              .description = "First-time setup as it opens: the photo, the online switch and the fee",
              .prepare = onlineDoctor,
              .build = [](TestServices& env) -> QWidget* { return new SetupStage(env); });
