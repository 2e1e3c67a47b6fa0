// The loyalty rules editor in both of its places, from one table: the load with absent keys, the
// save's body, refusals of what does not read as a number, a failed load that offers no Save, and
// the two texts of each place.

#include "features/admin/console_test_helpers.h"
#include "core/widgets/message_bar.h"
#include "features/admin/presentation/loyalty_rules_editor.h"
#include "support/async_test.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Drives the real editor widget in a console window and judges it by its widgets, its messages and
// the requests the server recorded. Each test scripts the GET reply first, because opening the
// window starts the load, and then waits for Save or the failure text to appear before touching
// anything. What is typed then either leaves as one PUT or is refused with a text. JSON is
// compared as dumped text, which prints both sides on a mismatch and tells 8.0 from 8.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

namespace {

// Loading and saving share this path and differ only in the method.
const QString kPath = QStringLiteral("/rewards/admin/config");
using Layout = LoyaltyRulesEditor::Layout;

struct Editor : ConsoleWindow<LoyaltyRulesEditor> {
    // The script argument is empty, which the base class skips, so a test has to set its replies
    // on the server before it constructs an Editor.
    Editor(TestServices& env, Layout layout)
        : ConsoleWindow(env, {{"id", "u30"}, {"system_role", "platform_admin"}}, {},
                        [layout](ServiceRegistry& s) { return new LoyaltyRulesEditor(s, layout); }, {1100, 800}) {}
    // A field's object name is the prefix plus its JSON key, so tests use one key for both the
    // widget and the body.
    QLineEdit* field(const char* key) const { return find<QLineEdit>(QStringLiteral("loyalty_") + QLatin1String(key)); }
    QPushButton* save() const { return find<QPushButton>(QStringLiteral("loyaltySave")); }
};

}  // namespace

class LoyaltyRulesEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothPlaces_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("firstLabel");
        // The enum crosses the table as an int and is cast back in the test. In a button text a
        // single ampersand would mark a shortcut letter, so it is doubled there, and text()
        // returns it doubled. The label's title has just one.
        QTest::newRow("platform tab") << int(Layout::PlatformTab) << "CareCoins Loyalty & Reward Business Rules"
                                      << "Save Loyalty && Reward Rules" << "Doctor Consultation Coin Reward %";
        QTest::newRow("store card") << int(Layout::StoreCard) << "CareCoins Loyalty & Reward Rules" << "Save Loyalty Rules"
                                    << "Consultation Coin Reward %";
    }
    void bothPlaces() {
        QFETCH(int, layout);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, firstLabel);
        TestServices env;
        // Only two of the six keys are sent, so the other fields must show the editor's defaults.
        env.server.on("GET", kPath, FakeReply::json({{"store_reward_percent", 8}, {"consultation_reward_percent", 5.0}}));
        env.server.on("PUT", kPath, FakeReply::json({{"ok", true}}));
        Editor e(env, static_cast<Layout>(layout));
        // Save appears only after a successful load, so its visibility tells that the fields are
        // filled.
        QVERIFY(waitUntil([&] { return e.save()->isVisible(); }));
        bool titled = false, labelled = false;
        for (QLabel* l : e.screen->findChildren<QLabel*>()) {
            titled = titled || l->text() == title;
            labelled = labelled || l->text() == firstLabel;
        }
        QVERIFY(titled);
        QVERIFY(labelled);
        QCOMPARE(e.save()->text(), button);
        // Numbers appear as they were sent: the integer as "8", the floating value as "5.0".
        QCOMPARE(e.field("store_reward_percent")->text(), QStringLiteral("8"));
        QCOMPARE(e.field("consultation_reward_percent")->text(), QStringLiteral("5.0"));
        QCOMPARE(e.field("referral_bonus_coins")->text(), QStringLiteral("50"));
        e.field("consultation_reward_percent")->setText(QStringLiteral("7.5"));
        // The keyboard: Return in a field saves.
        e.field("consultation_reward_percent")->setFocus();
        QTest::keyClick(e.field("consultation_reward_percent"), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return e.message() == QStringLiteral("✅ CareCoins loyalty configuration saved successfully!"); }));
        // All six rules are sent, not just the edited one. Percentages and thresholds leave as
        // floating numbers, so the loaded 8 becomes 8.0, while the two coin amounts stay integers.
        // The values 750.0, 299.0, 50 and 50 are defaults that the reply did not contain.
        QCOMPARE_JSON(env.server.requests("PUT", kPath).first().json(),
                      (Json{{"consultation_reward_percent", 7.5}, {"consultation_min_fee_threshold", 750.0}, {"store_reward_percent", 8.0},
                            {"store_min_order_threshold", 299.0}, {"social_story_share_coins", 50}, {"referral_bonus_coins", 50}}));
    }

    void whatDoesNotReadAsANumberIsRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // 12.5 is a number, yet coins cannot be split, so coin fields have a stricter check and
        // their own wording.
        QTest::newRow("fractional coins") << "social_story_share_coins" << "12.5" << "Social Story Share Bonus (Coins) must be a whole number of coins.";
        // A cleared field is refused and not read as zero or as the default.
        QTest::newRow("empty coins") << "referral_bonus_coins" << "" << "Referral Bonus (Coins) must be a whole number of coins.";
        QTest::newRow("a word") << "store_min_order_threshold" << "free" << "Min Store Order Threshold (₹) must be a number.";
    }
    void whatDoesNotReadAsANumberIsRefused() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        TestServices env;
        // An empty object fills every field with a valid default, so the one overwritten below is
        // the only possible cause of a refusal.
        env.server.on("GET", kPath, FakeReply::json(Json::object()));
        Editor e(env, Layout::StoreCard);
        QVERIFY(waitUntil([&] { return e.save()->isVisible(); }));
        e.field(key.toLatin1().constData())->setText(text);
        e.save()->click();
        // The check runs within the click, so the problem can be read without waiting.
        QCOMPARE(e.screen->findChild<QLabel*>(QStringLiteral("loyaltyProblem"))->text(), problem);
        // The pause and the wait for replies give a wrongly sent PUT time to arrive. Counting at
        // once could find zero too early.
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("PUT", kPath), 0);
    }

    void aFailedLoadOffersNoSave() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json({{"detail", "Rules offline"}}, 503));
        Editor e(env, Layout::PlatformTab);
        QVERIFY(waitUntil([&] { return e.screen->findChild<QLabel*>(QStringLiteral("loyaltyFailureText"))->isVisible(); }));
        QCOMPARE(e.screen->findChild<QLabel*>(QStringLiteral("loyaltyFailureText"))->text(), QStringLiteral("Rules offline"));
        // Without the stored rules the form has only defaults, and saving those would overwrite
        // rules nobody has seen.
        QVERIFY(!e.save()->isVisible());
        // A later reply for the same route replaces the earlier one, so the retry succeeds.
        env.server.on("GET", kPath, FakeReply::json(Json::object()));
        e.screen->findChild<QPushButton*>(QStringLiteral("loyaltyFailureRetry"))->click();
        QVERIFY(waitUntil([&] { return e.save()->isVisible(); }));
    }

    void aRefusedSaveKeepsWhatWasTyped() {
        TestServices env;
        env.server.on("GET", kPath, FakeReply::json(Json::object()));
        env.server.on("PUT", kPath, FakeReply::json({{"detail", "Percent too high"}}, 422));
        Editor e(env, Layout::PlatformTab);
        QVERIFY(waitUntil([&] { return e.save()->isVisible(); }));
        // 150 reads as a number, so the editor lets it through and the server is the one to refuse
        // it.
        e.field("store_reward_percent")->setText(QStringLiteral("150"));
        e.save()->click();
        QVERIFY(waitUntil([&] { return e.message() == QStringLiteral("Error saving reward settings: Percent too high"); }));
        // The typed value and a usable Save must both survive the refusal, so that it can be
        // corrected and sent again.
        QCOMPARE(e.field("store_reward_percent")->text(), QStringLiteral("150"));
        QVERIFY(e.save()->isEnabled());
    }
};

QTEST_MAIN(LoyaltyRulesEditorTest)
#include "loyalty_rules_editor_test.moc"
