// The online side's requests as they leave the repository: method, target with its encoded ids
// and query, body and upload parts, and what a reply of the wrong shape or an unread one does.

#include "core/api/api_errors.h"
#include "features/online_doctors/data/online_doctors_repository.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTest>

#include <functional>

namespace {

// Ids with a slash, a space and a question mark: each must stay one path segment.
const QString kAppointment = QStringLiteral("a/1 ?");
// Appears as c%201%2Fx in the expected targets. With the slash left as it is, the id would split
// into two segments and the path would name another resource.
const QString kClinic = QStringLiteral("c 1/x");

// One row of the request table: a call, what must leave for the server, and a reply the call
// accepts. method, target and body are expectations, while reply is only fed back.
struct Call {
    // Serves as the QTest row name and as the key by which the later tests pick their calls. Keep
    // it unique, and rename it there too: a name that no longer matches adds no row and so raises
    // no failure.
    const char* name;
    QByteArray method;
    QByteArray target;
    QByteArray body;  // the JSON body as sent; empty for none
    QByteArray reply;
    // Takes the repository by value, so the coroutine frame holds its own object and the temporary
    // passed by the tests may end before the task does.
    std::function<QCoro::Task<void>(OnlineDoctorsRepository)> run;
};

// Wraps a typed call as one without a result, so that calls with different result types fit in one
// table. The value is dropped, but a failure still comes out through co_await. T has to be named,
// as in send<Json>, because it cannot be deduced from a lambda.
template <typename T>
std::function<QCoro::Task<void>(OnlineDoctorsRepository)> send(std::function<QCoro::Task<T>(OnlineDoctorsRepository&)> call) {
    // The repository parameter lives in the coroutine frame, so the reference given to call stays
    // valid across the await. The captured call stays in the lambda object instead, which must
    // therefore outlive the task; the static table sees to that.
    return [call](OnlineDoctorsRepository repository) -> QCoro::Task<void> { (void)co_await call(repository); };
}

// The counterpart for calls whose task carries no value. These are the calls whose reply body is
// ignored, as unreadRepliesCountAnyTwoHundred checks.
std::function<QCoro::Task<void>(OnlineDoctorsRepository)> sendVoid(std::function<QCoro::Task<void>(OnlineDoctorsRepository&)> call) {
    return [call](OnlineDoctorsRepository repository) -> QCoro::Task<void> { co_await call(repository); };
}

// Built on first use and kept unchanged for the whole run, so the tests can pass an index through
// an int column and look the entry up again later.
const std::vector<Call>& calls() {
    // The two searches encode a blank differently, and both forms are fixed here: the remedy
    // search sends "nux v&a" as nux+v%26a, the message search sends %20 after trimming the outer
    // blanks. A direction of all or a search of blanks leaves its parameter out.
    static const std::vector<Call> table = {
        {"doctor profile", "GET", "/online/doctor/me", {}, R"({"id":"d1"})",
         send<Json>([](OnlineDoctorsRepository& r) { return r.doctorProfile(); })},
        {"today", "GET", "/online/doctor/today", {}, "[]",
         send<std::vector<Json>>([](OnlineDoctorsRepository& r) { return r.todayConsultations(); })},
        {"history", "GET", "/online/doctor/history", {}, "[]",
         send<std::vector<Json>>([](OnlineDoctorsRepository& r) { return r.consultationHistory(); })},
        {"profile save", "PUT", "/online/doctor/profile", R"({"consultation_fee":500})", "{}",
         sendVoid([](OnlineDoctorsRepository& r) { return r.saveProfile(Json{{"consultation_fee", 500}}); })},
        {"join", "POST", "/online/appointments/a%2F1%20%3F/join", {}, R"({"join_url":"https://meet.example/x"})",
         send<Json>([](OnlineDoctorsRepository& r) { return r.joinConsultation(kAppointment); })},
        {"case start", "POST", "/online/appointments/a%2F1%20%3F/case/start", {}, R"({"case_id":"k1"})",
         send<Json>([](OnlineDoctorsRepository& r) { return r.startCase(kAppointment); })},
        {"complete", "POST", "/online/appointments/a%2F1%20%3F/complete", {}, "{}",
         sendVoid([](OnlineDoctorsRepository& r) { return r.completeConsultation(kAppointment); })},
        {"prescription", "POST", "/online/appointments/a%2F1%20%3F/prescription", R"({"content":"Rest","medicines":[]})", "{}",
         send<Json>([](OnlineDoctorsRepository& r) {
             // The empty medicines list has to reach the server as [], not be dropped from the
             // body.
             return r.sharePrescription(kAppointment, Json{{"content", "Rest"}, {"medicines", Json::array()}});
         })},
        {"documents", "GET", "/online/appointments/a%2F1%20%3F/documents", {}, "[]",
         send<std::vector<Json>>([](OnlineDoctorsRepository& r) { return r.patientDocuments(kAppointment); })},
        {"prescription pdf", "GET", "/online/appointments/a%2F1%20%3F/prescription/pdf", {}, "%PDF-1.4",
         send<QByteArray>([](OnlineDoctorsRepository& r) { return r.prescriptionPdf(kAppointment); })},
        {"clinic consultations", "GET", "/online/clinics/c%201%2Fx/online-consultations", {}, "[]",
         send<std::vector<Json>>([](OnlineDoctorsRepository& r) { return r.clinicConsultations(kClinic); })},
        {"clinic case", "GET", "/clinics/c%201%2Fx/cases/k%2F2", {}, R"({"id":"k/2"})",
         send<Json>([](OnlineDoctorsRepository& r) { return r.clinicCase(kClinic, QStringLiteral("k/2")); })},
        {"doctor profiles", "GET", "/online/clinics/c%201%2Fx/doctors", {}, "[]",
         send<Json>([](OnlineDoctorsRepository& r) { return r.doctorProfiles(kClinic); })},
        {"staff", "GET", "/clinics/c%201%2Fx/staff", {}, "[]",
         send<Json>([](OnlineDoctorsRepository& r) { return r.clinicStaff(kClinic); })},
        {"profile create", "POST", "/online/clinics/c%201%2Fx/doctors", R"({"user_id":"u1"})", R"({"id":"p1"})",
         send<Json>([](OnlineDoctorsRepository& r) { return r.createDoctorProfile(kClinic, Json{{"user_id", "u1"}}); })},
        {"profile update", "PUT", "/online/clinics/c%201%2Fx/doctors/p%2F1", R"({"name":"Asha"})", "{}",
         sendVoid([](OnlineDoctorsRepository& r) { return r.updateDoctorProfile(kClinic, QStringLiteral("p/1"), Json{{"name", "Asha"}}); })},
        {"remedy search", "GET", "/clinics/c%201%2Fx/remedies/search?q=nux+v%26a", {}, R"([{"name":"Nux Vomica"}])",
         send<QStringList>([](OnlineDoctorsRepository& r) { return r.searchRemedies(kClinic, QStringLiteral("nux v&a")); })},
        {"messages, all", "GET", "/whatsapp/messages?limit=100", {}, "[]",
         send<Json>([](OnlineDoctorsRepository& r) { return r.whatsAppMessages(QStringLiteral("all"), QStringLiteral("  ")); })},
        {"messages, inbound search", "GET", "/whatsapp/messages?limit=100&direction=inbound&search=fever%20%26%20cold", {}, "[]",
         send<Json>([](OnlineDoctorsRepository& r) { return r.whatsAppMessages(QStringLiteral("inbound"), QStringLiteral(" fever & cold ")); })},
        {"reply with patient", "POST", "/whatsapp/reply",
         R"({"phone":"+91 98","message":"Take rest","patient_name":"Meera","patient_id":"p7"})", "{}",
         sendVoid([](OnlineDoctorsRepository& r) {
             return r.sendWhatsAppReply(QStringLiteral("+91 98"), QStringLiteral("Take rest"), QStringLiteral("Meera"), QStringLiteral("p7"));
         })},
        {"reply without patient", "POST", "/whatsapp/reply",
         R"({"phone":"+91 98","message":"Hi","patient_name":"Patient","patient_id":null})", "{}",
         sendVoid([](OnlineDoctorsRepository& r) {
             // A missing patient id must be sent as an explicit null, with the key still present.
             // The name "Patient" comes from the caller here and is not filled in by the
             // repository.
             return r.sendWhatsAppReply(QStringLiteral("+91 98"), QStringLiteral("Hi"), QStringLiteral("Patient"), std::nullopt);
         })},
    };
    return table;
}

}  // namespace

