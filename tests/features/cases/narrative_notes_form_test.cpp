// The narrative case-taking form against the clinic world: loading, keyword and server options,
// adding, editing, duplicating and deleting symptoms, and the in-memory pseudo case.

#include "features/cases/presentation/narrative_notes_form.h"
#include "features/cases/presentation/narrative_option_lists.h"
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "support/screen_harness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using F = NarrativeNotesForm;

namespace {

// Drives a real NarrativeNotesForm inside a ScreenHarness and checks both what it shows and which
// requests reach the fake server. Tests open the form with openForm, change fields through choose
// and press the real buttons, found by object name. Replies set before openForm shape the load,
// while those set or enqueued later shape the option, save and delete requests. Replies come in
// through the event loop, so expected results are awaited with waitUntil, and checks that nothing
// was sent first let time pass and the replies settle. Each test that needs a form builds its own
// harness, so requests and symptoms do not carry over.
const QString kCase = QStringLiteral("/clinics/c1/cases/k1");

// Waits for loading to end, not for it to succeed, so tests with a failing case request can use it
// too. The default id matches kCase; a test passing another id has to spell out its own paths.
F* openForm(ScreenHarness& h, const char* caseId = "k1") {
    auto* form = h.push(new F(h.env.services(), QStringLiteral("c1"), QString::fromLatin1(caseId)));
    waitUntil([&] { return !form->isLoading(); });
    return form;
}

// click() runs the connected slots before it returns and does nothing on a disabled button. The
// server's answer comes later, so callers wait for counts or messages.
void pressSave(F* form) { form->findChild<QPushButton*>(QStringLiteral("saveSymptom"))->click(); }

// The position in the list stands for the symptom's position: with the default case, index 0
// belongs to s1 and index 1 to s2. The buttons are looked up anew on each call, so a list taken
// before a reload is not reused.
QList<QToolButton*> buttons(F* form, const char* name) { return form->findChildren<QToolButton*>(QString::fromLatin1(name)); }

}  // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data fills
// the table for the slot it is named after.
class NarrativeNotesFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaryAndBadge() {
        // The input names associated_symptoms before location, yet location comes first in the
        // result, so the order is not taken from the text. The id and complaint are left out, and
        // the underscore in the key turns into a space.
        QCOMPARE(F::summary(Json::parse(R"({"id":"1","complaint":"Cough","associated_symptoms":"Chilly patient","location":"Chest"})")),
                 QStringLiteral("location: Chest • associated symptoms: Chilly patient"));
        // Nothing is left to list once the complaint is skipped. QCOMPARE treats a null and an
        // empty QString as equal, so either would pass.
        QCOMPARE(F::summary(Json::parse(R"({"id":"1","complaint":"Cough"})")), QString());
    }

    void loadsTheCaseAndKeepsTheBuiltInComplaints() {
        ScreenHarness h;
        F* form = openForm(h);
        QCOMPARE(form->symptoms().size(), size_t(2));
        QCOMPARE(labelText(form, QStringLiteral("symptomCount")), QStringLiteral("2 recorded"));
        QCOMPARE(form->options(F::Complaint), NarrativeOptionLists::complaints());  // the catalogue is empty
        // findChildren returns one label per recorded symptom here, and front() is the first
        // symptom's. Its details are joined by bullets as "name: value".
        QCOMPARE(form->findChildren<QLabel*>(QStringLiteral("symptomSummary")).front()->text(),
                 QStringLiteral("location: Right side • sensation: Throbbing • intensity: Severe (Distressing, significantly limits "
                                "activities) • aggravation: Worse from direct sun / sunlight • concomitants: Photophobia"));
        // Loaded symptoms are listed only; they do not fill the entry fields, so the complaint
        // still shows its placeholder.
        QCOMPARE(form->field(F::Complaint)->shownText(), QStringLiteral("Tap to select"));
        // The badge reads RECOMMENDED while no detail has been entered and changes to a count such
        // as "9 entered" afterwards.
        QCOMPARE(form->detailBadge(), QStringLiteral("RECOMMENDED"));
    }

    void keyboardOnlyChoosesAComplaint() {
        ScreenHarness h;
        F* form = openForm(h);
        SearchableDropdownField* complaint = form->field(F::Complaint);
        QVERIFY(waitUntil([&] { return complaint->hasFocus(); }));
        QTest::keyClick(complaint, Qt::Key_Return);
        DropdownPickerSheet* sheet = nullptr;
        // The lambda stores the sheet as it polls, and the && keeps searchField() from being
        // called while the pointer is still null. Waiting for focus as well makes sure the sheet
        // is ready for typing.
        QVERIFY(waitUntil([&] { return (sheet = h.window->findChild<DropdownPickerSheet*>()) && sheet->searchField()->hasFocus(); }));
        QTest::keyClicks(sheet->searchField(), "knee");
        // Return in the search box takes the first match, which for "knee" is "Knee pain".
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return form->value(F::Complaint) == std::optional<QString>(QStringLiteral("Knee pain")); }));
        QCOMPARE(complaint->shownText(), QStringLiteral("Knee pain"));
        QVERIFY(waitUntil([&] { return complaint->hasFocus(); }));  // back on the field for the next Tab
    }

    // A catalogue with entries replaces the built-in complaints, and entries without a usable
    // label are dropped: the first row has three entries but gives two complaints.
    void catalogues_data() {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<QStringList>("complaints");
        QTest::newRow("labels") << QByteArray(R"([{"label":"Migraine","category":"Head"},{"category":"x"},{"label":"Cough"}])")
                                << QStringList{"Migraine", "Cough"};
        // Entries exist but none has a label, so the list ends up empty. That differs from an
        // empty catalogue, which leaves the built-in complaints in place.
        QTest::newRow("all labels empty") << QByteArray(R"([{"label":""},{"category":"x"}])") << QStringList{};
    }
    void catalogues() {
        QFETCH(QByteArray, catalogue);
        QFETCH(QStringList, complaints);
        ScreenHarness h;
        // Must be set before openForm, because the catalogue is fetched as part of the load.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/complaints"), FakeReply::json(Json::parse(catalogue.toStdString())));
        F* form = openForm(h);
        QCOMPARE(form->options(F::Complaint), complaints);
    }

    void aFailedCaseRequestSkipsTheCatalogue() {
        ScreenHarness h;
        h.env.server.on("GET", kCase, FakeReply::json({{"detail", "No"}}, 500));
        F* form = openForm(h);
        // The catalogue is requested only once the case itself has arrived, so a failed case
        // request leaves this count at zero. openForm still returns because the failure also ends
        // the loading state.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/complaints")), 0);
        QVERIFY(form->symptoms().empty());
    }

    void nothingIsSentWithoutAComplaint() {
        ScreenHarness h;
        F* form = openForm(h);
        // A detail is filled in on purpose: the missing complaint alone must be enough to hold
        // back the save.
        form->choose(F::Location, QStringLiteral("Knee"));
        pressSave(form);
        // Gives a wrongly sent request time to reach the server; counting straight after the click
        // would find zero even if one were on its way.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kCase + QStringLiteral("/symptoms")), 0);
        QCOMPARE(h.messageText(), QString());
    }

    void addingAComplaintAlone() {
        ScreenHarness h;
        F* form = openForm(h);
        form->choose(F::Complaint, QStringLiteral("Dandruff"));
        pressSave(form);
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCase + QStringLiteral("/symptoms")) == 1; }));
        // Fields without a value are left out of the body altogether rather than sent as null or
        // empty text.
        QCOMPARE_JSON(h.env.server.requests("POST", kCase + QStringLiteral("/symptoms")).front().json(), Json({{"complaint", "Dandruff"}}));
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("Symptom added to case"); }));
        // One request comes from opening the form and the second from the reload.
        QCOMPARE(h.env.server.count("GET", kCase), 2);  // reloaded after the save
        // A successful save also empties the entry fields, ready for the next symptom.
        QVERIFY(!form->value(F::Complaint).has_value());
    }

    void afterASaveOrDeleteTheFocusIsBackOnTheComplaint() {
        ScreenHarness h;
        F* form = openForm(h);
        auto* save = form->findChild<QPushButton*>(QStringLiteral("saveSymptom"));
        form->choose(F::Complaint, QStringLiteral("Dandruff"));
        // Focus is moved to the button first, so finding it on the complaint later shows that the
        // form moved it back. The delete step below does the same.
        save->setFocus();
        save->click();
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("Symptom added to case"); }));
        QVERIFY(waitUntil([&] { return form->field(F::Complaint)->hasFocus(); }));
        QToolButton* remove = buttons(form, "symptomDelete").at(0);
        remove->setFocus();
        remove->click();
        // The three requests are the opening load, the reload after the save and the reload after
        // the delete.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kCase) == 3; }));
        QVERIFY(waitUntil([&] { return form->field(F::Complaint)->hasFocus(); }));
    }

    void aNewComplaintKeepsSixFieldsAndEmptiesSix() {
        ScreenHarness h;
        F* form = openForm(h);
        // Relies on the enum order: Location and the fields after it are the details, and
        // Complaint lies outside the range. Each field gets a text with its own number, such as
        // "v3" for the field numbered 3.
        for (int i = F::Location; i < F::FieldCount; ++i) form->choose(static_cast<F::Field>(i), QStringLiteral("v%1").arg(i));
        QCOMPARE(form->detailBadge(), QStringLiteral("9 entered"));
        form->choose(F::Complaint, QStringLiteral("Knee pain"));
        // These describe strength and course in time and survive a change of complaint; the fields
        // in the next loop are emptied.
        for (F::Field kept : {F::Intensity, F::Duration, F::Onset, F::Triggers, F::Frequency, F::Timing}) QVERIFY(form->value(kept).has_value());
        for (F::Field emptied : {F::Location, F::Sensation, F::Aggravation, F::Amelioration, F::Concomitants, F::Associated})
            QVERIFY(!form->value(emptied).has_value());
        // Six fields still hold a value but the badge says five, so it does not count every field.
        // From nine before, four counted ones were emptied.
        QCOMPARE(form->detailBadge(), QStringLiteral("5 entered"));
        // The form picks these lists by keywords in the complaint, without waiting for the server:
        // "Knee pain" puts "Knee" first among the locations.
        QCOMPARE(form->options(F::Location).front(), QStringLiteral("Knee"));
        QCOMPARE(form->options(F::Sensation).front(), QStringLiteral("Throbbing"));
        // The field widget must hold the new list too, since its picker offers the widget's own
        // options.
        QCOMPARE(form->field(F::Location)->options().front(), QStringLiteral("Knee"));
        // A count of one also shows that filling in the details above asked for no options; only
        // choosing the complaint does.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/clinics/c1/case-taking/options")) == 1; }));
        // The complaint travels as a query value, where its space is written as a plus sign.
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/clinics/c1/case-taking/options")).front().target,
                 QByteArray("/clinics/c1/case-taking/options?complaint=Knee+pain"));
    }

    void serverOptionsMergeOverTheKeywordLists() {
        ScreenHarness h;
        F* form = openForm(h);
        form->choose(F::Complaint, QStringLiteral("Migraine"));
        // The keyword lists change at once, so the rubrics, which come from the server, are what
        // tells that the reply has been applied.
        QVERIFY(waitUntil([&] { return !form->relatedRubrics().empty(); }));
        // A list from the server replaces the keyword list for that field as a whole; the two are
        // not joined.
        QCOMPARE(form->options(F::Aggravation), (QStringList{"Worse from light", "Worse from noise"}));
        QCOMPARE(form->options(F::Location).front(), QStringLiteral("Head"));  // no server list: the keyword list stays
        QCOMPARE(labelText(form, QStringLiteral("rubricSuggestionLines")),
                 QStringLiteral("• Head, pain, right side\n• Head, pain, sun, from exposure to"));
        QCOMPARE(labelText(form, QStringLiteral("documentationNotice")), QStringLiteral("Record the side, the aura and what relieves the pain."));
        // A later complaint without suggestions empties them.
        form->choose(F::Complaint, QStringLiteral("Dandruff"));
        QVERIFY(waitUntil([&] { return form->relatedRubrics().empty(); }));
        QVERIFY(!form->documentationNotice().has_value());
    }

    void optionsOfAnEarlierComplaintAreDropped() {
        ScreenHarness h;
        F* form = openForm(h);
        FakeReply slow = FakeReply::json({{"related_rubrics", Json::array({{{"label", "Head, pain"}}})}});
        slow.delayMs = 300;
        // Queued for one request only, so the Migraine request takes the slow reply and the one
        // for Knee pain gets the server's usual answer.
        h.env.server.enqueue("GET", QStringLiteral("/clinics/c1/case-taking/options"), slow);
        form->choose(F::Complaint, QStringLiteral("Migraine"));
        // Chosen while the first request is still open, which makes the Migraine reply outdated
        // when it arrives 300 ms later.
        form->choose(F::Complaint, QStringLiteral("Knee pain"));
        // Without waiting for the late reply, the checks below would pass before it had a chance
        // to do harm.
        QVERIFY(h.env.waitForReplies());
        QVERIFY(form->relatedRubrics().empty());
        QCOMPARE(form->options(F::Location).front(), QStringLiteral("Knee"));
    }

    void editUpdatesAndCancelReturnsToAdding() {
        ScreenHarness h;
        F* form = openForm(h);
        buttons(form, "symptomEdit").at(1)->click();
        QCOMPARE(form->editingId(), std::optional<QString>(QStringLiteral("s2")));
        QCOMPARE(form->value(F::Associated), std::optional<QString>(QStringLiteral("Chilly patient")));
        QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("saveSymptom"))->text(), QStringLiteral("Update Symptom"));
        // isVisible() is true only when all parents are shown too, so this needs the form on a
        // shown window.
        QVERIFY(form->findChild<QWidget*>(QStringLiteral("editingRow"))->isVisible());
        form->choose(F::Onset, NarrativeOptionLists::onset().front());
        pressSave(form);
        const QString path = kCase + QStringLiteral("/symptoms/s2");
        QVERIFY(waitUntil([&] { return h.env.server.count("PUT", path) == 1; }));
        // The update carries the whole symptom, the untouched values loaded from s2 as well as the
        // new onset, and not just the change.
        QCOMPARE_JSON(h.env.server.requests("PUT", path).front().json(),
                      Json({{"complaint", "Acidity / heartburn"}, {"onset", "Sudden/Acute (Began abruptly over hours)"}, {"timing", "Evening"},
                            {"associated_symptoms", "Chilly patient"}}));
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("Symptom updated"); }));
        QVERIFY(!form->editingId().has_value());

        // Cancelling must drop both the id being edited and the copied values; if the id stayed,
        // the next save would update s1 instead of adding.
        buttons(form, "symptomEdit").at(0)->click();
        form->findChild<QPushButton*>(QStringLiteral("cancelEdit"))->click();
        QVERIFY(!form->editingId().has_value());
        QVERIFY(!form->value(F::Complaint).has_value());
    }

    void duplicateAddsANewSymptom() {
        ScreenHarness h;
        F* form = openForm(h);
        buttons(form, "symptomDuplicate").at(0)->click();
        // Duplicating copies the values into the entry fields but sets no id to edit, and that is
        // why the save below goes out as a POST.
        QVERIFY(!form->editingId().has_value());
        QCOMPARE(form->value(F::Complaint), std::optional<QString>(QStringLiteral("Migraine")));
        pressSave(form);
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCase + QStringLiteral("/symptoms")) == 1; }));
        QCOMPARE(h.env.server.count("PUT", kCase + QStringLiteral("/symptoms/*")), 0);
        QCOMPARE(json::str(h.env.server.requests("POST", kCase + QStringLiteral("/symptoms")).front().json(), "location"),
                 QStringLiteral("Right side"));
    }

    void deleteSendsAndReloadsAndFailsSilently() {
        ScreenHarness h;
        F* form = openForm(h);
        buttons(form, "symptomDelete").at(0)->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("DELETE", kCase + QStringLiteral("/symptoms/s1")) == 1; }));
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kCase) == 2; }));
        // Set only after the first delete has gone through, and meant for s2 alone.
        h.env.server.on("DELETE", kCase + QStringLiteral("/symptoms/s2"), FakeReply::json({{"detail", "Locked"}}, 409));
        // The reload after the first delete must have finished before the next button is looked
        // up. The fake server still returns both symptoms, so index 1 is s2 again.
        QVERIFY(waitUntil([&] { return !form->isLoading(); }));
        buttons(form, "symptomDelete").at(1)->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("DELETE", kCase + QStringLiteral("/symptoms/s2")) == 1; }));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        // A refused delete starts no reload: the count stays at the opening load plus the one
        // after s1. No message appears either, and the list is left as it was.
        QCOMPARE(h.env.server.count("GET", kCase), 2);
        QCOMPARE(h.messageText(), QString());
        QCOMPARE(form->symptoms().size(), size_t(2));
    }

    void aFailedSaveKeepsTheEntries() {
        ScreenHarness h;
        h.env.server.on("PUT", kCase + QStringLiteral("/symptoms/s1"), FakeReply::json({{"detail", "Case is final"}}, 409));
        F* form = openForm(h);
        buttons(form, "symptomEdit").at(0)->click();
        pressSave(form);
        // The message is "Error: " followed by the detail text of the server's reply.
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("Error: Case is final"); }));
        // Editing stays on with its values and the button is enabled again, so the user can retry
        // without typing anything twice.
        QCOMPARE(form->editingId(), std::optional<QString>(QStringLiteral("s1")));
        QCOMPARE(form->value(F::Location), std::optional<QString>(QStringLiteral("Right side")));
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("saveSymptom"))->isEnabled());
    }

    void thePseudoCaseNeverSendsSymptoms() {
        ScreenHarness h;
        // The server does not know this case, and the form must stay usable after a 404.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/cases/quick_repertory"), FakeReply::json({{"detail", "Not found"}}, 404));
        F* form = openForm(h, "quick_repertory");
        form->choose(F::Complaint, QStringLiteral("Cough (dry)"));
        form->choose(F::Timing, QStringLiteral("Evening"));
        pressSave(form);
        // Checked straight after the click with no wait, since the symptom is added in memory and
        // no reply is involved.
        QCOMPARE(form->symptoms().size(), size_t(1));
        const QString id = json::str(form->symptoms().front(), "id");
        QVERIFY(id.startsWith(QStringLiteral("sym_")));
        QCOMPARE(h.messageText(), QStringLiteral("Symptom added to case"));
        buttons(form, "symptomEdit").at(0)->click();
        form->choose(F::Timing, QStringLiteral("Morning (waking)"));
        pressSave(form);
        QCOMPARE(json::str(form->symptoms().front(), "timing"), QStringLiteral("Morning (waking)"));
        // An edit replaces the symptom in place and keeps its generated id, so the row count and
        // identity do not change.
        QCOMPARE(json::str(form->symptoms().front(), "id"), id);
        QCOMPARE(h.messageText(), QStringLiteral("Symptom updated"));
        buttons(form, "symptomDelete").at(0)->click();
        QVERIFY(waitUntil([&] { return form->symptoms().empty(); }));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        // Reading requests such as the option lookup are allowed; anything that touches a symptoms
        // path or uses a method other than GET fails the test.
        for (const RecordedRequest& r : h.env.server.requests()) {
            QVERIFY2(!r.path.contains(QStringLiteral("/symptoms")), r.target.constData());
            QVERIFY(r.method == "GET");
        }
    }
};

// The form is made of widgets, so the test needs the full application object this macro creates
// here.
QTEST_MAIN(NarrativeNotesFormTest)
#include "narrative_notes_form_test.moc"
