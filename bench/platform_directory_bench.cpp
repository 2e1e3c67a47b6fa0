// Times the platform console's directory over 10,000 accounts: the reply's bytes decoded into rows,
// indexed for search and shown (the tab drawn into an image), and one search keystroke (the field's
// text through the filter into the list and the frame painted again). Goals: under 50 ms to show,
// under 8 ms a keystroke. A plain loop over the same index (no model, no paint) gives the floor.
//
//   velmora_platform_directory_bench [ROUNDS]

#include "core/api/reply_checks.h"
#include "features/admin/presentation/directory_tab.h"
#include "features/admin/presentation/platform_admin_state.h"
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

constexpr int kAccounts = 10000;
constexpr double kShowGoalMs = 50.0;
constexpr double kKeyGoalMs = 8.0;

using bench::median;
using bench::threadMs;

// Builds the accounts as a JSON value and dumps it to bytes, so the timed part can start from a
// reply body. The fields cycle with different periods: every fourth account is a student, while
// the system and college follow i % 3. A college with Kerala in its name therefore goes to
// students whose i is a multiple of 12, 834 of the 10,000.
QByteArray manyAccounts() {
    const char* systems[] = {"Homeopathy", "Ayurveda", "Allopathy"};
    const char* colleges[] = {"Government Homoeopathic Medical College, Kerala", "National Institute of Ayurveda, Jaipur",
                              "Grant Medical College, Mumbai"};
    Json list = Json::array();
    for (int i = 0; i < kAccounts; ++i) {
        const bool student = i % 4 == 0;
        Json a = {{"user_id", "u" + std::to_string(i)},
                  {"full_name", (student ? "Student Number " : "Dr. Doctor Number ") + std::to_string(i)},
                  {"email", "account" + std::to_string(i) + "@mail.example"},
                  {"phone_number", "98" + std::to_string(10000000 + i)},
                  {"system_role", student ? "student" : "clinic_user"},
                  {"is_active", i % 7 != 0},
                  {"medical_system", systems[i % 3]},
                  {"qualification", student ? "BHMS" : "BHMS, MD (Hom)"},
                  {"consultation_fee", 200 + i % 500},
                  {"offer_status", i % 3 ? "accepted" : "pending"}};
        if (student) a["college_details"] = colleges[i % 3];
        else a["bank_account_number"] = std::to_string(5010000000LL + i);
        list.push_back(a);
    }
    return QByteArray::fromStdString(list.dump());
}

}  // namespace

int main(int argc, char* argv[]) {
    // Comes before any widget, since it sets the offscreen platform and makes the QApplication.
    // Rounds are at least one, so the sample vectors below are never empty when their median and
    // maximum are read.
    const bench::App app(argc, argv, 15);
    const int rounds = app.rounds;
    TestServices env;
    const QByteArray bytes = manyAccounts();

    std::vector<double> shows;
    for (int r = 0; r < rounds; ++r) {
        // A fresh state and tab each round, built and sized before the clock starts. The tab is
        // declared second, so it is destroyed before the state it was given.
        PlatformAdminState state(env.services());
        DirectoryTab tab(env.services(), state);
        tab.resize(1280, 740);
        const double t0 = threadMs();
        std::vector<Json> rows = ReplyChecks::requireListOfMaps(bytes, "not a list");
        const double t1 = threadMs();
        state.adoptRows(PlatformAdminState::Accounts, std::move(rows));
        const double t2 = threadMs();
        tab.refresh();
        const double t3 = threadMs();
        QImage frame(tab.size(), QImage::Format_ARGB32_Premultiplied);
        tab.render(&frame);
        // Taken before the optional split line, so printing is not counted; allocating the image
        // is.
        shows.push_back(threadMs() - t0);
        if (getenv("SPLIT")) std::printf("decode %.1f index %.1f refresh %.1f paint %.1f\n", t1 - t0, t2 - t1, t3 - t2, threadMs() - t3);
    }

    PlatformAdminState state(env.services());
    DirectoryTab tab(env.services(), state);
    tab.resize(1280, 740);
    state.adoptRows(PlatformAdminState::Accounts, ReplyChecks::requireListOfMaps(bytes, "not a list"));
    tab.refresh();
    auto* search = tab.findChild<QLineEdit*>(QStringLiteral("directorySearch"));
    // Each entry is the field's whole text after a key. Neighbours differ, also from the closing
    // empty text round to "k", so every setText is a real change; QLineEdit signals none for equal
    // text. Clearing is timed too: ten samples a round.
    const QStringList typed = {QStringLiteral("k"), QStringLiteral("ke"), QStringLiteral("ker"), QStringLiteral("kera"),
                               QStringLiteral("keral"), QStringLiteral("kerala"), QStringLiteral("1"), QStringLiteral("12"),
                               QStringLiteral("123"), QString()};
    std::vector<double> keys;
    QImage frame(tab.size(), QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < rounds; ++r) {
        for (const QString& text : typed) {
            const double t0 = threadMs();
            // No events are processed before the render, so the sample holds only what setText
            // does synchronously, plus the paint.
            search->setText(text);
            tab.render(&frame);
            keys.push_back(threadMs() - t0);
        }
    }

    std::vector<double> floor;
    const auto& index = state.directoryIndex();
    for (int r = 0; r < rounds; ++r) {
        for (const QString& text : typed) {
            const double t0 = threadMs();
            int hits = 0;
            for (const auto& e : index) hits += e.haystack.contains(text) ? 1 : 0;
            // hits starts at 0 and only grows, so the added term is 0; it merely gives the count a
            // use.
            floor.push_back(threadMs() - t0 + (hits < 0 ? 1 : 0));
        }
    }

    // median sorts its own copy. With 15 rounds there are 150 key samples, and it returns index
    // 75, the upper of the middle two.
    const double show = median(shows);
    const double key = median(keys);
    std::printf("directory of %d accounts decoded and on screen: median %.1f ms, slowest %.1f ms (goal %.0f ms)\n", kAccounts, show,
                *std::max_element(shows.begin(), shows.end()), kShowGoalMs);
    std::printf("search keystroke: median %.2f ms, slowest %.2f ms (goal %.0f ms)\n", key, *std::max_element(keys.begin(), keys.end()),
                kKeyGoalMs);
    std::printf("plain loop over the index: median %.2f ms\n", median(floor));
    // Only the two medians decide the exit code; the slowest samples and the plain loop are just
    // printed.
    return show <= kShowGoalMs && key <= kKeyGoalMs ? 0 : 1;
}
