// The promotions tab: the form's fields by channel and audience, its checks, the campaign body of a
// test preview and of a confirmed broadcast, the result, and the banner's type, size and upload.

#include "core/config/app_config.h"
#include "features/admin/platform_admin_test_helpers.h"
#include "features/admin/presentation/promotions_tab.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Drives the promotions form inside a whole platform console and judges it by what its widgets
// show and what the fake server recorded. A case makes its own TestServices, then a Tab over it,
// whose constructor opens the console and turns to the page, so replies a case depends on go into
// the script passed there. Replies can be delayed to hold a request open while the busy state is
// checked. Where a send succeeds, the case waits for the result dialog's OK and presses it before
// ending.
const QString kSend = QStringLiteral("/platform-admin/promotions/send");
const QString kUpload = QStringLiteral("/platform-admin/promotions/upload-banner");

// Eight signature bytes followed by 32 filler bytes, 40 in all. Nothing after the signature is a
// real picture, so recognition has to rest on the first bytes.
QByteArray pngBytes() { return QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(32, 'p'); }
// The length 16 must be spelled out: the header holds zero bytes, and a plain C string would stop
// after the first five characters.
QByteArray webpBytes() { return QByteArray("RIFF\x20\x00\x00\x00WEBPVP8 ", 16) + QByteArray(32, 'w'); }

// Owns the console by value, so the window closes with the case. Declare it after TestServices,
// which then outlives it.
struct Tab {
    // Both waits drop their result, so a console that fails to load does not stop the case here;
    // it goes on and fails at a later lookup or check.
    explicit Tab(TestServices& env, std::function<void()> script = {}) : console(env, std::move(script)) {
        (void)console.loaded();
        // The page is requested after loading ends. The wait that follows allows for a page that
        // does not exist yet, and later lookups rely on it being there.
        console.showTab(PlatformAdminScreen::Promotions);
        (void)waitUntil([&] { return tab() != nullptr && tab()->isVisible(); });
    }
    // Searches again on each call instead of keeping a pointer, so it still works after the page
    // has been left and reopened. Null when there is no page.
    PromotionsTab* tab() const { return console.screen->findChild<PromotionsTab*>(); }
    template <typename T>
    T* find(const QString& name) const {
        // Needs an existing page, since tab() is dereferenced unchecked. A wrong name or widget
        // type gives null, which most callers use directly.
        return tab()->findChild<T*>(name);
    }
    // Picks by the item's data, such as "all_doctors", not by its visible text. An unknown value
    // makes findData return -1, which clears the selection.
    void choose(const QString& combo, const QString& value) {
        auto* c = find<QComboBox>(combo);
        c->setCurrentIndex(c->findData(value));
    }
    Console console;
};

}  // namespace

