// The owner settings: the clinic tab (UPI, logo with its crop, working timings) and the support
// tab (ticket checks, the multipart request and the ticket list), against the fake server.

#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/progress_button.h"
#include "features/settings/admin_test_helpers.h"
#include "features/settings/presentation/admin_ui.h"
#include "features/settings/presentation/clinic_profile_screen.h"
#include "features/settings/presentation/settings_screen.h"
#include "support/png_bytes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>

namespace {

using App = AdminApp<SettingsScreen>;

// The default is a small picture for tests that do not care about its size; the crop test passes
// its own width and height.
QByteArray png(int w = 40, int h = 30) { return solidPng(w, h, QColor(30, 120, 200)); }

// The standing replies of a settings screen; tests override some before the screen opens.
void script(TestServices& env, const Json& profile = {{"upi_id", "sunrise@upi"}, {"upi_name", "Sunrise"}},
            const Json& hours = Json::object()) {
    // The default profile has no logo_url, and the logo's own path is left out here. Tests that
    // want a logo give both. A later on() for the same verb and path replaces the reply set here.
    env.server.on("GET", QStringLiteral("/clinics/c1/profile"), FakeReply::json(profile));
    env.server.on("GET", QStringLiteral("/clinics/c1/profile/working-hours"), FakeReply::json(hours));
    env.server.on("GET", QStringLiteral("/clinics/c1/support/tickets"), FakeReply::json(Json::array()));
    env.server.on("PUT", QStringLiteral("/clinics/c1/profile/working-hours"), FakeReply::json({{"ok", true}}));
    env.server.on("PUT", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"ok", true}}));
}

// Waits until both saves are enabled. The UPI save stays disabled until the profile has loaded, so
// a test that typed or clicked sooner would race the replies.
bool loaded(App& app) {
    return waitUntil([&] {
        return app.find<ProgressButton>(QStringLiteral("saveTimings"))->isEnabled() &&
               app.find<ProgressButton>(QStringLiteral("saveUpi"))->isEnabled();
    });
}

// The body of the latest save, or a null Json when nothing was saved. Tests use is_null() on it
// both to wait for a save and to show that none was made.
Json savedTimings(TestServices& env) {
    const auto requests = env.server.requests("PUT", QStringLiteral("/clinics/c1/profile/working-hours"));
    return requests.isEmpty() ? Json() : requests.last().json();
}

// Chips are named by the three-letter day that is also stored, such as day_Mon.
QToolButton* chip(App& app, const char* day) { return app.find<QToolButton>(QStringLiteral("day_") + QLatin1String(day)); }

ImageCropperDialog* cropper(App& app) {
    ImageCropperDialog* dialog = nullptr;
    waitUntil([&] {
        dialog = app.window->findChild<ImageCropperDialog*>();
        return dialog && dialog->isVisible();
    });
    return dialog;
}

