/*
 * Turns each request the fake server receives into an answer from the registered routes, and holds
 * the accounts, sessions and clinics those routes work on. Feature files register their installers
 * while the program starts; the constructor seeds the fixtures, hooks a catch-all handler for five
 * HTTP methods, then runs the installers. From there a request goes through dispatch, which picks
 * one template, and through the checks that onSignedIn and onClinic wrap around the feature's own
 * function. A session is a pair of random tokens that lead to an account id, so the account is
 * looked up afresh on each signed-in request.
 */
#include "local_platform.h"

#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

struct Installers {
    std::vector<std::pair<const char*, PlatformRoutes::Installer>> list;
};

// A static inside a function is built on first use. PlatformRoutes objects register during static
// initialization, whose order across source files is not fixed, so a plain global list might not
// exist yet when the first one arrives.
Installers& installers() {
    static Installers all;
    return all;
}

const QByteArray kMethods[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};

// The path of the raw request target, split into percent-decoded segments, so an id with an
// encoded "/" stays one segment.
QStringList pathSegments(const QByteArray& target) {
    // The path is split before it is decoded: "/a%2Fb/c" gives "a/b" and "c". Empty pieces are
    // dropped, so doubled or trailing slashes do not change which route matches.
    QByteArray path = target;
    const qsizetype question = path.indexOf('?');
    if (question >= 0) path.truncate(question);
    QStringList segments;
    for (const QByteArray& raw : path.split('/')) {
        if (!raw.isEmpty()) segments.append(QUrl::fromPercentEncoding(raw));
    }
    return segments;
}

