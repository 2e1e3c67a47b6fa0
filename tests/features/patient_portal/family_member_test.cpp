// The family-member record and the add/edit dialog: reading the server's maps, the body the
// dialog sends and where it sends it.

#include "features/patient_portal/add_edit_family_member_dialog.h"
#include "features/patient_portal/family_member_model.h"
#include "support/message_bar_text.h"
#include "support/screen_harness.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Checks how a family member is read from the server's JSON and how the add/edit dialog turns its
// fields back into a request body. The record tests call fromJson() alone; the dialog tests run
// against the harness's fake server and drive the widgets by object name. The arguments decide
// where a save goes: no member plus a clinic and patient id posts to the clinic's route, while an
// existing member without those ids is put to the patient portal. A save closes the dialog only on
// success, so the tests wait for the result or for the message bar before they read anything.
class FamilyMemberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromJson_data() {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<int>("age");  // -1: none
        QTest::addColumn<QString>("height");
        QTest::newRow("missing keys") << QByteArray("{}") << "" << "Family" << -1 << "<none>";
        QTest::newRow("integer age, number height") << QByteArray(R"({"full_name":"Rahul","relation":"Husband","age":42,"height":170})")
                                                   << "Rahul" << "Husband" << 42 << "170";
        QTest::newRow("age as text") << QByteArray(R"({"age":"42"})") << "" << "Family" << 42 << "<none>";
        QTest::newRow("fractional age") << QByteArray(R"({"age":30.5})") << "" << "Family" << -1 << "<none>";
        QTest::newRow("empty age") << QByteArray(R"({"age":""})") << "" << "Family" << -1 << "<none>";
        QTest::newRow("age in words") << QByteArray(R"({"age":"forty"})") << "" << "Family" << -1 << "<none>";
    }
    void fromJson() {
        QFETCH(QByteArray, map);
        QFETCH(QString, name);
        QFETCH(QString, relation);
        QFETCH(int, age);
        QFETCH(QString, height);
        const FamilyMemberModel m = FamilyMemberModel::fromJson(Json::parse(map.toStdString()));
        QCOMPARE(m.fullName, name);
        QCOMPARE(m.relation, relation);
        QCOMPARE(m.age.value_or(-1), age);
        QCOMPARE(m.height.value_or(QStringLiteral("<none>")), height);
        QCOMPARE(m.id, QString());
    }

    void nullBloodGroupIsNone() {
        QVERIFY(!FamilyMemberModel::fromJson(Json::parse(R"({"blood_group":null})")).bloodGroup.has_value());
    }

    // Adds a member from the clinic's side, from the refused blank name to the complete body.
    void clinicSidePostsTheWholeBody() {
        ScreenHarness h;
        auto* dialog = new AddEditFamilyMemberDialog(h.env.api(), std::nullopt, QStringLiteral("c1"), QStringLiteral("p1"), h.window.get());
        dialog->open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Family Member"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("familyName"));
        QVERIFY(waitUntil([&] { return name->hasFocus(); }));
        // Three blanks must count as an empty name. Return tries to save, the field reports
        // "Required" and nothing is sent, which the single POST counted below confirms.
        QTest::keyClicks(name, "   ");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(labelText(dialog, QStringLiteral("familyNameError")), QStringLiteral("Required"));
        name->setText(QStringLiteral(" Diya Iyer "));
        dialog->findChild<QComboBox*>(QStringLiteral("familyRelation"))->setCurrentText(QStringLiteral("Daughter"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("familyAge")), "9");
        dialog->findChild<QComboBox*>(QStringLiteral("familyBloodGroup"))->setCurrentText(QStringLiteral("O+"));
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return dialog->result() == QDialog::Accepted && !dialog->isVisible(); }));
        const auto requests = h.env.server.requests("POST", QStringLiteral("/clinics/c1/patients/p1/family-members"));
        QCOMPARE(requests.size(), 1);
        // The body names each field, with null for those left empty. The blanks around the name
        // are trimmed, the typed "9" is sent as a number, and "Female" is what the gender box
        // holds when nobody touches it.
        QCOMPARE_JSON(requests.front().json(),
                      Json({{"full_name", "Diya Iyer"}, {"relation", "Daughter"}, {"gender", "Female"}, {"age", 9}, {"height", nullptr},
                            {"weight", nullptr}, {"blood_group", "O+"}, {"diabetes", nullptr}, {"blood_pressure", nullptr},
                            {"thyroid", nullptr}, {"cholesterol", nullptr}, {"allergies", nullptr}}));
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/patient-portal/*")), 0);
        delete dialog;
    }

    // A refused save must not cost the user the input: the dialog stays open, shows the server's
    // detail behind "Error: " and keeps the typed name.
    void failedSaveStaysOpenWithTheMessage() {
        ScreenHarness h;
        h.env.server.on("POST", QStringLiteral("/clinics/c1/patients/p1/family-members"), FakeReply::json({{"detail", "Patient not found"}}, 404));
        auto* dialog = new AddEditFamilyMemberDialog(h.env.api(), std::nullopt, QStringLiteral("c1"), QStringLiteral("p1"), h.window.get());
        dialog->open();
        dialog->findChild<QLineEdit*>(QStringLiteral("familyName"))->setText(QStringLiteral("Diya"));
        dialog->findChild<QPushButton*>(QStringLiteral("familySave"))->click();
        QVERIFY(waitUntil([&] {
            return messageBarText(dialog) == QStringLiteral("Error: Patient not found");
        }));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("familyName"))->text(), QStringLiteral("Diya"));
        delete dialog;
    }

    // Values that the choice boxes do not offer must survive an edit unchanged. They are checked
    // twice, first as the dialog's fields and then in the body sent after a save without any
    // change.
    void editingKeepsStoredValuesThatAreNotAmongTheChoices() {
        ScreenHarness h;
        h.env.server.on("PUT", QStringLiteral("/patient-portal/family-members/*"), FakeReply::json(Json::object()));
        // Without a relation the record reads "Family"; an unlisted gender, group and answer too.
        const FamilyMemberModel member = FamilyMemberModel::fromJson(Json::parse(
            R"J({"id":"f 3","full_name":"Lakshmi","age":"61","gender":"Prefer not to say","blood_group":"Bombay (hh)","thyroid":"Treated"})J"));
        // A member with empty clinic and patient ids selects editing through the portal route, so
        // the save below is a PUT and not a POST.
        auto* dialog = new AddEditFamilyMemberDialog(h.env.api(), member, {}, {}, h.window.get());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Family Member"));
        const auto f = dialog->fields();
        QCOMPARE(f.relation, QStringLiteral("Family"));
        QCOMPARE(f.gender, QStringLiteral("Prefer not to say"));
        QCOMPARE(f.bloodGroup, QStringLiteral("Bombay (hh)"));
        QCOMPARE(f.thyroid, QStringLiteral("Treated"));
        // An answer the record lacks reads as empty text in the fields and goes out as null in the
        // body, not as an empty string.
        QCOMPARE(f.diabetes, QString());
        QCOMPARE(f.age, QStringLiteral("61"));
        dialog->open();
        dialog->findChild<QPushButton*>(QStringLiteral("familySave"))->click();
        QVERIFY(waitUntil([&] { return dialog->result() == QDialog::Accepted; }));
        const auto puts = h.env.server.requests("PUT", QStringLiteral("/patient-portal/family-members/*"));
        QCOMPARE(puts.size(), 1);
        // The raw target is compared because the blank in the id "f 3" has to be escaped as
        // "f%203" to stay one path segment.
        QCOMPARE(puts.front().target, QByteArray("/patient-portal/family-members/f%203"));
        const Json body = puts.front().json();
        QCOMPARE(json::str(body, "relation"), QStringLiteral("Family"));
        QCOMPARE(json::str(body, "gender"), QStringLiteral("Prefer not to say"));
        QCOMPARE(json::str(body, "blood_group"), QStringLiteral("Bombay (hh)"));
        QCOMPARE(json::str(body, "thyroid"), QStringLiteral("Treated"));
        QVERIFY(body["diabetes"].is_null());
        delete dialog;
    }

    void aChangedChoiceReplacesTheKeptValue() {
        ScreenHarness h;
        const FamilyMemberModel member = FamilyMemberModel::fromJson(Json::parse(R"({"id":"f4","full_name":"Ravi","relation":"Uncle"})"));
        // The dialog is never opened, as fields() already works after construction. It stands on
        // the stack below the harness, so it is destroyed before the API object it was given.
        AddEditFamilyMemberDialog dialog(h.env.api(), member);
        QCOMPARE(dialog.fields().relation, QStringLiteral("Uncle"));
        // "Uncle" is kept as long as nobody picks something else. A choice from the box must then
        // win over the kept value, or the edit would be lost.
        dialog.findChild<QComboBox*>(QStringLiteral("familyRelation"))->setCurrentText(QStringLiteral("Brother"));
        QCOMPARE(dialog.fields().relation, QStringLiteral("Brother"));
        // The record has no gender, so the box's own default shows.
        QCOMPARE(dialog.fields().gender, QStringLiteral("Female"));
    }
};

QTEST_MAIN(FamilyMemberTest)
#include "family_member_test.moc"
