/*
 * Supplies fixed JSON records and texts for a student's practice case, its interview, past results
 * and account figures. The case records build on one another: the base record gains a chat and
 * used turns to become the half-done case, and that one gains a score and completion data to
 * become the graded case. A change to the base therefore shows in all three. Each call builds its
 * record anew and nothing mutable is shared, so a caller may alter what it receives.
 */
#include "support/student_fixtures.h"

namespace StudentFixtures {

namespace {

// Nested whole into the case record by baseCase(), so all stages of the case show the same person.
Json patient() {
    return {{"name", "Kavita Sharma"}, {"age", 34}, {"gender", "Female"}, {"city", "Pune"}, {"occupation", "School teacher"}};
}

// The starting point of every case stage. The turn counters keep the rule turns_used + turns_left
// = max_turns, here 0 + 30 = 30, and the functions that change them must keep it too. The
// completion time is an explicit null and the chat an explicit empty array, so both keys are
// present before the first question.
Json baseCase() {
    return {{"case_id", 4102},
            {"title", "Throbbing Right-Sided Headache"},
            {"tier_title", "Tier 2: Intermediate"},
            {"patient", patient()},
            {"completed", false},
            {"completed_at", nullptr},
            {"turns_left", 30},
            {"turns_used", 0},
            {"max_turns", 30},
            {"streak", 6},
            {"cases_completed", 11},
            {"chat", Json::array()}};
}

}  // namespace

Json freshCase() { return baseCase(); }

// Two question and answer pairs in time order, student first. caseMidInterview() counts these
// pairs as its used turns, so adding a third pair means changing its counters to 3 and 27.
Json chat() {
    return Json::array({Json{{"role", "student"}, {"text", "When did the headache start?"}, {"at", "2026-12-19T09:02:11"}},
                        Json{{"role", "patient"},
                             {"text", "Three days ago, Doctor. It began suddenly in the afternoon after I stood in the sun at the bus stop."},
                             {"at", "2026-12-19T09:02:14"}},
                        Json{{"role", "student"}, {"text", "What makes it worse?"}, {"at", "2026-12-19T09:03:40"}},
                        Json{{"role", "patient"},
                             {"text", "Light and noise make it unbearable, and any jar of the bed. I want to lie still in a dark room."},
                             {"at", "2026-12-19T09:03:44"}}});
}

Json caseMidInterview() {
    Json c = baseCase();
    c["chat"] = chat();
    // The counters are written by hand, not worked out from the chat: 2 used and 28 left make the
    // 30 of max_turns.
    c["turns_used"] = 2;
    c["turns_left"] = 28;
    return c;
}

// Starts from the half-done case, so title, patient and chat carry over and only the outcome and
// counters change. The score is stored as given, with no range check.
Json evaluatedCase(int score) {
    Json c = caseMidInterview();
    c["completed"] = true;
    c["completed_at"] = "2026-12-19T09:20:00";
    c["score"] = score;
    // Again 9 + 21 = 30, in keeping with max_turns.
    c["turns_used"] = 9;
    c["turns_left"] = 21;
    // Streak and completed cases are each one above the values in baseCase(), 6 to 7 and 11 to 12,
    // as this case now counts. Change them together with the base.
    c["streak"] = 7;
    c["cases_completed"] = 12;
    return c;
}

// Cycles through a fixed list without looking at the question, so the same turn always gets the
// same answer.
QString patientAnswer(int n) {
    static const char* const answers[] = {
        "It throbs with every heartbeat, mostly on the right side, Doctor.",
        "Cold applications give me a little relief, and pressing my head hard.",
        "I am not very thirsty at all, even though my face feels hot.",
        "I get irritable if the children are noisy; I just want to be left alone.",
        "I sleep badly and wake around three at night with the pain.",
    };
    // Turn 1 takes index 0, turn 5 index 4, and turn 6 starts again at 0. Turn 0 would give index
    // -1, outside the array, hence the count from 1. The 5 must match the number of answers, and
    // the texts must stay within Latin-1 for this conversion.
    return QString::fromLatin1(answers[(n - 1) % 5]);
}

// Newest first by date. A submission carries a potency while correct_remedy is the bare name, so
// the two strings differ even for a right answer; in the second record the remedies themselves
// differ.
Json history() {
    return Json::array({Json{{"title", "Burning Gastric Pain at Midnight"}, {"score", 88}, {"date", "2026-12-18"},
                             {"correct_remedy", "Arsenicum Album"}, {"submission", "Arsenicum Album 200C"},
                             {"feedback", "Excellent grasp of the anxiety, restlessness and the midnight aggravation. The thirst for "
                                          "small sips confirmed the remedy."}},
                        Json{{"title", "Dry Cough Worse From Motion"}, {"score", 74}, {"date", "2026-12-17"},
                             {"correct_remedy", "Bryonia Alba"}, {"submission", "Phosphorus 30C"},
                             {"feedback", "You noted the aggravation from motion but missed the great thirst for large quantities "
                                          "and the irritability; these point to Bryonia."}},
                        Json{{"title", "Weepy Child With Earache"}, {"score", 91}, {"date", "2026-12-15"},
                             {"correct_remedy", "Pulsatilla"}, {"submission", "Pulsatilla 30C"},
                             {"feedback", "Mild, changeable, thirstless and better in open air: a textbook totality."}}});
}

// The figures agree at ten coins for each referred student: 4 and 40. The vouchers are a list of
// objects, each with its code under a key, not a list of plain strings.
Json referralInfo() {
    return {{"referral_code", "RIYA26"}, {"total_referred", 4}, {"total_coins", 40}, {"students_needed_for_next_voucher", 2},
            {"active_vouchers", Json::array({Json{{"code", "VELSTU30-7QK2"}}})}};
}

// The recent_history entries repeat titles and scores of the first two records in history(), but
// name the remedy under "remedy" instead of "correct_remedy". Keep the two in step when editing.
// Some keys are present in only one entry, such as is_correct here and status among the skills, so
// a reader of this record meets them both present and absent.
Json summary() {
    // The percentages follow from the counts beside them: 23 of 29 in the week is 79.3, and among
    // the skills 12 of 14 rounds to 86, 7 of 11 to 64, and 6 of 8 is 75. Changing a count means
    // working out its accuracy again.
    return {{"today", {{"correct", 4}, {"wrong", 1}}},
            {"week", {{"correct", 23}, {"wrong", 6}, {"accuracy", 79.3}}},
            {"trend", "improving"},
            {"trend_delta", "+4.2%"},
            {"daily_chart", Json::array({Json{{"day", "Mon"}, {"score", 62}}, Json{{"day", "Tue"}, {"score", 70}}, Json{{"day", "Wed"}, {"score", 68}},
                                         Json{{"day", "Thu"}, {"score", 77}}, Json{{"day", "Fri"}, {"score", 74}}, Json{{"day", "Sat"}, {"score", 86}},
                                         Json{{"day", "Sun"}, {"score", 80}}})},
            {"subject_skills", Json::array({Json{{"subject", "Materia Medica"}, {"accuracy", 86}, {"correct", 12}, {"total", 14}, {"status", "Mastered"}},
                                            Json{{"subject", "Repertory"}, {"accuracy", 64}, {"correct", 7}, {"total", 11}},
                                            Json{{"subject", "Organon & Philosophy"}, {"accuracy", 75}, {"correct", 6}, {"total", 8}}})},
            {"recent_history", Json::array({Json{{"title", "Burning Gastric Pain at Midnight"}, {"score", 88}, {"remedy", "Arsenicum Album"},
                                                 {"submission", "Arsenicum Album 200C"}, {"feedback", "Excellent grasp of the anxiety and restlessness."}},
                                            Json{{"title", "Dry Cough Worse From Motion"}, {"is_correct", false}, {"score", 74},
                                                 {"remedy", "Bryonia Alba"}, {"submission", "Phosphorus 30C"},
                                                 {"feedback", "You missed the great thirst for large quantities."}}})}};
}

// A refused request that carries both a waiting time in days and a reviewer's remark, so both
// fields have something to show.
Json conversionStatus() {
    return {{"status", "rejected"}, {"cooling_days_remaining", 5}, {"reviewer_comment", "The council registration number could not be verified."}};
}

// The last roadmap entry has no "focus" and a single question, while the others have a focus and
// two questions, so a reader of this record must cope with the missing key.
Json guidance() {
    return {{"recommended_category", "Physical Generals: Thermals"},
            {"recommended_question", "Do you feel better in a warm room or in the open air?"},
            {"clinical_reasoning", "The thermal state separates the sun headache remedies: Glonoinum and Belladonna from Natrum."},
            {"alternative_question", "How is your thirst during the headache?"},
            {"full_totality_roadmap",
             Json::array({Json{{"category", "Chief Complaint"}, {"focus", "Location, sensation, onset"},
                               {"questions", Json::array({"Where exactly is the pain?", "How would you describe the pain?"})}},
                          Json{{"category", "Modalities"}, {"focus", "What changes it"},
                               {"questions", Json::array({"Does lying down help?", "Is it worse at a particular time?"})}},
                          Json{{"category", "Mental Generals"},
                               {"questions", Json::array({"How do you feel when people are around you?"})}}})}};
}

}  // namespace StudentFixtures
