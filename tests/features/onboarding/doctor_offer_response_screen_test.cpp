// The doctor offer page against the loopback server, signed out as an invited doctor is: its
// views, the offer's status and terms, the answer after a confirmation and the way to sign-in.

#include "features/onboarding/doctor_offer_response_screen.h"

#include "app/root_router.h"
#include "app/start_address.h"
#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// An odd token, so that its encoding as one path segment shows.
const QString kToken = QStringLiteral("ab/c d?e");
// The token as it must appear on the wire: the slash, space and question mark become %2F, %20 and
// %3F. A bare slash would split the segment and a bare question mark would start a query.
const QByteArray kTarget = "/onboarding/doctor-offer/ab%2Fc%20d%3Fe";

// Has no "offer_status", which counts as pending. The empty council and the 12.5 percent fee are
// there for the checks on hidden rows and on the shown percentage.
Json pendingOffer() {
    return Json{{"doctor_name", "Meera Iyer"}, {"stream", "Homeopathy"}, {"qualification", "BHMS"},
                {"registration_number", "HM-2231"}, {"registration_council", ""}, {"registration_state", "Kerala"},
                {"platform_fee_percent", 12.5}, {"support_email", "help@velmora.example"}};
}

// Runs the whole application window, signed out and started from an offer link, against a server
// that remembers the answer. The handlers capture this, so an OfferPage must stay where it was
// built and not be copied or moved.
struct OfferPage {
    TestServices env;
    std::unique_ptr<VelmoraApp> window;
    RootRouter* router = nullptr;
    // The server's current offer. The GET handler reads it afresh for each request and the POST
    // handler changes it, so a reload after an answer sees the new status.
    Json offer;

    explicit OfferPage(Json reply = pendingOffer(), int status = 200) : offer(std::move(reply)) {
        env.startSignedOut();
        // The reply is built when a request comes in and not here. A fixed reply would go on
        // showing the offer as pending after it was answered.
        env.server.on("GET", QStringLiteral("/onboarding/doctor-offer/*"),
                      [this, status](const RecordedRequest&) { return FakeReply::json(offer, status); });
        // The wildcard also covers the longer path ending in "/respond". Any action other than
        // "accept" is recorded as a rejection.
        env.server.on("POST", QStringLiteral("/onboarding/doctor-offer/*"), [this](const RecordedRequest& r) {
            offer["offer_status"] = r.json().value("action", "") == "accept" ? "accepted" : "rejected";
            offer["offer_responded_at"] = "2026-12-19 10:30";
            return FakeReply::json(Json{{"ok", true}});
        });
        // The start address has to be registered before the window is built, so that the router
        // finds the link when it chooses its first screen.
        env.registry->provide(std::make_unique<StartAddress>(
            StartAddress::fromArgument(QStringLiteral("https://app.velmora.example/#/doctor-offer?token=ab%2Fc%20d%3Fe"))));
        window = std::make_unique<VelmoraApp>(env.services(), VelmoraApp::routerRoot());
        router = qobject_cast<RootRouter*>(window->navigator().root());
        window->resize(1100, 800);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    // The window goes first, and the wait then lets leftover work finish while env and its
    // services are still there.
    ~OfferPage() {
        window.reset();
        (void)waitForPosted();
    }
    // Looked up on each call, because the router can replace the screen. It is null while another
    // screen is showing, and child() and allText() must not be called then.
    DoctorOfferResponseScreen* page() const { return qobject_cast<DoctorOfferResponseScreen*>(router->currentScreen()); }
    // Waits for any view other than loading. A failed load settles too, so the caller still has to
    // check which view it got.
    bool settled() const {
        return waitUntil([&] { return page() && page()->view() != DoctorOfferResponseScreen::View::loading; });
    }
    template <typename T>
    T* child(const char* name) const {
        return page()->findChild<T*>(QLatin1String(name));
    }
    // isVisibleTo(page()) leaves out labels hidden within the page without depending on the window
    // itself being on screen. Only labels are gathered, not the text of buttons.
    QString allText() const {
        QStringList texts;
        for (QLabel* l : page()->findChildren<QLabel*>())
            if (l->isVisibleTo(page())) texts << l->text();
        return texts.join(QLatin1Char('\n'));
    }
};

}  // namespace

