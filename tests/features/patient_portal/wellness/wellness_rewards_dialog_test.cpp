// The achievements dialog against the fake server: the load, claims, failures and the phone
// steps tab.

#include "core/services/auto_step_tracker_service.h"
#include "core/theme/wellness_widgets.h"
#include "features/patient_portal/wellness/step_tracker_view.h"
#include "features/patient_portal/wellness/wellness_rewards_dialog.h"
#include "wellness_host.h"
#include "support/message_bar_text.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Opening the dialog always asks for kLoad, so the fixture registers that reply itself; kClaim
// gets its reply in the tests that press a claim button.
const QString kLoad = QStringLiteral("/patient-portal/nutrition/challenges");
const QString kClaim = QStringLiteral("/patient-portal/nutrition/challenges/claim");

// The first badge is unlocked and unclaimed, so its card offers a claim button; the second is
// locked at 12 of 30 days (40 percent) and offers none. One carries its title under "name" and the
// other under "title", which lets a test check that a card accepts either key.
Json badges() {
    return Json::parse(R"([
      {"id": "meal_streak_30", "name": "30-Day Meal Journal", "progress": "30 / 30 days", "progress_percent": 100,
       "unlocked": true, "reward_coins": 50, "reward_claimed": false},
      {"id": "walk_3000_30", "title": "30-Day Walking Quest", "progress": "12 / 30 days", "progress_percent": 40,
       "unlocked": false, "reward_coins": 50, "reward_claimed": false}
    ])");
}

// What the server holds after a successful claim: the same two badges with one flag changed, so
// the card count must stay at two while the first card loses its button.
Json claimed() {
    Json b = badges();
    b[0]["reward_claimed"] = true;
    return b;
}

struct Rewards {
    // The load reply has to be registered before show(), because the dialog requests it on
    // opening. The constructor returns once the dialog is visible, not once it is loaded, so a
    // test can either look at the loading state or call loaded() first.
    explicit Rewards(FakeReply load = FakeReply::json({{"badges", badges()}})) {
        host.env.server.on("GET", kLoad, std::move(load));
        host.env.signInAs({{"id", "p1"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}});
        fireAndForget(StoryAndSmartwatchRewardsDialog::show(&host.window, host.env.services()));
        (void)waitUntil([&] { return dialog() && dialog()->isVisible(); });
    }
    // Searched afresh on each call, so it gives null before the dialog exists and after it is
    // deleted. loaded(), claimButton() and message() use the result unchecked and therefore need
    // an open dialog.
    StoryAndSmartwatchRewardsDialog* dialog() const { return host.window.findChild<StoryAndSmartwatchRewardsDialog*>(); }
    // Ends when loading stops, whether the request succeeded or failed; the caller still has to
    // check which of the two happened.
    bool loaded() { return waitUntil([&] { return !dialog()->isLoading(); }); }
    // Null for a card with nothing to claim, that is a locked badge or one already claimed.
    QPushButton* claimButton(int card = 0) const { return dialog()->cards().at(card)->claimButton(); }
    QString message() const { return messageBarText(dialog()); }

    WellnessHost host;
};

}  // namespace

class WellnessRewardsDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whileTheFirstLoadRuns() {
        FakeReply slow = FakeReply::json({{"badges", badges()}});
        // The delay holds the reply back long enough for the checks of the loading state below to
        // run before the cards arrive.
        slow.delayMs = 400;
        Rewards r(slow);
        auto* d = r.dialog();
        QVERIFY(d->isLoading());
        QVERIFY(d->progressBar()->isVisible());
        QVERIFY(!d->refreshButton()->isEnabled());
        QVERIFY(d->cards().isEmpty());
        QVERIFY(d->findChild<WellnessHero*>());
        QVERIFY(!d->findChild<WellnessHero*>()->showsScene());
        QVERIFY(r.loaded());
        QCOMPARE(d->cards().size(), 2);
        QVERIFY(!d->progressBar()->isVisible());
        QVERIFY(d->refreshButton()->isEnabled());
        QVERIFY(r.claimButton(0) && r.claimButton(0)->isEnabled());
        QCOMPARE(r.claimButton(1), nullptr);  // not yet unlocked
        QCOMPARE(d->cards().at(1)->view().name, QStringLiteral("30-Day Walking Quest"));
        QVERIFY(d->width() <= StoryAndSmartwatchRewardsDialog::kMaxWidth);
        QVERIFY(d->height() <= StoryAndSmartwatchRewardsDialog::kMaxHeight);
    }

    // A claim disables its button at once, and click() on a disabled button does nothing, so the
    // second press never becomes a request. The 200 ms delay keeps the first claim under way while
    // the second press is tried.
    void aClaimPressedTwiceSendsOneRequest() {
        Rewards r;
        QVERIFY(r.loaded());
        FakeReply reply = FakeReply::json({{"badges", claimed()}, {"coins_awarded", 50}});
        reply.delayMs = 200;
        r.host.env.server.on("POST", kClaim, reply);
        QPushButton* claim = r.claimButton(0);
        claim->click();
        QVERIFY(r.dialog()->isLoading());
        QVERIFY(!claim->isEnabled());
        claim->click();
        QVERIFY(!r.dialog()->refreshButton()->isEnabled());
        QVERIFY(r.loaded());
        QCOMPARE(r.host.env.server.count("POST", kClaim), 1);
        const RecordedRequest sent = r.host.env.server.requests("POST", kClaim).front();
        // The body is an empty object: no badge id is sent in it.
        QCOMPARE(sent.body, QByteArray("{}"));
        QCOMPARE(r.message(), QStringLiteral("50 CareCoins credited."));
        QCOMPARE(r.dialog()->cards().size(), 2);
        QVERIFY(r.dialog()->cards().at(0)->view().rewardClaimed);
        // The button is looked up again instead of using the earlier pointer, since the reply
        // brings a new list and the old button need not outlive it.
        QCOMPARE(r.claimButton(0), nullptr);
    }

    // The badge list alone makes the reply a success; a missing "coins_awarded" counts as 0 and
    // the message still appears.
    void aClaimReplyWithoutCoinsSaysZero() {
        Rewards r;
        QVERIFY(r.loaded());
        r.host.env.server.on("POST", kClaim, FakeReply::json({{"badges", claimed()}}));
        r.claimButton(0)->click();
        QVERIFY(r.loaded());
        QCOMPARE(r.message(), QStringLiteral("0 CareCoins credited."));
    }

    // Three of the four rows answer with status 200, so the status alone does not decide: the body
    // must be an object with a list under "badges". The first row also names 5 coins, which must
    // not be announced when the list is missing.
    void aReplyWithoutBadgesKeepsTheCardsAndBlocksClaims_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("no badges") << QByteArray(R"({"coins_awarded": 5})") << 200;
        QTest::newRow("badges not a list") << QByteArray(R"({"badges": {"id": "x"}})") << 200;
        QTest::newRow("a list, not an object") << QByteArray("[]") << 200;
        QTest::newRow("server error") << QByteArray(R"({"detail": "Down"})") << 500;
    }
    void aReplyWithoutBadgesKeepsTheCardsAndBlocksClaims() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        Rewards r;
        QVERIFY(r.loaded());
        r.host.env.server.on("POST", kClaim, FakeReply::raw(status, body));
        r.claimButton(0)->click();
        QVERIFY(r.loaded());
        auto* d = r.dialog();
        // All four rows lead to this one text; the server's own "Down" is not shown.
        QCOMPARE(d->error().value_or(QString()), QStringLiteral("Unable to refresh progress. Please try again."));
        QVERIFY(d->errorLabel()->isVisible());
        QCOMPARE(d->errorLabel()->text(), QStringLiteral("Unable to refresh progress. Please try again."));
        QCOMPARE(d->cards().size(), 2);
        QVERIFY(!r.claimButton(0)->isEnabled());
        QVERIFY(d->refreshButton()->isEnabled());
        QCOMPARE(r.message(), QString());  // a failed claim credits nothing
        // A later load that succeeds clears the error and enables claims again.
        d->refreshButton()->click();
        QVERIFY(r.loaded());
        QVERIFY(!d->error());
        QVERIFY(r.claimButton(0)->isEnabled());
        // One load came from opening the dialog and one from the refresh button, so the failed
        // claim did not trigger a load of its own.
        QCOMPARE(r.host.env.server.count("GET", kLoad), 2);
    }

    void aFailedFirstLoadSaysSo() {
        // Status 200 with an object that lacks "badges" counts as a failed load.
        Rewards r(FakeReply::json({{"items", Json::array()}}));
        QVERIFY(r.loaded());
        QCOMPARE(r.dialog()->errorLabel()->text(), QStringLiteral("Unable to refresh progress. Please try again."));
        QVERIFY(r.dialog()->cards().isEmpty());
    }

    // An empty list is a valid answer, unlike a missing one: no cards, but no error either.
    void anEmptyListShowsOnlyTheFrame() {
        Rewards r(FakeReply::json({{"badges", Json::array()}}));
        QVERIFY(r.loaded());
        QVERIFY(r.dialog()->cards().isEmpty());
        QVERIFY(!r.dialog()->errorLabel()->isVisible());
        QVERIFY(r.dialog()->refreshButton()->isVisible());
    }

    void closingDuringALoadChangesNothing() {
        FakeReply slow = FakeReply::json({{"badges", badges()}});
        slow.delayMs = 200;
        Rewards r(slow);
        // QPointer turns null when the dialog is destroyed, which lets the wait below see the
        // deletion without touching freed memory.
        QPointer<StoryAndSmartwatchRewardsDialog> d = r.dialog();
        d->reject();
        QVERIFY(waitUntil([&] {
            // Deferred deletions wait for control to return to the right event loop level, so the
            // test delivers them by hand; otherwise the dialog could outlive the wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return d.isNull();
        }));
        // The reply is due after the dialog has gone. The test lets it arrive and be handled
        // before checking that no message reached the host window.
        QVERIFY(waitUntil([&] { return r.host.env.server.count("GET", kLoad) == 1; }));
        QVERIFY(r.host.env.waitForReplies());
        QCOMPARE(r.host.message(), QString());
    }

    void phoneStepsUseTheGoal10000AndTheDayInIndia() {
        Rewards r;
        QVERIFY(r.loaded());
        // 19:00 UTC is already 00:30 of the next day in India.
        r.host.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(19, 0), Qt::UTC);
        // The tracker does not exist until its tab is first opened, so moving the clock before the
        // switch is enough to decide which day it is created for.
        QVERIFY(!r.dialog()->stepTracker());
        r.dialog()->tabs()->setCurrentIndex(1);
        QCOMPARE(r.dialog()->tabs()->tabText(1), QStringLiteral("Phone steps"));
        GamifiedStepTrackerView* view = r.dialog()->stepTracker();
        QVERIFY(view);
        QCOMPARE(r.dialog()->stepTrackerDay(), QStringLiteral("2026-12-18"));
        QVERIFY(waitUntil([&] { return view->isVisible(); }));
        const auto& service = r.host.env.services().get<AutoStepTrackerService>();
        QVERIFY(service.isInitialized());
        QCOMPARE(service.dailyGoal(), 10000);
        QCOMPARE(textOf(view, "stepTrackerGoal"), QStringLiteral("of 10000 steps"));
    }
};

QTEST_MAIN(WellnessRewardsDialogTest)
#include "wellness_rewards_dialog_test.moc"
