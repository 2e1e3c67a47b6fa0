// The repertory and complaints browser in both of its places, from one table: the complaint
// heading, filter and badges, the rubric search's query (form-encoded, untrimmed, only on Return
// or the arrow), a failed load or search that says so with Retry, and only the latest search's
// reply applied. Both consoles host it.

#include "features/admin/medical_admin_test_helpers.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/repertory_browser.h"
#include "features/repertorization/presentation/rubric_list.h"
#include "platform_admin_test_helpers.h"
#include "features/auth/sign_in_test_helpers.h"
#include "support/admin_fixtures.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Hosts one browser widget alone in a window and checks its complaint list and rubric search
// against scripted replies. The variant picks both the signed-in user and the widget's texts, so
// the two places share the same cases. Browser scripts the complaints before the case's own
// replies, and cases wait for the 20 complaints before they touch the search. Searches are judged
// by the raw request targets as well as by the rows shown. The last case opens the two real
// consoles instead, to see that the widget sits in both.
const QString kComplaints = QStringLiteral("/platform-admin/clinical/complaints");
const QString kRubrics = QStringLiteral("/platform-admin/clinical/rubrics");
using Variant = RepertoryBrowser::Variant;

// Builds one reply row. The id is the full text itself, so two rows with equal texts would share
// an id.
Json rubric(const char* text, const char* chapter, int remedies) {
    return {{"id", text}, {"full_text", text}, {"chapter", chapter}, {"remedy_count", remedies}};
}

struct Browser : ConsoleWindow<RepertoryBrowser> {
    // The setup holds script by reference, which is good only until this constructor returns, so
    // it has to run during construction.
    Browser(TestServices& env, Variant variant, std::function<void()> script = {})
        : ConsoleWindow(
              env, variant == Variant::PlatformTab ? AdminFixtures::platformAdmin() : AdminFixtures::storeAdmin(),
              [&env, &script] {
                  // The good reply comes first so that a case's script can replace it, as the
                  // failed load does.
                  env.server.on("GET", kComplaints, FakeReply::json(AdminFixtures::complaints()));
                  if (script) script();
              },
              [variant](ServiceRegistry& s) { return new RepertoryBrowser(s, variant); }) {}
    QListView* complaints() const { return find<QListView>(QStringLiteral("complaintList")); }
    QListView* rubrics() const { return find<QListView>(QStringLiteral("rubricList")); }
    QLineEdit* query() const { return find<QLineEdit>(QStringLiteral("rubricQuery")); }
    // The list must be visible as well as filled, so rows sitting behind a failure text do not
    // count as shown.
    bool complaintRows(int n) const { return waitUntil([&] { return complaints()->isVisible() && complaints()->model()->rowCount() == n; }); }
    bool rubricRows(int n) const { return waitUntil([&] { return rubrics()->isVisible() && rubrics()->model()->rowCount() == n; }); }
    // The cast is unchecked: the list's model has to be a CardListModel and the row must exist.
    QString complaintTag(int row) const {
        return static_cast<AdminWidgets::CardListModel*>(complaints()->model())->card(row).tag;
    }
    // Returns the targets as sent, in the order received, with the query still encoded. A decoded
    // query would hide the difference between "+" and "%20".
    QStringList targets() const {
        QStringList out;
        for (const RecordedRequest& r : env.server.requests("GET", kRubrics)) out << QString::fromUtf8(r.target);
        return out;
    }
};

}  // namespace

class RepertoryBrowserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both rows load the same 20 complaints. What differs is the heading, the hint, and the
    // "Active" tag, which the store's cards leave empty.
    void bothPlaces_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("searchHint");
        QTest::newRow("platform tab") << int(Variant::PlatformTab) << "Master Complaints Catalog (20)" << "Active"
                                      << "Search rubrics across 31 chapters...";
        QTest::newRow("store twin") << int(Variant::StoreTab) << "Master Complaints (20)" << "" << "Search rubrics across chapters...";
    }
    void bothPlaces() {
        QFETCH(int, variant);
        QFETCH(QString, heading);
        QFETCH(QString, tag);
        QFETCH(QString, searchHint);
        TestServices env;
        Browser b(env, static_cast<Variant>(variant));
        // The heading contains the count, so it is read after the complaints have arrived.
        QVERIFY(b.complaintRows(20));
        QCOMPARE(b.find<QLabel>(QStringLiteral("complaintsHeading"))->text(), heading);
        QCOMPARE(b.complaintTag(0), tag);
        QCOMPARE(b.complaints()->model()->index(0, 0).data().toString(), QStringLiteral("Fever with chills"));
        QCOMPARE(b.query()->placeholderText(), searchHint);
        QCOMPARE(b.find<QLineEdit>(QStringLiteral("complaintFilter"))->placeholderText(),
                 QStringLiteral("Filter complaints (pediatric to adult)..."));
        // The focus starts in the filter.
        QVERIFY(waitUntil([&] { return b.find<QLineEdit>(QStringLiteral("complaintFilter"))->hasFocus(); }));
        // Tab goes through the complaints to the rubric search, which Return runs.
        QCOMPARE(signin_test::tabThrough(3), (QStringList{"complaintList", "rubricQuery", "rubricSearch"}));
    }

    void theComplaintFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        QTest::newRow("any case, anywhere") << "skin" << 1;
        // "pediatric" gives no rows, which pins the search to the complaint's text and leaves its
        // category out.
        QTest::newRow("a category is not searched") << "pediatric" << 0;
        // The leading blank is part of what is sought, so a text that merely begins with "Pain"
        // would not match.
        QTest::newRow("not trimmed") << " pain" << 2;
        QTest::newRow("upper case") << "HEAD" << 1;
        QTest::newRow("no label matches only the empty filter") << "" << 20;
    }
    void theComplaintFilter() {
        QFETCH(QString, filter);
        QFETCH(int, rows);
        TestServices env;
        Browser b(env, Variant::StoreTab);
        QVERIFY(b.complaintRows(20));
        auto* field = b.find<QLineEdit>(QStringLiteral("complaintFilter"));
        // A line edit reports a change only when its text differs. Without this "x", the row with
        // the empty filter would set an empty field to empty and test nothing.
        field->setText(QStringLiteral("x"));
        field->setText(filter);
        // No wait is needed: the filter works at once on the complaints already loaded.
        QCOMPARE(b.complaints()->model()->rowCount(), rows);
        // The heading counts every complaint loaded.
        QCOMPARE(b.find<QLabel>(QStringLiteral("complaintsHeading"))->text(), QStringLiteral("Master Complaints (20)"));
        if (rows == 0) QCOMPARE(b.find<QLabel>(QStringLiteral("complaintsEmpty"))->text(), QStringLiteral("No complaints match the filter."));
    }

    void aFailedComplaintLoadSaysSoWithRetry() {
        TestServices env;
        Browser b(env, Variant::PlatformTab, [&] { env.server.on("GET", kComplaints, FakeReply::json({{"detail", "Catalogue offline"}}, 503)); });
        // The label exists while hidden, so its visibility has to be checked along with its text.
        QVERIFY(waitUntil([&] {
            auto* text = b.find<QLabel>(QStringLiteral("complaintsFailureText"));
            return text->isVisible() && text->text() == QStringLiteral("The complaints could not be loaded: Catalogue offline");
        }));
        QVERIFY(!b.find<QProgressBar>(QStringLiteral("rubricProgress"))->isVisible());
        // The good reply must be in place before Retry is pressed, or the second request would
        // fail as well.
        env.server.on("GET", kComplaints, FakeReply::json(AdminFixtures::complaints()));
        b.find<QPushButton>(QStringLiteral("complaintsFailureRetry"))->click();
        QVERIFY(b.complaintRows(20));
    }

    void theRubricSearch_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byArrow");
        QTest::addColumn<QString>("target");
        // Blanks turn into "+", and the one in front is kept: " head pain" becomes
        // "?q=+head+pain".
        QTest::newRow("platform, Return, blank encoded") << int(Variant::PlatformTab) << " head pain" << false << "?q=+head+pain";
        // "&" must become "%26"; left as it is, it would end the value of q and start another
        // parameter.
        QTest::newRow("store, arrow, trailing blank kept") << int(Variant::StoreTab) << "fear & dark " << true << "?q=fear+%26+dark+";
    }
    void theRubricSearch() {
        QFETCH(int, variant);
        QFETCH(QString, typed);
        QFETCH(bool, byArrow);
        QFETCH(QString, target);
        TestServices env;
        Browser b(env, static_cast<Variant>(variant), [&] {
            // The second row has just an id, to check what is shown for missing keys.
            env.server.on("GET", kRubrics, FakeReply::json(Json::array({rubric("HEAD - PAIN - morning", "Head", 42), {{"id", "r2"}}})));
        });
        QVERIFY(b.complaintRows(20));
        QCOMPARE(b.find<QLabel>(QStringLiteral("rubricHint"))->isVisible(), true);
        b.query()->setFocus();
        QTest::keyClicks(b.query(), typed);
        // Typing alone sends nothing.
        QTest::qWait(30);
        // A count of 0 read straight after typing would prove little. The short pause and this
        // wait give a delayed request time to turn up first.
        QVERIFY(env.waitForReplies());
        QCOMPARE(b.targets().size(), 0);
        // Return and the arrow must lead to the same single request.
        if (byArrow) b.find<QToolButton>(QStringLiteral("rubricSearch"))->click();
        else QTest::keyClick(b.query(), Qt::Key_Return);
        QVERIFY(b.rubricRows(2));
        // Comparing the whole list checks the exact text and also that nothing else was sent.
        QCOMPARE(b.targets(), QStringList{kRubrics + target});
        auto* model = static_cast<RubricListModel*>(b.rubrics()->model());
        QCOMPARE(model->rubricAt(0)->fullText, QStringLiteral("HEAD - PAIN - morning"));
        QCOMPARE(model->rubricAt(0)->chapter, QStringLiteral("Head"));
        QCOMPARE(model->rubricAt(0)->remedyCount, 42);
        // A row without its keys reads as empty texts and no remedies.
        QCOMPARE(model->rubricAt(1)->fullText, QString());
        QCOMPARE(model->rubricAt(1)->remedyCount, 0);
    }

    // Blanks alone are not sent by either route, although blanks around real words are kept in a
    // query. An empty reply then reuses the hint label to say that nothing was found.
    void blanksSendNothingAndAnEmptyReplySaysNoRubrics() {
        TestServices env;
        Browser b(env, Variant::PlatformTab, [&] { env.server.on("GET", kRubrics, FakeReply::json(Json::array())); });
        QVERIFY(b.complaintRows(20));
        b.query()->setText(QStringLiteral("   "));
        QTest::keyClick(b.query(), Qt::Key_Return);
        b.find<QToolButton>(QStringLiteral("rubricSearch"))->click();
        QTest::qWait(30);
        QVERIFY(env.waitForReplies());
        QCOMPARE(b.targets().size(), 0);
        b.query()->setText(QStringLiteral("zzz"));
        QTest::keyClick(b.query(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return b.find<QLabel>(QStringLiteral("rubricHint"))->text() == QStringLiteral("No rubrics found."); }));
    }

    // Goes through a good search, a failed one for other words, and a Retry. The retried search
    // must use the words that failed, not the earlier ones.
    void aFailedSearchSaysSoWithRetry() {
        TestServices env;
        Browser b(env, Variant::StoreTab, [&] {
            env.server.on("GET", kRubrics, FakeReply::json(Json::array({rubric("MIND - FEAR - dark", "Mind", 30)})));
        });
        QVERIFY(b.complaintRows(20));
        b.query()->setText(QStringLiteral("fear"));
        QTest::keyClick(b.query(), Qt::Key_Return);
        QVERIFY(b.rubricRows(1));
        // A failed search for other words never shows the earlier words' rubrics as its own.
        env.server.on("GET", kRubrics, FakeReply::json({{"detail", "Search is down"}}, 500));
        // The earlier result is still on screen at this point, so the failure has to take its
        // place.
        b.query()->setText(QStringLiteral("cough"));
        QTest::keyClick(b.query(), Qt::Key_Return);
        QVERIFY(waitUntil([&] {
            auto* text = b.find<QLabel>(QStringLiteral("rubricFailureText"));
            return text->isVisible() && text->text() == QStringLiteral("The search failed: Search is down");
        }));
        QVERIFY(!b.find<QProgressBar>(QStringLiteral("rubricProgress"))->isVisible());
        env.server.on("GET", kRubrics, FakeReply::json(Json::array({rubric("CHEST - COUGH - night", "Chest", 55)})));
        b.find<QPushButton>(QStringLiteral("rubricFailureRetry"))->click();
        // The first search also gave one row, so this count cannot tell old from new; the target
        // and the chapter "Chest" below do.
        QVERIFY(b.rubricRows(1));
        QCOMPARE(b.targets().last(), kRubrics + QStringLiteral("?q=cough"));
        QCOMPARE(static_cast<RubricListModel*>(b.rubrics()->model())->rubricAt(0)->chapter, QStringLiteral("Chest"));
    }

    // Sends a slow search and then a quick one, so the replies arrive in the opposite order to the
    // requests.
    void onlyTheLatestSearchApplies() {
        TestServices env;
        Browser b(env, Variant::PlatformTab, [&] {
            env.server.on("GET", kRubrics, [](const RecordedRequest& r) {
                // The reply depends on the words: "new" gets one row at once, anything else gets
                // two rows after 250 ms. The differing counts show whose reply was applied.
                if (r.query.queryItemValue(QStringLiteral("q")) == QLatin1String("new")) return FakeReply::json(Json::array({rubric("NEW", "Head", 3)}));
                FakeReply slow = FakeReply::json(Json::array({rubric("OLD - one", "Mind", 1), rubric("OLD - two", "Mind", 2)})).after(250);
                return slow;
            });
        });
        QVERIFY(b.complaintRows(20));
        b.query()->setText(QStringLiteral("old"));
        QTest::keyClick(b.query(), Qt::Key_Return);
        // The first request must have reached the server before the second is typed, or there
        // would be no older reply to ignore.
        QVERIFY(waitUntil([&] { return b.targets().size() == 1; }));
        b.query()->setText(QStringLiteral("new"));
        QTest::keyClick(b.query(), Qt::Key_Return);
        QVERIFY(b.rubricRows(1));
        // The bar stays while the older request still runs, and its late reply changes nothing.
        QVERIFY(b.find<QProgressBar>(QStringLiteral("rubricProgress"))->isVisible());
        env.waitForReplies();
        // The bar disappears once the older request has ended too, so the row count below is read
        // after its late reply had its chance to do harm.
        QVERIFY(waitUntil([&] { return !b.find<QProgressBar>(QStringLiteral("rubricProgress"))->isVisible(); }));
        QCOMPARE(b.rubrics()->model()->rowCount(), 1);
        QCOMPARE(static_cast<RubricListModel*>(b.rubrics()->model())->rubricAt(0)->fullText, QStringLiteral("NEW"));
    }

    // The two blocks keep the consoles apart: the first window and its services are gone before
    // the second pair is made.
    void bothConsolesHostIt() {
        {
            TestServices env;
            env.server.on("GET", kComplaints, FakeReply::json(AdminFixtures::complaints()));
            Console c(env);
            QVERIFY(c.loaded());
            c.showTab(PlatformAdminScreen::Repertory);
            // The heading may not exist until the tab has been opened, hence the null check.
            QVERIFY(waitUntil([&] {
                auto* h = c.find<QLabel>(QStringLiteral("complaintsHeading"));
                return h && h->text() == QStringLiteral("Master Complaints Catalog (20)");
            }));
        }
        {
            TestServices env;
            StoreConsole store(env, [&] {
                env.server.on("GET", QStringLiteral("/store/admin/medicines"), FakeReply::json(Json::array()));
                env.server.on("GET", kComplaints, FakeReply::json(AdminFixtures::complaints()));
            });
            store.screen->tabBar()->setCurrentIndex(MedicalAdminScreen::Repertory);
            QVERIFY(waitUntil([&] {
                auto* h = store.find<QLabel>(QStringLiteral("complaintsHeading"));
                return h && h->text() == QStringLiteral("Master Complaints (20)");
            }));
            // The complaints are requested once; building the console and then opening the tab
            // must not load them twice.
            QCOMPARE(env.server.count("GET", kComplaints), 1);
        }
    }
};

// Runs the slots above in declaration order under a QApplication, which the widgets need.
QTEST_MAIN(RepertoryBrowserTest)
#include "repertory_browser_test.moc"
