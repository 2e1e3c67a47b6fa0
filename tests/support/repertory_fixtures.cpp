/*
 * Crosses two word tables into a small repertory of 44 root rubrics with seven sub-rubrics each,
 * and answers lookups, searches and rankings over it. The list is built once, on first use, and is
 * then shared and read-only; chapters, children and searches scan it and hand out copies. Ids,
 * remedy counts and sources follow from positions in the tables, so every run gives the same data.
 * The remedy list stands apart: rankTray scores it by arithmetic on positions, whatever the
 * rubrics in the tray say.
 */
#include "support/repertory_fixtures.h"

#include <algorithm>

namespace {

// A root may itself hold " - ", as "HAIR - falling" does; it still counts as one root of its
// chapter.
struct ChapterSpec {
    const char* name;
    std::vector<const char*> roots;
};

const std::vector<ChapterSpec>& chapterSpecs() {
    // Order matters: positions go into the ids, the remedy counts and the source, so an entry put
    // in the middle renumbers those after it, while one added at the end of its list leaves the
    // others as they are.
    static const std::vector<ChapterSpec> specs = {
        {"MIND", {"ANXIETY", "FEAR", "IRRITABILITY", "SADNESS", "RESTLESSNESS", "CONCENTRATION, difficult", "WEEPING", "CONSOLATION agg."}},
        {"VERTIGO", {"MORNING", "RISING, on", "TURNING the head", "WALKING, while", "LYING, while", "NAUSEA, with"}},
        {"HEAD", {"PAIN", "CONGESTION", "HEAT", "HEAVINESS", "PULSATING", "ERUPTIONS", "HAIR - falling", "SENSITIVENESS of scalp"}},
        {"STOMACH", {"PAIN", "NAUSEA", "VOMITING", "APPETITE - wanting", "THIRST", "FULLNESS", "ERUCTATIONS"}},
        {"SLEEP", {"SLEEPLESSNESS", "SLEEPINESS", "DISTURBED", "WAKING - early", "POSITION - back, on"}},
        {"FEVER", {"HEAT - evening", "HEAT - night", "CHILL, alternating with", "THIRST, with", "PERSPIRATION, with"}},
        {"SKIN", {"ERUPTIONS", "ITCHING", "DRYNESS", "ULCERS", "DISCOLORATION"}},
    };
    return specs;
}

// Every root gets one child per entry, so a new entry adds 44 rubrics and raises each root's
// child_count.
const std::vector<const char*>& modalities() {
    static const std::vector<const char*> m = {"morning", "evening", "night", "motion agg.", "rest amel.", "cold air agg.", "warmth amel."};
    return m;
}

// In the first chapter, roots 1, 4 and 7 come from Boericke and the others from Kent. Children are
// given their root's indexes, so a family shares one source and the author filter keeps or drops
// it whole.
const char* sourceOf(int chapter, int root) { return (chapter + root) % 3 == 0 ? "Boericke (Pocket Manual)" : "Kent (Repertory 1897)"; }

Json rubricRow(const QString& id, const QString& text, const QString& chapter, int remedies, int children, const char* source) {
    // For "HEAD - HAIR - falling" the name is "falling" and the path "HEAD > HAIR > falling".
    Json row = {{"id", json::toStd(id)}, {"name", json::toStd(text.section(QStringLiteral(" - "), -1))}, {"full_text", json::toStd(text)},
                {"path", json::toStd(QString(text).replace(QStringLiteral(" - "), QStringLiteral(" > ")))},
                {"chapter", json::toStd(chapter)}, {"remedy_count", remedies}, {"child_count", children},
                {"source_repertory", source}};
    return row;
}

// Every rubric of the repertory, roots first within each chapter, with "parent" ids for children.
struct Repertory {
    // Runs parallel to parents: one index means the same rubric in both lists, so a push to one
    // needs a push to the other.
    std::vector<Json> rows;
    std::vector<QString> parents;  // "" for roots
};

const Repertory& repertory() {
    static const Repertory all = [] {
        Repertory r;
        const auto& specs = chapterSpecs();
        for (int c = 0; c < static_cast<int>(specs.size()); ++c) {
            const QString chapter = QString::fromLatin1(specs[c].name);
            for (int i = 0; i < static_cast<int>(specs[c].roots.size()); ++i) {
                // A child adds two more digits to its root's id: the third root of chapter 3 is
                // "303" and its second child "30302".
                const QString rootId = QStringLiteral("%1%2").arg(c + 1).arg(i + 1, 2, 10, QLatin1Char('0'));
                const QString rootText = chapter + QStringLiteral(" - ") + QString::fromLatin1(specs[c].roots[i]);
                const int childCount = static_cast<int>(modalities().size());
                // The multipliers spread the counts without random numbers. Roots get 40 to 299
                // remedies; the first root of chapter 3 has 40 + 74 = 114.
                r.rows.push_back(rubricRow(rootId, rootText, chapter, 40 + (c * 37 + i * 53) % 260, childCount, sourceOf(c, i)));
                r.parents.push_back(QString());
                for (int m = 0; m < childCount; ++m) {
                    // Children get 3 to 62 remedies and a child_count of 0, as the tree ends at
                    // this level.
                    r.rows.push_back(rubricRow(rootId + QStringLiteral("%1").arg(m + 1, 2, 10, QLatin1Char('0')),
                                               rootText + QStringLiteral(" - ") + QString::fromLatin1(modalities()[m]), chapter,
                                               3 + (c * 11 + i * 7 + m * 5) % 60, 0, sourceOf(c, i)));
                    r.parents.push_back(rootId);
                }
            }
        }
        return r;
    }();
    return all;
}

// Kent's own repertory leaves out the rubrics taken from the pocket manual.
bool byAuthor(const Json& row, const QString& author) {
    // An author other than "" and "ALL" is treated as Kent, because the test below looks at the
    // row's source and not at the name passed in.
    if (author.isEmpty() || author == QLatin1String("ALL")) return true;
    return json::str(row, "source_repertory").startsWith(QLatin1String("Kent"));
}

Json remedy(const char* id, const char* name, const char* abbreviation) { return {{"id", id}, {"name", name}, {"abbreviation", abbreviation}}; }

}  // namespace