// Runs the repository against the fake server of TestServices, which answers with prepared replies
// and records what was sent. The table-driven request cases pick an entry of calls(), let its run
// wrapper make the request, and then look at the recorded request or at whether the task failed.
// Each case creates its own TestServices, so neither handlers nor recorded requests carry over.
class OnlineDoctorsRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<int>("call");
        // Every entry becomes a row, so a call added to the table is tested without a change here.
        for (size_t i = 0; i < calls().size(); ++i) QTest::newRow(calls()[i].name) << int(i);
    }
    void requests() {
        QFETCH(int, call);
        const Call& c = calls()[size_t(call)];
        TestServices env;
        // The handler takes any path, so a wrong target is still answered and then fails in the
        // comparison below, where both texts are printed.
        env.server.on(c.method, QStringLiteral("/*"), FakeReply::raw(200, c.reply));
        const auto done = runTask(c.run(OnlineDoctorsRepository(env.api())));
        // The inner condition keeps errorText from being called without an error, since QVERIFY2
        // may evaluate its message even when the check passes.
        QVERIFY2(done.ok(), qPrintable(done.ok() ? QString() : errorText(done.error)));
        const QList<RecordedRequest> sent = env.server.requests();
        // A retry or an extra lookup before the call would fail here.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, c.method);
        QCOMPARE(sent.first().target, c.target);
        // An empty body in the table means nothing may be sent, not even {}. A POST such as join
        // has to go out bare.
        if (c.body.isEmpty()) {
            QVERIFY2(sent.first().body.isEmpty(), sent.first().body.constData());
        } else {
            // The sent body is parsed and dumped again, so spacing does not matter, but key order
            // and number form do: 500 must not turn into 500.0.
            QCOMPARE(QByteArray::fromStdString(sent.first().json().dump()), c.body);
            QCOMPARE(sent.first().header("content-type"), QByteArray("application/json"));
        }
    }

    void photosGoUpAsOneFilePart_data() {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("the doctor's own") << true << QByteArray("/online/doctor/me/photo");
        QTest::newRow("a clinic profile's") << false << QByteArray("/online/clinics/c%201%2Fx/doctors/p%2F1/photo");
    }
    void photosGoUpAsOneFilePart() {
        QFETCH(bool, own);
        TestServices env;
        env.server.on("POST", QStringLiteral("/*"), FakeReply::json({{"photo_url", "https://x/p.jpg"}}));
        OnlineDoctorsRepository repository(env.api());
        // The start of a JPEG and 16 filler bytes. The fifth byte is zero, so data cut off at the
        // first zero byte would fail the comparison of the part.
        const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(16, 'x');
        const auto reply = own ? runTask(repository.uploadProfilePhoto(jpeg, QStringLiteral("me.jpg"), QStringLiteral("image/jpeg")))
                               : runTask(repository.uploadDoctorPhoto(kClinic, QStringLiteral("p/1"), jpeg, QStringLiteral("me.jpg"),
                                                                      QStringLiteral("image/jpeg")));
        QVERIFY(reply.ok());
        QCOMPARE(json::str(*reply.value, "photo_url"), QStringLiteral("https://x/p.jpg"));
        const QList<RecordedRequest> sent = env.server.requests();
        QCOMPARE(sent.size(), 1);
        // QTEST compares with the target column of the current row, which is why that column is
        // not fetched above.
        QTEST(sent.first().target, "target");
        QCOMPARE(sent.first().parts.size(), 1);
        const MultipartPart& part = sent.first().parts.first();
        QVERIFY(part.isFile);
        QCOMPARE(part.name, QByteArray("file"));
        QCOMPARE(part.fileName, QByteArray("me.jpg"));
        QCOMPARE(part.contentType, QByteArray("image/jpeg"));
        QCOMPARE(part.data, jpeg);
    }

    // The replies are valid JSON with status 200 but of the wrong shape: an object where a list is
    // due, a list where an object is due, or a list whose entries are not objects.
    void repliesOfTheWrongShapeFail_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("reply");
        // Finds the call by its name and adds a row named after call and reply, which keeps the
        // two remedy search rows apart.
        const auto row = [](const char* name, const QByteArray& reply) {
            for (size_t i = 0; i < calls().size(); ++i)
                if (QByteArray(calls()[i].name) == name) QTest::newRow((QByteArray(name) + " " + reply).constData()) << int(i) << reply;
        };
        row("doctor profile", "[]");
        // A wrapped list is not unwrapped: it must fail even though items is an empty list.
        row("today", R"({"items":[]})");
        row("history", "[1]");
        row("documents", "{}");
        row("clinic consultations", R"(["x"])");
        row("clinic case", "[]");
        row("remedy search", R"({"name":"Nux"})");
        row("remedy search", R"(["Nux"])");
    }
    void repliesOfTheWrongShapeFail() {
        QFETCH(int, call);
        QFETCH(QByteArray, reply);
        const Call& c = calls()[size_t(call)];
        TestServices env;
        env.server.on(c.method, QStringLiteral("/*"), FakeReply::raw(200, reply));
        // The status is 200, so the error has to come from the check of the shape. Its text is not
        // compared.
        QVERIFY(runTask(c.run(OnlineDoctorsRepository(env.api()))).error);
    }

    // Nobody reads these replies, so any 2xx is done; a refusal still fails.
    void unreadRepliesCountAnyTwoHundred_data() {
        QTest::addColumn<int>("call");
        for (size_t i = 0; i < calls().size(); ++i) {
            const QByteArray name(calls()[i].name);
            // These calls return no value. Calls such as prescription and profile create are left
            // out because they hand the reply on.
            if (name == "profile save" || name == "complete" || name == "profile update" || name == "reply with patient")
                QTest::newRow(name.constData()) << int(i);
        }
    }
    void unreadRepliesCountAnyTwoHundred() {
        QFETCH(int, call);
        const Call& c = calls()[size_t(call)];
        TestServices env;
        // HTML would fail a call that parses its reply, so success here shows that the body is not
        // parsed.
        env.server.on(c.method, QStringLiteral("/*"), FakeReply::raw(200, "<html>ok</html>", "text/html"));
        QVERIFY(runTask(c.run(OnlineDoctorsRepository(env.api()))).ok());
        // Takes over from the handler above. The same call must now fail, so ignoring the body
        // does not mean ignoring the status.
        env.server.on(c.method, QStringLiteral("/*"), FakeReply::json({{"detail", "Not yours"}}, 403));
        QVERIFY(runTask(c.run(OnlineDoctorsRepository(env.api()))).error);
    }

    void remedyNamesSkipNamelessEntries() {
        TestServices env;
        env.server.on("GET", QStringLiteral("/clinics/c1/remedies/search"),
                      FakeReply::json(Json::parse(R"([{"name":"Sepia"},{"id":"r2"},{"name":""},{"name":"Sulphur"}])")));
        // The second entry has no name and the third an empty one, so two names remain, in the
        // order of the reply. Nameless objects are skipped, while an entry that is not an object
        // fails the whole search, as the ["Nux"] row above shows.
        const auto names = runTask(OnlineDoctorsRepository(env.api()).searchRemedies(QStringLiteral("c1"), QStringLiteral("s")));
        QVERIFY(names.ok());
        QCOMPARE(*names.value, (QStringList{"Sepia", "Sulphur"}));
    }

    // Compares the link's text without fetching it. The link is built on the client's own base
    // URL, so it follows the host the client is set to.
    void theGuideLiesOnTheApiHost() {
        TestServices env;
        QCOMPARE(OnlineDoctorsRepository(env.api()).navigationGuideLink(),
                 env.api().baseUrl() + QStringLiteral("/online/doctor/navigation-guide-pdf"));
    }
};

// The replies arrive through the event loop, so these cases need the application object that
// QTEST_MAIN creates.
QTEST_MAIN(OnlineDoctorsRepositoryTest)
#include "online_doctors_repository_test.moc"
