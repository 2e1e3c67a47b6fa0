// The patient home against the loopback fake server: which consultation the hero shows and what
// it says, joining and the reports with their silent reloads, the greeting, the doctor searches
// of the box, the chips, the cards and the programme sheets, and the service grid's columns.

#include "core/theme/wellness_widgets.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/home/patient_home.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/portal_fixtures.h"
#include "support/test_services.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QScrollArea>
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

using namespace PatientHomeCatalogue;

// Runs the patient home in a real window against the fake server and checks what it shows, where
// its buttons lead and which doctor searches it asks for. HomeHarness signs in, scripts the
// replies, loads the appointments and doctors and replaces navigation and hooks with recorders, so
// a test acts on a widget and then compares the recorded lists. The clock is fixed by the test
// services, and it decides which consultations are still upcoming. Silent reloads are recognised
// by a rising request count without the loading widget. The catalogue tables and small rules, such
// as the greeting word and the column counts, are tested directly.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString kAppointments = QStringLiteral("/online/patient/appointments");
// 2026-12-17 at UTC+05:30.
const QString kToday = QStringLiteral("2026-12-17");
// The days on either side of kToday are fixed texts, so they mean tomorrow and yesterday only
// while the test clock stands on that day.
const QString kTomorrow = QStringLiteral("2026-12-18");
const QString kYesterday = QStringLiteral("2026-12-16");

