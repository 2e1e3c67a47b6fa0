#pragma once

// The student world: Riya's day at the academy. A fresh case, the same case part-way through its
// interview, its evaluated form, a solved history, the referral figures, the summary and a
// guidance reply; the screenshot scenes and the local platform take their records from here.

#include "core/json/json_util.h"

namespace StudentFixtures {

// Today's case before the first question.
Json freshCase();
// The same case after two questions and answers.
Json caseMidInterview();
// The case after its submission was graded.
Json evaluatedCase(int score = 82);
// The interview of caseMidInterview().
Json chat();
// The patient's answer to any question, in turn n (from 1).
QString patientAnswer(int n);
// Three solved cases, one below the success band.
Json history();
Json referralInfo();
Json summary();
Json conversionStatus();
Json guidance();

}  // namespace StudentFixtures
