// Every page that the patient portal, the online doctor's dashboard and the clinic's online
// screens push can be left three ways, all through the navigator: the bar's back button,
// Alt+Left and Escape. The rooms ask first; leaving them answers "Leave Call".

#include "core/platform/platform_services.h"
#include "core/widgets/app_bar.h"
#include "features/doctor_booking/presentation/doctor_detail_screen.h"
#include "features/doctor_booking/presentation/doctor_directory_page.h"
#include "features/onboarding/doctor_offer_response_screen.h"
#include "features/online_doctors/doctor_consultation_room_screen.h"
#include "features/online_doctors/doctor_online_consultations_screen.h"
#include "features/online_doctors/doctor_profiles_screen.h"
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"
#include "features/patients/presentation/unified_patient_records_screen.h"
#include "support/dialog_finders.h"
#include "support/screen_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

#include <functional>

namespace {

using Opener = std::function<void(ScreenHarness&)>;

// Turns a page factory into an Opener that pushes the new page and drops its result. The task is
// passed to the inner coroutine as a parameter, so the coroutine frame owns it; a capture would
// die with the temporary lambda while the coroutine is still suspended.
template <typename Make>
Opener pushing(Make make) {
    return [make](ScreenHarness& h) {
        QWidget* page = make(h.env.services());
        fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(h.nav().push(page)));
    };
}

// Finds the first visible button that carries the navigator's back property. A button without the
// property reads as false. Null means that the page shows no such button, and the caller then
// tries the room's own.
QAbstractButton* shownBackControl(QWidget* page) {
    for (auto* button : page->findChildren<QAbstractButton*>()) {
        if (button->property(Navigator::kBackControl).toBool() && button->isVisible()) return button;
    }
    return nullptr;
}

}  // namespace

// Lets a std::function be a test data column. It has to stand outside the anonymous namespace and
// before the first addColumn<Opener>.
Q_DECLARE_METATYPE(Opener)

class BackWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Eight pages times three ways gives 24 rows, each run with a fresh harness.
    void everyPushedPageGoesBack_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<bool>("asks");  // a room asks before it closes
        QTest::addColumn<QString>("way");
        // The openers capture these by value, because they run after this function has returned.
        const Json doctor{{"id", "d1"}, {"name", "Asha Menon"}, {"consultation_fee", 500}};
        const Json appointment{{"id", "oa-1"}, {"patient_name", "Meera Iyer"}, {"status", "in_progress"}};
        const QList<std::tuple<const char*, Opener, bool>> pages{
            {"doctor's page", pushing([doctor](ServiceRegistry& s) { return new DoctorDetailScreen(s, doctor, nullptr); }), false},
            {"Find Doctors", [](ScreenHarness& h) {
                 // openDoctorDirectory is called as it stands instead of through pushing(), so the
                 // row also covers the way it opens its page.
                 fireAndForget(openDoctorDirectory(h.nav().currentPage(), h.env.services(), QStringLiteral("skin"), QStringLiteral("all")));
             }, false},
            {"offer page", pushing([](ServiceRegistry& s) { return new DoctorOfferResponseScreen(s, QStringLiteral("tok-1")); }), false},
            {"patient records", pushing([](ServiceRegistry& s) { return new UnifiedPatientRecordsScreen(s, QStringLiteral("c1")); }), false},
            {"online consultations", pushing([](ServiceRegistry& s) { return new DoctorOnlineConsultationsScreen(s, QStringLiteral("c1")); }), false},
            {"doctor profiles", pushing([](ServiceRegistry& s) { return new DoctorProfilesScreen(s, QStringLiteral("c1")); }), false},
            {"doctor's room", pushing([appointment](ServiceRegistry& s) {
                 return new DoctorConsultationRoomScreen(s, QStringLiteral("c1"), appointment, QStringLiteral("https://meet.example.org/r"));
             }), true},
            {"patient's room", pushing([appointment](ServiceRegistry& s) {
                 return new PatientConsultationRoomScreen(s.get<UrlLauncher>(), appointment, QStringLiteral("Dr. Asha"),
                                                          QStringLiteral("https://meet.example.org/r"));
             }), true},
        };
        // Row names join page and way, as in "offer page, Escape", so a failure tells which of the
        // two to look at.
        for (const auto& [name, open, asks] : pages) {
            for (const char* way : {"button", "Alt+Left", "Escape"}) QTest::addRow("%s, %s", name, way) << open << asks << QString::fromLatin1(way);
        }
    }

    void everyPushedPageGoesBack() {
        QFETCH(Opener, open);
        QFETCH(bool, asks);
        QFETCH(QString, way);
        ScreenHarness h;
        // Answers the case start for appointment oa-1, the id that both rooms are given. It is set
        // for all rows, and before the page opens.
        h.env.server.on("POST", QStringLiteral("/online/appointments/oa-1/case/start"), FakeReply::json({{"case_id", "k1"}}));
        // Keyboard focus and shortcuts depend on an active window, so the key rows would go
        // nowhere without this.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // Kept from before the push, to prove at the end that the same page is back.
        QWidget* root = h.nav().currentPage();
        open(h);
        // Depth counts the pages above the root: 0 is the root alone, 1 is one pushed page.
        QVERIFY(waitUntil([&] { return h.nav().depth() == 1 && h.nav().currentPage() != root; }));
        // A QPointer turns null if the page is deleted while the waits run the event loop.
        QPointer<QWidget> page = h.nav().currentPage();
        QVERIFY(waitUntil([&] { return page->isVisible(); }));

        if (way == QLatin1String("button")) {
            // A page without a marked back control may still have the room's button, which is
            // found by its object name.
            QAbstractButton* back = shownBackControl(page);
            if (!back) back = page->findChild<QAbstractButton*>(QStringLiteral("roomBack"));
            QVERIFY2(back && back->isVisible(), "no back button is shown");
            back->click();
        } else {
            // The key goes to the widget with focus, as a real key press would, so a field that
            // swallows Escape makes the row fail. The window takes it when nothing has focus.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get();
            if (way == QLatin1String("Alt+Left")) QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
            else QTest::keyClick(target, Qt::Key_Escape);
        }
        // The dialog appears some time after the click or key, so its button is polled for; the
        // condition also stores it for the click below.
        if (asks) {
            QAbstractButton* leave = nullptr;
            QVERIFY(waitUntil([&] { return (leave = dialogButton(QStringLiteral("Leave Call"))) != nullptr; }));
            leave->click();
        }
        // Closing may take several turns of the event loop, so the depth is waited for before the
        // page is compared.
        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
        QCOMPARE(h.nav().currentPage(), root);
    }
};

QTEST_MAIN(BackWalkTest)
#include "back_walk_test.moc"
