// Times the clinic's patient list filtering as the user types: 5,000 patients from the loopback
// server in the patient search screen, then a name typed key by key into its search field, each
// key going through the field, the model's filter and the list's repaint. Goal: under 40 ms per
// keystroke (the median and the slowest key of every round are printed).
//
//   velmora_patient_search_bench [ROUNDS]

#include "features/patients/presentation/patient_list_model.h"
#include "features/patients/presentation/patient_search_screen.h"
#include "support/screen_harness.h"

#include "bench_clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kPatients = 5000;
constexpr double kGoalMs = 40.0;

// Time on the UI thread's clock, so other processes of a loaded machine do not count.
using bench::median;

}  // namespace

int main(int argc, char* argv[]) {
    const bench::App app(argc, argv, 10);
    const int rounds = app.rounds;
    ScreenHarness h("owner,doctor", false);
    h.env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(ClinicFixtures::manyPatients(kPatients)));
    auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
    auto* list = screen->findChild<QListView*>(QStringLiteral("patientList"));
    if (!waitUntil([&] { return screen->findChild<QStackedWidget*>()->currentWidget() == list; }, 20000) ||
        screen->model()->rowCount() != kPatients) {
        std::fprintf(stderr, "the list of %d patients did not load\n", kPatients);
        return 1;
    }
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
    const QString typed = QStringLiteral("meera menon 4");

    const std::vector<double> perKey = bench::keystrokeTimes(*search, typed, rounds, [search](const QString&, QChar key) {
        QTest::keyClick(search, key.toLatin1());
        QApplication::processEvents();  // the list's relayout and repaint
    });
    const double slowest = *std::max_element(perKey.begin(), perKey.end());
    const int shown = screen->model()->rowCount();
    const double med = median(perKey);
    std::printf("patients: %d, typed \"%s\" %d times, rows shown at the end: %d\n", kPatients, qPrintable(typed), rounds, shown);
    std::printf("per keystroke  median %6.2f ms   slowest %6.2f ms   (goal < %.0f ms)\n", med, slowest, kGoalMs);
    return med < kGoalMs && shown > 0 ? 0 : 1;
}
