#pragma once

#include "core/json/json_util.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The option lists of the case-taking pickers. The keyword rules run on the device the moment a
// complaint is chosen; the server's options for that complaint arrive later and are merged over
// them.
namespace CaseTakingOptions {

const QStringList& defaultLocations();
const QStringList& defaultSensations();
const QStringList& defaultConcomitants();

// The list of the first rule whose keyword occurs in the lower-cased complaint, else the default.
QStringList getLocations(const QString& complaint);
QStringList getSensations(const QString& complaint);
QStringList getConcomitants(const QString& complaint);

// The server's answer for one complaint, read into lists of labels.
struct ServerOptions {
    QStringList location;
    QStringList sensation;
    QStringList aggravation;
    QStringList amelioration;
    QStringList concomitants;
    QStringList associatedSymptoms;
    std::vector<Json> relatedRubrics;
    std::optional<QString> documentationNotice;
};

// Reads the reply; nullopt when it is not an object or a list element is not an object, in which
// case the caller keeps what it had.
std::optional<ServerOptions> readServerOptions(const Json& reply);

// The pickers' lists that the server can change.
struct MergedLists {
    QStringList location;
    QStringList sensation;
    QStringList aggravation;
    QStringList amelioration;
    QStringList concomitants;
    QStringList associatedSymptoms;
    std::vector<Json> relatedRubrics;
    std::optional<QString> documentationNotice;
};

// A non-empty server list replaces the current one; an empty one keeps it. The suggestions and
// the notice are always the server's, even when empty.
MergedLists merge(MergedLists current, const ServerOptions& server);

// "/clinics/{clinicId}/case-taking/options?complaint=…" with the complaint as one query value.
QString optionsPath(const QString& clinicId, const QString& complaint);

}  // namespace CaseTakingOptions
