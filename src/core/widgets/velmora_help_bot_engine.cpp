/*
 * Decides what the help chat replies, by keyword lookup and a small step-by-step ticket dialogue,
 * without doing timing or network work of its own. A message enters through send(), which stores
 * it and tells the caller what comes next: nothing, a later call to answer() with the same text,
 * or the filing of the drafted ticket. answer() picks a fixed text from the role's rules or starts
 * the ticket dialogue. When filing is due, beginFiling() adds a progress line, and filed() or
 * filingFailed() reports the outcome. The member functions share the message list, the step
 * counter, the ticket draft and the typing flag.
 */
#include "core/widgets/velmora_help_bot_engine.h"

#include <QRegularExpression>

namespace {

using HelpBotRules::kAskAnotherChip;
using HelpBotRules::kCancelChip;
using HelpBotRules::kKeynotesChip;
using HelpBotRules::kRepertoryChip;
using HelpBotRules::kTalkToSupportChip;

// One keyword group with its fixed answer. Words must be written in lower case, because they are
// searched for in a lower-cased message. A match can lie inside a longer word, so "call" also
// matches "calling".
struct Rule {
    QStringList words;
    QString answer;
    QStringList quickReplies;  // empty: the default pair
};

QString lines(const QStringList& parts) {
    return parts.join(QLatin1Char('\n'));
}

// Order matters: the first rule with a matching word wins, so "refund for my order" gets the
// delivery answer through "order" before "refund" is tried. The list is built on the first call
// and shared afterwards.
const QList<Rule>& patientRules() {
    static const QList<Rule> rules{
        {{"video", "call", "camera", "join"},
         lines({"🎥 **Troubleshooting Video Consultation:**",
                "1. Allow the camera and microphone for Velmora in your browser or app settings.",
                "2. Use a current desktop browser (Chrome or Edge) or the Velmora Android app.",
                "3. Close other calling apps (WhatsApp, Zoom, Meet) that may hold the camera.",
                "4. Doctors usually join within 3-5 minutes; after more than 10 minutes of waiting the clinic team "
                "is alerted automatically."}),
         {}},
        {{"medicine", "track", "courier", "order", "delivery"},
         lines({"💊 **Medicine Dispensing & Delivery Status:**",
                "• Medicines are prepared in the clinic dispensary within 24 hours of your consultation.",
                "• Standard delivery takes **2 to 4 working days** nationwide.",
                "• Live tracking is in the **Orders** tab of your portal."}),
         {}},
        {{"prescription", "rx", "pdf", "download"},
         lines({"📄 **Downloading Prescriptions:**",
                "1. Open the **Prescriptions** tab.",
                "2. Tap the consultation card to see the remedies, potencies and diet guidance.",
                "3. Tap **'Download PDF'** or **'Share to WhatsApp'**."}),
         {}},
        {{"payment", "refund", "money", "deducted", "upi", "razorpay"},
         lines({"💳 **Payment & Refund Support:**",
                "• A payment that was deducted but still looks unpaid is usually reconciled within **60 seconds**.",
                "• Failed transactions come back from your bank within 3-5 business days.",
                "• If it still shows unpaid after 5 minutes, tap 'Raise incident ticket' and give the UPI UTR "
                "number."}),
         {}},
    };
    return rules;
}

// The chip texts below are matched like typed text, so renaming a chip must keep a word of its
// target rule. "📚 Materia Medica flashcards", for example, reaches the reference answer through
// "materia".
const QList<Rule>& doctorRules() {
    static const QList<Rule> rules{
        {{"queue", "chime", "next", "patient"},
         lines({"🏥 **OPD Queue & Reception Chime:**",
                "1. Allow sound for the doctors' web address in your browser's site settings.",
                "2. When reception clicks 'Next Patient', a chime sounds in your consulting room.",
                "3. **VL-OFF vs VL-ON:** the toggle at the top switches between walk-in clinic patients (VL-OFF) "
                "and telemedicine video calls (VL-ON)."}),
         {}},
        {{"repertory", "kent", "totality", "rubric", "grade"},
         lines({"📖 **Smart Classical Repertory Totality:**",
                "• Search rubrics across all 37 chapters by full text or with the chapter filter.",
                "• Press \"+\" to add a rubric to the totality.",
                "• Grade weights (3 = bold, 2 = italic, 1 = plain) are recalculated at once and a differential "
                "diagnosis is given."}),
         {"📚 Materia Medica flashcards", "🏥 OPD queue & next patient chime", kTalkToSupportChip}},
        {{"materia", "medica", "flashcard", "boericke", "allen", "keynote"},
         lines({"📚 **Clinical Materia Medica Reference:**",
                "• Quick access to 350+ keynote monographs.",
                "• Guiding symptoms, constitutional traits and modalities to cross-check during a consultation.",
                "• Linked to the prescription pad's auto-complete."}),
         {kRepertoryChip, "🏥 OPD queue & next patient chime", kAskAnotherChip}},
        {{"thermal", "printer", "print", "receipt"},
         lines({"🖨️ **Thermal POS Printer Setup:**",
                "• 58mm and 80mm ESC/POS printers over USB or Bluetooth are supported.",
                "• In the browser, enable silent printing or make the thermal printer the default for one-click "
                "receipts."}),
         {}},
        {{"fee", "settlement", "upi", "qr"},
         lines({"💰 **Consultation Fee & Instant UPI QR:**",
                "• A dynamic UPI QR code shows the exact consultation amount on the patient invoice.",
                "• Funds settle directly to your verified clinic bank account.",
                "• Daily logs are in the 'Invoices & Settlements' tab."}),
         {}},
    };
    return rules;
}

// "modalit" is a stem that covers both "modality" and "modalities", which is how the "Remedy
// Modalities" chip finds the first rule. A message that fits several rules takes the earliest:
// "study flashcards" gets the flashcard answer, not the study plan.
const QList<Rule>& studentRules() {
    static const QList<Rule> rules{
        {{"materia", "medica", "flashcard", "card", "deck", "boericke", "allen", "keynote", "modalit"},
         lines({"📚 **Materia Medica Flashcards & Keynotes Deck:**",
                "• 350+ high-yield remedies with their classical keynotes.",
                "• Active recall and spaced repetition: tap a card to flip it.",
                "• Aggravations (<) and ameliorations (>) drilled for board questions.",
                "• Tip: test your recall daily before the simulator sessions."}),
         {kKeynotesChip, "🔍 Remedy Modalities", "🎓 Study Guidance"}},
        {{"study", "guidance", "prep", "syllabus", "curriculum", "schedule", "high-yield", "bhms"},
         lines({"🎓 **Homoeopathic Study Blueprint & Entrance Exam Strategy:**",
                "• Subject weighting: Materia Medica 40%, Pharmacy & Allied 35%, Organon & Philosophy 25%.",
                "• A daily timed drill with the −0.25 negative marking of AIAPGET and UPSC MO.",
                "• Daily habit: 20 flashcards in the morning, 1 virtual case in the afternoon and a 30-question "
                "mock test in the evening."}),
         {"📚 Materia Medica flashcards", "📝 Mock tests & scoring", "🤖 AI Virtual Patient help"}},
        {{"repertory", "rubric", "kent", "totality", "grade"},
         lines({"📖 **Classical Repertory Totality Lab & Synthesis:**",
                "• 37 classical chapters (Mind, Vertigo, Head, Extremities, Generals).",
                "• Several rubrics combine into one totality.",
                "• Grade 3 (bold, 3 marks): characteristic symptoms proven repeatedly; grade 2 (italics, 2 marks): "
                "clinically confirmed; grade 1 (ordinary, 1 mark): occasional prover observations.",
                "• Remedies that do not overlap are filtered out."}),
         {"📚 Materia Medica flashcards", "🤖 AI Virtual Patient help", "📝 Mock tests & scoring",
          "🎓 Study Guidance"}},
        {{"organon", "hahnemann", "philosophy", "aphorism", "miasm", "vital force"},
         lines({"⚖️ **Organon & Homoeopathic Philosophy Mastery:**",
                "• The fundamental principles: similia similibus curentur, the single remedy, the minimum dose.",
                "• A roadmap of the key aphorisms: §1–18, §153, and §270 on LM potencies.",
                "• The chronic miasms: psora, sycosis and syphilis.",
                "• The twelve observations of post-prescription reactions."}),
         {"🎓 Study Guidance", "📚 Materia Medica flashcards", kRepertoryChip, "📝 Mock tests & scoring"}},
        {{"virtual", "simulator", "patient", "case"},
         lines({"🤖 **AI Virtual Patient Simulator:**",
                "• The simulated patient answers with real chief complaints and mental rubrics.",
                "• Take the whole case (aetiology, modalities, concomitants) before choosing remedies.",
                "• Your analysis is scored against the classical totality."}),
         {"📚 Materia Medica flashcards", "📝 Mock tests & scoring", "🎓 Study Guidance"}},
        {{"mock", "exam", "aiapget", "upsc", "test"},
         lines({"📝 **Mock Tests & Exam Simulation:**",
                "• AIAPGET and UPSC MO papers run on timed 90-minute countdowns.",
                "• Negative marking (−0.25) follows the national entrance rules.",
                "• Answer rationales open after you submit."}),
         {"🎓 Study Guidance", "📚 Materia Medica flashcards", "🤖 AI Virtual Patient help"}},
    };
    return rules;
}

// Returns a reference to a function-local static list, so it stays valid for the rest of the run.
// Patient is handled after the switch, which leaves no default label, so a compiler can warn when
// a new role is not handled here.
const QList<Rule>& rulesFor(BotRole role) {
    switch (role) {
    case BotRole::doctor:
        return doctorRules();
    case BotRole::student:
        return studentRules();
    case BotRole::patient:
        break;
    }
    return patientRules();
}

// Leading symbols that mark a text as a help topic. While a ticket is being collected, a message
// starting with one of them leaves the ticket dialogue, so a new topic chip needs its symbol here
// to have that effect.
const QStringList kHelpPrefixes{"📚", "🤖", "📝", "📖", "🎓", "🩺", "💊", "📄", "💳",
                                "🏥", "🔍", "❓", "💬", "📋", "❌", "⚖️", "🖨️", "💰"};

}  // namespace

