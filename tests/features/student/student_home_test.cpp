// The student's Home tab and referral dialog against the loopback server: the invite code with
// copy and share, the certificate at 0 and 120 days, the shortcut cards, the referral figures for
// 3 and 4 students, voucher copy, and a failed referral load that says so with a retry.

#include "features/student/student_practice_screen.h"

#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/home_tab.h"
#include "features/student/presentation/referral_dialog.h"
#include "features/student/student_test_helpers.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/message_bar_text.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Shared setup for the tests below. The constructor gives the loopback server its replies, open()
// shows the screen and waits for the load, and referrals() then opens the dialog, so they must run
// in that order.
struct Home : student_test::StudentWindow {
    explicit Home(const Json& dailyCase = StudentFixtures::freshCase(), const Json& referral = StudentFixtures::referralInfo()) {
        // The replies have to be in place before open() shows the window, because the first load
        // goes out as the screen opens.
        student_test::serveLoads(env.server, {.daily = dailyCase, .referral = referral});
        student_test::serveEmptyRepertory(env.server);
    }
    StudentPracticeScreen* open() {
        show(1100);
        (void)waitUntil([this] { return !screen->state().loading() && screen->homeTab(); });
        // The wait's result is dropped, so a load that did not end in time shows up in the
        // caller's first check and not here.
        return screen;
    }
    StudentReferralDialog* referrals() {
        // The button lives inside the screen, so open() must have run first.
        screen->findChild<QToolButton*>(QStringLiteral("studentReferrals"))->click();
        // Stays null if no dialog opens in time. The second wait then also runs out and null is
        // returned, which is why callers check the result with QVERIFY.
        QDialog* d = nullptr;
        (void)waitUntil([&] { return (d = openDialogNamed(QStringLiteral("StudentReferralDialog"))) != nullptr; });
        // The object name is the one thing that identifies the dialog's type here, since
        // static_cast checks nothing at run time.
        auto* dialog = static_cast<StudentReferralDialog*>(d);
        (void)waitUntil([&] { return dialog && !dialog->loading(); });
        return dialog;
    }
};

