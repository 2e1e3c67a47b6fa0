#pragma once

#include <QStringList>

// The built-in lists of the narrative case-taking form. The complaint list gives way to the
// clinic's own catalogue when it has one; the others are fixed, apart from what the case-taking
// options change.
namespace NarrativeOptionLists {

const QStringList& complaints();  // 325, grouped by body region and system
const QStringList& intensity();
const QStringList& duration();
const QStringList& onset();
const QStringList& triggers();
const QStringList& frequency();
const QStringList& timing();
const QStringList& aggravation();
const QStringList& amelioration();
const QStringList& associated();

}  // namespace NarrativeOptionLists
