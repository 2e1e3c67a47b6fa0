// The platform console: applications sent by the registration wizards (with their documents),
// decisions that make accounts, the directory, clinics with their patients, the support desk over
// every clinic's tickets, the statistics and promotions. Only a platform administrator (or a user
// flagged superadmin) is served.

#include "local_platform.h"
#include "support/repertory_fixtures.h"
#include "support/admin_fixtures.h"
#include "support_desk.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>

#include <memory>

namespace {

// One registration and its decision. The row is sent to the console as it stands, so the password
// and stream are kept beside it rather than in it. The status starts as pending and may pass
// through on_hold; approved and rejected are final.
struct Application {
    Json row;                            // as the verifications list shows it
    QString password;
    QString stream;
    // A document's position in this list is the number in its download path, so entries must not
    // be reordered or removed.
    QList<QPair<Json, QByteArray>> documents;  // entry and bytes
    QString status = QStringLiteral("pending");
};

// The console's in-memory state, seeded from the fixtures and held by the routes through a shared
// pointer, so changes last as long as those routes do. Clinic tickets are not here but in the
// SupportDesk.
struct AdminWorld {
    std::vector<Application> applications;
    Json accounts = AdminFixtures::accounts();
    Json tickets = AdminFixtures::tickets();
    QHash<QString, Json> details;  // clinic id -> details
    int banners = 0;
};

// Two independent ways in: the role platform_admin or the superadmin flag. A null account gives
// false, so callers need no null check before asking.
bool isPlatformAdmin(const LocalPlatform::Account* account) {
    return account && (json::str(account->user, "system_role") == QLatin1String("platform_admin") ||
                       json::isTrue(account->user, "is_superadmin"));
}

// A form-encoded query value: "+" is a blank, then percent-decoding.
QString formValue(const LocalPlatform::Call& call, const QString& name) {
    const QByteArray target = call.request.target;
    const qsizetype q = target.indexOf('?');
    if (q < 0) return {};
    // The first item with a matching name wins, and a name without "=" gives an empty value. In
    // "?status=on_hold&comment=Call+back%21" the comment reads as "Call back!".
    for (QByteArray item : target.mid(q + 1).split('&')) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) != name) continue;
        QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        // Must come before the percent-decoding: "a%2Bb+c" then becomes "a+b c", whereas the other
        // order would turn the encoded plus into a blank as well.
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return {};
}

// The pointer goes into the vector and may dangle once another application is added, so use it
// within one request and do not keep it. An unknown id gives null.
Application* findApplication(AdminWorld& world, const QString& id) {
    for (Application& a : world.applications)
        if (json::str(a.row, "id") == id) return &a;
    return nullptr;
}

// Returns the row itself, not a copy, so that routes can edit it in place. Do not hold the pointer
// while the list grows. The key is a parameter because accounts are looked up by user_id as well
// as by application_id.
Json* findIn(Json& list, const char* key, const QString& id) {
    for (Json& row : list)
        if (json::text(json::at(row, key)) == id) return &row;
    return nullptr;
}

QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// Builds the state first, then registers the routes that capture it. The world and the desk are
// captured as shared pointers and so stay alive with the handlers, but the platform is captured by
// reference and must outlive them.
void installAdminRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<AdminWorld>();
    auto desk = platform.shared<SupportDesk>();
    // The seeded applications take the same form as submitted ones, but without a password or
    // stream; the approval below supplies defaults for both.
    for (const Json& app : AdminFixtures::applications()) {
        Application a;
        a.row = app;
        const QString id = json::str(app, "id");
        for (const Json& doc : AdminFixtures::documents(id)) a.documents.append({doc, AdminFixtures::documentBytes()});
        world->applications.push_back(std::move(a));
    }
    world->details.insert(QStringLiteral("c1"), AdminFixtures::clinicDetails(QStringLiteral("c1")));
    world->details.insert(QStringLiteral("c2"), AdminFixtures::clinicDetails(QStringLiteral("c2")));

    // Every console route answers 403 to anyone but a platform administrator.
    const auto admin = [&platform](const QByteArray& method, const QString& path, LocalPlatform::Route route) {
        // The check runs ahead of the wrapped route, so routes registered this way need no role
        // check of their own. Routes open to another role as well register directly and do their
        // own.
        platform.onSignedIn(method, path, [route](LocalPlatform::Call& call) {
            if (!isPlatformAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Platform administrators only"));
            return route(call);
        });
    };

    // The registration wizards (doctor, practice, student) send their applications here, signed out.
    platform.on("POST", QStringLiteral("/onboarding/clinic-registration"), [&platform, world](LocalPlatform::Call& call) {
        // Splits the multipart form: text parts are keyed by name, where a repeated name keeps the
        // last value, and file parts keep the order in which they came.
        QHash<QByteArray, QString> fields;
        QList<MultipartPart> files;
        for (const MultipartPart& part : call.request.parts) {
            if (part.isFile) files.append(part);
            else fields.insert(part.name, QString::fromUtf8(part.data));
        }
        // Trimmed and lower-cased once here, so the duplicate check, the stored row and the later
        // account share one spelling.
        const QString email = fields.value("email").trimmed().toLower();
        if (email.isEmpty() || fields.value("full_name").trimmed().isEmpty())
            return LocalPlatform::error(422, QStringLiteral("Name and e-mail address are required"));
        if (platform.emailTaken(email)) return LocalPlatform::error(400, QStringLiteral("Email already registered"));
        const bool student = fields.value("is_student") == QLatin1String("true");
        Application a;
        const QString id = platform.nextId(QStringLiteral("app"));
        QString clinicName = fields.value("clinic_name").trimmed();
        if (clinicName.isEmpty()) clinicName = student ? QStringLiteral("Student Application") : fields.value("full_name").trimmed();
        a.row = {{"id", json::toStd(id)},
                 {"clinic_name", json::toStd(clinicName)},
                 {"owner_name", json::toStd(fields.value("full_name").trimmed())},
                 {"email", json::toStd(email)},
                 {"phone", json::toStd(fields.value("phone_number").trimmed())},
                 {"is_student", student},
                 {"college_details", json::toStd(fields.value("college_details"))},
                 {"current_semester", json::toStd(fields.value("current_semester"))},
                 {"qualification", json::toStd(fields.value("qualification"))}};
        // Kept out of the row, which the verifications list returns in full, and not trimmed,
        // since blanks can be part of a password.
        a.password = fields.value("password");
        a.stream = fields.value("doctor_stream");
        int n = 0;
        for (const MultipartPart& file : files) {
            const QString name = QString::fromUtf8(file.fileName);
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // The counter follows the order of appending, so the first file's path ends in
            // "/files/0" and matches documents.at(0) in the download route.
            const std::string path = "/platform-admin/verifications/" + json::toStd(id) + "/files/" + std::to_string(n++);
            // The form field's name becomes the label, so "degree_certificate" reads "degree
            // certificate". The extension keeps its dot and starts at the last one:
            // "scan.final.pdf" gives ".pdf", and a name without a dot gives an empty text.
            a.documents.append({Json{{"name", json::toStd(QString::fromUtf8(file.name).replace(QLatin1Char('_'), QLatin1Char(' ')))},
                                     {"download_path", path},
                                     {"extension", json::toStd(dot >= 0 ? name.mid(dot) : QString())}},
                                file.data});
        }
        world->applications.push_back(std::move(a));
        return FakeReply::json({{"id", json::toStd(id)}, {"message", "Application received. We will e-mail you once it is verified."}}, 201);
    });

    admin("GET", QStringLiteral("/platform-admin/verifications"), [world](LocalPlatform::Call&) {
        Json list = Json::array();
        // Decided applications leave this list but remain in the vector, so their documents can
        // still be fetched by id.
        for (const Application& a : world->applications)
            if (a.status == QLatin1String("pending") || a.status == QLatin1String("on_hold")) list.push_back(a.row);
        return FakeReply::json(list);
    });
    admin("GET", QStringLiteral("/platform-admin/verifications/{id}/documents"), [world](LocalPlatform::Call& call) {
        Application* a = findApplication(*world, call.param(QStringLiteral("id")));
        if (!a) return LocalPlatform::error(404, QStringLiteral("Application not found"));
        Json list = Json::array();
        for (const auto& [entry, bytes] : a->documents) list.push_back(entry);
        return FakeReply::json(list);
    });
    admin("GET", QStringLiteral("/platform-admin/verifications/{id}/files/{n}"), [world](LocalPlatform::Call& call) {
        Application* a = findApplication(*world, call.param(QStringLiteral("id")));
        const int n = call.param(QStringLiteral("n")).toInt();
        // The null check has to come first, as the size is read through the pointer. An unknown
        // application and a number out of range get the same 404.
        if (!a || n < 0 || n >= a->documents.size()) return LocalPlatform::error(404, QStringLiteral("Document not found"));
        return FakeReply::raw(200, a->documents.at(n).second, "application/octet-stream");
    });
    admin("POST", QStringLiteral("/platform-admin/verifications/{id}/decision"), [&platform, world](LocalPlatform::Call& call) {
        Application* a = findApplication(*world, call.param(QStringLiteral("id")));
        if (!a) return LocalPlatform::error(404, QStringLiteral("Application not found"));
        const QString status = formValue(call, QStringLiteral("status"));
        if (status != QLatin1String("approved") && status != QLatin1String("on_hold") && status != QLatin1String("rejected"))
            return LocalPlatform::error(422, QStringLiteral("Unknown decision"));
        // An application on hold passes and can still be decided, while a second decision after
        // approval or rejection gets 409. This keeps an approval from running twice for one
        // application.
        if (a->status == QLatin1String("approved") || a->status == QLatin1String("rejected"))
            return LocalPlatform::error(409, QStringLiteral("This application has already been decided"));
        // Status and comment are stored before the early return, so a hold or a rejection keeps
        // its comment too.
        a->status = status;
        a->row["verification_comment"] = json::toStd(formValue(call, QStringLiteral("comment")));
        if (status != QLatin1String("approved")) return FakeReply::json({{"status", json::toStd(status)}});

        // An approval makes the account, which can sign in at once with the password of the application.
        const bool student = json::isTrue(a->row, "is_student");
        const QString email = json::str(a->row, "email");
        // An account may have taken the address since the application came in. In that case no new
        // account or directory row is made, and the reply is still approved.
        if (!platform.emailTaken(email)) {
            Json user = {{"full_name", json::at(a->row, "owner_name")},
                         {"email", json::toStd(email)},
                         {"phone_number", json::at(a->row, "phone")},
                         {"system_role", student ? "student" : "clinic_user"},
                         {"doctor_stream", json::toStd(a->stream.isEmpty() ? QStringLiteral("homeopathy") : a->stream)},
                         {"clinic_roles", Json::object()}};
            // The account and its directory row are separate records, so the id is read back from
            // the account to link them. Seeded applications have no password and get the fixtures'
            // one.
            LocalPlatform::Account& account = platform.addAccount(
                {QString(), student ? QStringLiteral("student") : QStringLiteral("doctor"),
                 a->password.isEmpty() ? fixtures::password() : a->password, user});
            // The directory's view of the same person: user_id serves the status toggle and
            // application_id serves the resend route, so both keys must stay.
            Json row = {{"user_id", json::toStd(account.id())},
                        {"full_name", json::at(a->row, "owner_name")},
                        {"email", json::toStd(email)},
                        {"phone_number", json::at(a->row, "phone")},
                        {"system_role", student ? "student" : "clinic_user"},
                        {"is_student", student},
                        {"is_active", true},
                        {"medical_system", json::toStd(a->stream.isEmpty() ? QStringLiteral("Homeopathy") : a->stream)},
                        {"qualification", json::at(a->row, "qualification")},
                        {"college_details", json::at(a->row, "college_details")},
                        {"current_semester", json::at(a->row, "current_semester")},
                        {"offer_status", "pending"},
                        {"application_id", json::at(a->row, "id")}};
            if (!student) row["offer_token"] = json::toStd(QStringLiteral("offer-") + account.id());
            world->accounts.push_back(row);
        }
        return FakeReply::json({{"status", "approved"}});
    });
    admin("POST", QStringLiteral("/platform-admin/verifications/{id}/resend-letter"), [world](LocalPlatform::Call& call) {
        // The row is matched by the application it came from, not by account id. Nothing is sent;
        // the reply is the whole effect.
        if (!findIn(world->accounts, "application_id", call.param(QStringLiteral("id"))))
            return LocalPlatform::error(404, QStringLiteral("No account came from this application"));
        return FakeReply::json({{"message", "Letter sent"}});
    });

    // The store console's registry reads the same list.
    platform.onSignedIn("GET", QStringLiteral("/platform-admin/doctors"), [world](LocalPlatform::Call& call) {
        // A medical_admin may read the directory too, which is why this route does not use the
        // admin wrapper. Changing a status below stays with platform administrators.
        if (!isPlatformAdmin(call.account) && json::str(call.account->user, "system_role") != QLatin1String("medical_admin"))
            return LocalPlatform::error(403, QStringLiteral("Administrators only"));
        return FakeReply::json(world->accounts);
    });
    admin("POST", QStringLiteral("/platform-admin/doctors/{id}/toggle-status"), [world](LocalPlatform::Call& call) {
        Json* row = findIn(world->accounts, "user_id", call.param(QStringLiteral("id")));
        if (!row) return LocalPlatform::error(404, QStringLiteral("Account not found"));
        (*row)["is_active"] = !json::isTrue(*row, "is_active");
        return FakeReply::json({{"is_active", json::at(*row, "is_active")}});
    });

    admin("GET", QStringLiteral("/platform-admin/clinics"), [&platform](LocalPlatform::Call&) {
        Json list = AdminFixtures::clinics();
        for (const Json& clinic : platform.clinics()) {
            const QString id = json::str(clinic, "id");
            // These two are left to the fixture rows that start the list; the platform's other
            // clinics are added with id and name.
            if (id == QLatin1String("c1") || id == QLatin1String("c2")) continue;
            list.push_back({{"id", json::toStd(id)}, {"name", json::at(clinic, "name")}});
        }
        return FakeReply::json(list);
    });
    admin("GET", QStringLiteral("/platform-admin/clinics/{id}/details"), [world](LocalPlatform::Call& call) {
        return FakeReply::json(world->details.value(call.param(QStringLiteral("id")), Json{{"patients", Json::array()}}));
    });
    admin("POST", QStringLiteral("/platform-admin/patients/{id}/revoke"), [world](LocalPlatform::Call& call) {
        // The request names no clinic, so the clinics' patients are searched until one matches.
        // The stored details are edited in place, and the next details request shows the revoked
        // account.
        for (Json& details : world->details) {
            if (Json* p = findIn(details["patients"], "id", call.param(QStringLiteral("id")))) {
                (*p)["account_active"] = false;
                return FakeReply::json({{"ok", true}});
            }
        }
        return LocalPlatform::error(404, QStringLiteral("Patient not found"));
    });

    // The desk: the platform's own tickets and every clinic's, newest clinic tickets first.
    const auto clinicTicket = [&platform, desk](const QString& id) -> Json* {
        // Gives a pointer into the shared desk, so a status or comment set through it changes the
        // clinic's own ticket rather than a copy.
        for (auto it = desk->clinicTickets.begin(); it != desk->clinicTickets.end(); ++it)
            if (Json* t = findIn(it.value(), "id", id)) return t;
        (void)platform;
        return nullptr;
    };
    admin("GET", QStringLiteral("/platform-admin/support/tickets"), [&platform, world, desk](LocalPlatform::Call&) {
        Json list = Json::array();
        for (auto it = desk->clinicTickets.cbegin(); it != desk->clinicTickets.cend(); ++it) {
            const Json* clinic = platform.findClinic(it.key());
            for (const Json& t : it.value()) {
                // A copy takes the two extra fields, so the stored clinic ticket does not pick up
                // console data. A clinic the platform does not find is shown by its id.
                Json row = t;
                row["caller_name"] = clinic ? json::at(*clinic, "name") : Json(json::toStd(it.key()));
                row["has_attachment"] = desk->attachments.contains(json::str(t, "id"));
                list.push_back(row);
            }
        }
        for (const Json& t : world->tickets) list.push_back(t);
        return FakeReply::json(list);
    });
    admin("PATCH", QStringLiteral("/platform-admin/support/tickets/{id}/status"), [world, clinicTicket](LocalPlatform::Call& call) {
        const QString status = formValue(call, QStringLiteral("status"));
        if (status != QLatin1String("open") && status != QLatin1String("in_progress") && status != QLatin1String("resolved") &&
            status != QLatin1String("closed"))
            return LocalPlatform::error(422, QStringLiteral("Unknown status"));
        // The platform's own tickets are searched first, then the clinics', so an id present in
        // both would reach the platform's.
        Json* t = findIn(world->tickets, "id", call.param(QStringLiteral("id")));
        if (!t) t = clinicTicket(call.param(QStringLiteral("id")));
        if (!t) return LocalPlatform::error(404, QStringLiteral("Ticket not found"));
        (*t)["status"] = json::toStd(status);
        return FakeReply::json({{"status", json::toStd(status)}});
    });
    admin("POST", QStringLiteral("/platform-admin/support/tickets/{id}/comments"), [world, clinicTicket](LocalPlatform::Call& call) {
        const QString comment = formValue(call, QStringLiteral("comment")).trimmed();
        if (comment.isEmpty()) return LocalPlatform::error(422, QStringLiteral("A comment is required"));
        Json* t = findIn(world->tickets, "id", call.param(QStringLiteral("id")));
        if (!t) t = clinicTicket(call.param(QStringLiteral("id")));
        if (!t) return LocalPlatform::error(404, QStringLiteral("Ticket not found"));
        // A ticket may come without comments; the value has to be an array before an entry can be
        // appended.
        if (!json::at(*t, "comments").is_array()) (*t)["comments"] = Json::array();
        (*t)["comments"].push_back({{"author", json::toStd(json::str(call.account->user, "full_name"))},
                                   {"is_admin", true},
                                   {"created_at", json::toStd(nowText())},
                                   {"comment", json::toStd(comment)}});
        return FakeReply::json({{"ok", true}});
    });
    admin("GET", QStringLiteral("/platform-admin/support/tickets/{id}/attachment"), [desk, world](LocalPlatform::Call& call) {
        const QString id = call.param(QStringLiteral("id"));
        // An attachment held by the desk is served with its own bytes. A platform ticket carries
        // just a has_attachment flag, so the fixture document is served for it.
        if (desk->attachments.contains(id)) return FakeReply::raw(200, desk->attachments.value(id), "application/octet-stream");
        const Json* t = findIn(world->tickets, "id", id);
        if (t && json::isTrue(*t, "has_attachment")) return FakeReply::raw(200, AdminFixtures::documentBytes(), "application/pdf");
        return LocalPlatform::error(404, QStringLiteral("This ticket has no attachment"));
    });

    admin("GET", QStringLiteral("/platform-admin/system-stats"), [&platform, world, desk](LocalPlatform::Call&) {
        // Starts from the fixture figures and replaces four of them with counts from the current
        // state; the rest stay as the fixtures give them.
        Json stats = AdminFixtures::systemStats();
        int doctors = 0, students = 0, open = 0;
        // The conditional picks which counter is incremented: a student by role or by flag goes to
        // students, any other account to doctors.
        for (const Json& a : world->accounts) (json::str(a, "system_role") == QLatin1String("student") || json::isTrue(a, "is_student") ? students : doctors)++;
        // A platform ticket without a status counts as open; a clinic's ticket must say so itself.
        for (const Json& t : world->tickets) open += json::str(t, "status", QStringLiteral("open")) == QLatin1String("open") ? 1 : 0;
        for (const Json& list : desk->clinicTickets)
            for (const Json& t : list) open += json::str(t, "status") == QLatin1String("open") ? 1 : 0;
        stats["doctors"] = doctors;
        stats["students"] = students;
        stats["open_tickets"] = open;
        // The count does not fall below 2, the number of clinics given fixture details above: one
        // platform clinic still reports 2, five report 5.
        stats["clinics"] = std::max<std::size_t>(2, platform.clinics().size());
        return FakeReply::json(stats);
    });

    // The loyalty rules, one record that both consoles edit.
    auto rules = std::make_shared<Json>(Json{{"consultation_reward_percent", 5.0}, {"consultation_min_fee_threshold", 750.0},
                                             {"store_reward_percent", 10.0}, {"store_min_order_threshold", 299.0},
                                             {"social_story_share_coins", 50}, {"referral_bonus_coins", 50}});
    // The wider check for what both consoles use: platform administrators and the role
    // medical_admin. The null test guards the second half, as isPlatformAdmin() returns false for
    // a missing account.
    const auto rewardsAdmin = [](const LocalPlatform::Account* a) {
        return isPlatformAdmin(a) || (a && json::str(a->user, "system_role") == QLatin1String("medical_admin"));
    };
    platform.onSignedIn("GET", QStringLiteral("/rewards/admin/config"), [rules, rewardsAdmin](LocalPlatform::Call& call) {
        if (!rewardsAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Administrators only"));
        return FakeReply::json(*rules);
    });
    platform.onSignedIn("PUT", QStringLiteral("/rewards/admin/config"), [rules, rewardsAdmin](LocalPlatform::Call& call) {
        if (!rewardsAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Administrators only"));
        const Json body = call.body();
        // A partial update: a key that is not already a rule, or a value that is not a number, is
        // skipped without an error. Sending {"store_reward_percent": 12, "note": "x"} changes the
        // percentage alone, and the reply shows the full rules.
        for (auto it = body.begin(); it != body.end(); ++it)
            if (rules->contains(it.key()) && it.value().is_number()) (*rules)[it.key()] = it.value();
        return FakeReply::json(*rules);
    });

    // The clinical master data, browsed read-only from both consoles.
    platform.onSignedIn("GET", QStringLiteral("/platform-admin/clinical/complaints"), [rewardsAdmin](LocalPlatform::Call& call) {
        if (!rewardsAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Administrators only"));
        return FakeReply::json(AdminFixtures::complaints());
    });
    platform.onSignedIn("GET", QStringLiteral("/platform-admin/clinical/rubrics"), [rewardsAdmin](LocalPlatform::Call& call) {
        if (!rewardsAdmin(call.account)) return LocalPlatform::error(403, QStringLiteral("Administrators only"));
        return FakeReply::json(fixtures::searchRubrics(formValue(call, QStringLiteral("q")), QString()));
    });

    admin("POST", QStringLiteral("/platform-admin/promotions/send"), [world](LocalPlatform::Call& call) {
        const Json body = call.body();
        if (json::str(body, "subject").trimmed().isEmpty() || json::str(body, "message").trimmed().isEmpty())
            return LocalPlatform::error(422, QStringLiteral("Subject and message are required"));
        const QString audience = json::str(body, "target_audience");
        const QString channel = json::str(body, "channel");
        // Simulated reach for the reply: a test goes to 1, all_doctors to as many as the directory
        // has rows, students included, and any other audience to 12.
        const int targets = audience == QLatin1String("test_recipient") ? 1 : audience == QLatin1String("all_doctors")
                                                                                 ? static_cast<int>(world->accounts.size())
                                                                                 : 12;
        // Each channel is on unless the other one is named alone, so a missing or different value
        // switches both on. A test by "email" reports 1 e-mail and 0 WhatsApp messages.
        const bool whatsapp = channel != QLatin1String("email");
        const bool email = channel != QLatin1String("whatsapp");
        return FakeReply::json({{"message", "Campaign dispatched (local platform: nothing leaves this machine)."},
                                {"stats",
                                 {{"total_targets", targets},
                                  {"whatsapp_sent", whatsapp ? targets : 0},
                                  {"whatsapp_failed", 0},
                                  {"email_sent", email ? targets : 0},
                                  {"email_failed", 0},
                                  {"errors", Json::array()}}}});
    });
    admin("POST", QStringLiteral("/platform-admin/promotions/upload-banner"), [world](LocalPlatform::Call& call) {
        if (call.request.parts.isEmpty() || !call.request.parts.first().isFile)
            return LocalPlatform::error(422, QStringLiteral("A banner file is required"));
        // The upload itself is not kept. The counter is raised before use, so the first banner is
        // number 1 and later ones get distinct addresses.
        return FakeReply::json({{"image_url", "https://cdn.velmora.example/promotions/banner-" + std::to_string(++world->banners) + ".jpg"}});
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("admin", installAdminRoutes);
