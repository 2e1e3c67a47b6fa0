#include "core/app/list_load_state.h"

#include <QTest>

// The list-state rules as a table: each row runs a story of loads (a key and how it ends) and
// writes, then reads what the screen may show.
class ListLoadStateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void stories_data();
  void stories();
  void aStaleReplyChangesNothing();
  void resetDropsWhatIsInFlight();
};

// One step: "ok:K" (a load of key K succeeds, with rows), "empty:K" (succeeds with no rows),
// "fail:K" (a load of key K fails) or "write" (a write whose effect the rows cannot show).
void ListLoadStateTest::stories_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("lastFailure");  // "keep", "drop" or "" when the last step is no failure
  QTest::addColumn<int>("view");
  QTest::addColumn<bool>("keptRows");

  using V = ListLoadState::View;
  QTest::newRow("first load fails") << QStringList{"fail:today"} << "drop" << int(V::Failure) << false;
  QTest::newRow("first load succeeds") << QStringList{"ok:today"} << "" << int(V::Rows) << false;
  QTest::newRow("first load finds nothing") << QStringList{"empty:today"} << "" << int(V::Empty) << false;
  QTest::newRow("reload of the same view fails") << QStringList{"ok:today", "fail:today"} << "keep" << int(V::Rows) << true;
  QTest::newRow("two failed reloads still keep") << QStringList{"ok:today", "fail:today", "fail:today"} << "keep" << int(V::Rows) << true;
  QTest::newRow("another view fails") << QStringList{"ok:today", "fail:week"} << "drop" << int(V::Failure) << false;
  QTest::newRow("back to the first view after a drop") << QStringList{"ok:today", "fail:week", "fail:today"} << "drop"
                                                       << int(V::Failure) << false;
  QTest::newRow("success after a failure") << QStringList{"fail:today", "ok:today"} << "" << int(V::Rows) << false;
  QTest::newRow("failed reload of an empty list") << QStringList{"empty:today", "fail:today"} << "keep" << int(V::Failure) << false;
  QTest::newRow("reload after a write fails") << QStringList{"ok:today", "write", "fail:today"} << "drop" << int(V::Failure)
                                              << false;
  QTest::newRow("write, then a good reload, then a failure") << QStringList{"ok:today", "write", "ok:today", "fail:today"}
                                                             << "keep" << int(V::Rows) << true;
}

void ListLoadStateTest::stories() {
  QFETCH(QStringList, steps);
  QFETCH(QString, lastFailure);
  QFETCH(int, view);
  QFETCH(bool, keptRows);

  ListLoadState state;
  bool hasRows = false;
  QString failure;
  for (const QString& step : steps) {
    failure.clear();
    if (step == QLatin1String("write")) {
      state.invalidate();
      continue;
    }
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    const QString key = step.section(QLatin1Char(':'), 1);
    const quint64 ticket = state.begin(key);
    QVERIFY(state.isLoading());
    QCOMPARE(int(state.view(hasRows)), int(ListLoadState::View::Loading));
    if (kind == QLatin1String("fail")) {
      const auto answer = state.failed(ticket, QStringLiteral("Could not load: down"));
      failure = answer == ListLoadState::Failure::KeepRows ? QStringLiteral("keep") : QStringLiteral("drop");
      if (answer == ListLoadState::Failure::DropRows) hasRows = false;
    } else {
      hasRows = kind == QLatin1String("ok");
      state.succeeded(ticket);
    }
    QVERIFY(!state.isLoading());
  }
  QCOMPARE(failure, lastFailure);
  QCOMPARE(int(state.view(hasRows)), view);
  QCOMPARE(state.showsKeptRows() && hasRows, keptRows);
  QCOMPARE(state.error().has_value(), !lastFailure.isEmpty());
}

void ListLoadStateTest::aStaleReplyChangesNothing() {
  ListLoadState state;
  const quint64 first = state.begin(QStringLiteral("today"));
  const quint64 second = state.begin(QStringLiteral("week"));
  QVERIFY(!state.isLatest(first));
  // The earlier reply arrives last: it neither ends the wait nor takes the key.
  state.succeeded(first);
  QVERIFY(state.isLoading());
  QVERIFY(!state.holds(QStringLiteral("today")));
  QCOMPARE(state.failed(first, QStringLiteral("late")), ListLoadState::Failure::KeepRows);
  QVERIFY(!state.error());
  state.succeeded(second);
  QVERIFY(state.holds(QStringLiteral("week")));
  QVERIFY(!state.isLoading());
}

void ListLoadStateTest::resetDropsWhatIsInFlight() {
  ListLoadState state(true);
  QCOMPARE(int(state.view(false)), int(ListLoadState::View::Loading));
  const quint64 ticket = state.begin(QStringLiteral("c1"));
  state.succeeded(ticket);
  const quint64 inFlight = state.begin(QStringLiteral("c1"));
  state.reset();
  QVERIFY(!state.isLatest(inFlight));
  QVERIFY(!state.isLoading());
  QVERIFY(!state.holds(QStringLiteral("c1")));
  // After a reset even the same key is a first load again: a failure drops.
  const quint64 next = state.begin(QStringLiteral("c1"));
  QCOMPARE(state.failed(next, QStringLiteral("down")), ListLoadState::Failure::DropRows);
}

QTEST_GUILESS_MAIN(ListLoadStateTest)
#include "list_load_state_test.moc"
