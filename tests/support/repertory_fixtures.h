#pragma once

// A small repertory for the screenshot scenes and the local platform: two authors, a few
// chapters of a few hundred rubrics with sub-rubrics, a remedy list and a ranking of a tray, so
// the road from a case's rubric tab to "Get Remedies" can be clicked through by hand.

#include "core/json/json_util.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fixtures {

Json repertoryAuthors();
// The chapters of an author ("" or "ALL" for every author).
QStringList repertoryChapters(const QString& author);
// The first level of a chapter; empty for an unknown chapter.
Json chapterRoots(const QString& chapter, const QString& author);
// The sub-rubrics of a rubric; empty when it has none.
Json rubricChildren(const QString& rubricId);
// A rubric by id, or null.
Json findRubric(const QString& rubricId);
// Rubrics whose text holds every word of the query, at most 200.
Json searchRubrics(const QString& query, const QString& author);

// The remedies of the clinic's database.
Json remedies();
// A remedy of remedies() by id, or null.
Json findRemedy(const QString& remedyId);
// The ranking of a tray of rubrics with their weights, best first.
Json rankTray(const std::vector<std::pair<Json, int>>& tray);
// The AI opinion of a case with these rubrics.
Json aiAnalysis(const std::vector<std::pair<Json, int>>& tray);

}  // namespace fixtures