// Picks an area and, if given, an issue, as a user would. activated() is emitted by hand, since
// setCurrentText does not emit it. The area has to go first: its handler fills the issue list, and
// an issue that is not yet listed could not be selected.
void chooseArea(App& app, const QString& area, const QString& issue = {}) {
    auto* areaBox = app.find<QComboBox>(QStringLiteral("issueArea"));
    areaBox->setCurrentText(area);
    Q_EMIT areaBox->activated(areaBox->currentIndex());
    if (issue.isEmpty()) return;
    auto* issueBox = app.find<QComboBox>(QStringLiteral("issueType"));
    issueBox->setCurrentText(issue);
    Q_EMIT issueBox->activated(issueBox->currentIndex());
}

}  // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheClinicTabWithTheStoredValues() {
        TestServices env;
        // The replies are set inside the constructor's script, before the page exists. Set after
        // it, they could come too late for the first load.
        App app(env, [&] {
            script(env, {{"upi_id", "sunrise@upi"}, {"upi_name", "Sunrise"}, {"logo_url", "/logo.png"}},
                   {{"working_days", {"Tue", "Mon"}}, {"morning_start", "08:30 AM"}, {"slot_duration_minutes", "30"},
                    {"is_closed_sunday", false}, {"notes", nullptr}, {"evening_end", nullptr}});
            env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::raw(200, png(), "image/png"));
        });
        QCOMPARE(app.find<QTabBar>(QStringLiteral("settingsTabs"))->tabText(1), QStringLiteral("Support"));
        QVERIFY(loaded(app));
        QCOMPARE(app.find<QLineEdit>(QStringLiteral("upiId"))->text(), QStringLiteral("sunrise@upi"));
        // The logo arrives by a request of its own, so the button is waited for and not read at
        // once. Its new text is the sign that the picture was loaded.
        QVERIFY(waitUntil([&] { return app.find<QPushButton>(QStringLiteral("logoButton"))->text() == QLatin1String("Replace logo"); }));
        // The stored text "30" selects the 30-minute entry, and the save below returns it as the
        // number 30.
        QCOMPARE(app.find<QComboBox>(QStringLiteral("slotDuration"))->currentText(), QStringLiteral("30 mins per slot"));
        QVERIFY(!app.find<QCheckBox>(QStringLiteral("closedSunday"))->isChecked());
        QVERIFY(chip(app, "Tue")->isChecked() && chip(app, "Mon")->isChecked() && !chip(app, "Wed")->isChecked());

        // Saves without an edit, so the body shows what loading alone made of the stored values.
        app.find<ProgressButton>(QStringLiteral("saveTimings"))->click();
        QVERIFY(app.waitForMessage(QStringLiteral("✅ Offline clinic working timings successfully saved!")));
        // Absent and null keys keep the defaults; the days keep the stored order.
        QCOMPARE_JSON(savedTimings(env), Json({{"working_days", {"Tue", "Mon"}}, {"morning_start", "08:30 AM"},
                                               {"morning_end", "01:00 PM"}, {"evening_start", "05:00 PM"},
                                               {"evening_end", "09:00 PM"}, {"slot_duration_minutes", 30},
                                               {"is_closed_sunday", false}, {"notes", ""}}));
    }

    // Starts from an empty list of days and a slot length that is no number, then follows how the
    // switch and the chips change the order of the days.
    void theSundaySwitchAndTheDayChips() {
        TestServices env;
        App app(env, [&] { script(env, {{"upi_id", "x@upi"}}, {{"working_days", Json::array()}, {"slot_duration_minutes", "often"}}); });
        QVERIFY(loaded(app));
        // An empty stored list counts as no choice and gives Monday to Saturday, in line with the
        // Sunday switch, which is on by default.
        QCOMPARE(app.screen->workingDays(), QStringList({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
        // Text that does not read as a number falls back to 15 minutes.
        QCOMPARE(app.find<QComboBox>(QStringLiteral("slotDuration"))->currentText(), QStringLiteral("15 mins per slot (recommended)"));
        auto* closed = app.find<QCheckBox>(QStringLiteral("closedSunday"));
        QVERIFY(closed->isChecked());
        closed->click();  // open on Sundays: "Sun" joins at the end
        QVERIFY(chip(app, "Sun")->isChecked());
        closed->click();  // closed again: "Sun" leaves
        QVERIFY(!chip(app, "Sun")->isChecked());
        chip(app, "Wed")->click();
        // The second click puts Wednesday back, but at the end: the list is now Mon, Tue, Thu,
        // Fri, Sat, Wed.
        chip(app, "Wed")->click();
        chip(app, "Sun")->click();  // the chip alone does not change the switch
        QVERIFY(closed->isChecked());
        // setText bypasses the keyboard, so the value can hold outer blanks that the save has to
        // trim.
        app.find<QLineEdit>(QStringLiteral("morningStart"))->setText(QStringLiteral("  10:00 AM "));
        QTest::keyClick(app.find<QLineEdit>(QStringLiteral("morningStart")), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !savedTimings(env).is_null(); }));
        const Json body = savedTimings(env);
        // The days keep the order in which they were switched on: Wednesday follows Saturday after
        // its two clicks, and Sunday comes last. Sorting them by weekday would fail here.
        QCOMPARE_JSON(body["working_days"], Json({"Mon", "Tue", "Thu", "Fri", "Sat", "Wed", "Sun"}));
        // Sunday is among the days and still marked closed, since the chip and the switch are sent
        // as two independent values.
        QCOMPARE_JSON(body["is_closed_sunday"], Json(true));
        QCOMPARE_JSON(body["morning_start"], Json("10:00 AM"));
        QCOMPARE_JSON(body["slot_duration_minutes"], Json(15));
    }

    // The working hours take only whole "09:00 AM" times: other letters cannot be typed, an
    // unfinished time left behind gets back the last whole one, and Up steps half an hour.
    void theWorkingHoursTakeOnlyTimes() {
        TestServices env;
        App app(env, [&] { script(env); });
        QVERIFY(loaded(app));
        auto* start = app.find<QLineEdit>(QStringLiteral("morningStart"));
        const QString before = start->text();
        QCOMPARE(before, QStringLiteral("09:00 AM"));
        start->setFocus();
        // Selects the stored time so that typing replaces it.
        start->selectAll();
        QTest::keyClicks(start, QStringLiteral("banana"));
        QVERIFY(!start->text().contains(QStringLiteral("banana"), Qt::CaseInsensitive));
        QTest::keyClicks(start, QStringLiteral("10:3"));
        // "10:3" is the start of a possible time, so it may stand while the user is typing,
        // although it is not a time yet.
        QCOMPARE(start->text(), QStringLiteral("10:3"));
        QTest::keyClick(start, Qt::Key_Return);  // unfinished: nothing is saved
        // Gives a wrongly sent request time to leave and be answered. Without the wait, the check
        // below could pass merely because it came too early.
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QVERIFY(savedTimings(env).is_null());
        // Leaving the field is what ends the edit. "10:3" is then dropped and 09:00 AM returns.
        app.find<QLineEdit>(QStringLiteral("morningEnd"))->setFocus();
        QCOMPARE(start->text(), before);
        start->setFocus();
        start->selectAll();
        QTest::keyClicks(start, QStringLiteral("10:30 pm"));
        // Lower-case letters are accepted and shown as capitals, which is the form in which times
        // are stored.
        QCOMPARE(start->text(), QStringLiteral("10:30 PM"));
        QTest::keyClick(start, Qt::Key_Up);
        // Half an hour on from 10:30 PM is 11:00 PM.
        QCOMPARE(start->text(), QStringLiteral("11:00 PM"));
        QTest::keyClick(start, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !savedTimings(env).is_null(); }));
        QCOMPARE_JSON(savedTimings(env)["morning_start"], Json("11:00 PM"));
    }

    void upiIsSavedOnlyAfterTheProfileLoaded() {
        TestServices env;
        App app(env, [&] {
            script(env);
            // Queued after the standing replies were set, this one still answers first, and once.
            // The retry then gets the normal profile.
            env.server.enqueue("GET", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"detail", "Down"}}, 503));
        });
        auto* failure = app.find<QWidget>(QStringLiteral("upiLoadFailure"));
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        auto* save = app.find<ProgressButton>(QStringLiteral("saveUpi"));
        // With the stored values unknown, a save would overwrite them with empty fields, so it is
        // held back until a load has worked.
        QVERIFY(!save->isEnabled());
        app.find<QPushButton>(QStringLiteral("upiLoadFailureRetry"))->click();
        QVERIFY(waitUntil([&] { return save->isEnabled(); }));
        QVERIFY(!failure->isVisible());
        QCOMPARE(app.find<QLineEdit>(QStringLiteral("upiId"))->text(), QStringLiteral("sunrise@upi"));

        app.find<QLineEdit>(QStringLiteral("upiId"))->clear();
        app.find<QLineEdit>(QStringLiteral("upiName"))->setText(QStringLiteral("   "));
        save->click();
        QVERIFY(app.waitForMessage(QStringLiteral("UPI settings saved.")));
        // Emptied fields go out as empty text, and blanks alone are trimmed to the same. The
        // clinic details form leaves such keys out; here they are sent, so a stored UPI id can be
        // removed.
        QCOMPARE_JSON(env.server.requests("PUT", QStringLiteral("/clinics/c1/profile")).first().json(),
                      Json({{"upi_id", ""}, {"upi_name", ""}}));

        // Replaces the successful reply, so the next save of the same values is refused and the
        // server's own wording is shown.
        env.server.on("PUT", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"detail", "Invalid UPI id"}}, 422));
        save->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Invalid UPI id")));
        // After a refusal the button has to come back, or the user could not correct the entry and
        // save again.
        QVERIFY(save->isEnabled());
    }

    // Follows one picture from the file chooser through the crop to the upload, then decodes the
    // uploaded bytes to check the size of the crop.
    void aLogoIsCroppedAndUploadedAsAPng() {
        TestServices env;
        App app(env, [&] {
            script(env);
            env.server.on("POST", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::json({{"ok", true}}));
        });
        QVERIFY(loaded(app));
        // Files are queued before the click, because the chooser is replaced by this list. The
        // picture is wider than high, so that a square crop has to cut something off.
        env.files->picks.push_back({PickedFile{QStringLiteral("logo.jpg"), {}, png(400, 300)}});
        app.find<QPushButton>(QStringLiteral("logoButton"))->click();
        ImageCropperDialog* dialog = cropper(app);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Crop clinic logo"));
        auto* use = dialog->findChild<ProgressButton*>(QStringLiteral("setPhotoButton"));
        QCOMPARE(use->shownText(), QStringLiteral("Use This Crop"));
        use->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Clinic logo cropped and uploaded.")));
        const auto uploads = env.server.requests("POST", QStringLiteral("/clinics/c1/profile/logo"));
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().parts.size(), 1);
        const MultipartPart& part = uploads.first().parts.first();
        QCOMPARE(part.name, QByteArray("logo"));
        // The picked name, logo.jpg, does not survive: the crop is a new picture, and its name and
        // content type both say PNG.
        QCOMPARE(part.fileName, QByteArray("clinic_logo.png"));
        QCOMPARE(part.contentType, QByteArray("image/png"));
        // The largest square in a picture of 400 by 300 has sides of 300, the shorter side.
        QCOMPARE(AdminUi::decodeImage(part.data).size(), QSize(300, 300));
        QCOMPARE(app.find<QPushButton>(QStringLiteral("logoButton"))->text(), QStringLiteral("Replace logo"));
    }

    // Goes through four endings in one window: too large, unreadable, cancelled and refused by the
    // server. Each has to leave the page ready for the next pick.
    void logoLimitsCropFailuresAndCancel() {
        TestServices env;
        App app(env, [&] {
            script(env);
            env.server.on("POST", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::json({{"detail", "Too large"}}, 413));
        });
        QVERIFY(loaded(app));
        auto* button = app.find<QPushButton>(QStringLiteral("logoButton"));

        // One byte over the limit. The size is judged before the content, so the filler bytes need
        // not be a picture.
        env.files->picks.push_back({PickedFile{QStringLiteral("big.png"), {}, QByteArray(SettingsScreen::kMaxPickedLogo + 1, 'x')}});
        button->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Please choose a logo image of 8 MB or smaller.")));
        // The refusal comes before the crop, so no dialog is ever opened.
        QVERIFY(!app.window->findChild<ImageCropperDialog*>());

        // Exactly 8 MB is accepted; bytes that are no picture fail in the crop and the dialog stays.
        env.files->picks.push_back({PickedFile{QStringLiteral("odd.png"), {}, QByteArray(SettingsScreen::kMaxPickedLogo, 'x')}});
        button->click();
        ImageCropperDialog* dialog = cropper(app);
        QVERIFY(dialog);
        dialog->findChild<ProgressButton*>(QStringLiteral("setPhotoButton"))->click();
        auto* failure = dialog->findChild<QLabel*>(QStringLiteral("cropFailure"));
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        QCOMPARE(failure->text(), QStringLiteral("Could not crop logo: The picture could not be read."));
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        // Waits until the dialog is gone, not merely hidden; otherwise the next search could find
        // this old one.
        QVERIFY(waitUntil([&] { return !app.window->findChild<ImageCropperDialog*>(); }));

        // A refused upload keeps the hospital mark.
        env.files->picks.push_back({PickedFile{QStringLiteral("logo.png"), {}, png()}});
        button->click();
        dialog = cropper(app);
        QVERIFY(dialog);
        dialog->findChild<ProgressButton*>(QStringLiteral("setPhotoButton"))->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Logo upload failed: Too large")));
        QCOMPARE(button->text(), QStringLiteral("Upload logo"));
        // Of the three picks just the last one reached the server. The oversized and the
        // unreadable file were stopped on this side.
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics/c1/profile/logo")), 1);
    }

    void aFailingLogoDownloadKeepsTheHospitalMark() {
        TestServices env;
        App app(env, [&] {
            script(env, {{"upi_id", "x@upi"}, {"logo_url", "/logo.png"}});
            env.server.on("GET", QStringLiteral("/clinics/c1/profile/logo"), FakeReply::json({{"detail", "Gone"}}, 404));
        });
        QVERIFY(loaded(app));
        // First the request has to be made, then its reply has to be in. Reading the button sooner
        // would find the same text without proving anything about the 404.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/profile/logo")) == 1; }));
        QVERIFY(env.waitForReplies());
        QCOMPARE(app.find<QPushButton>(QStringLiteral("logoButton"))->text(), QStringLiteral("Upload logo"));
        // A cancelled crop uploads nothing and says nothing.
        env.files->picks.push_back({PickedFile{QStringLiteral("logo.png"), {}, png()}});
        app.find<QPushButton>(QStringLiteral("logoButton"))->click();
        ImageCropperDialog* dialog = cropper(app);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !app.window->findChild<ImageCropperDialog*>(); }));
        // Covers the failed download as well: it too leaves no message, and the unchanged button
        // is all the user sees.
        QCOMPARE(app.message(), QString());
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics/c1/profile/logo")), 0);
    }

    void openFullClinicDetails() {
        TestServices env;
        App app(env, [&] { script(env); });
        QVERIFY(loaded(app));
        app.find<QPushButton>(QStringLiteral("openClinicDetails"))->click();
        // The cast yields null for any page of another type, so this waits until the navigator's
        // current page is the details form.
        QVERIFY(waitUntil([&] { return qobject_cast<ClinicProfileScreen*>(app.window->navigator().currentPage()) != nullptr; }));
    }

    void issueChoices() {
        QCOMPARE(SettingsScreen::issueAreas().size(), 13);
        QCOMPARE(SettingsScreen::issueOptions(QStringLiteral("Reports")),
                 QStringList({"Sales report", "PDF / export", "Other"}));
        // An area that is not listed still gets one choice, so the issue box is not left empty.
        QCOMPARE(SettingsScreen::issueOptions(QStringLiteral("Unknown")), QStringList({"Other"}));
        // The type follows from the ending of the name, whatever its case. A name without an
        // ending counts as PNG.
        QCOMPARE(SettingsScreen::screenshotContentType(QStringLiteral("shot.JPG")), QStringLiteral("image/jpeg"));
        QCOMPARE(SettingsScreen::screenshotContentType(QStringLiteral("shot.webp")), QStringLiteral("image/webp"));
        QCOMPARE(SettingsScreen::screenshotContentType(QStringLiteral("shot")), QStringLiteral("image/png"));
        // Two of the values are given, and the text still opens with a separator: the missing
        // first one leaves an empty place in front of it.
        QCOMPARE(SettingsScreen::ticketLine({{"contact_email", "a@b.in"}, {"created_at", "2026-12-01"}}),
                 QStringLiteral(" • a@b.in • 2026-12-01"));
    }

    // Each row breaks one rule and is valid otherwise, so its message can come from no other
    // check. Plain literals are fine here because Qt Test stores them as QString, which is what
    // the columns hold.
    void ticketChecks_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("other");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank description") << "   " << "9848012345" << "a@b.in" << false << "Issue description is mandatory.";
        // Nine digits, one short of the ten required.
        QTest::newRow("nine digits") << "Slow" << "984801234" << "a@b.in" << false << "Enter a valid 10-digit contact number.";
        QTest::newRow("no dot after at") << "Slow" << "9848012345" << "a@bin" << false << "Enter a valid contact email.";
        QTest::newRow("two at signs") << "Slow" << "9848012345" << "a@b@c.in" << false << "Enter a valid contact email.";
        // The area Other has no issue to build a subject from, so the subject must be typed. This
        // row leaves it empty.
        QTest::newRow("other without subject") << "Slow" << "9848012345" << "a@b.in" << true << "For Other, enter a subject manually.";
    }
    void ticketChecks() {
        QFETCH(QString, description);
        QFETCH(QString, number);
        QFETCH(QString, email);
        QFETCH(bool, other);
        QFETCH(QString, message);
        TestServices env;
        App app(env, [&] { script(env); });
        // The second tab holds the support form; the page opens on the first.
        app.find<QTabBar>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
        // Done before the fields are filled, so that the later steps act on the form as it will be
        // sent.
        if (other) chooseArea(app, QStringLiteral("Other"));
        app.find<QPlainTextEdit>(QStringLiteral("ticketDescription"))->setPlainText(description);
        app.find<QLineEdit>(QStringLiteral("contactNumber"))->setText(number);
        app.find<QLineEdit>(QStringLiteral("contactEmail"))->setText(email);
        app.find<ProgressButton>(QStringLiteral("createTicket"))->click();
        QVERIFY(app.waitForMessage(message));
        // The message has been shown by now, so the check has run and stopped the ticket before a
        // request was made.
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics/c1/support/tickets")), 0);
    }

    void aTicketWithAScreenshotIsFiledAndListed() {
        TestServices env;
        App app(env, [&] { script(env); });
        app.find<QTabBar>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
        // Ensures that the first list has been answered, empty. The replies changed further down
        // then affect the reload alone.
        QVERIFY(waitUntil([&] { return app.find<QWidget>(QStringLiteral("noTickets"))->isVisible(); }));
        // The signed-in owner's contact details fill the form.
        QCOMPARE(app.find<QLineEdit>(QStringLiteral("contactNumber"))->text(), QStringLiteral("9848012345"));
        auto* subjectField = app.find<QLineEdit>(QStringLiteral("ticketSubject"));
        // The subject is hidden as long as area and issue can name the ticket. Choosing Other as
        // the issue brings it up.
        QVERIFY(!subjectField->isVisible());
        chooseArea(app, QStringLiteral("Reports"));
        QCOMPARE(app.find<QComboBox>(QStringLiteral("issueType"))->currentText(), QStringLiteral("Sales report"));
        chooseArea(app, QStringLiteral("Reports"), QStringLiteral("Other"));
        QVERIFY(subjectField->isVisible());
        subjectField->setText(QStringLiteral("  Totals differ  "));

        auto* attach = app.find<QPushButton>(QStringLiteral("attachScreenshot"));
        env.files->picks.push_back({PickedFile{QStringLiteral("huge.png"), {}, QByteArray(SettingsScreen::kMaxScreenshot + 1, 'x')}});
        attach->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Screenshot must be 5 MB or smaller.")));
        // The oversized file is not kept: the button still invites a screenshot and shows no file
        // name.
        QCOMPARE(attach->text(), QStringLiteral("Attach screenshot (optional)"));
        // Exactly the limit, which is still accepted. Together with the pick above it pins the
        // boundary to the byte.
        const QByteArray shot(SettingsScreen::kMaxScreenshot, 'y');
        env.files->picks.push_back({PickedFile{QStringLiteral("report.JPG"), {}, shot}});
        attach->click();
        QVERIFY(waitUntil([&] { return attach->text() == QLatin1String("report.JPG"); }));

        app.find<QPlainTextEdit>(QStringLiteral("ticketDescription"))->setPlainText(QStringLiteral(" Weekly totals are off \n"));
        const Json filed = {{"subject", "Totals differ"}, {"status", "open"}, {"contact_email", "ananya@sunrise.in"},
                            {"created_at", "2026-12-17 10:00"}, {"has_screenshot", true}};
        env.server.on("POST", QStringLiteral("/clinics/c1/support/tickets"), FakeReply::json({{"id", "t1"}}));
        FakeReply slowList = FakeReply::json(Json::array({filed}));
        // The delay holds the reloaded list back long enough for the checks on what stays visible
        // in the meantime.
        slowList.delayMs = 300;
        env.server.on("GET", QStringLiteral("/clinics/c1/support/tickets"), slowList);
        app.find<ProgressButton>(QStringLiteral("createTicket"))->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Support ticket created.")));
        const RecordedRequest post = env.server.requests("POST", QStringLiteral("/clinics/c1/support/tickets")).first();
        // The text fields go out in the form's own order, then the screenshot.
        QList<QByteArray> fields;
        // Cuts each value to 24 bytes, so that a failure does not print a screenshot of 5 MB. The
        // text values here are all shorter than that and are compared whole; the full size of the
        // file is checked separately.
        for (const MultipartPart& part : post.parts) fields << part.name + "=" + part.data.left(24);
        QCOMPARE(fields, (QList<QByteArray>{"subject=Totals differ", "description=Weekly totals are off",
                                            "contact_number=9848012345", "contact_email=ananya@sunrise.in",
                                            "issue_area=Reports", "issue_type=Other", "screenshot=" + shot.left(24)}));
        const MultipartPart& file = post.parts.last();
        QVERIFY(file.isFile);
        QCOMPARE(file.fileName, QByteArray("report.JPG"));
        // Taken from the .JPG ending: the bytes are filler and could not reveal a type.
        QCOMPARE(file.contentType, QByteArray("image/jpeg"));
        QCOMPARE(file.data.size(), shot.size());

        // The reload after the ticket keeps what is listed, with no progress indicator, until
        // its reply replaces it.
        auto* list = app.find<QAbstractItemView>(QStringLiteral("ticketList"));
        auto* loading = app.find<QWidget>(QStringLiteral("ticketsLoading"));
        // One request from opening the page and one from the reload. Once the second is counted,
        // its delayed reply is still on the way.
        QVERIFY(waitUntil([&] { return env.server.count("GET", QStringLiteral("/clinics/c1/support/tickets")) == 2; }));
        QVERIFY(!loading->isVisible());
        QVERIFY(app.find<QWidget>(QStringLiteral("noTickets"))->isVisible());
        bool progressShown = false;
        QVERIFY(waitUntil([&] {
            // Looks at the indicator on every round of the wait, since a brief appearance would be
            // over by the time the list is visible.
            progressShown = progressShown || loading->isVisible();
            return list->isVisible() && list->model()->rowCount() == 1;
        }));
        QVERIFY(!progressShown);
        QVERIFY(!loading->isVisible());
        // After success the typed subject and the screenshot are cleared for the next ticket,
        // while the chosen area stays.
        QCOMPARE(subjectField->text(), QString());
        QCOMPARE(attach->text(), QStringLiteral("Attach screenshot (optional)"));
        QCOMPARE(app.find<QComboBox>(QStringLiteral("issueArea"))->currentText(), QStringLiteral("Reports"));
    }

    // Recent tickets that fail to load show the retry row, never "No support tickets yet".
    void failedTicketsOfferARetry() {
        TestServices env;
        App app(env, [&] {
            script(env);
            env.server.on("GET", QStringLiteral("/clinics/c1/support/tickets"), FakeReply::json({{"detail", "Down"}}, 403));
        });
        app.find<QTabBar>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
        auto* failure = app.find<QWidget>(QStringLiteral("ticketsLoadFailure"));
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        QVERIFY(!app.find<QWidget>(QStringLiteral("noTickets"))->isVisible());
        // Replaces the standing failure before the retry is clicked, as the same request would
        // otherwise fail again.
        env.server.on("GET", QStringLiteral("/clinics/c1/support/tickets"),
                      FakeReply::json(Json::array({{{"id", "t1"}, {"subject", "Printer"}, {"status", "open"}}})));
        app.find<QPushButton>(QStringLiteral("ticketsLoadFailureRetry"))->click();
        auto* list = app.find<QAbstractItemView>(QStringLiteral("ticketList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 1; }));
        QVERIFY(!failure->isVisible());
        // The failed load and the one retry. A larger number would mean that the page repeats the
        // request by itself.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/support/tickets")), 2);
    }

    void aDefaultTicketNamesAreaAndIssueAndAFailureKeepsTheForm() {
        TestServices env;
        App app(env, [&] {
            script(env);
            // The first ticket is refused and the second accepted, so one test covers a failure
            // and the attempt that follows it.
            env.server.enqueue("POST", QStringLiteral("/clinics/c1/support/tickets"), FakeReply::json({{"detail", "Try later"}}, 503));
            env.server.on("POST", QStringLiteral("/clinics/c1/support/tickets"), FakeReply::json({{"message", "Ticket #42 raised"}}));
        });
        app.find<QTabBar>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
        auto* description = app.find<QPlainTextEdit>(QStringLiteral("ticketDescription"));
        description->setPlainText(QStringLiteral("Rubric missing"));
        auto* submit = app.find<ProgressButton>(QStringLiteral("createTicket"));
        submit->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Support ticket failed: Try later")));
        QCOMPARE(description->toPlainText(), QStringLiteral("Rubric missing"));
        // The button has to be enabled again first; a click on a disabled button does nothing.
        QVERIFY(waitUntil([&] { return submit->isEnabled(); }));
        submit->click();
        // A message in the server's reply is shown in place of the page's own "Support ticket
        // created."
        QVERIFY(app.waitForMessage(QStringLiteral("Ticket #42 raised")));
        const auto posts = env.server.requests("POST", QStringLiteral("/clinics/c1/support/tickets"));
        QCOMPARE(posts.size(), 2);
        // The six text fields alone. Without a screenshot there is no empty file part, and the
        // address is the fourth field, at index 3.
        QCOMPARE(posts.last().parts.size(), 6);
        QCOMPARE(posts.last().parts.at(3).name + "=" + posts.last().parts.at(3).data, QByteArray("contact_email=ananya@sunrise.in"));
        bool subjectSeen = false;
        for (const MultipartPart& part : posts.last().parts) {
            if (part.name == "subject") {
                subjectSeen = true;
                // No subject was typed, so it is built from the area and the issue selected by
                // default, joined by a dash.
                QCOMPARE(QString::fromUtf8(part.data), QStringLiteral("Case Taking / Rubrics — Rubric selection"));
            }
        }
        // Guards the loop: had there been no subject part, none of its comparisons would have run
        // and the test would have passed.
        QVERIFY(subjectSeen);
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
