/*
 * Holds the built-in study material for three quiz games and chooses which entries a game uses on
 * a given day. The helpers at the top turn string literals into filled structs, and three builder
 * functions list the entries as fixed tables. The public accessors build a table on its first use
 * and then hand out the same read-only vector. Selection works on positions, not copies:
 * `riddlePool` filters riddles by stream, and `dailyWindow` turns a table size and a date into a
 * run of indices. Because entries are addressed by position, the order and length of a table
 * decide what a player sees on which day.
 */
#include "features/student/data/academic_game_repo.h"

#include <algorithm>

namespace {

// Decodes a UTF-8 literal into a QString that owns its own text. The helpers below take `const
// char*` parameters, where QStringLiteral can't be used because it needs the literal itself, so
// the conversion happens at run time. That cost is paid when a table is built, not on later reads.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Taking exactly four parameters makes the compiler count the entries: dropping an option, or the
// comma between two of them, leaves three arguments and fails to build. A list of another length
// has to be written as a braced list of `u(...)` calls, as one of the rubric hunts does for its
// three remedies.
QStringList four(const char* a, const char* b, const char* c, const char* d) {
    return {u(a), u(b), u(c), u(d)};
}

// Builds one keynote card from five texts. All five have the same type, so the compiler can't
// notice two that are swapped. The order to keep is remedy, keynotes, what makes it worse, what
// makes it better, family; exchanging the third and fourth would put the wrong label in front of
// both.
KeynoteCard card(const char* remedy, const char* keynotes, const char* aggravation, const char* amelioration,
                 const char* family) {
    // The two modality texts are merged into one field on two lines. For Phosphorus it becomes
    // "Aggravation: Lying on left side, ..." followed by a line break and "Amelioration: Cold food
    // and drinks, ...". The labels are added here, so table entries must not carry them. The
    // struct is filled by position, so this order has to match the order in which KeynoteCard
    // declares its fields.
    return KeynoteCard{u(remedy), u(keynotes),
                       QStringLiteral("Aggravation: ") + u(aggravation) + QStringLiteral("\nAmelioration: ") + u(amelioration),
                       u(family)};
}

// Lists the 24 keynote cards. `keynoteCards` calls this once and keeps the result; calling it
// directly would decode all the texts again and produce a separate copy. A card's position is its
// identity for index-based selection, so new cards placed in the middle move those after them.
std::vector<KeynoteCard> buildCards() {
    // Long texts are split into adjacent literals, which the compiler joins with nothing in
    // between. A piece that continues a sentence on the next line therefore ends with a space;
    // without it two words would run together on the card. A comma lost between two arguments
    // joins them too, but then only four arguments remain and the build fails.
    return {
        card("Aconitum Napellus",
             "Acute, sudden violent invasion after dry cold wind exposure. Agonizing fear of death, predicts the hour. "
             "Intense thirst for large quantities of cold water. Burning skin with anxiety.",
             "Midnight, dry cold winds, warm room.", "Open air, rest.", "Ranunculaceae (Monkshood)"),
        card("Bryonia Alba",
             "Complaints develop slowly with dryness of all mucous membranes. Stitching pains worse from the slightest "
             "motion. Great thirst for large quantities at long intervals. Irritable, wants to be left alone.",
             "Least motion, warmth, morning, exertion.", "Rest, pressure, lying on painful side, cool air.",
             "Cucurbitaceae (Wild Hops)"),
        card("Rhus Toxicodendron",
             "Restlessness with stiffness and pain on first motion. Better from continued motion and limbering up. "
             "Triangular red tip of the tongue. Complaints from getting wet or overlifting.",
             "Rest, first motion, cold damp weather, night.", "Continued motion, warmth, rubbing, change of position.",
             "Anacardiaceae (Poison Ivy)"),
        card("Silicea Terra",
             "Lack of vital heat and of grit, chilly and yielding. Slow suppuration; expels splinters and foreign "
             "bodies. Offensive sweat of the feet and head. Shy, yet obstinate in small things.",
             "Cold, draughts, new moon, uncovering, suppressed foot sweat.", "Warmth, wrapping up the head, summer.",
             "Mineral (Pure Flint)"),
        card("Lycopodium Clavatum",
             "Complaints go from right to left. Worse from 4 to 8 PM. Bloating and flatulence after a few mouthfuls. "
             "Lack of self-confidence with a domineering manner at home. Craves sweets and warm drinks.",
             "4 to 8 PM, right side, heat, tight clothing.", "Motion, warm food and drinks, uncovering.",
             "Lycopodiaceae (Club Moss)"),
        card("Phosphorus",
             "Tall, slender, sympathetic and open, with many fears. Craves cold water and ices, vomited once warm in "
             "the stomach. Bleeding of bright red blood from small wounds. Burning pains.",
             "Lying on left side, thunderstorms, twilight, warm food.", "Cold food and drinks, sleep, rubbing, company.",
             "Mineral (Phosphorus)"),
        card("Sepia Officinalis",
             "Indifference to loved ones and to work. Bearing-down sensation as if the pelvic organs would escape. "
             "Yellow saddle across the nose. Better from vigorous exercise such as dancing.",
             "Before menses, cold air, morning and evening, consolation.", "Vigorous exercise, warmth of bed, pressure.",
             "Mollusca (Cuttlefish Inky Juice)"),
        card("Lachesis Muta",
             "Left-sided complaints, or going from left to right. Cannot bear anything tight about the neck. Worse "
             "after sleep; sleeps into an aggravation. Loquacious and jealous. Purplish discolouration.",
             "After sleep, left side, heat, tight clothing.", "Onset of discharges, open air, cold drinks.",
             "Ophidia (Bushmaster Viper Venom)"),
        card("Sulphur",
             "Burning everywhere, with hot soles put out of the bed at night. Hungry and faint at 11 AM. Dirty, itchy "
             "skin made worse by washing. Philosophical, untidy and self-satisfied.",
             "Bathing, warmth of bed, standing, 11 AM, alcohol.", "Dry warm weather, lying on right side, open air.",
             "Mineral (Brimstone)"),
        card("Calcarea Carbonica",
             "Fair, fat, flabby and chilly, slow in every development. Head sweats profusely during sleep, wetting the "
             "pillow. Craves eggs and indigestible things. Fears disease and the dark.",
             "Cold damp air, exertion, ascending, milk, full moon.", "Dry weather, lying on painful side.",
             "Mollusca (Middle Layer of Oyster Shell)"),
        card("Thuja Occidentalis",
             "The chief remedy of the sycotic miasm. Warts and fleshy growths; sweat on uncovered parts only. Fixed "
             "idea that the body is brittle or made of glass. Complaints after vaccination.",
             "Night, cold damp air, 3 AM and 3 PM, after vaccination.", "Left side, drawing up a limb, sneezing.",
             "Coniferae (Arbor Vitae)"),
        card("Arsenicum Album",
             "Great anxiety and restlessness with prostration out of proportion. Burning pains relieved by heat. "
             "Thirst for small sips at short intervals. Fastidious; fears death when left alone.",
             "After midnight, cold, cold food and drinks, exertion.", "Heat, warm drinks, head raised, company.",
             "Mineral (White Arsenic)"),
        card("Nux Vomica",
             "Oversensitive, irritable and zealous; ill effects of sedentary, stimulating living. Ineffectual urging "
             "to stool. Chilly, cannot uncover. Wakes at 3 AM and falls asleep again toward morning.",
             "Morning, after eating, stimulants, cold air.", "Short sleep, evening, strong pressure, warmth.",
             "Loganiaceae (Poison Nut)"),
        card("Pulsatilla Nigricans",
             "Mild, weepy and yielding; craves consolation. Thirstless even with a dry mouth. Changeable, wandering "
             "symptoms. Bland, thick, yellow-green discharges. Averse to fat and rich food.",
             "Warm room, rich fat food, evening, lying on left side.", "Open air, gentle motion, cold applications.",
             "Ranunculaceae (Wind Flower)"),
        card("Natrum Muriaticum",
             "Ill effects of long-held silent grief. Reserved, dislikes consolation and weeps alone. Great craving "
             "for salt. Headache as if a thousand little hammers were knocking. Herpes on the lips.",
             "Sun, heat, 10 AM, consolation, seashore.", "Open air, cold bathing, skipping meals, lying on right side.",
             "Mineral (Common Table Salt)"),
        card("Belladonna",
             "Sudden, violent onset with heat, redness and throbbing. Dilated pupils, hot red face with cold hands "
             "and feet. Delirium with a wish to escape. Absence of thirst with the fever.",
             "Touch, jar, noise, light, draught, afternoon, lying down.", "Rest, sitting erect, warm room.",
             "Solanaceae (Deadly Nightshade)"),
        card("Hepar Sulphuris Calcareum",
             "Extreme sensitivity to cold air, touch and pain. Splinter-like pains in the throat. Suppuration smells "
             "like old cheese. Irritable, hasty and impulsive. Sweats easily, day and night.",
             "Cold dry air, draughts, touch, lying on painful side.", "Warmth, wrapping the head, damp weather.",
             "Chemical Compound (Calcarea + Sulphur)"),
        card("Drosera Rotundifolia",
             "Violent paroxysms of barking cough following one another rapidly. Cough worse as soon as the head "
             "touches the pillow. Holds the chest while coughing. Retching and vomiting with the cough.",
             "After midnight, lying down, warmth, drinking, laughing.", "Open air, pressure, sitting up.",
             "Droseraceae (Round-Leaved Sundew)"),
        card("Eupatorium Perfoliatum",
             "Aching in the bones as if broken, in fevers and influenza. Chill at 7 to 9 AM preceded by thirst. "
             "Vomiting of bile at the close of the chill. Soreness of the eyeballs.",
             "Periodically, 7 to 9 AM, cold air, motion, smell of food.", "Conversation, lying on the face, sweating.",
             "Compositae (Thoroughwort / Boneset)"),
        card("Gelsemium Sempervirens",
             "Dullness, dizziness, drowsiness and trembling. Anticipatory anxiety before an ordeal, with diarrhoea. "
             "Heavy, drooping eyelids. Fever without thirst. Complaints come on slowly.",
             "Damp weather, fog, bad news, anticipation, 10 AM.", "Profuse urination, bending forward, open air.",
             "Loganiaceae (Yellow Jasmine)"),
        card("Ipecacuanha",
             "Persistent nausea not relieved by vomiting. Tongue clean in spite of the gastric trouble. Bright red "
             "haemorrhages. Rattling cough with suffocation but without expectoration.",
             "Periodically, moist warm wind, lying down, overeating.", "Open air, rest, pressure, closing the eyes.",
             "Rubiaceae (Ipecac Root)"),
        card("Chamomilla",
             "Extreme irritability and oversensitivity to pain. The child wants to be carried, asks for things and "
             "throws them away. One cheek red and hot, the other pale. Troubles of teething.",
             "Anger, heat, night, coffee, dentition, wind.", "Being carried, warm wet weather, fasting.",
             "Compositae (German Chamomile)"),
        card("Colocynthis",
             "Violent cutting, cramping colic that forces the patient to bend double. Pain better from hard pressure. "
             "Complaints from anger and indignation. Sciatica with drawing, shortened limb.",
             "Anger, indignation, eating, drinking, night.", "Bending double, hard pressure, warmth.",
             "Cucurbitaceae (Bitter Cucumber)"),
        card("Chelidonium Majus",
             "Prominent liver remedy for right-sided complaints. Fixed pain under the inner angle of the right "
             "scapula. Yellow skin and a yellow coated tongue. Craves very hot drinks and milk.",
             "Motion, touch, change of weather, 4 AM and 4 PM.", "After dinner, hot food and drinks, pressure.",
             "Papaveraceae (Greater Celandine)"),
    };
}

// Builds one rubric hunt. The right answer is given as text, not as an index, so `options` can be
// reordered freely, but `correct` must be spelled exactly like one of them. Nothing checks this
// when the table is built. Both `symptom`, `correct` and `path` are plain strings, while the two
// lists share a type: options come before the path and remedies after it.
RubricHuntChallenge hunt(const char* symptom, const char* correct, QStringList options, const char* path,
                         QStringList remedies) {
    // The lists arrive by value and are moved into the struct, so the temporaries made by `four`
    // hand over their contents instead of being copied. After this line both parameters are spent.
    return RubricHuntChallenge{u(symptom), u(correct), std::move(options), u(path), std::move(remedies)};
}

// Lists the 23 rubric hunts. In each of them the answer is one of the four options, and the path
// starts with the answer's text. The first part of the path may be longer than the answer, though:
// "URINARY" goes with "URINARY ORGANS - BLADDER - ..." and "GENITALIA" with "GENITALIA FEMALE -
// ...". Code that compares the two needs a prefix match, not equality on the first segment.
std::vector<RubricHuntChallenge> buildHunts() {
    // The answer has no fixed place among the options: STOMACH is second in the hunt about pain
    // relieved by hot water, EXTREMITIES is third in the one about burning soles, and most others
    // have it first. The number of remedies varies as well: the stomach pain hunt has three where
    // the others have four, so readers should go by the list's own size.
    return {
        hunt("Delusion, that he is divided into two parts or double", "MIND", four("MIND", "HEAD", "GENERALITIES", "VERTIGO"),
             "MIND - DELUSIONS - divided - two, into", four("Baptisia", "Thuja", "Cannabis Indica", "Petroleum")),
        hunt("Stomach pain relieved by drinking boiling hot water or eating", "STOMACH",
             four("ABDOMEN", "STOMACH", "CHEST", "GENERALITIES"), "STOMACH - PAIN - warm drinks amel.",
             {u("Chelidonium"), u("Arsenicum Album"), u("Nux Vomica")}),
        hunt("Intense burning in palms and soles, uncovers them in bed at night", "EXTREMITIES",
             four("GENERALITIES", "SKIN", "EXTREMITIES", "FEVER"), "EXTREMITIES - HEAT - Foot - soles of - night - in bed",
             four("Sulphur", "Chamomilla", "Medorrhinum", "Sanicula")),
        hunt("Vertigo, when looking upward at high objects or open sky", "VERTIGO",
             four("VERTIGO", "HEAD", "MIND", "GENERALITIES"), "VERTIGO - LOOKING - upward",
             four("Calcarea Carb", "Pulsatilla", "Silicea", "Sulphur")),
        hunt("Headache begins in occiput, spreads upward and settles over right eye", "HEAD",
             four("HEAD", "EYE", "VERTIGO", "GENERALITIES"), "HEAD - PAIN - extending to - forehead - above eyes - right",
             four("Sanguinaria", "Silicea", "Chelidonium", "Belladonna")),
        hunt("Photophobia, daylight causes intense pain, relieved by bathing in warm water", "EYE",
             four("EYE", "VISION", "HEAD", "GENERALITIES"), "EYE - PHOTOPHOBIA - daylight",
             four("Hepar Sulph", "Graphites", "Arsenicum", "Sulphur")),
        hunt("Discharge from ear, thick, bland, yellowish-green without excoriation", "EAR",
             four("EAR", "HEARING", "NOSE", "SKIN"), "EAR - DISCHARGES - thick - yellow",
             four("Pulsatilla", "Hydrastis", "Kali Bichromicum", "Silicea")),
        hunt("Coryza with acrid watery discharge excoriating upper lip, with bland tears", "NOSE",
             four("NOSE", "EYE", "FACE", "RESPIRATION"), "NOSE - CORYZA - discharge - acrid",
             four("Allium Cepa", "Arsenicum Album", "Arum Triphyllum", "Mercurius")),
        hunt("Yellow saddle across the bridge of the nose and upper cheeks", "FACE",
             four("FACE", "NOSE", "SKIN", "GENERALITIES"), "FACE - DISCOLORATION - yellow - saddle across nose",
             four("Sepia", "Sulphur", "Conium", "Lachesis")),
        hunt("Tongue completely clean with constant unremitting nausea and vomiting", "MOUTH",
             four("MOUTH", "STOMACH", "THROAT", "GENERALITIES"), "MOUTH - DISCOLORATION - Tongue - clean",
             four("Ipecacuanha", "Cina", "Ignatia", "Digitalis")),
        hunt("Sensation as if a fish bone or sharp splinter is sticking in tonsil", "THROAT",
             four("THROAT", "MOUTH", "STOMACH", "GENERALITIES"), "THROAT - PAIN - stitching - splinter, as from a",
             four("Hepar Sulph", "Nitric Acid", "Argentum Nitricum", "Alumina")),
        hunt("Thirst for large quantities of cold water at long intervals", "STOMACH",
             four("STOMACH", "MOUTH", "GENERALITIES", "THROAT"), "STOMACH - THIRST - large quantities, for - long intervals, at",
             four("Bryonia Alba", "Sulphur", "Arsenicum", "Phosphorus")),
        hunt("Distension of abdomen with gas immediately after eating, worse 4 PM to 8 PM", "ABDOMEN",
             four("ABDOMEN", "STOMACH", "RECTUM", "GENERALITIES"), "ABDOMEN - DISTENSION - eating, after",
             four("Lycopodium", "Carbo Veg", "China", "Nux Vomica")),
        hunt("Ineffectual urging to stool, frequent desire passing only small hard balls", "RECTUM",
             four("RECTUM", "STOOL", "ABDOMEN", "GENERALITIES"), "RECTUM - INEFFECTUAL urging",
             four("Nux Vomica", "Plumbum", "Ignatia", "Opium")),
        hunt("Involuntary urination when coughing, sneezing, or walking", "URINARY",
             four("URINARY", "BLADDER", "COUGH", "GENERALITIES"),
             "URINARY ORGANS - BLADDER - URINATION - involuntary - cough, during",
             four("Causticum", "Pulsatilla", "Natrum Mur", "Squilla")),
        hunt("Bearing down in pelvis as if internal organs would protrude through vulva", "GENITALIA",
             four("GENITALIA", "ABDOMEN", "RECTUM", "GENERALITIES"), "GENITALIA FEMALE - PROLAPSUS - Uterus - bearing down, with",
             four("Sepia", "Lilium Tigrinum", "Murex", "Belladonna")),
        hunt("Dry spasmodic barking cough, worse immediately upon head touching pillow", "COUGH",
             four("COUGH", "RESPIRATION", "LARYNX", "CHEST"), "COUGH - HEAD - touching pillow, on",
             four("Drosera", "Rumex", "Hyoscyamus", "Spongia")),
        hunt("Stitching pain in chest wall, aggravated by the slightest breath or movement", "CHEST",
             four("CHEST", "RESPIRATION", "COUGH", "BACK"), "CHEST - PAIN - stitching - motion, on",
             four("Bryonia Alba", "Kali Carb", "Ranunculus Bulbosus", "Squilla")),
        hunt("Restlessness of lower limbs in bed at night, must keep moving legs", "EXTREMITIES",
             four("EXTREMITIES", "SLEEP", "GENERALITIES", "MIND"), "EXTREMITIES - RESTLESSNESS - Leg - night - in bed",
             four("Zincum Met", "Rhus Tox", "Medorrhinum", "Causticum")),
        hunt("Sleep position on abdomen with knees drawn up under chest", "SLEEP",
             four("SLEEP", "EXTREMITIES", "GENERALITIES", "MIND"), "SLEEP - POSITION - abdomen, on - knees drawn up",
             four("Medorrhinum", "Cina", "Psorinum", "Podophyllum")),
        hunt("Fever accompanied by intense deep bone pain as if bones were broken", "FEVER",
             four("FEVER", "CHILL", "EXTREMITIES", "GENERALITIES"), "FEVER - HEAT - bones - ache, as if broken",
             four("Eupatorium Perfoliatum", "Gelsemium", "Pyrogenium", "Bryonia")),
        hunt("Eczema in folds of joints, oozing a thick, viscous, transparent honey-like fluid", "SKIN",
             four("SKIN", "GENERALITIES", "EXTREMITIES", "HEAD"), "SKIN - ERUPTIONS - eczema - discharging - honey, like",
             four("Graphites", "Petroleum", "Mezereum", "Calcarea Carb")),
        hunt("General aggravation after sleep, waking up feeling worse than before sleeping", "GENERALITIES",
             four("GENERALITIES", "SLEEP", "MIND", "HEAD"), "GENERALITIES - SLEEP - after - agg.",
             four("Lachesis", "Sulphur", "Natrum Mur", "Opium")),
    };
}

// Builds one riddle. `correct` is a zero-based index into `options`, so reordering the options
// means changing it as well, and it must stay below the number of options; neither is checked
// here. `prompt` is optional and comes last because of its default. That default has a price: if
// the comma between the explanation and the prompt is lost, the two literals merge, the call still
// compiles, and the question ends up at the tail of the explanation.
RemedyRiddle riddle(const char* title, const char* stream, const char* vignette, QStringList clues, QStringList options,
                    int correct, const char* explanation, const char* prompt = nullptr) {
    // The parameters are not in the order of the struct: `stream` is the second argument, next to
    // the title, but the second to last field. Initialisation is by position, so a field added to
    // or moved in RemedyRiddle has to be matched here. A riddle without its own prompt gets an
    // empty QString, which a reader can test for; the general wording comes from
    // `defaultRiddlePrompt` and is not filled in at this point.
    return RemedyRiddle{u(title), u(vignette), std::move(clues), std::move(options), correct, u(explanation),
                        u(stream), prompt ? u(prompt) : QString()};
}

// Lists the 22 riddles of three streams. Positions 3 and 4 are "ayurveda", 5 and 6 are
// "allopathy", and the remaining 18 are "homeopathy". The streams need not lie together, since
// `riddlePool` collects them by value. The four riddles outside homeopathy bring their own prompt;
// the homeopathy ones leave it empty.
std::vector<RemedyRiddle> buildRiddles() {
    // One shared constant keeps the stream name identical in the 18 entries that use it.
    // `riddlePool` compares the names exactly, so an entry with a different spelling would drop
    // out of its stream's pool without any error.
    const char* hom = "homeopathy";
    // The index after the options picks the answer. In the first riddle it is 1, which is
    // "Pulsatilla Nigricans", the second option; in "The 4 PM Gastric Crisis" it is 2, "Lycopodium
    // Clavatum". From the fourth riddle on it is 0, so the stored order puts the answer first
    // there. A screen that shows the options as stored would show that pattern, and one that
    // shuffles them has to carry the index along.
    return {
        riddle("The Solitary Weeper", hom,
               "A 19-year-old girl with late, scanty menses weeps while telling her symptoms and brightens at once when "
               "comforted. She is chilly yet cannot bear a warm, stuffy room, feels better walking slowly in the open "
               "air and is not thirsty at all.",
               four("Weeps easily, better from consolation", "Thirstless even with a dry mouth",
                    "Worse in a warm, closed room", "Changeable, wandering symptoms"),
               four("Natrum Muriaticum", "Pulsatilla Nigricans", "Sepia Officinalis", "Ignatia Amara"), 1,
               "Pulsatilla suits mild, yielding, tearful patients who crave consolation, are thirstless and feel better "
               "in the open air; its symptoms shift and change."),
        riddle("The Silent Grief & Salt Craver", hom,
               "A 32-year-old teacher has had a throbbing headache every morning since a broken engagement two years "
               "ago. She never cries in front of others, dislikes being consoled, craves very salty food and gets cold "
               "sores on her lips.",
               four("Long-held grief borne in silence", "Consolation makes her worse", "Marked craving for salt",
                    "Hammering headache from sunrise to sunset"),
               four("Natrum Muriaticum", "Ignatia Amara", "Phosphoric Acid", "Pulsatilla Nigricans"), 0,
               "Natrum muriaticum suits the reserved patient who broods over an old grief in silence, rejects "
               "consolation, craves salt and has headaches that follow the sun."),
        riddle("The 4 PM Gastric Crisis", hom,
               "A 45-year-old accountant feels full after a few mouthfuls and his abdomen swells with gas every "
               "afternoon. His complaints are worst from 4 to 8 PM, he craves sweets and warm drinks, and though timid "
               "in public he is bossy at home.",
               four("Satiety after a few mouthfuls", "Aggravation from 4 to 8 PM", "Right-sided complaints going to the left",
                    "Craving for sweets and warm drinks"),
               four("Nux Vomica", "Carbo Vegetabilis", "Lycopodium Clavatum", "China Officinalis"), 2,
               "Lycopodium has bloating with early satiety, a 4 to 8 PM aggravation, right-to-left complaints and a want "
               "of self-confidence masked by a domineering manner."),
        riddle("The Amlapitta & Vibandha Healer", "ayurveda",
               "A 38-year-old office worker with irregular meals and late nights complains of sour belching, burning in "
               "the chest and throat after spicy food, and hard stools passed with difficulty every second day. Signs "
               "of aggravated Pitta dominate.",
               four("Amlodgara: sour, burning eructations", "Hrid-kantha daha: burning in chest and throat",
                    "Vibandha: hard, difficult stools", "Pitta aggravated by spicy food and late nights"),
               four("Avipattikar Churna", "Hingvashtak Churna", "Sitopaladi Churna", "Trikatu Churna"), 0,
               "Avipattikar Churna calms aggravated Pitta, relieves hyperacidity and burning, and its mild laxative "
               "action corrects the constipation that goes with Amlapitta.",
               "Which classical Ayurvedic formulation is indicated?"),
        riddle("The Sovereign Sandhigata Vata Yoga", "ayurveda",
               "A 62-year-old retired farmer has painful, swollen knees that crackle on movement and stiffen in cold "
               "weather. The pain is worse in the early morning and after long walks, and his skin is dry and he is "
               "constipated. Vata is clearly aggravated.",
               four("Sandhigata Vata: degenerative joint pain", "Crepitus (Atopa) on movement",
                    "Worse in cold weather and on exertion", "Dryness and constipation: Vata signs"),
               four("Yograj Guggulu", "Kaishore Guggulu", "Triphala Guggulu", "Gokshuradi Guggulu"), 0,
               "Yograj Guggulu is the classical Vata-pacifying Guggulu for Sandhigata Vata and other Vata disorders of "
               "the joints, easing pain and stiffness and nourishing the tissues.",
               "Which Rasayana Guggulu is the prescription of choice?"),
        riddle("The Acute Coronary Syndrome Emergency", "allopathy",
               "A 56-year-old diabetic smoker arrives with 45 minutes of crushing retrosternal pain radiating to the "
               "jaw, with sweating and nausea. His pulse is 52 per minute. The ECG shows ST elevation in leads II, III "
               "and aVF with reciprocal depression in aVL.",
               four("Crushing chest pain lasting over 30 minutes", "ST elevation in II, III and aVF",
                    "Reciprocal ST depression in aVL", "Bradycardia from right coronary involvement"),
               four("Acute Inferior Wall STEMI", "Acute Pericarditis", "Aortic Dissection", "Unstable Angina"), 0,
               "ST elevation in the inferior leads with reciprocal change in aVL and prolonged ischaemic pain define an "
               "inferior STEMI, usually from right coronary occlusion.",
               "What is the primary acute clinical diagnosis?"),
        riddle("The Shifting Abdominal Pain Dilemma", "allopathy",
               "A 20-year-old student has had a vague pain around the navel since last night that has now moved to the "
               "right lower abdomen. He has vomited twice, has a low fever and no appetite, and there is tenderness "
               "with guarding at McBurney's point.",
               four("Periumbilical pain migrating to the right iliac fossa", "Anorexia, nausea and vomiting",
                    "Tenderness at McBurney's point", "Low-grade fever with leukocytosis"),
               four("Acute Appendicitis", "Mesenteric Adenitis", "Ureteric Colic", "Acute Cholecystitis"), 0,
               "Pain moving from the umbilicus to the right iliac fossa with anorexia, fever and tenderness at "
               "McBurney's point is the classical sequence of acute appendicitis.",
               "What is the definitive surgical diagnosis?"),
        riddle("The Saw-Through-Pine-Wood Croup", hom,
               "A 4-year-old child wakes abruptly before midnight gasping with a harsh, loud, barking cough sounding "
               "like a saw driving through dry pine board. Larynx feels dry and plugged. Sips of hot milk bring "
               "transient relief.",
               four("Cough sounds like a dry saw through pine wood", "Aggravation before midnight (10 PM - 11 PM)",
                    "Great dryness of air passages; hollow barking suffocative", "Relieved by warm food and hot drinks"),
               four("Spongia Tosta", "Aconitum Napellus", "Hepar Sulph", "Drosera"), 0,
               "Spongia Tosta is the classic remedy for dry, barking, sawing croup cough occurring before midnight, "
               "relieved by eating or drinking warm liquids."),
        riddle("The Honey-Like Oozing Flexures", hom,
               "A 40-year-old stout, chilly woman has cracked eczema behind the ears and in the bends of the elbows that "
               "oozes a sticky, honey-like fluid. She is constipated with large knotty stools, is indecisive, and her "
               "menses are late and scanty.",
               four("Eruptions ooze a thick, sticky, honey-like fluid", "Cracks behind the ears and in the flexures",
                    "Chilly, stout and constipated", "Timid, hesitant and indecisive"),
               four("Graphites", "Petroleum", "Mezereum", "Sulphur"), 0,
               "Graphites is the leading remedy for eczema of the flexures and behind the ears with a sticky, honey-like "
               "discharge in chilly, stout, constipated patients."),
        riddle("The Cold-Water-Warmed Vomiter", hom,
               "A tall, slender 27-year-old with gastritis craves ice-cold water, which he vomits as soon as it becomes "
               "warm in the stomach. He has nosebleeds of bright red blood, fears thunderstorms and being alone, and "
               "feels better after a short sleep.",
               four("Craves ice-cold drinks and ices", "Vomits water once it warms in the stomach", "Bright red bleeding from small causes",
                    "Fear of thunderstorms and of being alone"),
               four("Phosphorus", "Arsenicum Album", "Bismuthum", "Ipecacuanha"), 0,
               "Phosphorus has a great thirst for cold water that is thrown up once it is warmed in the stomach, a "
               "bleeding tendency and an open, sympathetic but fearful nature."),
        riddle("The Bladder Agony with Scalding Drops", hom,
               "A 30-year-old woman has had a constant, violent urge to pass urine since yesterday. Only a few scalding "
               "drops pass at a time, with cutting, burning pain before, during and after urination, and the urine is "
               "tinged with blood.",
               four("Intolerable, constant urging to urinate", "Urine passes drop by drop, scalding",
                    "Cutting and burning before, during and after", "Urine tinged with blood"),
               four("Cantharis Vesicatoria", "Apis Mellifica", "Sarsaparilla", "Nux Vomica"), 0,
               "Cantharis is the first remedy for acute cystitis with constant, violent urging and burning, cutting pain "
               "as the urine passes drop by drop, often blood-stained."),
        riddle("The Left-Sided Collar Choker", hom,
               "A talkative 48-year-old woman in menopause has a sore throat that began on the left side and is now "
               "spreading to the right. She cannot bear her collar or a scarf around the neck, wakes up feeling worse, "
               "and hot flushes trouble her.",
               four("Complaints begin on the left side", "Cannot bear anything tight around the neck", "Wakes up worse after sleep",
                    "Loquacity and climacteric flushes"),
               four("Lachesis Muta", "Lycopodium Clavatum", "Naja Tripudians", "Belladonna"), 0,
               "Lachesis has left-sided complaints moving to the right, intolerance of tight clothing about the neck, "
               "aggravation after sleep and the flushes of the climacteric."),
        riddle("The Knee-Chest Sleeper", hom,
               "A restless, hurried 8-year-old boy with recurrent nasal catarrh sleeps on his abdomen with his knees "
               "drawn up under his chest. He bites his nails, is worse during the day, and feels much better on family "
               "trips to the seashore.",
               four("Sleeps in the knee-chest position", "Much better at the seashore", "Worse from sunrise to sunset",
                    "Hurried, anxious and restless"),
               four("Medorrhinum", "Cina Maritima", "Psorinum", "Tuberculinum"), 0,
               "Medorrhinum, a sycotic nosode, is known for sleep in the knee-chest position, relief at the seashore, "
               "day-time aggravation and a hurried, anxious temperament."),
        riddle("The Bed-Feels-Too-Hard Traumatized Patient", hom,
               "A 35-year-old cyclist is bruised all over after a fall. He insists that he is quite well and needs no "
               "doctor, yet he keeps shifting in bed because it feels too hard, and he fears being touched or even "
               "approached.",
               four("Bruised, sore feeling all over", "The bed feels far too hard", "Says he is well when badly hurt",
                    "Fear of being touched or approached"),
               four("Arnica Montana", "Rhus Toxicodendron", "Hypericum", "Bellis Perennis"), 0,
               "Arnica is the first remedy after injury: a bruised soreness makes the bed feel too hard, and the patient "
               "says he is well and fears being touched."),
        riddle("The Splinter in Throat & Cold Draft Terror", hom,
               "A 26-year-old man has tonsillitis with sharp pain as if a fish bone were stuck in his throat, shooting "
               "to the ear on swallowing. He is irritable, wraps his neck in a muffler and cannot bear the slightest "
               "cold draught or touch.",
               four("Splinter-like pain in the throat", "Extreme sensitivity to cold air", "Sensitive to touch and pain",
                    "Irritable, hasty and impulsive"),
               four("Hepar Sulphuris Calcareum", "Nitric Acid", "Argentum Nitricum", "Silicea Terra"), 0,
               "Hepar sulph has sticking pains as from a splinter, a tendency to suppurate and extreme sensitivity to "
               "cold air, touch and pain, with an irritable temper."),
        riddle("The Midnight Pillow Barking Paroxysm", hom,
               "A 6-year-old girl has violent paroxysms of deep, barking cough that follow one another so fast she can "
               "hardly breathe. The cough starts as soon as her head touches the pillow, is worst after midnight and "
               "ends in retching.",
               four("Cough starts as the head touches the pillow", "Rapid paroxysms, can hardly get her breath",
                    "Worst after midnight, lying down", "Retching and vomiting with the cough"),
               four("Drosera Rotundifolia", "Spongia Tosta", "Rumex Crispus", "Coccus Cacti"), 0,
               "Drosera suits barking and whooping coughs in violent paroxysms, worse after midnight and on lying down, "
               "with the chest held and retching or vomiting."),
        riddle("The Forehead Cold Sweat & Collapse", hom,
               "A 50-year-old man with profuse watery diarrhoea and forcible vomiting after eating contaminated food is "
               "found in collapse. His body is icy cold with cold sweat on the forehead, he craves ice water and has "
               "cramps in the calves.",
               four("Cold sweat on the forehead", "Profuse vomiting and purging together", "Icy coldness with collapse",
                    "Craving for ice-cold water"),
               four("Veratrum Album", "Camphora", "Carbo Vegetabilis", "Cuprum Metallicum"), 0,
               "Veratrum album has collapse with cold sweat on the forehead, violent vomiting and purging at once, icy "
               "coldness, cramps and a craving for cold water."),
        riddle("The Red-Tipped Restless Limberer", hom,
               "A 42-year-old mason has a stiff, painful back after lifting stones on a wet, cold day. The pain is "
               "worst when he first moves in the morning and eases as he keeps moving. He is restless at night and his "
               "tongue has a red triangular tip.",
               four("Pain on first motion, eased by continued motion", "Complaints after getting wet or overlifting",
                    "Restless, must change position", "Red triangular tip of the tongue"),
               four("Rhus Toxicodendron", "Bryonia Alba", "Ruta Graveolens", "Calcarea Fluorica"), 0,
               "Rhus tox has stiffness and pain on first motion that eases with continued motion, complaints after "
               "wetting or strain, restlessness and a red-tipped tongue."),
        riddle("The Boil-Water-Craving Liver Ache", hom,
               "A 45-year-old man with gallstones has a dull ache in the liver region and a fixed pain under the lower "
               "angle of the right shoulder blade. His skin is yellowish, and only very hot drinks, almost boiling, "
               "ease his stomach.",
               four("Fixed pain under the right scapula", "Jaundiced, yellowish skin", "Desire for very hot drinks",
                    "Right-sided liver complaints"),
               four("Chelidonium Majus", "Lycopodium Clavatum", "Carduus Marianus", "Bryonia Alba"), 0,
               "Chelidonium is a leading liver remedy, with a fixed pain under the right shoulder blade, jaundice and "
               "relief from very hot drinks and food."),
        riddle("The 11 AM Gastric Faint & Burning Soles", hom,
               "A 38-year-old lecturer of untidy appearance gets an empty, faint feeling in the stomach every day at "
               "11 AM. At night his soles burn so much that he puts them out of the blanket, and his itchy skin is worse "
               "after bathing.",
               four("Empty, faint feeling at 11 AM", "Burning soles put out of bed at night", "Itching worse from washing",
                    "Untidy, theorising temperament"),
               four("Sulphur", "Zincum Metallicum", "Medorrhinum", "Calcarea Carbonica"), 0,
               "Sulphur has an 11 AM sinking of the stomach, burning of the soles at night, itching made worse by "
               "bathing and a philosophising, untidy disposition."),
        riddle("The Egg-Craver with Sweaty Pillow", hom,
               "A fair, plump 3-year-old boy is late in walking and teething. His head sweats so much during sleep that "
               "the pillow is wet all around. He is chilly, craves boiled eggs and chalk, and is slow but stubborn.",
               four("Profuse head sweat during sleep", "Craves eggs and indigestible things", "Late teething and walking",
                    "Fair, fat, flabby and chilly"),
               four("Calcarea Carbonica", "Silicea Terra", "Calcarea Phosphorica", "Baryta Carbonica"), 0,
               "Calcarea carbonica suits fair, plump, chilly children slow in development, with profuse sour head sweat "
               "in sleep and a craving for eggs and chalk."),
        riddle("The Sudden Agonizing Shock & Fear", hom,
               "A healthy 30-year-old woman woke at midnight after a long ride in a dry, cold wind with a sudden high "
               "fever and a racing pulse. She is terrified, sure she will die, tosses about in anguish and is very "
               "thirsty for cold water.",
               four("Sudden violent onset after cold dry wind", "Intense fear, sure she will die", "Great thirst for cold water",
                    "Worse around midnight, in a warm room"),
               four("Aconitum Napellus", "Belladonna", "Arsenicum Album", "Gelsemium Sempervirens"), 0,
               "Aconite is the remedy of sudden, violent onset after exposure to dry cold wind, with intense fear of "
               "death, anguish, restlessness and thirst for cold water."),
    };
}

}  // namespace

