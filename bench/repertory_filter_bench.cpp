// Times the repertory browse list at the size of a large chapter: a reply of 20,000 rubrics is
// decoded and listed, then filtered keystroke by keystroke through a typed word. Beside each
// figure stands the floor: a plain loop over a vector of strings doing the same case-insensitive
// match. Goals: under 8 ms per keystroke and within 1.5x of the floor; decoding and filling under
// 50 ms; no widget made per row.
//
//   velmora_repertory_filter_bench

#include "core/json/json_util.h"
#include "features/repertorization/data/repertory_records.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "features/repertorization/presentation/rubric_list.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

constexpr int kRubrics = 20000;
constexpr int kRounds = 15;

Json bigChapter() {
    static const char* heads[] = {"HEAD", "MIND", "STOMACH", "SLEEP", "SKIN", "EXTREMITIES", "GENERALITIES", "CHEST"};
    static const char* words[] = {"pain", "burning", "morning", "evening", "night", "waking, on", "motion agg.", "rest amel.",
                                  "pressing", "stitching", "eating, after", "cold air", "warmth amel.", "anxiety", "fear",
                                  "weakness", "heaviness", "throbbing", "forehead", "occiput", "headache", "cramping"};
    std::mt19937 random(7);
    Json rows = Json::array();
    for (int i = 0; i < kRubrics; ++i) {
        std::string text = heads[random() % 8];
        const int depth = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < depth; ++d) text += std::string(" - ") + words[random() % 22];
        rows.push_back({{"id", 100000 + i}, {"full_text", text}, {"path", text}, {"remedy_count", random() % 300},
                        {"child_count", random() % 5}, {"source_repertory", "Kent (1897)"}});
    }
    return rows;
}

// Time on the UI thread's clock: the figures are what the thread spends, not what the other
// processes of a loaded machine take from it.
class CpuTimer {
public:
    CpuTimer() { start(); }
    void start() { start_ = now(); }
    void restart() { start(); }
    double elapsedMs() const { return (now() - start_) / 1e6; }

private:
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
    }
    double start_ = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestServices env;
    const Json rows = bigChapter();
    const QByteArray body = json::dump(rows);
    env.server.on("GET", "/clinics/c1/rubrics/chapters/HEAD/roots", FakeReply::raw(200, body));
    auto& state = env.services().get<RepertorizationProvider>();

    // The view that lists the level, shown, so that every refill also lays out and paints.
    RubricListView view(new RubricListModel(state, RubricListModel::Source::Browse));
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    const int widgetsBefore = static_cast<int>(QApplication::allWidgets().size());

    // Decoding alone: the reply's bytes to rubric records, as the API client and the repository
    // take a UTF-8 reply.
    std::vector<double> parse;
    std::vector<double> decode;
    for (int round = 0; round < kRounds; ++round) {
        CpuTimer t;
        t.start();
        std::optional<Json> parsed = json::parse(body);
        parse.push_back(t.elapsedMs());
        auto records = rubricsFromReply(std::move(*parsed));
        decode.push_back(t.elapsedMs());
        if (records.size() != kRubrics) return 1;
    }

    // The transport alone: the same reply's bytes over the loopback server, nothing decoded.
    QNetworkAccessManager network;
    const QUrl url(env.server.baseUrl() + QStringLiteral("/clinics/c1/rubrics/chapters/HEAD/roots"));
    std::vector<double> transport;
    for (int round = 0; round < kRounds; ++round) {
        CpuTimer t;
        t.start();
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const qsizetype received = reply->readAll().size();
        transport.push_back(t.elapsedMs());
        reply->deleteLater();
        if (received != body.size()) return 1;
    }

    // The whole road: request over the loopback server, decoding, the state's level, the model and
    // the view's repaint. Less the transport, this is decoding and filling.
    std::vector<double> load;
    for (int round = 0; round < kRounds; ++round) {
        CpuTimer t;
        t.start();
        runTask(state.selectChapter(QStringLiteral("c1"), QStringLiteral("HEAD")));
        QApplication::processEvents();
        load.push_back(t.elapsedMs());
    }
    if (view.model()->rowCount() != kRubrics) return 1;

    // Filtering keystroke by keystroke, through the state and the model the view shows.
    const QString word = QStringLiteral("headache");
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<QString> texts;
    for (const RepertoryRubric& r : state.currentItems()) texts.push_back(r.fullText);
    int lastCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 1; k <= word.size(); ++k) {
            const QString typed = word.left(k);
            CpuTimer t;
            t.start();
            state.setFilterText(typed);
            ours.push_back(t.elapsedMs());

            t.restart();
            std::vector<int> hits;
            hits.reserve(texts.size());
            for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
                if (texts[static_cast<std::size_t>(i)].contains(typed, Qt::CaseInsensitive)) hits.push_back(i);
            }
            floor.push_back(t.elapsedMs());
            lastCount = static_cast<int>(hits.size());
        }
        state.setFilterText(QString());
    }
    QApplication::processEvents();
    state.setFilterText(word);
    QApplication::processEvents();
    const int widgetsAfter = static_cast<int>(QApplication::allWidgets().size());

    std::printf("rubrics: %d, rows after \"%s\": %d (floor %d)\n", kRubrics, qPrintable(word), view.model()->rowCount(), lastCount);
    const double decodeMs = median(decode);
    const double decodeAndFill = median(load) - median(transport);
    std::printf("reply: %lld KB of JSON\n", static_cast<long long>(body.size() / 1024));
    std::printf("decode (JSON parse + records)  median %7.2f ms   (of which parse %.2f ms)\n", decodeMs, median(parse));
    std::printf("fill (state + model + repaint)        %7.2f ms\n", decodeAndFill - decodeMs);
    std::printf("decode + fill                         %7.2f ms   (goal < 50 ms; load over loopback %.2f ms less transport %.2f ms)\n",
                decodeAndFill, median(load), median(transport));
    std::printf("filter per keystroke (ours)    median %7.3f ms   max %7.3f ms   (goal < 8 ms)\n", median(ours),
                *std::max_element(ours.begin(), ours.end()));
    std::printf("filter per keystroke (floor)   median %7.3f ms\n", median(floor));
    std::printf("ours / floor                   %7.2fx   (goal <= 1.5x)\n", median(ours) / median(floor));
    std::printf("widgets made while listing     %d\n", widgetsAfter - widgetsBefore);
    return 0;
}
