// The online doctor's first-time setup against the loopback server: when it shows, one copy at a
// time, the saved profile for each kind of availability, the checks in their order, the prefill,
// the photo and a refused save.

#include "features/onboarding/doctor_first_time_setup_dialog.h"

#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "support/message_bar_text.h"
#include "support/png_bytes.h"
#include "support/test_services.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The GET and PUT routes share this path, so the server tells loading the profile from saving it
// by the method alone. Counts are therefore always asked for with both.
const QString kMe = QStringLiteral("/online/doctor/me");
const QString kPhoto = QStringLiteral("/online/doctor/me/photo");

// The picture is a PNG and is wider than it is tall, 120 by 80, so the JPEG checked after cropping
// cannot be the picked bytes passed through.
QByteArray photoPng() { return solidPng(120, 80, Qt::darkCyan, QImage::Format_RGB32); }

// Holds what one test needs: the signed-in services with their server, a main window and the
// dialog on top. Members are destroyed in reverse order, so the window goes while env and its
// services are still alive. Keep env first.
struct Setup {
    TestServices env;
    QWidget window;
    // Not owned here. It stays null when open is false, and the test must then set it before it
    // calls child(), field(), save() or any other helper that reads it.
    DoctorFirstTimeSetupDialog* dialog = nullptr;

    // Signs in and registers both routes before the dialog exists, because opening it sends the
    // GET at once. The default empty object prefills nothing. With open set to false a test can
    // register another reply first, or let checkAndShow() create the dialog.
    explicit Setup(const Json& me = Json::object(), bool open = true) {
        env.signInAs(Json{{"id", "d1"}, {"name", "Asha"}, {"system_role", "doctor"}});
        env.server.on("GET", kMe, FakeReply::json(me));
        env.server.on("PUT", kMe, FakeReply::json(Json{{"ok", true}}));
        window.resize(1100, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // Waiting for the prefill request and then for its reply keeps a late prefill from running
        // in the middle of a test's typing. The results are dropped, so a wait that runs out shows
        // only in the test's own checks.
        if (open) {
            dialog = new DoctorFirstTimeSetupDialog(env.services(), &window);
            dialog->open();
            (void)QTest::qWaitForWindowExposed(dialog);
            (void)waitUntil([&] { return env.server.count("GET", kMe) >= 1; });
            (void)env.waitForReplies();
        }
    }
    // Finds a widget by its object name, which ties these tests to the names set in the dialog. An
    // unknown name or a different type gives null, and the helpers below use the result without
    // checking it.
    template <typename T>
    T* child(const QString& name) const {
        return dialog->findChild<T*>(name);
    }
    QLineEdit* field(const char* name) const { return child<QLineEdit>(QString::fromLatin1(name)); }
    // Fills the bank fields with values that still need tidying: savedBody() expects "  Asha Rao "
    // to be sent as "Asha Rao" and the lower-case code as "HDFC0001234". The UPI field is left
    // alone and goes out as an empty text.
    void fillBank(const QString& ifsc = QStringLiteral("hdfc0001234")) {
        field("setupHolder")->setText(QStringLiteral("  Asha Rao "));
        field("setupAccount")->setText(QStringLiteral("1234567890"));
        field("setupConfirm")->setText(QStringLiteral("1234567890"));
        field("setupIfsc")->setText(ifsc);
    }
    // Switches one of the four shifts, index 0 to 3, on or off. An empty from or to leaves that
    // time as it is. In a fresh dialog shifts 0 and 2 are on, so a test for another set must
    // switch those off itself.
    void shift(int index, bool on, const QString& from = {}, const QString& to = {}) {
        child<QCheckBox>(QStringLiteral("shiftOn%1").arg(index))->setChecked(on);
        if (!from.isEmpty()) child<QComboBox>(QStringLiteral("shiftFrom%1").arg(index))->setCurrentText(from);
        if (!to.isEmpty()) child<QComboBox>(QStringLiteral("shiftTo%1").arg(index))->setCurrentText(to);
    }
    void save() { child<ProgressButton>(QStringLiteral("setupSave"))->click(); }
    QString error() const { return child<QLabel>(QStringLiteral("setupError"))->text(); }
};

QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Tests that need a window build their own Setup, so requests and typed text do not
// carry over, but showing() is static and is shared by them all.
class DoctorFirstTimeSetupDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeOptionsAndMinutes() {
        const QStringList options = DoctorFirstTimeSetupDialog::timeOptions();
        // A day in half-hour steps gives 48 entries, so an entry's index is its minutes divided by
        // 30: noon is 720 minutes and stands at index 24.
        QCOMPARE(options.size(), 48);
        QCOMPARE(options.first(), QStringLiteral("12:00 AM"));
        QCOMPARE(options.at(1), QStringLiteral("12:30 AM"));
        QCOMPARE(options.at(24), QStringLiteral("12:00 PM"));
        QCOMPARE(options.last(), QStringLiteral("11:30 PM"));
        // The hour 12 is the special case: 12 AM counts as hour 0, while 12:30 PM stays at 12 * 60
        // + 30 = 750. Other PM hours gain 12, so 01:00 PM is 13 * 60 = 780.
        QCOMPARE(DoctorFirstTimeSetupDialog::timeToMinutes(QStringLiteral("12:00 AM")), 0);
        QCOMPARE(DoctorFirstTimeSetupDialog::timeToMinutes(QStringLiteral("12:30 PM")), 750);
        QCOMPARE(DoctorFirstTimeSetupDialog::timeToMinutes(QStringLiteral("01:00 PM")), 780);
        QCOMPARE(DoctorFirstTimeSetupDialog::timeToMinutes(QStringLiteral("11:30 PM")), 1410);
        // Text that cannot be read gives 0, the same as midnight, so a caller cannot tell the two
        // apart from the result.
        QCOMPARE(DoctorFirstTimeSetupDialog::timeToMinutes(QStringLiteral("nonsense")), 0);
    }

