// Follow-up reminders: the list, its empty case and failed loads, and sending through the link with the
// clipboard taking over when the browser does not open it.

#include "features/followups/presentation/follow_ups_screen.h"
#include "features/settings/admin_test_helpers.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QToolButton>

namespace {

using App = AdminApp<FollowUpsScreen>;

// The tests pick these rows by position, so their order matters. Row 0 has a web link and a
// message, row 1 has neither, and row 2 has a message but a link with the javascript scheme. The
// tests also wait for a row count of 3, so adding a row here means changing those checks.
Json rows() {
    return {{"followups",
             {{{"patient_name", "Asha Rao"}, {"phone", "9123456780"}, {"status", "OVERDUE"}, {"follow_up_date", "2026-12-10"},
               {"whatsapp_link", "https://wa.me/919123456780?text=Hello"}, {"message", "Hello Asha"}},
              {{"patient_name", ""}, {"status", "due"}},
              {{"patient_name", "Ravi"}, {"whatsapp_link", "javascript:alert(1)"}, {"message", "Hi Ravi"}}}}};
}

// The send button is not looked up as a widget: its place is worked out from the row's rectangle
// by the screen's own sendButtonRect(). visualRect() answers in viewport coordinates, so the click
// goes to the viewport and not to the list. The list must already be shown and filled, or the
// index is invalid and there is no rectangle to aim at.
void clickSend(App& app, int row) {
    auto* list = app.find<QAbstractItemView>(QStringLiteral("followUpList"));
    const QRect button = FollowUpsScreen::sendButtonRect(list->visualRect(list->model()->index(row, 0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
}

}  // namespace

class FollowUpsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyList() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/followups/all"), FakeReply::json({{"followups", Json::array()}})); });
        auto* empty = app.find<QLabel>(QStringLiteral("noFollowUps"));
        // The reply arrives after the screen is built, so the label is waited for before its text
        // is compared.
        QVERIFY(waitUntil([&] { return empty->isVisible(); }));
        QCOMPARE(empty->text(), QStringLiteral("No follow-up patients recorded"));
    }

    // A failed load says why and offers "Try Again", which loads once more; it never passes for an
    // empty list.
    void failedLoadsOfferARetry_data() {
        // Two kinds of failure are covered. A 200 reply whose body is a list fails on its shape
        // and gets a general sentence, while a 403 reply shows the "detail" text sent by the
        // server.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a list instead of an object") << 200 << QByteArray("[]") << "The server's reply was not understood.";
        QTest::newRow("refused") << 403 << QByteArray(R"({"detail": "No"})") << "No";
    }
    void failedLoadsOfferARetry() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/followups/all"), FakeReply::raw(status, body)); });
        auto* text = app.find<QLabel>(QStringLiteral("followUpsFailureText"));
        QVERIFY(waitUntil([&] { return text->isVisible(); }));
        QCOMPARE(text->text(), reason);
        QVERIFY(!app.find<QLabel>(QStringLiteral("noFollowUps"))->isVisible());
        auto* retry = app.find<QPushButton>(QStringLiteral("followUpsFailureRetry"));
        // The retry button takes the focus by itself once the failure shows, so a keyboard user
        // can press Space straight away.
        QVERIFY(waitUntil([&] { return retry->hasFocus(); }));
        // The new reply for the same address must be in place before the key press, or the retry
        // would meet the failing reply again.
        env.server.on("GET", QStringLiteral("/clinics/c1/followups/all"), FakeReply::json(rows()));
        QTest::keyClick(retry, Qt::Key_Space);
        auto* list = app.find<QAbstractItemView>(QStringLiteral("followUpList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 3; }));
        // One request for the failed load and one for the retry; a higher count would mean that a
        // single key press loaded more than once.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/followups/all")), 2);
    }

    // The steps share one screen, one list of opened links and one clipboard, so each check builds
    // on the steps before it. The number of opened links stays at 1 after the first click because
    // no later step may add to it.
    void sendingOpensTheLinkOrCopiesTheReminder() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/followups/all"), FakeReply::json(rows())); });
        auto* list = app.find<QAbstractItemView>(QStringLiteral("followUpList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 3; }));

        clickSend(app, 0);
        QVERIFY(app.waitForMessage(QStringLiteral("WhatsApp opened. Review the message and tap Send.")));
        QCOMPARE(env.urls->opened, QList<QUrl>({QUrl(QStringLiteral("https://wa.me/919123456780?text=Hello"))}));
        // The clipboard is only the second choice, so it stays empty when the link opened.
        QCOMPARE(env.clipboard->value, QString());

        // A row without a link sends nothing.
        MessageBar::current(app.screen)->dismiss();
        clickSend(app, 1);
        // Nothing is expected to happen, so there is no condition to wait for. The short pause and
        // the wait for replies give an unwanted message or link the time to appear. The message
        // text can be empty only because the earlier message was dismissed first.
        QTest::qWait(20);
        QVERIFY(env.waitForReplies());
        QCOMPARE(app.message(), QString());
        QCOMPARE(env.urls->opened.size(), 1);

        // A link that is not a web address is never opened: the reminder is copied instead.
        clickSend(app, 2);
        QVERIFY(app.waitForMessage(QStringLiteral("Reminder copied to the clipboard.")));
        QCOMPARE(env.clipboard->value, QStringLiteral("Hi Ravi"));
        QCOMPARE(env.urls->opened.size(), 1);

        // A browser that refuses the link leads to the clipboard as well.
        env.urls->accept = false;
        env.clipboard->value.clear();
        // This time the row is sent from the keyboard: Return acts on the current row, so row 0 is
        // made current and the list gets the focus first.
        list->setCurrentIndex(list->model()->index(0, 0));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        // The wait is on the clipboard and not on the message, because the same message text was
        // already shown for row 2 and would not prove a new copy.
        QVERIFY(waitUntil([&] { return env.clipboard->value == QLatin1String("Hello Asha"); }));
        QCOMPARE(app.message(), QStringLiteral("Reminder copied to the clipboard."));
    }

    void refreshLoadsAgain() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/followups/all"), FakeReply::json({{"followups", Json::array()}})); });
        QVERIFY(waitUntil([&] { return app.find<QLabel>(QStringLiteral("noFollowUps"))->isVisible(); }));
        // The reply changes from no rows to three between the two loads, so the filled list can
        // only come from the refresh.
        env.server.on("GET", QStringLiteral("/clinics/c1/followups/all"), FakeReply::json(rows()));
        app.find<QToolButton>(QStringLiteral("refreshButton"))->click();
        auto* list = app.find<QAbstractItemView>(QStringLiteral("followUpList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 3; }));
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/followups/all")), 2);
    }
};

QTEST_MAIN(FollowUpsScreenTest)
#include "follow_ups_screen_test.moc"
