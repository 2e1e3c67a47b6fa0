// Sales reports: the request's period, date and detail flag, the summary in whole rupees, the
// transactions switch, failures with retry, the date picker's bounds, stale replies, and the
// PDF and spreadsheet downloads through the save dialog.

#include "features/reports/presentation/reports_screen.h"
#include "features/settings/admin_test_helpers.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using App = AdminApp<ReportsScreen>;
const QString kSales = QStringLiteral("/clinics/c1/reports/sales");

// Only the start date depends on the period: weekly begins on 2026-12-14, any other period on
// 2026-12-17. That lets a test tell from the shown range which reply reached the screen. The
// amounts agree with each other: 300 + 934.56 and 200.4 + 1034.16 both give 1234.56.
Json report(const QString& period = QStringLiteral("daily")) {
    return {{"from", json::toStd(period == QLatin1String("weekly") ? QStringLiteral("2026-12-14") : QStringLiteral("2026-12-17"))},
            {"to", "2026-12-17"},
            {"summary",
             {{"grand_total", 1234.56}, {"total_transactions", 2}, {"consultation_revenue", 300}, {"medicine_revenue", 934.56},
              {"gst_collected", 12.5}, {"discount_given", 0}, {"pending_total", 200.4}, {"paid_total", 1034.16},
              {"prescription_count", 1}, {"direct_sale_count", 1}}},
            {"transactions",
             {{{"type", "direct_sale"}, {"invoice_number", "CS-0001"}, {"total", 200.4}, {"paid", false}},
              {{"type", "prescription"}, {"invoice_number", "INV-0042"}, {"total", 1034.16}, {"patient_name", "Asha Rao"},
               {"paid", true}}}}};
}

// Reads the label as it stands, without waiting, so callers first wait until the screen has taken
// in the reply.
QString text(App& app, const QString& name) { return app.find<QLabel>(name)->text(); }

