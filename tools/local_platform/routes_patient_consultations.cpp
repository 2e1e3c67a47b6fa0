// The portal patient's online consultations: the list of the consultations page (dated around
// the platform's today, so one is always ready to join), joining (a meeting link for the browser),
// and the reports shared with the doctor: listed, fetched, uploaded and removed.

#include "core/platform/platform_services.h"
#include "local_platform.h"
#include "patient_consultation_book.h"
#include "support/fixtures.h"
#include "support/patient_consultation_fixtures.h"

#include <QHash>

#include <vector>

namespace {

struct Report {
    QString id, filename;
    QByteArray bytes, contentType;
};

struct PatientConsultationWorld {
    bool seeded = false;
    QDate day;
    Json consultations = Json::array();
    QHash<QString, std::vector<Report>> reports;  // by consultation id
    int next = 1;
};

bool isFixturePatient(const LocalPlatform::Account& account) { return account.id() == json::str(fixtures::patient(), "id"); }

PatientConsultationWorld& worldOf(LocalPlatform& platform) {
    PatientConsultationWorld& w = *platform.shared<PatientConsultationWorld>();
    const QDate today = Clock::istDate(QDateTime::currentDateTimeUtc());
    if (!w.seeded || w.day != today) {
        w.seeded = true;
        w.day = today;
        w.consultations = fixtures::patientConsultations(today);
        if (w.reports.isEmpty()) {
            w.reports[QStringLiteral("pc-ready")] = {
                {QStringLiteral("r1"), QStringLiteral("Thyroid profile.pdf"),
                 QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Count 0/Kids[]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"),
                 "application/pdf"},
                {QStringLiteral("r2"), QStringLiteral("Skin rash photo.png"),
                 QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
                 "image/png"}};
            w.reports[QStringLiteral("pc-past")] = {{QStringLiteral("r3"), QStringLiteral("Previous prescription.jpg"),
                                                     QByteArray::fromHex("ffd8ffe000104a464946"), "image/jpeg"}};
        }
    }
    return w;
}

Json* findOwn(LocalPlatform& platform, LocalPlatform::Call& call) {
    if (!call.account || !isFixturePatient(*call.account)) return nullptr;
    const QString id = call.param(QStringLiteral("appointmentId"));
    for (Json& c : worldOf(platform).consultations) {
        if (json::str(c, "id") == id) return &c;
    }
    return nullptr;
}

QString filePath(const QString& consultation, const QString& report) {
    return QStringLiteral("/online/patient/reports/") + consultation + QLatin1Char('/') + report;
}

void installPatientConsultationRoutes(LocalPlatform& platform) {
    platform.onSignedIn("GET", QStringLiteral("/online/patient/appointments"), [&platform](LocalPlatform::Call& call) {
        return FakeReply::json(isFixturePatient(*call.account) ? worldOf(platform).consultations : Json::array());
    });

    platform.onSignedIn("POST", QStringLiteral("/online/appointments/{appointmentId}/documents"), [&platform](LocalPlatform::Call& call) {
        Json* c = findOwn(platform, call);
        if (!c) return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
        PatientConsultationWorld& w = worldOf(platform);
        for (const MultipartPart& part : call.request.parts) {
            if (!part.isFile || part.name != "file") continue;
            if (part.data.size() > 10485760) return LocalPlatform::error(413, QStringLiteral("The file is larger than 10 MB."));
            w.reports[json::str(*c, "id")].push_back({QStringLiteral("u%1").arg(w.next++), QString::fromUtf8(part.fileName), part.data,
                                                      part.contentType});
            return FakeReply::json({{"message", "Document uploaded"}});
        }
        return LocalPlatform::error(400, QStringLiteral("No file was sent."));
    });

    platform.onSignedIn("DELETE", QStringLiteral("/online/appointments/{appointmentId}/documents/{documentId}"),
                        [&platform](LocalPlatform::Call& call) {
                            Json* c = findOwn(platform, call);
                            if (!c) return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
                            std::vector<Report>& list = worldOf(platform).reports[json::str(*c, "id")];
                            const QString id = call.param(QStringLiteral("documentId"));
                            const auto it = std::find_if(list.begin(), list.end(), [&](const Report& r) { return r.id == id; });
                            if (it == list.end()) return LocalPlatform::error(404, QStringLiteral("Document not found"));
                            list.erase(it);
                            return FakeReply::empty();
                        });

    platform.onSignedIn("GET", QStringLiteral("/online/patient/reports/{appointmentId}/{documentId}"), [&platform](LocalPlatform::Call& call) {
        Json* c = findOwn(platform, call);
        if (!c) return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
        for (const Report& r : worldOf(platform).reports.value(json::str(*c, "id"))) {
            if (r.id == call.param(QStringLiteral("documentId"))) return FakeReply::raw(200, r.bytes, r.contentType);
        }
        return LocalPlatform::error(404, QStringLiteral("Document not found"));
    });
}

}  // namespace

std::optional<FakeReply> patientConsultationJoin(LocalPlatform& platform, LocalPlatform::Call& call) {
    Json* c = findOwn(platform, call);
    if (!c) return std::nullopt;
    if (json::str(*c, "payment_status") != QLatin1String("paid"))
        return LocalPlatform::error(402, QStringLiteral("This consultation is not paid yet."));
    if (!json::isTrue(*c, "can_join")) return LocalPlatform::error(400, QStringLiteral("Joining opens 5 minutes before the scheduled time."));
    const QString id = json::str(*c, "id");
    return FakeReply::json({{"join_url", json::toStd(QStringLiteral("https://meet.example.org/velmora-") + id)},
                            {"doctor_name", json::at(*c, "doctor_name")}});
}

std::optional<FakeReply> patientConsultationDocuments(LocalPlatform& platform, LocalPlatform::Call& call) {
    Json* c = findOwn(platform, call);
    if (!c) return std::nullopt;
    const QString id = json::str(*c, "id");
    Json list = Json::array();
    for (const Report& r : worldOf(platform).reports.value(id)) {
        const QString file = filePath(id, r.id);
        list.push_back({{"id", json::toStd(r.id)},
                        {"filename", json::toStd(r.filename)},
                        {"url", json::toStd(file)},
                        {"download_url", json::toStd(file + QStringLiteral("?download=1"))}});
    }
    return FakeReply::json(list);
}

VELMORA_PLATFORM_ROUTES("patient_consultations", installPatientConsultationRoutes);
