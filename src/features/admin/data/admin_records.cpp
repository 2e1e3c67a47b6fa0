/*
 * Turns the JSON records of the admin area into what is shown or searched: labels, chips, links,
 * file names, colours and directory rows. The functions keep no state between calls apart from
 * constant tables and patterns built on first use. Missing fields mostly get a default text, so a
 * sparse record still yields something to show. The directory works in two steps: directoryIndex
 * prepares the accounts once, then filterDirectory searches that index for each query. Ticket
 * texts start from ticketStatus, whose lower-case result is the form that the tag colour and the
 * menu state compare against.
 */
#include "features/admin/data/admin_records.h"

#include <QRegularExpression>

namespace AdminRecords {

namespace {

QString textOf(const Json& map, std::string_view key) { return json::text(json::at(map, key)); }

// Judges the converted text, not the key, so a field that is there but empty counts as absent.
bool present(const Json& map, std::string_view key) { return !textOf(map, key).isEmpty(); }

}  // namespace

// ---- System statistics ----

const std::vector<StatCard>& statCards() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The third value of a card is the text statValue shows when loaded statistics lack
    // its key.
    static const std::vector<StatCard> cards = {
        {"rubrics", QStringLiteral("Classical Repertory Rubrics"), "54129", "menu_book", QColor(0x00, 0x69, 0x5C)},
        {"complaints", QStringLiteral("Master Complaints (Tree)"), "326", "account_tree", QColor(0x6A, 0x1B, 0x9A)},
        {"remedies", QStringLiteral("Homeopathic Remedies"), "644", "science", QColor(0x2E, 0x7D, 0x32)},
        {"clinics", QStringLiteral("Registered Clinics"), "0", "local_hospital", QColor(0x15, 0x65, 0xC0)},
        {"doctors", QStringLiteral("Licensed Doctors"), "0", "medical_services", QColor(0x00, 0x83, 0x8F)},
        {"students", QStringLiteral("Medical Students"), "0", "school", QColor(0x7C, 0x3A, 0xED)},
        {"patients", QStringLiteral("Total Patients"), "0", "people", QColor(0xEF, 0x6C, 0x00)},
        {"cases", QStringLiteral("Clinical Cases Documented"), "0", "assignment", QColor(0x45, 0x5A, 0x64)},
        {"prescriptions", QStringLiteral("Dispensary Prescriptions"), "0", "receipt_long", QColor(0xAD, 0x14, 0x57)},
        {"open_tickets", QStringLiteral("Open Support Tickets"), "0", "support_agent", QColor(0xC6, 0x28, 0x28)},
    };
    return cards;
}

QString statPlaceholder() { return QStringLiteral("—"); }

// Keeps two gaps apart: without any statistics the card shows the dash, while statistics that lack
// this key give the card's own fallback, such as "644" for remedies.
QString statValue(const std::optional<Json>& stats, const StatCard& card) {
    if (!stats) return statPlaceholder();
    if (!json::has(*stats, card.key)) return QString::fromLatin1(card.fallback);
    return json::text(json::at(*stats, card.key));
}

// ---- Registration applications ----

QString applicationTitle(const Json& app) { return json::has(app, "clinic_name") ? textOf(app, "clinic_name") : QStringLiteral("Clinic"); }

QString applicationSubtitle(const Json& app) { return textOf(app, "owner_name") + QStringLiteral(" • ") + textOf(app, "email"); }

bool applicationIsStudent(const Json& app) { return json::isTrue(app, "is_student"); }

// Underscores become spaces and the case stays, so "under_review" gives "Application under
// review".
QString decisionMessage(const QString& status) {
    QString words = status;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("Application ") + words;
}

QString documentTitle(const Json& document) {
    return json::has(document, "name") ? textOf(document, "name") : QStringLiteral("Document");
}

// Example: the name "Degree Copy (2).pdf" with extension ".pdf" and id "1234567890" becomes
// "degree-copy-2-pdf-12345678.pdf". The piece of the id tells apart equally named documents of
// different applications.
QString documentFileName(const Json& document, const QString& applicationId) {
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression extensionForm(QStringLiteral("^\\.[A-Za-z0-9]{1,6}$"));
    QString stem = json::has(document, "name") ? textOf(document, "name") : QStringLiteral("document");
    // Lower-casing has to come first, because the pattern would otherwise turn capitals into
    // hyphens. A run of other characters, accented letters included, shrinks to a single hyphen.
    stem = stem.toLower().replace(others, QStringLiteral("-"));
    QString extension = textOf(document, "extension").trimmed();
    // Only a dot with one to six ASCII letters or digits is kept; an empty text, "pdf" without its
    // dot or ".tar.gz" ends as ".bin".
    if (!extensionForm.match(extension).hasMatch()) extension = QStringLiteral(".bin");
    return stem + QLatin1Char('-') + applicationId.left(8) + extension;
}

