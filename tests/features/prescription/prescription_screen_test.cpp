// The prescription screen driven through its widgets against the fake server: the add-medicine
// dialog from a handed-over remedy and from the search, cart lines and their removal, the
// follow-up rule, the checkout and its refusals, the history with its invoices, and the code
// look-up.

#include "app/velmora_app.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/auth/sign_in_test_helpers.h"
#include "features/prescription/presentation/add_medicine_dialog.h"
#include "features/prescription/presentation/prescription_history_list.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "features/prescription/presentation/remedy_result_list.h"
#include "features/prescription/presentation/rich_billing_dialog.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace signin_test;

namespace {

// Runs the real screen in a window and checks what it shows and what it sends. Host registers the
// cart and history replies in its constructor, a test adds or replaces others, and open() then
// builds the window and waits for the first cart load. Actions go through widgets found by object
// name or through the keyboard; the outcome is read from labels, models and the requests recorded
// by the fake server. Replies must be in place before the action that needs them, since a write is
// usually followed by a reload of the cart.
const QString kCart = QStringLiteral("/clinics/c1/cases/k1/cart");

// Builds a line as the server would send it. Potency, dosage and times are fixed, with morning and
// night set, whatever a test chose in the dialog, so the cards can be told apart from an echo of
// that choice.
Json cartLine(const char* id, int number, const char* remedyId, const char* name) {
    return {{"id", id},           {"line_number", number}, {"remedy_id", remedyId}, {"remedy_name", name}, {"remedy_abbreviation", "Abbr."},
            {"potency", "30C"},   {"dosage_summary", "3 pills at night"}, {"morning", true}, {"afternoon", false}, {"evening", false},
            {"night", true}};
}

// Holds what one test needs: the services with their fake server, the window and the screen in it.
// The screen exists after open(), so the helpers that search it must not be called earlier.
struct Host {
    // Declared before the window and so destroyed after it, because the window and its screen are
    // built on these services.
    TestServices env;
    std::unique_ptr<VelmoraApp> window;
    // Set by the factory in open() and null until then. Host does not delete it.
    PrescriptionScreen* screen = nullptr;

    // Registering a route again replaces its reply, so a test can override these two before
    // open(), or between two loads to make the reload differ.
    explicit Host(Json cart = Json::array(), Json history = Json::array()) {
        env.server.on("GET", kCart, FakeReply::json(cart));
        env.server.on("GET", "/clinics/c1/cases/k1/prescriptions", FakeReply::json(history));
    }
    void open(std::optional<Json> remedy = std::nullopt) {
        // The factory takes the remedy by reference and moves it out, so it has to run once and
        // before open() returns.
        window = std::make_unique<VelmoraApp>(env.services(), [&](ServiceRegistry& r) {
            return screen = new PrescriptionScreen(r, "c1", "k1", "Migraine", std::move(remedy));
        });
        window->resize(1000, 900);
        window->show();
        // Key presses and focus checks need an active window, so open() does not go on until this
        // one is active.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The cart shows page 0 until its first load has ended. Waiting for a change of page
        // covers a failed load as well, which moves on to the page with the retry.
        QVERIFY(waitUntil([&] { return screen->findChild<QStackedWidget*>("cartStack")->currentIndex() != 0; }));
    }
    template <typename T = QWidget>
    T* get(const char* name) const {
        // Both type and object name must match; otherwise the result is null, and most callers use
        // it without a test.
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    // Waits until the dialog is the active window and not just created, because the keys sent next
    // go to the window with the focus. The pointer is null if no dialog was found, so callers
    // check it.
    AddMedicineDialog* waitForDialog() const {
        AddMedicineDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = screen->findChild<AddMedicineDialog*>()) && QApplication::activeWindow() == dialog; });
        return dialog;
    }
    QString message() const { return messageBarText(screen); }
    // Collects the texts of labels that share one object name, one per card or chip. Labels hidden
    // within the screen are left out, so a card that is kept but not shown does not count.
    QStringList cardTexts(const char* name) const {
        QStringList texts;
        for (QLabel* l : screen->findChildren<QLabel*>(QString::fromLatin1(name))) {
            if (l->isVisibleTo(screen)) texts << l->text();
        }
        return texts;
    }
};

}  // namespace

