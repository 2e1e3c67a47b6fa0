// The invited doctor's engagement offers (read and answered by their link, without a session) and
// the WhatsApp log that the platform's assistant keeps with patients.

#include "local_platform.h"
#include "online_doctor_portal.h"

#include <QDateTime>

#include <memory>

// The link of the pending offer, printed when the platform starts.
QString localPendingOfferToken() { return QStringLiteral("OFFER-ROHAN-7Q2X"); }

namespace {

// Offers live in a std::map, whose elements stay in place when others are added, so the pointers
// handed out by offerFor remain usable.
struct OfferBook {
    std::map<QString, Json> offers;  // by token
};

// The list route returns messages in stored order without sorting, so a new message has to go in
// at the front.
struct WhatsAppLog {
    std::vector<Json> messages;  // newest first
    // Starts above the seeded ids, which run from 3 to 7, so a reply never repeats one of them.
    int next = 100;
};

// Sets up the sample doctor first, then the offers with their two public routes, then the message
// log with its two signed-in routes. The books are held by the handlers that capture them, so
// changes last as long as the routes do and are not written anywhere.
void installOnboardingOnlineRoutes(LocalPlatform& platform) {
    // An online-only doctor, whose dashboard reads the WhatsApp log below.
    const LocalPlatform::Account& arjun =
        platform.addAccount({QStringLiteral("online doctor without a clinic (allopathy): his dashboard, the bookings made with him, WhatsApp inquiries"), QStringLiteral("doctor"), fixtures::password(),
                             Json{{"full_name", "Arjun Rao"},
                                  {"email", "arjun@online.velmora.in"},
                                  {"phone_number", "9848045678"},
                                  {"system_role", "clinic_user"},
                                  {"doctor_stream", "allopathy"},
                                  {"clinic_roles", Json::object()}}});
    // His online profile, without a clinic: his dashboard and the patients' directory read it.
    platform.shared<OnlineDoctorPortal>()->profiles[arjun.id()] = Json{
        {"id", "p-online-2"},
        {"user_id", json::toStd(arjun.id())},
        {"clinic_id", ""},
        {"name", "Dr. Arjun Rao"},
        {"medical_system", "allopathy"},
        {"verification_status", "approved"},
        {"qualification", "MBBS, DCH"},
        {"medical_registration_number", "KMC-88214"},
        {"registration_council", "Karnataka Medical Council"},
        {"registration_state", "Karnataka"},
        {"experience_years", 9},
        {"consultation_fee", 450},
        {"specializations", "Paediatrics, General physician"},
        {"conditions", "Fever, cough, cold, allergies"},
        {"languages", "English, Kannada, Hindi"},
        {"online_enabled", true},
        {"first_time_setup_required", false},
        {"available_timings",
         {{"slots", Json::array({Json{{"start", "10:00"}, {"end", "13:00"}}, Json{{"start", "07:00 PM"}, {"end", "10:00 PM"}}})},
          {"slot_duration_minutes", 30}}},
        {"bank_account_number", "30211098765432"},
        {"bank_account_holder_name", "Arjun Rao"},
        {"bank_ifsc_code", "SBIN0004321"},
        {"bank_upi_id", "arjun@oksbi"}};
    auto book = std::make_shared<OfferBook>();
    // Stored under the token that localPendingOfferToken returns, so the printed link and this
    // entry cannot drift apart.
    book->offers[localPendingOfferToken()] = Json{{"doctor_name", "Rohan Kulkarni"},
                                                  {"stream", "Homeopathy"},
                                                  {"qualification", "BHMS, MD (Hom)"},
                                                  {"registration_number", "MH-HOM-44821"},
                                                  {"registration_council", "Maharashtra Council of Homoeopathy"},
                                                  {"registration_state", "Maharashtra"},
                                                  {"offer_status", "pending"},
                                                  {"platform_fee_percent", 12.5}};
    // An offer that is already answered: reading it works, while responding to it ends in 409. Its
    // response time has the same form that the respond route writes.
    book->offers[QStringLiteral("OFFER-NISHA-ACCEPTED")] = Json{{"doctor_name", "Nisha Patel"},
                                                                {"stream", "Homeopathy"},
                                                                {"qualification", "BHMS"},
                                                                {"offer_status", "accepted"},
                                                                {"offer_responded_at", "2026-12-01 10:42"}};

    // Looks up the offer named in the path. The result points into the book, so what a handler
    // writes through it is seen by the next request; null means that the token is unknown.
    const auto offerFor = [book](LocalPlatform::Call& call) -> Json* {
        auto it = book->offers.find(call.param(QStringLiteral("token")));
        return it == book->offers.end() ? nullptr : &it->second;
    };
    // Registered with on rather than onSignedIn: the token in the path is what identifies the
    // caller, and the handler uses no account.
    platform.on("GET", QStringLiteral("/onboarding/doctor-offer/{token}"), [offerFor](LocalPlatform::Call& call) {
        Json* offer = offerFor(call);
        if (!offer) return LocalPlatform::error(404, QStringLiteral("Offer link not found"));
        return FakeReply::json(*offer);
    });
    // The checks run from the link to the offer to the request: 404 for an unknown token, 409 for
    // an answered offer, 422 for a bad action. A bad action on an answered offer therefore gives
    // 409.
    platform.on("POST", QStringLiteral("/onboarding/doctor-offer/{token}/respond"), [offerFor](LocalPlatform::Call& call) {
        Json* offer = offerFor(call);
        if (!offer) return LocalPlatform::error(404, QStringLiteral("Offer link not found"));
        // An offer without a status counts as pending, and the comparison ignores case. This is
        // what makes an answer final, since the code below replaces the status.
        if (json::str(*offer, "offer_status", QStringLiteral("pending")).toLower() != QLatin1String("pending"))
            return LocalPlatform::error(409, QStringLiteral("This offer has already been answered"));
        // Matched exactly, so "Accept" with a capital is refused. Past this check the status, the
        // time and the note are written together; nothing is changed by a refused request.
        const QString action = json::str(call.body(), "action");
        if (action != QLatin1String("accept") && action != QLatin1String("reject"))
            return LocalPlatform::error(422, QStringLiteral("The action must be accept or reject"));
        (*offer)["offer_status"] = action == QLatin1String("accept") ? "accepted" : "rejected";
        (*offer)["offer_responded_at"] = json::toStd(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        (*offer)["response_note"] = json::toStd(json::str(call.body(), "note"));
        // The answer does not carry the changed offer; the GET route on the same token shows it.
        return FakeReply::json(Json{{"ok", true}});
    });

    auto log = std::make_shared<WhatsAppLog>();
    // Seeded in falling order of id and time, as the list expects. Some entries leave out
    // patient_name, patient_id or intent, so a reader must cope with absent fields.
    log->messages = {
        Json{{"id", 7}, {"direction", "inbound"}, {"patient_name", "Ravi Shankar"}, {"phone", "+919800012345"}, {"patient_id", "pt1"},
             {"intent", "escalate_to_clinic"}, {"created_at", "2026-12-18T18:42:10Z"},
             {"message_text", "The rash has spread to my arms since yesterday and it itches at night. Should I keep taking the pills?"},
             {"reply_text", "I have passed your message to your clinic. A doctor will reply to you here shortly. If you have trouble "
                            "breathing or swelling of the face, please go to the nearest emergency room."}},
        Json{{"id", 6}, {"direction", "outbound"}, {"patient_name", "Ravi Shankar"}, {"phone", "+919800012345"}, {"patient_id", "pt1"},
             {"created_at", "2026-12-18T09:00:00Z"}, {"message_text", "Reminder: your follow-up with Dr. Kavya Menon is due this week."}},
        Json{{"id", 5}, {"direction", "inbound"}, {"patient_name", "Lakshmi Nair"}, {"phone", "+919811122233"},
             {"intent", "book_consultation"}, {"created_at", "2026-12-17T16:05:44Z"},
             {"message_text", "I want an online consultation for my son, fever and cold for 3 days."},
             {"reply_text", "Here are the next open slots: Today 5:00 PM, Today 5:30 PM, Tomorrow 10:00 AM. Reply with the slot "
                            "number to book. The consultation fee is Rs 500 and is paid before the call. You will get a "
                            "link to join at the booked time. Reply STOP to end these messages."}},
        Json{{"id", 4}, {"direction", "inbound"}, {"patient_name", "Farhan Ali"}, {"phone", "+919822233344"},
             {"intent", "medicine_tracking"}, {"created_at", "2026-12-16T11:20:00Z"}, {"message_text", "Where is my medicine parcel?"},
             {"reply_text", "Your parcel left the dispensary yesterday and should reach you by Friday."}},
        Json{{"id", 3}, {"direction", "inbound"}, {"phone", "+919833344455"}, {"created_at", "2026-12-15T08:02:00Z"},
             {"message_text", "Thank you doctor, feeling much better."}, {"reply_text", ""}},
    };
    // Direction and search must both match, and the limit is applied to what is left. The result
    // is thus the newest matching messages, not the matches among the newest messages.
    platform.onSignedIn("GET", QStringLiteral("/whatsapp/messages"), [log](LocalPlatform::Call& call) {
        const QString direction = call.query(QStringLiteral("direction"));
        // Lowered here and again in the text searched, which makes the search ignore case. The
        // direction is compared as it was sent.
        const QString search = call.query(QStringLiteral("search")).toLower();
        // toInt gives 0 for text that is not a number, and the clamp lifts that to 1; 250 becomes
        // 100. The lower bound also suits the loop, which tests the size after adding a message.
        const int limit = std::clamp(call.query(QStringLiteral("limit")).toInt(), 1, 100);
        Json list = Json::array();
        for (const Json& m : log->messages) {
            if (!direction.isEmpty() && json::str(m, "direction") != direction) continue;
            if (!search.isEmpty()) {
                // The spaces keep a word from matching across the end of one field and the start
                // of the next. The assistant's reply_text is not part of the search.
                const QString haystack =
                    (json::str(m, "patient_name") + QLatin1Char(' ') + json::str(m, "phone") + QLatin1Char(' ') + json::str(m, "message_text"))
                        .toLower();
                // Every word of the search, anywhere in the name, the number or the text.
                const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // "nair fever" finds message 5 through its name and its text, while "nair parcel"
                // finds nothing because no single message has both. A search made only of spaces
                // yields no words, and all_of then lets each message through.
                if (!std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); })) continue;
            }
            list.push_back(m);
            if (int(list.size()) >= limit) break;
        }
        return FakeReply::json(list);
    });
    // Records the reply in the log as an outbound message; the handler itself sends nothing.
    platform.onSignedIn("POST", QStringLiteral("/whatsapp/reply"), [log](LocalPlatform::Call& call) {
        const Json body = call.body();
        // Trimmed before the check, so a message of spaces is refused, and the trimmed text is
        // what gets stored.
        const QString message = json::str(body, "message").trimmed();
        if (message.isEmpty()) return LocalPlatform::error(422, QStringLiteral("The message is empty"));
        // Has to come before the record is built: body is const, and reading an absent key of a
        // const Json with [] is undefined, so phone must be known to exist.
        if (json::str(body, "phone").isEmpty()) return LocalPlatform::error(422, QStringLiteral("This patient has no WhatsApp number"));
        // The id counter moves on with each reply. A missing name becomes "Patient", and a missing
        // patient_id is stored as null.
        Json sent{{"id", log->next++},
                  {"direction", "outbound"},
                  {"patient_name", body.value("patient_name", Json("Patient"))},
                  {"phone", body["phone"]},
                  {"patient_id", body.value("patient_id", Json())},
                  {"created_at", json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))},
                  {"message_text", json::toStd(message)}};
        // Inserted in front to keep the newest-first order, so the next list request shows the
        // reply at the top.
        log->messages.insert(log->messages.begin(), std::move(sent));
        return FakeReply::json(Json{{"ok", true}});
    });
}

}  // namespace

// Hands the installer to the platform. The function is in an unnamed namespace, so other source
// files cannot call it by name.
VELMORA_PLATFORM_ROUTES("onboarding_online", installOnboardingOnlineRoutes);
