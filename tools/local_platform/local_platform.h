#pragma once

// The local platform: the fixture world (tests/support/fixtures.h) served as a small stand-in for
// the platform's API over the loopback fake server, so the application can be signed into and
// clicked through without the real server. It keeps the shared world (accounts, sessions,
// clinics); each feature adds the requests of its screens in its own routes_<feature>.cpp with
// VELMORA_PLATFORM_ROUTES.

#include "support/fake_api_server.h"
#include "support/fixtures.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <optional>
#include <vector>

class LocalPlatform {
public:
    struct Account {
        QString title;  // what the account is for; empty for accounts made by a registration
        QString portal;
        QString password;
        Json user;  // as "/auth/me" returns it

        QString id() const { return json::str(user, "id"); }
        QString email() const { return json::str(user, "email"); }
    };

    // One request being answered: the path's named parts and, for routes that need a session,
    // the signed-in account.
    struct Call {
        const RecordedRequest& request;
        QHash<QString, QString> params;
        Account* account = nullptr;

        QString param(const QString& name) const { return params.value(name); }
        Json body() const;  // the JSON body; an empty map when it is not a JSON map
        QString query(const QString& name) const;
    };
    using Route = std::function<FakeReply(Call&)>;

    // Installs the routes of every feature on the server; it may already be listening.
    explicit LocalPlatform(FakeApiServer& server);
    LocalPlatform(const LocalPlatform&) = delete;
    LocalPlatform& operator=(const LocalPlatform&) = delete;

    // Routes by path template: "{name}" stands for one path segment, read with Call::param.
    // A template with more fixed segments wins over one with fewer.
    void on(const QByteArray& method, const QString& pathTemplate, Route route);
    // Answered 401 unless the request carries an access token of this platform.
    void onSignedIn(const QByteArray& method, const QString& pathTemplate, Route route);
    // For "/clinics/{clinicId}/…": also answered 403 unless the account has a role in that clinic.
    void onClinic(const QByteArray& method, const QString& pathTemplate, Route route);

    // Accounts. Login ids are the e-mail address (any case), the mobile number or the staff id.
    std::deque<Account>& accounts() { return accounts_; }
    Account* findByLoginId(const QString& loginId);
    Account* findById(const QString& id);
    bool emailTaken(const QString& email) const;
    bool phoneTaken(const QString& phone) const;
    Account& addAccount(Account account);  // gives it a fresh id

    // Sessions: token pairs tied to the account that signed in.
    struct Tokens {
        QString access;
        QString refresh;
    };
    Tokens openSession(const Account& account);
    // A new pair for a known refresh token (which is used up), or empty tokens.
    Tokens refreshSession(const QString& refreshToken);
    void endSessions(const QString& accountId);
    Account* signedInAccount(const RecordedRequest& request);

    // Clinics, in the order they were made.
    std::deque<Json>& clinics() { return clinics_; }
    Json* findClinic(const QString& clinicId);
    static bool hasClinicRole(const Account& account, const QString& clinicId);

    QString nextId(const QString& prefix);

    // State that the routes of more than one feature share (a checkout's prescription that the
    // dispensary then bills): one T per platform, made on first use, whichever feature asks first.
    template <typename T>
    std::shared_ptr<T> shared() {
        std::shared_ptr<void>& slot = shared_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return std::static_pointer_cast<T>(slot);
    }

    static FakeReply error(int status, const QString& detail);

    // Called with every answered request (method, path, status), for the program's log.
    std::function<void(const RecordedRequest&, int status)> onAnswered;

private:
    struct TemplateRoute {
        QByteArray method;
        QStringList segments;
        int fixed = 0;
        Route route;
    };
    FakeReply dispatch(const RecordedRequest& request);

    FakeApiServer& server_;
    std::vector<TemplateRoute> routes_;
    std::deque<Account> accounts_;  // a deque, so an Account& stays valid when others are added
    std::deque<Json> clinics_;
    QHash<QString, QString> accessTokens_;   // token -> account id
    QHash<QString, QString> refreshTokens_;  // token -> account id
    int nextId_ = 100;
    std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
};

// A feature's routes: a function that registers them on the platform, run once per platform.
struct PlatformRoutes {
    using Installer = void (*)(LocalPlatform&);
    PlatformRoutes(const char* feature, Installer install);
};

#define VELMORA_PLATFORM_CAT2(a, b) a##b
#define VELMORA_PLATFORM_CAT(a, b) VELMORA_PLATFORM_CAT2(a, b)
#define VELMORA_PLATFORM_ROUTES(feature, installer) \
    static const PlatformRoutes VELMORA_PLATFORM_CAT(platformRoutes_, __LINE__)(feature, installer)
