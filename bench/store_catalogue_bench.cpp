// Times the store's catalogue of 5,000 medicines: the reply decoded on the long-list road, the
// records taken into the store state and the grid laid out, and a full 1280x800 frame of the page
// painted in the middle of the grid. Goals: under 50 ms from the reply's bytes to the grid on
// screen, under 8 ms a frame. A plain loop over the same records (reading each price) is printed
// beside them as the floor.
//
//   velmora_store_catalogue_bench [ROUNDS]

#include "core/api/reply_checks.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/store/medicine_grid.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/test_services.h"

#include "bench_clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Used for the generated list and for the wait on the page, which must see exactly this many
// products before timing starts.
constexpr int kMedicines = 5000;
constexpr double kLoadGoalMs = 50.0;
constexpr double kPaintGoalMs = 8.0;

using bench::median;
using bench::threadMs;

Json manyMedicines() {
    const char* categories[] = {"Dilutions", "Mother Tinctures", "Biochemic", "Ointments & Oils", "Tonics"};
    Json list = Json::array();
    for (int i = 0; i < kMedicines; ++i) {
        // The price runs from 90 to 289 and the reduction from 0 to 29, so a sale price is at
        // least 61. Medicine 34 has mrp 124, sale price 124 - 4 = 120 and a discount of 4 * 100 /
        // 124, about 3.2 percent. As 34 is a multiple of 17 it is out of stock, with quantity 0,
        // so the two stock fields agree.
        const double mrp = 90 + i % 200;
        list.push_back({{"id", "m" + std::to_string(i)},
                        {"name", "Remedy number " + std::to_string(i) + " 30C dilution"},
                        {"brand", i % 2 ? "Sunleaf Homoeo" : "Greenvale Labs"},
                        {"category", categories[i % 5]},
                        {"composition", "Remedy in alcohol base"},
                        {"pack_size", "30 ml dilution"},
                        {"description", "A homoeopathic dilution prepared to the pharmacopoeia."},
                        {"image_url", ""},
                        {"images", Json::array()},
                        {"sale_price", mrp - i % 30},
                        {"mrp", mrp},
                        {"discount_percent", (i % 30) * 100.0 / mrp},
                        {"in_stock", i % 17 != 0},
                        {"stock_qty", i % 17 ? 40 : 0}});
    }
    return list;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench::App app(argc, argv, 10);
    const int rounds = app.rounds;
    TestServices env;
    env.signInAs(fixtures::patient());
    const Json catalogue = manyMedicines();
    // The same bytes answer the page's own request and feed the timed decoding, so both work on
    // identical text.
    const QByteArray bytes = json::dump(catalogue);
    env.server.on("GET", QStringLiteral("/store/categories"), FakeReply::json(Json::array({"Dilutions"})));
    env.server.on("GET", QStringLiteral("/store/medicines"), FakeReply::raw(200, bytes));
    env.server.on("GET", QStringLiteral("/store/wishlist"), FakeReply::json(Json::object()));
    // Declared before the navigation that points at them and before the window that owns the page.
    // Locals are destroyed in reverse order, so the page goes first and these pointers stay valid
    // for its whole life.
    RevisionCounter cartRev, ordersRev, wishlistRev;
    PortalNavigation navigation;
    navigation.cartRev = &cartRev;
    navigation.ordersRev = &ordersRev;
    navigation.wishlistRev = &wishlistRev;
    QWidget window;
    window.resize(1280, 800);
    auto* page = new PharmacyPage(env.services(), navigation, &window);
    page->resize(1280, 800);
    window.show();
    // Both conditions are needed: a page that has not begun loading may also report that it is not
    // loading, but it has no 5,000 products yet. On a timeout the run ends with 1 and no figures.
    if (!waitUntil([&] { return !page->state().isLoading() && page->state().products().size() == size_t(kMedicines); }, 30000)) {
        std::fprintf(stderr, "the catalogue of %d medicines did not load\n", kMedicines);
        return 1;
    }
    MedicineGridView* grid = page->grid();

    // From the reply's bytes to the grid: decode, the state's records, the model and the layout.
    std::vector<double> decode, onScreen, floor;
    // One clock variable is restarted for each of three separate spans: decoding, the plain loop,
    // and the grid. The decoded rows live until the end of the round, so freeing them falls into
    // none of the samples.
    for (int round = 0; round < rounds; ++round) {
        double start = threadMs();
        std::vector<Json> rows = ReplyChecks::requireListOfMaps(bytes, "the medicine catalogue");
        decode.push_back(threadMs() - start);
        start = threadMs();
        double sum = 0;
        // Reads one field per record through the store's own accessor, with no widgets involved.
        for (const Json& row : rows) sum += StoreRecords::salePrice(row);
        floor.push_back(threadMs() - start);
        // Using the sum keeps the compiler from dropping the loop as dead code. With sale prices
        // of at least 61 the branch is not taken.
        if (sum < 0) return 2;
        start = threadMs();
        // The model is emptied first so that each round fills it anew, although the list set next
        // is the same one each time. That list belongs to the page's state; the rows decoded in
        // this round feed only the plain loop.
        grid->gridModel()->setProducts(nullptr);
        grid->gridModel()->setProducts(&page->state().products());
        // Laying out explicitly at the current viewport width puts that work inside the timed
        // span. The event pass after it also brings in posted layout and paint work that would
        // otherwise run after the clock is read.
        grid->relayout(grid->viewport()->width());
        QApplication::processEvents();
        onScreen.push_back(threadMs() - start);
    }

    auto* scroll = page->findChild<QScrollArea*>();
    // The maximum is read after the page has loaded and been laid out; before that the range could
    // be too short to reach the middle of the grid. The event pass below lets the scroll settle
    // before frames are timed.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    // Three frames per round, so 10 rounds give 30 samples for the median and the slowest frame.
    const std::vector<double> perFrame = bench::frameTimes(*page, rounds * 3);
    const double slowestFrame = *std::max_element(perFrame.begin(), perFrame.end());
    // The cards alone: the grid's part of the same frame.
    const QRect shown = grid->visibleRegion().boundingRect();
    // Limited to the part of the grid visible in the window, since the whole grid is far taller
    // than the frame it is compared with.
    const std::vector<double> perGrid = bench::frameTimes(*grid, rounds * 3, QRegion(shown));
    // A sum of two medians taken separately, so it need not equal the time of any one round. The
    // plain loop is not part of it.
    const double load = median(decode) + median(onScreen);
    const double frameMed = median(perFrame);
    std::printf("medicines: %d (%lld bytes), %d rounds, columns %d\n", kMedicines, static_cast<long long>(bytes.size()), rounds,
                grid->columns());
    std::printf("decode                median %6.2f ms\n", median(decode));
    std::printf("model + grid layout   median %6.2f ms\n", median(onScreen));
    std::printf("bytes to grid         median %6.2f ms   (goal < %.0f ms)\n", load, kLoadGoalMs);
    std::printf("plain loop (floor)    median %6.2f ms\n", median(floor));
    std::printf("1280x800 frame        median %6.2f ms   slowest %6.2f ms   (goal < %.0f ms)\n", frameMed, slowestFrame, kPaintGoalMs);
    std::printf("  of it the cards     median %6.2f ms   (%d x %d px of cards)\n", median(perGrid), shown.width(), shown.height());
    // Both medians must be strictly below their goals for exit code 0. The slowest frame, the
    // cards' share and the plain loop do not affect it.
    return load < kLoadGoalMs && frameMed < kPaintGoalMs ? 0 : 1;
}
