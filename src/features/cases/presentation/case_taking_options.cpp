/*
 * Supplies the choices for the case-taking pickers, first from keyword rules and then from a
 * server reply. Each rule-based getter hands its own table and default list to pick(), which tests
 * the complaint against the rules in order. readServerOptions() reads a reply into label lists
 * through labels() and rejects it as a whole when a list entry has the wrong shape; merge() then
 * lays the result over the lists in use.
 */
#include "features/cases/presentation/case_taking_options.h"

#include "features/cases/data/case_repository.h"

namespace CaseTakingOptions {

namespace {

// One row of a rule table. The keywords are alternatives and must be written in lower case,
// because pick() lowers the complaint but not the keyword.
struct Rule {
    QStringList keywords;
    QStringList list;
};

// The one eponymous tremor disease the tremor rules accept besides the word itself.
const QString kTremorDisease = QStringLiteral("parkinson");

// Returns at the first hit, so the order of a table ranks its rules and later matches add nothing.
// "Cough and headache" against the location rules hits "cough" in the fifth rule and returns the
// chest list; the "head" rule below it is not reached. An empty complaint, or one without a
// keyword, gets the fallback.
QStringList pick(const QString& complaint, const std::vector<Rule>& rules, const QStringList& fallback) {
    if (complaint.isEmpty()) return fallback;
    const QString lower = complaint.toLower();
    for (const Rule& rule : rules) {
        for (const QString& keyword : rule.keywords) {
            // A substring test, which is why stems work as keywords: "wheez" finds both "wheezing"
            // and "wheezy".
            if (lower.contains(keyword)) return rule.list;
        }
    }
    return fallback;
}

// Collects the labels of one list in the reply. A value that is not an array gives an empty list
// and leaves ok alone, so merge() keeps the current choices; an entry that is not an object sets
// ok to false. It is never set back to true here, so one flag can serve several calls in a row.
QStringList labels(const Json& reply, std::string_view key, bool& ok) {
    QStringList out;
    const Json& list = json::at(reply, key);
    if (!list.is_array()) return out;
    for (const Json& element : list) {
        if (!element.is_object()) {
            ok = false;
            return {};
        }
        const QString label = json::str(element, "label");
        if (!label.isEmpty()) out << label;
    }
    return out;
}

}  // namespace

const QStringList& defaultLocations() {
    static const QStringList list = {
        "Whole body", "Nervous system", "Digestive tract", "Respiratory system", "Circulatory system", "Skin (all over)",
        "Stomach", "Liver", "Skin", "Right knee", "Left knee", "Left temple", "Right temple", "Forehead", "Chest",
        "Lower back", "Abdomen", "Throat", "Head", "Eyes", "Ears", "Neck", "Shoulders", "Right-sided", "Left-sided",
        "Moving from left to right", "Moving from right to left", "Extending from lower back down to heel",
        "Radiating outward", "Wandering/Shifting"};
    return list;
}

const QStringList& defaultSensations() {
    static const QStringList list = {
        "Throbbing", "Sticking/Stitching", "Burning", "Aching (dull)", "Cramping/Constricting", "Shooting/Lancinating",
        "Pulsating", "Sore/Bruised", "Numbness", "Tingling/Crawling", "Heaviness", "Emptiness", "Dryness",
        "Fullness/Distension", "As if a lump in throat", "Itching", "Coldness", "Shooting", "Stabbing", "Dull", "Sharp",
        "Cramping", "Colicky", "Gnawing", "Tearing", "Pressing", "Piercing", "Stitching", "Aching", "Drawing", "Boring",
        "Cutting", "Jerking", "Lancinating", "Pinching", "Hammering", "Smarting", "Sore / bruised", "Constricting",
        "Splitting", "Electric shock-like", "Neuralgic"};
    return list;
}

const QStringList& defaultConcomitants() {
    static const QStringList list = {"Nausea during headache",
                                     "Chills during fever",
                                     "Profuse sweating with pain",
                                     "Great thirst",
                                     "Absolute thirstlessness",
                                     "Extreme irritability during pain",
                                     "Fear of death during attacks",
                                     "Anxiety felt in the stomach",
                                     "Despondency"};
    return list;
}

// The three rule tables are independent: "knee swelling" hits the knee rule here but no rule in
// getSensations() or getConcomitants(), which return their defaults.
QStringList getLocations(const QString& complaint) {
    static const std::vector<Rule> rules = {
        {{"colic", "gas"}, {"Abdomen", "Epigastrium", "Around navel", "Lower abdomen", "Whole body"}},
        {{"teeth", "teething", "dentition"},
         {"Gums (upper)", "Gums (lower)", "Incisors area", "Molars area", "Cheeks (one red, one pale)", "Ears / jaw"}},
        {{"bedwetting", "enuresis", "urina", "bladder"}, {"Bladder", "Urethra", "Sleep state / dreams", "Kidneys", "Pelvis"}},
        {{"worm", "pinworm"}, {"Anus / rectum", "Abdomen (around navel)", "Nose", "Perineum"}},
        {{"asthma", "wheez", "cough", "bronch"}, {"Chest", "Bronchi", "Lungs", "Trachea", "Larynx", "Throat"}},
        {{"head", "migraine"}, {"Head", "Forehead", "Temples", "Vertex", "Occiput", "Right side", "Left side"}},
        {{"knee"}, {"Knee", "Right knee", "Left knee", "Behind knee", "Joint margins"}},
        {{"back", "sciatica"},
         {"Lower back (lumbar)", "Cervical / neck", "Sacrum", "Down right leg to heel", "Down left leg"}},
        {{"skin", "eczema", "rash", "dermatitis"},
         {"Face & scalp", "Flexures of elbows & knees", "Hands & fingers", "Feet", "Trunk / back", "Behind ears"}},
        {{"tremor", kTremorDisease}, {"Hands / fingers", "Arms", "Chin / jaw", "Legs", "Whole body"}},
        {{"dementia", "memory", "autism", "adhd"},
         {"Mind / behavior", "Social communication", "Attention / focus", "Speech / language", "Sleep"}},
    };
    return pick(complaint, rules, defaultLocations());
}

// The pain rule has to stay last, or its broad keywords would hide the specific lists. "Joint
// pain" gets the list with morning stiffness because the joint rule is tested first; "headache"
// passes the rules above and reaches the general pain list through "ache".
QStringList getSensations(const QString& complaint) {
    static const std::vector<Rule> rules = {
        {{"colic", "gas"},
         {"Colicky / cramping pain", "Griping", "Distension / tightness", "Gas pressure", "Sharp cries of pain"}},
        {{"teeth", "teething"},
         {"Painful swelling", "Itching & burning of gums", "Tenderness / heat in mouth", "Irritability"}},
        {{"worm", "pinworm"},
         {"Intense itching in anus", "Crawling / tickling in rectum", "Colicky pain around navel", "Grinding of teeth"}},
        {{"asthma", "wheez"},
         {"Constriction / tightness across chest", "Wheezing / whistling sounds", "Suffocative feeling",
          "Dry spasmodic cough"}},
        {{"tremor", kTremorDisease},
         {"Rhythmic shaking / trembling", "Muscle rigidity / cogwheel stiffness", "Slowness of movement",
          "Heaviness of limbs"}},
        {{"osteoarthr", "joint"},
         {"Deep aching / grinding pain", "Morning stiffness", "Crepitus / cracking sensation", "Weight-bearing pain"}},
        {{"pain", "ache", "neuralgia"},
         {"Throbbing", "Burning", "Stabbing", "Stitching", "Shooting / lancinating", "Aching (dull)", "Cramping",
          "Pressing", "Sore / bruised", "Splitting"}},
    };
    return pick(complaint, rules, defaultSensations());
}

QStringList getConcomitants(const QString& complaint) {
    static const std::vector<Rule> rules = {
        {{"colic", "gas"},
         {"Drawing legs up to abdomen", "Inconsolable crying / screaming", "Red face from straining",
          "Flatus gives relief", "Belching"}},
        {{"teeth", "teething"},
         {"Profuse drooling / salivation", "Desire to bite hard objects", "One cheek red, other pale",
          "Greenish diarrhea", "Mild teething fever"}},
        {{"bedwetting", "enuresis"},
         {"Unusually deep heavy sleep (hard to wake)", "Dreams of urinating", "Wetting before midnight",
          "Wetting early morning", "Head sweating"}},
        {{"head", "migraine"},
         {"Nausea / vomiting", "Photophobia", "Noise sensitivity", "Visual aura / zigzags", "Dizziness",
          "Neck stiffness"}},
        {{"tremor", kTremorDisease},
         {"Shuffling gait", "Postural instability", "Micrographia (small handwriting)", "Mask-like facial expression",
          "Soft voice"}},
    };
    return pick(complaint, rules, defaultConcomitants());
}

// The six lists share one ok flag, tested after the last of them. A reply with location [{"label":
// "Chest"}] and sensation ["Dull"] gives nullopt, because "Dull" is a bare string; the good
// location list is dropped with it.
std::optional<ServerOptions> readServerOptions(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    bool ok = true;
    ServerOptions out;
    out.location = labels(reply, "location", ok);
    out.sensation = labels(reply, "sensation", ok);
    out.aggravation = labels(reply, "aggravation", ok);
    out.amelioration = labels(reply, "amelioration", ok);
    out.concomitants = labels(reply, "concomitants", ok);
    out.associatedSymptoms = labels(reply, "associated_symptoms", ok);
    if (!ok) return std::nullopt;
    out.relatedRubrics = json::listOfMapsAt(reply, "related_rubrics");
    out.documentationNotice = json::optStr(reply, "documentation_notice");
    return out;
}

// Works on its own copy of current, so the caller has to take over the result. Lists are replaced,
// not joined: Head and Chest with a server list of Liver become just Liver.
MergedLists merge(MergedLists current, const ServerOptions& server) {
    const auto over = [](QStringList& list, const QStringList& proposed) {
        if (!proposed.isEmpty()) list = proposed;
    };
    over(current.location, server.location);
    over(current.sensation, server.sensation);
    over(current.aggravation, server.aggravation);
    over(current.amelioration, server.amelioration);
    over(current.concomitants, server.concomitants);
    over(current.associatedSymptoms, server.associatedSymptoms);
    // No emptiness test here: both belong to the complaint just answered, and older ones would
    // describe another complaint.
    current.relatedRubrics = server.relatedRubrics;
    current.documentationNotice = server.documentationNotice;
    return current;
}

// Delegates to the repository, so the route is written in one place.
QString optionsPath(const QString& clinicId, const QString& complaint) {
    return CaseRepository::caseTakingOptionsPath(clinicId, complaint);
}

}  // namespace CaseTakingOptions
