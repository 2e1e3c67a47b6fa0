// Times the repertory browse list at the size of a large chapter: a reply of 20,000 rubrics is
// decoded and listed, then filtered keystroke by keystroke through a typed word. Beside each
// figure stands the floor: a plain loop over a vector of strings doing the same case-insensitive
// match. Goals: from the reply's bytes to the first painted frame under 25 ms; under 8 ms per
// keystroke and within 1.5x of the floor; no widget made per row, and the first frame paints only
// the rows in sight. The memory the listed level holds is printed beside the times.
//
//   velmora_repertory_filter_bench

#include "rubric_chapter.h"

#include "core/json/json_util.h"
#include "features/repertorization/data/repertory_records.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "features/repertorization/presentation/rubric_list.h"
#include "features/student/presentation/repertory_lab_tab.h"
#include "features/student/presentation/student_practice_state.h"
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

constexpr int kRounds = 15;

using bench::CpuTimer;
using bench::median;
using bench::kRubrics;

// The list's own delegate, counting the rows it paints.
class CountingDelegate : public RubricRowDelegate {
public:
    using RubricRowDelegate::RubricRowDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++painted;
        RubricRowDelegate::paint(painter, option, index);
    }
    mutable int painted = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestServices env;
    const QByteArray body = bench::chapterBytes();
    env.server.on("GET", "/clinics/c1/rubrics/chapters/HEAD/roots", FakeReply::raw(200, body));
    auto& state = env.services().get<RepertorizationProvider>();

    // The view that lists the level, shown, so that every refill also lays out and paints.
    RubricListView view(new RubricListModel(state, RubricListModel::Source::Browse));
    auto* counting = new CountingDelegate(&view);
    view.setItemDelegate(counting);
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    const int widgetsBefore = static_cast<int>(QApplication::allWidgets().size());

    // Decoding alone, both roads: the general JSON value read into records, and the reply's bytes
    // read straight into them (the repository's road). Dropping the records is not counted.
    std::vector<double> parse;
    std::vector<double> general;
    std::vector<double> fast;
    for (int round = 0; round < kRounds; ++round) {
        CpuTimer t;
        const auto direct = rubricsFromBytes(body);
        fast.push_back(t.elapsedMs());
        t.start();
        std::optional<Json> parsed = json::parse(body);
        parse.push_back(t.elapsedMs());
        const auto records = rubricsFromReply(std::move(*parsed));
        general.push_back(t.elapsedMs());
        if (records.size() != kRubrics || direct != records) return 1;
    }

    // The transport alone: the same reply's bytes over the loopback server, nothing decoded.
    QNetworkAccessManager network;
    const QUrl url(env.server.baseUrl() + QStringLiteral("/clinics/c1/rubrics/chapters/HEAD/roots"));
    std::vector<double> transport;
    for (int round = 0; round < kRounds; ++round) {
        CpuTimer t;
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
    // the view's first frame. Less the transport, this is from the reply's bytes to the frame.
    std::vector<double> load;
    int paintedFirst = 0;
    for (int round = 0; round < kRounds; ++round) {
        counting->painted = 0;
        CpuTimer t;
        runTask(state.selectChapter(QStringLiteral("c1"), QStringLiteral("HEAD")));
        QApplication::processEvents();
        load.push_back(t.elapsedMs());
        paintedFirst = std::max(paintedFirst, counting->painted);
    }
    if (view.model()->rowCount() != kRubrics || paintedFirst == 0) return 1;

    // The memory of the listed level: the records the state holds, against the general JSON value
    // of the same reply, which the general road builds first (and which records holding their
    // rows as received would keep).
    const double heapWithLevel = bench::heapMb();
    state.reset();
    QApplication::processEvents();
    const double heapWithoutLevel = bench::heapMb();
    double generalValueMb = 0;
    {
        const double before = bench::heapMb();
        std::optional<Json> parsed = json::parse(body);
        generalValueMb = bench::heapMb() - before;
    }
    runTask(state.selectChapter(QStringLiteral("c1"), QStringLiteral("HEAD")));
    QApplication::processEvents();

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
            state.setFilterText(typed);
            ours.push_back(t.elapsedMs());

            t.start();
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

    // The student lab's road: the same chapter through the student routes, the lab's state, its
    // model and its list's first frame.
    env.server.on("GET", "/student/practice/repertory/chapters/HEAD/roots", FakeReply::raw(200, body));
    StudentPracticeState lab(env.services());
    LabRubricList labView(new LabRubricModel(lab, LabRubricModel::Source::Browse, &lab));
    labView.resize(800, 600);
    labView.show();
    QApplication::processEvents();
    std::vector<double> labLoad;
    for (int round = 0; round < kRounds; ++round) {
        CpuTimer t;
        runTask(lab.selectRepChapter(QStringLiteral("HEAD")));
        QApplication::processEvents();
        labLoad.push_back(t.elapsedMs());
    }
    if (labView.model()->rowCount() != kRubrics) return 1;

    std::printf("rubrics: %d, rows after \"%s\": %d (floor %d)\n", kRubrics, qPrintable(word), view.model()->rowCount(), lastCount);
    const double bytesToFrame = median(load) - median(transport);
    const double fastMs = median(fast);
    std::printf("reply: %lld KB of JSON\n", static_cast<long long>(body.size() / 1024));
    std::printf("decode, general road (parse + records)  median %7.2f ms   (of which parse %.2f ms)\n", median(general), median(parse));
    std::printf("decode, bytes to records (the road taken)  median %7.2f ms\n", fastMs);
    std::printf("fill (state + model + first frame)              %7.2f ms   (rows painted: %d of %d)\n", bytesToFrame - fastMs,
                paintedFirst, kRubrics);
    std::printf("reply bytes to first painted frame              %7.2f ms   (goal < 25 ms; load over loopback %.2f ms less transport %.2f ms)\n",
                bytesToFrame, median(load), median(transport));
    std::printf("student lab: reply bytes to first frame     %7.2f ms   (goal < 25 ms)\n", median(labLoad) - median(transport));
    std::printf("filter per keystroke (ours)    median %7.3f ms   max %7.3f ms   (goal < 8 ms)\n", median(ours),
                *std::max_element(ours.begin(), ours.end()));
    std::printf("filter per keystroke (floor)   median %7.3f ms\n", median(floor));
    std::printf("ours / floor                   %7.2fx   (goal <= 1.5x)\n", median(ours) / median(floor));
    std::printf("widgets made while listing     %d\n", widgetsAfter - widgetsBefore);
    std::printf("memory: the listed level holds %.1f MB (general JSON value of the reply: %.1f MB); peak resident %.1f MB\n",
                heapWithLevel - heapWithoutLevel, generalValueMb, bench::peakRssMb());
    return 0;
}
