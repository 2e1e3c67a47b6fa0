// The clinic owner's online doctor profiles against the loopback server: the load with its staff
// doctors, a failed load with Retry, a photo from a card, and the profile form creating and
// editing, its checks, its bodies, the photo after the save and a save that is never sent twice.

#include "features/online_doctors/doctor_profiles_screen.h"
#include "features/online_doctors/presentation/doctor_profile_form_dialog.h"
#include "core/platform/platform_services.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/progress_button.h"
#include "support/dialog_finders.h"
#include "support/message_bar_text.h"
#include "support/png_bytes.h"
#include "support/screen_harness.h"
#include "support/fakes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Both paths contain c1, the clinic id that the screens below are opened with; the three have to
// change together.
const QString kProfiles = QStringLiteral("/online/clinics/c1/doctors");
const QString kStaff = QStringLiteral("/clinics/c1/staff");

// Two of the four are doctors, and u1 already has the profile below. That leaves u2 as the single
// doctor on offer, which the create tests rely on when they choose entry 1.
Json staffRows() {
    return Json::parse(R"([{"id":"u1","full_name":"Anil Rao","staff_id":"SUN-D01","role":"owner,doctor"},
        {"id":"u2","full_name":"Meera Iyer","staff_id":"SUN-D02","role":"Doctor"},
        {"id":"u3","full_name":"Ravi Desk","staff_id":"SUN-R01","role":"receptionist"},
        {"id":"u4","full_name":"No Role","staff_id":"SUN-X01"}])");
}

// The fee of 499.9 shows the difference between the card, which cuts it to ₹499, and the form,
// which keeps it. The registration fields are absent on purpose for the edit test, where they must
// be sent as null.
Json anilProfile() {
    return Json::parse(R"({"id":"p1","user_id":"u1","name":"Dr. Anil Rao","qualification":"BHMS","experience_years":12,
        "consultation_fee":499.9,"medical_system":"homeopathy","languages":"English, Hindi","specializations":"Skin",
        "available_timings":{"slots":[{"start":"00:00","end":"24:00"}],"slot_duration_minutes":30},"online_enabled":true})");
}

// The bytes are PNG whatever file name a test gives them, which lets the upload test tell a type
// taken from the bytes from one taken from the name.
QByteArray png(int w = 60, int h = 40) { return solidPng(w, h, QColor(30, 120, 200)); }

// One screen on its own harness and server. Each test builds its own, so request counts start at
// zero and replies set by one test do not reach another.
struct Profiles {
    explicit Profiles(Json profiles = Json::array({anilProfile()}), Json staff = staffRows()) {
        // Both replies are in place before the screen is pushed, so its first load finds them.
        h.env.server.on("GET", kProfiles, FakeReply::json(profiles));
        h.env.server.on("GET", kStaff, FakeReply::json(staff));
        screen = h.push(new DoctorProfilesScreen(h.env.services(), QStringLiteral("c1")));
    }
    // Tells that loading ended, not that it succeeded; a test has to look at the shown page for
    // that.
    bool loaded() {
        return waitUntil([&] { return !screen->isLoading(); });
    }
    // Takes the first stacked widget under the screen, whose current page is the list, the empty
    // notice or the failure notice.
    QWidget* shown() const { return screen->findChild<QStackedWidget*>()->currentWidget(); }
    // Clicks the button and waits until the dialog exists. It gives null when none appears in
    // time, so callers check the result before using it.
    DoctorProfileFormDialog* openAdd() {
        screen->addButton()->click();
        DoctorProfileFormDialog* d = nullptr;
        waitUntil([&] { return (d = qobject_cast<DoctorProfileFormDialog*>(openDialogNamed(QStringLiteral("doctorProfileForm")))); });
        return d;
    }
    DoctorProfileFormDialog* openEdit(const Json& profile) {
        // Not waited for: showForm runs on while the dialog is open, and the test has to work in
        // that dialog meanwhile. Calling it directly also goes past the card's own edit control.
        fireAndForget(screen->showForm(profile));
        DoctorProfileFormDialog* d = nullptr;
        waitUntil([&] { return (d = qobject_cast<DoctorProfileFormDialog*>(openDialogNamed(QStringLiteral("doctorProfileForm")))); });
        return d;
    }
    ScreenHarness h;
    DoctorProfilesScreen* screen = nullptr;
};