// Returns fixed lower-case role names, with patient as the result after the switch.
QString botRoleName(BotRole role) {
    switch (role) {
    case BotRole::doctor:
        return QStringLiteral("doctor");
    case BotRole::student:
        return QStringLiteral("student");
    case BotRole::patient:
        break;
    }
    return QStringLiteral("patient");
}

namespace HelpBotRules {

// The false in the returned message marks it as the assistant's; send() stores user messages with
// true. Chips come back as ordinary text, so each has to lead somewhere: "💊 Track medicine order"
// matches the delivery rule, while "🚨 Raise incident ticket" matches no patient rule and falls
// through to the ticket check.
ChatMessage greeting(BotRole role) {
    switch (role) {
    case BotRole::doctor:
        return {QStringLiteral("👨⚕️ Hello Doctor! I’m your **Velmora Clinic Assistant**.\n\n"
                               "Tell me what is getting in your way. I’ll offer clear steps for clinic tools, and I "
                               "can help you contact support when needed."),
                false,
                {"🏥 OPD queue & next patient chime", kRepertoryChip, "🖨️ Thermal printer setup",
                 "💰 Consultation fee settlement", "🚨 Raise technical incident"}};
    case BotRole::student:
        return {QStringLiteral("🎓 Hello Scholar! I’m your **Velmora Academy Assistant**.\n\n"
                               "What would you like to work on today? I can guide you through learning tools or help "
                               "resolve an account problem."),
                false,
                {"🤖 AI Virtual Patient help", "📝 Mock tests & scoring", "📚 Materia Medica flashcards",
                 "🎓 Study Guidance", "🚨 Report bug / incident"}};
    case BotRole::patient:
        break;
    }
    return {QStringLiteral("👋 Hello! I’m your **Velmora Care Assistant**.\n\n"
                           "Tell me what you need help with. I’ll guide you step by step, and if it still isn’t "
                           "resolved, I can help you contact our care team."),
            false,
            {"🩺 Video call issue", "💊 Track medicine order", "📄 Download prescription", "💳 Payment / refund issue",
             "🚨 Raise incident ticket"}};
}

// Offered after a ticket is cancelled. Unlike the greeting's chips, this set leaves out the 🚨
// entry, which would lead back into the ticket dialogue.
QStringList topicChips(BotRole role) {
    switch (role) {
    case BotRole::doctor:
        return {"🏥 OPD queue & next patient chime", kRepertoryChip, "🖨️ Thermal printer setup",
                "💰 Consultation fee settlement"};
    case BotRole::student:
        return {"📚 Materia Medica flashcards", "🎓 Study Guidance", "🤖 AI Virtual Patient help",
                "📝 Mock tests & scoring"};
    case BotRole::patient:
        break;
    }
    return {"🩺 Video call issue", "💊 Track medicine order", "📄 Download prescription", "💳 Payment / refund issue"};
}

// The area is fixed by role, not asked from the user; answer() passes it to the ticket dialogue,
// which keeps it in the draft.
QString issueArea(BotRole role) {
    switch (role) {
    case BotRole::doctor:
        return QStringLiteral("Doctor Clinical ERP Issue");
    case BotRole::student:
        return QStringLiteral("Student Academy Issue");
    case BotRole::patient:
        break;
    }
    return QStringLiteral("General Patient Issue");
}

// The bold words can also be typed: "talk to support" contains no keyword of the three rule lists
// and is one of the ticket phrases, so it opens the ticket dialogue. Changing the wording here
// means changing that phrase list too.
QString fallbackText(BotRole role) {
    switch (role) {
    case BotRole::doctor:
        return QStringLiteral("I’m sorry that interrupted your work. Please add a little more detail, or choose "
                              "**Talk to support** and I’ll help you report it.");
    case BotRole::student:
        return QStringLiteral("I’m not fully certain what you need yet. Please describe it in another sentence, or "
                              "choose **Talk to support** for personal help.");
    case BotRole::patient:
        break;
    }
    return QStringLiteral("I’m sorry—I don’t have a confident answer for that yet.\n\n"
                          "You can describe the problem in a little more detail, or choose **Talk to support** and "
                          "I’ll help you send it to our care team.");
}

// The words of a phrase must be adjacent: "please open ticket" matches, "open my ticket" does not.
// A leading 🚨 is enough by itself, whatever text follows it.
bool hasTicketIntent(const QString& text) {
    const QString s = text.toLower();
    static const QStringList phrases{"raise ticket",   "open ticket",     "report bug",
                                     "contact support", "talk to support", "raise incident",
                                     "create ticket",  "technical incident", "submit ticket"};
    for (const QString& p : phrases) {
        if (s.contains(p)) return true;
    }
    return s.startsWith(QStringLiteral("🚨"));
}

// Tries the topic rules, then the ticket check, then the fallback. Because topics come first,
// "raise ticket for refund" from a patient gets the payment answer, while "raise ticket" alone
// starts the ticket dialogue.
BotAnswer automatedAnswer(BotRole role, const QString& text) {
    const QString s = text.toLower();
    for (const Rule& rule : rulesFor(role)) {
        for (const QString& word : rule.words) {
            if (s.contains(word)) {
                // A rule without its own chips still offers a way on: the support chip and the
                // chip for another question.
                return {BotAnswer::Kind::rule, rule.answer,
                        rule.quickReplies.isEmpty() ? QStringList{kTalkToSupportChip, kAskAnotherChip}
                                                    : rule.quickReplies};
            }
        }
    }
    // Text and chips stay empty because answer() reacts to this kind by starting the ticket
    // dialogue, which writes its own first prompt.
    if (hasTicketIntent(text)) return {BotAnswer::Kind::ticket, {}, {}};
    return {BotAnswer::Kind::fallback, fallbackText(role), {kTalkToSupportChip, kAskAnotherChip}};
}

// Compares the whole message, so "Stop" cancels but "the video will not stop" remains a usable
// ticket description. The chip itself is compared exactly, the typed words without regard to case.
bool isCancelRequest(const QString& text) {
    if (text == kCancelChip) return true;
    static const QStringList words{"cancel", "cancel ticket", "stop", "exit", "back to help", "exit ticket",
                                   "never mind"};
    return words.contains(text.toLower());
}

// Only the start of the text counts; a symbol further in does not make it a help request.
bool isHelpRequest(const QString& text) {
    for (const QString& prefix : kHelpPrefixes) {
        if (text.startsWith(prefix)) return true;
    }
    return false;
}

// Recognises topic titles typed without their leading symbol. The whole message must equal a
// title, so "Study Guidance" matches but "study guidance is missing" does not. Entries must be
// lower case, hence the conversion of the repertory title.
bool isTopicRequest(const QString& text) {
    static const QStringList topics{"materia medica flashcards", "study guidance", "mock tests & scoring",
                                    "ai virtual patient help", "organon & philosophy", kRepertoryTitle.toLower()};
    return topics.contains(text.toLower());
}

// Reduces an answer to its last ten digits, or returns nothing when there are fewer. "+91 90000
// 00001" becomes "919000000001" and then "9000000001", which drops the country code.
std::optional<QString> contactNumber(const QString& answer, const std::optional<QString>& knownPhone) {
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    QString digits = answer;
    // "ok" stands for the known number only if there is one, and that number goes through the same
    // digit check. Without a known number "ok" has no digits and is rejected.
    if (answer.toLower() == QLatin1String("ok") && knownPhone) digits = *knownPhone;
    digits.remove(nonDigits);
    if (digits.size() < 10) return std::nullopt;
    return digits.right(10);
}

// Builds the number shown after filing from the reply's id: "3fa85f64-5717" gives "3FA85F64". A
// reply that is no object, or has no id or an empty one, gives nothing, and filed() then omits the
// ID line.
std::optional<QString> ticketNumber(const Json& reply) {
    if (!reply.is_object() || !json::has(reply, "id")) return std::nullopt;
    const QString id = json::text(json::at(reply, "id"));
    if (id.isEmpty()) return std::nullopt;
    return id.left(8).toUpper();
}

// Ids of eight or more characters are cut to eight and upper-cased; shorter ones are returned
// unchanged, so "ab12" stays "ab12". A ticket without an id gives an empty string.
QString ticketShortId(const Json& ticket) {
    const QString id = json::has(ticket, "id") ? json::text(json::at(ticket, "id")) : QString();
    return id.size() >= 8 ? id.left(8).toUpper() : id;
}

// The comparison ignores case, and a ticket that falls back to "open" counts as unresolved.
bool ticketIsResolved(const Json& ticket) {
    return json::str(ticket, "status", QStringLiteral("open")).toLower() == QLatin1String("resolved");
}

// There are just two labels: every status other than resolved is shown as in progress.
QString ticketStatusLabel(const Json& ticket) {
    return ticketIsResolved(ticket) ? QStringLiteral("RESOLVED") : QStringLiteral("IN PROGRESS");
}

QString ticketSubject(const Json& ticket) {
    return json::str(ticket, "subject", QStringLiteral("Support Request"));
}

// Keeps the part before the first "T", so "YYYY-MM-DDThh:mm:ss" shows only its date. The date is
// the one written in the string, with no time zone conversion, and a value without a "T" is shown
// whole.
QString ticketCreatedText(const Json& ticket) {
    const auto created = json::optStr(ticket, "created_at");
    return QStringLiteral("Created: ") + (created ? created->section(QLatin1Char('T'), 0, 0) : QStringLiteral("Recently"));
}

}  // namespace HelpBotRules

