// Times the store console's catalogue over 5,000 products: the reply's bytes decoded into rows and
// shown (the tab drawn into an image), and one search keystroke. Goal: under 50 ms to show.
//
//   velmora_store_admin_catalogue_bench [ROUNDS]

#include "core/api/reply_checks.h"
#include "features/admin/presentation/catalogue_tab.h"
#include "support/test_services.h"

#include "bench_clock.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Sets both the number of generated rows and the count printed with the result, so the two cannot
// drift apart.
constexpr int kProducts = 5000;
constexpr double kShowGoalMs = 50.0;

using bench::median;
using bench::threadMs;

QByteArray manyProducts() {
    const char* brands[] = {"SBL", "Dr. Willmar Schwabe", "Bakson", "Reckeweg"};
    const char* categories[] = {"Single Remedies", "Mother Tinctures", "Tonics", "Biochemics"};
    Json list = Json::array();
    // Values come from the index alone, so each run times the same data. Brand and category both
    // use i % 4 and therefore move in step. Product 85 gets the second of each (85 % 4 = 1), mrp
    // 120 + 5 = 125, sale price 99 + 25 = 124, stock 85, and is featured because 85 is a multiple
    // of 17.
    for (int i = 0; i < kProducts; ++i) {
        list.push_back({{"id", "m" + std::to_string(i)},
                        {"sku", "SKU-" + std::to_string(100000 + i)},
                        {"name", "Remedy Number " + std::to_string(i) + " 30C"},
                        {"brand", brands[i % 4]},
                        {"category", categories[i % 4]},
                        {"form", "Dilution"},
                        {"mrp", 120 + i % 80},
                        {"sale_price", 99 + i % 60},
                        {"gst_percent", 12},
                        {"stock_qty", i % 200},
                        {"is_featured", i % 17 == 0},
                        {"is_active", true},
                        {"image_url", "https://cdn.velmora.example/p/" + std::to_string(i) + ".jpg"}});
    }
    return QByteArray::fromStdString(list.dump());
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench::App app(argc, argv, 15);
    const int rounds = app.rounds;
    TestServices env;
    // A request for this path gets an empty list; the rows being timed are handed over directly
    // through showProducts.
    env.server.on("GET", QStringLiteral("/store/admin/medicines"), FakeReply::json(Json::array()));
    const QByteArray bytes = manyProducts();
    std::vector<double> shows;
    std::vector<double> keys;
    for (int r = 0; r < rounds; ++r) {
        // A fresh tab each round keeps rows and widgets of the previous round out of the figure.
        // Building and resizing it happen before the clock is read.
        CatalogueTab tab(env.services());
        tab.resize(1280, 740);
        const double t0 = threadMs();
        tab.showProducts(ReplyChecks::requireListOfMaps(bytes, "not a list"));
        QImage frame(tab.size(), QImage::Format_ARGB32_Premultiplied);
        // Painting into the image happens inside this call, so the sample covers decoding, filling
        // and drawing without waiting for the event loop.
        tab.render(&frame);
        shows.push_back(threadMs() - t0);
        auto* search = tab.findChild<QLineEdit*>(QStringLiteral("catalogueSearch"));
        // Each text replaces the whole field, and the last one clears it, so returning to the
        // unfiltered list is timed too. Five samples a round make 75 in 15 rounds.
        for (const char* text : {"s", "sb", "sbl", "remedy 4", ""}) {
            const double k0 = threadMs();
            // setText emits textChanged before it returns, so work connected directly to it falls
            // inside the sample. No events are processed here, so work put off to a timer would
            // not be counted.
            search->setText(QString::fromLatin1(text));
            tab.render(&frame);
            keys.push_back(threadMs() - k0);
        }
    }
    const double show = median(shows);
    std::printf("catalogue of %d products decoded and on screen: median %.1f ms, slowest %.1f ms (goal %.0f ms)\n", kProducts, show,
                *std::max_element(shows.begin(), shows.end()), kShowGoalMs);
    std::printf("search keystroke: median %.2f ms, slowest %.2f ms\n", median(keys), *std::max_element(keys.begin(), keys.end()));
    // The exit code rests on the median show time alone, and exactly 50 ms still passes. The
    // slowest round and the keystroke figures are for reading.
    return show <= kShowGoalMs ? 0 : 1;
}