// ---- Directory ----

bool accountIsStudent(const Json& account) {
    // Either mark is enough. The default name, the chips and the directory groups all rely on this
    // test, so a change here moves an account in all three.
    return json::isTrue(account, "is_student") || json::str(account, "system_role") == QLatin1String("student");
}

bool accountIsActive(const Json& account) { return json::isTrue(account, "is_active"); }

QString accountName(const Json& account) {
    if (json::has(account, "full_name")) return textOf(account, "full_name");
    return accountIsStudent(account) ? QStringLiteral("Medical Student") : QStringLiteral("Doctor");
}

QString accountSystem(const Json& account) {
    return json::has(account, "medical_system") ? textOf(account, "medical_system") : QStringLiteral("Homeopathy");
}

QString offerStatus(const Json& account) {
    return json::has(account, "offer_status") ? textOf(account, "offer_status").toLower() : QStringLiteral("pending");
}

// Ask this before offerLink: with neither field filled, that function returns a link whose token
// is empty.
bool hasOfferLink(const Json& account) { return present(account, "offer_url") || present(account, "offer_token"); }

// A stored address wins; the link is built from the token only when there is none.
QString offerLink(const Json& account, const QString& webAppBase) {
    if (present(account, "offer_url")) return textOf(account, "offer_url");
    return webAppBase + QStringLiteral("/#/doctor-offer?token=") + textOf(account, "offer_token");
}

// Chips with an empty value are left out, but the closing role or fee chip is always added, so the
// list is never empty. The field "qualification" serves both kinds of account, as "Course" for
// students and "Degree" for the others.
QStringList accountChips(const Json& account) {
    QStringList chips;
    const auto add = [&](const char* prefix, std::string_view key) {
        if (present(account, key)) chips << QString::fromUtf8(prefix) + textOf(account, key);
    };
    if (accountIsStudent(account)) {
        add("College: ", "college_details");
        add("Semester: ", "current_semester");
        add("Course: ", "qualification");
        chips << QStringLiteral("Role: Student Intern");
    } else {
        add("Degree: ", "qualification");
        add("Reg: ", "registration_number");
        add("Council: ", "registration_council");
        add("Spec: ", "specialization");
        const QString fee = json::has(account, "consultation_fee") ? textOf(account, "consultation_fee") : QStringLiteral("0");
        chips << QStringLiteral("Fee: ₹") + fee;
    }
    return chips;
}

// The account number decides: without it the whole line is empty. With it, other missing parts
// stay blank, except the UPI id, which reads "N/A".
QString bankLine(const Json& account) {
    if (!present(account, "bank_account_number")) return {};
    const QString upi = textOf(account, "bank_upi_id");
    return QStringLiteral("Bank: ") + textOf(account, "bank_account_number") + QStringLiteral(" | IFSC: ") +
           textOf(account, "bank_ifsc_code") + QStringLiteral(" | Holder: ") + textOf(account, "bank_account_holder_name") +
           QStringLiteral(" | UPI: ") + (upi.isEmpty() ? QStringLiteral("N/A") : upi);
}

// Lower-cases the searchable texts once, so that a search does not repeat it for every account.
std::vector<DirectoryEntry> directoryIndex(const std::vector<Json>& accounts) {
    std::vector<DirectoryEntry> index;
    index.reserve(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Json& a = accounts[i];
        DirectoryEntry entry;
        // The position in `accounts` is the only way back to the record, so the index must be
        // rebuilt whenever that list changes or is reordered.
        entry.row = static_cast<int>(i);
        entry.student = accountIsStudent(a);
        // A newline cannot be typed into the one-line search field, so no match spans two texts.
        entry.haystack = (textOf(a, "full_name") + QLatin1Char('\n') + textOf(a, "email") + QLatin1Char('\n') +
                          textOf(a, "medical_system") + QLatin1Char('\n') + textOf(a, "qualification") +
                          QLatin1Char('\n') + textOf(a, "college_details"))
                             .toLower();
        index.push_back(std::move(entry));
    }
    return index;
}

QString groupKey(DirectoryGroup group) {
    switch (group) {
        case DirectoryGroup::Doctors: return QStringLiteral("doctors");
        case DirectoryGroup::Students: return QStringLiteral("students");
        case DirectoryGroup::All: break;
    }
    return QStringLiteral("all");
}

// Returns positions in the account list, in index order. If only the second of three accounts is a
// student, the Students group with an empty query gives {1}.
std::vector<int> filterDirectory(const std::vector<DirectoryEntry>& index, DirectoryGroup group, const QString& query) {
    // The haystack is lower case, so the query must be too. It is not trimmed: a space at its end
    // has to match as well.
    const QString needle = query.toLower();
    std::vector<int> rows;
    rows.reserve(index.size());
    for (const DirectoryEntry& e : index) {
        if (group == DirectoryGroup::Doctors && e.student) continue;
        if (group == DirectoryGroup::Students && !e.student) continue;
        if (!needle.isEmpty() && !e.haystack.contains(needle)) continue;
        rows.push_back(e.row);
    }
    return rows;
}

