// The online doctor onboarding of the local platform: the doctor whose first setting is required
// saves it and is asked no more, the pending offer is answered once by its link without a session,
// and the WhatsApp log filters, searches and records a reply.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "support/async_test.h"
#include "support/sign_in_as.h"

// Declared by hand, so the signature must match the definition it links to. It has to stay at
// global scope, since inside an anonymous namespace it would name a different function.
QString localPendingOfferToken();

// Each test builds its own services and platform, so a saved setting, an answered offer or a
// recorded reply in one test is not a precondition of another.
class OnboardingOnlineRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theNewDoctorSavesHerFirstSetting() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("kavya@sunrise.in"), QStringLiteral("doctor")));
        const auto before = runTask(env.api().get(QStringLiteral("/online/doctor/me")));
        QVERIFY(before.ok());
        // Checked before the save so that the false read afterwards proves a change, not a flag
        // that was never set.
        QVERIFY(json::isTrue(*before.value, "first_time_setup_required"));
        // With is_24x7 true the slot list may be empty. It is written as Json::array() because
        // bare braces would not produce an empty list.
        const Json body{{"consultation_fee", 500.0}, {"online_enabled", true},
                        {"available_timings", {{"format", "12h"}, {"is_24x7", true}, {"slots", Json::array()}, {"slot_duration_minutes", 30}}},
                        {"bank_account_number", "123"}, {"bank_account_holder_name", "Kavya"}, {"bank_ifsc_code", "HDFC0001"}, {"bank_upi_id", ""}};
        QVERIFY(runTask(env.api().put(QStringLiteral("/online/doctor/me"), body)).ok());
        // Reads the profile again instead of using the reply to the save, so the checks below
        // cover what the platform kept.
        const auto after = runTask(env.api().get(QStringLiteral("/online/doctor/me")));
        QVERIFY(!json::isTrue(*after.value, "first_time_setup_required"));
        QCOMPARE(json::number(*after.value, "consultation_fee"), 500.0);
        QVERIFY(json::isTrue(*after.value, "online_enabled"));
    }

    void thePendingOfferIsAnsweredOnceWithoutASession() {
        TestServices env;
        LocalPlatform platform(env.server);
        env.startSignedOut();
        // The token in the path is what selects the offer, and the same path serves both reading
        // it and, with /respond added, answering it.
        const QString path = QStringLiteral("/onboarding/doctor-offer/") + localPendingOfferToken();
        const auto offer = runTask(env.api().get(path));
        QVERIFY(offer.ok());
        QCOMPARE(json::str(*offer.value, "offer_status"), QStringLiteral("pending"));
        QVERIFY(runTask(env.api().post(path + QStringLiteral("/respond"), Json{{"action", "accept"}, {"note", ""}}, false)).ok());
        QCOMPARE(json::str(*runTask(env.api().get(path)).value, "offer_status"), QStringLiteral("accepted"));
        // The offer already reads accepted, so a second answer is refused even though its action
        // differs from the first.
        QVERIFY(!runTask(env.api().post(path + QStringLiteral("/respond"), Json{{"action", "reject"}, {"note", ""}}, false)).ok());
        QVERIFY(!runTask(env.api().get(QStringLiteral("/onboarding/doctor-offer/nope"))).ok());
    }

    void theWhatsAppLogFiltersSearchesAndRecordsAReply() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("arjun@online.velmora.in"), QStringLiteral("doctor")));
        const auto all = runTask(env.api().get(QStringLiteral("/whatsapp/messages?limit=100")));
        // ok() is tested first, so the value is dereferenced only on success. The lower bound of 4
        // leaves room for more messages in the log.
        QVERIFY(all.ok() && all.value->size() >= 4);
        // The %20 is an encoded space, so the search text is "fever cold", combined with the
        // inbound filter.
        const auto replies = runTask(env.api().get(QStringLiteral("/whatsapp/messages?limit=100&direction=inbound&search=fever%20cold")));
        // QCOMPARE leaves the test on a mismatch, so the [0] below is reached only when one entry
        // exists.
        QCOMPARE(replies.value->size(), size_t(1));
        QCOMPARE(json::str((*replies.value)[0], "patient_name"), QStringLiteral("Lakshmi Nair"));
        // A null patient_id is accepted, with the phone and name still given.
        QVERIFY(runTask(env.api().post(QStringLiteral("/whatsapp/reply"),
                                       Json{{"phone", "+919811122233"}, {"message", "Booked."}, {"patient_name", "Lakshmi Nair"}, {"patient_id", nullptr}}))
                    .ok());
        const auto sent = runTask(env.api().get(QStringLiteral("/whatsapp/messages?limit=100&direction=outbound")));
        // Looking at index 0 relies on the log listing the newest message first, so the reply just
        // sent leads the outbound entries.
        QCOMPARE(json::str((*sent.value)[0], "message_text"), QStringLiteral("Booked."));
    }
};

QTEST_MAIN(OnboardingOnlineRoutesTest)
#include "onboarding_online_routes_test.moc"