namespace AcademicGameRepo {

// Returns the shared card table by reference. The vector lives until the program's static objects
// are destroyed and is never changed after it is built, so callers may keep the reference, and
// indices into it stay valid for the whole run.
const std::vector<KeynoteCard>& keynoteCards() {
    // A function-local static is initialised when control first reaches it, so the decoding is put
    // off until a card is needed, and nothing depends on the order in which global objects are set
    // up. The language makes concurrent first calls wait for a single initialisation.
    static const std::vector<KeynoteCard> kCards = buildCards();
    return kCards;
}

// Works like `keynoteCards`, with its own table. The size differs (23 here against 24 cards), so
// an index window must be computed from this vector's size and not reused between the games.
const std::vector<RubricHuntChallenge>& rubricHunts() {
    // Built on the first call only; later calls go straight to the return.
    static const std::vector<RubricHuntChallenge> kHunts = buildHunts();
    return kHunts;
}

// Gives the whole riddle table, with the streams mixed. The indices returned by `riddlePool` refer
// to this vector, which is why its order must not differ between calls; the static below
// guarantees that.
const std::vector<RemedyRiddle>& riddles() {
    // `riddlePool` also comes through here, so whichever of the two is called first pays for
    // building the table.
    static const std::vector<RemedyRiddle> kRiddles = buildRiddles();
    return kRiddles;
}

// Counts the days since 1 January of the date's own year, starting from zero: 1 January gives 0, 1
// February 31, and 31 December 364, or 365 in a leap year. After February the same calendar day is
// therefore one higher in a leap year. The result is never negative, which `dailyWindow` relies on
// for its modulo.
int dayOfYearIndex(const QDate& localDate) {
    // An invalid date has no usable year to count from, so it is treated like 1 January. Callers
    // get a regular selection instead of an error and can't tell the two cases apart from the
    // result.
    if (!localDate.isValid()) return 0;
    // `daysTo` returns a 64-bit count, but within one year it can't exceed 365, so narrowing it to
    // int loses nothing.
    return static_cast<int>(QDate(localDate.year(), 1, 1).daysTo(localDate));
}

// Chooses the day's run of indices in a table of `size` entries, wrapping from the end to the
// start. It depends only on its arguments, so the same date and size give the same window each
// time. With 24 cards and length 10, 1 February (day 31) starts at 310 % 24 = 22 and yields 22,
// 23, 0, 1 up to 7; the next day starts at 8, where that run stopped. Changing the table's size
// moves the windows: with 25 entries, 1 February would start at 10.
std::vector<int> dailyWindow(int size, int length, const QDate& localDate) {
    std::vector<int> window;
    // This must come before the two lines below: a size of zero would make the modulo divide by
    // zero, and a negative one would give `std::clamp` an upper bound below its lower bound, which
    // is undefined. An empty table simply gives an empty window.
    if (size <= 0) return window;
    // Limits the window to one pass through the table, so no index appears twice. Asking for 30
    // entries from 22 riddles gives 22, and a negative length gives none.
    const int count = std::clamp(length, 0, size);
    // The start moves on by ten entries a day, so windows of length 10 follow each other without
    // gap or overlap within a year. The 10 is independent of `length`: shorter windows skip
    // entries between days and longer ones overlap. On 1 January the start returns to 0 wherever
    // the previous day ended. If `size` divides 10, as a pool of two does, the start is 0 on any
    // date. The remainder lies between 0 and `size` - 1, so it fits in an int.
    const int start = static_cast<int>((static_cast<long long>(dayOfYearIndex(localDate)) * 10) % size);
    // `count` can't be negative after the clamp, so the conversion to an unsigned size is exact
    // and the loop fills the vector without reallocating.
    window.reserve(static_cast<size_t>(count));
    // The modulo carries the run past the end of the table: with start 22 and size 24, the third
    // step computes 24 % 24 = 0. Since `start` and `i` are both below `size`, their sum wraps at
    // most once.
    for (int i = 0; i < count; ++i) window.push_back((start + i) % size);
    return window;
}

// Collects the positions of the riddles that belong to a stream, in table order. "ayurveda" gives
// 3 and 4, "allopathy" 5 and 6. The values are indices into `riddles()`, whereas a window computed
// from the pool's size holds indices into the pool. The two steps must be chained: for "ayurveda"
// the window is 0, 1, and looking these up in the pool leads to riddles 3 and 4. Using 0 and 1 on
// the table directly would show homeopathy riddles.
std::vector<int> riddlePool(const QString& stream) {
    std::vector<int> pool;
    // Binding by reference avoids copying the table and keeps the positions tied to the vector
    // that callers read.
    const auto& table = riddles();
    // Counts in int because the pool stores ints, the type `dailyWindow` works with too; the casts
    // keep signed and unsigned values from being mixed in the comparison and the lookup.
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        // The comparison is exact and case-sensitive, so "Ayurveda" does not match "ayurveda".
        // Callers have to pass the name as the table spells it.
        if (table[static_cast<size_t>(i)].stream == stream) pool.push_back(i);
    }
    // A stream without riddles falls back to the whole table, so a game still has something to
    // show. As the table has entries, the returned pool is never empty. The caller isn't told
    // about the fallback: a misspelled stream shows up as riddles from all streams, not as an
    // error.
    if (pool.empty()) {
        // In this case the pool is 0 to 21, so positions in the pool and in the table coincide.
        for (int i = 0; i < static_cast<int>(table.size()); ++i) pool.push_back(i);
    }
    return pool;
}

// The general question for riddles that have no prompt of their own. It is kept apart from the
// table so that the wording exists once; the reader of a riddle decides when to use it, by
// checking whether its prompt is empty.
QString defaultRiddlePrompt() {
    return QStringLiteral("Who is the Simillimum / Indicated Prescription?");
}

}  // namespace AcademicGameRepo
