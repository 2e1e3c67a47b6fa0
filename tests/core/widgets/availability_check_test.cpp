/*
 * Checks the look-up that asks the server whether an e-mail address or phone number is still free
 * while the user types. Text goes in through setText, is normalised and judged checkable or not,
 * waits out a delay that restarts with a change, and then becomes one GET request. The answer sets
 * or clears an optional error text, provided the field still holds what was asked about. A fake
 * server supplies the replies and records the requests, so tests wait on its counts before they
 * read the error.
 */
#include "core/widgets/availability_check.h"

#include "support/async_test.h"
#include "support/test_services.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {
// Just the path: the fake server matches on it, while the recorded target also carries the query.
const QString kPath = QStringLiteral("/auth/check-availability");
}

class AvailabilityCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksOnlyCheckableTextAfterTheLastChange_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("expectedQuery");
        // The kind travels through the table as an int and is cast back where the check is built.
        const int email = static_cast<int>(AvailabilityCheck::Kind::email);
        const int phone = static_cast<int>(AvailabilityCheck::Kind::phone);
        QTest::newRow("address typed in steps, one look-up of the last text")
            << email << QStringList{"Asha@Example", "Asha@Example.", " Asha+1@Example.IN "} << "email=asha%2B1%40example.in";
        QTest::newRow("address without a dot") << email << QStringList{"asha@example"} << "";
        QTest::newRow("address without an at sign") << email << QStringList{"asha.example.in"} << "";
        // Five digits are too few to ask about, so just the complete number leads to a request.
        QTest::newRow("ten digits") << phone << QStringList{"98765", "9876543210"} << "phone_number=9876543210";
        QTest::newRow("nine digits") << phone << QStringList{"987654321"} << "";
    }
    void checksOnlyCheckableTextAfterTheLastChange() {
        QFETCH(int, kind);
        QFETCH(QStringList, typed);
        QFETCH(QString, expectedQuery);
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(Json{{"email_available", true}, {"phone_available", true}}));
        // Declared before the check, so it is destroyed after it.
        QObject owner;
        AvailabilityCheck check(static_cast<AvailabilityCheck::Kind>(kind), env.api(), env.services().get<TimerIntervals>(), &owner);
        // The texts arrive without a return to the event loop, so no timer can fire between them.
        for (const QString& text : typed) check.setText(text);
        // Rows that expect no request skip this wait and rely on the fixed pause below.
        if (!expectedQuery.isEmpty()) QVERIFY(waitUntil([&] { return env.server.count("GET", kPath) >= 1; }));
        QTest::qWait(100);  // and no other look-up follows
        QVERIFY(env.waitForReplies());
        const auto requests = env.server.requests("GET", kPath);
        if (expectedQuery.isEmpty()) {
            QCOMPARE(requests.size(), 0);
        } else {
            QCOMPARE(requests.size(), 1);
            QCOMPARE(QString::fromLatin1(requests.first().target), kPath + QLatin1Char('?') + expectedQuery);
            // The look-up carries no sign-in, so it also works for someone who has no account yet.
            QVERIFY(!requests.first().hasHeader("authorization"));
        }
    }

    void waitsAfterTheLastChange() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(Json{{"email_available", true}}));
        // Puts the delay at its full length so that it can be compared with kDelayMs in real
        // milliseconds.
        env.services().get<TimerIntervals>().setScale(1.0);
        QObject owner;
        AvailabilityCheck check(AvailabilityCheck::Kind::email, env.api(), env.services().get<TimerIntervals>(), &owner);
        // Each pause is shorter than the delay; a look is only a proof while the machine kept up.
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        check.setText(QStringLiteral("a@b.in"));
        QTest::qWait(250);
        // qWait can overrun on a busy machine. If the pause really lasted as long as the delay, a
        // request is legitimate and the count of zero proves nothing.
        const bool firstPauseShort = sinceFirst.elapsed() < AvailabilityCheck::kDelayMs;
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        // The second text must restart the delay. After another 250 ms part of it is still left,
        // so nothing has been sent.
        check.setText(QStringLiteral("a@b.inx"));
        QTest::qWait(250);
        if (firstPauseShort && sinceSecond.elapsed() < AvailabilityCheck::kDelayMs) {
            QCOMPARE(env.server.count("GET", kPath), 0);
        }
        // Exactly one request follows the two texts, given up to two seconds to arrive.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kPath) == 1; }, 2000));
    }

    void takenAnswerKeepsTheServerTextOrAFallback_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        const int email = static_cast<int>(AvailabilityCheck::Kind::email);
        const int phone = static_cast<int>(AvailabilityCheck::Kind::phone);
        // The server's own wording wins, and the fixed sentence for that kind is the fallback.
        QTest::newRow("e-mail with server text") << email << "a@b.in" << QByteArray(R"({"email_available":false,"email_error":"Email taken"})")
                                                 << "Email taken";
        QTest::newRow("e-mail without text") << email << "a@b.in" << QByteArray(R"({"email_available":false})")
                                             << "This email is already in use.";
        QTest::newRow("number without text") << phone << "9876543210" << QByteArray(R"({"phone_available":false})")
                                             << "This mobile number is already in use.";
        // The value is the string "false", not the JSON boolean. Just a real false marks the text
        // as taken, so an odd reply does not block the user.
        QTest::newRow("text true is not false") << email << "a@b.in" << QByteArray(R"({"email_available":"false"})") << "";
        QTest::newRow("missing value means available") << email << "a@b.in" << QByteArray(R"({})") << "";
    }
    void takenAnswerKeepsTheServerTextOrAFallback() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        TestServices env;
        env.server.on("GET", kPath, FakeReply::raw(200, reply));
        QObject owner;
        AvailabilityCheck check(static_cast<AvailabilityCheck::Kind>(kind), env.api(), env.services().get<TimerIntervals>(), &owner);
        check.setText(text);
        QVERIFY(waitUntil([&] { return env.server.count("GET", kPath) == 1; }));
        // The count rises when the request arrives, before its answer has been handled. Without
        // this wait, the rows that expect no error could pass too early.
        QVERIFY(env.waitForReplies());
        QCOMPARE(check.takenError().value_or(QString()), expected);
    }

    void aFreeAnswerOrTextThatCannotBeCheckedClearsTheTakenText() {
        TestServices env;
        // The queued reply answers the first look-up, and the standing one below answers those
        // after it: first taken, then free.
        env.server.enqueue("GET", kPath, FakeReply::json(Json{{"email_available", false}}));
        env.server.on("GET", kPath, FakeReply::json(Json{{"email_available", true}}));
        QObject owner;
        AvailabilityCheck check(AvailabilityCheck::Kind::email, env.api(), env.services().get<TimerIntervals>(), &owner);
        check.setText(QStringLiteral("a@b.in"));
        QVERIFY(waitUntil([&] { return check.takenError().has_value(); }));
        check.setText(QStringLiteral("a@b.co"));
        QVERIFY(check.takenError().has_value());  // kept until the new answer
        QVERIFY(waitUntil([&] { return !check.takenError().has_value(); }));

        // An error can also be set from outside, without a look-up.
        check.setTakenError(QStringLiteral("taken"));
        // Without a dot the address cannot be checked, so no answer will come to clear the error.
        // It has to go at once.
        check.setText(QStringLiteral("a@b"));
        QVERIFY(!check.takenError().has_value());
    }

    void answerAboutTextNoLongerInTheFieldIsDropped() {
        TestServices env;
        FakeReply slow = FakeReply::json(Json{{"email_available", false}, {"email_error", "old address taken"}});
        // The delay leaves time to change the text after the request has arrived and before its
        // answer does.
        slow.delayMs = 150;
        env.server.on("GET", kPath, slow);
        QObject owner;
        AvailabilityCheck check(AvailabilityCheck::Kind::email, env.api(), env.services().get<TimerIntervals>(), &owner);
        check.setText(QStringLiteral("old@b.in"));
        QVERIFY(waitUntil([&] { return env.server.count("GET", kPath) == 1; }));
        // This text starts no look-up of its own, so a late answer is the one thing that could set
        // an error here.
        check.setText(QStringLiteral("old@b"));  // typed on while the look-up ran
        QVERIFY(env.waitForReplies());
        QVERIFY(!check.takenError().has_value());
    }

    void failedLookUpChangesNothing() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(Json{{"detail", "down"}}, 500));
        QObject owner;
        AvailabilityCheck check(AvailabilityCheck::Kind::phone, env.api(), env.services().get<TimerIntervals>(), &owner);
        // Set before the text changes, so the test covers both steps: neither typing a checkable
        // number nor the failed reply may remove it.
        check.setTakenError(QStringLiteral("This mobile number is already in use."));
        check.setText(QStringLiteral("9876543210"));
        QVERIFY(waitUntil([&] { return env.server.count("GET", kPath) >= 1; }));
        QVERIFY(env.waitForReplies());
        QCOMPARE(check.takenError().value_or(QString()), QStringLiteral("This mobile number is already in use."));
    }

    void combinedRequestNamesBothValues() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(Json{{"email_available", true}}));
        const auto result = runTask(requestAvailability(env.api(), QStringLiteral("a b@c.in"), QStringLiteral("9876543210")));
        QVERIFY(result.ok());
        // The space becomes %20 and the at sign %40, and both values share one request with the
        // e-mail first.
        QCOMPARE(QString::fromLatin1(env.server.requests("GET", kPath).first().target),
                 kPath + QStringLiteral("?email=a%20b%40c.in&phone_number=9876543210"));
    }
};

QTEST_MAIN(AvailabilityCheckTest)
#include "availability_check_test.moc"
