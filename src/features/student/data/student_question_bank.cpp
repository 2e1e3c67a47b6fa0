/*
 * Holds the mock entrance papers as compiled-in data and hands them out in bank order or sorted
 * for a student's stream. Two small helpers turn plain literals into ExamQuestion values, and
 * buildBank assembles these into papers. mockPapers runs buildBank once and keeps the result in a
 * static vector, which every caller then shares. catalogueFor copies no paper: it returns pointers
 * into that vector, so the vector must keep its size and place for as long as the program runs.
 * The order of the papers in buildBank is therefore also the order that students see within a
 * stream.
 */
#include "features/student/data/student_question_bank.h"

namespace {

// Builds one question from UTF-8 literals. The options list is taken by value and moved into the
// result, so the temporary made by opts is not copied here. Nothing checks the index of the right
// answer: it must lie between 0 and 3, which the constants A to D guarantee as long as a call uses
// them instead of a bare number.
ExamQuestion q(const char* id, const char* subject, const char* question, QStringList options, int correct,
               const char* explanation, const char* reference) {
    // The braces fill ExamQuestion by position, so this order must follow the order of the fields
    // in the struct. Five of the seven fields are plain strings, and two of them swapped, for
    // example explanation and reference, would still compile and merely show the wrong text.
    // fromUtf8 matters for characters beyond ASCII, such as the section sign in the references to
    // the Organon.
    return ExamQuestion{QString::fromUtf8(id),          QString::fromUtf8(subject),
                        QString::fromUtf8(question),    std::move(options),
                        correct,                        QString::fromUtf8(explanation),
                        QString::fromUtf8(reference)};
}

// Four separate parameters instead of a list make the compiler reject a question with three or
// five options. That keeps the rule of the struct that there are always four.
QStringList opts(const char* a, const char* b, const char* c, const char* d) {
    // The order of the arguments is the order of the letters: the first text becomes option A at
    // index 0 and the fourth becomes option D at index 3. Moving an option within a call therefore
    // means changing the letter passed to q as well.
    return {QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(d)};
}

// Zero-based positions in the options list, named after the letters the student sees. In question
// q1 the letter B is 1, and options[1] is "To restore the sick to health", the right answer.
constexpr int A = 0, B = 1, C = 2, D = 3;

// Assembles the seven papers with 28 questions in all. The ids carry a prefix for their paper (q,
// u, m, ayu_q, amo_q, mbbs_q, cms_q), which keeps them unique across the bank: "q1" and "ayu_q1"
// are different ids. Since an id is recorded with the answer, a new question needs an unused one,
// and an existing id should stay with its question.
std::vector<MockExamPaper> buildBank() {
    // The vector may move its papers to new memory while it grows. That does no harm here, because
    // no address of a paper is taken before the finished bank has been returned.
    std::vector<MockExamPaper> bank;

    // The fields follow MockExamPaper by position: title, description, exam label, minutes,
    // questions and, last, the stream. The stream must be spelled exactly "homeopathy", "ayurveda"
    // or "allopathy" in lower case, because catalogueFor compares it as it stands. A paper with
    // another spelling would not vanish, but it would be listed among the other streams' papers
    // even for its own students.
    bank.push_back(MockExamPaper{
        QStringLiteral("AIAPGET 2025 All-India Homoeopathy Mock 1"),
        QStringLiteral("High-Yield Organon, Materia Medica & Repertory Pattern"),
        QStringLiteral("AIAPGET PG Entrance"),
        20,
        {
            q("q1", "Organon of Medicine",
              "According to the first aphorism of the Organon of Medicine, what is the physician's high and only mission?",
              opts("To suppress the symptoms of disease", "To restore the sick to health",
                   "To explain the inner nature of disease", "To prescribe the smallest possible dose"),
              B,
              "The first aphorism states that the physician's high and only mission is to restore the sick to health, "
              "to cure, as it is termed, and not to spin empty theories about the hidden nature of disease.",
              "Organon of Medicine, 6th edition, §1"),
            q("q2", "Homoeopathic Materia Medica",
              "A mild, weepy young woman is thirstless even with a dry mouth, longs for open air, is worse in a warm room "
              "and feels better from consolation. Which remedy is indicated?",
              opts("Natrum Muriaticum", "Ignatia Amara", "Pulsatilla Nigricans", "Sepia Officinalis"), C,
              "Pulsatilla is gentle, yielding and tearful and seeks consolation; it is thirstless, its symptoms are "
              "changeable, and it is better in the open air and worse in a warm, closed room.",
              "Boericke, Pocket Manual of Materia Medica, Pulsatilla"),
            q("q3", "Repertory",
              "Which chapter opens Kent's Repertory of the Homoeopathic Materia Medica, following the schema from the "
              "mind downwards?",
              opts("Vertigo", "Mind", "Head", "Generalities"), B,
              "Kent's repertory follows the head-to-foot schema and opens with the chapter Mind, followed by Vertigo and "
              "Head; the chapter Generalities closes the book.",
              "Kent, Repertory of the Homoeopathic Materia Medica"),
            q("q4", "Homoeopathic Pharmacy",
              "On the centesimal scale of potentisation, in what proportion are the drug and the vehicle taken at each "
              "step?",
              opts("1 part drug to 99 parts vehicle", "1 part drug to 9 parts vehicle",
                   "1 part drug to 50,000 parts vehicle", "1 part drug to 999 parts vehicle"),
              A,
              "On the centesimal scale one part of the drug, or of the previous potency, is carried on with 99 parts of "
              "the vehicle at each step, so every potency is a hundredfold dilution of the one before.",
              "Mandal & Mandal, Textbook of Homoeopathic Pharmacy, Scales"),
            q("q5", "Practice of Medicine",
              "A 24-year-old man has high fever, severe headache, neck stiffness and a positive Kernig's sign. Which "
              "investigation confirms the diagnosis?",
              opts("Blood culture", "Chest X-ray", "Cerebrospinal fluid analysis", "Electroencephalogram"), C,
              "Fever, headache and signs of meningeal irritation point to meningitis; lumbar puncture with CSF cell "
              "count, protein, glucose and culture confirms it, after imaging where raised pressure is suspected.",
              "Davidson's Principles and Practice of Medicine, 24th ed."),
            q("q6", "Organon of Medicine",
              "How many aphorisms does the sixth edition of the Organon of Medicine contain?",
              opts("271 aphorisms", "291 aphorisms", "294 aphorisms", "300 aphorisms"), B,
              "The sixth edition, completed in 1842 and first published in 1921, holds 291 aphorisms; the fifth edition "
              "of 1833 had 294.",
              "Organon of Medicine, 6th edition, Preface"),
            q("q7", "Homoeopathic Materia Medica",
              "Burning pains relieved by heat, great anxiety and restlessness with prostration, thirst for small sips at "
              "short intervals and aggravation after midnight suggest which remedy?",
              opts("Phosphorus", "Arsenicum Album", "Bryonia Alba", "Sulphur"), B,
              "Arsenicum album has burning pains that are better from heat, anxiety and restlessness out of proportion "
              "to the weakness, thirst for frequent small sips and aggravation from midnight to 2 a.m.",
              "Boericke, Pocket Manual of Materia Medica, Arsenicum"),
            q("q8", "Repertory",
              "Which repertory is built on the doctrine of the complete symptom and of generalisation, and grades its "
              "remedies in five typefaces?",
              opts("Kent's Repertory", "Synthesis Repertory", "Therapeutic Pocket Book", "Synoptic Key"), C,
              "The Therapeutic Pocket Book of 1846 generalises locations, sensations and modalities across the whole "
              "body and grades remedies in five typefaces, whereas Kent's repertory uses three grades.",
              "Boenninghausen, Therapeutic Pocket Book (1846)"),
        },
        QStringLiteral("homeopathy")});

    // Explanations name the answer in words and never by its letter, so options can be reordered
    // by changing the letter alone. Some also account for the wrong options: the one for u2
    // explains aphorisms 26 and 153, which are options C and D there. Replacing such an option
    // means rereading the explanation too.
    bank.push_back(MockExamPaper{
        QStringLiteral("UPSC / State PSC Homoeopathy Medical Officer Mock 1"),
        QStringLiteral("Clinical Therapeutics, Materia Medica & Organon Standards"),
        QStringLiteral("UPSC / State PSC MO"),
        20,
        {
            q("u1", "Homoeopathic Materia Medica",
              "A patient's pains are worse from the slightest motion and better from pressure and lying on the painful "
              "side, with dry lips and thirst for large drinks at long intervals. Which remedy?",
              opts("Rhus Toxicodendron", "Bryonia Alba", "Arnica Montana", "Belladonna"), B,
              "Bryonia is the classic remedy of aggravation from the least motion and relief from pressure and from "
              "lying on the painful side, with dry mucous membranes and thirst for large drinks at long intervals.",
              "Boericke, Pocket Manual of Materia Medica, Bryonia"),
            q("u2", "Organon of Medicine",
              "Which aphorism of the Organon describes the spirit-like vital force that animates the material body in "
              "health?",
              opts("Aphorism 9", "Aphorism 3", "Aphorism 26", "Aphorism 153"), A,
              "The ninth aphorism describes the spirit-like vital force that rules the organism in health and keeps its "
              "parts in harmony; the 26th states the law of similars and the 153rd the characteristic symptoms.",
              "Organon of Medicine, 6th edition, §9"),
            q("u3", "Practice of Medicine",
              "A 50-year-old man is newly found to have type 2 diabetes with a fasting plasma glucose of 160 mg/dL and an "
              "HbA1c of 7.8%. Which drug is the usual first-line oral therapy?",
              opts("Glibenclamide", "Insulin glargine", "Metformin", "Acarbose"), C,
              "Metformin is the first-line oral agent in type 2 diabetes: it lowers hepatic glucose output, causes "
              "neither weight gain nor hypoglycaemia on its own and is inexpensive.",
              "Davidson's Principles and Practice of Medicine, 24th ed."),
            q("u4", "Homoeopathic Pharmacy",
              "Globules are sold by number. What does the number 30 on a pack of globules stand for?",
              opts("Each globule is 30 mm across", "Ten globules in a row measure 30 mm", "Thirty globules weigh one gram",
                   "Thirty globules fill one drachm"),
              B,
              "Globule sizes are numbered by the length in millimetres of ten globules laid side by side, so ten No. 30 "
              "globules measure 30 mm and each one is about 3 mm across.",
              "Mandal & Mandal, Textbook of Homoeopathic Pharmacy, Vehicles"),
            q("u5", "Repertory",
              "How many grades of remedies does Kent's repertory use, and how is the highest grade printed?",
              opts("Two; in italics", "Three; in bold type", "Four; underlined", "Five; in spaced capitals"), B,
              "Kent's repertory grades remedies in three ranks: bold type for the highest (three marks), italics for the "
              "second (two) and plain roman type for the third (one).",
              "Kent, Repertory of the Homoeopathic Materia Medica"),
        },
        QStringLiteral("homeopathy")});

    // The three questions here have 15 minutes, against 20 for the other papers. The limit is
    // written by hand for each paper and is not worked out from the number of questions, so adding
    // or removing a question leaves it unchanged.
    bank.push_back(MockExamPaper{
        QStringLiteral("Materia Medica Keynotes & Modalities Speed Test"),
        QStringLiteral("Rapid Identification of High-Scoring Polychrests & Rare Remedies"),
        QStringLiteral("BHMS Syllabus & Competitive Viva"),
        15,
        {
            q("m1", "Homoeopathic Materia Medica",
              "Complaints that travel from right to left, are worse from 4 to 8 p.m., with much flatulence and a desire "
              "for warm drinks, point to which remedy?",
              opts("Lachesis Muta", "Sulphur", "Lycopodium Clavatum", "Calcarea Carbonica"), C,
              "Lycopodium's complaints go from the right side to the left and are worse from 4 to 8 p.m.; it has much "
              "flatulence with early satiety and a desire for warm food and drinks.",
              "Boericke, Pocket Manual of Materia Medica, Lycopodium"),
            q("m2", "Homoeopathic Materia Medica",
              "Which remedy has left-sided complaints that are worse after sleep, with intolerance of anything tight "
              "around the neck?",
              opts("Lycopodium Clavatum", "Lachesis Muta", "Apis Mellifica", "Naja Tripudians"), B,
              "Lachesis is pre-eminently left-sided or moves from left to right; its complaints are worse after sleep and "
              "it cannot bear anything tight, above all about the neck and the waist.",
              "Boericke, Pocket Manual of Materia Medica, Lachesis"),
            q("m3", "Homoeopathic Materia Medica",
              "Which nosode has the keynotes of sleeping in the knee-chest position, amelioration at the seashore and "
              "aggravation from daylight to sunset?",
              opts("Medorrhinum", "Psorinum", "Syphilinum", "Tuberculinum"), A,
              "Medorrhinum, the nosode of the sycotic miasm, has sleep on the abdomen or in the knee-chest position, "
              "relief at the seashore and aggravation from sunrise to sunset.",
              "Allen, Keynotes and Characteristics, Medorrhinum"),
        },
        QStringLiteral("homeopathy")});

    // The first ayurveda paper, and so the one that heads the catalogue of an ayurveda student.
    // Its last question asks which preparation does NOT belong to the five, so the marked option
    // is the odd one out: D is 3, and options[3] is "Asava". The other three options must stay
    // genuine members of the five, or the question would have two right answers.
    bank.push_back(MockExamPaper{
        QStringLiteral("AIAPGET 2025 All-India Ayurveda (BAMS) PG Mock 1"),
        QStringLiteral("Charaka & Sushruta Samhita, Dravyaguna & Kayachikitsa High-Yield Pattern"),
        QStringLiteral("AIAPGET (Ayurveda)"),
        20,
        {
            q("ayu_q1", "Charaka Samhita",
              "Into how many sthanas (sections) is the Charaka Samhita divided, holding 120 chapters in all?",
              opts("Six sthanas", "Eight sthanas", "Ten sthanas", "Twelve sthanas"), B,
              "The Charaka Samhita is arranged in eight sthanas: Sutra, Nidana, Vimana, Sharira, Indriya, Chikitsa, "
              "Kalpa and Siddhi, holding 120 chapters in all.",
              "Charaka Samhita, Sutra Sthana 30"),
            q("ayu_q2", "Dravyaguna Vijnana",
              "Dravyaguna explains a drug's action through Rasa, Guna, Virya, Prabhava and one more property. Which is "
              "the missing property?",
              opts("Dosha", "Dhatu", "Vipaka", "Mala"), C,
              "A drug acts through five properties: Rasa (taste), Guna (qualities), Virya (potency), Vipaka "
              "(post-digestive effect) and Prabhava (specific action).",
              "Sharma P.V., Dravyaguna Vijnana, Vol. I"),
            q("ayu_q3", "Kayachikitsa",
              "Amavata, in which Ama lodges with vitiated Vata in the joints causing painful swelling, stiffness and "
              "fever, is best compared with which disease?",
              opts("Osteoarthritis", "Rheumatoid arthritis", "Gout", "Ankylosing spondylitis"), B,
              "Amavata presents with painful swelling of many joints, stiffness, fever, heaviness and loss of appetite, "
              "and is correlated with rheumatoid arthritis in modern medicine.",
              "Madhava Nidana, Amavata Nidana"),
            q("ayu_q4", "Bhaishajya Kalpana",
              "Which of the following is NOT one of the Panchavidha Kashaya Kalpana, the five basic preparations of "
              "Bhaishajya Kalpana?",
              opts("Kalka", "Hima", "Phanta", "Asava"), D,
              "The five basic preparations are Swarasa (expressed juice), Kalka (paste), Kwatha (decoction), Hima (cold "
              "infusion) and Phanta (hot infusion); Asava is a fermented preparation.",
              "Sharangadhara Samhita, Madhyama Khanda 1"),
        },
        QStringLiteral("ayurveda")});

    // Its place after the other ayurveda paper decides its rank, since catalogueFor keeps the
    // bank's order within a stream. In amo_q1 the wrong option "Shodhana" is the step that
    // precedes the right one, "Marana", and the explanation tells the two apart; the question says
    // "purified metals" so that only the later step fits.
    bank.push_back(MockExamPaper{
        QStringLiteral("UPSC Ayurvedic Medical Officer (AMO) Mock 1"),
        QStringLiteral("Rasashastra, Shalya Tantra, Roganidana & State Medical Officer"),
        QStringLiteral("UPSC AMO / State MO"),
        20,
        {
            q("amo_q1", "Rasashastra",
              "What is the Rasashastra process called by which purified metals are turned into a fine ash (bhasma) by "
              "repeated incineration?",
              opts("Marana", "Shodhana", "Jarana", "Murchhana"), A,
              "Marana is the repeated incineration of purified metals and minerals in puta until they become a fine, "
              "lustreless bhasma; Shodhana is the purification that precedes it.",
              "Rasa Tarangini, Taranga 2"),
            q("amo_q2", "Shalya Tantra",
              "Kshara Sutra therapy, a para-surgical procedure of Shalya Tantra, is most widely used for which "
              "condition?",
              opts("Varicose veins", "Inguinal hernia", "Fistula-in-ano (Bhagandara)", "Cataract"), C,
              "Kshara Sutra, a thread coated with alkaline drugs, is tied through the fistulous tract, which it cuts and "
              "heals gradually; it is the standard ayurvedic treatment of Bhagandara.",
              "Sushruta Samhita, Chikitsa Sthana 17"),
        },
        QStringLiteral("ayurveda")});

    // The first of the two allopathy papers. In mbbs_q4 the question asks for the drug that
    // prevents further seizures, not for the one that lowers the pressure. That wording is what
    // rules out "Labetalol", option D, and leaves "Magnesium sulphate" at index 0 as the single
    // best answer.
    bank.push_back(MockExamPaper{
        QStringLiteral("NEET-PG / INI-CET All-India Clinical Mock 1"),
        QStringLiteral("Internal Medicine, Surgery, OBG, Pediatrics & Pharmacology"),
        QStringLiteral("NEET-PG / INI-CET"),
        20,
        {
            q("mbbs_q1", "Internal Medicine",
              "A 58-year-old smoker has crushing chest pain for 40 minutes with ST elevation in leads II, III and aVF. "
              "Which coronary artery is most likely occluded?",
              opts("Left anterior descending artery", "Right coronary artery", "Left circumflex artery",
                   "Left main coronary artery"),
              B,
              "ST elevation in the inferior leads II, III and aVF marks an inferior wall infarction, which in most "
              "patients follows occlusion of the right coronary artery.",
              "Harrison's Principles of Internal Medicine, 21st ed."),
            q("mbbs_q2", "General Surgery",
              "A 22-year-old has periumbilical pain that shifted to the right iliac fossa, tenderness at McBurney's "
              "point, fever and leukocytosis. What is the most likely diagnosis?",
              opts("Acute cholecystitis", "Ureteric colic", "Acute appendicitis", "Meckel's diverticulitis"), C,
              "Pain that starts around the umbilicus and moves to the right iliac fossa, tenderness at McBurney's point, "
              "fever and leukocytosis are the classical picture of acute appendicitis.",
              "Bailey & Love's Short Practice of Surgery, 28th ed."),
            q("mbbs_q3", "Pharmacology",
              "Which drug is the specific antidote given for paracetamol (acetaminophen) poisoning?",
              opts("Naloxone", "N-acetylcysteine", "Flumazenil", "Atropine"), B,
              "N-acetylcysteine replenishes hepatic glutathione, which detoxifies the reactive metabolite NAPQI; given "
              "within 8 to 10 hours of the overdose it prevents liver injury.",
              "Tripathi, Essentials of Medical Pharmacology, 8th ed."),
            q("mbbs_q4", "Obstetrics & Gynecology",
              "A primigravida at 34 weeks has a blood pressure of 160/110 mmHg, proteinuria and a generalised seizure. "
              "Which drug is the drug of choice to prevent further seizures?",
              opts("Magnesium sulphate", "Phenytoin", "Diazepam", "Labetalol"), A,
              "Magnesium sulphate is the anticonvulsant of choice in eclampsia and prevents recurrent fits better than "
              "phenytoin or diazepam; labetalol lowers the pressure but does not prevent fits.",
              "Dutta, Textbook of Obstetrics, 9th ed., Eclampsia"),
        },
        QStringLiteral("allopathy")});

    // The wording of the options carries the answer here. In cms_q2 "Pralidoxime alone" is wrong
    // because of the word "alone", as the explanation allows an oxime in addition to atropine. In
    // cms_q1 the age of 9 to 12 months stands both in option C and in the explanation, so a change
    // in the national schedule has to be made in both.
    bank.push_back(MockExamPaper{
        QStringLiteral("UPSC Combined Medical Services (CMS) Exam Mock 1"),
        QStringLiteral("Preventive Medicine (PSM), Pediatrics, Emergency Medicine"),
        QStringLiteral("UPSC CMS"),
        20,
        {
            q("cms_q1", "Preventive & Social Medicine (PSM)",
              "Under India's Universal Immunization Programme, at what age is the first dose of the measles-rubella "
              "vaccine given?",
              opts("At birth", "At 6 weeks", "At 9 to 12 months", "At 5 years"), C,
              "The national schedule gives the first dose of the measles-rubella vaccine at 9 to 12 months, with the "
              "first dose of vitamin A, and the second dose at 16 to 24 months.",
              "Park's Textbook of Preventive and Social Medicine"),
            q("cms_q2", "Emergency Medicine / Toxicology",
              "A farmer has pinpoint pupils, salivation, bronchorrhoea, bradycardia and muscle fasciculations after "
              "spraying pesticide. Which drug is given first?",
              opts("Pralidoxime alone", "Atropine", "Physostigmine", "Adrenaline"), B,
              "These are signs of organophosphate poisoning: atropine, repeated until the chest is clear and the "
              "secretions dry up, is the first and life-saving drug, and an oxime may be added.",
              "Reddy, Essentials of Forensic Medicine and Toxicology"),
        },
        QStringLiteral("allopathy")});

    // From here on the bank is complete. The local vector is moved or built in place for the
    // caller, so returning it does not copy the questions.
    return bank;
}

}  // namespace