QStringList templateSegments(const QString& pathTemplate) {
    return pathTemplate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isPlaceholder(const QString& segment) {
    // A bare "{}" has no name to store a value under, so it counts as fixed text.
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

QString randomToken(const char* prefix) {
    // Six 32-bit words are 24 bytes, which Base64 turns into 32 characters after the prefix.
    std::array<quint32, 6> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(prefix) +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

PlatformRoutes::PlatformRoutes(const char* feature, Installer install) {
    // The name is kept as a pointer and read again when a platform sorts the list, so it has to
    // outlive that, as a string literal does.
    installers().list.emplace_back(feature, install);
}

Json LocalPlatform::Call::body() const {
    const Json parsed = request.json();
    return parsed.is_object() ? parsed : Json::object();
}

QString LocalPlatform::Call::query(const QString& name) const {
    // Full decoding hands the route plain text, with percent escapes already resolved.
    return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

LocalPlatform::LocalPlatform(FakeApiServer& server) : server_(server) {
    for (const fixtures::Account& fixture : fixtures::accounts()) {
        accounts_.push_back({fixture.title, fixture.portal, fixtures::password(), fixture.user});
    }
    clinics_.push_back(fixtures::sunriseClinic());

    for (const QByteArray& method : kMethods) {
        // The handler captures `this`, so the platform must live until the server has answered its
        // last request. onAnswered is tested per request, which lets the program set it after
        // construction.
        server_.on(method, QStringLiteral("/*"), [this](const RecordedRequest& request) {
            FakeReply reply = dispatch(request);
            if (onAnswered) onAnswered(request, reply.status);
            return reply;
        });
    }
    // Features in a fixed order, whatever order the linker gave their files.
    auto list = installers().list;
    // A copy is sorted, which leaves the shared registry as it is. The order matters because the
    // earlier of two equally specific routes answers.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return qstrcmp(a.first, b.first) < 0; });
    for (const auto& [feature, install] : list) install(*this);
}

void LocalPlatform::on(const QByteArray& method, const QString& pathTemplate, Route route) {
    TemplateRoute entry{method.toUpper(), templateSegments(pathTemplate), 0, std::move(route)};
    // Two features that answer the same request would hide one another: the first one answers.
    for (const TemplateRoute& known : routes_) {
        if (known.method == entry.method && known.segments == entry.segments)
            qWarning("The local platform answers %s %s twice; the first route wins.", entry.method.constData(), qPrintable(pathTemplate));
    }
    // The count ranks templates in dispatch: "/clinics/{clinicId}/patients" has two fixed
    // segments.
    entry.fixed = int(std::count_if(entry.segments.begin(), entry.segments.end(),
                                    [](const QString& s) { return !isPlaceholder(s); }));
    routes_.push_back(std::move(entry));
}

void LocalPlatform::onSignedIn(const QByteArray& method, const QString& pathTemplate, Route route) {
    on(method, pathTemplate, [this, route = std::move(route)](Call& call) {
        // The account is set before the route runs, so a route registered here can use
        // call.account without a null check.
        call.account = signedInAccount(call.request);
        if (!call.account) return error(401, QStringLiteral("Not authenticated"));
        return route(call);
    });
}

void LocalPlatform::onClinic(const QByteArray& method, const QString& pathTemplate, Route route) {
    onSignedIn(method, pathTemplate, [this, route = std::move(route)](Call& call) {
        // The template has to name its segment exactly "clinicId"; under another name the lookup
        // gets an empty id. An unknown clinic is told apart (404) from one where the account has
        // no role (403).
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        if (!findClinic(clinicId)) return error(404, QStringLiteral("Clinic not found"));
        if (!hasClinicRole(*call.account, clinicId))
            return error(403, QStringLiteral("You have no role in this clinic"));
        return route(call);
    });
}

FakeReply LocalPlatform::dispatch(const RecordedRequest& request) {
    const QStringList segments = pathSegments(request.target);
    const TemplateRoute* best = nullptr;
    for (const TemplateRoute& route : routes_) {
        if (route.method != request.method.toUpper() || route.segments.size() != segments.size()) continue;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            matches = isPlaceholder(route.segments.at(i)) || route.segments.at(i) == segments.at(i);
        }
        // For "/clinics/mine" a template with both segments fixed (2) beats "/clinics/{clinicId}"
        // (1). The strict comparison keeps the route registered first on a tie.
        if (matches && (!best || route.fixed > best->fixed)) best = &route;
    }
    if (!best) {
        return error(404, QStringLiteral("The local platform has no fixture for %1 %2")
                              .arg(QString::fromLatin1(request.method), request.path));
    }
    Call call{request, {}, nullptr};
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& part = best->segments.at(i);
        // Cuts the braces off: "{clinicId}" has 10 characters, and the 8 from position 1 are the
        // name.
        if (isPlaceholder(part)) call.params.insert(part.mid(1, part.size() - 2), segments.at(i));
    }
    return best->route(call);
}

LocalPlatform::Account* LocalPlatform::findByLoginId(const QString& loginId) {
    const QString id = loginId.trimmed();
    // Without this, an account whose phone number or staff id is empty would match an empty login
    // id.
    if (id.isEmpty()) return nullptr;
    for (Account& account : accounts_) {
        if (account.email().compare(id, Qt::CaseInsensitive) == 0 || json::str(account.user, "phone_number") == id ||
            json::str(account.user, "staff_id").compare(id, Qt::CaseInsensitive) == 0) {
            return &account;
        }
    }
    return nullptr;
}

LocalPlatform::Account* LocalPlatform::findById(const QString& id) {
    for (Account& account : accounts_) {
        if (account.id() == id) return &account;
    }
    return nullptr;
}

bool LocalPlatform::emailTaken(const QString& email) const {
    const QString wanted = email.trimmed();
    // An empty address never counts as taken, so several accounts may go without one.
    return !wanted.isEmpty() && std::any_of(accounts_.begin(), accounts_.end(), [&](const Account& a) {
        return a.email().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

bool LocalPlatform::phoneTaken(const QString& phone) const {
    const QString wanted = phone.trimmed();
    return !wanted.isEmpty() && std::any_of(accounts_.begin(), accounts_.end(), [&](const Account& a) {
        return json::str(a.user, "phone_number") == wanted;
    });
}

LocalPlatform::Account& LocalPlatform::addAccount(Account account) {
    // Replaces whatever id the caller put in the record, so it has to happen before the account is
    // stored or a session is opened for it.
    account.user["id"] = json::toStd(nextId(QStringLiteral("u")));
    accounts_.push_back(std::move(account));
    return accounts_.back();
}

LocalPlatform::Tokens LocalPlatform::openSession(const Account& account) {
    Tokens tokens{randomToken("local-access-"), randomToken("local-refresh-")};
    accessTokens_.insert(tokens.access, account.id());
    refreshTokens_.insert(tokens.refresh, account.id());
    return tokens;
}

LocalPlatform::Tokens LocalPlatform::refreshSession(const QString& refreshToken) {
    // take() removes the token while reading it, so a second use finds an empty account id and
    // gets empty tokens back.
    const QString accountId = refreshTokens_.take(refreshToken);
    const Account* account = accountId.isEmpty() ? nullptr : findById(accountId);
    if (!account) return {};
    return openSession(*account);
}

void LocalPlatform::endSessions(const QString& accountId) {
    // Both maps are cleared, since a remaining refresh token could open a new session.
    accessTokens_.removeIf([&](const auto& entry) { return entry.value() == accountId; });
    refreshTokens_.removeIf([&](const auto& entry) { return entry.value() == accountId; });
}

LocalPlatform::Account* LocalPlatform::signedInAccount(const RecordedRequest& request) {
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer ")) return nullptr;
    // The 7 skips "Bearer " with its space. An unknown token gives an empty id, which ends as not
    // signed in.
    const QString accountId = accessTokens_.value(QString::fromLatin1(header.mid(7).trimmed()));
    return accountId.isEmpty() ? nullptr : findById(accountId);
}

Json* LocalPlatform::findClinic(const QString& clinicId) {
    for (Json& clinic : clinics_) {
        if (json::str(clinic, "id") == clinicId) return &clinic;
    }
    return nullptr;
}

bool LocalPlatform::hasClinicRole(const Account& account, const QString& clinicId) {
    // A role that is missing or only spaces counts as none.
    return !json::str(json::mapAt(account.user, "clinic_roles"), json::toStd(clinicId)).trimmed().isEmpty();
}

// One counter serves every prefix, so a number is not reused: "u100" may be followed by "x101".
QString LocalPlatform::nextId(const QString& prefix) { return prefix + QString::number(nextId_++); }

FakeReply LocalPlatform::error(int status, const QString& detail) {
    return FakeReply::json({{"detail", json::toStd(detail)}}, status);
}
