#pragma once

// The online doctor profiles as the clinic owner's editor writes them: the whole record of every
// profile the editor made or changed, and the photos uploaded for them. Shared between the
// clinic's online doctors list (routes_online.cpp) and the editor's own routes.

#include "local_platform.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

struct OnlineDoctorProfileBook {
    std::vector<Json> profiles;          // in the order they were made; each has "id" and "clinic_id"
    QHash<QString, QByteArray> photos;   // by profile id
    int photoVersion = 0;

    Json* find(const QString& id) {
        for (Json& p : profiles) {
            if (json::str(p, "id") == id) return &p;
        }
        return nullptr;
    }

    // The row as the list shows it: a stored photo gets an address on the host the request came to.
    static Json shown(Json row, const RecordedRequest& request) {
        const QString path = json::str(row, "photo_path");
        row.erase("photo_path");
        if (!path.isEmpty()) {
            row["photo_url"] = json::toStd(QStringLiteral("http://") + QString::fromLatin1(request.header("Host")) + path);
        }
        return row;
    }

    // The clinic's list: the base rows with the editor's record laid over each, then the
    // editor's profiles the base does not know.
    Json listFor(const QString& clinicId, Json base, const RecordedRequest& request) const {
        Json out = Json::array();
        QSet<QString> seen;
        for (Json& row : base) {
            const QString id = json::str(row, "id");
            seen.insert(id);
            for (const Json& p : profiles) {
                if (json::str(p, "id") == id) row.update(p);
            }
            out.push_back(shown(row, request));
        }
        for (const Json& p : profiles) {
            if (json::str(p, "clinic_id") == clinicId && !seen.contains(json::str(p, "id"))) out.push_back(shown(p, request));
        }
        return out;
    }
};
