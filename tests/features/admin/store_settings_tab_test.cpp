// "Store & Delivery" in the medical-store console against the fake server: the settings load with
// absent keys and their save, numbers that do not read as numbers, a failed load that offers no
// Save, the coupon cards' texts, the switch's body and path, the creation dialog's body, and that
// coupon writes reload the coupons only. Also the loyalty rules: a save in the platform's tab is
// what the store's card shows next.

#include "features/admin/medical_admin_test_helpers.h"
#include "features/admin/presentation/loyalty_rules_editor.h"
#include "features/auth/sign_in_test_helpers.h"
#include "support/dialog_finders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <memory>

// Works the store console's delivery settings, coupons and loyalty card, then compares the
// widgets' texts with the request bodies the fake server recorded. Tab scripts good replies, lets
// the case replace them, and opens the page; the settings load first and the coupons and rules
// follow, so cases wait for ready() and then for coupons(n). Request counts matter as much as
// bodies, because reading the settings again after a coupon write would wipe unsaved edits. New
// coupons go through a dialog of their own, and the last case shares one set of rules between two
// windows.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

const QString kSettings = QStringLiteral("/store/admin/settings");
const QString kCoupons = QStringLiteral("/store/admin/coupons");
const QString kRules = QStringLiteral("/rewards/admin/config");
// The order is that of the expected texts in the settings table, which are matched to these keys
// by index.
const char* const kKeys[] = {"delivery_fee", "free_delivery_threshold", "estimated_delivery_days", "gst_percent", "pickup_pincode"};

struct Tab : StoreConsole {
    // The case's script runs last, so it can replace any of the replies above it, and it runs
    // before the console opens.
    explicit Tab(TestServices& env, const std::function<void()>& script = {})
        : StoreConsole(env, [&] {
              env.server.on("GET", QStringLiteral("/store/admin/medicines"), FakeReply::json(Json::array()));
              env.server.on("GET", kSettings, FakeReply::json(AdminFixtures::storeSettings()));
              env.server.on("GET", kCoupons, FakeReply::json(AdminFixtures::coupons()));
              env.server.on("GET", kRules, FakeReply::json(Json::object()));
              if (script) script();
          }) {
        // Nothing here waits for the load, so a case has to call ready() before it uses the
        // fields.
        screen->tabBar()->setCurrentIndex(MedicalAdminScreen::StoreSettings);
    }
    // Field names are built from the server's keys: "delivery_fee" is found as
    // "setting_delivery_fee". A key without a field gives null.
    QLineEdit* field(const char* key) const { return find<QLineEdit>(QStringLiteral("setting_") + QLatin1String(key)); }
    QPushButton* save() const { return find<QPushButton>(QStringLiteral("settingsSave")); }
    // Save becomes visible when the settings have loaded, so it serves as the sign of a finished
    // load. It may not exist at first, hence the null check.
    bool ready() const { return waitUntil([&] { return save() && save()->isVisible(); }); }
    // Hidden labels are left out, so a card no longer on screen does not count.
    QList<QLabel*> labels(const QString& name) const {
        QList<QLabel*> out;
        for (QLabel* l : screen->findChildren<QLabel*>(name))
            if (l->isVisible()) out << l;
        return out;
    }
    QStringList texts(const QString& name) const {
        QStringList out;
        for (QLabel* l : labels(name)) out << l->text();
        return out;
    }
    // The switches share one object name, so the coupon is told by the accessible name, for
    // example "Active: WELCOME50". Null when no visible switch has that code. Look the switch up
    // again after a reload instead of keeping the pointer.
    QCheckBox* couponSwitch(const QString& code) const {
        for (QCheckBox* b : screen->findChildren<QCheckBox*>(QStringLiteral("couponSwitch")))
            if (b->isVisible() && b->accessibleName() == QStringLiteral("Active: ") + code) return b;
        return nullptr;
    }
    // Counts the visible code labels, and a coupon without a code still has one. Waiting for 0
    // would succeed even before anything has loaded.
    bool coupons(int n) const { return waitUntil([&] { return labels(QStringLiteral("couponCode")).size() == n; }); }
};

