// A meal logged from a photo: the data URL and entry rules, and the flow from the meal chooser
// through the confirmation to the journal, the food log and its reward, against the fake server.

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/diet/data/meal_photo.h"
#include "features/diet/diet_test_helpers.h"
#include "features/diet/presentation/daily_tracker_tab.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/meal_photo_flow.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the photo flow through a real diet page whose server, file picker and clock are fakes.
// Each flow test builds its own Harness, which registers the start-up replies; the test adds its
// own replies and picks, opens the page, then either clicks through the chooser or calls
// logMealPhoto on the page's state. Results are read from the page's message, the day in its state
// and the requests the server recorded. The first few tests need no page and call the meal_photo
// functions directly.
const QString kLogMeal = QStringLiteral("/diet/smart-journal/log-meal");
const QString kFoodLog = QStringLiteral("/patient-portal/diet/food-log");
const QString kDayLog = QStringLiteral("/patient-portal/nutrition/daily-log");
const QString kStatus = QStringLiteral("/diet/smart-journal/today-status");
// 09:00 UTC is 14:30 in India, so the journal day is the 17th in both zones.
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);

// Draws a small one-colour picture and encodes it in memory, so the tests need no image files. The
// buffer must be open for writing before the image is saved into it.
QByteArray encoded(const char* format) {
    QImage image(32, 20, QImage::Format_RGB32);
    image.fill(QColor(0xF97316));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
QByteArray png() { return encoded("PNG"); }

// Lists the keys in the order the body holds them, so one comparison catches a missing key, an
// extra one and a changed order. The body must be an object.
QStringList keysOf(const Json& body) {
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
    return keys;
}

// Everything the page asks for while it opens is answered in the constructor, so a test registers
// only the replies it is about. A test that needs a different reply for the same path registers it
// again before the request is made.
struct Harness : DietPageHarness {
    explicit Harness(Json members = Json::array()) : DietPageHarness(kNow) {
        answerStartUp(members, {{"target_calories_int", 1900}});
        env.server.on("GET", kDayLog, FakeReply::json({{"items", Json::array()}, {"water_ml", 0}}));
        env.server.on("POST", kDayLog, FakeReply::json({{"saved", true}}));
        // The 12 in the message "Streak Day 12/30" is this streak, not the current_streak in the
        // food log's reply.
        env.server.on("GET", QStringLiteral("/patient-portal/nutrition/challenges"),
                      FakeReply::json({{"badges", Json::array()}, {"current_streak_days", 12}}));
        env.server.on("GET", kStatus, FakeReply::json({{"meals_by_slot", {{"lunch", {{"image_url", "https://img.example/lunch.png"}}}}}}));
        answerEmpty({"/patient-portal/nutrition/analytics-report", "/patient-portal/menstrual-tracker", "/rewards/story-share/active",
                     "/patient-portal/diet/next-day-menu", "/patient-portal/diet/next-day-preference"});
    }
    // A failed check inside the base class only leaves that function, so the failure is asked for
    // here before the page is used. Callers can then rely on a page that has finished loading.
    void open() {
        DietPageHarness::open();
        if (QTest::currentTestFailed()) return;
        QVERIFY(waitUntil([&] { return !page->state().isLoading(); }));
    }
    // Dialogs are separate top-level windows, not children of the page, so they are looked up in
    // the application's list. Waits for a visible one and returns null if none appears in time.
    QWidget* window(const QString& name) {
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == name && w->isVisible()) found = w;
            }
            return found != nullptr;
        });
        return found;
    }
    // The chooser's photo entry, then the slot, up to the confirmation dialog.
    MealPhotoConfirmDialog* startPhoto(const QString& slot) {
        // The chooser's task waits for the user's choice, so it is started without waiting for it;
        // otherwise the clicks below could never happen. The picked file must already be queued,
        // since choosing the slot leads straight to the picker. A step that does not appear gives
        // null, which the caller has to check.
        fireAndForget(page->trackerTab()->chooseMealToLog());
        if (!waitUntil([&] { return find<QPushButton>("chooseMeal_photo") != nullptr; })) return nullptr;
        find<QPushButton>("chooseMeal_photo")->click();
        if (!waitUntil([&] { return find<QPushButton>(QStringLiteral("mealPhotoSlot_") + slot) != nullptr; })) return nullptr;
        find<QPushButton>(QStringLiteral("mealPhotoSlot_") + slot)->click();
        return qobject_cast<MealPhotoConfirmDialog*>(window(QStringLiteral("mealPhotoConfirm")));
    }
};

}  // namespace

class MealPhotoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPhotosTypeComesFromItsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("refusal");
        // One text serves the web page, the PDF and the plain text rows, where the detected type
        // stays empty.
        const QString notAPicture = QStringLiteral("The file is not a JPEG, PNG, GIF or BMP picture.");
        QTest::newRow("jpeg") << encoded("JPG") << "jpeg" << "";
        QTest::newRow("png") << png() << "png" << "";
        QTest::newRow("bmp") << encoded("BMP") << "bmp" << "";
        // The length is given because the data holds zero bytes; without it the array would end at
        // the first one, after seven bytes instead of 14. It is written by hand because Qt reads
        // GIF but does not write it.
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14) << "gif" << "";
        QTest::newRow("a web page") << QByteArray("<html><body>meal</body></html>") << "" << notAPicture;
        QTest::newRow("a pdf") << QByteArray("%PDF-1.7 plate") << "" << notAPicture;
        // Begins with the two letters that open a BMP file, so this row proves that those letters
        // alone are not enough.
        QTest::newRow("text that starts with BM") << QByteArray("BMI notes: 23.0 and rising, keep walking") << "" << notAPicture;
        QTest::newRow("empty") << QByteArray() << "" << "The chosen file is empty.";
        QByteArray huge = png();
        // Zero padding brings the total to exactly kMaxPhotoBytes + 1. The leading bytes are still
        // a PNG's, so the type is found and only the size refuses the photo.
        huge.append(QByteArray(int(meal_photo::kMaxPhotoBytes) - huge.size() + 1, '\0'));
        QTest::newRow("over 5 MiB") << huge << "png" << "The photo is larger than 5 MB; choose a smaller picture.";
        QByteArray atCap = png();
        // The limit itself is allowed: this array has exactly kMaxPhotoBytes bytes, one fewer than
        // the row above, and is accepted.
        atCap.append(QByteArray(int(meal_photo::kMaxPhotoBytes) - atCap.size(), '\0'));
        QTest::newRow("exactly 5 MiB") << atCap << "png" << "";
    }
    void aPhotosTypeComesFromItsBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QFETCH(QString, refusal);
        QCOMPARE(meal_photo::imageSubtype(bytes), type);
        // An accepted photo has no refusal, which value_or turns into the empty text its row
        // expects. Only such a photo goes on to the data URL check.
        QCOMPARE(meal_photo::refusal(bytes).value_or(QString()), refusal);
        if (refusal.isEmpty()) QVERIFY(meal_photo::dataUrl(bytes).startsWith(QStringLiteral("data:image/") + type + QStringLiteral(";base64,")));
    }

    void anEstimateWithoutAMealIsRefused_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("no meal") << R"({"status": "ok"})";
        QTest::newRow("meal is null") << R"({"meal": null})";
        QTest::newRow("not an object") << R"([1, 2])";
        // Text in place of a number is an error, whereas a null or absent value gets a default, as
        // the entry rules below show.
        QTest::newRow("a value that is not a number") << R"({"meal": {"estimated_calories": "lots"}})";
    }
    void anEstimateWithoutAMealIsRefused() {
        QFETCH(QString, reply);
        const QDateTime now(QDate(2026, 12, 17), QTime(13, 5), Qt::UTC);
        QVERIFY_THROWS_EXCEPTION(FormatError, meal_photo::journalEntry(Json::parse(reply.toStdString()), QStringLiteral("lunch"),
                                                                      QStringLiteral("x"), QStringLiteral("u"), now, QStringLiteral("t")));
    }

    void theRulesOfThePhotosEntry() {
        // A description of spaces only counts as empty and is replaced by the slot in capitals
        // followed by "meal".
        QCOMPARE(meal_photo::description(QStringLiteral("   "), QStringLiteral("snacks")), QStringLiteral("SNACKS meal"));
        QCOMPARE(meal_photo::label(QStringLiteral("evening_snack")), QStringLiteral("EVENING SNACK"));
        const QDateTime now(QDate(2026, 12, 17), QTime(13, 5), Qt::UTC);
        // An empty meal object is a valid estimate: each nutrient then takes its default, 700 kcal
        // with 18 g protein, 45 g carbs and 10 g fat. Only a reply without the object is refused.
        const Json defaults = meal_photo::journalEntry(Json{{"meal", Json::object()}}, QStringLiteral("Lunch"), QStringLiteral("Dal rice"),
                                                       QStringLiteral("data:image/png;base64,AA=="), now, QStringLiteral("1:05 PM"));
        QCOMPARE(keysOf(defaults), (QStringList{"id", "name", "meal_type", "image_url", "portion", "time", "calories", "protein",
                                                "carbs", "fat"}));
        QCOMPARE(defaults["meal_type"], Json("lunch"));
        QCOMPARE(defaults["calories"], Json(700));
        QCOMPARE(defaults["protein"].get<double>(), 18.0);
        QCOMPARE(defaults["carbs"].get<double>(), 45.0);
        QCOMPARE(defaults["fat"].get<double>(), 10.0);
        // The id is the entry's time in milliseconds since the epoch, written as text.
        QCOMPARE(defaults["id"], Json(QString::number(now.toMSecsSinceEpoch()).toStdString()));
        // Defaults apply to each value separately: the null carbs become 45, while the other three
        // keep the server's numbers.
        const Json estimated = meal_photo::journalEntry(
            Json::parse(R"({"meal": {"estimated_calories": 512, "protein_g": 21, "carbs_g": null, "fat_g": 9.5}})"),
            QStringLiteral("dinner"), QStringLiteral("x"), QStringLiteral("u"), now, QStringLiteral("t"));
        QCOMPARE(estimated["calories"], Json(512));
        QCOMPARE(estimated["protein"].get<double>(), 21.0);
        QCOMPARE(estimated["carbs"].get<double>(), 45.0);
        QCOMPARE(estimated["fat"].get<double>(), 9.5);
    }

    void aPhotoBecomesAMealOfTheDayAndItsRewardIsCelebrated() {
        Harness h;
        h.env.server.on("POST", kLogMeal, FakeReply::json(Json::parse(R"({"meal": {"estimated_calories": 640, "protein_g": 22.5,
                                                                           "carbs_g": 80, "fat_g": 14}})")));
        h.env.server.on("POST", kFoodLog, FakeReply::json({{"current_streak", 30}, {"reward_granted", true}}));
        h.open();
        // The lunch picture comes from the status reply, which may arrive after the page has
        // finished loading, so it is waited for on its own.
        QVERIFY(waitUntil([&] { return h.page->state().mealPhotosBySlot().contains(QStringLiteral("lunch")); }));
        QCOMPARE(h.env.server.requests("GET", kStatus).first().query.queryItemValue(QStringLiteral("log_date")),
                 QStringLiteral("2026-12-17"));
        const QByteArray bytes = png();
        // The file is queued before the flow starts because the picker is opened during
        // startPhoto. Its bytes are kept to compare with what is sent.
        h.env.files->picks.push_back({PickedFile{QStringLiteral("thali.png"), QString(), bytes}});
        MealPhotoConfirmDialog* dialog = h.startPhoto(QStringLiteral("dinner"));
        QVERIFY(dialog);
        QVERIFY(dialog->showsPicture());
        QCOMPARE(h.env.files->pickRequests.last().extensions,
                 (QStringList{"bmp", "gif", "jpeg", "jpg", "png"}));
        QCOMPARE(dialog->descriptionField()->text(), QStringLiteral("DINNER nutritious meal"));
        // The spaces around the text check that the description is trimmed before it is sent and
        // stored.
        dialog->descriptionField()->setText(QStringLiteral("  Two rotis and paneer  "));
        dialog->findChild<QPushButton*>("mealPhotoUpload")->click();

        // The food log is written after the photo has been accepted, so once this request is
        // recorded the upload request is there to be read too.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kFoodLog) == 1; }));
        const Json sent = h.env.server.requests("POST", kLogMeal).first().json();
        QCOMPARE(keysOf(sent), (QStringList{"meal_type", "image_url", "description", "log_date"}));
        QCOMPARE(sent["meal_type"], Json("dinner"));
        QCOMPARE(sent["description"], Json("Two rotis and paneer"));
        QCOMPARE(sent["image_url"], Json(("data:image/png;base64," + bytes.toBase64()).toStdString()));
        QCOMPARE(sent["log_date"], Json("2026-12-17"));
        const Json logged = h.env.server.requests("POST", kFoodLog).first().json();
        // The food log takes the picture as photo_url, while the upload above calls it image_url,
        // and the order of the keys differs as well.
        QCOMPARE(keysOf(logged), (QStringList{"meal_type", "description", "photo_url", "log_date"}));
        // The day was saved with the photo's entry.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kDayLog) >= 1; }));
        // The day may be saved more than once, so the last body is read; the new entry stands at
        // the end of its items.
        const Json day = h.env.server.requests("POST", kDayLog).last().json();
        QCOMPARE(day["items"].back()["name"], Json("Two rotis and paneer"));
        QCOMPARE(day["items"].back()["calories"], Json(640));
        // The window opens because the food log's reply grants a reward. The message is expected
        // while it is still open.
        QVERIFY(h.window(QStringLiteral("badgeCelebration")));
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Photo for DINNER saved to your journal. 📸 (Streak Day 12/30)"); }));
        // Closed here so that this top-level window does not stay open into the next tests.
        if (QWidget* celebration = h.window(QStringLiteral("badgeCelebration"))) celebration->close();
    }

    void aRefusedPhotoAddsNothingAndACancelSendsNothing() {
        Harness h;
        h.env.server.on("POST", kLogMeal, FakeReply::json({{"detail", "The picture is not a meal."}}, 422));
        h.open();
        h.env.files->picks.push_back({PickedFile{QStringLiteral("cat.png"), QString(), png()}});
        MealPhotoConfirmDialog* dialog = h.startPhoto(QStringLiteral("lunch"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>("mealPhotoCancel")->click();
        // A request that should not be made cannot be waited for, so the flow gets a short time
        // and any open replies are finished before the count is taken.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kLogMeal), 0);

        // The second run opens the picker again and needs a pick of its own.
        h.env.files->picks.push_back({PickedFile{QStringLiteral("cat.png"), QString(), png()}});
        dialog = h.startPhoto(QStringLiteral("lunch"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>("mealPhotoUpload")->click();
        // The server's detail text becomes the end of the message, so the user reads the reason
        // and not just a status code.
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Error uploading meal photo: The picture is not a meal."); }));
        QVERIFY(h.page->state().day().items.empty());
        QCOMPARE(h.env.server.count("POST", kFoodLog), 0);
    }

    void aFileThatIsNotAPictureEndsBeforeTheConfirmation() {
        Harness h;
        h.open();
        // Named like a photo; the bytes say otherwise.
        h.env.files->picks.push_back({PickedFile{QStringLiteral("lunch.JPG"), QString(), QByteArray("<html>not a photo</html>")}});
        // The steps are clicked here one by one because startPhoto would wait for a confirmation
        // window that must not appear.
        fireAndForget(h.page->trackerTab()->chooseMealToLog());
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("chooseMeal_photo") != nullptr; }));
        h.find<QPushButton>("chooseMeal_photo")->click();
        QVERIFY(waitUntil([&] { return h.find<QPushButton>("mealPhotoSlot_lunch") != nullptr; }));
        h.find<QPushButton>("mealPhotoSlot_lunch")->click();
        // The message marks the end of the flow. Only after it does the absence of the dialog
        // below prove anything; earlier, the dialog might just not have opened yet.
        QVERIFY(waitUntil([&] {
            return h.message() == QStringLiteral("Error uploading meal photo: The file is not a JPEG, PNG, GIF or BMP picture.");
        }));
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!(w->objectName() == QStringLiteral("mealPhotoConfirm") && w->isVisible()));
        QCOMPARE(h.env.server.count("POST", kLogMeal), 0);
    }

    void aReplyWithoutAMealAddsNothing() {
        Harness h;
        h.env.server.on("POST", kLogMeal, FakeReply::json({{"status", "received"}}));
        h.env.server.on("POST", kFoodLog, FakeReply::json({{"reward_granted", false}}));
        h.open();
        // Calls the state directly, without chooser or dialog. If the task gives no result,
        // value_or(true) makes the next check fail, so a hang cannot pass as a refusal.
        const bool logged = runTask(h.page->state().logMealPhoto(QStringLiteral("lunch"), png(), QStringLiteral("Thali"))).value.value_or(true);
        QVERIFY(!logged);
        QCOMPARE(h.message(), QStringLiteral("Error uploading meal photo: The server sent no nutrition estimate for this photo."));
        QVERIFY(h.page->state().day().items.empty());
        // The upload itself succeeded, yet without an estimate neither the day nor the food log
        // may be written.
        QCOMPARE(h.env.server.count("POST", kDayLog), 0);
        QCOMPARE(h.env.server.count("POST", kFoodLog), 0);
    }

    void aPhotoFinishingAfterADayChangeGoesToItsOwnDay() {
        Harness h;
        const Json storedDay = Json::parse(R"({"items": [{"id": "1", "name": "Idli", "meal_type": "Breakfast", "calories": 140}],
                                               "water_ml": 750, "steps_count": 4100, "notes": "kept"})");
        // Replies by the requested day: the 17th returns the stored day and other days return one
        // Upma entry, so a mix-up of days shows in the names. The handler holds storedDay by
        // reference, so that must outlive the page's requests.
        h.env.server.on("GET", kDayLog, [&](const RecordedRequest& r) {
            if (r.query.queryItemValue(QStringLiteral("log_date")) == QStringLiteral("2026-12-17")) return FakeReply::json(storedDay);
            return FakeReply::json({{"items", Json::array({{{"id", "9"}, {"name", "Upma"}, {"meal_type", "Breakfast"}}})}, {"water_ml", 0}});
        });
        h.open();
        QCOMPARE(h.page->state().day().items.size(), size_t(1));
        // The user moves to yesterday while the server looks at the photo.
        h.env.server.on("POST", kLogMeal, [&](const RecordedRequest&) {
            h.page->state().changeDate(-1);
            return FakeReply::json(Json::parse(R"({"meal": {"estimated_calories": 480, "protein_g": 16, "carbs_g": 60, "fat_g": 12}})"));
        });
        h.env.server.on("POST", kFoodLog, FakeReply::json({{"reward_granted", false}}));
        // Here a missing result counts as false, so a task that never finishes fails the test.
        const bool logged = runTask(h.page->state().logMealPhoto(QStringLiteral("dinner"), png(), QStringLiteral("Paneer"))).value.value_or(false);
        QVERIFY(logged);
        QCOMPARE(h.page->state().selectedDay(), QDate(2026, 12, 16));
        // Yesterday's day is loaded separately from the photo's task and may still be on its way
        // when that task ends.
        QVERIFY(waitUntil([&] { return !h.page->state().isDayLoading(); }));
        // What is on show stays yesterday's.
        QCOMPARE(h.page->state().day().items.size(), size_t(1));
        QCOMPARE(h.page->state().day().items.front()["name"], Json("Upma"));
        // The photo's day was read again and written whole with the entry last.
        QCOMPARE(h.env.server.count("POST", kDayLog), 1);
        const Json written = h.env.server.requests("POST", kDayLog).first().json();
        QCOMPARE(written["log_date"], Json("2026-12-17"));
        QCOMPARE(written["family_member_id"], Json(nullptr));
        QCOMPARE(written["items"].size(), size_t(2));
        QCOMPARE(written["items"][0]["name"], Json("Idli"));
        QCOMPARE(written["items"][1]["name"], Json("Paneer"));
        QCOMPARE(written["items"][1]["calories"], Json(480));
        QCOMPARE(written["water_ml"], Json(750));
        QCOMPARE(written["notes"], Json("kept"));
        QCOMPARE(h.env.server.requests("POST", kFoodLog).first().json()["log_date"], Json("2026-12-17"));
        QCOMPARE(h.message(), QStringLiteral("Photo for DINNER saved to your journal. 📸 (Streak Day 12/30)"));
    }

    void aPhotoFinishingAfterAMemberChangeStaysInThePatientsJournal() {
        Harness h(Json::parse(R"([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])"));
        h.open();
        // The member changes while the upload is under way, so the photo belongs to the patient
        // although the page already shows the mother.
        h.env.server.on("POST", kLogMeal, [&](const RecordedRequest&) {
            h.page->state().selectMember(QStringLiteral("f 1"));
            return FakeReply::json(Json::parse(R"({"meal": {"estimated_calories": 300}})"));
        });
        h.env.server.on("POST", kFoodLog, FakeReply::json({{"reward_granted", false}}));
        // The empty description is passed on purpose; the entry is then named after its slot,
        // "LUNCH meal".
        QVERIFY(runTask(h.page->state().logMealPhoto(QStringLiteral("lunch"), png(), QString())).value.value_or(false));
        QVERIFY(waitUntil([&] { return !h.page->state().isDayLoading(); }));
        QVERIFY(h.page->state().day().items.empty());
        const Json written = h.env.server.requests("POST", kDayLog).first().json();
        // A null member stands for the patient's own journal.
        QCOMPARE(written["family_member_id"], Json(nullptr));
        QCOMPARE(written["items"].back()["name"], Json("LUNCH meal"));
        // The photo's day was read from the patient's own journal, after the mother's was asked for.
        const QList<RecordedRequest> reads = h.env.server.requests("GET", kDayLog);
        // At least three reads are expected: the patient's day on opening, the mother's after the
        // change, and the patient's again for the save. The order is checked from the end, so
        // extra reads on opening do no harm.
        QVERIFY(reads.size() >= 3);
        QCOMPARE(reads.at(reads.size() - 2).query.queryItemValue(QStringLiteral("family_member_id")), QStringLiteral("f 1"));
        QVERIFY(!reads.last().query.hasQueryItem(QStringLiteral("family_member_id")));
    }

    void theTodayStatusAsksForTheDayAndTheHourOfTheClock() {
        Harness h;
        // Set before the page opens, because the first status request already uses the clock.
        h.env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(20, 15), Qt::UTC);  // 01:45 on the 18th in India
        h.open();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kStatus) >= 1; }));
        const QUrlQuery query = h.env.server.requests("GET", kStatus).first().query;
        QCOMPARE(query.queryItemValue(QStringLiteral("log_date")), QStringLiteral("2026-12-18"));
        // The date follows India, but the hour follows the device's own time zone. The expected
        // hour is therefore computed with toLocalTime, and the test passes on a machine in any
        // zone.
        QCOMPARE(query.queryItemValue(QStringLiteral("client_hour")), QString::number(h.env.clock->current.toLocalTime().time().hour()));
    }

    void theChooserOffersAPhotoOnlyForTheOwnJournalToday() {
        Harness h(Json::parse(R"([{"id":"f 1","full_name":"Lakshmi Rao","relation":"Mother"}])"));
        h.open();
        // The photo upload carries no member, so the entry is left out when someone else's journal
        // is on show.
        h.page->state().selectMember(QStringLiteral("f 1"));
        QVERIFY(waitUntil([&] { return !h.page->state().isLoading(); }));
        fireAndForget(h.page->trackerTab()->chooseMealToLog());
        // The chooser must be on screen first; before that the photo button would be absent in any
        // case.
        QVERIFY(waitUntil([&] { return h.find<QWidget>("mealChooser") != nullptr; }));
        QVERIFY(!h.find<QPushButton>("chooseMeal_photo"));
        // The four buttons that remain show that the chooser still opens for a member and lacks
        // only the photo entry.
        QCOMPARE(h.find<QWidget>("mealChooser")->findChildren<QPushButton*>().size(), 4);
    }
};

// The tests open real widgets and dialogs, so they need a full widget application, unlike the
// journal day's tests.
QTEST_MAIN(MealPhotoTest)
#include "meal_photo_test.moc"