// ---- Clinics ----

QString clinicSubtitle(const Json& clinic) {
    const auto count = [&](std::string_view key) {
        return json::has(clinic, key) ? textOf(clinic, key) : QStringLiteral("0");
    };
    return QStringLiteral("Patients ") + count("patient_count") + QStringLiteral(" • Prescriptions ") +
           count("prescription_count") + QStringLiteral(" • Sales ") + count("sales_count");
}

QString medicineLineText(const Json& line) {
    // The remedy's code stands in when the line has no "remedy" field.
    const QString remedy = json::has(line, "remedy") ? textOf(line, "remedy") : textOf(line, "remedy_code");
    return remedy + QStringLiteral(" • ") + textOf(line, "potency") + QStringLiteral(" • ") + textOf(line, "dosage") +
           QLatin1Char('\n') + textOf(line, "instructions");
}

// ---- Support tickets ----

QString ticketStatus(const Json& ticket) {
    return json::has(ticket, "status") ? textOf(ticket, "status").toLower() : QStringLiteral("open");
}

// Without a stored number one is derived from the id: "3f2a-91bc-77de" gives "INC-3F2A91BC". The
// hyphens go before the cut, so they don't use up any of the eight characters.
QString incidentNumber(const Json& ticket) {
    if (json::has(ticket, "incident_number")) return textOf(ticket, "incident_number");
    QString id = textOf(ticket, "id");
    id.remove(QLatin1Char('-'));
    return QStringLiteral("INC-") + id.left(8).toUpper();
}

// A stored priority wins. Otherwise an open ticket ranks higher than one in any other state, and a
// ticket without a status counts as open.
QString ticketPriority(const Json& ticket) {
    if (json::has(ticket, "priority")) return textOf(ticket, "priority");
    return ticketStatus(ticket) == QLatin1String("open") ? QStringLiteral("P2 - High") : QStringLiteral("P3 - Moderate");
}

QString ticketCaller(const Json& ticket) {
    if (json::has(ticket, "caller_name")) return textOf(ticket, "caller_name");
    if (json::has(ticket, "contact_email")) return textOf(ticket, "contact_email");
    return QStringLiteral("User");
}

QString statusTagText(const QString& status) {
    QString text = status.toUpper();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}

// Compares exactly, so the status must be in lower case with underscores, as in "in_progress";
// anything else gets the last colour.
QColor statusTagColor(const QString& status) {
    if (status == QLatin1String("open")) return {0xEF, 0x6C, 0x00};
    if (status == QLatin1String("in_progress")) return {0x15, 0x65, 0xC0};
    if (status == QLatin1String("resolved")) return {0x2E, 0x7D, 0x32};
    if (status == QLatin1String("closed")) return {0x61, 0x61, 0x61};
    return {0x54, 0x6E, 0x7A};
}

const std::vector<TicketState>& ticketStates() {
    static const std::vector<TicketState> states = {
        {"open", "New / Open"}, {"in_progress", "In Progress"}, {"resolved", "Resolved"}, {"closed", "Closed"}};
    return states;
}

// Maps a status outside the table, such as "on_hold", to "open", so the result always matches one
// of the entries of ticketStates.
QString menuState(const QString& status) {
    for (const TicketState& s : ticketStates())
        if (status == QLatin1String(s.value)) return status;
    return QStringLiteral("open");
}

// "support" may stand anywhere in the author's name and in any case; the admin flag alone is also
// enough.
bool isSupportComment(const Json& comment) {
    return json::str(comment, "author").toLower().contains(QLatin1String("support")) || json::isTrue(comment, "is_admin");
}

QString commentWords(const Json& comment) {
    return json::has(comment, "comment") ? textOf(comment, "comment") : textOf(comment, "text");
}

// Keeps what stands before the first "T"; a text without one comes back whole. The day is not
// converted to local time.
QString dateOf(const QString& isoDateTime) { return isoDateTime.section(QLatin1Char('T'), 0, 0); }

// Letters keep their case and hyphens stay, so "TK/42 a" gives "velmora-support-TK-42-a". No
// extension is added here.
QString attachmentFileName(const QString& ticketId) {
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9-]+"));
    QString id = ticketId;
    return QStringLiteral("velmora-support-") + id.replace(others, QStringLiteral("-"));
}

// ---- Promotions ----

QString bannerType(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral("image/png");
    // RIFF also wraps other formats, such as WAV, so the four bytes at offset 8 must name WEBP;
    // both marks together need 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
    return {};
}

QString audienceLabel(const QString& audience) {
    QString text = audience;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text.toUpper();
}

}  // namespace AdminRecords