// Null while no such dialog is open, which is also how a case sees that it has closed.
QDialog* couponDialog() { return qobject_cast<QDialog*>(openDialogNamed(QStringLiteral("couponDialog"))); }
template <typename T>
T* inDialog(const QString& name) {
    return couponDialog() ? couponDialog()->findChild<T*>(name) : nullptr;
}

}  // namespace

class StoreSettingsTabTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsLoadWithAbsentKeys_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("shown");
        // Without any keys the fields show 99, 500, 4, 12 and 500072; the later rows meet the same
        // figures wherever a key is absent.
        QTest::newRow("all absent") << "{}" << QStringList{"99", "500", "4", "12", "500072"};
        // The number's written form is kept: 99.0 stays "99.0" and 750 stays "750". The days and
        // the pincode are absent and fall back.
        QTest::newRow("numbers keep their form") << R"({"delivery_fee": 99.0, "free_delivery_threshold": 750, "gst_percent": 5.5})"
                                                 << QStringList{"99.0", "750", "4", "5.5", "500072"};
        // A threshold of 0 is a real value and must show as "0", not as the 500 used for an absent
        // key.
        QTest::newRow("no pincode") << R"({"delivery_fee": 40, "free_delivery_threshold": 0, "estimated_delivery_days": 2, "gst_percent": 18})"
                                    << QStringList{"40", "0", "2", "18", "500072"};
        QTest::newRow("every key") << R"({"delivery_fee": 79.0, "free_delivery_threshold": 699, "estimated_delivery_days": 3, "gst_percent": 12, "pickup_pincode": "500081"})"
                                   << QStringList{"79.0", "699", "3", "12", "500081"};
    }
    void settingsLoadWithAbsentKeys() {
        QFETCH(QString, reply);
        QFETCH(QStringList, shown);
        TestServices env;
        // Replaces the standard settings reply with the row's text; all the other replies stay.
        Tab t(env, [&] { env.server.on("GET", kSettings, FakeReply::json(Json::parse(reply.toStdString()))); });
        QVERIFY(t.ready());
        for (int i = 0; i < 5; ++i) QCOMPARE(t.field(kKeys[i])->text(), shown[i]);
        // The focus starts in the first field; the loyalty card comes after the first load.
        QVERIFY(waitUntil([&] { return t.field(kKeys[0])->hasFocus(); }));
        // The rules are requested after the settings, so this needs a wait of its own.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kRules) == 1; }));
        QVERIFY(t.find<LoyaltyRulesEditor>(QStringLiteral("loyaltyCard")));
    }

    // Follows the Tab key through the page in two stretches, from the first field into the loyalty
    // card and from that card's last field to the coupons.
    void tabFollowsThePage() {
        TestServices env;
        Tab t(env);
        QVERIFY(t.ready());
        // The coupons and the loyalty fields load later than the settings. Until they are there,
        // the path through the page is incomplete.
        QVERIFY(t.coupons(3));
        QVERIFY(waitUntil([&] { return t.find<QLineEdit>(QStringLiteral("loyalty_referral_bonus_coins")) &&
                                       t.find<QLineEdit>(QStringLiteral("loyalty_referral_bonus_coins"))->isVisible(); }));
        // A widget gets the keyboard focus only in an active window.
        t.window->activateWindow();
        t.field("delivery_fee")->setFocus();
        QVERIFY(signin_test::waitForFocus(QStringLiteral("setting_delivery_fee")));
        QCOMPARE(signin_test::tabThrough(6), (QStringList{"setting_free_delivery_threshold", "setting_estimated_delivery_days", "setting_gst_percent",
                                             "setting_pickup_pincode", "settingsSave", "loyalty_consultation_reward_percent"}));
        // Starts again at the card's last field, so the fields in between need not be listed.
        t.find<QLineEdit>(QStringLiteral("loyalty_referral_bonus_coins"))->setFocus();
        QCOMPARE(signin_test::tabThrough(3), (QStringList{"loyaltySave", "createCoupon", "couponSwitch"}));
    }

    // Edits three of the five fields and saves with Return. The body must still hold all five
    // keys, with the untouched two as loaded.
    void saveSendsTheFiveKeys() {
        TestServices env;
        Tab t(env, [&] {
            // The 150 ms delay leaves time to see the disabled button and to press Return again
            // while the save is running.
            FakeReply slow = FakeReply::json({{"ok", true}}).after(150);
            env.server.on("PUT", kSettings, slow);
        });
        QVERIFY(t.ready());
        // The blanks must not hinder the reading: " 49.5 " is sent as 49.5, and the pincode below
        // loses its blanks too.
        t.field("delivery_fee")->setText(QStringLiteral(" 49.5 "));
        t.field("estimated_delivery_days")->setText(QStringLiteral("5"));
        t.field("pickup_pincode")->setText(QStringLiteral(" 560001 "));
        // Return in a field saves; the button waits, disabled, for the reply.
        t.field("pickup_pincode")->setFocus();
        QTest::keyClick(t.field("pickup_pincode"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !t.save()->isEnabled(); }));
        QCOMPARE(t.save()->text(), QStringLiteral("Saving…"));
        // The second Return comes during the save and must send nothing, so the count below stays
        // at 1.
        QTest::keyClick(t.field("pickup_pincode"), Qt::Key_Return);
        QVERIFY(t.waitForMessage(QStringLiteral("Store settings saved.")));
        QVERIFY(t.save()->isEnabled());
        QCOMPARE(t.save()->text(), QStringLiteral("Save delivery settings"));
        QCOMPARE(env.server.count("PUT", kSettings), 1);
        // The dumped texts are compared, so the form of a number counts: the threshold is expected
        // as 699.0 and GST as 12.0, the days as the integer 5, the pincode as a string.
        QCOMPARE_JSON(env.server.requests("PUT", kSettings).first().json(),
                      (Json{{"delivery_fee", 49.5}, {"free_delivery_threshold", 699.0}, {"estimated_delivery_days", 5}, {"gst_percent", 12.0},
                            {"pickup_pincode", "560001"}}));
        // Nothing is read again after a save.
        QCOMPARE(env.server.count("GET", kSettings), 1);
    }

    void whatDoesNotReadAsANumberIsRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // The refusal opens with the field's own label, so the user can tell which entry is meant.
        QTest::newRow("empty fee") << "delivery_fee" << "" << "Delivery fee (₹) must be a number.";
        QTest::newRow("letters in days") << "estimated_delivery_days" << "four" << "Estimated delivery days must be a whole number.";
        // "4.5" is a number but no whole one. The days refuse it, while the fee accepts 49.5.
        QTest::newRow("half a day") << "estimated_delivery_days" << "4.5" << "Estimated delivery days must be a whole number.";
        QTest::newRow("a word for GST") << "gst_percent" << "twelve" << "Default GST % must be a number.";
    }
    // A refused entry has to leave the text as typed, move the focus to the field and send
    // nothing.
    void whatDoesNotReadAsANumberIsRefused() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        TestServices env;
        Tab t(env, [&] { env.server.on("PUT", kSettings, FakeReply::json({{"ok", true}})); });
        QVERIFY(t.ready());
        // The byte array behind constData() lives until the end of this statement, which is long
        // enough because field() builds its name within the call.
        QLineEdit* f = t.field(key.toLatin1().constData());
        f->setText(text);
        t.save()->click();
        // The problem is read without a wait, so it must be set while the click is being handled.
        QCOMPARE(t.find<QLabel>(QStringLiteral("settingsProblem"))->text(), problem);
        QVERIFY(waitUntil([&] { return f->hasFocus(); }));
        QCOMPARE(f->text(), text);
        // Gives an unwanted request time to show up before the count of 0 is taken.
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("PUT", kSettings), 0);
    }

    // Four digits get past the form, and it is the server that refuses them. Its wording is shown
    // as it came, and the entry stays for correction.
    void aRefusedSaveSaysWhy() {
        TestServices env;
        Tab t(env, [&] { env.server.on("PUT", kSettings, FakeReply::json({{"detail", "The pickup pincode must be 6 digits"}}, 422)); });
        QVERIFY(t.ready());
        t.field("pickup_pincode")->setText(QStringLiteral("5000"));
        t.save()->click();
        QVERIFY(t.waitForMessage(QStringLiteral("The pickup pincode must be 6 digits")));
        QCOMPARE(t.field("pickup_pincode")->text(), QStringLiteral("5000"));
        QVERIFY(t.save()->isEnabled());
    }

    // After a failed load the page shows the server's reason and no Save, since the fields hold
    // nothing that was loaded. A successful retry brings up the whole page, coupons included.
    void aFailedLoadOffersNoSave() {
        TestServices env;
        Tab t(env, [&] { env.server.on("GET", kSettings, FakeReply::json({{"detail", "Settings offline"}}, 503)); });
        QVERIFY(waitUntil([&] {
            auto* text = t.find<QLabel>(QStringLiteral("storeSettingsFailureText"));
            return text && text->isVisible() && text->text() == QStringLiteral("Settings offline");
        }));
        QVERIFY(!t.save()->isVisible());
        // The coupons and the loyalty rules wait for the settings.
        QCOMPARE(env.server.count("GET", kCoupons), 0);
        QCOMPARE(env.server.count("GET", kRules), 0);
        // The reply is exchanged before Retry is pressed, so the second request succeeds.
        env.server.on("GET", kSettings, FakeReply::json(AdminFixtures::storeSettings()));
        t.find<QPushButton>(QStringLiteral("storeSettingsFailureRetry"))->click();
        QVERIFY(t.ready());
        QCOMPARE(t.field("delivery_fee")->text(), QStringLiteral("79.0"));
        QVERIFY(t.coupons(3));
    }

    // The coupons fail on their own here; the settings above them load and stay usable.
    void aFailedCouponLoadSaysSo() {
        TestServices env;
        Tab t(env, [&] { env.server.on("GET", kCoupons, FakeReply::json({{"detail", "Coupons offline"}}, 500)); });
        QVERIFY(t.ready());
        QVERIFY(waitUntil([&] { return t.find<QLabel>(QStringLiteral("couponsFailure"))->isVisible(); }));
        QCOMPARE(t.find<QLabel>(QStringLiteral("couponsFailure"))->text(), QStringLiteral("The coupons could not be loaded: Coupons offline"));
        // A failure must not look like an empty list, so "No coupons yet." stays hidden until a
        // reply really holds none.
        QVERIFY(!t.find<QLabel>(QStringLiteral("couponsEmpty"))->isVisible());
        env.server.on("GET", kCoupons, FakeReply::json(Json::array()));
        t.find<QPushButton>(QStringLiteral("couponsRetry"))->click();
        QVERIFY(waitUntil([&] { return t.find<QLabel>(QStringLiteral("couponsEmpty"))->isVisible(); }));
        QCOMPARE(t.find<QLabel>(QStringLiteral("couponsEmpty"))->text(), QStringLiteral("No coupons yet."));
    }

    // A row is one coupon as the server stores it, with the two lines its card must show.
    void couponCards_data() {
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The code "vl199" brings a fixed description, whatever its case: the stored flat 5 does
        // not appear. The title keeps the stored spelling, and just the use count comes from the
        // row.
        QTest::newRow("launch coupon in lower case") << R"({"id": "a", "code": "vl199", "discount_type": "flat", "discount_value": 5, "usage_count": 3})"
                                                     << "vl199" << "20% off > ₹199 • Max ₹100 • Used 3";
        QTest::newRow("percent with a limit") << R"({"id": "a", "code": "MONSOON15", "discount_type": "percent", "discount_value": 15, "usage_count": 8, "usage_limit": 100})"
                                              << "MONSOON15" << "15% • Used 8 / 100";
        // A limit of null reads like an absent one, so there is no "/ limit" after the count.
        QTest::newRow("flat without a limit") << R"({"id": "a", "code": "FLAT50", "discount_type": "flat", "discount_value": 50, "usage_count": 2, "usage_limit": null})"
                                              << "FLAT50" << "₹50 • Used 2";
        // Without a type the value is shown in rupees, and a missing value or count reads as 0.
        QTest::newRow("no type, no value, no count") << R"({"id": "a", "code": "ODD"})" << "ODD" << "₹0 • Used 0";
        // The fraction is kept, and a coupon without a code gets a card with an empty title.
        QTest::newRow("decimal value") << R"({"id": "a", "discount_type": "percent", "discount_value": 7.5, "usage_count": 0})"
                                       << "" << "7.5% • Used 0";
    }
    void couponCards() {
        QFETCH(QString, coupon);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        TestServices env;
        Tab t(env, [&] { env.server.on("GET", kCoupons, FakeReply::json(Json::array({Json::parse(coupon.toStdString())}))); });
        QVERIFY(t.ready());
        QVERIFY(t.coupons(1));
        QCOMPARE(t.texts(QStringLiteral("couponCode")), QStringList{title});
        QCOMPARE(t.texts(QStringLiteral("couponSubtitle")), QStringList{subtitle});
    }

    void switchingSendsTheStoredCouponAndReloadsTheCouponsOnly_data() {
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<bool>("turnOn");
        QTest::addColumn<QString>("body");
        // Absent keys are sent as null, except the minimum order, which is sent as 0. The id is
        // not in the body, as it belongs in the path.
        QTest::newRow("absent keys as null, no minimum as 0")
            << R"({"id": "cp 7/x", "code": "BARE", "is_active": true})" << false
            << R"({"code":"BARE","discount_type":null,"discount_value":null,"min_order_amount":0,"max_discount_amount":null,"usage_limit":null,"expires_at":null,"is_active":false})";
        // Stored values go back as they were and only is_active changes. The use count of 117 is
        // left out. The bodies are compared as text, so the order of the keys matters too.
        QTest::newRow("stored values sent back")
            << R"({"id": "cp 7/x", "code": "WELCOME50", "discount_type": "flat", "discount_value": 50, "min_order_amount": 299, "max_discount_amount": null, "usage_limit": 500, "usage_count": 117, "expires_at": "2027-03-31T23:59:59", "is_active": false})"
            << true
            << R"({"code":"WELCOME50","discount_type":"flat","discount_value":50,"min_order_amount":299,"max_discount_amount":null,"usage_limit":500,"expires_at":"2027-03-31T23:59:59","is_active":true})";
    }
    // Switches one coupon and follows it through the disabled state, the request and the reload of
    // the list.
    void switchingSendsTheStoredCouponAndReloadsTheCouponsOnly() {
        QFETCH(QString, coupon);
        QFETCH(bool, turnOn);
        QFETCH(QString, body);
        TestServices env;
        const Json row = Json::parse(coupon.toStdString());
        // The wildcard accepts any id, so the encoding is checked separately: "cp 7/x" must arrive
        // as "cp%207%2Fx", as a bare slash would split it into two segments.
        const QString path = kCoupons + QStringLiteral("/*");
        Tab t(env, [&] {
            env.server.on("GET", kCoupons, FakeReply::json(Json::array({row})));
            // The delay holds the request open while the disabled switch is checked and clicked
            // again.
            FakeReply slow = FakeReply::json({{"ok", true}}).after(150);
            env.server.on("PATCH", path, slow);
        });
        QVERIFY(t.ready());
        QVERIFY(t.coupons(1));
        const QString code = QString::fromStdString(row["code"].get<std::string>());
        QCheckBox* box = t.couponSwitch(code);
        // The switch starts from the stored value, the opposite of what the click is to bring
        // about.
        QCOMPARE(box->isChecked(), !turnOn);
        // An unsaved delivery edit survives the coupon's reload.
        t.field("delivery_fee")->setText(QStringLiteral("55"));
        box->click();
        QVERIFY(waitUntil([&] { return env.server.count("PATCH", path) == 1; }));
        QVERIFY(!box->isEnabled());
        // This click falls on a disabled switch and has no effect; a second PATCH would show in
        // the count below.
        box->click();
        Json updated = row;
        updated["is_active"] = turnOn;
        // The changed list has to be scripted while the PATCH is still waiting for its reply,
        // because the reload follows that reply.
        env.server.on("GET", kCoupons, FakeReply::json(Json::array({updated})));
        QVERIFY(waitUntil([&] { return env.server.count("GET", kCoupons) == 2; }));
        // The switch is looked up again rather than through box, since the reload may have
        // replaced the card.
        QVERIFY(waitUntil([&] { return t.couponSwitch(code) && t.couponSwitch(code)->isEnabled(); }));
        QCOMPARE(t.couponSwitch(code)->isChecked(), turnOn);
        QCOMPARE(env.server.count("PATCH", path), 1);
        // The id goes into the path as one percent-encoded segment.
        QCOMPARE(env.server.requests("PATCH", path).first().target, QByteArray("/store/admin/coupons/cp%207%2Fx"));
        QCOMPARE(QString::fromStdString(env.server.requests("PATCH", path).first().json().dump()), body);
        // One settings request in all: the reload is confined to the coupons, which is why the fee
        // typed above is still there.
        QCOMPARE(env.server.count("GET", kSettings), 1);
        QCOMPARE(t.field("delivery_fee")->text(), QStringLiteral("55"));
    }

    void aRefusedSwitchShowsTheStoredValue() {
        TestServices env;
        // The path names one coupon, cp2, so the test fails if the switch of WELCOME50 sends a
        // different id.
        Tab t(env, [&] { env.server.on("PATCH", kCoupons + QStringLiteral("/cp2"), FakeReply::json({{"detail", "Coupon expired"}}, 409)); });
        QVERIFY(t.ready());
        QVERIFY(t.coupons(3));
        // From the keyboard: Space switches, and the focus stays on the coupon's switch.
        t.window->activateWindow();
        t.couponSwitch(QStringLiteral("WELCOME50"))->setFocus();
        QVERIFY(waitUntil([&] { return t.couponSwitch(QStringLiteral("WELCOME50"))->hasFocus(); }));
        QTest::keyClick(t.couponSwitch(QStringLiteral("WELCOME50")), Qt::Key_Space);
        QVERIFY(t.waitForMessage(QStringLiteral("Coupon expired")));
        // Enabled again means the refusal has been dealt with, so the checks below see the final
        // state.
        QVERIFY(waitUntil([&] { return t.couponSwitch(QStringLiteral("WELCOME50")) && t.couponSwitch(QStringLiteral("WELCOME50"))->isEnabled(); }));
        QVERIFY(t.couponSwitch(QStringLiteral("WELCOME50"))->isChecked());
        // A widget loses the focus when it is disabled, so the page has to give it back for
        // keyboard users.
        QVERIFY(waitUntil([&] { return t.couponSwitch(QStringLiteral("WELCOME50"))->hasFocus(); }));
        // The old value returns without a reload; the list has been requested just the once, at
        // the start.
        QCOMPARE(env.server.count("GET", kCoupons), 1);
    }

    void creatingACoupon_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("minOrder");
        QTest::addColumn<QString>("maxDiscount");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("body");
        // "diwali10 " is sent as "DIWALI10". The amounts are sent as decimals, 10 as 10.0 and 0 as
        // 0.0, and the fields left empty as null.
        QTest::newRow("upper case, optional keys null")
            << "diwali10 " << 0 << "10" << "0" << "" << ""
            << R"({"code":"DIWALI10","discount_type":"percent","discount_value":10.0,"min_order_amount":0.0,"max_discount_amount":null,"usage_limit":null,"is_active":true})";
        // Type 1 is the flat discount. The usage limit stays the integer 200, while the cap typed
        // as 75 is sent as 75.0.
        QTest::newRow("flat with cap and limit")
            << "FLAT75" << 1 << "75" << "499.5" << "75" << "200"
            << R"({"code":"FLAT75","discount_type":"flat","discount_value":75.0,"min_order_amount":499.5,"max_discount_amount":75.0,"usage_limit":200,"is_active":true})";
    }
    void creatingACoupon() {
        QFETCH(QString, code);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, minOrder);
        QFETCH(QString, maxDiscount);
        QFETCH(QString, limit);
        QFETCH(QString, body);
        TestServices env;
        Tab t(env, [&] { env.server.on("POST", kCoupons, FakeReply::json({{"id", "cp9"}}, 201)); });
        QVERIFY(t.ready());
        QVERIFY(t.coupons(3));
        // An edit left unsaved on purpose, to see that it survives the coupons' reload.
        t.field("gst_percent")->setText(QStringLiteral("18"));
        t.find<QPushButton>(QStringLiteral("createCoupon"))->click();
        // The dialog must be the active window before its fields can take the focus and the
        // keystrokes.
        QVERIFY(waitUntil([&] { return couponDialog() && QApplication::activeWindow() == couponDialog(); }));
        auto* codeField = inDialog<QLineEdit>(QStringLiteral("couponCodeField"));
        QVERIFY(waitUntil([&] { return codeField->hasFocus(); }));
        QTest::keyClicks(codeField, code);
        // Capitals appear while typing, but the trailing blank is still in the field; it goes when
        // the body is built.
        QCOMPARE(codeField->text(), code.toUpper());
        inDialog<QComboBox>(QStringLiteral("couponType"))->setCurrentIndex(type);
        inDialog<QLineEdit>(QStringLiteral("couponValue"))->setText(value);
        // The minimum order is filled in with 0 from the start, unlike the optional cap and limit,
        // which may be empty.
        QCOMPARE(inDialog<QLineEdit>(QStringLiteral("couponMinOrder"))->text(), QStringLiteral("0"));
        inDialog<QLineEdit>(QStringLiteral("couponMinOrder"))->setText(minOrder);
        inDialog<QLineEdit>(QStringLiteral("couponMaxDiscount"))->setText(maxDiscount);
        auto* limitField = inDialog<QLineEdit>(QStringLiteral("couponUsageLimit"));
        limitField->setText(limit);
        // Return in the dialog creates.
        limitField->setFocus();
        QTest::keyClick(limitField, Qt::Key_Return);
        QVERIFY(t.waitForMessage(QStringLiteral("Coupon created.")));
        QCOMPARE(env.server.count("POST", kCoupons), 1);
        QCOMPARE(QString::fromStdString(env.server.requests("POST", kCoupons).first().json().dump()), body);
        // The coupons alone are read again; the unsaved GST edit stays.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kCoupons) == 2; }));
        // The settings are not requested again, or the GST edit of 18 would be lost.
        QCOMPARE(env.server.count("GET", kSettings), 1);
        QCOMPARE(t.field("gst_percent")->text(), QStringLiteral("18"));
    }

    // Tries two bad entries in the same open dialog and then leaves it by Escape. No POST may
    // result from any of this.
    void theCouponDialogRefusesWhatIsNoNumberAndEscapeSendsNothing() {
        TestServices env;
        Tab t(env, [&] { env.server.on("POST", kCoupons, FakeReply::json({{"id", "cp9"}}, 201)); });
        QVERIFY(t.ready());
        t.find<QPushButton>(QStringLiteral("createCoupon"))->click();
        QVERIFY(waitUntil([&] { return couponDialog() && QApplication::activeWindow() == couponDialog(); }));
        inDialog<QLineEdit>(QStringLiteral("couponCodeField"))->setText(QStringLiteral("TEST"));
        inDialog<QLineEdit>(QStringLiteral("couponValue"))->setText(QStringLiteral("10"));
        // Code and value are good at this point, so the refusal can only concern the limit.
        inDialog<QLineEdit>(QStringLiteral("couponUsageLimit"))->setText(QStringLiteral("2.5"));
        inDialog<QPushButton>(QStringLiteral("couponCreate"))->click();
        QCOMPARE(inDialog<QLabel>(QStringLiteral("couponProblem"))->text(), QStringLiteral("Usage limit must be a whole number, or left empty."));
        QVERIFY(waitUntil([&] { return inDialog<QLineEdit>(QStringLiteral("couponUsageLimit"))->hasFocus(); }));
        // Clearing the limit makes it valid, because empty means no limit. The discount value
        // cleared next must be filled in, so the complaint moves to it.
        inDialog<QLineEdit>(QStringLiteral("couponUsageLimit"))->clear();
        inDialog<QLineEdit>(QStringLiteral("couponValue"))->clear();
        inDialog<QPushButton>(QStringLiteral("couponCreate"))->click();
        QCOMPARE(inDialog<QLabel>(QStringLiteral("couponProblem"))->text(), QStringLiteral("Discount value must be a number."));
        QTest::keyClick(couponDialog(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !couponDialog(); }));
        // Waits a little after the dialog has closed, so that a late request would still be
        // counted.
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", kCoupons), 0);
    }

    // Saves the rules in the platform's editor, closes that window, then opens the store console
    // and reads them there.
    void aLoyaltySaveInThePlatformTabIsWhatTheStoreCardShows() {
        TestServices env;
        Json rules = Json::object();
        // Both handlers hold rules by reference: a PUT replaces the value, and later GETs answer
        // with it.
        env.server.on("GET", kRules, [&](const RecordedRequest&) { return FakeReply::json(rules); });
        env.server.on("PUT", kRules, [&](const RecordedRequest& r) {
            rules = r.json();
            return FakeReply::json(rules);
        });
        env.signInAs(AdminFixtures::platformAdmin());
        LoyaltyRulesEditor* editor = nullptr;
        // The factory hands out the editor's pointer as it builds the window. The editor and its
        // Save button are not used again after platform.reset().
        auto platform = std::make_unique<VelmoraApp>(env.services(), [&](ServiceRegistry& s) {
            editor = new LoyaltyRulesEditor(s, LoyaltyRulesEditor::Layout::PlatformTab);
            return editor;
        });
        platform->show();
        auto* save = editor->findChild<QPushButton*>(QStringLiteral("loyaltySave"));
        QVERIFY(waitUntil([&] { return save->isVisible(); }));
        editor->findChild<QLineEdit*>(QStringLiteral("loyalty_store_reward_percent"))->setText(QStringLiteral("8.5"));
        editor->findChild<QLineEdit*>(QStringLiteral("loyalty_referral_bonus_coins"))->setText(QStringLiteral("75"));
        save->click();
        // A recorded request is not enough; the enabled button shows that the reply has been
        // handled as well.
        QVERIFY(waitUntil([&] { return env.server.count("PUT", kRules) == 1 && save->isEnabled(); }));
        platform.reset();

        // Tab scripts an empty object for the rules, so the live handler has to be set again after
        // it, or the card would show its defaults.
        Tab t(env, [&] { env.server.on("GET", kRules, [&](const RecordedRequest&) { return FakeReply::json(rules); }); });
        QVERIFY(t.ready());
        QVERIFY(waitUntil([&] {
            auto* f = t.find<QLineEdit>(QStringLiteral("loyalty_store_reward_percent"));
            return f && f->isVisible() && f->text() == QStringLiteral("8.5");
        }));
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("loyalty_referral_bonus_coins"))->text(), QStringLiteral("75"));
        // This field was not typed in. The first reply was an empty object, so 5.0 is the figure
        // used for a missing key.
        QCOMPARE(t.find<QLineEdit>(QStringLiteral("loyalty_consultation_reward_percent"))->text(), QStringLiteral("5.0"));
    }
};

// Starts the cases with a QApplication. They depend on window activation and keyboard focus, so
// the platform must provide both.
QTEST_MAIN(StoreSettingsTabTest)
#include "store_settings_tab_test.moc"