// Each test that needs the page builds its own OfferPage, so an answer recorded in one test does
// not reach the next.
class DoctorOfferResponseScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsTheOfferSignedOutWithTheTokenAsOneSegment() {
        OfferPage o;
        QVERIFY(o.page());
        // Has to come before settled(): the constructor waits for the window but not for the
        // reply, so the loading view can still be seen here.
        QCOMPARE(o.page()->view(), DoctorOfferResponseScreen::View::loading);
        QVERIFY(o.settled());
        QCOMPARE(o.page()->view(), DoctorOfferResponseScreen::View::offer);
        const RecordedRequest get = o.env.server.requests("GET", QStringLiteral("/onboarding/doctor-offer/*")).first();
        // The target is compared in its raw, encoded form, since a decoded path would look the
        // same if the slash had been sent bare.
        QCOMPARE(get.target, kTarget);
        // The doctor has no account session yet, so the request must go out without an
        // authorization header.
        QVERIFY(!get.hasHeader("authorization"));
        QCOMPARE(o.page()->title(), QStringLiteral("Appointment Offer — Dr. Meera Iyer"));
        const QString text = o.allText();
        QVERIFY(!text.contains(kToken));
        QVERIFY(text.contains(QStringLiteral("Homeopathy Practitioner • Verified Credentials")));
        QVERIFY(text.contains(QStringLiteral("Medical Degree")));
        QVERIFY(text.contains(QStringLiteral("Jurisdiction State")));
        QVERIFY(!text.contains(QStringLiteral("Medical Council")));  // empty value, no row
        QVERIFY(text.contains(QStringLiteral("For queries or support, contact help@velmora.example")));
        QVERIFY(o.child<QLabel>("offerTerm1")->accessibleName().contains(QStringLiteral("Velmora applies a 12.5% platform service fee")));
        QVERIFY(o.child<QPushButton>("offerAccept"));
        // The banner belongs to an answered offer, so a pending one has the answer buttons and no
        // banner.
        QVERIFY(!o.child<QLabel>("offerBannerTitle"));
    }

    void failedLoadSaysTheLinkMayBeInvalid_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 500;
    }
    void failedLoadSaysTheLinkMayBeInvalid() {
        QFETCH(int, status);
        // The server's detail repeats the token on purpose of the check below: the page must show
        // its own fixed text and not pass the detail on.
        OfferPage o(Json{{"detail", "token ab/c d?e expired"}}, status);
        QVERIFY(o.settled());
        QCOMPARE(o.page()->view(), DoctorOfferResponseScreen::View::error);
        QCOMPARE(o.child<QLabel>("offerError")->text(),
                 QStringLiteral("Unable to load appointment offer. Link may be invalid or expired."));
        QCOMPARE(o.page()->title(), QStringLiteral("Velmora Engagement Offer"));
        QVERIFY(!o.allText().contains(kToken));
        // The sign-in button leaves the link behind and shows the signed-out start.
        o.child<QPushButton>("offerGoToLogin")->click();
        // page() turns null once the router shows a different screen, which is the sign that the
        // offer page is gone.
        QVERIFY(waitUntil([&] { return !o.page(); }));
        QCOMPARE(QString::fromLatin1(o.router->currentScreen()->metaObject()->className()), QStringLiteral("LoginScreen"));
    }

    // The request succeeds with status 200 here, but a list holds no offer. That leads to a
    // different message from the one for a failed request.
    void aReplyThatIsNoMapIsNotFound() {
        OfferPage o(Json::array({1, 2}));
        QVERIFY(o.settled());
        QCOMPARE(o.page()->view(), DoctorOfferResponseScreen::View::error);
        QCOMPARE(o.child<QLabel>("offerError")->text(), QStringLiteral("Offer not found"));
    }

    // An expected value of -1 stands for a status that cannot be read, and an empty banner text
    // means that no banner label exists.
    void status_data() {
        QTest::addColumn<QString>("status");  // "-" for absent
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("banner");
        QTest::newRow("absent") << "-" << int(DoctorOfferStatus::pending) << "";
        QTest::newRow("null") << "null" << int(DoctorOfferStatus::pending) << "";
        QTest::newRow("capitals") << "ACCEPTED" << int(DoctorOfferStatus::accepted) << "Offer Accepted & Engagement Active";
        QTest::newRow("rejected") << "rejected" << int(DoctorOfferStatus::rejected) << "Offer Declined";
        // An unknown status is not treated as pending. The page then shows neither a banner nor
        // the accept button, only the way on to sign-in.
        QTest::newRow("unknown") << "expired" << -1 << "";
    }
    void status() {
        QFETCH(QString, status);
        QFETCH(int, expected);
        QFETCH(QString, banner);
        Json offer = pendingOffer();
        if (status == QLatin1String("null")) offer["offer_status"] = nullptr;
        else if (status != QLatin1String("-")) offer["offer_status"] = status.toStdString();
        // Without a fee in the offer the terms fall back to 10 percent, which the last check of
        // this test reads.
        offer.erase("platform_fee_percent");
        const auto read = doctorOfferStatus(offer);
        // Turns an empty result into -1 so that it can be compared with the table, where the real
        // statuses are stored as numbers.
        QCOMPARE(read ? int(*read) : -1, expected);
        OfferPage o(offer);
        QVERIFY(o.settled());
        auto* title = o.child<QLabel>("offerBannerTitle");
        QCOMPARE(title ? title->text() : QString(), banner);
        const bool pending = expected == int(DoctorOfferStatus::pending);
        QCOMPARE(o.child<QPushButton>("offerAccept") != nullptr, pending);
        QCOMPARE(o.child<QPushButton>("offerProceed") != nullptr, !pending);
        QVERIFY(!o.child<QLabel>("offerAcceptedOn"));  // no "offer_responded_at"
        QVERIFY(o.child<QLabel>("offerTerm1")->accessibleName().contains(QStringLiteral("Velmora applies a 10% platform")));
    }

    void answersSideBySideFrom460() {
        auto* a = new QPushButton(QStringLiteral("A"));
        auto* b = new QPushButton(QStringLiteral("B"));
        OfferAnswerRow row(a, b);
        // The limit is inclusive: at 459 pixels the buttons are stacked, at 460 they stand side by
        // side. The first button then gets the larger share of the width.
        row.resize(459, 100);
        row.show();
        QVERIFY(!row.sideBySide());
        row.resize(460, 100);
        QVERIFY(waitUntil([&] { return row.sideBySide(); }));
        QVERIFY(a->x() < b->x());
        QVERIFY(a->width() > b->width());
    }

    // The bodies are compared as text, so "action" must come before "note", and an empty note is
    // still sent. The decline row shows that spaces and line breaks around the note are trimmed.
    void answer_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("banner");
        QTest::newRow("accept, no note") << "offerAccept" << "Confirm Acceptance" << "" << R"({"action":"accept","note":""})"
                                         << "Congratulations! Your acceptance has been recorded. You may now sign in."
                                         << "Offer Accepted & Engagement Active";
        QTest::newRow("decline with a note") << "offerDecline" << "Confirm Decline" << "  Not this year \n" << R"({"action":"reject","note":"Not this year"})"
                                             << "Your decision to decline the offer has been recorded." << "Offer Declined";
    }
    void answer() {
        QFETCH(QString, button);
        QFETCH(QString, confirm);
        QFETCH(QString, note);
        QFETCH(QString, body);
        QFETCH(QString, message);
        QFETCH(QString, banner);
        OfferPage o;
        QVERIFY(o.settled());
        o.child<QPlainTextEdit>("offerNote")->setPlainText(note);
        o.page()->findChild<QPushButton*>(button)->click();
        // The first click only asks for confirmation. The request is sent after the button in the
        // dialog, found by its text, is clicked as well.
        QVERIFY(waitUntil([&] { return dialogButton(confirm) != nullptr; }));
        dialogButton(confirm)->click();
        const QString respond = QStringLiteral("/onboarding/doctor-offer/*");
        QVERIFY(waitUntil([&] { return o.env.server.count("POST", respond) == 1; }));
        const RecordedRequest post = o.env.server.requests("POST", respond).first();
        QCOMPARE(post.target, kTarget + "/respond");
        QVERIFY(!post.hasHeader("authorization"));
        QCOMPARE(QString::fromStdString(post.json().dump()), body);
        // The page is looked up again on each try and checked for null, because the reload
        // rebuilds what it shows after the answer.
        QVERIFY(waitUntil([&] {
            auto* t = o.page() ? o.child<QLabel>("offerBannerTitle") : nullptr;
            return t && t->text() == banner;
        }));
        // One GET loaded the page and the second fetched the offer again after the answer. The
        // pattern in respond matches both kinds of request, so the method separates them.
        QCOMPARE(o.env.server.count("GET", respond), 2);
        MessageBar* bar = MessageBar::current(o.window.get());
        QVERIFY(bar);
        QCOMPARE(bar->text(), message);
        QVERIFY(o.child<QPushButton>("offerProceed"));
        if (button == QLatin1String("offerAccept")) {
            QCOMPARE(o.child<QLabel>("offerAcceptedOn")->text(), QStringLiteral("Accepted on: 2026-12-19 10:30"));
        }
    }

    void cancellingTheConfirmationSendsNothing() {
        OfferPage o;
        QVERIFY(o.settled());
        o.child<QPushButton>("offerAccept")->click();
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Cancel")) != nullptr; }));
        dialogButton(QStringLiteral("Cancel"))->click();
        // The first dialog has to be gone before the next button is clicked, or the main window
        // could still be blocked by it.
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Cancel")) == nullptr; }));
        o.child<QPushButton>("offerDecline")->click();
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Confirm Decline")) != nullptr; }));
        // Escape goes to the active modal dialog if there is one. The main window is the fallback
        // for a confirmation that is not a modal window of its own.
        QTest::keyClick(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : o.window.get(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Confirm Decline")) == nullptr; }));
        // Gives a request sent by mistake time to arrive before the count of 0 is checked.
        QTest::qWait(30);
        QVERIFY(o.env.waitForReplies());
        QCOMPARE(o.env.server.count("POST", QStringLiteral("/onboarding/doctor-offer/*")), 0);
        QVERIFY(o.child<QPushButton>("offerAccept")->isEnabled());
        QVERIFY(o.child<QPushButton>("offerDecline")->isEnabled());
    }

    void aFailedAnswerKeepsTheOffer() {
        OfferPage o;
        // Replaces the handler from the constructor, which would have recorded the answer. It is
        // therefore set after o is built and before the click.
        o.env.server.on("POST", QStringLiteral("/onboarding/doctor-offer/*"), FakeReply::json(Json{{"detail", "Offer already answered"}}, 409));
        QVERIFY(o.settled());
        o.child<QPushButton>("offerAccept")->click();
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Confirm Acceptance")) != nullptr; }));
        dialogButton(QStringLiteral("Confirm Acceptance"))->click();
        QVERIFY(waitUntil([&] {
            return messageBarText(o.window.get()) == QStringLiteral("Error recording decision: Offer already answered");
        }));
        // Still only the first load: a refused answer does not fetch the offer again, and the
        // buttons stay usable for another try.
        QCOMPARE(o.env.server.count("GET", QStringLiteral("/onboarding/doctor-offer/*")), 1);
        QVERIFY(o.child<QPushButton>("offerAccept")->isEnabled());
    }
};

QTEST_MAIN(DoctorOfferResponseScreenTest)
#include "doctor_offer_response_screen_test.moc"