// Qt Test runs the private slots as separate cases, and a slot ending in _data fills the table for
// the slot it is named after.
class PromotionsTabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks one open form from its defaults (both channels, test recipient) through WhatsApp to
    // email and then to another audience, so every step starts from the state the step before
    // left.
    void testFieldsFollowChannelAndAudience() {
        TestServices env;
        Tab t(env);
        QVERIFY(t.find<QLineEdit>(QStringLiteral("promoTestPhone"))->isVisible());
        QVERIFY(t.find<QLineEdit>(QStringLiteral("promoTestEmail"))->isVisible());
        t.choose(QStringLiteral("promoChannel"), QStringLiteral("whatsapp"));
        QVERIFY(t.find<QLineEdit>(QStringLiteral("promoTestPhone"))->isVisible());
        QVERIFY(!t.find<QLineEdit>(QStringLiteral("promoTestEmail"))->isVisible());
        t.choose(QStringLiteral("promoChannel"), QStringLiteral("email"));
        QVERIFY(!t.find<QLineEdit>(QStringLiteral("promoTestPhone"))->isVisible());
        QVERIFY(t.find<QLineEdit>(QStringLiteral("promoTestEmail"))->isVisible());
        // The channel is still email here, so it is the audience alone that hides the email field.
        t.choose(QStringLiteral("promoAudience"), QStringLiteral("all_doctors"));
        QVERIFY(!t.find<QLineEdit>(QStringLiteral("promoTestEmail"))->isVisible());
        QCOMPARE(t.find<QPushButton>(QStringLiteral("promoBroadcast"))->text(), QStringLiteral("Broadcast to ALL DOCTORS"));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("promoSubject"))->text(), QStringLiteral("Special Wellness Offer from Velmora"));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("promoCtaUrl"))->text(), AppConfig::websiteUrl());
    }

    void checksBeforeSending() {
        TestServices env;
        Tab t(env);
        // Three blanks must count as empty, which a check of the untrimmed text would miss. No
        // recipient is filled in either, so this message also shows that the text is checked
        // before the recipient.
        t.find<QLineEdit>(QStringLiteral("promoSubject"))->setText(QStringLiteral("   "));
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        QVERIFY(t.console.waitForMessage(QStringLiteral("Subject and message cannot be empty.")));
        t.find<QLineEdit>(QStringLiteral("promoSubject"))->setText(QStringLiteral("Offer"));
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        QVERIFY(t.console.waitForMessage(QStringLiteral("Please enter a test phone number or email.")));
        // Both refusals happen in the form itself; neither click may reach the server.
        QCOMPARE(env.server.count("POST", kSend), 0);
    }

    void aTestPreviewSendsTheCampaign() {
        TestServices env;
        // The 100 ms delay keeps the request open long enough to see the disabled button and its
        // caption, and to try a second click.
        FakeReply slow = FakeReply::json({{"stats", {{"total_targets", 1}, {"whatsapp_sent", 1}, {"errors", Json::array()}}}}).after(100);
        Tab t(env, [&] { env.server.on("POST", kSend, slow); });
        // The blanks around the number must be gone in the body, where "9876543210" is expected.
        t.find<QLineEdit>(QStringLiteral("promoTestPhone"))->setText(QStringLiteral(" 9876543210 "));
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", kSend) == 1; }));
        QVERIFY(!t.find<QPushButton>(QStringLiteral("promoSendTest"))->isEnabled());
        QCOMPARE(t.find<QPushButton>(QStringLiteral("promoBroadcast"))->text(), QStringLiteral("Dispatching Campaign..."));
        // A disabled button ignores click(), so the count below must still be 1 once the result
        // has arrived.
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("OK")) != nullptr; }));
        QCOMPARE(env.server.count("POST", kSend), 1);
        const Json body = env.server.requests("POST", kSend).first().json();
        // The message is copied from the body itself, so this comparison says nothing about it;
        // the startsWith check below covers its opening. An untouched email is expected as an
        // empty string, and without an attachment there must be no image_base64 key.
        Json expected = {{"channel", "both"},
                         {"target_audience", "test_recipient"},
                         {"test_phone", "9876543210"},
                         {"test_email", ""},
                         {"subject", "Special Wellness Offer from Velmora"},
                         {"message", json::at(body, "message")},
                         {"cta_text", "Book Consultation"},
                         {"cta_url", json::toStd(AppConfig::websiteUrl())},
                         {"image_url", ""}};
        QCOMPARE_JSON(body, expected);
        QVERIFY(json::str(body, "message").startsWith(QStringLiteral("Dear Valued Patient,\n\nWe are pleased")));
        QVERIFY(t.find<QWidget>(QStringLiteral("promoResult"))->isVisible());
        QCOMPARE(t.find<QLabel>(QStringLiteral("promoFigure1"))->text(), QStringLiteral("1"));
        QCOMPARE(t.find<QLabel>(QStringLiteral("promoFigure3"))->text(), QStringLiteral("0"));
        QDialog* result = nullptr;
        // The result is its own top-level window, not a child of the page, so the search goes
        // through all windows and keeps a visible dialog.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) result = d;
        QVERIFY(result);
        bool processed = false;
        // Only the start of the text is fixed. The reply carries no failure count, and the dialog
        // must still read "Failed: 0".
        for (QLabel* l : result->findChildren<QLabel*>())
            processed = processed || l->text().startsWith(QStringLiteral("Campaign processed successfully.\n\nTotal Targets: 1\nWhatsApp Sent: 1 (Failed: 0)"));
        QVERIFY(processed);
        dialogButton(QStringLiteral("OK"))->click();
        QVERIFY(t.find<QPushButton>(QStringLiteral("promoSendTest"))->isEnabled());
    }

    // With the audience at all_users the preview goes out although no test address was typed,
    // which the form refuses under its default audience. Its body must still say test_recipient,
    // so the chosen audience is not mailed.
    void aTestPreviewUnderAnotherAudienceAsksNothing() {
        TestServices env;
        Tab t(env, [&] { env.server.on("POST", kSend, FakeReply::json({{"message", "Sent"}})); });
        t.choose(QStringLiteral("promoAudience"), QStringLiteral("all_users"));
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        // The request arrives without any dialog being answered, which shows that a preview needs
        // no confirmation.
        QVERIFY(waitUntil([&] { return env.server.count("POST", kSend) == 1; }));
        QCOMPARE(json::str(env.server.requests("POST", kSend).first().json(), "target_audience"), QStringLiteral("test_recipient"));
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("OK")) != nullptr; }));
        dialogButton(QStringLiteral("OK"))->click();
    }

    // Runs the same broadcast twice, first cancelled and then confirmed, so the count of 0 after
    // the first pass and 1 after the second tie sending to the confirmation.
    void aBroadcastIsConfirmedFirst() {
        TestServices env;
        Tab t(env, [&] {
            env.server.on("POST", kSend, FakeReply::json({{"message", "Queued"}, {"stats", {{"errors", Json::array({"bad number"})}}}}));
        });
        t.choose(QStringLiteral("promoAudience"), QStringLiteral("all_patients"));
        t.find<QPushButton>(QStringLiteral("promoBroadcast"))->click();
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Cancel")) != nullptr; }));
        // Looks through the labels of all windows for the exact text, in which the chosen audience
        // and channel appear in capitals.
        bool named = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            for (QLabel* l : w->findChildren<QLabel*>())
                named = named || l->text() == QStringLiteral("You are about to send this promotional message to \"ALL PATIENTS\".\n\n"
                                                             "Channel: BOTH\n\nDo you want to proceed?");
        QVERIFY(named);
        dialogButton(QStringLiteral("Cancel"))->click();
        // The first dialog has to be gone before the button is pressed again, or the next search
        // could find the old one.
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Cancel")) == nullptr; }));
        QCOMPARE(env.server.count("POST", kSend), 0);

        t.find<QPushButton>(QStringLiteral("promoBroadcast"))->click();
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("Confirm & Send")) != nullptr; }));
        dialogButton(QStringLiteral("Confirm & Send"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", kSend) == 1; }));
        QCOMPARE(json::str(env.server.requests("POST", kSend).first().json(), "target_audience"), QStringLiteral("all_patients"));
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("OK")) != nullptr; }));
        // The error list must close the text, so endsWith is used and the lines before it are left
        // open.
        bool errors = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            for (QLabel* l : w->findChildren<QLabel*>()) errors = errors || l->text().endsWith(QStringLiteral("Errors encountered:\nbad number"));
        QVERIFY(errors);
        dialogButton(QStringLiteral("OK"))->click();
    }

    void aFailedSendSaysSo() {
        TestServices env;
        Tab t(env, [&] { env.server.on("POST", kSend, FakeReply::json({{"detail", "Gateway down"}}, 502)); });
        // The channel is still both, and one of the two addresses is enough to send a preview.
        t.find<QLineEdit>(QStringLiteral("promoTestEmail"))->setText(QStringLiteral("a@b.in"));
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        QVERIFY(t.console.waitForMessage(QStringLiteral("Failed to send promotion: Gateway down")));
        // A failed send must free the button again, or the user could not retry without reopening
        // the page.
        QVERIFY(t.find<QPushButton>(QStringLiteral("promoSendTest"))->isEnabled());
        QVERIFY(!t.find<QWidget>(QStringLiteral("promoResult"))->isVisible());
    }

    // The part type is expected to follow the bytes, while the file name is passed on unchanged,
    // capitals included.
    void theBannerIsTypedByItsBytesAndUploaded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("partType");
        QTest::newRow("png named in capitals") << pngBytes() << "BANNER.PNG" << QByteArray("image/png");
        QTest::newRow("webp") << webpBytes() << "offer.webp" << QByteArray("image/webp");
    }
    void theBannerIsTypedByItsBytesAndUploaded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QByteArray, partType);
        TestServices env;
        Tab t(env, [&] {
            env.server.on("POST", kUpload, FakeReply::json({{"image_url", "https://cdn.velmora.example/b.jpg"}}));
            env.server.on("POST", kSend, FakeReply::json({{"message", "ok"}}));
        });
        // The pick is queued before the click, because choosing a file in the test takes its
        // answer from this list.
        env.files->picks.push_back({PickedFile{name, QString(), bytes}});
        t.find<QPushButton>(QStringLiteral("promoChooseImage"))->click();
        QVERIFY(t.console.waitForMessage(QStringLiteral("Banner uploaded and ready for broadcast!")));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("promoImageUrl"))->text(), QStringLiteral("https://cdn.velmora.example/b.jpg"));
        // The upload must carry a single part named "file" with the picked bytes unaltered.
        const RecordedRequest upload = env.server.requests("POST", kUpload).first();
        QCOMPARE(upload.parts.size(), 1);
        QCOMPARE(upload.parts.first().name, QByteArray("file"));
        QCOMPARE(upload.parts.first().fileName, name.toUtf8());
        QCOMPARE(upload.parts.first().contentType, partType);
        QCOMPARE(upload.parts.first().data, bytes);
        QCOMPARE(t.find<QLabel>(QStringLiteral("promoImageName"))->text(), name);

        t.find<QLineEdit>(QStringLiteral("promoTestPhone"))->setText(QStringLiteral("9876543210"));
        t.find<QPushButton>(QStringLiteral("promoSendTest"))->click();
        QVERIFY(waitUntil([&] { return env.server.count("POST", kSend) == 1; }));
        const Json body = env.server.requests("POST", kSend).first().json();
        // The campaign carries the picture itself as a data URL, besides the address the upload
        // returned. The 40 PNG bytes become 56 base64 characters, the 48 WebP bytes 64.
        QCOMPARE(json::str(body, "image_base64"), QStringLiteral("data:") + QString::fromLatin1(partType) + QStringLiteral(";base64,") +
                                                     QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(json::str(body, "image_url"), QStringLiteral("https://cdn.velmora.example/b.jpg"));
        QVERIFY(waitUntil([&] { return dialogButton(QStringLiteral("OK")) != nullptr; }));
        dialogButton(QStringLiteral("OK"))->click();

        // Removing the attachment also empties the image address.
        t.find<QPushButton>(QStringLiteral("promoRemoveImage"))->click();
        QVERIFY(t.find<QLineEdit>(QStringLiteral("promoImageUrl"))->text().isEmpty());
        QVERIFY(!t.find<QWidget>(QStringLiteral("promoPreview"))->isVisible());
    }

    // An empty message column marks a row that must be accepted; otherwise it holds the refusal to
    // expect.
    void bannersAreCappedAndTyped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");  // empty: accepted
        const QByteArray head("\xFF\xD8\xFF\xE0", 4);
        // The four header bytes count towards the limit: 4 + 5,242,876 is exactly 5,242,880 and
        // passes, while the next row has one byte more and is refused.
        QTest::newRow("5 MiB exactly") << head + QByteArray(5 * 1024 * 1024 - 4, 'j') << "";
        QTest::newRow("one byte more") << head + QByteArray(5 * 1024 * 1024 - 3, 'j') << "big.jpg is larger than 5 MB.";
        // The name still ends in .jpg, so this refusal can come only from the content.
        QTest::newRow("not an image") << QByteArray("<html>not a picture</html>") << "big.jpg is not a JPEG, PNG or WebP image.";
    }
    void bannersAreCappedAndTyped() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TestServices env;
        Tab t(env, [&] { env.server.on("POST", kUpload, FakeReply::json({{"image_url", ""}})); });
        env.files->picks.push_back({PickedFile{QStringLiteral("big.jpg"), QString(), bytes}});
        t.find<QPushButton>(QStringLiteral("promoChooseImage"))->click();
        if (message.isEmpty()) {
            QVERIFY(waitUntil([&] { return env.server.count("POST", kUpload) == 1; }));
            QCOMPARE(env.server.requests("POST", kUpload).first().parts.first().contentType, QByteArray("image/jpeg"));
            // The choose button being enabled again marks the end of the upload, so the preview is
            // checked in its settled state.
            QVERIFY(waitUntil([&] { return t.find<QPushButton>(QStringLiteral("promoChooseImage"))->isEnabled(); }));
            QVERIFY(t.find<QWidget>(QStringLiteral("promoPreview"))->isVisible());
        } else {
            QVERIFY(t.console.waitForMessage(message));
            // A refused file is stopped before any upload request is made.
            QCOMPARE(env.server.count("POST", kUpload), 0);
            QVERIFY(!t.find<QWidget>(QStringLiteral("promoPreview"))->isVisible());
        }
    }

    // The picture stays attached although the server could not store it: the preview remains and
    // the button is ready for another try.
    void aFailedUploadKeepsTheAttachment() {
        TestServices env;
        Tab t(env, [&] { env.server.on("POST", kUpload, FakeReply::json({{"detail", "Storage full"}}, 507)); });
        env.files->picks.push_back({PickedFile{QStringLiteral("a.png"), QString(), pngBytes()}});
        t.find<QPushButton>(QStringLiteral("promoChooseImage"))->click();
        QVERIFY(t.console.waitForMessage(QStringLiteral("Note: Storage full")));
        QVERIFY(t.find<QWidget>(QStringLiteral("promoPreview"))->isVisible());
        QVERIFY(t.find<QPushButton>(QStringLiteral("promoChooseImage"))->isEnabled());
        QCOMPARE(t.find<QPushButton>(QStringLiteral("promoChooseImage"))->text(), QStringLiteral("Choose Image File"));
    }

    void leavingTheTabDropsTheForm() {
        TestServices env;
        Tab t(env);
        t.find<QLineEdit>(QStringLiteral("promoSubject"))->setText(QStringLiteral("Edited"));
        t.console.showTab(PlatformAdminScreen::Stats);
        t.console.showTab(PlatformAdminScreen::Promotions);
        // The page may be missing for a moment after the switch, hence the null check before
        // isVisible.
        QVERIFY(waitUntil([&] { return t.tab() && t.tab()->isVisible(); }));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("promoSubject"))->text(), QStringLiteral("Special Wellness Offer from Velmora"));
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(PromotionsTabTest)
#include "promotions_tab_test.moc"