namespace fixtures {

// byAuthor tests for the id "ALL" and repertoryChapters for "KENT", so these ids have to stay in
// step with them. The rubric counts are fixed display figures, not the size of the list built
// above.
Json repertoryAuthors() {
    return Json::array({{{"id", "ALL"},
                         {"display_name", "All Classical Authors"},
                         {"badge", "Combined"},
                         {"repertory_title", "Complete Classical Repertory"},
                         {"rubrics_count", 54129},
                         {"description", "Every classical repertory together."}},
                        {{"id", "KENT"},
                         {"display_name", "J. T. Kent"},
                         {"badge", "Kent"},
                         {"repertory_title", "Repertory of the Homoeopathic Materia Medica"},
                         {"rubrics_count", 40900},
                         {"description", "The classical repertory, chapter by chapter."}}});
}

QStringList repertoryChapters(const QString& author) {
    QStringList chapters;
    for (const auto& spec : chapterSpecs()) {
        // Kent's repertory here has no FEVER chapter of its own.
        if (author == QLatin1String("KENT") && QLatin1String(spec.name) == QLatin1String("FEVER")) continue;
        chapters << QString::fromLatin1(spec.name);
    }
    return chapters;
}

Json chapterRoots(const QString& chapter, const QString& author) {
    Json out = Json::array();
    const Repertory& r = repertory();
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        // An empty parent marks a root. The chapter must match exactly, case included, so "head"
        // finds nothing.
        if (r.parents[i].isEmpty() && json::str(r.rows[i], "chapter") == chapter && byAuthor(r.rows[i], author)) out.push_back(r.rows[i]);
    }
    return out;
}

// Takes no author, since children share their root's source. An empty id equals the parent of the
// roots, so it returns all 44 of them.
Json rubricChildren(const QString& rubricId) {
    Json out = Json::array();
    const Repertory& r = repertory();
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        if (r.parents[i] == rubricId) out.push_back(r.rows[i]);
    }
    return out;
}

Json findRubric(const QString& rubricId) {
    for (const Json& row : repertory().rows) {
        if (json::str(row, "id") == rubricId) return row;
    }
    return nullptr;
}

Json findRemedy(const QString& remedyId) {
    for (const Json& remedy : remedies()) {
        if (json::str(remedy, "id") == remedyId) return remedy;
    }
    return nullptr;
}

Json searchRubrics(const QString& query, const QString& author) {
    const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Json out = Json::array();
    for (const Json& row : repertory().rows) {
        if (!byAuthor(row, author)) continue;
        const QString text = json::str(row, "full_text").toLower();
        // Words match as substrings in whatever order: "head night" finds "HEAD - PAIN - night"
        // and also "VERTIGO - TURNING the head - night". With no words the test holds for every
        // row, so an empty query lists the repertory from its start.
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); })) out.push_back(row);
        if (out.size() >= 200) break;
    }
    return out;
}

