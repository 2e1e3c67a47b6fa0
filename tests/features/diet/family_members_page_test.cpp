// The portal's family page against the fake server: the cards with their tags and vital chips,
// a failed list with Retry, the empty state, adding, editing with an unlisted relation kept, and
// removing with its confirmation, its cancel and its failure.

#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "features/diet/presentation/family_members_page.h"
#include "features/patient_portal/add_edit_family_member_dialog.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Drives FamilyMembersPage inside a Navigator window and compares what it shows with what the fake
// server was asked. FamilyHarness signs a patient in and sets the standing replies before it
// builds the page, so the first load already finds its answer. A page test then waits until the
// page has settled, clicks or calls it, and reads labels, members or recorded requests. The
// request log is cleared before the page exists, so the first load is GET number one and a reload
// is number two. The metatype lets a chip list travel through a test data column.
Q_DECLARE_METATYPE(std::vector<FamilyVitalChip>)

namespace {

const QString kList = QStringLiteral("/patient-portal/family-members");

// The values serve the checks: the id with a space must be escaped in a request path, the small l
// must become a capital in the avatar, and the empty name, missing gender and age of 30.5 show
// what a card does without them.
Json twoMembers() {
    return Json::parse(R"J([{"id":"f 1","full_name":"lakshmi Rao","relation":"Mother","gender":"Female","age":61,
                             "blood_group":"B+","blood_pressure":"No"},
                            {"id":"f2","full_name":"","relation":"Uncle","age":30.5}])J");
}

struct FamilyHarness {
    explicit FamilyHarness(Json list = twoMembers()) {
        env.signInAs(fixtures::patient());
        env.server.on("GET", kList, FakeReply::json(std::move(list)));
        env.server.on("POST", kList, FakeReply::json(Json::object(), 201));
        env.server.on("PUT", kList + QStringLiteral("/*"), FakeReply::json(Json::object()));
        env.server.on("DELETE", kList + QStringLiteral("/*"), FakeReply::empty());
        env.server.clearLog();
        navigator.resize(1100, 800);
        page = new FamilyMembersPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.show();
    }
    QList<QWidget*> cards() const { return page->findChildren<QWidget*>("familyCard"); }
    // Says only that no load is running, so a test that needs the cards waits for their count as
    // well.
    bool settled() const { return !page->isLoading(); }
    // Polls the whole window by object name, because the dialog comes up some time after the
    // click. The result of the wait is not used; the last line looks again and gives null for a
    // dialog that is absent or hidden, so callers check the pointer first.
    QDialog* dialog(const QString& name) {
        QDialog* d = nullptr;
        waitUntil([&] { return (d = navigator.window()->findChild<QDialog*>(name)) && d->isVisible(); });
        return d && d->isVisible() ? d : nullptr;
    }
    // Members are destroyed in reverse order, so the navigator goes before the env whose services
    // the page was given.
    TestServices env;
    Navigator navigator;
    FamilyMembersPage* page = nullptr;
};

FamilyMemberModel member(const char* text) { return FamilyMemberModel::fromJson(Json::parse(text)); }

}  // namespace

class FamilyMembersPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void vitalChips_data() {
        using Look = FamilyVitalChip::Look;
        QTest::addColumn<QString>("member");
        QTest::addColumn<std::vector<FamilyVitalChip>>("chips");
        QTest::newRow("nothing") << R"J({})J" << std::vector<FamilyVitalChip>{};
        // Cholesterol and allergies are filled in as well, yet six chips are expected. The height
        // is a number and the weight a string, and both come out as plain text.
        QTest::newRow("all six in order")
            << R"J({"height":170,"weight":"64","blood_group":"B+","diabetes":"Yes","blood_pressure":"Borderline","thyroid":"Under Control","cholesterol":"Yes","allergies":"Dust"})J"
            << std::vector<FamilyVitalChip>{{"Height: 170", Look::neutral},   {"Weight: 64", Look::neutral},
                                            {"Blood: B+", Look::blood},       {"Diabetes: Yes", Look::diabetes},
                                            {"BP: Borderline", Look::pressure}, {"Thyroid: Under Control", Look::thyroid}};
        // The same answer is treated in two ways: "No" drops the diabetes and thyroid chips, while
        // blood pressure still shows "BP: No".
        QTest::newRow("No hides diabetes and thyroid, not BP")
            << R"J({"diabetes":"No","thyroid":"No","blood_pressure":"No"})J" << std::vector<FamilyVitalChip>{{"BP: No", Look::pressure}};
        // For blood pressure the hidden word is "Normal". The empty height gives no chip either,
        // so the list ends up empty.
        QTest::newRow("Normal hides BP") << R"J({"blood_pressure":"Normal","height":""})J" << std::vector<FamilyVitalChip>{};
    }
    void vitalChips() {
        QFETCH(QString, member);
        QFETCH(std::vector<FamilyVitalChip>, chips);
        // The leading :: is needed because QFETCH has declared a local string called member, which
        // hides the helper function. The comparison covers text, look and order.
        QVERIFY(FamilyMembersPage::vitalChips(::member(member.toUtf8().constData())) == chips);
    }

    void cardsShowNameTagAndChips() {
        FamilyHarness h;
        QVERIFY(waitUntil([&] { return h.settled() && h.cards().size() == 2; }));
        QWidget* first = h.cards().at(0);
        QCOMPARE(first->findChild<QLabel*>("familyAvatar")->text(), QStringLiteral("L"));
        QCOMPARE(first->findChild<QLabel*>("familyTag")->text(), QStringLiteral("Mother • Female • 61 yrs"));
        QStringList chips;
        for (QLabel* l : first->findChildren<QLabel*>("vitalChipText")) chips << l->text();
        QCOMPARE(chips, QStringList({"Blood: B+", "BP: No"}));
        QWidget* second = h.cards().at(1);
        // With no name to take a letter from, the avatar falls back to F.
        QCOMPARE(second->findChild<QLabel*>("familyAvatar")->text(), QStringLiteral("F"));
        // The tag joins only the parts it has: there is no gender, and the age of 30.5 is left out
        // rather than rounded.
        QCOMPARE(second->findChild<QLabel*>("familyTag")->text(), QStringLiteral("Uncle"));
        QVERIFY(!h.page->findChild<QWidget*>("familyEmpty")->isVisible());
    }

    void aFailedListOffersRetryNotTheEmptyState() {
        FamilyHarness h(Json::array());
        // This reply is used once, for the page's first load. The Retry further down gets the
        // standing empty list again.
        h.env.server.enqueue("GET", kList, FakeReply::json({{"detail", "Family service is down"}}, 503));
        QPushButton* retry = nullptr;
        QVERIFY(waitUntil([&] { return (retry = h.page->findChild<QPushButton*>("familyListFailureRetry")) && retry->isVisible(); }));
        QCOMPARE(h.page->findChild<QLabel*>("familyListFailureText")->text(), QStringLiteral("Family service is down"));
        QVERIFY(!h.page->findChild<QWidget*>("familyEmpty")->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        // Only a load that succeeded with no members may show the empty state; after the 503 it
        // had to stay hidden.
        QVERIFY(waitUntil([&] { return h.settled() && h.page->findChild<QWidget*>("familyEmpty")->isVisible(); }));
        QVERIFY(h.page->findChild<QPushButton*>("familyAddNow")->isVisible());
    }

    void anUnreadableListKeepsTheMembersShown() {
        FamilyHarness h;
        QVERIFY(waitUntil([&] { return h.settled() && h.cards().size() == 2; }));
        // The second element is a number, not an object. One bad element refuses the whole list:
        // taking just the readable member would leave one on the page instead of two.
        h.env.server.enqueue("GET", kList, FakeReply::json(Json::parse(R"J([{"id":"x"}, 3])J")));
        // runTask reports ok even so, which means the refusal has to be seen in the members that
        // were kept.
        QVERIFY(runTask(h.page->load()).ok());
        QCOMPARE(int(h.page->members().size()), 2);
        QVERIFY(h.cards().size() >= 2);
    }

    void addingPostsAndReloads() {
        FamilyHarness h(Json::array());
        QVERIFY(waitUntil([&] { return h.settled(); }));
        QTest::mouseClick(h.page->findChild<QPushButton*>("familyAdd"), Qt::LeftButton);
        QDialog* dialog = h.dialog("addEditFamilyMemberDialog");
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("familyName")->setText("Arjun Rao");
        // On a combo box that is not editable this picks a listed entry with exactly this text and
        // otherwise changes nothing, so "Son" has to be one of the choices.
        dialog->findChild<QComboBox*>("familyRelation")->setCurrentText("Son");
        dialog->findChild<QPushButton*>("familySave")->click();
        // The second GET is the reload after the save. Once it is logged the POST is too, so
        // taking the first POST below cannot run off an empty list.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kList) == 2 && h.settled(); }));
        const Json body = h.env.server.requests("POST", kList).at(0).json();
        QCOMPARE(json::str(body, "full_name"), QStringLiteral("Arjun Rao"));
        QCOMPARE(json::str(body, "relation"), QStringLiteral("Son"));
    }

    void editingKeepsAnUnlistedRelation() {
        FamilyHarness h;
        QVERIFY(waitUntil([&] { return h.settled() && h.cards().size() == 2; }));
        QTest::mouseClick(h.cards().at(1)->findChild<QToolButton*>("familyEdit"), Qt::LeftButton);
        QDialog* dialog = h.dialog("addEditFamilyMemberDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Family Member"));
        // The name is the only field touched. The relation stays as the dialog loaded it, and the
        // PUT must still carry "Uncle" although the choices do not list it.
        dialog->findChild<QLineEdit*>("familyName")->setText("Ravi");
        dialog->findChild<QPushButton*>("familySave")->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("PUT", kList + "/*") == 1 && h.env.server.count("GET", kList) == 2; }));
        const RecordedRequest put = h.env.server.requests("PUT", kList + "/*").at(0);
        QCOMPARE(put.target, QByteArray("/patient-portal/family-members/f2"));
        QCOMPARE(json::str(put.json(), "relation"), QStringLiteral("Uncle"));
    }

    void removingAsksFirst_data() {
        QTest::addColumn<QString>("answer");  // "Remove", "Cancel" or "Escape"
        QTest::addColumn<int>("deletes");
        QTest::newRow("remove") << "Remove" << 1;
        QTest::newRow("cancel") << "Cancel" << 0;
        QTest::newRow("escape") << "Escape" << 0;
    }
    void removingAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(int, deletes);
        FamilyHarness h;
        QVERIFY(waitUntil([&] { return h.settled() && h.cards().size() == 2; }));
        QTest::mouseClick(h.cards().at(0)->findChild<QToolButton*>("familyRemove"), Qt::LeftButton);
        QDialog* dialog = h.dialog("familyRemoveDialog");
        QVERIFY(dialog);
        // The question uses the name as stored, with its small l; only the avatar changes the
        // case.
        QCOMPARE(dialog->findChild<QLabel*>("dialogText")->text(),
                 QStringLiteral("Are you sure you want to remove lakshmi Rao from your family account?"));
        if (answer == "Escape") {
            // The key press waits until the dialog is the active window, so that it arrives as it
            // would from a user.
            QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // Buttons are found by their text. If none matches, nothing is clicked and the waits
            // below run out.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == answer) b->click();
        }
        if (deletes) {
            QVERIFY(waitUntil([&] { return h.env.server.count("GET", kList) == 2 && h.settled(); }));
            QCOMPARE(h.env.server.requests("DELETE", kList + "/*").at(0).target, QByteArray("/patient-portal/family-members/f%201"));
        } else {
            // findChild also finds hidden widgets, so this waits until the dialog is gone from the
            // window and not merely closed.
            QVERIFY(waitUntil([&] { return !h.navigator.window()->findChild<QDialog*>("familyRemoveDialog"); }));
            // A request that must not happen cannot be waited for. The pause gives a stray DELETE
            // time to leave, and the next line lets open replies finish before the count is read.
            QTest::qWait(30);
            QVERIFY(h.env.waitForReplies());
            QCOMPARE(h.env.server.count("DELETE", kList + "/*"), 0);
        }
    }

    void aFailedRemovalSaysSoAndKeepsTheList() {
        FamilyHarness h;
        h.env.server.on("DELETE", kList + QStringLiteral("/*"), FakeReply::json({{"detail", "Member has bookings"}}, 409));
        QVERIFY(waitUntil([&] { return h.settled() && h.cards().size() == 2; }));
        // The removal cannot end before its dialog is answered, so it is started without waiting;
        // waiting here would keep the test from reaching the button.
        fireAndForget(h.page->remove(QStringLiteral("f 1"), QStringLiteral("lakshmi Rao")));
        QDialog* dialog = h.dialog("familyRemoveDialog");
        QVERIFY(dialog);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "Remove") b->click();
        QVERIFY(waitUntil([&] {
            return messageBarText(h.page) == QStringLiteral("Error: Member has bookings");
        }));
        // The count stays at the first load, so a refused removal does not fetch the list again.
        QCOMPARE(h.env.server.count("GET", kList), 1);
        QCOMPARE(int(h.page->members().size()), 2);
    }
};

QTEST_MAIN(FamilyMembersPageTest)
#include "family_members_page_test.moc"