// Gives null when no descendant has both this type and this name. Window rows come and go as the
// windows change, so their buttons are looked up afresh instead of being kept.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QLatin1String(name));
}

// setCurrentIndex alone does not emit activated, which Qt sends for a choice made by the user.
// Without the second line a form listening for that signal would not notice the choice.
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Entry 0 is the prompt, so 1 is the first doctor. Choosing one also fills in the display name,
// and the windows come from the defaults, so these three steps are enough for a form that can be
// saved.
void fillCreate(DoctorProfileFormDialog* d) {
    choose(child<QComboBox>(d, "staffDoctor"), 1);
    child<QLineEdit>(d, "qualification")->setText(QStringLiteral("BHMS"));
    child<QLineEdit>(d, "fee")->setText(QStringLiteral("500"));
}

// Looks both at the top-level widgets themselves and inside them, since the cropper may be either.
// Hidden ones are passed over, and null comes back if none shows in time.
ImageCropperDialog* cropper() {
    ImageCropperDialog* dialog = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* c = w->findChild<ImageCropperDialog*>(); c && c->isVisible()) dialog = c;
            if (auto* c = qobject_cast<ImageCropperDialog*>(w); c && c->isVisible()) dialog = c;
        }
        return dialog != nullptr;
    });
    return dialog;
}

// Compact text in key order, so a compared body must match in order and number form as well as in
// values.
QString dump(const Json& j) { return QString::fromStdString(j.dump()); }

}  // namespace

