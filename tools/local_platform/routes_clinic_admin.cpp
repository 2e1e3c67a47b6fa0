// The clinic owner's administration: the clinic profile with its logo and working timings, the
// clinic's support tickets, staff accounts (which can then sign in), follow-up reminders and
// sales reports with their downloads.

#include "local_platform.h"
#include "support_desk.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace {

// The memory of these routes, shared by their handlers and kept only while the platform runs. A
// clinic without an entry is normal, and each reader has its own answer for it.
struct AdminState {
    QHash<QString, Json> profiles;       // clinic id -> profile document
    QHash<QString, QByteArray> logos;    // clinic id -> logo bytes
    QHash<QString, Json> workingHours;   // clinic id -> timings
    // One counter serves all clinics and roles. It only goes up, so the number of a removed member
    // is not used again.
    int nextStaffNumber = 10;
};

// The user's "clinic_roles" maps a clinic id to roles joined by commas: "owner,doctor" under "c1"
// gives the two roles for c1. Skipping empty parts makes blank text an empty list and not one
// nameless role.
QStringList rolesIn(const LocalPlatform::Account& account, const QString& clinicId) {
    return json::str(json::at(account.user, "clinic_roles"), json::toStd(clinicId).c_str()).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// A staff row of a clinic for one account that has a role there.
Json staffRow(const LocalPlatform::Account& account, const QString& clinicId) {
    // is_active can be fixed because a removed member loses the clinic role and no longer appears
    // in the list. The row's id is the account id, which the staff routes expect in their path;
    // staff_id is the number used to sign in.
    Json row = {{"id", json::toStd(account.id())},
                {"staff_id", json::at(account.user, "staff_id")},
                {"full_name", json::at(account.user, "full_name")},
                {"role", json::toStd(rolesIn(account, clinicId).join(QLatin1Char(',')))},
                {"is_active", true}};
    if (json::has(account.user, "phone_number")) row["phone_number"] = json::at(account.user, "phone_number");
    return row;
}

// A minimal one-page PDF naming the report, so a saved download opens in a viewer.
QByteArray reportPdf(const QString& title) {
    // The text is written as Latin-1, so a character outside that set is not kept.
    const QByteArray text = title.toLatin1();
    // PDF measures from the bottom left corner, so 60 by 760 puts the line near the top left of a
    // page 842 points high.
    const QByteArray stream = "BT /F1 18 Tf 60 760 Td (" + text + ") Tj ET";
    // Position decides the number: the first entry is object 1, and references such as "2 0 R"
    // rely on it. Inserting an entry means renumbering the references, the font's "5 0 R"
    // included. /Length counts the stream's bytes without the line breaks around it.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is written, since the table must point at its
        // first byte. The header is 9 bytes long, so the first offset is 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // Noted before the table is added, because startxref has to give the position of the word
    // "xref".
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 is the reserved free
    // one: five objects make six entries, and /Size in the trailer says the same.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Every entry must be exactly 20 bytes, line end included, as readers jump to entries by
    // calculation. Offset 9 becomes "0000000009 00000 n", and the blank before the line break is
    // part of the 20.
    for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void installClinicAdminRoutes(LocalPlatform& platform) {
    auto state = std::make_shared<AdminState>();
    // Only clinic c1 starts with its own profile, timings and tickets.
    state->profiles.insert(QStringLiteral("c1"), fixtures::sunriseProfile());
    state->workingHours.insert(QStringLiteral("c1"), fixtures::sunriseWorkingHours());
    // The tickets live in an object shared through the platform, while the state above belongs to
    // these routes alone.
    auto desk = platform.shared<SupportDesk>();
    desk->clinicTickets.insert(QStringLiteral("c1"), fixtures::sunriseSupportTickets());

    // The first use of a clinic copies the platform's record, or an empty object for an unknown
    // clinic, into the profiles. Later edits change that copy. The result refers into the hash, so
    // use it before another profile is added.
    auto profileOf = [&platform, state](const QString& clinicId) -> Json& {
        if (!state->profiles.contains(clinicId)) {
            const Json* clinic = platform.findClinic(clinicId);
            state->profiles.insert(clinicId, clinic ? *clinic : Json::object());
        }
        return state->profiles[clinicId];
    };

    // Profile: a PUT updates only the keys it carries.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/profile"), [profileOf](LocalPlatform::Call& call) {
        return FakeReply::json(profileOf(call.param(QStringLiteral("clinicId"))));
    });
    platform.onClinic("PUT", QStringLiteral("/clinics/{clinicId}/profile"), [profileOf](LocalPlatform::Call& call) {
        Json& profile = profileOf(call.param(QStringLiteral("clinicId")));
        const Json body = call.body();
        // A nested value is replaced as a whole, not merged. The id is skipped, so a profile
        // cannot be moved to another clinic by an edit.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() != "id") profile[it.key()] = it.value();
        }
        return FakeReply::json(profile);
    });

    // The logo: none at first, then the last upload.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/profile/logo"), [state](LocalPlatform::Call& call) {
        // A clinic without an upload yields empty bytes here. An empty file is never stored, so
        // empty always means no logo.
        const QByteArray logo = state->logos.value(call.param(QStringLiteral("clinicId")));
        if (logo.isEmpty()) return LocalPlatform::error(404, QStringLiteral("No logo"));
        // The type is sent as PNG whatever format was uploaded.
        return FakeReply::raw(200, logo, "image/png");
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/profile/logo"), [state, profileOf](LocalPlatform::Call& call) {
        for (const MultipartPart& part : call.request.parts) {
            // The first non-empty file named "logo" is used and the rest of the form is ignored. A
            // form without one falls through to the 400 below.
            if (part.isFile && part.name == "logo" && !part.data.isEmpty()) {
                const QString clinicId = call.param(QStringLiteral("clinicId"));
                state->logos.insert(clinicId, part.data);
                // The profile also gets the address of the logo route, for c1
                // "/clinics/c1/profile/logo", so a client reading the profile knows there is a
                // logo.
                profileOf(clinicId)["logo_url"] = json::toStd(QStringLiteral("/clinics/%1/profile/logo").arg(clinicId));
                return FakeReply::json({{"message", "Logo uploaded"}});
            }
        }
        return LocalPlatform::error(400, QStringLiteral("A logo file is required"));
    });

    // Working timings: nothing for a clinic that never saved them.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/profile/working-hours"), [state](LocalPlatform::Call& call) {
        return FakeReply::json(state->workingHours.value(call.param(QStringLiteral("clinicId")), Json::object()));
    });
    platform.onClinic("PUT", QStringLiteral("/clinics/{clinicId}/profile/working-hours"), [state](LocalPlatform::Call& call) {
        const Json body = call.body();
        // The timings are replaced as a whole: a day missing from the body is gone afterwards,
        // unlike a key missing from a profile update.
        state->workingHours.insert(call.param(QStringLiteral("clinicId")), body);
        return FakeReply::json(body);
    });

    // Support tickets.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/support/tickets"), [desk](LocalPlatform::Call& call) {
        return FakeReply::json(desk->clinicTickets.value(call.param(QStringLiteral("clinicId")), Json::array()));
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/support/tickets"), [desk, &platform](LocalPlatform::Call& call) {
        QHash<QByteArray, QString> fields;
        bool screenshot = false;
        QByteArray screenshotBytes;
        // The form mixes text fields and a file. If a text field is repeated, the last one counts.
        for (const MultipartPart& part : call.request.parts) {
            if (part.isFile) {
                // An empty screenshot part does not count as a screenshot, so a form sent with no
                // file chosen gives has_screenshot false.
                screenshot = screenshot || (part.name == "screenshot" && !part.data.isEmpty());
                if (part.name == "screenshot") screenshotBytes = part.data;
            } else {
                fields.insert(part.name, QString::fromUtf8(part.data));
            }
        }
        // Checked before an id is drawn or the list is touched, so a refused ticket leaves nothing
        // behind.
        if (fields.value("description").trimmed().isEmpty())
            return LocalPlatform::error(422, QStringLiteral("A description is required"));
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        Json& list = desk->clinicTickets[clinicId];
        // For a clinic without tickets the lookup above has just created a null value, which must
        // become an array before anything can be inserted.
        if (!list.is_array()) list = Json::array();
        const QString id = platform.nextId(QStringLiteral("t"));
        // New tickets go to the front, so the list reads newest first without sorting.
        list.insert(list.begin(), Json{{"id", json::toStd(id)},
                                       {"subject", json::toStd(fields.value("subject"))},
                                       {"description", json::toStd(fields.value("description"))},
                                       {"status", "open"},
                                       {"contact_email", json::toStd(fields.value("contact_email"))},
                                       {"created_at", json::toStd(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
                                       {"has_screenshot", screenshot}});
        // The image is kept apart under the ticket's id; the ticket itself carries only the flag,
        // which keeps the list small.
        if (screenshot) desk->attachments.insert(id, screenshotBytes);
        return FakeReply::json({{"id", json::toStd(id)}, {"message", "Support ticket created. Our team will reply by e-mail."}}, 201);
    });

    // Staff: every account with a role in the clinic. A created account can sign in at once
    // through the clinic-staff sign-in with its staff id and password.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/staff"), [&platform](LocalPlatform::Call& call) {
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        Json rows = Json::array();
        for (const LocalPlatform::Account& account : platform.accounts()) {
            if (LocalPlatform::hasClinicRole(account, clinicId)) rows.push_back(staffRow(account, clinicId));
        }
        return FakeReply::json(rows);
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/staff"), [&platform, state](LocalPlatform::Call& call) {
        const Json body = call.body();
        const QString email = json::str(body, "email").trimmed();
        const QString phone = json::str(body, "phone_number").trimmed();
        if (json::str(body, "full_name").trimmed().isEmpty()) return LocalPlatform::error(422, QStringLiteral("A name is required"));
        // Five characters are refused and six are enough.
        if (json::str(body, "password").size() < 6) return LocalPlatform::error(422, QStringLiteral("The password is too short"));
        if (platform.emailTaken(email)) return LocalPlatform::error(400, QStringLiteral("This e-mail address is already registered"));
        if (platform.phoneTaken(phone)) return LocalPlatform::error(400, QStringLiteral("This phone number is already registered"));
        const QStringList roles = json::textList(json::at(body, "roles"));
        if (roles.isEmpty()) return LocalPlatform::error(422, QStringLiteral("Choose at least one role"));
        // Only the first role decides the letter, so the order sent matters: receptionist before
        // doctor gives R, the reverse gives D. Any role not named here also gives D.
        const QString letter = roles.first() == QLatin1String("receptionist") ? QStringLiteral("R")
                               : roles.first() == QLatin1String("medical_staff") ? QStringLiteral("M")
                                                                                  : QStringLiteral("D");
        // The number is padded to two digits and shared by all letters: a receptionist added first
        // gets SUN-R10, medical staff added next gets SUN-M11. It is drawn after every check, so a
        // refusal leaves no gap.
        const QString staffId = QStringLiteral("SUN-%1%2").arg(letter).arg(state->nextStaffNumber++, 2, 10, QLatin1Char('0'));
        // The double braces at clinic_roles make an object with one key, the clinic id, holding
        // the joined roles that rolesIn splits again.
        Json user = {{"full_name", json::at(body, "full_name")},
                     {"email", json::toStd(email)},
                     {"staff_id", json::toStd(staffId)},
                     {"system_role", "clinic_user"},
                     {"doctor_stream", "homeopathy"},
                     {"clinic_roles", {{json::toStd(call.param(QStringLiteral("clinicId"))), json::toStd(roles.join(QLatin1Char(',')))}}}};
        if (!phone.isEmpty()) user["phone_number"] = json::toStd(phone);
        // The "doctor" portal is the one clinic staff sign in through; with another value the
        // login would send the new member elsewhere.
        LocalPlatform::Account& account =
            platform.addAccount({QString(), QStringLiteral("doctor"), json::str(body, "password"), user});
        return FakeReply::json({{"id", json::toStd(account.id())}, {"staff_id", json::toStd(staffId)}}, 201);
    });
    platform.onClinic("DELETE", QStringLiteral("/clinics/{clinicId}/staff/{staffId}"), [&platform](LocalPlatform::Call& call) {
        const QString clinicId = call.param(QStringLiteral("clinicId"));
        LocalPlatform::Account* account = platform.findById(call.param(QStringLiteral("staffId")));
        // An account without a role in this clinic is treated as missing, so one clinic cannot
        // remove another's staff.
        if (!account || !LocalPlatform::hasClinicRole(*account, clinicId))
            return LocalPlatform::error(404, QStringLiteral("No such staff member"));
        // This compares whole roles in the list, so an owner who is also a doctor is protected
        // too.
        if (rolesIn(*account, clinicId).contains(QStringLiteral("owner")))
            return LocalPlatform::error(400, QStringLiteral("The clinic owner cannot be removed"));
        // Only this clinic's entry goes. The account stays, with any roles it holds in other
        // clinics.
        account->user["clinic_roles"].erase(json::toStd(clinicId));
        // Sessions belong to the account and not to a clinic, so a member who also works elsewhere
        // has to sign in there again as well.
        platform.endSessions(account->id());
        return FakeReply::empty();
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/staff/{staffId}/force-logout"), [&platform](LocalPlatform::Call& call) {
        LocalPlatform::Account* account = platform.findById(call.param(QStringLiteral("staffId")));
        // The role check limits this to the clinic's own staff. Unlike removal, it works on the
        // owner too and leaves the roles as they are.
        if (!account || !LocalPlatform::hasClinicRole(*account, call.param(QStringLiteral("clinicId"))))
            return LocalPlatform::error(404, QStringLiteral("No such staff member"));
        platform.endSessions(account->id());
        return FakeReply::json({{"message", "Signed out"}});
    });

    // Follow-ups and reports.
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/followups/all"), [](LocalPlatform::Call& call) {
        // Other clinics get an object with an empty list, so the client can read "followups"
        // either way.
        return FakeReply::json(call.param(QStringLiteral("clinicId")) == QLatin1String("c1") ? fixtures::sunriseFollowUps()
                                                                                            : Json{{"followups", Json::array()}});
    });
    auto reportDate = [](LocalPlatform::Call& call) {
        // A missing or malformed date falls back to the current day of the system clock, so both
        // report routes always have a valid one.
        const QDate date = QDate::fromString(call.query(QStringLiteral("ref_date")), QStringLiteral("yyyy-MM-dd"));
        return date.isValid() ? date : QDate::currentDate();
    };
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/reports/sales"), [reportDate](LocalPlatform::Call& call) {
        // The report is detailed unless the query says exactly "false"; leaving the value out
        // keeps the details. The clinic id plays no part in the figures.
        return FakeReply::json(fixtures::sunriseSalesReport(call.query(QStringLiteral("period")), reportDate(call),
                                                            call.query(QStringLiteral("detailed")) != QLatin1String("false")));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/reports/sales/{format}"), [reportDate](LocalPlatform::Call& call) {
        // Both formats carry only this title, such as "Sales report month 2024-05-31" for the
        // period "month", and none of the report's figures.
        const QString title = QStringLiteral("Sales report %1 %2")
                                  .arg(call.query(QStringLiteral("period")), reportDate(call).toString(QStringLiteral("yyyy-MM-dd")));
        if (call.param(QStringLiteral("format")) == QLatin1String("pdf")) return FakeReply::raw(200, reportPdf(title), "application/pdf");
        if (call.param(QStringLiteral("format")) == QLatin1String("xlsx")) {
            // Not a real workbook: the local platform only shows that the download reaches the disk.
            return FakeReply::raw(200, title.toUtf8() + "\n", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        }
        return LocalPlatform::error(404, QStringLiteral("Unknown report format"));
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("clinic_admin", installClinicAdminRoutes);