// ---- conversation ----

HelpBotConversation::HelpBotConversation(BotRole role, std::optional<QString> knownPhone)
    : role_(role), knownPhone_(std::move(knownPhone)) {
    // The greeting goes in at construction, so the message list is never empty when a view first
    // reads it.
    messages_.append(HelpBotRules::greeting(role_));
}

// Appends an assistant message but leaves typing_ alone, so callers clear the flag themselves.
// Messages are only ever appended here, which suits a chat model that announces just the rows
// added since its last sync.
void HelpBotConversation::say(const QString& text, QStringList quickReplies) {
    messages_.append({text, false, std::move(quickReplies)});
}

// Drops the draft except for the contact number, which step 3 overwrites before a ticket can be
// filed again.
void HelpBotConversation::endTicketFlow() {
    step_ = 0;
    draft_.issueArea.clear();
    draft_.subject.clear();
    draft_.description.clear();
}

// step_ is 0 outside the ticket dialogue and 1, 2 or 3 while the subject, description or phone
// number is awaited. Blank input changes nothing: no row is added and the typing flag keeps its
// value.
HelpBotConversation::SendResult HelpBotConversation::send(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return {};
    // The user's message is stored before any reply is produced, so the chat keeps its order. The
    // typing flag set next stays on until a reply is written, which for answerLater happens in
    // answer().
    messages_.append({text, true, {}});
    typing_ = true;
    if (step_ == 0) return {Next::answerLater, text};

    const bool cancel = HelpBotRules::isCancelRequest(text);
    // Only a text that is no cancel, help or topic request is taken as the answer to the current
    // step. At step 2, "📄 Download prescription" is therefore not saved as the description; it
    // ends the dialogue and is answered as a question.
    if (!cancel && !HelpBotRules::isHelpRequest(text) && !HelpBotRules::isTopicRequest(text)) {
        return {takeStepAnswer(text), {}};
    }
    // Leaving the dialogue resets the step first; otherwise the user's next message would still be
    // taken as a ticket detail.
    endTicketFlow();
    // Cancel is checked before the help path, so a text that qualifies as both is confirmed as a
    // cancellation at once instead of being looked up in the rules.
    if (cancel) {
        typing_ = false;
        say(QStringLiteral("❌ Ticket creation cancelled. Returning to help chat. How else can I assist you?"),
            HelpBotRules::topicChips(role_));
        return {};
    }
    return {Next::answerLater, text};
}