// Drives the real screen and dialog through an event loop. Replies, dialogs and messages arrive
// later than the click that causes them, so the tests wait with waitUntil before they look.
// Request counts then show what was sent, and how often.
class DoctorProfilesScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsProfilesAndStaffDoctors() {
        Profiles p;
        QVERIFY(p.loaded());
        // The cast gives both sides the same pointer type, which QCOMPARE asks for.
        QCOMPARE(p.shown(), static_cast<QWidget*>(p.screen->list()));
        QCOMPARE(p.screen->list()->model()->rowCount(), 1);
        // The row's display text joins the card's pieces: the degree line, the cut fee and the
        // window label, here the whole day because the slot runs from 00:00 to 24:00.
        const QString card = p.screen->list()->model()->index(0, 0).data().toString();
        QVERIFY2(card.startsWith(QStringLiteral("Dr. Anil Rao, BHMS  •  12 yrs exp, ₹499, 24/7 Round the clock")), qPrintable(card));
        // "doctor" in the role in any case; a row without a role is no doctor.
        QCOMPARE(int(p.screen->staffDoctors().size()), 2);
        QCOMPARE(json::str(p.screen->staffDoctors()[1], "id"), QStringLiteral("u2"));
        QVERIFY(p.screen->addButton()->isVisible());
    }

    void anEmptyClinicSaysSo() {
        Profiles p(Json::array());
        QVERIFY(p.loaded());
        QCOMPARE(p.shown()->objectName(), QStringLiteral("profilesEmpty"));
        // Add stays visible on the empty page; it is the way to the first profile.
        QVERIFY(p.screen->addButton()->isVisible());
    }

    void aFailedLoadShowsWhyWithRetry() {
        Profiles p(Json::array());
        QVERIFY(p.loaded());
        // Set again for the same path, the reply now answers with a failure. Its "detail" is the
        // text the failure page is expected to show.
        p.h.env.server.on("GET", kProfiles, FakeReply::json({{"detail", "Clinic not reachable"}}, 500));
        // A fresh screen whose first load fails.
        auto* screen = p.h.push(new DoctorProfilesScreen(p.h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }));
        auto* body = screen->findChild<QStackedWidget*>();
        QCOMPARE(body->currentWidget()->objectName(), QStringLiteral("profilesFailure"));
        QCOMPARE(labelText(screen, QStringLiteral("profilesFailureText")), QStringLiteral("Clinic not reachable"));
        // With the profiles unknown, the form could not tell which doctors still lack one; Add
        // comes back once Retry has loaded them.
        QVERIFY(!screen->addButton()->isVisible());
        auto* retry = screen->findChild<QPushButton*>(QStringLiteral("profilesFailureRetry"));
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        // The server must answer properly before the click, because Retry asks at once.
        p.h.env.server.on("GET", kProfiles, FakeReply::json(Json::array({anilProfile()})));
        retry->click();
        // Retry reloads within the same screen, so the page switches from the failure to the list
        // without a new screen being pushed.
        QVERIFY(waitUntil([&] { return body->currentWidget() == screen->list(); }));
        QVERIFY(screen->addButton()->isVisible());
    }

    void aPhotoFromACard() {
        Profiles p;
        QVERIFY(p.loaded());
        p.h.env.server.on("POST", kProfiles + QStringLiteral("/p1/photo"), FakeReply::json({{"ok", true}}));
        // The fake picker hands out what is queued, so the entry has to be there before the photo
        // is asked for. An entry is itself a list, as one pick may return several files.
        p.h.env.files->picks.push_back({PickedFile{QStringLiteral("face.webp"), {}, png()}});
        auto* delegate = qobject_cast<DoctorProfileDelegate*>(p.screen->list()->itemDelegate());
        // Cards are painted by the delegate and have no child button to click, so its signal for
        // row 0 is emitted by hand.
        Q_EMIT delegate->triggered(0, DoctorProfileDelegate::Target::Photo);
        ImageCropperDialog* crop = cropper();
        QVERIFY(crop);
        QCOMPARE(crop->windowTitle(), QStringLiteral("Adjust & Crop Doctor Photo"));
        QCOMPARE(p.h.env.files->pickRequests.last().extensions,
                 QStringList({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}));
        // Accepting the crop is what starts the upload; the success message waited for next means
        // the server has answered.
        crop->findChild<ProgressButton*>(QStringLiteral("setPhotoButton"))->click();
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Doctor photo updated successfully."); }));
        const auto uploads = p.h.env.server.requests("POST", kProfiles + QStringLiteral("/p1/photo"));
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().parts.size(), 1);
        const MultipartPart& part = uploads.first().parts.first();
        QCOMPARE(part.name, QByteArray("file"));
        // The name stays that of the picked file, although its ending no longer matches the bytes.
        QCOMPARE(part.fileName, QByteArray("face.webp"));
        // The cropper hands over PNG bytes, and the upload names what the bytes are.
        QCOMPARE(part.contentType, QByteArray("image/png"));
        // The first load and one reload after the upload, which brings the new photo to the card.
        QCOMPARE(p.h.env.server.count("GET", kProfiles), 2);
    }

    void aFailedCardPhotoSaysWhy() {
        Profiles p;
        QVERIFY(p.loaded());
        // The reply's "detail" is put behind a fixed opening, giving "Photo upload failed: Too
        // large".
        p.h.env.server.on("POST", kProfiles + QStringLiteral("/p1/photo"), FakeReply::json({{"detail", "Too large"}}, 413));
        p.h.env.files->picks.push_back({PickedFile{QStringLiteral("face.jpg"), {}, png()}});
        // Started without waiting, because the upload goes on only after the cropper has been
        // answered further down.
        fireAndForget(p.screen->uploadPhoto(anilProfile()));
        ImageCropperDialog* crop = cropper();
        QVERIFY(crop);
        crop->findChild<ProgressButton*>(QStringLiteral("setPhotoButton"))->click();
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Photo upload failed: Too large"); }));
    }

    void addDoctorWithNoStaffDoctorLeft() {
        // The profiles of u1 and u2 cover both staff doctors, so nobody is left to choose.
        Json two = Json::array({anilProfile(), Json::parse(R"({"id":"p2","user_id":"u2","name":"Meera"})")});
        Profiles p(two);
        QVERIFY(p.loaded());
        p.screen->addButton()->click();
        // The notice takes the place of the form, which would have had nothing but its prompt to
        // offer.
        QVERIFY(waitUntil([&] { return p.h.messageText() == QString::fromLatin1(DoctorProfilesScreen::kNoStaffText); }));
        QVERIFY(!openDialogNamed(QStringLiteral("doctorProfileForm")));
    }

    // Goes through a whole create in one form: defaults, hidden fields, each refusal in turn, then
    // the request. The steps build on each other, since every refusal is cleared before the next
    // one can show.
    void createOpensWithDefaultsAndSendsTheBody() {
        Profiles p;
        QVERIFY(p.loaded());
        p.h.env.server.on("POST", kProfiles, FakeReply::json({{"id", "p7"}}));
        DoctorProfileFormDialog* d = p.openAdd();
        QVERIFY(d);
        QCOMPARE(child<QLabel>(d, "formTitle")->text(), QStringLiteral("Create Doctor Profile"));
        // Focus settles after the dialog is shown, so it is waited for rather than read at once.
        QVERIFY(waitUntil([&] { return d->focusWidget() == child<QComboBox>(d, "staffDoctor"); }));
        auto* staff = child<QComboBox>(d, "staffDoctor");
        QCOMPARE(staff->count(), 2);  // the prompt and Meera, who has no profile yet
        QCOMPARE(staff->itemText(1), QStringLiteral("Meera Iyer (SUN-D02)"));
        QCOMPARE(child<QLineEdit>(d, "languages")->text(), QStringLiteral("English, Hindi, Telugu"));
        QVERIFY(!child<QCheckBox>(d, "onlineEnabled")->isChecked());
        // The credentials panel belongs to editing; a create asks for stream and qualification in
        // fields instead.
        QVERIFY(!child<QLabel>(d, "credentialsPanel")->isVisible());
        QVERIFY(!child<QLineEdit>(d, "registrationNumber")->isVisible());
        // The stream switches the registration fields; what was typed is still sent.
        choose(child<QComboBox>(d, "doctorStream"), 1);
        QVERIFY(child<QLineEdit>(d, "registrationNumber")->isVisible());
        // Typed while the field is visible, then hidden by switching back. The body below still
        // has REG-5, so hiding the field must not clear it.
        child<QLineEdit>(d, "registrationNumber")->setText(QStringLiteral("REG-5"));
        choose(child<QComboBox>(d, "doctorStream"), 0);
        QVERIFY(!child<QLineEdit>(d, "registrationNumber")->isVisible());
        // The checks, in order.
        auto* submit = child<ProgressButton>(d, "submit");
        QCOMPARE(submit->shownText(), QStringLiteral("Create"));
        submit->click();
        // Refusals appear in the dialog's own message bar, while the success message further down
        // appears in the screen's window.
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Select a staff doctor"); }));
        choose(staff, 1);
        // The chosen doctor's name is filled in, so the refusal that follows comes from the empty
        // qualification alone.
        QCOMPARE(child<QLineEdit>(d, "displayName")->text(), QStringLiteral("Meera Iyer"));
        submit->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Name and qualification are required"); }));
        child<QLineEdit>(d, "qualification")->setText(QStringLiteral(" BHMS "));
        submit->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Please enter consultation fee"); }));
        child<QLineEdit>(d, "fee")->setText(QStringLiteral("500"));
        // Morning twice gives one, Evening twice two; they merge on save.
        child<QPushButton>(d, "preset0")->click();
        child<QPushButton>(d, "preset0")->click();
        child<QPushButton>(d, "preset2")->click();
        child<QPushButton>(d, "preset2")->click();
        // Two default windows, of which Morning twice leaves one 08:00-13:00, plus two of
        // 17:00-22:00 from Evening, make four.
        QCOMPARE(d->form().windows.size(), 4);
        // Three refused clicks so far and no request: the checks run before anything is sent.
        QCOMPARE(p.h.env.server.count("POST", kProfiles), 0);
        submit->click();
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Doctor profile created"); }));
        QVERIFY(!openDialogNamed(QStringLiteral("doctorProfileForm")));
        const auto posts = p.h.env.server.requests("POST", kProfiles);
        QCOMPARE(posts.size(), 1);
        // The default 17:00-21:00 and both evening copies arrive as a single 17:00-22:00. The
        // spaces around BHMS are gone, and the stream is the first one again.
        QCOMPARE(dump(posts.first().json()),
                 QStringLiteral(R"({"user_id":"u2","name":"Meera Iyer","qualification":"BHMS","experience_years":0,)"
                                R"("consultation_fee":500.0,"medical_system":"homeopathy","medical_registration_number":"REG-5",)"
                                R"("registration_council":null,"registration_state":null,"languages":"English, Hindi, Telugu",)"
                                R"("specializations":"","available_timings":{"slots":[{"start":"08:00","end":"13:00"},)"
                                R"({"start":"17:00","end":"22:00"}],"slot_duration_minutes":30},"online_enabled":false})"));
        // The list is loaded a second time after the save, which is how the new profile gets its
        // card.
        QVERIFY(waitUntil([&] { return p.h.env.server.count("GET", kProfiles) == 2; }));
    }

    void roundTheClockAndTheLastWindow() {
        Profiles p;
        QVERIFY(p.loaded());
        p.h.env.server.on("POST", kProfiles, FakeReply::json({{"id", "p7"}}));
        DoctorProfileFormDialog* d = p.openAdd();
        QVERIFY(d);
        fillCreate(d);
        child<QPushButton>(d, "roundTheClockPreset")->click();
        QCOMPARE(d->form().windows.size(), 1);
        // The button is looked up again on each try, as the rows may be rebuilt after the preset.
        // A lone round-the-clock window can be removed, which is the way to a form without
        // windows.
        QVERIFY(waitUntil([&] { return child<QPushButton>(d, "window0Remove") && child<QPushButton>(d, "window0Remove")->isEnabled(); }));
        child<QPushButton>(d, "window0Remove")->click();
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Please configure at least one time slot range or 24/7."); }));
        child<QPushButton>(d, "addWindow")->click();
        // A lone ordinary window, in contrast, keeps its remove button disabled.
        QVERIFY(waitUntil([&] { return child<QPushButton>(d, "window0Remove") && !child<QPushButton>(d, "window0Remove")->isEnabled(); }));
        // Replaces the custom window, so the body holds the whole day by itself and the form can
        // be saved again.
        child<QPushButton>(d, "roundTheClockPreset")->click();
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return p.h.env.server.count("POST", kProfiles) == 1; }));
        QCOMPARE(dump(p.h.env.server.requests("POST", kProfiles).first().json()["available_timings"]["slots"]),
                 QStringLiteral(R"([{"start":"00:00","end":"24:00"}])"));
    }

    void aTimeCellPicksOrLeavesTheWindow() {
        Profiles p;
        QVERIFY(p.loaded());
        DoctorProfileFormDialog* d = p.openAdd();
        QVERIFY(d);
        QPushButton* start = nullptr;
        // The assignment inside the condition keeps the button found by the last try, for use
        // below.
        QVERIFY(waitUntil([&] { return (start = child<QPushButton>(d, "window0Start")); }));
        QCOMPARE(start->text(), QStringLiteral("Start: 8:00 AM"));
        start->click();
        ShiftTimeDialog* t = nullptr;
        QVERIFY(waitUntil([&] { return (t = qobject_cast<ShiftTimeDialog*>(openDialogNamed(QStringLiteral("shiftTimeDialog")))); }));
        // The field counts hours from 0 to 23, while the cell shows a 12-hour text; the end of
        // 13:00 below reads 13, not 1.
        QCOMPARE(t->hourField()->value(), 8);
        t->hourField()->setValue(21);
        // The hour was changed to 21 before rejecting, so an unchanged start shows that the
        // dialog's value is dropped.
        t->reject();
        QVERIFY(waitUntil([&] { return !openDialogNamed(QStringLiteral("shiftTimeDialog")); }));
        QCOMPARE(d->form().windows.first().value(QStringLiteral("start")), QStringLiteral("08:00"));
        child<QPushButton>(d, "window0End")->click();
        QVERIFY(waitUntil([&] { return (t = qobject_cast<ShiftTimeDialog*>(openDialogNamed(QStringLiteral("shiftTimeDialog")))); }));
        QCOMPARE(t->hourField()->value(), 13);
        t->hourField()->setValue(14);
        t->minuteField()->setValue(30);
        t->accept();
        // Accepting writes the time back as 24-hour text, "14:30", and the cell turns it into
        // "2:30 PM".
        QVERIFY(waitUntil([&] { return d->form().windows.first().value(QStringLiteral("end")) == QStringLiteral("14:30"); }));
        // Looked up anew because the row may have been rebuilt with the new time; the earlier
        // button pointer is not used again.
        QVERIFY(waitUntil([&] { return child<QPushButton>(d, "window0End") && child<QPushButton>(d, "window0End")->text() == QStringLiteral("End: 2:30 PM"); }));
        // Closes the form, so that no dialog is left open when the harness goes away.
        d->reject();
    }

    void aSaveIsNeverSentTwice() {
        Profiles p;
        QVERIFY(p.loaded());
        FakeReply slow = FakeReply::json({{"id", "p7"}});
        // The delay keeps the request under way long enough for the checks and the second save
        // below to happen before the answer.
        slow.delayMs = 300;
        p.h.env.server.on("POST", kProfiles, slow);
        DoctorProfileFormDialog* d = p.openAdd();
        QVERIFY(d);
        fillCreate(d);
        auto* submit = child<ProgressButton>(d, "submit");
        submit->click();
        // The following checks mean something only once saving has begun, hence the wait.
        QVERIFY(waitUntil([&] { return d->isSaving(); }));
        QVERIFY(!submit->isEnabled());
        QVERIFY(!child<QPushButton>(d, "cancel")->isEnabled());
        // Goes past the disabled button and calls the save itself, so the count at the end also
        // tests the form's own guard.
        fireAndForget(d->save());
        d->reject();  // Esc while saving does not drop the form
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Doctor profile created"); }));
        // Counted after the success message, when a second request would have reached the server
        // too.
        QCOMPARE(p.h.env.server.count("POST", kProfiles), 1);
    }

    // Creating takes two requests: the profile, then the photo under the id from the first reply.
    // When the second fails, the profile already exists, and the form has to carry on as an edit
    // of p7.
    void aFailedPhotoAfterACreateTurnsTheFormToEditing() {
        Profiles p;
        QVERIFY(p.loaded());
        p.h.env.server.on("POST", kProfiles, FakeReply::json({{"id", "p7"}}));
        p.h.env.server.on("POST", kProfiles + QStringLiteral("/p7/photo"), FakeReply::json({{"detail", "Storage is full"}}, 507));
        // Waiting for the second save; the first one does not use it.
        p.h.env.server.on("PUT", kProfiles + QStringLiteral("/p7"), FakeReply::json(Json::object()));
        DoctorProfileFormDialog* d = p.openAdd();
        QVERIFY(d);
        fillCreate(d);
        p.h.env.files->picks.push_back({PickedFile{QStringLiteral("meera.png"), {}, png()}});
        child<QPushButton>(d, "photoRow")->click();
        ImageCropperDialog* crop = cropper();
        QVERIFY(crop);
        crop->findChild<ProgressButton*>(QStringLiteral("setPhotoButton"))->click();
        // The accepted crop shows as a preview in the form, which proves it was kept before the
        // upload count is read.
        QVERIFY(waitUntil([&] { return child<QLabel>(d, "pickedPhoto")->isVisible(); }));
        QCOMPARE(p.h.env.server.count("POST", kProfiles + QStringLiteral("/p7/photo")), 0);  // sent only with the save
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Error: Storage is full"); }));
        QVERIFY(d->isVisible());
        // Title and button change together, telling the owner that the profile itself has been
        // saved.
        QCOMPARE(child<QLabel>(d, "formTitle")->text(), QStringLiteral("Edit Doctor Profile"));
        QCOMPARE(child<ProgressButton>(d, "submit")->shownText(), QStringLiteral("Save"));
        // What was typed stays in the fields, so the second save does not need it entered again.
        QCOMPARE(child<QLineEdit>(d, "fee")->text(), QStringLiteral("500"));
        const auto photo = p.h.env.server.requests("POST", kProfiles + QStringLiteral("/p7/photo"));
        QCOMPARE(photo.size(), 1);
        QCOMPARE(photo.first().parts.first().fileName, QByteArray("meera.png"));
        // Saving again updates the new profile instead of making a second one.
        p.h.env.server.on("POST", kProfiles + QStringLiteral("/p7/photo"), FakeReply::json(Json::object()));
        child<ProgressButton>(d, "submit")->click();
        // The message still says created although this save was a PUT, as the owner is finishing
        // one and the same create.
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Doctor profile created"); }));
        QCOMPARE(p.h.env.server.count("POST", kProfiles), 1);
        QCOMPARE(p.h.env.server.count("PUT", kProfiles + QStringLiteral("/p7")), 1);
        // The form has turned to editing in its body too, not just in its path: like other edits,
        // it leaves out the staff doctor.
        QVERIFY(!p.h.env.server.requests("PUT", kProfiles + QStringLiteral("/p7")).first().json().contains("user_id"));
    }

    void editOpensWithTheProfileAndSendsThePut() {
        Profiles p;
        QVERIFY(p.loaded());
        // The standing reply, which serves the second save. The 503 queued further down is used up
        // by the first.
        p.h.env.server.on("PUT", kProfiles + QStringLiteral("/p1"), FakeReply::json(Json::object()));
        DoctorProfileFormDialog* d = p.openEdit(anilProfile());
        QVERIFY(d);
        QCOMPARE(child<QLabel>(d, "formTitle")->text(), QStringLiteral("Edit Doctor Profile"));
        QVERIFY(waitUntil([&] { return d->focusWidget() == child<QLineEdit>(d, "displayName"); }));
        // Doctor, stream and degree are not offered for change here; the panel shows stream and
        // degree as text instead.
        QVERIFY(!child<QComboBox>(d, "staffDoctor")->isVisible());
        QVERIFY(!child<QComboBox>(d, "doctorStream")->isVisible());
        QVERIFY(!child<QLineEdit>(d, "qualification")->isVisible());
        QVERIFY(child<QLabel>(d, "credentialsPanel")->text().contains(QStringLiteral("Stream: HOMEOPATHY • Degree: BHMS")));
        // The fee is the stored value with its decimals, not the ₹499 of the card, so an unchanged
        // save sends 499.9 back.
        QCOMPARE(child<QLineEdit>(d, "fee")->text(), QStringLiteral("499.9"));
        QCOMPARE(child<QLineEdit>(d, "experience")->text(), QStringLiteral("12"));
        QVERIFY(child<QCheckBox>(d, "onlineEnabled")->isChecked());
        QVERIFY(child<QWidget>(d, "window0")->findChild<QLabel*>());
        // A failed request keeps the form.
        p.h.env.server.enqueue("PUT", kProfiles + QStringLiteral("/p1"), FakeReply::json({{"detail", "Server busy"}}, 503));
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Error: Server busy"); }));
        QVERIFY(d->isVisible());
        // The failed request must release the saving state, or the retry below could not be
        // clicked.
        QVERIFY(child<ProgressButton>(d, "submit")->isEnabled());
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Profile updated"); }));
        const auto puts = p.h.env.server.requests("PUT", kProfiles + QStringLiteral("/p1"));
        // The failed PUT is counted as well, so the body is taken from the last one.
        QCOMPARE(puts.size(), 2);
        // An unchanged edit sends the stored values back, with null for the registration fields
        // the profile lacks and without "user_id".
        QCOMPARE(dump(puts.last().json()),
                 QStringLiteral(R"({"name":"Dr. Anil Rao","qualification":"BHMS","experience_years":12,"consultation_fee":499.9,)"
                                R"("medical_system":"homeopathy","medical_registration_number":null,"registration_council":null,)"
                                R"("registration_state":null,"languages":"English, Hindi","specializations":"Skin",)"
                                R"("available_timings":{"slots":[{"start":"00:00","end":"24:00"}],"slot_duration_minutes":30},"online_enabled":true})"));
    }

    void anEmptyStoredDegreeCanBeTypedWhenEditing() {
        Profiles p;
        QVERIFY(p.loaded());
        p.h.env.server.on("PUT", kProfiles + QStringLiteral("/p3"), FakeReply::json(Json::object()));
        // No qualification is stored, and no timings either, so the default windows stand in and
        // the degree is the one check that fails.
        Json bare = Json::parse(R"({"id":"p3","user_id":"u2","name":"Meera","consultation_fee":300})");
        DoctorProfileFormDialog* d = p.openEdit(bare);
        QVERIFY(d);
        QVERIFY(child<QLabel>(d, "credentialsPanel")->text().contains(QStringLiteral("Degree: Verified")));
        // The field hidden in an ordinary edit is open here, since a profile without a degree
        // would otherwise be refused with no way to enter one.
        QVERIFY(child<QLineEdit>(d, "qualification")->isVisible());
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Name and qualification are required"); }));
        child<QLineEdit>(d, "qualification")->setText(QStringLiteral("BAMS"));
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Profile updated"); }));
        // The typed degree must reach the body; the empty stored value must not win over it.
        QCOMPARE(QString::fromStdString(p.h.env.server.requests("PUT", kProfiles + QStringLiteral("/p3")).first().json()["qualification"].get<std::string>()),
                 QStringLiteral("BAMS"));
    }

    void theKeyboardCreatesRefreshesAndCancels() {
        Profiles p;
        QVERIFY(p.loaded());
        p.h.env.server.on("POST", kProfiles, FakeReply::json({{"id", "p7"}}));
        // F5 loads again.
        p.screen->list()->setFocus();
        // The key goes to the list, which has been given focus. The wait then expects a second
        // load on top of the first.
        QTest::keyClick(p.screen->list(), Qt::Key_F5);
        QVERIFY(waitUntil([&] { return p.h.env.server.count("GET", kProfiles) == 2; }));
        // Esc drops what was typed.
        DoctorProfileFormDialog* d = p.openAdd();
        QVERIFY(d);
        // Activation of a new window takes a moment, so the key is sent once the dialog is the
        // active one.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == d; }));
        child<QLineEdit>(d, "fee")->setText(QStringLiteral("700"));
        QTest::keyClick(d, Qt::Key_Escape);
        // Waits until the screen itself reports the form closed, because a new one is opened
        // below.
        QVERIFY(waitUntil([&] { return !p.screen->isFormOpen(); }));
        QCOMPARE(p.h.env.server.count("POST", kProfiles), 0);
        // Return in a field creates.
        p.h.window->activateWindow();
        d = p.openAdd();
        QVERIFY(d);
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == d; }));
        // The 700 typed before Esc must not turn up in the next form: each one opens with fresh
        // values.
        QCOMPARE(child<QLineEdit>(d, "fee")->text(), QString());
        fillCreate(d);
        child<QLineEdit>(d, "fee")->setFocus();
        // Return is sent to the fee field, not to the button, to show that it submits from within
        // a field.
        QTest::keyClick(child<QLineEdit>(d, "fee"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return p.h.messageText() == QStringLiteral("Doctor profile created"); }));
        QCOMPARE(p.h.env.server.count("POST", kProfiles), 1);
    }

    void anUnreadableStoredTimeShowsTenAndIsRefused() {
        Profiles p;
        QVERIFY(p.loaded());
        Json odd = anilProfile();
        // "soon" is a text, so the stored window is kept as it is. A start that was a number would
        // have brought in the default windows.
        odd["available_timings"] = Json::parse(R"({"slots":[{"start":"soon","end":"13:00"}]})");
        DoctorProfileFormDialog* d = p.openEdit(odd);
        QVERIFY(d);
        QPushButton* start = nullptr;
        QVERIFY(waitUntil([&] { return (start = child<QPushButton>(d, "window0Start")); }));
        // 10:00 AM is for show; the form still holds "soon", as the refusal below quotes it.
        QCOMPARE(start->text(), QStringLiteral("Start: 10:00 AM"));
        child<ProgressButton>(d, "submit")->click();
        QVERIFY(waitUntil([&] { return messageBarText(d) == QStringLiteral("Invalid shift time: soon"); }));
        // The refusal comes before the request, so the stored profile stays as it was.
        QCOMPARE(p.h.env.server.count("PUT", kProfiles + QStringLiteral("/p1")), 0);
        d->reject();
    }
};

// Widgets need an application object and a running event loop, which this main provides. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DoctorProfilesScreenTest)
#include "doctor_profiles_screen_test.moc"
