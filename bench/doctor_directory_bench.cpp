// Times the doctor directory over 2,000 doctors from the loopback server: the filter of one
// keystroke (the search field's text through the filter into the card model), and the paint of a
// full 1280x800 frame of the page with its cards. Goals: under 4 ms a keystroke, under 8 ms a
// frame (the median of every round and the slowest are printed).
//
//   velmora_doctor_directory_bench [ROUNDS]

#include "features/doctor_booking/presentation/doctor_directory_page.h"
#include "support/screen_harness.h"

#include "bench_clock.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kDoctors = 2000;
constexpr double kFilterGoalMs = 4.0;
constexpr double kPaintGoalMs = 8.0;

using bench::median;

Json manyDoctors() {
    const char* streams[] = {"allopathy", "ayurveda", "homeopathy"};
    const char* specs[] = {"Dermatology", "General physician", "Psychiatry", "Gastroenterology", "Paediatrics"};
    const char* conditions[] = {"Eczema, acne", "Fever, cough", "Stress, insomnia", "Acidity", "Asthma"};
    Json list = Json::array();
    for (int i = 0; i < kDoctors; ++i) {
        list.push_back({{"id", "d" + std::to_string(i)},
                        {"name", "Dr. Doctor Number " + std::to_string(i)},
                        {"qualification", i % 3 == 0 ? "MBBS, MD" : i % 3 == 1 ? "BAMS" : "BHMS"},
                        {"stream", streams[i % 3]},
                        {"specializations", specs[i % 5]},
                        {"conditions", conditions[i % 5]},
                        {"languages", i % 2 ? "English, Hindi" : "English, Tamil"},
                        {"experience_years", i % 30},
                        {"consultation_fee", 200 + i % 700}});
    }
    return list;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench::App app(argc, argv, 10);
    const int rounds = app.rounds;
    ScreenHarness h("owner,doctor", false);
    h.window->resize(1280, 800);
    h.env.server.on("GET", QStringLiteral("/online/doctors"), FakeReply::json(manyDoctors()));
    auto* page = h.push(new DoctorDirectoryPage(h.env.services(), QString(), QStringLiteral("all"), QStringLiteral("All"), nullptr));
    if (!waitUntil([&] { return !page->isLoading(); }, 20000) || page->doctors().size() != size_t(kDoctors)) {
        std::fprintf(stderr, "the list of %d doctors did not load\n", kDoctors);
        return 1;
    }
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("doctorSearch"));
    const QString typed = QStringLiteral("doctor number 1");

    // The filter runs on the change, as for a typed key.
    const std::vector<double> perKey =
        bench::keystrokeTimes(*search, typed, rounds, [search](const QString& soFar, QChar) { search->setText(soFar); });
    const double slowestKey = *std::max_element(perKey.begin(), perKey.end());
    search->clear();
    QApplication::processEvents();

    page->resize(1280, 800);
    QApplication::processEvents();
    const std::vector<double> perFrame = bench::frameTimes(*page, rounds * 3);
    const double slowestFrame = *std::max_element(perFrame.begin(), perFrame.end());
    const double keyMed = median(perKey);
    const double frameMed = median(perFrame);
    std::printf("doctors: %d, typed \"%s\" %d times, columns %d\n", kDoctors, qPrintable(typed), rounds, page->columns());
    std::printf("filter per keystroke  median %6.2f ms   slowest %6.2f ms   (goal < %.0f ms)\n", keyMed, slowestKey, kFilterGoalMs);
    std::printf("1280x800 frame        median %6.2f ms   slowest %6.2f ms   (goal < %.0f ms)\n", frameMed, slowestFrame, kPaintGoalMs);
    return keyMed < kFilterGoalMs && frameMed < kPaintGoalMs ? 0 : 1;
}