// Each slot builds its own Host, so replies, recorded requests and widgets do not carry over from
// one test to the next.
class PrescriptionScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // From the ranking: the dialog opens on the suggested potency with the default dosing, the
    // focus in its first field, and Return adds.
    void handedOverRemedyIsAddedWithTheDefaults() {
        Host h;
        // The stock status in this reply decides the wording of the message: low_stock with 2
        // available becomes the warning expected below, while the empty reply of the next test
        // gives the plain text.
        h.env.server.on("POST", kCart, FakeReply::json({{"stock_status", "low_stock"}, {"quantity_available", 2}}));
        // The dosage comes along with the remedy but must not reach the dialog or the request; the
        // body below holds the default times and quantity.
        h.open(Json{{"id", "m1"}, {"name", "Sepia"}, {"abbreviation", "Sep."}, {"potency", "200C"}, {"dosage", "ignored"}});
        AddMedicineDialog* dialog = h.waitForDialog();
        QVERIFY(dialog);
        QVERIFY(waitForFocus("potencyChoice"));
        QCOMPARE(dialog->findChild<QComboBox*>("potencyChoice")->currentText(), QStringLiteral("200C"));
        QCOMPARE(dialog->findChild<QLabel*>("addMedicineName")->text(), QStringLiteral("Sepia"));
        // Changed between the first load and the add, so the line can come only from the reload
        // that follows the POST.
        h.env.server.on("GET", kCart, FakeReply::json(Json::array({cartLine("l1", 1, "m1", "Sepia")})));
        press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCart) == 1; }));
        QCOMPARE(json::dump(h.env.server.requests("POST", kCart).first().json()),
                 json::dump({{"remedy_id", "m1"}, {"potency", "200C"}, {"pills_per_dose", 3}, {"dose_unit", "pills"}, {"morning", false},
                             {"afternoon", false}, {"evening", false}, {"night", true}, {"food_relation", "30 min before food"}}));
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Sepia added — ⚠ Low stock: 2 units left."); }));
        // These checks follow without another wait, so they rely on the reloaded cart being in
        // place by the time the message appears.
        QCOMPARE(h.screen->cartLines().size(), std::size_t(1));
        QCOMPARE(h.get<QTabBar>("prescriptionTabs")->tabText(0), QStringLiteral("Cart (1)"));
        QCOMPARE(h.cardTexts("cartLineName"), QStringList{"Sepia"});
        // The request asked for 200C at night, yet the card reads 30C with the chips Morning and
        // Night. That is the content of cartLine(), which shows that cards are drawn from the
        // server's cart and not from the choice just made.
        QCOMPARE(h.cardTexts("cartLineDetail"), QStringList{"Abbr. — 30C"});
        QCOMPARE(h.cardTexts("cartTimeChip"), (QStringList{"Morning", "Night"}));
        QCOMPARE(h.get<ProgressButton>("checkoutButton")->shownText(), QStringLiteral("Finalise & Send to Dispensary (1 med)"));
    }

    // Keyboard only: Tab walks the dialog in its visual order, Space toggles a chip and Return
    // still adds, since a chip is never the default button.
    void theDialogWorksFromTheKeyboard() {
        Host h;
        h.env.server.on("POST", kCart, FakeReply::json(Json::object()));
        h.open(Json{{"id", "m1"}, {"name", "Sepia"}});
        QVERIFY(h.waitForDialog());
        QVERIFY(waitForFocus("potencyChoice"));
        press(Qt::Key_Tab);
        QVERIFY(waitForFocus("quantityField"));
        // Empties the quantity, which starts at 3, so the typed digit does not end up next to it.
        // The letter typed after the 5 must have no effect: the body carries 5.
        press(Qt::Key_Backspace);
        typeHere("5x");
        // tabThrough gives the names of the fields reached, so a changed tab order fails here and
        // the Space below would not land on the morning chip.
        QCOMPARE(tabThrough(2), (QStringList{"unitChoice", "timeChipMorning"}));
        // Switches morning on. Night is on from the start and is not touched, so the body has
        // both.
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCart) == 1; }));
        const Json body = h.env.server.requests("POST", kCart).first().json();
        QCOMPARE(json::integer(body, "pills_per_dose"), 5);
        QVERIFY(json::isTrue(body, "morning"));
        QVERIFY(json::isTrue(body, "night"));
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Sepia added to cart."); }));
    }

    void escapeCancelsAndAnUnlistedPotencyOpensOn30C() {
        Host h;
        // The bare number is not among the choices of the box, which must then show 30C and not
        // stay empty.
        h.open(Json{{"id", "m1"}, {"name", "Sepia"}, {"potency", "30"}});
        AddMedicineDialog* dialog = h.waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QComboBox*>("potencyChoice")->currentText(), QStringLiteral("30C"));
        QVERIFY(waitForFocus("potencyChoice"));
        press(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !h.screen->findChild<AddMedicineDialog*>(); }));
        // There is no event to wait for when nothing should happen. The short pause gives a stray
        // request time to leave, and waitForReplies lets it finish, so the count after it means
        // something. The same pair stands before other checks that something did not occur.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("POST", kCart), 0);
    }

    // Every field of the dialog reaches the body; the quantity falls back to 3, blank
    // instructions are left out, and a refused add names the remedy.
    void dialogFieldsAndARefusedAdd() {
        Host h;
        // The detail speaks of "Remedy"; the message expected below replaces that with the name of
        // the medicine the doctor chose.
        h.env.server.on("POST", kCart, FakeReply::json({{"detail", "Remedy already in the cart"}}, 400));
        h.open(Json{{"id", "m2"}, {"name", "Nux vomica"}});
        AddMedicineDialog* dialog = h.waitForDialog();
        QVERIFY(dialog);
        dialog->findChild<QComboBox*>("potencyChoice")->setCurrentText("LM3");
        // The field is left empty, and the body still has 3, the fallback of
        // DoseChoice::quantityFrom.
        auto* quantity = dialog->findChild<QLineEdit*>("quantityField");
        quantity->clear();
        dialog->findChild<QComboBox*>("unitChoice")->setCurrentText("drops");
        // The two clicks work in opposite directions: morning starts off and is switched on, night
        // starts on and is switched off.
        dialog->findChild<QAbstractButton*>("timeChipMorning")->click();
        dialog->findChild<QAbstractButton*>("timeChipNight")->click();
        dialog->findChild<QComboBox*>("foodChoice")->setCurrentText("Any time");
        // A duration of 0 is typed in and must be sent as 0; an empty field would leave
        // duration_days out, as the earlier bodies show.
        QTest::keyClicks(dialog->findChild<QLineEdit*>("durationField"), "0");
        dialog->findChild<QPlainTextEdit*>("instructionsField")->setPlainText("   ");
        dialog->findChild<QAbstractButton*>("addMedicineConfirm")->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCart) == 1; }));
        QCOMPARE(json::dump(h.env.server.requests("POST", kCart).first().json()),
                 json::dump({{"remedy_id", "m2"}, {"potency", "LM3"}, {"pills_per_dose", 3}, {"dose_unit", "drops"}, {"morning", true},
                             {"afternoon", false}, {"evening", false}, {"night", false}, {"food_relation", "Any time"}, {"duration_days", 0}}));
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Nux vomica is already in the cart"); }));
        // The one GET is the first load: a refused add changes nothing on the server, so the cart
        // is not fetched again.
        QCOMPARE(h.env.server.count("GET", kCart), 1);
    }

    // Short texts send nothing, the text is trimmed, a late reply to an older text is dropped,
    // and a remedy in the cart cannot be chosen again.
    void searchAddsFromTheResults() {
        // The cart holds m1, the same id as the first search result, which is what marks that
        // result as already chosen.
        Host h(Json::array({cartLine("l1", 1, "m1", "Sepia")}));
        // Answers by the text searched for: "se" gives two rows, anything else gives the single
        // row Stale. The reply to "s e" is held back 400 ms so that it arrives after the one to
        // the newer text.
        h.env.server.on("GET", "/clinics/c1/remedies/search", [](const RecordedRequest& r) {
            const QString q = r.query.queryItemValue("q");
            FakeReply reply = FakeReply::json(q == QLatin1String("se")
                                                  ? Json::array({{{"id", "m1"}, {"name", "Sepia"}}, {{"id", "m3"}, {"name", "Selenium"}, {"abbreviation", "Sel."}}})
                                                  : Json::array({{{"id", "m9"}, {"name", "Stale"}}}));
            if (q == QLatin1String("s e")) reply.delayMs = 400;
            return reply;
        });
        h.open();
        auto* search = h.get<QLineEdit>("remedySearch");
        QVERIFY(waitForFocus("remedySearch"));
        // One letter after trimming, which is too short to search; counting the space would make
        // it two.
        typeHere(" s");
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", "/clinics/c1/remedies/search"), 0);
        typeHere(" e");    // " s e": searched, answered late
        search->setText(" se ");
        auto* results = h.get<RemedyResultView>("remedyResults");
        QVERIFY(waitUntil([&] { return results->isVisible() && results->model()->rowCount() == 2; }));
        // Lets the delayed reply come in before the rows are counted again. Had it been taken
        // over, the list would hold one row and not two.
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(results->model()->rowCount(), 2);
        QCOMPARE(results->model()->index(0, 0).data().toString(), QStringLiteral("Sepia"));
        const auto targets = h.env.server.requests("GET", "/clinics/c1/remedies/search");
        QCOMPARE(QString::fromLatin1(targets.last().target), QStringLiteral("/clinics/c1/remedies/search?q=se"));

        QVERIFY(results->model()->index(0, 0).data(RemedyResultModel::InCartRole).toBool());
        // A click on the row already in the cart must be ignored, so after the usual pause there
        // is still no dialog. The click on the next row, a remedy not in the cart, opens one.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualRect(results->model()->index(0, 0)).center());
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(!h.screen->findChild<AddMedicineDialog*>());
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualRect(results->model()->index(1, 0)).center());
        AddMedicineDialog* dialog = h.waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("addMedicineAbbreviation")->text(), QStringLiteral("Sel."));
        // Choosing a result ends the search: the field is emptied and the list hidden while the
        // dialog is still open.
        QVERIFY(search->text().isEmpty());
        QVERIFY(!results->isVisible());
        dialog->reject();
    }

    void removingALineReloadsTheCart() {
        // The second id holds a slash, which must be escaped in the DELETE address so that it
        // stays one segment: l/2 is sent as l%2F2.
        Host h(Json::array({cartLine("l1", 1, "m1", "Sepia"), cartLine("l/2", 2, "m2", "Nux vomica")}));
        h.env.server.on("DELETE", "/clinics/c1/cases/k1/cart/*", FakeReply::empty());
        h.open();
        QCOMPARE(h.get<ProgressButton>("checkoutButton")->shownText(), QStringLiteral("Finalise & Send to Dispensary (2 meds)"));
        // A queued reply is used once and goes ahead of the standing one, so the first DELETE is
        // refused with 409 and the second one succeeds.
        h.env.server.enqueue("DELETE", "/clinics/c1/cases/k1/cart/*", FakeReply::json({{"detail", "Case is locked"}}, 409));
        // Ready for the reload after the successful removal. If the refused attempt reloaded too,
        // the cart would lose its second line too early and the size check below would fail.
        h.env.server.on("GET", kCart, FakeReply::json(Json::array({cartLine("l1", 1, "m1", "Sepia")})));
        // The buttons are looked up once and used for both attempts, which works because a refusal
        // leaves the cards standing. After the reload these pointers must not be used.
        const auto removes = h.screen->findChildren<QToolButton*>("removeCartLine");
        QCOMPARE(removes.size(), 2);
        // A refused removal says why and leaves the line, whose button tries again.
        removes[1]->click();
        QVERIFY(waitUntil([&] { return h.message() == QStringLiteral("Could not remove the medicine: Case is locked"); }));
        QCOMPARE(h.screen->cartLines().size(), 2);
        QVERIFY(removes[1]->isEnabled());
        removes[1]->click();
        QVERIFY(waitUntil([&] { return h.screen->cartLines().size() == 1 && h.cardTexts("cartLineName") == QStringList{"Sepia"}; }));
        QCOMPARE(QString::fromLatin1(h.env.server.requests("DELETE", "/clinics/c1/cases/k1/cart/*").last().target),
                 QStringLiteral("/clinics/c1/cases/k1/cart/l%2F2"));
        QCOMPARE(h.env.server.count("DELETE", "/clinics/c1/cases/k1/cart/*"), 2);
    }

    // The follow-up rule, a refusal listing what is missing (the cart and the fields stay), then
    // a checkout that closes the case and opens the history.
    void checkoutFollowsTheRules() {
        Host h(Json::array({cartLine("l1", 1, "m1", "Sepia")}));
        h.open();
        auto* follow = h.get<QLineEdit>("followUpDays");
        auto* notes = h.get<QLineEdit>("doctorInstructions");
        auto* error = h.get<QLabel>("cartError");
        QTest::keyClicks(notes, "  Avoid coffee ");
        // Return in the notes field starts the checkout just as the button does. With neither days
        // nor the tick it stops before any request, and the focus moves to the field that is
        // missing.
        QTest::keyClick(notes, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return error->isVisible(); }));
        QCOMPARE(error->text(), QStringLiteral("Enter follow-up days, or tick \"Not required (NA)\"."));
        QCOMPARE(h.env.server.count("POST", kCart + "/checkout"), 0);
        QVERIFY(waitForFocus("followUpDays"));

        // The reasons come as a list inside detail. Each is shown on its own row without quotes,
        // unlike in the plain string form that checkoutErrorText handles.
        h.env.server.enqueue("POST", kCart + "/checkout",
                             FakeReply::json({{"detail", {{"errors", Json::array({"Potency of Sepia", "Dosage of Sepia"})}}}}, 422));
        // Typed without naming a field: the refused checkout has left the focus in the follow-up
        // field.
        typeHere("14");
        press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return error->text().startsWith("Please complete:"); }));
        QCOMPARE(error->text(), QStringLiteral("Please complete:\nPotency of Sepia\nDosage of Sepia"));
        // The note is trimmed for the request, while the field keeps the spaces as typed, as the
        // check of its text below shows.
        QCOMPARE(json::dump(h.env.server.requests("POST", kCart + "/checkout").first().json()),
                 json::dump({{"notes", "Avoid coffee"}, {"follow_up_days", 14}}));
        QCOMPARE(h.screen->cartLines().size(), std::size_t(1));
        QCOMPARE(follow->text(), QStringLiteral("14"));
        QCOMPARE(notes->text(), QStringLiteral("  Avoid coffee "));
        // The button has to be usable again after a refusal, or the doctor could not correct the
        // cart and send it.
        QVERIFY(h.get<ProgressButton>("checkoutButton")->isEnabled());

        auto* notRequired = h.get<QCheckBox>("followUpNotRequired");
        // Ticking the box empties and disables the days field, so the 14 typed before cannot slip
        // into the next request.
        notRequired->click();
        QVERIFY(follow->text().isEmpty());
        QVERIFY(!follow->isEnabled());
        notes->clear();
        // Has no message, so the text "Prescription created." checked below is the screen's own.
        // The case_closed flag is what brings up the message about the completed case.
        h.env.server.enqueue("POST", kCart + "/checkout", FakeReply::json({{"case_closed", true}}));
        // After a checkout both lists are loaded again: the cart comes back empty and the history
        // has one entry, which the two tab titles then count.
        h.env.server.on("GET", kCart, FakeReply::json(Json::array()));
        h.env.server.on("GET", "/clinics/c1/cases/k1/prescriptions", FakeReply::json(Json::array({{{"id", "rx1"}, {"prescription_code", "RX-1"}}})));
        h.get<ProgressButton>("checkoutButton")->click();
        auto* tabs = h.get<QTabBar>("prescriptionTabs");
        QVERIFY(waitUntil([&] { return tabs->currentIndex() == PrescriptionScreen::HistoryTab; }));
        // With the tick set and the notes empty, neither key is sent and the body is an empty
        // object.
        QCOMPARE(h.env.server.requests("POST", kCart + "/checkout").last().body, QByteArray("{}"));
        QCOMPARE(h.message(), QStringLiteral("✅ Case closed and marked as Completed."));
        QCOMPARE(tabs->tabText(1), QStringLiteral("History (1)"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Cart (0)"));
        // The tick is taken back and the days field enabled, so the next prescription does not
        // inherit the choice made for this one.
        QVERIFY(!notRequired->isChecked());
        QVERIFY(follow->isEnabled());
        QCOMPARE(h.get<QLabel>("cartSuccess")->text(), QStringLiteral("Prescription created."));
        // With no line left there is nothing to send, so the footer with the checkout fields is
        // hidden.
        QVERIFY(!h.get<QWidget>("cartFooter")->isVisibleTo(h.screen));
    }

    // A failed reload keeps the lines and names its reason in the footer; a line removed or sent
    // here is gone from the cart even when the reload after it fails.
    // A remedy handed over without an id (its name found no remedy of its own) opens no dialog:
    // the search shows with the name typed in, and the doctor picks.
    void aRemedyKnownOnlyByNameOpensTheSearch() {
        Host h;
        h.env.server.on("GET", "/clinics/c1/remedies/search",
                        FakeReply::json(Json::array({{{"id", "h1"}, {"name", "Hepar sulphuris"}}, {{"id", "s1"}, {"name", "Sulphur"}}})));
        // The empty id means the remedy cannot be added as it is. Its name must not be matched
        // automatically either: the search finds two remedies, and the wanted one is second.
        h.open(Json{{"id", ""}, {"name", "Sulphur"}, {"abbreviation", ""}, {"potency", "200C"}});
        QVERIFY(waitForFocus("remedySearch"));
        QCOMPARE(h.get<QLineEdit>("remedySearch")->text(), QStringLiteral("Sulphur"));
        // Filling in the name sends one search, not one for each letter.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", "/clinics/c1/remedies/search") == 1; }));
        QVERIFY(h.env.server.requests("GET", "/clinics/c1/remedies/search").first().target.endsWith("q=Sulphur"));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(!h.screen->findChild<AddMedicineDialog*>());
        QCOMPARE(h.env.server.count("POST", kCart), 0);
    }

    void theCartNeverShowsALineAlreadyWritten() {
        // Three lines, with the middle one removed, so that taking out the wrong line or changing
        // the order of the rest would show.
        Host h(Json::array({cartLine("l1", 1, "m1", "Sepia"), cartLine("l2", 2, "m2", "Nux vomica"), cartLine("l3", 3, "m3", "Arnica")}));
        h.open();
        QCOMPARE(h.screen->cartLines().size(), std::size_t(3));
        const QString down = QStringLiteral("The connection to the server was lost. Please try again.");

        // Removed, then the reload drops: the removed line is not listed.
        h.env.server.on("DELETE", kCart + "/*", FakeReply::empty());
        // From here on each reload of the cart fails, so what the screen shows has to come from
        // its own record of the lines.
        h.env.server.on("GET", kCart, FakeReply::drop());
        const QList<QToolButton*> removes = h.screen->findChildren<QToolButton*>("removeCartLine");
        QCOMPARE(removes.size(), 3);
        removes.at(1)->click();
        QVERIFY(waitUntil([&] { return h.get<QLabel>("cartError")->text() == down; }));
        QCOMPARE(h.env.server.requests("DELETE", kCart + "/*").last().target, QByteArray("/clinics/c1/cases/k1/cart/l2"));
        // The server confirmed the removal, so l2 is gone although the reload was lost. Going back
        // to the last loaded cart would offer it for removal a second time.
        QCOMPARE(h.screen->cartLines().size(), std::size_t(2));
        QCOMPARE(json::str(h.screen->cartLines().at(0), "id"), QStringLiteral("l1"));
        QCOMPARE(json::str(h.screen->cartLines().at(1), "id"), QStringLiteral("l3"));
        // Two lines are still waiting, so the footer stays, and with it the label that holds the
        // reason for the failed reload.
        QVERIFY(h.get<QWidget>("cartFooter")->isVisibleTo(h.screen));

        // Sent, then the reload drops: nothing is left waiting in the cart.
        h.get<QCheckBox>("followUpNotRequired")->click();
        h.env.server.enqueue("POST", kCart + "/checkout", FakeReply::json({{"message", "Prescription created."}}));
        h.get<ProgressButton>("checkoutButton")->click();
        // Waits for the request and for the button to leave its busy state, as the recorded
        // request alone does not mean the checkout has ended.
        QVERIFY(waitUntil([&] { return h.env.server.count("POST", kCart + "/checkout") == 1 && !h.get<ProgressButton>("checkoutButton")->isBusy(); }));
        QVERIFY(waitUntil([&] { return h.screen->cartLines().empty(); }));
        // The lines are already gone at this point; the pause makes sure that the failing reload
        // does not bring them back.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(h.screen->cartLines().empty());
        QCOMPARE(h.get<QTabBar>("prescriptionTabs")->tabText(0), QStringLiteral("Cart (0)"));
        QVERIFY(h.cardTexts("cartLineName").isEmpty());
    }

    void historyCardsAndTheirInvoices() {
        // The first prescription has its fields filled in, with a follow-up of 0 days. The second
        // has a date without a time, empty notes, and neither lines nor follow-up, to show what
        // the card leaves blank.
        const Json history = Json::array(
            {{{"id", "rx1"}, {"prescription_code", "RX-7K2A"}, {"created_at", "2026-12-17T10:00:00"},
              {"lines", Json::array({{{"remedy_name", "Sepia"}, {"remedy_abbreviation", "Sep."}, {"potency", "200C"}, {"dosage", "3 pills night"}}})},
              {"notes", "Avoid coffee"}, {"follow_up_days", 0}},
             {{"id", "rx2"}, {"prescription_code", "RX-2"}, {"created_at", "2026-12-01"}, {"notes", ""}}});
        Host h(Json::array(), history);
        // The bill is unpaid but names a payment mode. The dialog shows both, "⏳ PENDING" and "via
        // UPI", whereas the text invoice names the mode on paid bills.
        h.env.server.on("GET", "/clinics/c1/cases/k1/prescriptions/rx1/billing",
                        FakeReply::json({{"clinic_name", "Sunrise"}, {"subtotal", 250}, {"consultation_fee", 250}, {"total", 250}, {"paid", false},
                                         {"payment_mode", "upi"}}));
        h.env.server.on("GET", "/clinics/c1/cases/k1/prescriptions/rx2/billing", FakeReply::json({{"detail", "x"}}, 500));
        h.open();
        h.get<QTabBar>("prescriptionTabs")->setCurrentIndex(PrescriptionScreen::HistoryTab);
        auto* list = h.get<PrescriptionHistoryView>("historyList");
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 2; }));
        const auto role = [&](int row, int r) { return list->model()->index(row, 0).data(r); };
        // The time is cut from the first date, 2026-12-17T10:00:00. The second entry has no time
        // part, and its date role is empty.
        QCOMPARE(role(0, PrescriptionHistoryModel::CodeRole).toString(), QStringLiteral("RX-7K2A"));
        QCOMPARE(role(0, PrescriptionHistoryModel::DateRole).toString(), QStringLiteral("2026-12-17"));
        QCOMPARE(role(1, PrescriptionHistoryModel::DateRole).toString(), QString());
        QCOMPARE(role(0, PrescriptionHistoryModel::LinesRole).toStringList(), QStringList{"Sepia (Sep.) — 200C"});
        QCOMPARE(role(0, PrescriptionHistoryModel::DosagesRole).toStringList(), QStringList{"3 pills night"});
        QCOMPARE(role(1, PrescriptionHistoryModel::LinesRole).toStringList(), QStringList{});
        QCOMPARE(role(0, PrescriptionHistoryModel::NotesRole).toString(), QStringLiteral("Note: Avoid coffee"));
        QCOMPARE(role(1, PrescriptionHistoryModel::NotesRole).toString(), QString());
        // Zero days is a value and gets its text, while the missing field of the second entry
        // gives an empty string.
        QCOMPARE(role(0, PrescriptionHistoryModel::FollowUpRole).toString(), QStringLiteral("Follow-up in 0 days"));
        QCOMPARE(role(1, PrescriptionHistoryModel::FollowUpRole).toString(), QString());

        // A click on the card's button opens its invoice; elsewhere on the card it does nothing.
        const QRect first = list->visualRect(list->model()->index(0, 0));
        // A point 20 pixels in from the top left corner is on the card but outside its button.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.topLeft() + QPoint(20, 20));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QVERIFY(!h.screen->findChild<RichBillingDialog*>());
        // The button is painted by the delegate and is no widget of its own, so its place is asked
        // from the delegate for the row and the card's rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardDelegate()->buttonRect(list->model()->index(0, 0), first).center());
        RichBillingDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = h.screen->findChild<RichBillingDialog*>()) && dialog->isVisible(); }));
        QCOMPARE(dialog->findChild<QLabel*>("feeRowAmount")->text(), QStringLiteral("₹250.00"));
        QCOMPARE(dialog->findChild<QLabel*>("invoiceStatus")->text(), QStringLiteral("⏳ PENDING"));
        QCOMPARE(dialog->findChild<QLabel*>("invoicePaymentMode")->text(), QStringLiteral("via UPI"));
        // The sheet has no discount, so the row is not created at all, not just hidden.
        QVERIFY(!dialog->findChild<QWidget*>("discountRow"));
        // Read before the click, because copying closes the dialog and the pointer must not be
        // used after that.
        const QString text = dialog->printText();
        dialog->findChild<QAbstractButton*>("copyToPrint")->click();
        QVERIFY(waitUntil([&] { return !h.screen->findChild<RichBillingDialog*>(); }));
        QCOMPARE(h.env.clipboard->text(), text);
        QVERIFY(text.contains("  Consultation Fee  : Rs.250.00\n"));
        QCOMPARE(h.message(), RichBillingDialog::copiedMessage());

        // The keyboard opens the invoice of the current card.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return (dialog = h.screen->findChild<RichBillingDialog*>()) && dialog->isVisible(); }));
        // The bill of the second entry answers with 500. The dialog still opens, with a fixed text
        // in place of the server's detail, and can be closed.
        QCOMPARE(dialog->findChild<QLabel*>("billingTitle")->text(), QStringLiteral("Error"));
        QCOMPARE(dialog->findChild<QLabel*>("billingText")->text(), QStringLiteral("Could not load invoice details."));
        dialog->findChild<QAbstractButton*>("billingClose")->click();
        QVERIFY(waitUntil([&] { return !h.screen->findChild<RichBillingDialog*>(); }));
    }

    // A failed load with nothing held says so and offers a retry, rather than reading as empty.
    void failedLoadsOfferARetry() {
        Host h;
        // Replaces the replies registered by Host before the window opens, so the very first loads
        // fail.
        h.env.server.on("GET", kCart, FakeReply::json({{"detail", "Cart service down"}}, 503));
        h.env.server.on("GET", "/clinics/c1/cases/k1/prescriptions", FakeReply::json({{"detail", "down"}}, 500));
        h.open();
        auto* cartStack = h.get<QStackedWidget>("cartStack");
        QCOMPARE(cartStack->currentWidget(), h.get<QWidget>("cartFailed"));
        // Shows the detail sent by the server, so the doctor sees the actual reason.
        QCOMPARE(h.get<QLabel>("cartFailedText")->text(), QStringLiteral("Cart service down"));
        // The same route now works, and the retry must move from the failed page to the empty one,
        // which are two separate pages.
        h.env.server.on("GET", kCart, FakeReply::json(Json::array()));
        h.get<QAbstractButton>("cartFailedRetry")->click();
        QVERIFY(waitUntil([&] { return cartStack->currentWidget() == h.get<QWidget>("cartEmpty"); }));

        h.get<QTabBar>("prescriptionTabs")->setCurrentIndex(PrescriptionScreen::HistoryTab);
        QVERIFY(waitUntil([&] { return h.get<QWidget>("historyFailed")->isVisible(); }));
        // The title counts what is held, so a failed load reads 0; the page below it is what tells
        // the failure from an empty history.
        QCOMPARE(h.get<QTabBar>("prescriptionTabs")->tabText(1), QStringLiteral("History (0)"));
        h.env.server.on("GET", "/clinics/c1/cases/k1/prescriptions", FakeReply::json(Json::array()));
        h.get<QAbstractButton>("historyFailedRetry")->click();
        QVERIFY(waitUntil([&] { return h.get<QWidget>("historyEmpty")->isVisible(); }));
    }

    void codeLookup() {
        Host h;
        // Knows the code in capitals only. A code sent on in small letters or with spaces would
        // get the 404 and fail the test.
        h.env.server.on("GET", "/clinics/c1/remedies/lookup-code", [](const RecordedRequest& r) {
            if (r.query.queryItemValue("code") == QLatin1String("B-7K2A")) {
                return FakeReply::json({{"remedy_code", "B-7K2A"}, {"name", "Sepia officinalis"}, {"abbreviation", "Sep."}});
            }
            return FakeReply::json({{"detail", "Not found"}}, 404);
        });
        h.open();
        h.get<QTabBar>("prescriptionTabs")->setCurrentIndex(PrescriptionScreen::LookupTab);
        QVERIFY(waitForFocus("lookupCode"));
        // Spaces alone are no code, so Return sends nothing.
        typeHere("   ");
        press(Qt::Key_Return);
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", "/clinics/c1/remedies/lookup-code"), 0);
        // The text is trimmed and put in capitals before it is sent, so "  b-7k2a " goes out as
        // B-7K2A.
        h.get<QLineEdit>("lookupCode")->setText("  b-7k2a ");
        h.get<QAbstractButton>("lookupButton")->click();
        QVERIFY(waitUntil([&] { return h.get<QWidget>("lookupFound")->isVisible(); }));
        QCOMPARE(h.get<QLabel>("foundName")->text(), QStringLiteral("Sepia officinalis"));
        QCOMPARE(h.get<QLabel>("foundCode")->text(), QStringLiteral("B-7K2A"));
        QCOMPARE(QString::fromLatin1(h.env.server.requests().last().target), QStringLiteral("/clinics/c1/remedies/lookup-code?code=B-7K2A"));
        // The result stays while the field is edited, until the next look-up.
        h.get<QLineEdit>("lookupCode")->setText("zz");
        QVERIFY(h.get<QWidget>("lookupFound")->isVisible());
        QVERIFY(!h.get<QWidget>("lookupMissing")->isVisible());
        // After a look-up by button the focus is back in the field, so the next code can be
        // entered and sent with Return.
        QVERIFY(waitForFocus("lookupCode"));
        press(Qt::Key_Return);
        // The 404 for the second code shows the not-found panel and takes the earlier result away,
        // so the two do not stand side by side.
        QVERIFY(waitUntil([&] { return h.get<QWidget>("lookupMissing")->isVisible(); }));
        QVERIFY(!h.get<QWidget>("lookupFound")->isVisible());
    }
};

QTEST_MAIN(PrescriptionScreenTest)
#include "prescription_screen_test.moc"
