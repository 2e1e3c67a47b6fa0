/*
 * Reads the practice summary's JSON into values ready for display and computes the coordinates of
 * the skills curve without painting anything. Numbers pass through numberAt, which tells a missing
 * value from a sent zero; the readers use that to choose between the server's figure and one
 * worked out here. No state is kept between calls.
 */
#include "features/student/data/practice_summary.h"

#include <algorithm>
#include <cmath>

namespace PracticeSummary {

namespace {

std::optional<double> numberAt(const Json& map, std::string_view key) {
    const Json& v = json::at(map, key);
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

int wholeAt(const Json& map, std::string_view key) {
    // Clamped before the cast, since converting a double outside the range of int is undefined.
    const std::optional<double> d = numberAt(map, key);
    return d ? static_cast<int>(std::clamp(std::trunc(*d), -2147483648.0, 2147483647.0)) : 0;
}

QString textOr(const Json& map, std::string_view key, const QString& def) {
    return json::has(map, key) ? json::text(json::at(map, key)) : def;
}

}  // namespace

PeriodCounts periodCounts(const Json& summary, const QString& period) {
    const Json counts = json::mapAt(summary, period == QLatin1String("week") ? "week" : "today");
    PeriodCounts c;
    c.correct = wholeAt(counts, "correct");
    c.wrong = wholeAt(counts, "wrong");
    // A total that was sent is kept even when it is 0; only a missing one is summed. With 7
    // correct, 3 wrong and nothing else sent, the total is 10 and the accuracy 70. A total of 0
    // gives 0 instead of a division by zero.
    c.total = numberAt(counts, "total") ? wholeAt(counts, "total") : c.correct + c.wrong;
    if (const std::optional<double> a = numberAt(counts, "accuracy")) c.accuracy = *a;
    else c.accuracy = c.total > 0 ? static_cast<double>(c.correct) / c.total * 100.0 : 0.0;
    return c;
}

QString accuracyText(double accuracy) { return QString::number(accuracy, 'f', 1) + QLatin1Char('%'); }

Trend trend(const Json& summary) {
    // With no `trend` sent the word is "improving", so an empty summary reads as improving.
    const QString t = textOr(summary, "trend", QStringLiteral("improving"));
    Trend out;
    out.improving = json::isTrue(summary, "is_improving") || t == QLatin1String("improving");
    out.headline = textOr(summary, "trend_label", t == QLatin1String("improving") ? QStringLiteral("Skills Improving") : QStringLiteral("Skills Decreasing"));
    out.delta = textOr(summary, "trend_delta", QStringLiteral("+0.0%"));
    return out;
}

Competency competency(const Json& row) {
    Competency c;
    c.subject = textOr(row, "subject", QStringLiteral("Subject"));
    c.accuracy = numberAt(row, "accuracy").value_or(0.0);
    c.status = textOr(row, "status", QStringLiteral("Practicing"));
    const QString correct = json::has(row, "correct") ? json::text(json::at(row, "correct")) : QStringLiteral("0");
    const QString total = json::has(row, "total") ? json::text(json::at(row, "total")) : QStringLiteral("0");
    c.ratio = QStringLiteral("%1/%2 (%3%)").arg(correct, total, QString::number(c.accuracy, 'f', 0));
    // Both marks test the unrounded accuracy: 69.6 shows as "70%" in the ratio but is not strong.
    c.strong = c.accuracy >= 70;
    c.mastered = c.accuracy >= 85;
    // The lower bound leaves a sliver of the bar visible at 0%.
    c.barFill = std::clamp(c.accuracy / 100.0, 0.05, 1.0);
    return c;
}

Feedback feedback(const Json& row) {
    Feedback f;
    f.title = textOr(row, "title", QStringLiteral("Clinical Evaluation"));
    // Either the flag or a score of 70 is enough; a missing score counts as 0.
    f.passed = json::isTrue(row, "is_correct") || numberAt(row, "score").value_or(0.0) >= 70;
    f.remedy = textOr(row, "remedy", QString());
    f.submission = textOr(row, "submission", QString());
    f.feedback = textOr(row, "feedback", QString());
    return f;
}

ChartGeometry chartGeometry(const std::vector<Json>& rows, double w, double h) {
    ChartGeometry g;
    g.right = w - 20;
    g.baseline = h - 28;
    // The margins are 32 left plus 20 right, and below 24 top plus 28 bottom, matching `left` and
    // `top` in ChartGeometry. For h = 200 the baseline is 172 and plotH 148, so 100% lies at 24
    // and 50% at 98.
    const double plotW = w - 52;
    const double plotH = h - 52;
    auto yOf = [&](double v) { return g.baseline - v / 100.0 * plotH; };
    for (const auto& [v, label] : {std::pair{0.0, "0%"}, std::pair{50.0, "50%"}, std::pair{70.0, "70%"}, std::pair{100.0, "100%"}})
        g.grid.push_back({yOf(v), QString::fromLatin1(label)});
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        const Json& row = rows[i];
        // A single row sits at the left edge, as n - 1 would divide by zero. Three rows on a width
        // of 352 lie at 32, 182 and 332.
        const double x = n == 1 ? 32.0 : 32.0 + static_cast<double>(i) * plotW / static_cast<double>(n - 1);
        const std::optional<double> sent = numberAt(row, "score");
        const double score = std::clamp(sent.value_or(0.0), 0.0, 100.0);
        ChartPoint p;
        p.at = QPointF(x, yOf(score));
        p.day = json::has(row, "day") ? json::text(json::at(row, "day")) : QString();
        if (sent && *sent > 0) p.valueLabel = QString::number(static_cast<qint64>(std::trunc(*sent))) + QLatin1Char('%');
        g.points.push_back(p);
    }
    // Writing i + 1 on the left avoids size() - 1, which would wrap around for an empty list. Both
    // control points share the middle x and take the height of their own end, so the curve is
    // level at each point and never rises or dips beyond the two.
    for (size_t i = 0; i + 1 < g.points.size(); ++i) {
        const QPointF a = g.points[i].at, b = g.points[i + 1].at;
        const double mid = (a.x() + b.x()) / 2;
        g.segments.push_back({a, QPointF(mid, a.y()), QPointF(mid, b.y()), b});
    }
    return g;
}

}  // namespace PracticeSummary