// Uses the test clock rather than the system date, converted to local time, because the local day
// can differ from the UTC day.
QString today(TestServices& env) { return env.clock->current.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// Each screen test builds its own services and app, then waits with waitUntil, since replies
// arrive through the event loop after the click or the opening that asked for them.
class ReportsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Amounts are rounded to whole rupees with halves going away from zero: 0.5 gives 1 and -10.5
    // gives -11. Numbers sent as text are read as numbers, and null counts as 0.
    void rupees_data() {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal") << QByteArray("1234.56") << "₹1235";
        QTest::newRow("half rounds up") << QByteArray("0.5") << "₹1";
        QTest::newRow("just under half") << QByteArray("2.49") << "₹2";
        QTest::newRow("text number") << QByteArray("\"99.5\"") << "₹100";
        QTest::newRow("absent") << QByteArray("null") << "₹0";
        QTest::newRow("negative") << QByteArray("-10.5") << "₹-11";
    }
    void rupees() {
        QFETCH(QByteArray, amount);
        QFETCH(QString, shown);
        // The parse result is dereferenced without a check, so each amount in the table has to be
        // valid JSON; that is why the text number carries its own quotes.
        QCOMPARE(ReportsScreen::rupees(*json::parse(amount)), shown);
    }

    void opensOnTodaysDailyReportWithTransactions() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", kSales, FakeReply::json(report())); });
        auto* list = app.find<QAbstractItemView>(QStringLiteral("transactionList"));
        // The list is shown only once the report is in, so the labels read below are already
        // filled.
        QVERIFY(waitUntil([&] { return list->isVisible(); }));
        const RecordedRequest first = env.server.requests("GET", kSales).first();
        QCOMPARE(first.query.queryItemValue("period"), QStringLiteral("daily"));
        QCOMPARE(first.query.queryItemValue("ref_date"), today(env));
        QCOMPARE(first.query.queryItemValue("detailed"), QStringLiteral("true"));
        QCOMPARE(text(app, "reportRange"), QStringLiteral("2026-12-17 — 2026-12-17"));
        QCOMPARE(text(app, "value_grand_total"), QStringLiteral("₹1235"));
        // Counts are shown plain, without the rupee sign that the amounts carry.
        QCOMPARE(text(app, "value_total_transactions"), QStringLiteral("2"));
        QCOMPARE(text(app, "value_pending_total"), QStringLiteral("₹200"));
        QCOMPARE(text(app, "breakdown_direct_sale_count"), QStringLiteral("1"));
        QCOMPARE(list->model()->rowCount(), 2);
        QVERIFY(!app.find<QLabel>(QStringLiteral("turnOnDetailed"))->isVisible());

        // Switching the detail off asks the server again instead of just hiding the list.
        app.find<QCheckBox>(QStringLiteral("detailedSwitch"))->click();
        // Both conditions are needed: the count rises when the request reaches the server, which
        // can be before the screen has dealt with the reply.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kSales) == 2 && app.find<QLabel>(QStringLiteral("turnOnDetailed"))->isVisible(); }));
        QCOMPARE(env.server.requests("GET", kSales).last().query.queryItemValue("detailed"), QStringLiteral("false"));
        // The canned reply still contains two transactions, so it is the switch, not the data,
        // that keeps the list hidden.
        QVERIFY(!list->isVisible());
    }

    void aFailureShowsTheReasonAndRetries() {
        TestServices env;
        App app(env, [&] {
            // The queued reply is used up by the first request; the retry then gets the standing
            // reply registered below it.
            env.server.enqueue("GET", kSales, FakeReply::json({{"detail", "Reports are being rebuilt"}}, 503));
            env.server.on("GET", kSales, FakeReply::json({{"from", "a"}, {"to", "b"}}));
        });
        QVERIFY(waitUntil([&] { return app.find<QWidget>(QStringLiteral("reportFailure"))->isVisible(); }));
        QCOMPARE(text(app, "reportError"), QStringLiteral("Reports are being rebuilt"));
        QCOMPARE(app.find<QPushButton>(QStringLiteral("reportRetry"))->text(), QStringLiteral("Retry"));
        app.find<QPushButton>(QStringLiteral("reportRetry"))->click();
        // A reply without a summary leaves the body empty under the header.
        QVERIFY(waitUntil([&] { return app.find<QLabel>(QStringLiteral("reportRange"))->isVisible(); }));
        // The dates are shown as the server sent them; "a" and "b" would not survive being parsed
        // as dates.
        QCOMPARE(text(app, "reportRange"), QStringLiteral("a — b"));
        QVERIFY(!app.find<QWidget>(QStringLiteral("reportContent"))->isVisible());
    }

    void onlyTheNewestReplyIsShown() {
        TestServices env;
        App app(env, [&] {
            env.server.on("GET", kSales, [](const RecordedRequest& r) {
                const QString period = r.query.queryItemValue("period");
                FakeReply reply = FakeReply::json(report(period));
                // Holds back the daily reply requested on opening, so that it arrives after the
                // weekly one although it was asked for first.
                if (period == QLatin1String("daily")) reply.delayMs = 400;
                return reply;
            });
        });
        app.find<QPushButton>(QStringLiteral("period_weekly"))->click();
        QVERIFY(waitUntil([&] { return app.find<QLabel>(QStringLiteral("reportRange"))->isVisible(); }));
        // Lets the late daily reply arrive before the check. Without this wait the test could end
        // before the old reply had a chance to overwrite the new one.
        QVERIFY(env.waitForReplies());
        // A daily report would start on 2026-12-17, so the 14th proves that the weekly reply is
        // still shown.
        QCOMPARE(text(app, "reportRange"), QStringLiteral("2026-12-14 — 2026-12-17"));
        QCOMPARE(app.screen->period(), QStringLiteral("weekly"));
    }

    void thePickerOffersJanuary2024UntilTomorrow() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", kSales, FakeReply::json(report())); });
        auto* pick = app.find<QPushButton>(QStringLiteral("pickDate"));
        QVERIFY(waitUntil([&] { return pick->isVisible(); }));
        pick->click();
        QDialog* dialog = nullptr;
        // The dialog is looked up again on each pass because it may not exist yet right after the
        // click; findChild returns null until it does.
        QVERIFY(waitUntil([&] { return (dialog = app.window->findChild<QDialog*>(QStringLiteral("reportDatePicker"))) && dialog->isVisible(); }));
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        const QDate local = env.clock->current.toLocalTime().date();
        QCOMPARE(calendar->minimumDate(), QDate(2024, 1, 1));
        // The upper bound follows the test clock's local date, so it moves with the clock instead
        // of being fixed like the lower one.
        QCOMPARE(calendar->maximumDate(), local.addDays(1));
        calendar->setSelectedDate(QDate(2023, 6, 1));  // clamped to the first day offered
        QCOMPARE(calendar->selectedDate(), QDate(2024, 1, 1));
        calendar->setSelectedDate(QDate(2025, 3, 9));
        dialog->findChild<QPushButton*>(QStringLiteral("pickDateOk"))->click();
        // The first request came from opening the screen; the second is sent once the chosen day
        // is confirmed.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kSales) == 2; }));
        QCOMPARE(env.server.requests("GET", kSales).last().query.queryItemValue("ref_date"), QStringLiteral("2025-03-09"));
    }

    // The steps build on each other: the chosen period, the files in the folder and the list of
    // save requests carry over, so the counts below depend on this order.
    void downloads() {
        TestServices env;
        QTemporaryDir dir;
        App app(env, [&] {
            env.server.on("GET", kSales, FakeReply::json(report()));
            env.server.on("GET", kSales + QStringLiteral("/xlsx"), FakeReply::raw(200, "PK-sheet", "application/octet-stream"));
            env.server.on("GET", kSales + QStringLiteral("/pdf"), FakeReply::raw(200, "%PDF-1.4 report", "application/pdf"));
        });
        QVERIFY(waitUntil([&] { return app.find<QLabel>(QStringLiteral("reportRange"))->isVisible(); }));
        app.find<QPushButton>(QStringLiteral("period_weekly"))->click();
        // Stands for the path the user picks in the save dialog, and must be set before the click
        // that leads to it.
        env.files->savePath = dir.filePath(QStringLiteral("weekly.xlsx"));
        app.find<QToolButton>(QStringLiteral("downloadExcel"))->click();
        // Checked without waiting: the message has to appear during the click itself, before the
        // reply arrives.
        QCOMPARE(app.message(), QStringLiteral("Generating xlsx..."));
        QVERIFY(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("weekly.xlsx"))); }));
        const RecordedRequest sheet = env.server.requests("GET", kSales + QStringLiteral("/xlsx")).first();
        // The download carries the period and date now selected but no detail flag. Only the
        // period was changed, so the date is still today.
        QCOMPARE(sheet.target, QByteArray("/clinics/c1/reports/sales/xlsx?period=weekly&ref_date=") + today(env).toLatin1());
        QCOMPARE(env.files->saveRequests.last().title, QStringLiteral("Save File"));
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("SalesReport_weekly.xlsx"));
        QFile saved(dir.filePath(QStringLiteral("weekly.xlsx")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("PK-sheet"));

        // A cancelled save dialog writes nothing.
        env.files->savePath.reset();
        app.find<QPushButton>(QStringLiteral("period_monthly"))->click();
        app.find<QToolButton>(QStringLiteral("downloadPdf"))->click();
        // The request for a path is recorded even when it is cancelled, which makes it a usable
        // sign that the download got that far.
        QVERIFY(waitUntil([&] { return env.files->saveRequests.size() == 2; }));
        QCOMPARE(env.files->saveRequests.last().title, QStringLiteral("Save PDF Document"));
        QCOMPARE(env.files->saveRequests.last().suggestedName, QStringLiteral("SalesReport_monthly.pdf"));
        // The one file is weekly.xlsx from the first download.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        // ... and says nothing: the "Generating" message goes.
        QVERIFY(waitUntil([&] { return app.message().isEmpty(); }));

        // A file that cannot be written says why.
        env.files->savePath = dir.filePath(QStringLiteral("missing/monthly.pdf"));
        // The folder "missing" was never created, so opening the file fails after the path has
        // been chosen; the dialog was therefore asked a third time.
        app.find<QToolButton>(QStringLiteral("downloadPdf"))->click();
        QVERIFY(waitUntil([&] { return app.message().startsWith(QLatin1String("Error: Exception: Could not save the file: ")); }));
        QCOMPARE(env.files->saveRequests.size(), 3);

        // Replaces the earlier PDF reply, so the next download fails at the server instead of on
        // disk.
        env.server.on("GET", kSales + QStringLiteral("/pdf"), FakeReply::json({{"detail", "x"}}, 500));
        app.find<QToolButton>(QStringLiteral("downloadPdf"))->click();
        // The previous message also begins with "Error: ", so the status 500 is what shows that
        // this is the new failure.
        QVERIFY(waitUntil([&] { return app.message().startsWith(QLatin1String("Error: ")) && app.message().contains(QLatin1String("500")); }));
        // Still three: the report is fetched before a path is asked for, so a failed download
        // opens no save dialog.
        QCOMPARE(env.files->saveRequests.size(), 3);
    }
};

QTEST_MAIN(ReportsScreenTest)
#include "reports_screen_test.moc"
