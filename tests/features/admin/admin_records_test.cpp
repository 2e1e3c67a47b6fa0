// How the platform console reads the server's records: statistics, document and attachment
// names, the directory's groups and search, tickets and banner types.

#include "features/admin/data/admin_records.h"

#include <QTest>

namespace R = AdminRecords;

namespace {

// Feeds small JSON records to the free functions of AdminRecords and compares the text, flags or
// row numbers they return with fixed expectations, without a server or window. In the table-driven
// tests a slot ending in _data fills the rows, and the slot of the same name runs once per row and
// fetches the columns by name. Records cross those tables as text and are parsed in the test body.
// Parsing is dereferenced unchecked, here and in the bodies, so every literal has to be valid
// JSON.
Json parse(const char* text) { return *json::parse(QByteArray(text)); }

// Finds a card by the characters of its key, as QByteArray compares contents and not pointers. The
// result refers into the list that statCards() hands out, so that list must outlive the call. A
// misspelt key ends the whole run through qFatal, which never returns, so no value is needed after
// the loop.
const R::StatCard& card(const char* key) {
    for (const R::StatCard& c : R::statCards())
        if (QByteArray(c.key) == key) return c;
    qFatal("no such card");
}

}  // namespace

class AdminRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statValues_data() {
        QTest::addColumn<QString>("reply");  // empty: no reply yet
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no reply yet, repertory") << "" << "rubrics" << "—";
        QTest::newRow("no reply yet, clinics") << "" << "clinics" << "—";
        // Once a reply has come, a missing key falls back on the card's own default, 54129 here,
        // while the rows above show a dash because nothing has come yet.
        QTest::newRow("key missing keeps the default") << R"({"clinics": 4})" << "rubrics" << "54129";
        QTest::newRow("remedies default") << R"({})" << "remedies" << "644";
        QTest::newRow("complaints default") << R"({})" << "complaints" << "326";
        // A JSON null is treated like a missing key: clinics shows its default 0, neither a dash
        // nor the word null.
        QTest::newRow("null counts as missing") << R"({"clinics": null})" << "clinics" << "0";
        // Digits stay ungrouped whatever the locale, so 125000 gets no separators.
        QTest::newRow("a number has no grouping") << R"({"patients": 125000})" << "patients" << "125000";
        QTest::newRow("a text is shown as sent") << R"({"clinics": "12"})" << "clinics" << "12";
    }
    void statValues() {
        QFETCH(QString, reply);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        // The optional stays empty for rows without a reply. That is what separates "not loaded
        // yet" from a loaded but empty object, which must show defaults.
        std::optional<Json> stats;
        if (!reply.isEmpty()) stats = *json::parse(reply.toUtf8());
        QCOMPARE(R::statValue(stats, card(key.toLatin1().constData())), shown);
    }

    // The expected names are a lower-cased stem, a hyphen, the application id cut to eight
    // characters and the extension. Each row bends one of these parts.
    void documentNames_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("applicationId");
        QTest::addColumn<QString>("name");
        // The blank and the opening parenthesis collapse into one hyphen, the closing one leaves
        // another, and the joining hyphen makes it two before 3f2a9c1e. The j delimiter is needed
        // because the text holds a parenthesis followed by a quote, which would end a plain raw
        // string.
        QTest::newRow("parenthesis leaves a hyphen") << R"j({"name": "Medical Degree (Final)", "extension": ".pdf"})j"
                                                     << "3f2a9c1e-7b44" << "medical-degree-final--3f2a9c1e.pdf";
        QTest::newRow("no name") << R"({"extension": ".jpg"})" << "abcdefghij" << "document-abcdefgh.jpg";
        // An extension that does not begin with a dot is not repaired but replaced by .bin, as is
        // one with seven characters after the dot in the next row.
        QTest::newRow("extension without a dot") << R"({"name": "ID", "extension": "pdf"})" << "12345678" << "id-12345678.bin";
        QTest::newRow("seven characters after the dot") << R"({"name": "ID", "extension": ".abcdefg"})" << "12345678" << "id-12345678.bin";
        // Blanks around the extension are removed before it is judged, otherwise " .png " would
        // fail for not starting with a dot.
        QTest::newRow("extension trimmed") << R"({"name": "ID", "extension": " .png "})" << "12345678" << "id-12345678.png";
        QTest::newRow("short id used whole") << R"({"name": "Photo", "extension": ".png"})" << "a7" << "photo-a7.png";
        // The run "../" becomes a single hyphen, so neither dots nor slashes of the stored name
        // reach the file name. The hyphen is kept at the front.
        QTest::newRow("leading marks keep a hyphen") << R"({"name": "../Secret", "extension": ".pdf"})" << "x1" << "-secret-x1.pdf";
        QTest::newRow("no extension") << R"({"name": "Scan"})" << "x1" << "scan-x1.bin";
    }
    void documentNames() {
        QFETCH(QString, document);
        QFETCH(QString, applicationId);
        QFETCH(QString, name);
        QCOMPARE(R::documentFileName(*json::parse(document.toUtf8()), applicationId), name);
    }

    // Unlike document names, the id is used at full length: the nine characters of 9a8b-7c6d all
    // remain. A run of other characters turns into one hyphen, so "../../.bashrc" gives "-bashrc"
    // behind the prefix's own hyphen.
    void attachmentNames() {
        QCOMPARE(R::attachmentFileName(QStringLiteral("9a8b-7c6d")), QStringLiteral("velmora-support-9a8b-7c6d"));
        QCOMPARE(R::attachmentFileName(QStringLiteral("../../.bashrc")), QStringLiteral("velmora-support--bashrc"));
        QCOMPARE(R::attachmentFileName(QStringLiteral("a/b")), QStringLiteral("velmora-support-a-b"));
    }

    void applicationRows() {
        // The student flag is the text "true" and not a JSON boolean, so it must not count as set.
        // The other keys are absent to bring out the fallbacks.
        const Json bare = parse(R"({"id": "a1", "is_student": "true"})");
        QCOMPARE(R::applicationTitle(bare), QStringLiteral("Clinic"));
        // With both halves missing the separator still stands, blanks included.
        QCOMPARE(R::applicationSubtitle(bare), QStringLiteral(" • "));
        QVERIFY(!R::applicationIsStudent(bare));
        QCOMPARE(R::decisionMessage(QStringLiteral("on_hold")), QStringLiteral("Application on hold"));
        QCOMPARE(R::decisionMessage(QStringLiteral("approved")), QStringLiteral("Application approved"));
    }

    void accounts_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("student");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("bank");
        // The role alone makes a student, even against an explicit false flag. Such an account
        // gets college, semester and role chips and no fee chip, and the numeric semester is
        // turned into text.
        QTest::newRow("student by role") << R"({"is_student": false, "system_role": "student", "college_details": "GHMC", "current_semester": 6})"
                                         << true << "Homeopathy" << "pending"
                                         << QStringList{"College: GHMC", "Semester: 6", "Role: Student Intern"} << "";
        // An empty registration number yields no chip, while a missing fee is still shown as ₹0.
        // The offer status is lower-cased, and a missing UPI reads N/A because other bank details
        // exist.
        QTest::newRow("doctor with bank, no upi")
            << R"({"medical_system": "Ayurveda", "qualification": "BAMS", "registration_number": "", "offer_status": "ACCEPTED", "bank_account_number": "123", "bank_ifsc_code": "IFSC1", "bank_account_holder_name": "R V"})"
            << false << "Ayurveda" << "accepted" << QStringList{"Degree: BAMS", "Fee: ₹0"}
            << "Bank: 123 | IFSC: IFSC1 | Holder: R V | UPI: N/A";
        // The fee keeps its fraction, and without bank details the bank line is empty.
        QTest::newRow("doctor fee as sent") << R"({"consultation_fee": 450.5, "specialization": "Skin"})" << false << "Homeopathy"
                                            << "pending" << QStringList{"Spec: Skin", "Fee: ₹450.5"} << "";
    }
    void accounts() {
        QFETCH(QString, account);
        QFETCH(bool, student);
        QFETCH(QString, system);
        QFETCH(QString, offer);
        QFETCH(QStringList, chips);
        QFETCH(QString, bank);
        const Json a = *json::parse(account.toUtf8());
        QCOMPARE(R::accountIsStudent(a), student);
        QCOMPARE(R::accountSystem(a), system);
        QCOMPARE(R::offerStatus(a), offer);
        QCOMPARE(R::accountChips(a), chips);
        QCOMPARE(R::bankLine(a), bank);
    }

    void offerLinks() {
        const QString base = QStringLiteral("https://web.example");
        // An empty offer_url counts as absent, so the link is built from the base address and the
        // token.
        QCOMPARE(R::offerLink(parse(R"({"offer_url": "", "offer_token": "tok"})"), base),
                 QStringLiteral("https://web.example/#/doctor-offer?token=tok"));
        // When both are present the ready-made address wins and the token is ignored.
        const Json withUrl = {{"offer_url", "https://x/offer"}, {"offer_token", "tok"}};
        QCOMPARE(R::offerLink(withUrl, base), QStringLiteral("https://x/offer"));
        QVERIFY(!R::hasOfferLink(parse(R"({"offer_url": ""})")));
    }

    void directoryFilter() {
        // One row for each way of being grouped: Asha has no student mark and counts as a doctor,
        // Riya is a student by flag, Dev by role.
        const std::vector<Json> rows = {parse(R"({"full_name": "Asha", "medical_system": "Ayurveda"})"),
                                        parse(R"({"full_name": "Riya", "is_student": true, "college_details": "GHMC Kerala"})"),
                                        parse(R"({"full_name": "Dev Rao", "email": "DEV@x.in", "system_role": "student"})")};
        // The index is built once and serves every query below. Filtering returns positions in
        // `rows`, in their original order, and not copies of the records.
        const auto index = R::directoryIndex(rows);
        // An empty query matches everything. The parentheses around the vector keep the commas in
        // its braces from splitting the macro's arguments.
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::All, {}), (std::vector<int>{0, 1, 2}));
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::Doctors, {}), (std::vector<int>{0}));
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::Students, {}), (std::vector<int>{1, 2}));
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::All, QStringLiteral("kerala")), (std::vector<int>{1}));
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::All, QStringLiteral("AYUR")), (std::vector<int>{0}));
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::All, QStringLiteral("dev@")), (std::vector<int>{2}));
        // The query is used as typed: a trailing blank must match too.
        QCOMPARE(R::filterDirectory(index, R::DirectoryGroup::All, QStringLiteral("dev ")), (std::vector<int>{2}));
        // Group and query must both hold. Riya matches the text but is a student.
        QVERIFY(R::filterDirectory(index, R::DirectoryGroup::Doctors, QStringLiteral("riya")).empty());
        // Texts of two keys never join into one match.
        QVERIFY(R::filterDirectory(index, R::DirectoryGroup::All, QStringLiteral("ashaayur")).empty());
    }

    void tickets_data() {
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caller");
        // With only an id, the status falls back to open, which also gives P2, the number comes
        // from the id's first eight characters in upper case, and the caller is "User".
        QTest::newRow("bare uuid") << R"({"id": "9a8b7c6d-5e4f-4a3b"})" << "INC-9A8B7C6D" << "OPEN" << "P2 - High" << "open" << "User";
        // An id shorter than eight characters is used whole. The tag shows the underscore as a
        // blank, while the menu keeps the raw status.
        QTest::newRow("in progress") << R"({"id": "t2", "status": "in_progress", "contact_email": "a@b.in"})" << "INC-T2"
                                     << "IN PROGRESS" << "P3 - Moderate" << "in_progress" << "a@b.in";
        // A stored incident number goes before one made from the id. Escalated has no menu entry
        // of its own, so the menu falls back to open although the tag still says ESCALATED.
        QTest::newRow("escalated") << R"({"id": "t3", "incident_number": "INC-9", "status": "Escalated", "caller_name": "Ann"})"
                                   << "INC-9" << "ESCALATED" << "P3 - Moderate" << "open" << "Ann";
        // Hyphens go before the cut to eight. Cutting first would take "ab-cd-ef" and leave only
        // ABCDEF.
        QTest::newRow("hyphen within the first eight") << R"({"id": "ab-cd-ef-gh-ij"})" << "INC-ABCDEFGH" << "OPEN" << "P2 - High"
                                                       << "open" << "User";
    }
    void tickets() {
        QFETCH(QString, ticket);
        QFETCH(QString, number);
        QFETCH(QString, tag);
        QFETCH(QString, priority);
        QFETCH(QString, menu);
        QFETCH(QString, caller);
        const Json t = *json::parse(ticket.toUtf8());
        QCOMPARE(R::incidentNumber(t), number);
        QCOMPARE(R::statusTagText(R::ticketStatus(t)), tag);
        QCOMPARE(R::ticketPriority(t), priority);
        QCOMPARE(R::menuState(R::ticketStatus(t)), menu);
        QCOMPARE(R::ticketCaller(t), caller);
    }

    void comments() {
        // The word support anywhere in the author, in any case, is enough. Otherwise the admin
        // flag decides, and it must be a real boolean.
        QVERIFY(R::isSupportComment(parse(R"({"author": "Velmora SUPPORT team"})")));
        QVERIFY(R::isSupportComment(parse(R"({"author": "Meera", "is_admin": true})")));
        QVERIFY(!R::isSupportComment(parse(R"({"author": "Meera", "is_admin": "true"})")));
        QCOMPARE(R::commentWords(parse(R"({"text": "from text"})")), QStringLiteral("from text"));
        // When both keys are present, "comment" is preferred to "text".
        QCOMPARE(R::commentWords(parse(R"({"comment": "c", "text": "t"})")), QStringLiteral("c"));
        QCOMPARE(R::dateOf(QStringLiteral("2026-12-18T09:30:00")), QStringLiteral("2026-12-18"));
    }

    void bannerTypes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0rest", 8) << "image/jpeg";
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\nrest", 12) << "image/png";
        // The explicit length matters: the size field holds zero bytes, at which a plain C string
        // would end. Four groups of four bytes make 16.
        QTest::newRow("webp") << QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) << "image/webp";
        // The RIFF mark is shared with other formats, so the four bytes at offset 8 must be
        // checked too.
        QTest::newRow("riff but not webp") << QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16) << "";
        QTest::newRow("html") << QByteArray("<html>") << "";
    }
    void bannerTypes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(R::bannerType(bytes), type);
    }

    void audienceLabels() {
        QCOMPARE(R::audienceLabel(QStringLiteral("all_patients")), QStringLiteral("ALL PATIENTS"));
        QCOMPARE(R::audienceLabel(QStringLiteral("all_doctors")), QStringLiteral("ALL DOCTORS"));
    }
};

// A core application is enough because nothing here creates a widget, so the test runs without a
// display.
QTEST_GUILESS_MAIN(AdminRecordsTest)
#include "admin_records_test.moc"
