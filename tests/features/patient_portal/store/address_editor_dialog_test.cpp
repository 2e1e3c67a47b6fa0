// The address editor against the loopback fake server: the three checks in order, the exact body
// posted for a new address and put for an edited one, the map search's debounce and stale replies,
// suggestions with and without their parts, a label other than the three, and a save that runs once.

#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/store/address_editor_dialog.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Drives the address editor through typed keys, clicks and its own save() and choose() tasks, then
// compares the fake server's request log with what the dialog shows. A test builds a harness,
// which signs a patient in and opens the dialog, registers the replies it needs, acts, and reads
// back fields, messages and recorded requests. A reply has to be registered before the action that
// asks for it. Keys and clicks are followed by waits where the outcome arrives through the event
// loop, while runTask hands back the outcome of a task started directly.
Q_DECLARE_METATYPE(Json)

namespace {

const QString kAddresses = QStringLiteral("/online/patient/addresses");
const QString kAutocomplete = QStringLiteral("/online/patient/addresses/map-autocomplete");

// Members are destroyed in reverse order, so the window takes its child dialog down while the
// services in env still exist; keep env first. The dialog is held in a QPointer because it may be
// deleted once it closes, and the pointer then reads as null instead of dangling. The scale
// shortens the app's timers and is set before the dialog is built.
struct EditorHarness {
    explicit EditorHarness(std::optional<Json> address = std::nullopt, double scale = 0.01) {
        env.signInAs(fixtures::patient());
        env.services().get<TimerIntervals>().setScale(scale);
        window.resize(1280, 860);
        window.show();
        dialog = new AddressEditorDialog(env.services(), std::move(address), &window);
        dialog->show();
    }
    QLineEdit* field(const char* key) const { return dialog->field(QString::fromLatin1(key)); }
    // Fills what the three checks ask for, plus a flat number. The blanks around the name are
    // deliberate: they must be gone from the posted body yet still stand in the field after a
    // refused save. Building, street, area and landmark stay empty, so the body shows how empty
    // fields are sent.
    void fill() {
        field("recipient_name")->setText(QStringLiteral("  Asha Rao "));
        field("phone")->setText(QStringLiteral("9876543210"));
        field("flat_no")->setText(QStringLiteral("B-204"));
        field("city")->setText(QStringLiteral("Bengaluru"));
        field("state")->setText(QStringLiteral("Karnataka"));
        field("pincode")->setText(QStringLiteral("560038"));
    }
    QString message() const { return messageBarText(dialog); }
    // Keys go in at the cursor, so successive calls build up one text: "H", "S" and "R Layout" end
    // as "HSR Layout".
    void type(const QString& text) {
        QLineEdit* search = dialog->searchField();
        search->setFocus();
        QTest::keyClicks(search, text);
    }

    TestServices env;
    QWidget window;
    QPointer<AddressEditorDialog> dialog;
};

}  // namespace

class AddressEditorDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows two and three break more than one rule, which is what proves the order. An empty phone
    // with the pincode "5600" must report the missing field, and a nine-digit phone with the same
    // pincode must report the phone. Only the last row gets as far as the pincode check.
    void theChecksRunInOrder_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pincode");
        QTest::addColumn<QString>("message");
        QTest::newRow("a name of blanks") << "   " << "9876543210" << "560038" << "Please fill recipient, phone, city, state and pincode.";
        QTest::newRow("an empty phone") << "Asha" << "" << "5600" << "Please fill recipient, phone, city, state and pincode.";
        QTest::newRow("nine digits") << "Asha" << "987654321" << "5600" << "Phone number must be exactly 10 digits after +91.";
        QTest::newRow("a five-digit pincode") << "Asha" << "9876543210" << "56003" << "Pincode must be exactly 6 digits.";
    }
    void theChecksRunInOrder() {
        QFETCH(QString, recipient);
        QFETCH(QString, phone);
        QFETCH(QString, pincode);
        QFETCH(QString, message);
        EditorHarness h;
        // Start from a form that passes, so that just the three values of the row can cause a
        // refusal.
        h.fill();
        h.field("recipient_name")->setText(recipient);
        h.field("phone")->setText(phone);
        h.field("pincode")->setText(pincode);
        h.dialog->findChild<QPushButton*>(QStringLiteral("addressSave"))->click();
        QVERIFY(waitUntil([&] { return !h.message().isEmpty(); }));
        QCOMPARE(h.message(), message);
        QCOMPARE(h.env.server.count("POST", kAddresses), 0);
        QVERIFY(h.dialog->isVisible());
    }

    void aNewAddressIsPostedOnceWithTheExactBody() {
        EditorHarness h;
        QCOMPARE(h.dialog->windowTitle(), QStringLiteral("Add delivery address"));
        QCOMPARE(h.dialog->label(), QStringLiteral("Home"));
        QVERIFY(h.dialog->findChild<QPushButton*>(QStringLiteral("addressLabelHome"))->isChecked());
        FakeReply slow = FakeReply::json(Json{{"id", "new"}}, 201);
        // The delay keeps the first save in flight while the second Return and the click arrive;
        // with an instant reply they could land after it had finished.
        slow.delayMs = 150;
        h.env.server.on("POST", kAddresses, slow);
        h.fill();
        h.dialog->findChild<QPushButton*>(QStringLiteral("addressLabelWork"))->click();
        h.dialog->findChild<QCheckBox*>(QStringLiteral("addressDefault"))->setChecked(true);
        // Return saves; a second Return and a press while the save runs do nothing.
        h.field("city")->setFocus();
        QTest::keyClick(h.field("city"), Qt::Key_Return);
        // Read with no wait in between: the saving state has to be set within the key press
        // itself, or the next Return could start a second save.
        QVERIFY(h.dialog->isSaving());
        QTest::keyClick(h.field("city"), Qt::Key_Return);
        h.dialog->findChild<QPushButton*>(QStringLiteral("addressSave"))->click();
        // Accepting may already have deleted the dialog, so the null test must come before
        // result() is called.
        QVERIFY(waitUntil([&] { return !h.dialog || h.dialog->result() == QDialog::Accepted; }));
        QCOMPARE(h.env.server.count("POST", kAddresses), 1);
        // The whole object is compared, so a missing or an extra key fails too. The name arrives
        // trimmed, untouched fields go as empty strings, and the coordinates are null because no
        // map suggestion was chosen.
        QCOMPARE(h.env.server.requests("POST", kAddresses).first().json(),
                 (Json{{"label", "Work"}, {"recipient_name", "Asha Rao"}, {"phone", "9876543210"}, {"flat_no", "B-204"},
                       {"building_name", ""}, {"street", ""}, {"area", ""}, {"landmark", ""}, {"city", "Bengaluru"},
                       {"state", "Karnataka"}, {"pincode", "560038"}, {"latitude", nullptr}, {"longitude", nullptr}, {"is_default", true}}));
    }

    void anEditedAddressIsPutToItsIdKeepingAnOtherLabel() {
        // Each odd value has a purpose: the id holds a blank and a slash, the label matches none
        // of the three buttons, the pincode is a number instead of a string, and the empty area
        // makes the search text fall back to the city.
        const Json saved{{"id", "ad 1/x"}, {"label", "Parents"}, {"recipient_name", "Asha"}, {"phone", "9876543210"},
                         {"city", "Pune"}, {"state", "Maharashtra"}, {"pincode", 411038}, {"area", ""}, {"latitude", 18.5},
                         {"longitude", 73.8}, {"is_default", true}};
        EditorHarness h(saved);
        QCOMPARE(h.dialog->windowTitle(), QStringLiteral("Edit delivery address"));
        // With no button checked, the label has to survive in the dialog itself; the body below
        // must still say "Parents" and not a default.
        QVERIFY(!h.dialog->findChild<QButtonGroup*>()->checkedButton());
        QCOMPARE(h.dialog->searchField()->text(), QStringLiteral("Pune"));   // the city, with no area
        QCOMPARE(h.field("pincode")->text(), QStringLiteral("411038"));
        h.env.server.on("PUT", kAddresses + QStringLiteral("/*"), FakeReply::json(Json::object()));
        QVERIFY(runTask(h.dialog->save()).ok());
        QCOMPARE(h.env.server.count("POST", kAddresses), 0);
        const QList<RecordedRequest> puts = h.env.server.requests("PUT", kAddresses + QStringLiteral("/*"));
        QCOMPARE(puts.size(), 1);
        // The target is compared in its encoded form. A bare slash in the id would split it into
        // two path segments and address something else.
        QCOMPARE(puts.first().target, QByteArray("/online/patient/addresses/ad%201%2Fx"));
        const Json body = puts.first().json();
        QCOMPARE(body["label"], Json("Parents"));
        // The coordinate comes from the saved address, as nothing was picked on the map; an edit
        // must not wipe it.
        QCOMPARE(body["latitude"], Json(18.5));
        QCOMPARE(body["is_default"], Json(true));
    }

    void aRefusedSaveKeepsTheDialogOpen() {
        EditorHarness h;
        h.env.server.on("POST", kAddresses, FakeReply::json(Json{{"detail", "Pincode not serviceable."}}, 422));
        h.fill();
        // The task ends ok although the server answered 422: save() deals with the refusal itself
        // and reports it in the message bar.
        QVERIFY(runTask(h.dialog->save()).ok());
        QCOMPARE(h.message(), QStringLiteral("Could not save address: Pincode not serviceable."));
        QVERIFY(h.dialog->isVisible());
        // Trimming applies to the body alone, so the user's text is left as typed.
        QCOMPARE(h.field("recipient_name")->text(), QStringLiteral("  Asha Rao "));
        QVERIFY(!h.dialog->isSaving());
    }

    void theSearchWaitsForAPauseAndDropsAStaleReply() {
        EditorHarness h(std::nullopt, 0.1);   // 30 ms
        // The reply echoes the query as its description, so the text in the list tells which
        // request filled it. "HS" is held back for 300 ms so that its reply arrives after the one
        // for "HSR Layout".
        h.env.server.on("GET", kAutocomplete, [](const RecordedRequest& r) {
            // The form encoding's "+" is a blank.
            const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' '));
            FakeReply reply = FakeReply::json(Json{{"suggestions", Json::array({Json{{"place_id", "p"}, {"description", q.toStdString()}}})}});
            if (q == QLatin1String("HS")) reply.delayMs = 300;
            return reply;
        });
        h.type(QStringLiteral("H"));
        // Twice the 30 ms pause, so a search for the single letter would have gone out by now.
        QTest::qWait(60);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", kAutocomplete), 0);
        h.type(QStringLiteral("S"));
        // Wait until the request for "HS" has reached the server before typing on; otherwise the
        // debounce would merge both texts into one request and there would be no stale reply to
        // drop.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAutocomplete) == 1; }));
        h.type(QStringLiteral("R Layout"));
        // Eight more keys add just one request, since each key comes before the pause has run out.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAutocomplete) == 2; }));
        QCOMPARE(h.env.server.requests("GET", kAutocomplete).last().target,
                 QByteArray("/online/patient/addresses/map-autocomplete?q=HSR+Layout"));
        // The list must be filled by the newer reply first; the check after the late one then
        // shows that it was not overwritten.
        QVERIFY(waitUntil([&] { return h.dialog->suggestionList()->count() == 1; }));
        QVERIFY(h.env.waitForReplies());  // the reply for "HS" comes last
        QCOMPARE(h.dialog->suggestionList()->item(0)->text(), QStringLiteral("HSR Layout"));
        // Back below two letters: the list goes, with no request.
        h.dialog->searchField()->selectAll();
        QTest::keyClicks(h.dialog->searchField(), QStringLiteral("K"));
        // Checked without a wait: the list hides on the key itself, not after the debounce.
        QVERIFY(!h.dialog->suggestionList()->isVisible());
        QTest::qWait(60);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", kAutocomplete), 2);
    }

    void aSuggestionWithItsPartsFillsWithoutARequest() {
        EditorHarness h;
        h.field("city")->setText(QStringLiteral("Typed city"));
        // The parts are incomplete on purpose: an empty city, a numeric pincode and a latitude
        // with no longitude.
        Json parts = Json::object();
        parts["area"] = "HSR Layout";
        parts["city"] = "";
        parts["pincode"] = 560102;
        parts["latitude"] = 12.9;
        Json suggestion = Json::object();
        suggestion["place_id"] = "pl-1";
        suggestion["description"] = "HSR Layout, Bengaluru";
        suggestion["address_components"] = parts;
        QVERIFY(runTask(h.dialog->choose(suggestion)).ok());
        QCOMPARE(h.field("area")->text(), QStringLiteral("HSR Layout"));
        // An empty part does not overwrite what the user typed.
        QCOMPARE(h.field("city")->text(), QStringLiteral("Typed city"));
        QCOMPARE(h.field("pincode")->text(), QStringLiteral("560102"));
        QCOMPARE(h.dialog->searchField()->text(), QStringLiteral("HSR Layout, Bengaluru"));
        QCOMPARE(h.dialog->latitude(), std::optional<double>(12.9));
        // The two coordinates are taken separately, so one can be set while the other has no
        // value.
        QCOMPARE(h.dialog->longitude(), std::optional<double>());
        QCOMPARE(h.message(), QStringLiteral("Address details autofilled! Please verify house/flat number."));
        // The wildcard covers both the autocomplete and the place lookup, so neither was asked.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/online/patient/addresses/*")), 0);
        QVERIFY(h.field("recipient_name")->text().isEmpty());
    }

    void aSuggestionWithoutItsPartsAsksThePlace() {
        // The dialog starts with coordinates and a city, to show which of them a chosen place
        // replaces: the coordinates go, while the city stays because the reply's is empty.
        EditorHarness h(Json{{"latitude", 1.5}, {"longitude", 2.5}, {"city", "Old"}});
        h.env.server.on("GET", QStringLiteral("/online/patient/addresses/map-place/*"),
                        FakeReply::json(Json{{"formatted_address", "Kothrud, Pune 411038"}, {"area", "Kothrud"}, {"city", ""}, {"pincode", "411038"}}));
        QVERIFY(runTask(h.dialog->choose(Json{{"place_id", "ChIJ a/b"}, {"description", "Kothrud"}})).ok());
        QCOMPARE(h.env.server.requests("GET", QStringLiteral("/online/patient/addresses/map-place/*")).first().target,
                 QByteArray("/online/patient/addresses/map-place/ChIJ%20a%2Fb"));
        // The place's formatted address wins over the suggestion's own description, "Kothrud".
        QCOMPARE(h.dialog->searchField()->text(), QStringLiteral("Kothrud, Pune 411038"));
        QCOMPARE(h.field("area")->text(), QStringLiteral("Kothrud"));
        QCOMPARE(h.field("city")->text(), QStringLiteral("Old"));
        // A place without coordinates clears those set before.
        QVERIFY(!h.dialog->latitude() && !h.dialog->longitude());
        QCOMPARE(h.message(), QStringLiteral("Map address selected. Please review the details before saving."));

        // Registering the same route again replaces the earlier reply, so the next lookup is
        // refused.
        h.env.server.on("GET", QStringLiteral("/online/patient/addresses/map-place/*"), FakeReply::json(Json{{"detail", "Quota exceeded."}}, 429));
        QVERIFY(runTask(h.dialog->choose(Json{{"place_id", "x"}})).ok());
        QCOMPARE(h.message(), QStringLiteral("Could not select map address: Quota exceeded."));
        // A failed lookup leaves the fields from the previous choice alone.
        QCOMPARE(h.field("area")->text(), QStringLiteral("Kothrud"));
        // A suggestion without a place id does nothing.
        const int before = int(h.env.server.requests().size());
        QVERIFY(runTask(h.dialog->choose(Json{{"description", "Nowhere"}})).ok());
        QCOMPARE(int(h.env.server.requests().size()), before);
    }

    void theEditorOpensWithTheFocusInTheSearchAndEscapeCancels() {
        EditorHarness h;
        h.dialog->activateWindow();
        // Activation is up to the window system and may take a few turns of the event loop, so the
        // focus is examined only after it.
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == h.dialog; }));
        QVERIFY(waitUntil([&] { return h.dialog->focusWidget() == h.dialog->searchField(); }));
        // The key goes to the search field, not the dialog, so this also proves that the field
        // lets Escape through.
        QTest::keyClick(h.dialog->searchField(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !h.dialog->isVisible(); }));
        QCOMPARE(h.dialog->result(), int(QDialog::Rejected));
    }
};

// The test class is declared in a source file, so its generated moc code has to be included below
// it.
QTEST_MAIN(AddressEditorDialogTest)
#include "address_editor_dialog_test.moc"