Json remedies() {
    return Json::array({remedy("rm1", "Nux vomica", "Nux-v."), remedy("rm2", "Arsenicum album", "Ars."),
                        remedy("rm3", "Bryonia alba", "Bry."), remedy("rm4", "Pulsatilla nigricans", "Puls."),
                        remedy("rm5", "Sulphur", "Sulph."), remedy("rm6", "Belladonna", "Bell."),
                        remedy("rm7", "Lycopodium clavatum", "Lyc."), remedy("rm8", "Calcarea carbonica", "Calc."),
                        remedy("rm9", "Natrum muriaticum", "Nat-m."), remedy("rm10", "Phosphorus", "Phos."),
                        remedy("rm11", "Sepia officinalis", "Sep."), remedy("rm12", "Ignatia amara", "Ign.")});
}

Json rankTray(const std::vector<std::pair<Json, int>>& tray) {
    Json results = Json::array();
    const Json all = remedies();
    const int n = static_cast<int>(tray.size());
    // Returns early so that the coverage below never divides by zero.
    if (n == 0) return {{"results", results}, {"disclaimer", "Add rubrics to rank remedies."}};
    const char* stock[] = {"in_stock", "low_stock", "out_of_stock", "not_tracked"};
    for (int r = 0; r < static_cast<int>(all.size()); ++r) {
        Json matched = Json::array();
        Json missing = Json::array();
        int score = 0;
        for (int t = 0; t < n; ++t) {
            // Each remedy covers a fixed share of rubrics, the first remedies the most.
            const bool covers = (r + t * 3) % (2 + r / 3) != 1;
            const Json& rubric = tray[static_cast<std::size_t>(t)].first;
            if (covers) {
                matched.push_back(rubric);
                // The factor runs 3, 2, 1 through the list. With weights 3 and 1 in the tray,
                // remedy 0 covers just the first rubric and scores 3 * 3 = 9, while remedy 3
                // covers both and scores 4 * 3 = 12.
                score += tray[static_cast<std::size_t>(t)].second * (3 - r % 3);
            } else {
                missing.push_back(json::str(rubric, "full_text").toStdString());
            }
        }
        Json entry = {{"remedy", all[static_cast<std::size_t>(r)]}, {"score", score}, {"coverage", double(matched.size()) / n},
                      {"matched_rubrics", matched}, {"missing_rubrics", missing}};
        // Remedies 4 and 9 carry no stock_status, and only those with r % 4 below 2 carry a
        // quantity, so readers of the reply meet both keys present and absent.
        if (r % 5 != 4) entry["stock_status"] = stock[r % 4];
        if (r % 4 < 2) entry["stock_quantity"] = r % 4 == 0 ? 24 - r : 3;
        results.push_back(entry);
    }
    // Stable, so equal scores keep the order of remedies(): in the example above, remedy 3 stays
    // ahead of remedy 9, which also scores 12.
    std::stable_sort(results.begin(), results.end(), [](const Json& a, const Json& b) {
        return json::number(a, "score") > json::number(b, "score");
    });
    return {{"results", results}, {"disclaimer", "Scores come from the weighted rubrics; the final choice rests with the doctor."}};
}

// Only the first rubric of the tray shapes the reply. The second opinion leaves out remedy_id,
// is_best and the dosage fields, as it names a remedy that remedies() does not hold.
Json aiAnalysis(const std::vector<std::pair<Json, int>>& tray) {
    const QString focus = tray.empty() ? QStringLiteral("the documented narrative") : json::str(tray.front().first, "full_text");
    return {{"ai_summary", json::toStd(QStringLiteral("Picture led by %1.").arg(focus))},
            {"cached", false},
            {"disclaimer", "AI opinions are suggestions for the doctor's review."},
            {"ai_opinions", Json::array({{{"remedy_name", "Nux vomica 200C"}, {"is_best", true}, {"in_our_database", true}, {"remedy_id", "rm1"},
                                          {"reasoning", "Irritable, overworked; complaints worse in the morning."},
                                          {"potency", "200C"}, {"dosage", "4 pills"}, {"frequency", "Once daily"}, {"duration", "7 days"}},
                                         {{"remedy_name", "Kali phosphoricum 6X"}, {"in_our_database", false},
                                          {"reasoning", "Nervous exhaustion from mental strain."}, {"potency", "6X"}}})}};
}

}  // namespace fixtures
