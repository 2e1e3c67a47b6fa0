/*
 * Checks ApiClient::getJsonBytes() against a local fake server. Each test gets fresh services from
 * init(), registers a reply for GET /rubrics, runs the request to its end with runTask() and then
 * looks at the value or error and at how often the server was asked. Where the body matters to a
 * decoder, the bytes go on to rubricsFromBytes(), so the tests also cover the agreement between
 * client and parser: UTF-8 text with spare room behind it.
 */
#include "core/api/api_client.h"
#include "core/json/fast_json.h"
#include "core/storage/token_storage.h"
#include "features/repertorization/data/repertory_records.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The bytes road of a JSON GET (what long lists decode from) keeps every habit of the client's
// JSON road: retries, the token refresh on a 401, the "detail" of an error reply, the idle time-out.

class ApiClientJsonBytesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { env.reset(); }

    void bodyArrivesWithRoomForTheParser();
    void droppedConnectionIsRetried();
    void expiredTokenIsRefreshedOnce();
    void errorReplyCarriesItsDetail_data();
    void errorReplyCarriesItsDetail();
    void silentServerFailsAfterTheIdleTimeOut();
    void bodyInAnotherCharsetArrivesAsUtf8();

private:
    std::unique_ptr<TestServices> env;
    // Counts how often the client reported the session as ended; a refresh that works must leave
    // it at 0.
    int expiredCount = 0;
};

void ApiClientJsonBytesTest::init() {
    env = std::make_unique<TestServices>();
    expiredCount = 0;
    env->api().setOnSessionExpired([this] { ++expiredCount; });
    // The client would otherwise pause between attempts; one millisecond keeps the retry test
    // quick without switching retries off.
    env->api().setRetryDelays(1ms, 1ms);
}

void ApiClientJsonBytesTest::bodyArrivesWithRoomForTheParser() {
    const QByteArray body = R"([{"id": 1, "full_text": "HEAD - pain"}])";
    env->server.on("GET", "/rubrics", FakeReply::raw(200, body));
    const auto result = runTask(env->api().getJsonBytes(QStringLiteral("/rubrics")));
    QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
    QCOMPARE(*result.value, body);
    // The decoder reads it where it lies instead of copying it.
    QVERIFY(fastjson::detail::roomBehind(*result.value) >= kHttpBodySlack);
    const auto rows = rubricsFromBytes(*result.value);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].fullText, QStringLiteral("HEAD - pain"));
}

void ApiClientJsonBytesTest::droppedConnectionIsRetried() {
    int seen = 0;
    env->server.on("GET", "/rubrics", [&seen](const RecordedRequest&) {
        // Qt's HTTP stack repeats a dropped GET once by itself, so the two drops make up one
        // failed attempt of the client, and the third request is its first retry.
        return ++seen <= 2 ? FakeReply::drop() : FakeReply::raw(200, "[]");
    });
    const auto result = runTask(env->api().getJsonBytes(QStringLiteral("/rubrics")));
    QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
    QCOMPARE(*result.value, QByteArray("[]"));
    QCOMPARE(seen, 3);
}

void ApiClientJsonBytesTest::expiredTokenIsRefreshedOnce() {
    env->secrets->set(TokenStorage::kAccessTokenKey, QStringLiteral("old-access"));
    env->secrets->set(TokenStorage::kRefreshTokenKey, QStringLiteral("old-refresh"));
    env->server.on("POST", "/auth/refresh", FakeReply::json({{"access_token", "new-access"}}));
    env->server.on("GET", "/rubrics", [](const RecordedRequest& request) {
        // The stored token gets a 401, so the body can arrive only if the client refreshed and
        // then sent the request again with the new token.
        if (request.header("authorization") != "Bearer new-access") return FakeReply::json({{"detail", "Expired"}}, 401);
        return FakeReply::raw(200, "[1]");
    });
    const auto result = runTask(env->api().getJsonBytes(QStringLiteral("/rubrics")));
    QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
    QCOMPARE(*result.value, QByteArray("[1]"));
    QCOMPARE(env->server.count("POST", "/auth/refresh"), 1);
    QCOMPARE(expiredCount, 0);
}

void ApiClientJsonBytesTest::errorReplyCarriesItsDetail_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("detail") << 404 << QByteArray(R"({"detail": "No such chapter."})") << QStringLiteral("No such chapter.");
    // A body that is not JSON has no detail to show, so the text is built from the status and the
    // HTML stays out of it.
    QTest::newRow("no detail") << 500 << QByteArray("<html>oops</html>") << QStringLiteral("Something went wrong (500).");
}

void ApiClientJsonBytesTest::errorReplyCarriesItsDetail() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    env->server.on("GET", "/rubrics", FakeReply::raw(status, body));
    const auto result = runTask(env->api().getJsonBytes(QStringLiteral("/rubrics")));
    const auto failure = errorAs<ApiException>(result.error);
    QVERIFY2(failure, qPrintable(errorText(result.error)));
    QCOMPARE(failure->status(), status);
    QCOMPARE(failure->text(), text);
    // An error reply is an answer: it is not asked for again.
    QCOMPARE(env->server.count("GET", "/rubrics"), 1);
}

void ApiClientJsonBytesTest::silentServerFailsAfterTheIdleTimeOut() {
    env->api().setIdleTimeout(200ms);
    FakeReply never = FakeReply::raw(200, "[]");
    // Ten minutes, far beyond the 200 ms limit, so the time-out is what ends the request.
    never.delayMs = 600000;
    env->server.on("GET", "/rubrics", never);
    const auto result = runTask(env->api().getJsonBytes(QStringLiteral("/rubrics")));
    const auto failure = errorAs<NetworkError>(result.error);
    QVERIFY2(failure, qPrintable(errorText(result.error)));
    QCOMPARE(failure->text(), QString::fromLatin1(ApiClient::kIdleTimeoutText));
    // A time-out is not treated like a dropped connection: the server had the request, and it is
    // not sent again.
    QCOMPARE(env->server.count("GET", "/rubrics"), 1);
}

void ApiClientJsonBytesTest::bodyInAnotherCharsetArrivesAsUtf8() {
    env->server.on("GET", "/rubrics",
                   FakeReply::raw(200, "[{\"full_text\": \"caf\xE9\"}]", "application/json; charset=iso-8859-1"));
    const auto result = runTask(env->api().getJsonBytes(QStringLiteral("/rubrics")));
    QVERIFY2(result.ok(), qPrintable(errorText(result.error)));
    QCOMPARE(rubricsFromBytes(*result.value).at(0).fullText, QStringLiteral("caf\u00e9"));
}

QTEST_GUILESS_MAIN(ApiClientJsonBytesTest)
#include "api_client_json_bytes_test.moc"