namespace StudentQuestionBank {

// Returns a reference to the one shared bank. Callers may keep the reference, or pointers to its
// papers, for the whole run, because the vector is const and is never rebuilt.
const std::vector<MockExamPaper>& mockPapers() {
    // A static inside a function is built when the first call reaches this line, not at program
    // start, and C++ lets only one thread build it while others wait. The const also rules out a
    // later push_back, which could move the papers and break the pointers that catalogueFor has
    // given out.
    static const std::vector<MockExamPaper> kBank = buildBank();
    return kBank;
}

// Splits the bank in one pass and then joins the two groups, which keeps the bank's order inside
// each. For "ayurveda" the papers at positions 3 and 4 come first, followed by 0, 1, 2, 5 and 6.
// An empty or unknown stream matches nothing, so the result is the whole bank in its own order; no
// paper is ever left out. The comparison is case-sensitive, so the caller must pass the stream in
// lower case.
std::vector<const MockExamPaper*> catalogueFor(const QString& stream) {
    std::vector<const MockExamPaper*> first;
    std::vector<const MockExamPaper*> rest;
    // The loop variable has to be a reference: its address goes into the result, and the address
    // of a copy would be invalid after the loop step. The pointers belong to the bank, so callers
    // must not delete them.
    for (const MockExamPaper& paper : mockPapers()) {
        (paper.stream == stream ? first : rest).push_back(&paper);
    }
    // Appends the other streams' papers behind the matching ones. Only pointers are copied, and if
    // no paper matched, this fills the empty first list with the whole bank.
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

}  // namespace StudentQuestionBank
