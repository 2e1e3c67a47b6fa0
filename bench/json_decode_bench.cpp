// Reads one large list reply (a chapter of 20,000 rubrics, some 3.4 MB of JSON) through both
// decoders side by side, and through a bare parser pass that reads every key and value of the
// same bytes and builds nothing. Goal: the bytes-to-records road within 3x of the bare pass.
// Rows kept as general maps (patients, appointments, inventory) are read both ways too.
//
//   velmora_json_decode_bench

#include "rubric_chapter.h"

#include "core/api/reply_checks.h"
#include "core/json/fast_json.h"
#include "features/repertorization/data/repertory_records.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr int kRounds = 15;

// Every key and every value of the reply, read and dropped.
std::size_t barePass(const QByteArray& body) {
    simdjson::ondemand::parser parser;
    const simdjson::padded_string_view view(body.constData(), static_cast<std::size_t>(body.size()),
                                            static_cast<std::size_t>(body.size() + fastjson::detail::roomBehind(body)));
    simdjson::ondemand::document doc = parser.iterate(view).value();
    std::size_t seen = 0;
    for (auto element : doc.get_array()) {
        for (auto field : element.get_object()) {
            seen += field.unescaped_key().value().size();
            simdjson::ondemand::value value = field.value();
            if (value.type().value() == simdjson::ondemand::json_type::string) {
                seen += value.get_string().value().size();
            } else {
                seen += static_cast<std::size_t>(value.get_int64().value());
            }
        }
    }
    return seen;
}

struct Figure {
    const char* name;
    double ms;
};

}  // namespace

int main(int argc, char* argv[]) {
    const QByteArray body = bench::chapterBytes();
    const double mb = static_cast<double>(body.size()) / 1e6;

    // "--profile": the bytes-to-records road alone, over and over, for a profiler to watch.
    if (argc > 1 && std::string_view(argv[1]) == "--profile") {
        std::size_t rows = 0;
        for (int round = 0; round < 300; ++round) rows += rubricsFromBytes(body).size();
        return rows == 0;
    }

    std::vector<double> bare, general, fast, generalMaps, fastMaps;
    std::size_t sink = 0;
    // Each road is timed from the bytes to its records; dropping the records (and, on the general
    // road, the JSON value) afterwards is not counted, on either road.
    for (int round = 0; round < kRounds; ++round) {
        bench::CpuTimer t;
        sink += barePass(body);
        bare.push_back(t.elapsedMs());
        {
            t.start();
            const std::vector<RepertoryRubric> rows = rubricsFromBytes(body);
            fast.push_back(t.elapsedMs());
            sink += rows.size();
        }
        {
            t.start();
            std::optional<Json> parsed = json::parse(body);
            const std::vector<RepertoryRubric> rows = rubricsFromReply(std::move(*parsed));
            general.push_back(t.elapsedMs());
            sink += rows.size();
        }
        {
            t.start();
            std::optional<Json> parsed = json::parse(body);
            const std::vector<Json> rows = ReplyChecks::requireListOfMaps(*parsed, "The list");
            generalMaps.push_back(t.elapsedMs());
            sink += rows.size();
        }
        {
            t.start();
            const std::vector<Json> rows = ReplyChecks::requireListOfMaps(body, "The list");
            fastMaps.push_back(t.elapsedMs());
            sink += rows.size();
        }
    }

    const double bareMs = bench::median(bare);
    const double generalMs = bench::median(general);
    const double fastMs = bench::median(fast);
    std::printf("reply: %.2f MB, %d rubrics (checksum %zu)\n", mb, bench::kRubrics, sink % 1000);
    const Figure figures[] = {{"bare parser pass (reads all, builds nothing)", bareMs},
                              {"rubrics, general road (JSON value, then records)", generalMs},
                              {"rubrics, bytes to records", fastMs},
                              {"maps, general road (JSON value, then rows)", bench::median(generalMaps)},
                              {"maps, bytes to rows", bench::median(fastMaps)}};
    for (const Figure& f : figures) std::printf("%-52s %7.2f ms  %7.0f MB/s\n", f.name, f.ms, mb / f.ms * 1000.0);
    std::printf("rubrics: bytes-to-records is %.1fx faster than the general road\n", generalMs / fastMs);
    // The ratio of each round, the bare pass and the records timed side by side: on a loaded
    // machine two medians taken apart can come from quieter and busier moments.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < fast.size(); ++i) ratios.push_back(fast[i] / bare[i]);
    std::printf("rubrics: bytes-to-records takes %.2fx the bare pass   (median of the rounds' ratios; goal <= 3x)\n",
                bench::median(ratios));
    std::printf("maps: bytes-to-rows is %.1fx faster than the general road\n",
                bench::median(generalMaps) / bench::median(fastMaps));
    return 0;
}
