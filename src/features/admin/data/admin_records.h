#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The platform console's reading of the server's records: what each card, tag and file name says.
// Pure functions, so the rules are tested as tables without a screen.
namespace AdminRecords {

// ---- System statistics ----
struct StatCard {
    const char* key;
    QString label;
    const char* fallback;  // shown when a reply lacks the key
    const char* icon;      // Material Icons name
    QColor accent;
};
const std::vector<StatCard>& statCards();
// The value of one card: "—" until a reply has arrived, the server's value as text, or the card's
// fallback when the reply lacks the key (or holds null).
QString statValue(const std::optional<Json>& stats, const StatCard& card);
QString statPlaceholder();

// ---- Registration applications ----
QString applicationTitle(const Json& app);
QString applicationSubtitle(const Json& app);
bool applicationIsStudent(const Json& app);
// "Application approved", "Application on hold", "Application rejected".
QString decisionMessage(const QString& status);
// The name offered when saving a document: stem, "-", the id's first eight characters, extension.
QString documentFileName(const Json& document, const QString& applicationId);
QString documentTitle(const Json& document);

// ---- Directory ----
bool accountIsStudent(const Json& account);
bool accountIsActive(const Json& account);
QString accountName(const Json& account);
QString accountSystem(const Json& account);
QString offerStatus(const Json& account);  // lower case, "pending" when absent
bool hasOfferLink(const Json& account);
// The offer link: offer_url when not empty, else the web app base, "/#/doctor-offer?token=" and the token.
QString offerLink(const Json& account, const QString& webAppBase);
// The chips under a card's header, in order.
QStringList accountChips(const Json& account);
// The bank line, or empty when no account number is on record.
QString bankLine(const Json& account);
// One account prepared for the directory's filter: the lower-cased texts a search looks through.
struct DirectoryEntry {
    int row = 0;          // index in the console's accounts list
    bool student = false;
    QString haystack;     // name, e-mail, system, qualification and college, lower case, "\n"-joined
};
std::vector<DirectoryEntry> directoryIndex(const std::vector<Json>& accounts);
enum class DirectoryGroup { All, Doctors, Students };
QString groupKey(DirectoryGroup group);  // "all", "doctors", "students"
// The rows of the group that contain the query (as typed, lower-cased), in the server's order.
std::vector<int> filterDirectory(const std::vector<DirectoryEntry>& index, DirectoryGroup group, const QString& query);

// ---- Clinics ----
QString clinicSubtitle(const Json& clinic);
QString medicineLineText(const Json& line);

// ---- Support tickets ----
QString ticketStatus(const Json& ticket);  // lower case, "open" when absent
QString incidentNumber(const Json& ticket);
QString ticketPriority(const Json& ticket);
QString ticketCaller(const Json& ticket);
QString statusTagText(const QString& status);  // capitals, underscores as blanks
QColor statusTagColor(const QString& status);
// The four states the menu offers: value and label.
struct TicketState {
    const char* value;
    const char* label;
};
const std::vector<TicketState>& ticketStates();
// The menu's choice for a ticket's status: its own when it is one of the four, else "open".
QString menuState(const QString& status);
bool isSupportComment(const Json& comment);
QString commentWords(const Json& comment);
QString dateOf(const QString& isoDateTime);  // the text before the first "T"
// "velmora-support-" and the ticket id, with every run of characters other than letters, digits
// and "-" turned into one "-", so an id can name no folder and no hidden file.
QString attachmentFileName(const QString& ticketId);

// ---- Promotions ----
// The type of a banner from its first bytes: "image/jpeg", "image/png", "image/webp"; empty when
// the bytes are none of these.
QString bannerType(const QByteArray& bytes);
constexpr qint64 kBannerMaxBytes = 5 * 1024 * 1024;
QString audienceLabel(const QString& audience);  // "ALL PATIENTS" for "all_patients"

}  // namespace AdminRecords