    void checkAndShowOnlyForTheBooleanTrue_data() {
        // The reply is kept as raw bytes so that each row fixes the exact JSON type: the text
        // "true", the number 1 and a list holding true must all leave the dialog closed.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("shown");
        QTest::newRow("true") << QByteArray(R"({"first_time_setup_required":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"first_time_setup_required":false})") << false;
        QTest::newRow("absent") << QByteArray(R"({"consultation_fee":500})") << false;
        QTest::newRow("a text") << QByteArray(R"({"first_time_setup_required":"true"})") << false;
        QTest::newRow("a number") << QByteArray(R"({"first_time_setup_required":1})") << false;
        QTest::newRow("not a map") << QByteArray(R"([true])") << false;
    }
    void checkAndShowOnlyForTheBooleanTrue() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, shown);
        // The dialog is not opened here because checkAndShow() has to decide that. The row's reply
        // takes the place of the empty object before the call is made.
        Setup s(Json::object(), false);
        s.env.server.on("GET", kMe, FakeReply::raw(200, reply));
        // Since completed starts as false, it cannot show by itself whether the call has returned.
        // The separate done flag makes "returned false" different from "still waiting".
        bool done = false;
        bool completed = false;
        // Everything the coroutine touches after it first waits is a parameter: a lambda's captures
        // would die with the temporary lambda at the end of this statement.
        fireAndForget([](QWidget* window, ServiceRegistry& services, bool* completed, bool* done) -> QCoro::Task<void> {
            *completed = co_await DoctorFirstTimeSetupDialog::checkAndShow(window, services);
            *done = true;
        }(&s.window, s.env.services(), &completed, &done));
        // Waiting for done comes first. Before the reply arrives no dialog is showing either, so
        // checking showing() too early would pass for the wrong reason.
        if (!shown) {
            QVERIFY(waitUntil([&] { return done; }));
            QVERIFY(!completed);
            QVERIFY(!DoctorFirstTimeSetupDialog::showing());
            return;
        }
        QVERIFY(waitUntil([] { return DoctorFirstTimeSetupDialog::showing() != nullptr; }));
        s.dialog = DoctorFirstTimeSetupDialog::showing();
        // The first GET is the one checkAndShow() sends to read the flag, so the dialog's own
        // request is the second.
        QVERIFY(waitUntil([&] { return s.env.server.count("GET", kMe) >= 2; }));  // the prefill
        // A fee and the bank details are enough for a valid form, because the default shifts
        // already satisfy the availability check.
        s.field("setupFee")->setText(QStringLiteral("500"));
        s.fillBank();
        s.save();
        QVERIFY(waitUntil([&] { return done; }));
        QVERIFY(completed);
        // The coroutine can finish before showing() is cleared, so this is waited for and not
        // checked at once.
        QVERIFY(waitUntil([] { return DoctorFirstTimeSetupDialog::showing() == nullptr; }));
        QCOMPARE(s.env.server.count("PUT", kMe), 1);
    }

    void overlappingCallsShowOneDialog() {
        Setup s(Json{{"first_time_setup_required", true}}, false);
        int finished = 0;
        // This lambda may capture by reference, unlike a temporary one, because it is a named
        // local that outlives the calls. The test waits until finished is 3, so every coroutine
        // has ended before the lambda and the counter go.
        const auto call = [&]() -> QCoro::Task<void> {
            co_await DoctorFirstTimeSetupDialog::checkAndShow(&s.window, s.env.services());
            ++finished;
        };
        fireAndForget(call());
        fireAndForget(call());
        QVERIFY(waitUntil([&] { return finished == 1; }));  // the second found a copy showing
        QCOMPARE(s.window.findChildren<DoctorFirstTimeSetupDialog*>().size(), 1);
        // Uses done() because close() is refused, as escapeAndCloseAreRefused() shows. The first
        // call, still waiting on the dialog, can then return and bring finished to 2.
        DoctorFirstTimeSetupDialog::showing()->done(QDialog::Rejected);
        QVERIFY(waitUntil([&] { return finished == 2; }));
        // Once closed, a new call shows it again.
        fireAndForget(call());
        QVERIFY(waitUntil([] { return DoctorFirstTimeSetupDialog::showing() != nullptr; }));
        // Closing this last copy lets the third call finish while s and finished still exist, and
        // leaves no dialog behind for the next test.
        DoctorFirstTimeSetupDialog::showing()->done(QDialog::Rejected);
        QVERIFY(waitUntil([&] { return finished == 3; }));
    }

    void escapeAndCloseAreRefused() {
        Setup s;
        // Escape would normally reject a QDialog, so the dialog staying visible shows that it
        // handles the key itself.
        QTest::keyClick(s.dialog, Qt::Key_Escape);
        QVERIFY(s.dialog->isVisible());
        MessageBar* bar = MessageBar::current(s.dialog);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString::fromLatin1(DoctorFirstTimeSetupDialog::kRefusedCloseText));
        // The message stands clear of the button the doctor is about to press.
        auto* save = s.dialog->findChild<QPushButton*>(QStringLiteral("setupSave"));
        QVERIFY(save);
        // The bar's geometry is relative to its parent, so the button's rectangle is mapped into
        // the dialog's coordinates before the two are compared.
        const QRect saveAt(save->mapTo(s.dialog, QPoint(0, 0)), save->size());
        QVERIFY2(!bar->geometry().intersects(saveAt), "the message covers Save & Enter Dashboard");
        // Removes the message raised by Escape, so that the one found after close() must have come
        // from close() itself.
        MessageBar::dismissIn(s.dialog);
        // QWidget::close() returns false when the close event is ignored, which is how the refusal
        // shows to the caller.
        QVERIFY(!s.dialog->close());
        QVERIFY(s.dialog->isVisible());
        QVERIFY(MessageBar::current(s.dialog));
        // Closing the main window still ends the application: the dialog goes with it.
        s.window.close();
        QVERIFY(waitUntil([&] { return !s.dialog->isVisible(); }));
    }

    void focusStartsInTheFee() {
        Setup s;
        // Focus moves only once the window system has activated the dialog, so it is waited for.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == s.field("setupFee"); }));
        QVERIFY(s.field("setupFee")->validator());
        // The account number is hidden in the first box and readable in the second, so the doctor
        // can see what is being confirmed.
        QCOMPARE(s.field("setupAccount")->echoMode(), QLineEdit::Password);
        QCOMPARE(s.field("setupConfirm")->echoMode(), QLineEdit::Normal);
        // Key clicks go through the validator, while setText() would bypass it. From "5a0-0" the
        // letter and the dash are refused, which leaves "500".
        QTest::keyClicks(s.field("setupFee"), QStringLiteral("5a0-0"));
        QCOMPARE(s.field("setupFee")->text(), QStringLiteral("500"));
    }

    // The kind column picks the steps savedBody() takes on a fresh dialog, and expected is the
    // whole body as text. Kind 0 changes no shift, so its row records the default availability.
    void savedBody_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        const QString bank = R"("bank_account_number":"1234567890","bank_account_holder_name":"Asha Rao","bank_ifsc_code":"HDFC0001234","bank_upi_id":"")";
        // Builds the body from ready JSON fragments, so texts such as "500.0" and "true" go in
        // without quotes. The four-text arg() fills %1 to %4 in one pass, then the minutes fill %5
        // and the bank part %6.
        const auto body = [&](const char* fee, const char* online, const char* allDay, const char* slots, int minutes) {
            return QStringLiteral(R"({"consultation_fee":%1,"online_enabled":%2,"available_timings":{"format":"12h","is_24x7":%3,"slots":%4,"slot_duration_minutes":%5},%6})")
                .arg(QLatin1String(fee), QLatin1String(online), QLatin1String(allDay), QLatin1String(slots)).arg(minutes).arg(bank);
        };
        QTest::newRow("defaults with fee 500") << 0 << body("500.0", "true", "false", R"([{"start":"08:00","end":"13:00"},{"start":"17:00","end":"21:00"}])", 30);
        QTest::newRow("round the clock, 45 minutes") << 1 << body("500.0", "true", "true", R"([{"start":"00:00","end":"24:00"}])", 45);
        // The morning ends at 13:00, where the afternoon starts, so the two are sent as one slot
        // from 08:00 to 17:00.
        QTest::newRow("touching morning and afternoon") << 2 << body("500.0", "true", "false", R"([{"start":"08:00","end":"17:00"}])", 30);
        // A night shift crosses midnight and stays a single slot whose end is earlier than its
        // start.
        QTest::newRow("night alone") << 3 << body("500.0", "true", "false", R"([{"start":"21:00","end":"06:00"}])", 30);
        // Each shift starts where the one before ends, 13:00, 17:00 and 21:00, so all four join
        // into one slot from 08:00 to 06:00 the next day.
        QTest::newRow("all four shifts") << 4 << body("500.0", "true", "false", R"([{"start":"08:00","end":"06:00"}])", 30);
        // With online consultations off, an empty fee and no shifts are accepted and are sent as
        // 0.0 and an empty list. The bank details are still sent.
        QTest::newRow("online off, no fee, no shifts") << 5 << body("0.0", "false", "false", "[]", 30);
    }
    void savedBody() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        Setup s;
        s.field("setupFee")->setText(QStringLiteral("500"));
        s.fillBank();
        switch (kind) {
        case 1:
            s.child<QPushButton>(QStringLiteral("setupRoundTheClock"))->click();
            s.child<QPushButton>(QStringLiteral("slot45"))->click();
            QVERIFY(s.child<QLabel>(QStringLiteral("setupRoundTheClockNote"))->isVisible());
            break;
        // The evening goes off as well, since it starts at 17:00 and would otherwise join the slot
        // and stretch it to 21:00.
        case 2: s.shift(1, true); s.shift(2, false); break;
        case 3: s.shift(0, false); s.shift(2, false); s.shift(3, true); break;
        case 4: for (int i = 0; i < 4; ++i) s.shift(i, true); break;
        case 5:
            s.child<QCheckBox>(QStringLiteral("setupOnline"))->setChecked(false);
            s.field("setupFee")->clear();
            s.shift(0, false);
            s.shift(2, false);
            break;
        default: break;
        }
        s.save();
        QVERIFY(waitUntil([&] { return s.env.server.count("PUT", kMe) == 1; }));
        QCOMPARE(dump(s.env.server.requests("PUT", kMe).first().json()), expected);
        // The dialog closes only after the server's reply, so the result is read once it is
        // hidden.
        QVERIFY(waitUntil([&] { return !s.dialog->isVisible(); }));
        QCOMPARE(s.dialog->result(), int(QDialog::Accepted));
    }

    // The kind is the place of the failing check in the order. Row 7 also lacks a holder name,
    // which shows that the numbers are compared before the holder is looked at.
    void checksInOrder_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("1 no fee") << 1 << "Please enter your consultation fee.";
        QTest::newRow("2 fee 0") << 2 << "Please enter a valid consultation fee greater than 0.";
        QTest::newRow("3 no shift") << 3 << "Please enable at least one shift timing or select 24/7 availability.";
        QTest::newRow("4 identical times") << 4 << "Start and end time cannot be identical.";
        QTest::newRow("5 no account") << 5 << "Please enter your bank account number.";
        QTest::newRow("6 no confirmation") << 6 << "Please re-enter your account number in the confirmation box.";
        QTest::newRow("7 different numbers, no holder") << 7 << "Bank account numbers do not match! Both boxes must have the exact same account number.";
        QTest::newRow("8 no holder") << 8 << "Please enter the bank account holder name.";
        QTest::newRow("9 blank IFSC") << 9 << "Please enter the bank IFSC code.";
    }
    void checksInOrder() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Setup s;
        // Each case breaks its own check and every later one, so the first failing check speaks.
        s.field("setupFee")->setText(kind == 1 ? QString() : kind == 2 ? QStringLiteral("0") : QStringLiteral("500"));
        // Shifts 0 and 2 are the ones on by default, so switching them off leaves none. Kinds 1
        // and 2 do it too, to show that the fee is checked first.
        if (kind <= 3) { s.shift(0, false); s.shift(2, false); }
        // One enabled shift with equal times is enough to fail, even though the default shifts
        // beside it are valid.
        if (kind == 4) s.shift(1, true, QStringLiteral("02:00 PM"), QStringLiteral("02:00 PM"));
        // Kind 5 leaves the account empty and kind 6 leaves only the confirmation empty. From kind
        // 8 both hold "111" and pass.
        if (kind >= 6) s.field("setupAccount")->setText(QStringLiteral("111"));
        if (kind >= 7) s.field("setupConfirm")->setText(kind == 7 ? QStringLiteral("112") : QStringLiteral("111"));
        // Three spaces count as no IFSC code, so the text is trimmed before the check.
        if (kind >= 9) {
            s.field("setupHolder")->setText(QStringLiteral("Asha"));
            s.field("setupIfsc")->setText(QStringLiteral("   "));
        }
        s.save();
        // The message is read straight after the click, without a wait, so the checks must run
        // before anything asynchronous starts.
        QCOMPARE(s.error(), message);
        QVERIFY(s.child<QLabel>(QStringLiteral("setupError"))->isVisible());
        // A request sent by mistake would need a moment to reach the server. Without this pause
        // the count of 0 would prove little.
        QTest::qWait(20);
        QVERIFY(s.env.waitForReplies());
        QCOMPARE(s.env.server.count("PUT", kMe), 0);
        QVERIFY(s.dialog->isVisible());
    }

    void prefillFillsOnlyEmptyFields() {
        Setup s(Json::object(), false);
        // The reply waits, so the doctor types first.
        FakeReply reply = FakeReply::json(Json{{"consultation_fee", 499.6}, {"online_enabled", false},
                                               {"bank_account_number", "99887766"}, {"bank_account_holder_name", "Dr Asha"},
                                               {"bank_ifsc_code", "SBIN0000001"}, {"bank_upi_id", "asha@upi"},
                                               {"photo_url", "http://127.0.0.1:1/p.jpg"}});
        // Nothing runs the event loop between open() and the two setText() calls, so the typed
        // values are in place before this reply can be handled.
        reply.delayMs = 300;
        s.env.server.on("GET", kMe, reply);
        s.dialog = new DoctorFirstTimeSetupDialog(s.env.services(), &s.window);
        s.dialog->open();
        s.field("setupFee")->setText(QStringLiteral("650"));
        s.field("setupHolder")->setText(QStringLiteral("Typed Name"));
        // The IFSC field was left empty, so its text arriving is the sign that the prefill has run
        // and the untouched values can be checked.
        QVERIFY(waitUntil([&] { return s.field("setupIfsc")->text() == QStringLiteral("SBIN0000001"); }));
        QCOMPARE(s.field("setupFee")->text(), QStringLiteral("650"));
        QCOMPARE(s.field("setupHolder")->text(), QStringLiteral("Typed Name"));
        QCOMPARE(s.field("setupAccount")->text(), QStringLiteral("99887766"));
        // The stored account number goes into the confirmation as well, so the doctor need not
        // type it again to pass the matching check.
        QCOMPARE(s.field("setupConfirm")->text(), QStringLiteral("99887766"));
        QCOMPARE(s.field("setupUpi")->text(), QStringLiteral("asha@upi"));
        QVERIFY(!s.child<QCheckBox>(QStringLiteral("setupOnline"))->isChecked());
        QCOMPARE(s.dialog->photoUrl(), QStringLiteral("http://127.0.0.1:1/p.jpg"));
        // The availability is never prefilled.
        QVERIFY(s.child<QCheckBox>(QStringLiteral("shiftOn0"))->isChecked());
    }

    void prefillRoundsAFractionalFee() {
        Setup s(Json{{"consultation_fee", 499.6}});
        QVERIFY(waitUntil([&] { return !s.field("setupFee")->text().isEmpty(); }));
        // The fee is rounded and not cut off: 499.6 becomes 500, where dropping the fraction would
        // give 499.
        QCOMPARE(s.field("setupFee")->text(), QStringLiteral("500"));
    }

    void failedPhotoUploadIsKeptAndSentOnSave() {
        Setup s;
        s.env.server.on("POST", kPhoto, FakeReply::json(Json{{"detail", "Storage is offline"}}, 503));
        // Queues one pick holding one file for the fake file picker. It has to be there before the
        // button is clicked.
        s.env.files->picks.push_back({PickedFile{QStringLiteral("me.png"), QStringLiteral("/tmp/me.png"), photoPng()}});
        s.child<QPushButton>(QStringLiteral("setupPhotoButton"))->click();
        QDialog* cropper = nullptr;
        // The cropper appears some time after the click, so each try looks it up again and the
        // pointer is used only once it is visible.
        QVERIFY(waitUntil([&] {
            cropper = s.dialog->findChild<QDialog*>(QStringLiteral("imageCropperDialog"));
            return cropper && cropper->isVisible();
        }));
        QCOMPARE(s.env.files->pickRequests.first().extensions,
                 (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}));
        cropper->findChild<QPushButton*>(QStringLiteral("setPhotoButton"))->click();
        QVERIFY(waitUntil([&] { return s.env.server.count("POST", kPhoto) >= 1; }));
        QVERIFY(waitUntil([&] {
            return messageBarText(s.dialog).startsWith(QStringLiteral("Photo uploaded to local view. Will finalize on save: "));
        }));
        QVERIFY(s.dialog->croppedPhoto().has_value());
        // How many requests the failed upload made is not assumed. The count is taken after its
        // message shows, so that the save can be checked for exactly one more.
        const int attempts = s.env.server.count("POST", kPhoto);
        const RecordedRequest upload = s.env.server.requests("POST", kPhoto).first();
        QCOMPARE(upload.parts.size(), 1);
        QCOMPARE(upload.parts.first().name, QByteArray("file"));
        // The upload has a fixed JPEG name and type, although the picked file was "me.png". The
        // bytes FF D8 checked below open a JPEG file, so the picture really was encoded again.
        QCOMPARE(upload.parts.first().fileName, QByteArray("doctor_profile.jpg"));
        QCOMPARE(upload.parts.first().contentType, QByteArray("image/jpeg"));
        QVERIFY(upload.parts.first().data.startsWith("\xFF\xD8"));

        // The storage works again from here, so the upload repeated by the save succeeds and the
        // profile can follow.
        s.env.server.on("POST", kPhoto, FakeReply::json(Json{{"photo_url", "https://cdn.example/p.jpg"}}));
        s.field("setupFee")->setText(QStringLiteral("500"));
        s.fillBank();
        s.save();
        QVERIFY(waitUntil([&] { return s.env.server.count("PUT", kMe) == 1; }));
        QCOMPARE(s.env.server.count("POST", kPhoto), attempts + 1);
        // The upload comes before the profile.
        const QList<RecordedRequest> all = s.env.server.requests();
        // The loop keeps the last match, so photoAt ends at the upload made by the save and not at
        // the failed one before it. The counts checked above ensure that both requests are in the
        // list.
        int photoAt = -1, putAt = -1;
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].method == "POST" && all[i].path == kPhoto) photoAt = i;
            if (all[i].method == "PUT") putAt = i;
        }
        QVERIFY(photoAt < putAt);
    }

    void refusedSaveKeepsTheForm() {
        Setup s;
        s.env.server.on("PUT", kMe, FakeReply::json(Json{{"detail", "IFSC code not recognised"}}, 422));
        s.field("setupFee")->setText(QStringLiteral("500"));
        s.fillBank();
        s.save();
        // The server's own detail text is shown in the form, in the same label that the local
        // checks use.
        QVERIFY(waitUntil([&] { return s.error() == QStringLiteral("IFSC code not recognised"); }));
        QVERIFY(s.dialog->isVisible());
        // The saving state has to end after a refusal, or the doctor could not correct the code
        // and press the button again.
        QVERIFY(!s.dialog->isSaving());
        QVERIFY(s.child<ProgressButton>(QStringLiteral("setupSave"))->isEnabled());
        QCOMPARE(s.field("setupFee")->text(), QStringLiteral("500"));
        QCOMPARE(s.field("setupAccount")->text(), QStringLiteral("1234567890"));
    }
};

QTEST_MAIN(DoctorFirstTimeSetupDialogTest)
#include "doctor_first_time_setup_dialog_test.moc"