// Gives a paid, confirmed row for 10:00 and lays extra over it. A key in extra replaces the
// default, even with null: {"status": null} leaves the key in place without a value instead of
// falling back to "confirmed".
Json paid(const char* id, const QString& day, Json extra = Json::object()) {
    Json row = {{"id", id}, {"payment_status", "paid"}, {"status", "confirmed"}, {"date", json::toStd(day)},
                {"time", "10:00"}, {"doctor_name", "Meera Iyer"}, {"doctor_degrees", "BHMS"},
                {"doctor_specialization", "Dermatology"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
    return row;
}

// Holds a complete home with its server, window and recorders. The constructor does all the
// loading, so a test changes the server's replies afterwards only for later requests.
struct HomeHarness {
    explicit HomeHarness(const Json& appointments, const Json& user = fixtures::patient(),
                         const Json& doctors = fixtures::onlineDoctors(), int width = 1280) {
        env.signInAs(user);
        // The general script comes first and the two routes after it replace its appointments and
        // doctors with those of the test.
        fixtures::scriptPortal(env.server, env.clock->todayIst());
        env.server.on("GET", kAppointments, FakeReply::json(appointments));
        env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(doctors));
        // Loaders and home are children of the window, which deletes them. The raw pointers below
        // are there for access only.
        loaders = new PortalLoaders(env.services(), &window);
        PortalNavigation nav;
        // Each navigation callback only notes a word, so pages holds the visited places in the
        // order of the clicks.
        nav.openDoctors = [this] { pages << QStringLiteral("doctors"); };
        nav.openPharmacy = [this] { pages << QStringLiteral("pharmacy"); };
        nav.openConsultations = [this] { pages << QStringLiteral("consultations"); };
        nav.openOrders = [this] { pages << QStringLiteral("orders"); };
        nav.openProfile = [this] { pages << QStringLiteral("profile"); };
        nav.openReferral = [this] { pages << QStringLiteral("referral"); };
        nav.openDiet = [this] { pages << QStringLiteral("diet"); };
        home = new PatientHome(env.services(), *loaders, nav, &window);
        PatientHomeHooks hooks;
        hooks.openDirectory = [this](const QString& text, const QString& by, const QString& stream) {
            searches.push_back({text, by, stream});
        };
        // The callback that reports a change is kept instead of called, so a test can decide when
        // the reports are said to have changed.
        hooks.openReports = [this](const Json& appointment, std::function<void()> changed) {
            reportsFor << json::str(appointment, "id");
            reportsChanged = std::move(changed);
        };
        // The room returns at once, as if the call had ended straight away. The home waits for
        // this task, so joining can go on to its reload without a real meeting.
        hooks.openRoom = [this](Json appointment, QString doctorName, QString url) -> QCoro::Task<void> {
            rooms << QStringList{json::str(appointment, "id"), json::str(appointment, "doctor_name"), doctorName, url};
            co_return;
        };
        home->setHooks(hooks);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(home);
        window.resize(width, 800);
        (void)runTask(loaders->home->loadRecent());
        (void)runTask(loaders->home->loadFeaturedDoctors());
        // Both loads are finished before the window shows, and the wait for isComplete() follows,
        // so tests can look up widgets as soon as the harness stands.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        (void)waitUntil([this] { return home->isComplete(); });
    }
    // An empty text means that no consultation is in the hero, which lets rows expect "" for that
    // case.
    QString heroId() const { return home->heroAppointment() ? json::str(*home->heroAppointment(), "id") : QString(); }
    QWidget* hero() const { return home->findChild<QWidget*>(QStringLiteral("homeHero")); }
    QString heroText(const char* name) const {
        QWidget* h = hero();
        auto* l = h ? h->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Without a second argument the whole home is searched. The same happens when hero() is passed
    // and is null, so the hero's presence has to be checked on its own where it matters.
    QPushButton* button(const QString& name, QWidget* in = nullptr) const {
        return (in ? in : static_cast<QWidget*>(home))->findChild<QPushButton*>(name);
    }
    // Tiles and cards are told apart by their accessible names, and the first match is returned.
    // An unknown name gives null, which callers should check before sending keys.
    HomeTap* tap(const QString& accessibleName) const {
        for (HomeTap* t : home->findChildren<HomeTap*>())
            if (t->accessibleName() == accessibleName) return t;
        return nullptr;
    }
    // The section buttons share one object name, so only the text tells them apart.
    QPushButton* sectionButton(const QString& text) const {
        for (QPushButton* b : home->findChildren<QPushButton*>(QStringLiteral("homeSectionButton")))
            if (b->text() == text) return b;
        return nullptr;
    }
    // Declared before the window so that it is destroyed after it: the loaders and the home inside
    // the window were built with services from this object.
    TestServices env;
    QWidget window;
    PortalLoaders* loaders = nullptr;
    PatientHome* home = nullptr;
    QStringList pages;
    std::vector<DirectorySearch> searches;
    QStringList reportsFor;
    std::function<void()> reportsChanged;
    // One entry per opened room: the appointment's id, the doctor's name from the row, the name
    // from the join reply, and the link.
    QList<QStringList> rooms;
};

// Waits until a sheet both exists and is visible. When the wait runs out, the last lookup is
// returned, which is null if no sheet was created.
BottomSheet* openSheet(QWidget* window) {
    BottomSheet* sheet = nullptr;
    waitUntil([&] {
        sheet = window->findChild<BottomSheet*>();
        return sheet != nullptr && sheet->isVisible();
    });
    return sheet;
}

}  // namespace

// QtTest runs a slot once for each row of its _data slot. Tests that need a home build their own
// harness, so replies, clock changes and recorded clicks do not carry over from one row to the
// next.
class PatientHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Dates and payment are sorted out before can_join is looked at: yesterday's row loses
    // although it can be joined, and an unpaid one is not shown even when it is alone. Among the
    // rest the first joinable wins, else the first in the list.
    void theHeroShowsTheFirstJoinableElseTheFirstUpcoming_data() {
        QTest::addColumn<Json>("appointments");
        QTest::addColumn<QString>("hero");
        const Json joinable = {{"can_join", true}};
        QTest::newRow("only the second joinable") << Json::array({paid("a", kTomorrow), paid("b", kTomorrow, joinable)}) << "b";
        QTest::newRow("none joinable: the first") << Json::array({paid("a", kTomorrow), paid("b", kTomorrow)}) << "a";
        QTest::newRow("a past one with can_join")
            << Json::array({paid("a", kYesterday, joinable), paid("b", kTomorrow)}) << "b";
        // Only the boolean true makes a row joinable. The text "true" does not, so the first row
        // stays in the hero.
        QTest::newRow("can_join as text is not joinable")
            << Json::array({paid("a", kTomorrow), paid("b", kTomorrow, {{"can_join", "true"}})}) << "a";
        QTest::newRow("unpaid ones never") << Json::array({Json{{"id", "u"}, {"payment_status", "pending"}, {"date", "2026-12-18"}}})
                                           << "";
        QTest::newRow("nothing upcoming") << Json::array() << "";
    }
    void theHeroShowsTheFirstJoinableElseTheFirstUpcoming() {
        QFETCH(Json, appointments);
        QFETCH(QString, hero);
        HomeHarness h(appointments);
        QCOMPARE(h.heroId(), hero);
        // With nothing to show, the hero widget must be absent altogether and not merely empty.
        QCOMPARE(h.hero() != nullptr, !hero.isEmpty());
    }

    void todaysConsultationLeavesTheHeroHalfAnHourAfterItsStartWithoutAReload() {
        auto harness = std::make_unique<HomeHarness>(Json::array({paid("t", kToday, {{"can_join", true}})}));
        HomeHarness* h = harness.get();
        {
            // 09:50 at UTC+05:30.
            h->env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(4, 20), Qt::UTC);
            (void)runTask(h->loaders->home->loadRecent(true));
            // Choosing the hero again needs no new data: redraw() takes the loaded rows and the
            // current clock, which the test has just moved.
            h->home->redraw();
            QCOMPARE(h->heroId(), QStringLiteral("t"));
            const int loads = h->env.server.count("GET", kAppointments);
            // The consultation starts at 10:00 and may stay for 30 minutes. At 10:29 it is still
            // in the hero and at 10:31 it is gone; the exact minute of 10:30 is left open here.
            h->env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(4, 59), Qt::UTC);  // 10:29
            h->home->redraw();
            QCOMPARE(h->heroId(), QStringLiteral("t"));
            h->env.clock->current = QDateTime(QDate(2026, 12, 17), QTime(5, 1), Qt::UTC);  // 10:31
            h->home->redraw();
            QCOMPARE(h->heroId(), QString());
            QVERIFY(h->hero() == nullptr);
            // An unchanged count shows that the clock alone removed the hero, without another
            // request.
            QCOMPARE(h->env.server.count("GET", kAppointments), loads);
        }
    }

    // can_join decides the heading and whether the button works; the doctor's start only changes
    // the pill from "Ready to Join" to "Doctor Ready". Without can_join a started doctor still
    // leaves "Confirmed" and a disabled button.
    void thePillSaysHowReadyTheConsultationIs_data() {
        QTest::addColumn<Json>("extra");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("joinEnabled");
        const QString ready = QStringLiteral("CONSULTATION READY • JOIN NOW");
        const QString waiting = QStringLiteral("UPCOMING CONSULTATION");
        QTest::newRow("doctor started") << Json{{"can_join", true}, {"doctor_started", true}} << "Doctor Ready" << ready << true;
        QTest::newRow("online status doctor_started")
            << Json{{"can_join", true}, {"online_status", "doctor_started"}} << "Doctor Ready" << ready << true;
        // The status is compared with its exact spelling, so the capital form does not count as
        // the doctor having started.
        QTest::newRow("online status in another case")
            << Json{{"can_join", true}, {"online_status", "DOCTOR_STARTED"}} << "Ready to Join" << ready << true;
        QTest::newRow("joinable") << Json{{"can_join", true}} << "Ready to Join" << ready << true;
        QTest::newRow("doctor started without can_join")
            << Json{{"can_join", false}, {"doctor_started", true}} << "Confirmed" << waiting << false;
        QTest::newRow("waiting") << Json::object() << "Confirmed" << waiting << false;
    }
    void thePillSaysHowReadyTheConsultationIs() {
        QFETCH(Json, extra);
        QFETCH(QString, pill);
        QFETCH(QString, heading);
        QFETCH(bool, joinEnabled);
        HomeHarness h(Json::array({paid("a", kTomorrow, extra)}));
        QCOMPARE(h.heroText("heroPill"), pill);
        QCOMPARE(h.heroText("heroHeading"), heading);
        QPushButton* join = h.button(QStringLiteral("heroJoin"), h.hero());
        QVERIFY(join);
        QCOMPARE(join->isEnabled(), joinEnabled);
        QCOMPARE(join->text(), joinEnabled ? QStringLiteral("Join Video Call Now") : QStringLiteral("Join Call (Opens 5m before)"));
    }

    // Missing parts are left out while the fixed text around them stays: no degrees gives " •
    // Dermatology" and no time gives " IST". These leading blanks are part of the expected text.
    void theHeroLinesStandWithMissingParts_data() {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("specialty");
        QTest::addColumn<QString>("time");
        const Json base = {{"id", "a"}, {"payment_status", "paid"}, {"date", "2026-12-18"}};
        // Copies the base row for each case, so the keys one case adds do not show up in the next.
        auto with = [&](Json extra) {
            Json row = base;
            for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
            return row;
        };
        QTest::newRow("everything") << with({{"doctor_name", "Dr.Meera"}, {"doctor_degrees", "BHMS"},
                                             {"doctor_specialization", "Dermatology"}, {"time", "10:00"}})
                                    << "Dr. Meera" << "BHMS • Dermatology" << "10:00 IST";
        QTest::newRow("no degrees") << with({{"doctor_name", "Meera"}, {"doctor_specialization", "Dermatology"}, {"time", "10:00"}})
                                    << "Dr. Meera" << " • Dermatology" << "10:00 IST";
        QTest::newRow("no time") << with({{"doctor_degrees", "BHMS"}, {"doctor_specialization", "Skin"}})
                                 << "Doctor" << "BHMS • Skin" << " IST";
        // Without a specialization the stream stands in, and it is put in capitals. The medical
        // system does the same in the next row, and "Specialist" is the last resort.
        QTest::newRow("no specialization: the stream") << with({{"doctor_name", "dr meera"}, {"doctor_stream", "ayurveda"}})
                                                       << "Dr. meera" << " • AYURVEDA" << " IST";
        QTest::newRow("no specialization: the medical system")
            << with({{"doctor_name", "drona"}, {"medical_system", "homeopathy"}}) << "Dr. drona" << " • HOMEOPATHY" << " IST";
        QTest::newRow("nothing at all") << base << "Doctor" << " • Specialist" << " IST";
    }
    void theHeroLinesStandWithMissingParts() {
        QFETCH(Json, row);
        QFETCH(QString, doctor);
        QFETCH(QString, specialty);
        QFETCH(QString, time);
        HomeHarness h(Json::array({row}));
        QCOMPARE(h.heroText("heroDoctor"), doctor);
        QCOMPARE(h.heroText("heroSpecialty"), specialty);
        QCOMPARE(h.heroText("heroTime"), time);
    }

    void joiningOpensTheRoomThenReloadsSilently() {
        // The joinable row is the second one, so the hero and the join request must both use "b"
        // rather than the first id.
        HomeHarness h(Json::array({paid("a", kTomorrow), paid("b", kTomorrow, {{"can_join", true}})}));
        h.env.server.on("POST", QStringLiteral("/online/appointments/b/join"),
                        FakeReply::json({{"join_url", "https://meet.example.org/b"}, {"doctor_name", "Dr. Meera Iyer"}}));
        const int loads = h.env.server.count("GET", kAppointments);
        QPushButton* join = h.button(QStringLiteral("heroJoin"), h.hero());
        QVERIFY(join && join->isEnabled());
        join->click();
        // The reload follows the room, so seeing one more GET also means that the join request and
        // the hook are done and can be checked without further waiting.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAppointments) == loads + 1; }));
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/online/appointments/b/join")), 1);
        QCOMPARE(h.rooms.size(), 1);
        // The row says "Meera Iyer" and the reply "Dr. Meera Iyer". The difference shows which
        // name comes from which source.
        QCOMPARE(h.rooms.first(), (QStringList{"b", "Meera Iyer", "Dr. Meera Iyer", "https://meet.example.org/b"}));
        // Silent: the list never showed its progress.
        QVERIFY(!h.home->findChild<QWidget*>(QStringLiteral("homeRecentLoading")));
    }

    // A reply counts as a failure when it has no usable link, even with status 200. Problems the
    // app finds itself carry the prefix "Exception: ", a server's detail is shown as it is, and a
    // refusal without detail names the status, as in "Something went wrong (503)."
    void aFailedJoinShowsItsReasonInOrangeAndOpensNothing_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no link") << FakeReply::json({{"doctor_name", "Dr. X"}})
                                 << "Exception: Meeting session could not be opened.";
        QTest::newRow("empty link") << FakeReply::json({{"join_url", ""}}) << "Exception: Meeting session could not be opened.";
        QTest::newRow("refused") << FakeReply::json({{"detail", "Joining opens 10 minutes before."}}, 400)
                                 << "Joining opens 10 minutes before.";
        QTest::newRow("refused without detail") << FakeReply::json(Json::object(), 503) << "Something went wrong (503).";
        QTest::newRow("not a map") << FakeReply::json(Json::array()) << "Exception: The server's reply could not be read.";
    }
    void aFailedJoinShowsItsReasonInOrangeAndOpensNothing() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        HomeHarness h(Json::array({paid("b", kTomorrow, {{"can_join", true}})}));
        h.env.server.on("POST", QStringLiteral("/online/appointments/b/join"), reply);
        const int loads = h.env.server.count("GET", kAppointments);
        (void)runTask(h.home->joinCall(QStringLiteral("b")));
        MessageBar* bar = MessageBar::current(&h.window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), message);
        QVERIFY(h.rooms.isEmpty());
        // A failed join must not reload the list, so the count stays where it was before the call.
        QCOMPARE(h.env.server.count("GET", kAppointments), loads);
        // The button is offered again.
        QVERIFY(h.button(QStringLiteral("heroJoin"), h.hero())->isEnabled());
    }

    void reportsOpenForTheHeroAndReloadSilentlyOnEachChange() {
        HomeHarness h(Json::array({paid("a", kTomorrow)}));
        h.button(QStringLiteral("heroReports"), h.hero())->click();
        QCOMPARE(h.reportsFor, QStringList{"a"});
        const int loads = h.env.server.count("GET", kAppointments);
        // The callback is empty until the reports hook has run, and calling an empty std::function
        // throws.
        QVERIFY(h.reportsChanged);
        // Stands in for a change made in the reports view. The home must answer with one fetch and
        // without its loading widget.
        h.reportsChanged();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kAppointments) == loads + 1; }));
        QVERIFY(!h.home->findChild<QWidget*>(QStringLiteral("homeRecentLoading")));
        h.button(QStringLiteral("heroAllConsultations"), h.hero())->click();
        QCOMPARE(h.pages, QStringList{"consultations"});
    }

    void theGreetingUsesTheFirstName_data() {
        QTest::addColumn<Json>("user");
        QTest::addColumn<QString>("title");
        QTest::newRow("full name") << Json{{"id", "u3"}, {"full_name", "Asha Rao"}, {"system_role", "patient"}}
                                   << "Good to see you, Asha.";
        QTest::newRow("Patient") << Json{{"id", "u3"}, {"full_name", "Patient"}, {"system_role", "patient"}}
                                 << "Good to see you, there.";
        QTest::newRow("no name, no e-mail") << Json{{"id", "u3"}, {"system_role", "patient"}} << "Good to see you, there.";
        QTest::newRow("e-mail-like name") << Json{{"id", "u3"}, {"full_name", "asha.rao_91@example.in"}, {"system_role", "patient"}}
                                          << "Good to see you, Asha.";
    }
    void theGreetingUsesTheFirstName() {
        QFETCH(Json, user);
        QFETCH(QString, title);
        HomeHarness h(Json::array(), user);
        auto* hero = h.home->findChild<WellnessHero*>(QStringLiteral("homeGreeting"));
        QVERIFY(hero);
        QCOMPARE(hero->title(), title);
    }

    // The widget is looked up once and read again after the profile has loaded, so the title must
    // change in place on the same greeting.
    void theGreetingFollowsTheProfileWhenTheSessionHasNoName() {
        HomeHarness h(Json::array(), Json{{"id", "u3"}, {"system_role", "patient"}});
        auto* hero = h.home->findChild<WellnessHero*>(QStringLiteral("homeGreeting"));
        QCOMPARE(hero->title(), QStringLiteral("Good to see you, there."));
        QVERIFY(runTask(h.loaders->profile->load()).ok());
        QCOMPARE(hero->title(), QStringLiteral("Good to see you, Asha."));
    }

    void aTileReadsAsAButtonAndCanBePressed() {
        QWidget window;
        int taps = 0;
        auto* tile = new HomeTap(QStringLiteral("BMI calculator"), [&] { ++taps; }, &window);
        window.show();
        // The tile is examined the way assistive software sees it: role, name and the press
        // action. The action has to reach the same callback as a click, which the counter
        // confirms.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("BMI calculator"));
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps, 1);
    }

    void thePlainWheelScrollsThePageNotTheRow() {
        QScrollArea page;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* row = new HomeRow(120, 8, false, content);
        // Twelve cards of 200 pixels are far wider than the 420 pixel page, so the row can scroll
        // sideways. The 1200 pixels of spacing make the page itself overflow downwards.
        for (int i = 0; i < 12; ++i) {
            auto* card = new QWidget;
            card->setFixedSize(200, 100);
            row->addCard(card);
        }
        column->addWidget(row);
        column->addSpacing(1200);
        page.setWidget(content);
        page.setWidgetResizable(true);
        page.resize(420, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Without room to scroll, a value of 0 after the plain wheel would prove nothing.
        QVERIFY(row->horizontalScrollBar()->maximum() > 0);
        // Sends one notch, an angle of -120, straight to the row's viewport. sendEvent() delivers
        // at once, so the scroll bar can be read right after it.
        const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
            const QPointF at(row->viewport()->rect().center());
            QWheelEvent event(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(row->viewport(), &event);
        };
        // The row leaves the plain wheel to the page; the Shift wheel moves the row.
        wheel(Qt::NoModifier);
        QCOMPARE(row->horizontalScrollBar()->value(), 0);
        wheel(Qt::ShiftModifier);
        QVERIFY(row->horizontalScrollBar()->value() > 0);
    }

    void greetingWordRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("word");
        QTest::newRow("empty") << "" << "there";
        QTest::newRow("Patient") << "Patient" << "there";
        QTest::newRow("patient in lower case") << "patient" << "patient";
        QTest::newRow("e-mail") << "  ASHA_rao2@x.in " << "Asha";
        QTest::newRow("e-mail of digits only") << "123@x.in" << "123@x.in";
    }
    void greetingWordRules() {
        QFETCH(QString, name);
        QFETCH(QString, word);
        QCOMPARE(greetingWord(name), word);
    }

    // The action column codes where the search starts and on what, parted by a colon; the other
    // columns are the search it must ask for. A known symptom is turned into its specialty and
    // searched by specialization, while other text is searched as typed in all fields.
    void doctorSearches_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searchBy");
        QTest::addColumn<QString>("stream");
        QTest::newRow("box: Fever") << "box:Fever" << "General care" << "Specialization" << "all";
        // Symptoms are matched with their case, so "fever" is not "Fever" and stays free text.
        QTest::newRow("box: fever as typed") << "box:fever" << "fever" << "All" << "all";
        QTest::newRow("box: blanks trimmed") << "box:  Acne  " << "Skin & hair" << "Specialization" << "all";
        QTest::newRow("box: empty") << "box:" << "" << "All" << "all";
        QTest::newRow("symptom chip Acne") << "symptom:Acne" << "Skin & hair" << "Specialization" << "all";
        QTest::newRow("symptom chip Stress") << "symptom:Stress" << "Mental wellness" << "Specialization" << "all";
        // A specialty chip passes its label with "All", whereas the symptom chip for the same
        // specialty uses "Specialization".
        QTest::newRow("specialty chip Skin & hair") << "specialty:Skin & hair" << "Skin & hair" << "All" << "all";
        QTest::newRow("All Streams") << "section:All Streams" << "" << "All" << "all";
        QTest::newRow("Allopathy") << "card:Allopathy (Modern)" << "" << "All" << "allopathy";
        QTest::newRow("Ayurveda") << "card:Ayurveda Medicine" << "" << "All" << "ayurveda";
        QTest::newRow("Homeopathy") << "card:Homeopathy Care" << "" << "All" << "homeopathy";
        QTest::newRow("Women's health sheet") << "sheet:Women's Health & Hormones" << "Women's health" << "All" << "all";
        QTest::newRow("Child care sheet") << "sheet:Child Care & Growth" << "Child care" << "All" << "all";
    }
    void doctorSearches() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QString, searchBy);
        QFETCH(QString, stream);
        HomeHarness h(Json::array());
        const QString kind = action.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so an argument could contain colons itself. For
        // "box:" it is empty, which is the empty search.
        const QString arg = action.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("box")) {
            auto* box = h.home->findChild<QLineEdit*>(QStringLiteral("homeSearch"));
            QVERIFY(box);
            // The home puts the focus in the search box by itself, and the test waits for that
            // before typing.
            QVERIFY(waitUntil([&] { return box->hasFocus(); }));
            box->setText(arg);
            QTest::keyClick(box, Qt::Key_Return);
        } else if (kind == QLatin1String("symptom") || kind == QLatin1String("specialty")) {
            const QString name = kind == QLatin1String("symptom") ? QStringLiteral("homeSymptomChip") : QStringLiteral("homeSpecialtyChip");
            QPushButton* chip = nullptr;
            // Chips of one kind share an object name, so the accessible name picks the right one.
            // The pointer stays null when none fits, which the next check reports.
            for (QPushButton* b : h.home->findChildren<QPushButton*>(name))
                if (b->accessibleName() == arg) chip = b;
            QVERIFY(chip);
            chip->setFocus();
            QTest::keyClick(chip, Qt::Key_Space);
        } else if (kind == QLatin1String("section")) {
            QVERIFY(h.sectionButton(arg));
            h.sectionButton(arg)->click();
        } else if (kind == QLatin1String("card")) {
            HomeTap* card = h.tap(arg);
            QVERIFY(card);
            card->setFocus();
            QTest::keyClick(card, Qt::Key_Return);
        } else {
            HomeTap* card = h.tap(arg);
            QVERIFY(card);
            QTest::keyClick(card, Qt::Key_Space);
            BottomSheet* sheet = openSheet(&h.window);
            QVERIFY(sheet);
            auto* find = sheet->findChild<QPushButton*>(QStringLiteral("programSheetFind"));
            QVERIFY(find);
            QCOMPARE(find->text(), QStringLiteral("Find ") + text + QStringLiteral(" Doctors"));
            // Opening the sheet alone must not search; only its button may.
            QVERIFY(h.searches.empty());
            find->click();
            // The search can arrive after click() has returned, so it is waited for here. The
            // other kinds of action must have asked by the time the key or click returns.
            QVERIFY(waitUntil([&] { return !h.searches.empty(); }));
        }
        QCOMPARE(h.searches.size(), std::size_t(1));
        QCOMPARE(h.searches.front(), (DirectorySearch{text, searchBy, stream}));
    }

    // Closing the sheet must not count as choosing it. The contents are checked on the way,
    // including that the sheet's title may be longer than the tile's name.
    void closingAProgrammeSheetSearchesNothing() {
        HomeHarness h(Json::array());
        QTest::keyClick(h.tap(QStringLiteral("Autism & Neuro Care")), Qt::Key_Return);
        BottomSheet* sheet = openSheet(&h.window);
        QVERIFY(sheet);
        auto* title = sheet->findChild<QLabel*>(QStringLiteral("programSheetTitle"));
        QCOMPARE(title->text(), QStringLiteral("Autism & Neurodevelopmental Care"));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("programSheetBadge"))->text(), QStringLiteral("AUTISM & ADHD"));
        QCOMPARE(sheet->findChildren<QLabel*>(QStringLiteral("programOffering")).size(), 4);
        QCOMPARE(sheet->findChildren<QLabel*>(QStringLiteral("programCondition")).size(), 5);
        sheet->findChild<QPushButton*>(QStringLiteral("programSheetClose"))->click();
        QVERIFY(waitUntil([&] { return !h.window.findChild<BottomSheet*>(); }));
        // A search triggered by closing might come late, so time passes and posted events are
        // handled before the list is declared empty.
        QTest::qWait(20);
        QVERIFY(waitForPosted());
        QVERIFY(h.searches.empty());
    }

    // Labels from the doctors are added behind the built-in ones, in the order found and without
    // repeats, up to twelve in all. Nine are built in, so of A to E only A, B and C still fit.
    void specialtyChips_data() {
        QTest::addColumn<Json>("doctors");
        QTest::addColumn<QStringList>("added");
        // Comma, bar and semicolon all separate, and blanks around a label are dropped. "ENT care"
        // and "Skin & hair" are built in already, so two labels are added: nine plus two are the
        // eleven of the row's name.
        QTest::newRow("the example: eleven labels")
            << Json::array({{{"specializations", " Cardiology ,Dermatology| ENT care ;Skin & hair "}}})
            << QStringList{"Cardiology", "Dermatology"};
        QTest::newRow("the cap of twelve")
            << Json::array({{{"specializations", "A, B"}}, {{"specializations", "C;D;E"}}}) << QStringList{"A", "B", "C"};
        // Repeats are recognised by exact case, so "skin & hair" is added beside the built-in
        // "Skin & hair", while "Autism" is dropped.
        QTest::newRow("letter case makes a new label")
            << Json::array({{{"specializations", "skin & hair|Autism"}}}) << QStringList{"skin & hair"};
        QTest::newRow("a list of texts") << Json::array({{{"specializations", {"Dermatology", "Allergy"}}}})
                                         << QStringList{"Dermatology", "Allergy"};
        QTest::newRow("no specializations") << Json::array({{{"id", "d1"}}, {{"specializations", nullptr}}}) << QStringList{};
    }
    void specialtyChips() {
        QFETCH(Json, doctors);
        QFETCH(QStringList, added);
        HomeHarness h(Json::array(), fixtures::patient(), doctors);
        const QStringList expected = builtInSpecialties() + added;
        QCOMPARE(h.home->specialtyLabels(), expected);
        QStringList chips;
        // The chips may follow the labels with a delay, so they are collected anew on each pass.
        // Hidden ones are skipped, since only what the patient can see has to match.
        QVERIFY(waitUntil([&] {
            chips.clear();
            for (QPushButton* b : h.home->findChildren<QPushButton*>(QStringLiteral("homeSpecialtyChip")))
                if (!b->isHidden() && b->isVisibleTo(h.home)) chips << b->accessibleName();
            return chips == expected;
        }));
    }

    void aFailedDoctorsLoadLeavesTheBuiltInChips() {
        HomeHarness h(Json::array());
        h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json({{"detail", "Down"}}, 500));
        // The harness's own loaders already hold doctors from its constructor. A fresh set has
        // none, so after the failed load the list is empty and only the built-in labels remain.
        PortalLoaders loaders(h.env.services());
        (void)runTask(loaders.home->loadFeaturedDoctors());
        QCOMPARE(doctorSpecialties(loaders.home->featuredDoctors()), builtInSpecialties());
    }

    // The widths sit on both sides of each limit: two columns start at 560 and four at 900. There
    // is no step with three.
    void serviceTilesColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("559") << 559 << 1;
        QTest::newRow("560") << 560 << 2;
        QTest::newRow("899") << 899 << 2;
        QTest::newRow("900") << 900 << 4;
    }
    void serviceTilesColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(serviceColumns(width), columns);
        // The widget is checked beside the rule, as it must apply the same limits to its own
        // width. The wait leaves it time to arrange the tiles after the resize.
        HomeServiceGrid grid;
        for (int i = 0; i < 4; ++i) grid.addTile(new QWidget());
        grid.resize(width, 300);
        grid.show();
        QVERIFY(waitUntil([&] { return grid.columns() == columns; }));
    }

    void tilesSwitchPagesFromTheirTables() {
        HomeHarness h(Json::array());
        QStringList expected;
        // Translates a target into the word the harness records. Targets without a page here give
        // an empty text, which matches no recorded page and so makes the comparison fail.
        auto pageOf = [](HomeTarget t) {
            switch (t) {
            case HomeTarget::Doctors: return QStringLiteral("doctors");
            case HomeTarget::Pharmacy: return QStringLiteral("pharmacy");
            case HomeTarget::Consultations: return QStringLiteral("consultations");
            case HomeTarget::Orders: return QStringLiteral("orders");
            default: return QString();
            }
        };
        for (const CarouselCard& card : carouselCards()) {
            // A carousel title is split in two parts for display, while the accessible name joins
            // them with one blank.
            HomeTap* tap = h.tap(card.titleFirst + QLatin1Char(' ') + card.titleSecond);
            QVERIFY2(tap, qPrintable(card.titleFirst));
            QTest::keyClick(tap, Qt::Key_Return);
            expected << pageOf(card.target);
        }
        for (const ServiceTile& tile : serviceTiles()) {
            HomeTap* tap = h.tap(tile.title);
            QVERIFY2(tap, qPrintable(tile.title));
            QTest::keyClick(tap, Qt::Key_Space);
            expected << pageOf(tile.target);
        }
        QTest::keyClick(h.tap(QStringLiteral("Refer & Earn")), Qt::Key_Return);
        expected << QStringLiteral("referral");
        h.sectionButton(QStringLiteral("All Specialists"))->click();
        expected << QStringLiteral("doctors");
        QCOMPARE(h.pages, expected);
        // The expected list was built from the same tables the home uses, so a wrong target there
        // would go unnoticed. These two lines pin the targets of the three carousel cards and the
        // four service tiles.
        QCOMPARE(expected.mid(0, 3), (QStringList{"doctors", "pharmacy", "consultations"}));
        QCOMPARE(expected.mid(3, 4), (QStringList{"doctors", "pharmacy", "consultations", "orders"}));
    }

    // Pins the sizes and main contents of the catalogue, so that adding, removing or reordering a
    // card has to be followed here. The programmes are checked through their sheets' button texts,
    // in table order.
    void theTablesHoldEveryCard() {
        QCOMPARE(carouselCards().size(), std::size_t(3));
        QCOMPARE(serviceTiles().size(), std::size_t(4));
        QCOMPARE(medicalSystems().size(), std::size_t(3));
        QCOMPARE(clinicalPrograms().size(), std::size_t(5));
        QCOMPARE(healthCalculators().size(), std::size_t(3));
        QStringList buttons;
        for (const ProgramCard& card : clinicalPrograms()) {
            QVERIFY(card.sheet);
            QCOMPARE(card.sheet->offerings.size(), 4);
            QCOMPARE(card.sheet->conditions.size(), 5);
            buttons << card.sheet->buttonText();
        }
        QCOMPARE(buttons, (QStringList{"Find Autism Doctors", "Find Pediatrics Doctors", "Find Child care Doctors",
                                       "Find General care Doctors", "Find Women's health Doctors"}));
        // The apostrophe in the description is the typographic one, U+2019. A plain ' would not be
        // found.
        QVERIFY(clinicalPrograms()[2].sheet->description.contains(QStringLiteral("child\u2019s")));
        QCOMPARE(symptoms(), (QStringList{"Hair fall", "Running nose", "Fever", "Cough", "Acne", "Stress", "Acidity"}));
        // No built-in specialty is a symptom.
        for (const QString& label : builtInSpecialties()) QVERIFY(!specialtyForSymptom(label));
        QCOMPARE(specialtyForSymptom(QStringLiteral("Hair fall")), std::optional<QString>(QStringLiteral("Skin & hair")));
        QCOMPARE(specialtyForSymptom(QStringLiteral("Acidity")), std::optional<QString>(QStringLiteral("Digestive care")));
        QCOMPARE(breathworkCard().target, HomeTarget::Breathwork);
        QCOMPARE(healthCalculators()[0].target, HomeTarget::BmiCalculator);
        QCOMPARE(healthCalculators()[1].target, HomeTarget::StepsTarget);
        QCOMPARE(healthCalculators()[2].target, HomeTarget::CalorieMacros);
    }

    void theListShowsTheStatusChipsAndTheEmptyCard() {
        // A status is shown in capitals with its underscore as a blank, so "in_progress" reads "IN
        // PROGRESS". A null status reads "SCHEDULED", even on a paid row.
        HomeHarness h(Json::array({paid("a", kTomorrow, {{"status", "in_progress"}}),
                                   paid("b", kTomorrow, {{"status", nullptr}, {"payment_status", "paid"}})}));
        QStringList chips;
        for (QLabel* l : h.home->findChildren<QLabel*>(QStringLiteral("homeStatusChip"))) chips << l->text();
        QCOMPARE(chips, (QStringList{"IN PROGRESS", "SCHEDULED"}));
        // A second, separate home without appointments shows the empty card, whose button leads to
        // the doctors.
        HomeHarness empty(Json::array());
        QVERIFY(empty.home->findChild<QWidget*>(QStringLiteral("homeRecentEmpty")));
        empty.button(QStringLiteral("homeFindDoctor"))->click();
        QCOMPARE(empty.pages, QStringList{"doctors"});
    }

    // A refresh asked for by the patient shows its progress, unlike the silent reloads after
    // joining or a report change. The old consultation stays in the hero until the new list is
    // there.
    void aVisibleRefreshKeepsTheHeroUntilTheReply() {
        HomeHarness h(Json::array({paid("a", kTomorrow)}));
        FakeReply slow = FakeReply::json(Json::array({paid("c", kTomorrow)}));
        // The delay keeps the reply away long enough to see the loading widget together with the
        // old hero. An instant reply could replace both before the checks.
        slow.delayMs = 300;
        h.env.server.on("GET", kAppointments, slow);
        QTest::keyClick(h.home->findChild<QLineEdit*>(QStringLiteral("homeSearch")), Qt::Key_F5);
        QVERIFY(waitUntil([&] { return h.home->findChild<QWidget*>(QStringLiteral("homeRecentLoading")) != nullptr; }));
        QCOMPARE(h.heroId(), QStringLiteral("a"));
        QVERIFY(waitUntil([&] { return h.heroId() == QLatin1String("c"); }));
    }
};

QTEST_MAIN(PatientHomeTest)
#include "patient_home_test.moc"
