// The clinic details form: what it loads, the partial body it saves, and that a form whose load
// failed offers no save.

#include "core/widgets/progress_button.h"
#include "features/settings/presentation/clinic_profile_screen.h"
#include "features/settings/admin_test_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

// Form fields are named after their profile key, so "city" finds field_city.
QLineEdit* field(AdminApp<ClinicProfileScreen>& app, const char* key) {
    return app.find<QLineEdit>(QStringLiteral("field_") + QString::fromLatin1(key));
}

}  // namespace

class ClinicProfileScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Loads a profile, edits four fields and checks the whole saved body. An edit to the form's
    // list of fields will usually need a matching change here.
    void loadsThenSavesOnlyTheFieldsThatHoldText() {
        TestServices env;
        // The values differ in kind on purpose: the year is a number, the pin code is text and the
        // UPI id is null, which has to show as an empty field.
        env.server.on("GET", QStringLiteral("/clinics/c1/profile"),
                      FakeReply::json({{"name", "Sunrise Clinic"}, {"year_established", 1998}, {"pin_code", "500034"},
                                       {"city", "Hyderabad"}, {"upi_id", nullptr}}));
        env.server.on("PUT", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"ok", true}}));
        AdminApp<ClinicProfileScreen> app(env);
        auto* save = app.find<ProgressButton>(QStringLiteral("saveClinicDetails"));
        QVERIFY(waitUntil([&] { return save->isVisible(); }));
        QCOMPARE(field(app, "name")->text(), QStringLiteral("Sunrise Clinic"));
        QCOMPARE(field(app, "year_established")->text(), QStringLiteral("1998"));
        QCOMPARE(field(app, "upi_id")->text(), QString());
        // Absent type and system load as the defaults; the type shows as its label.
        QCOMPARE(app.find<QComboBox>(QStringLiteral("clinicType"))->currentText(), QStringLiteral("Individual practice"));
        QVERIFY(app.find<ProgressButton>(QStringLiteral("barSaveButton"))->isVisible());

        field(app, "city")->clear();                                      // emptied: left out
        field(app, "name")->setText(QStringLiteral("  Sunrise Homoeo  "));  // trimmed
        field(app, "gst_number")->setText(QStringLiteral("   "));           // blanks only: left out
        // Not in the loaded profile, so this value comes purely from typing.
        field(app, "followup_reminder_days_before")->setText(QStringLiteral("2"));
        // Return in a text field saves just as the button does.
        QTest::keyClick(field(app, "name"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return env.server.count("PUT", QStringLiteral("/clinics/c1/profile")) == 1; }));
        // Of the loaded keys, city is gone because it was emptied and upi_id because it was null;
        // gst_number held blanks. The two choices go out although the profile lacked them. The
        // year is still the number 1998, while the typed days go out as the text "2". The
        // comparison includes the order of the keys.
        QCOMPARE_JSON(env.server.requests("PUT", QStringLiteral("/clinics/c1/profile")).first().json(),
                      Json({{"clinic_type", "individual"}, {"medical_system", "homeopathy"}, {"name", "Sunrise Homoeo"},
                            {"year_established", 1998}, {"pin_code", "500034"}, {"followup_reminder_days_before", "2"}}));
        QVERIFY(app.waitForMessage(QStringLiteral("✅ Clinic details saved")));
    }

    void aStoredTypeOutsideTheFormIsWrittenBackUnlessTheUserPicksOne() {
        TestServices env;
        // Neither value is what the form falls back to when a key is absent, so a form that
        // replaced an unknown value by its default would show up in the first save.
        env.server.on("GET", QStringLiteral("/clinics/c1/profile"),
                      FakeReply::json({{"clinic_type", "online_only"}, {"medical_system", "ayurveda"}}));
        env.server.on("PUT", QStringLiteral("/clinics/c1/profile"), FakeReply::json(Json::object()));
        AdminApp<ClinicProfileScreen> app(env);
        auto* save = app.find<ProgressButton>(QStringLiteral("saveClinicDetails"));
        QVERIFY(waitUntil([&] { return save->isVisible(); }));
        save->click();
        QVERIFY(waitUntil([&] { return env.server.count("PUT", QStringLiteral("/clinics/c1/profile")) == 1; }));
        // Saved untouched, both values return as they were stored. Nothing else is in the body, as
        // no other field holds text.
        QCOMPARE_JSON(env.server.requests("PUT", QStringLiteral("/clinics/c1/profile")).first().json(),
                      Json({{"clinic_type", "online_only"}, {"medical_system", "ayurveda"}}));
        auto* type = app.find<QComboBox>(QStringLiteral("clinicType"));
        type->setCurrentIndex(3);
        // Setting the index in code does not emit activated(), which Qt keeps for a choice made by
        // the user. The form has to be told by hand, or the stored type would stay in force.
        Q_EMIT type->activated(3);
        // Waits for the first save to end before asking for another.
        QVERIFY(app.waitForMessage(QStringLiteral("✅ Clinic details saved")));
        save->click();
        QVERIFY(waitUntil([&] { return env.server.count("PUT", QStringLiteral("/clinics/c1/profile")) == 2; }));
        QCOMPARE(json::str(env.server.requests("PUT", QStringLiteral("/clinics/c1/profile")).last().json(), "clinic_type"),
                 QStringLiteral("hospital"));
    }

    void aFailedLoadOffersARetryAndNoSave() {
        TestServices env;
        // The queued reply answers the first request, and later ones get the standing reply on the
        // next line. The retry therefore succeeds without any change to the script.
        env.server.enqueue("GET", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"detail", "Clinic busy"}}, 500));
        env.server.on("GET", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"name", "Sunrise"}}));
        env.server.on("PUT", QStringLiteral("/clinics/c1/profile"), FakeReply::json({{"detail", "Read only"}}, 400));
        AdminApp<ClinicProfileScreen> app(env);
        auto* retry = app.find<QPushButton>(QStringLiteral("profileRetry"));
        QVERIFY(waitUntil([&] { return retry->isVisible(); }));
        QCOMPARE(app.find<QLabel>(QStringLiteral("profileLoadError"))->text(), QStringLiteral("Clinic busy"));
        // Both saves, the one in the bar and the one in the form, are hidden. Saving a form that
        // was never filled would send the defaults over the stored values.
        QVERIFY(!app.find<ProgressButton>(QStringLiteral("barSaveButton"))->isVisible());
        QVERIFY(!app.find<ProgressButton>(QStringLiteral("saveClinicDetails"))->isVisible());

        retry->click();
        QVERIFY(waitUntil([&] { return field(app, "name")->text() == QLatin1String("Sunrise"); }));
        app.find<ProgressButton>(QStringLiteral("saveClinicDetails"))->click();
        QVERIFY(app.waitForMessage(QStringLiteral("Error: Read only")));
        // A refused save leaves the form as it was, so the user can try again without typing anew.
        QCOMPARE(field(app, "name")->text(), QStringLiteral("Sunrise"));
    }
};

QTEST_MAIN(ClinicProfileScreenTest)
#include "clinic_profile_screen_test.moc"