// Second half of a send() that returned answerLater; the caller passes back the text from that
// result. The ticket branch returns early because startTicketFlow() clears the typing flag and
// writes the reply itself.
void HelpBotConversation::answer(const QString& text) {
    const BotAnswer a = HelpBotRules::automatedAnswer(role_, text);
    if (a.kind == BotAnswer::Kind::ticket) {
        startTicketFlow(HelpBotRules::issueArea(role_));
        return;
    }
    typing_ = false;
    say(a.text, a.quickReplies);
}

// Sets only the area and the step. Subject and description may still hold values from an earlier
// ticket, but steps 1 and 2 replace them before filing.
void HelpBotConversation::startTicketFlow(const QString& issueArea) {
    draft_.issueArea = issueArea;
    step_ = 1;
    typing_ = false;
    say(QStringLiteral("🚨 **Raise an Incident Ticket**\n\n"
                       "I will collect the necessary details and register an official ticket with our engineering "
                       "and support team.\n\n"
                       "**Step 1:** Please enter a brief **Subject / Headline** for your issue (e.g. *Payment "
                       "deducted but not updated* or *Unable to connect video call*)."),
        {HelpBotRules::kCancelChip});
}

// Stores the answer in the draft and moves one step on. Steps 1 and 2 accept any text that send()
// lets through; only the phone number is validated.
HelpBotConversation::Next HelpBotConversation::takeStepAnswer(const QString& text) {
    switch (step_) {
    case 1:
        draft_.subject = text;
        step_ = 2;
        typing_ = false;
        say(QStringLiteral("Thanks. **Step 2:** Please provide a short **Description** explaining what happened (any "
                           "error message, order ID, or steps to reproduce)."),
            {HelpBotRules::kCancelChip});
        return Next::nothing;
    case 2: {
        draft_.description = text;
        step_ = 3;
        typing_ = false;
        QString ask = QStringLiteral("Got it. **Step 3:** What is your **10-digit Phone number** (+91) for updates?");
        // The known number is shown as stored, not normalised; it is checked only when the user
        // replies "ok".
        if (knownPhone_) ask += QStringLiteral("\n*(Reply with your number or type 'ok' to use ") + *knownPhone_ + ")*";
        say(ask, {HelpBotRules::kCancelChip});
        return Next::nothing;
    }
    default: {
        const auto number = HelpBotRules::contactNumber(text, knownPhone_);
        // step_ stays at 3 after a bad number, so the next message is tried as a phone number
        // again and the subject and description are kept.
        if (!number) {
            typing_ = false;
            say(QStringLiteral("⚠️ Please enter a valid 10-digit Indian phone number so our team can follow up with "
                               "you."),
                {HelpBotRules::kCancelChip});
            return Next::nothing;
        }
        draft_.contactNumber = *number;
        // Ends the dialogue without endTicketFlow(), because the draft is still needed for filing
        // and for the confirmation text. The typing flag stays on until filed() or filingFailed()
        // clears it.
        step_ = 0;
        return Next::fileTicket;
    }
    }
}

