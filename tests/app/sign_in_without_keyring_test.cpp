// A sign-in through the whole application whatever the system keyring does: with no session bus,
// a keyring that refuses, one that never answers and one that works. The sign-in always reaches
// the home screen within a bounded time, the server sees one device id, the keyring's own words
// never reach the screen, and only a sign-in that the keyring cannot keep brings the one notice.

#include "app/app_services.h"
#include "app/root_router.h"
#include "app/velmora_app.h"
#include "core/api/api_errors.h"
#include "core/navigation/navigator.h"
#include "core/storage/token_storage.h"
#include "core/widgets/message_bar.h"
#include "features/auth/presentation/auth_provider.h"
#include "support/async_test.h"
#include "support/fake_api_server.h"
#include "support/message_bar_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

const char* const kStoreWords = "Object does not exist at path /org/freedesktop/secrets/collection/login";

// Lets a held call of the store go on.
class Gate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

enum class Keyring { noBus, refuses, silent, works };

// The desktop's keyring as the test needs it: refusing with its own words, holding every call
// until its gate opens, or keeping values.
class ScriptedKeyring final : public SecretStore {
public:
  explicit ScriptedKeyring(Keyring mode) : mode_(mode) {}
  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    co_await answer();
    co_return values->contains(key) ? std::optional<QString>(values->value(key)) : std::nullopt;
  }
  QCoro::Task<void> write(const QString& key, const QString& value) override {
    co_await answer();
    values->insert(key, value);
  }
  QCoro::Task<void> remove(const QString& key) override {
    co_await answer();
    values->remove(key);
  }

  std::shared_ptr<QHash<QString, QString>> values = std::make_shared<QHash<QString, QString>>();
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  // Every call the store was asked, answered or not.
  std::shared_ptr<int> calls = std::make_shared<int>(0);

private:
  QCoro::Task<void> answer() {
    ++*calls;
    if (mode_ == Keyring::refuses) throw SecretStoreError(QString::fromLatin1(kStoreWords));
    if (mode_ == Keyring::silent) {
      const std::shared_ptr<Gate> keep = gate;
      co_await qCoro(keep.get(), &Gate::opened);
    }
  }
  Keyring mode_;
};

template <typename T = QWidget>
T* find(QWidget* window, const QString& name) {
  T* found = window->findChild<T*>(name);
  if (!found) qWarning("No widget named %s", qPrintable(name));
  return found;
}

// Every text the window shows at this moment.
QStringList shownTexts(QWidget* window) {
  QStringList out;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisible()) out << label->text();
  }
  return out;
}

}  // namespace

Q_DECLARE_METATYPE(Keyring)

class SignInWithoutKeyringTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void signInReachesTheHome_data() {
    QTest::addColumn<Keyring>("keyring");
    QTest::addColumn<bool>("remembered");
    QTest::newRow("no session bus") << Keyring::noBus << false;
    QTest::newRow("keyring refuses") << Keyring::refuses << false;
    QTest::newRow("keyring never answers") << Keyring::silent << false;
    QTest::newRow("keyring works") << Keyring::works << true;
  }

  void signInReachesTheHome() {
    QFETCH(Keyring, keyring);
    QFETCH(bool, remembered);
    FakeApiServer server;
    QVERIFY(server.start());
    server.on("POST", QStringLiteral("/auth/login/request-otp"), FakeReply::json(Json{{"message", "sent"}}));
    server.on("POST", QStringLiteral("/auth/login/verify-otp"),
              FakeReply::json(Json{{"access_token", "acc"}, {"refresh_token", "ref"}, {"user_id", "p1"}, {"system_role", "patient"}}));
    server.on("GET", QStringLiteral("/auth/me"), FakeReply::json(Json{{"id", "p1"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}}));

    AppServicesOptions options;
    options.apiBaseUrl = server.baseUrl();
    options.secretStoreTimeout = std::chrono::milliseconds(300);
    std::shared_ptr<QHash<QString, QString>> kept;
    std::shared_ptr<Gate> gate;
    std::shared_ptr<int> calls;
    if (keyring == Keyring::noBus) {
      // main() took the session bus away from this process.
      options.secretStore = std::make_unique<KeychainSecretStore>(QStringLiteral("velmora-test-no-bus"));
    } else {
      auto store = std::make_unique<ScriptedKeyring>(keyring);
      kept = store->values;
      gate = store->gate;
      calls = store->calls;
      options.secretStore = std::move(store);
    }
    VelmoraApp window(createAppServices(std::move(options)));
    window.show();
    window.start();
    auto& auth = window.services().get<AuthProvider>();

    // A start-up that cannot read the keyring ends signed out, at the sign-in screen.
    QVERIFY(waitUntil([&] { return auth.status() == AuthStatus::unauthenticated; }, 3000));
    QVERIFY(waitUntil([&] { return window.findChild<QLineEdit*>(QStringLiteral("loginIdField")) != nullptr; }));
    auto* id = find<QLineEdit>(&window, QStringLiteral("loginIdField"));
    id->setFocus();
    QTest::keyClicks(id, QStringLiteral("asha@example.in"));
    auto* password = find<QLineEdit>(&window, QStringLiteral("loginPasswordField"));
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("secret"));
    find<QAbstractButton>(&window, QStringLiteral("loginMainButton"))->click();
    QVERIFY(waitUntil([&] {
      auto* code = window.findChild<QLineEdit*>(QStringLiteral("loginOtpField"));
      return code && code->isVisible();
    }, 3000));
    auto* code = find<QLineEdit>(&window, QStringLiteral("loginOtpField"));
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("123456"));
    find<QAbstractButton>(&window, QStringLiteral("loginMainButton"))->click();
    QVERIFY(waitUntil([&] { return auth.status() == AuthStatus::authenticated; }, 3000));
    // A keyring that failed or kept silent once is never asked again, so no later step of the
    // sign-in waits for it.
    if (calls && !remembered) QCOMPARE(*calls, 1);
    auto* router = qobject_cast<RootRouter*>(window.navigator().root());
    QVERIFY(waitUntil([&] {
      return router->currentScreen() && QByteArray(router->currentScreen()->metaObject()->className()) == "PremiumPatientPortal";
    }));

    // Both requests carry the one device id of this run.
    const auto request = server.requests("POST", QStringLiteral("/auth/login/request-otp"));
    const auto verify = server.requests("POST", QStringLiteral("/auth/login/verify-otp"));
    QCOMPARE(request.size(), 1);
    QCOMPARE(verify.size(), 1);
    const std::string deviceId = request.front().json().value("device_id", std::string());
    QVERIFY(!deviceId.empty());
    QCOMPARE(verify.front().json().value("device_id", std::string()), deviceId);
    // Later requests use the token, wherever it is kept.
    QVERIFY(waitUntil([&] { return server.count("GET", QStringLiteral("/auth/me")) >= 1; }));
    QCOMPARE(server.requests("GET", QStringLiteral("/auth/me")).front().header("authorization"), QByteArray("Bearer acc"));

    QCOMPARE(auth.remembersSignIn(), remembered);
    if (remembered) {
      QCOMPARE(kept->value(TokenStorage::kAccessTokenKey), QStringLiteral("acc"));
      QCOMPARE(kept->value(TokenStorage::kDeviceIdKey).toStdString(), deviceId);
      QTest::qWait(50);
      QVERIFY(waitForPosted());
      QVERIFY(messageBarText(&window) != QString::fromLatin1(RootRouter::kNotRememberedText));
    } else {
      if (kept) QVERIFY(kept->isEmpty());
      QVERIFY(waitUntil([&] { return messageBarText(&window) == QString::fromLatin1(RootRouter::kNotRememberedText); }));
      QCOMPARE(MessageBar::current(&window)->kind(), MessageKind::normal);
      for (const QString& text : shownTexts(&window)) {
        QVERIFY2(!text.contains(QStringLiteral("/org/freedesktop")) && !text.contains(QStringLiteral("Could not connect")),
                 qPrintable(text));
      }
    }
    // A keyring that answers at last changes nothing for this run.
    if (gate) Q_EMIT gate->opened();
    QTest::qWait(20);
    QVERIFY(waitForPosted());
    QCOMPARE(auth.status(), AuthStatus::authenticated);
  }
};

int main(int argc, char** argv) {
  // Before anything opens a bus connection: this process has no session bus to talk to.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-no-session-bus");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SignInWithoutKeyringTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "sign_in_without_keyring_test.moc"