// Gives an empty string when the label does not exist, so a comparison with real text fails with a
// readable message instead of a crash.
QString text(QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. A Home is built per row, so server replies, clipboard and opened links do
// not carry over.
class StudentHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theInviteCodeIsCopiedAndShared() {
        Home h;
        h.open();
        QCOMPARE(h.label(QStringLiteral("inviteCode")), QStringLiteral("RIYA26"));
        h.screen->findChild<QToolButton*>(QStringLiteral("copyInviteCode"))->click();
        // Read straight after the click with no wait, so the copy has to happen inside the click
        // handler. The message that confirms it may come later and is waited for.
        QCOMPARE(h.env.clipboard->text(), QStringLiteral("RIYA26"));
        QVERIFY(waitUntil([&] {
            return messageBarText(h.window.get()) == QLatin1String("Invite code copied to clipboard!");
        }));
        // Without the WhatsApp application the web send page opens with the encoded invitation.
        h.screen->findChild<QPushButton*>(QStringLiteral("shareInvite"))->click();
        QVERIFY(waitUntil([&] { return !h.env.urls->opened.isEmpty(); }));
        // The fully encoded form keeps spaces as %20, which is what toPercentEncoding produces in
        // the expected text.
        const QString link = h.env.urls->opened.last().toString(QUrl::FullyEncoded);
        const QString expected = QStringLiteral("/send?text=") +
                                 QString::fromUtf8(QUrl::toPercentEncoding(PracticeRecords::inviteText(QStringLiteral("RIYA26"))));
        QVERIFY2(link.endsWith(expected), qPrintable(link));
        // The expected ending is built with inviteText itself, so this literal is what pins the
        // wording and the place of the code in it.
        QVERIFY(link.contains(QStringLiteral("Use%20code%20RIYA26%20to%20register")));
    }

    // The bar stops at its maximum while the label does not: a streak of 120 reads "120 / 100
    // Days" over a bar at 100.
    void theCertificateCountsTowardsAHundredDays_data() {
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("bar");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("120") << 120 << 100;
    }
    void theCertificateCountsTowardsAHundredDays() {
        QFETCH(int, streak);
        QFETCH(int, bar);
        Json c = StudentFixtures::freshCase();
        // The streak is changed before Home is built, because its constructor hands the case to
        // the server.
        c["streak"] = streak;
        Home h(c);
        h.open();
        QCOMPARE(h.label(QStringLiteral("certificateDays")), QStringLiteral("%1 / 100 Days").arg(streak));
        QCOMPARE(h.screen->findChild<QProgressBar*>(QStringLiteral("certificateProgress"))->value(), bar);
    }

    void theShortcutCardsOpenTheirTabs_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("AI Patient") << 1;
        QTest::newRow("lab") << 2;
        QTest::newRow("mocks") << 3;
        QTest::newRow("games") << 4;
    }
    void theShortcutCardsOpenTheirTabs() {
        QFETCH(int, tab);
        Home h;
        h.open();
        QWidget* card = nullptr;
        // The cards share one object name and are told apart by their "tab" property. A card
        // without that property would read as 0, which is not a row here, so it cannot match by
        // accident.
        for (QWidget* w : h.screen->findChildren<QWidget*>(QStringLiteral("hubCard")))
            if (w->property("tab").toInt() == tab) card = w;
        QVERIFY(card);
        // Focus and Space exercise the keyboard way of opening a card, not the mouse.
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Space);
        QCOMPARE(h.screen->tabs()->currentIndex(), tab);
    }

    // A referral is worth 10 coins and progress starts again after three students. With 4 referred
    // the total is 40 coins, and 4 leaves 1 over from the full group of 3, so progress reads 1/3
    // students and 10/30 coins. The bar counts students, not percent.
    void theReferralFigures_data() {
        QTest::addColumn<int>("referred");
        QTest::addColumn<QString>("coins");
        QTest::addColumn<QString>("students");
        QTest::addColumn<QString>("progressCoins");
        QTest::addColumn<int>("bar");
        QTest::newRow("3 referred") << 3 << "30" << "Progress: 0/3 Students" << "0/30 Coins" << 0;
        QTest::newRow("4 referred") << 4 << "40" << "Progress: 1/3 Students" << "10/30 Coins" << 1;
    }
    void theReferralFigures() {
        QFETCH(int, referred);
        Home h(StudentFixtures::freshCase(), Json{{"total_referred", referred}, {"referral_code", "..."},
                                                  {"active_vouchers", Json::array({Json{{"code", "VELSTU30-7QK2"}}})}});
        h.open();
        StudentReferralDialog* d = h.referrals();
        QVERIFY(d);
        QCOMPARE(text(d, QStringLiteral("referredCount")), QString::number(referred));
        // QTEST compares with the named column of the current row, so the second argument must
        // match a column name exactly.
        QTEST(text(d, QStringLiteral("coinsCount")), "coins");
        // The number needed is 3 in both rows, however many have been referred.
        QCOMPARE(text(d, QStringLiteral("neededCount")), QStringLiteral("3"));
        QTEST(text(d, QStringLiteral("progressStudents")), "students");
        QTEST(text(d, QStringLiteral("progressCoins")), "progressCoins");
        QTEST(d->findChild<QProgressBar*>(QStringLiteral("voucherProgress"))->value(), "bar");
        // "..." is no code here: the student's own is shown.
        QCOMPARE(text(d, QStringLiteral("dialogInviteCode")), QStringLiteral("RIYA26"));
        d->findChild<QPushButton*>(QStringLiteral("copyVoucher"))->click();
        QCOMPARE(h.env.clipboard->text(), QStringLiteral("VELSTU30-7QK2"));
        d->findChild<QPushButton*>(QStringLiteral("closeReferrals"))->click();
        QVERIFY(waitUntil([] { return !openDialogNamed(QStringLiteral("StudentReferralDialog")); }));
    }

    void aFailedReferralLoadSaysSoWithARetry() {
        Home h;
        h.open();
        // Queued after open(), so the screen's own load does not use it up. It answers one
        // request, the one the dialog makes, and the retry then gets the standing reply set by
        // Home.
        h.env.server.enqueue("GET", QStringLiteral("/student/practice/referral-info"), FakeReply::json({{"detail", "Rewards are resting"}}, 503));
        StudentReferralDialog* d = h.referrals();
        QVERIFY(d);
        QVERIFY(waitUntil([&] { return d->findChild<QWidget*>(QStringLiteral("referralFailure"))->isVisible(); }));
        QCOMPARE(text(d, QStringLiteral("referralFailureText")), QStringLiteral("Rewards are resting"));
        // The figures are not built at all after a failure, so no zero could be taken for a real
        // count.
        QVERIFY(!d->findChild<QLabel*>(QStringLiteral("referredCount")));
        d->findChild<QPushButton*>(QStringLiteral("referralFailureRetry"))->click();
        QVERIFY(waitUntil([&] { return d->findChild<QLabel*>(QStringLiteral("referredCount")) != nullptr; }));
        // The 4 comes from the default referral fixture, which shows that the retry fetched again.
        QCOMPARE(text(d, QStringLiteral("referredCount")), QStringLiteral("4"));
        QCOMPARE(text(d, QStringLiteral("dialogInviteCode")), QStringLiteral("RIYA26"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(StudentHomeTest)
#include "student_home_test.moc"