// Leaves the typing flag on, since the outcome is still to come.
void HelpBotConversation::beginFiling() {
    messages_.append({QStringLiteral("⏳ Registering your incident ticket with Velmora support server..."), false, {}});
}

// Must follow an accepted phone number, because the text quotes the draft's subject and contact
// number. The contact holds exactly ten digits, so the +91 prefix gives a complete number.
void HelpBotConversation::filed(const std::optional<QString>& number) {
    typing_ = false;
    // Each empty string in the list becomes a blank line when the parts are joined.
    QStringList text{QStringLiteral("✅ **Incident Ticket Created Successfully!**"), QString()};
    if (number) text << QStringLiteral("• **Ticket ID:** `#") + *number + QStringLiteral("`");
    text << QStringLiteral("• **Subject:** ") + draft_.subject
         << QStringLiteral("• **Status:** OPEN (Assigned to Support)")
         << QStringLiteral("• **Contact:** +91 ") + draft_.contactNumber << QString()
         << QStringLiteral("Our clinical support team has received your ticket and will reach out via WhatsApp / "
                           "phone shortly.");
    say(text.join(QLatin1Char('\n')), {HelpBotRules::kViewTicketsChip, QStringLiteral("❓ Ask another question")});
}

// The draft is left untouched, so the collected details are still there when the retry chip is
// offered. step_ is already 0, so the user's next message is handled as an ordinary question.
void HelpBotConversation::filingFailed(const QString& errorText, const QString& supportEmail) {
    typing_ = false;
    say(QStringLiteral("⚠️ Could not save ticket: ") + errorText + QStringLiteral("\n\nPlease try again or email us "
                                                                                  "directly at **") +
            supportEmail + QStringLiteral("**."),
        {HelpBotRules::kRetryChip});
}
