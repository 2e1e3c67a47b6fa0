/*
 * Supplies the home page's fixed content (cards, tiles, accent colours and symptom chips) and the
 * rules that turn a consultation, a doctor list or a user's name into what the page shows. It
 * holds no changing state: the tables live as long as the program and the accessors hand out views
 * of them, while the rules work from their arguments and those tables alone. The small rules feed
 * the larger ones: a search looks up the symptom table first, the greeting is built from one
 * derived word, and the texts and choice for the main consultation rest on whether it can be
 * joined.
 */
#include "features/patient_portal/home/patient_home_catalogue.h"

#include "features/auth/presentation/auth_provider.h"
#include "features/patient_portal/data/portal_records.h"

#include <QRegularExpression>

namespace PatientHomeCatalogue {
namespace {

// The colours stand before the card tables because those copy them, and objects at namespace scope
// in one source file are initialised in the order they are defined.
const QColor kSky(0x02, 0x84, 0xC7);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kViolet(0x7C, 0x3A, 0xED);
const QColor kOrange(0xEA, 0x58, 0x0C);
const QColor kRose(0xE1, 0x1D, 0x48);
const QColor kTeal(0x0D, 0x94, 0x88);

const CarouselCard kCarousel[] = {
    {"Online consultation", "from home", "Choose Allopathy, Ayurveda or Homeopathy and book verified doctors.",
     u"video_call", HomeTarget::Doctors},
    {"Medicines & wellness", "at your doorstep", "Browse medicines, Ayurvedic formulations and wellness products.",
     u"local_shipping", HomeTarget::Pharmacy},
    {"Your prescriptions", "always within reach",
     "View and download consultation prescriptions and bills in one place.", u"description",
     HomeTarget::Consultations},
};

const ServiceTile kServices[] = {
    {"Online Consult", "Talk to a doctor", u"videocam", HomeTarget::Doctors},
    {"Pharmacy", "Shop medicines", u"medication", HomeTarget::Pharmacy},
    {"Appointments", "View & join", u"calendar_today", HomeTarget::Consultations},
    {"Orders", "Track deliveries", u"local_shipping", HomeTarget::Orders},
};

// These cards lead to a doctor search, so they carry a stream word such as "ayurveda" and no
// sheet.
const ProgramCard kSystems[] = {
    {"Allopathy (Modern)", "MBBS • MD • MS",
     "Evidence-based acute care, surgery, cardiology, pediatrics & diagnostics.", kSky, u"local_hospital",
     HomeTarget::Search, "allopathy", std::nullopt},
    {"Ayurveda Medicine", "BAMS • MD (Ayu)", "Panchakarma, herbal formulations, dosha balance & chronic rejuvenation.",
     kGreen, u"eco", HomeTarget::Search, "ayurveda", std::nullopt},
    {"Homeopathy Care", "BHMS • MD (Hom)",
     "Individualized constitutional therapies, allergy relief & gentle wellness.", kViolet, u"healing",
     HomeTarget::Search, "homeopathy", std::nullopt},
};

// Fixes the target to ProgramSheet and demands a sheet, so a card made here cannot have that
// target without the content to open. The text after the target stays empty because these cards
// don't start a search directly.
ProgramCard program(const char* title, const char* badge, const char* description, QColor accent, QStringView icon,
                    ProgramSheet sheet) {
    return {title, badge, description, accent, icon, HomeTarget::ProgramSheet, QString(), std::move(sheet)};
}

const std::vector<ProgramCard>& programs() {
    // Built once, on the first call, and kept until the program ends. clinicalPrograms() returns a
    // span over this vector, so returning the list by value would leave that span pointing at
    // freed memory. The inner braces fill the sheet by position, so the order of its texts and its
    // two lists matters.
    static const std::vector<ProgramCard> list = {
        program("Autism & Neuro Care", "Autism & ADHD",
                "Integrative clinical support, sensory regulation & speech milestones.", kViolet, u"psychology",
                {"Autism & Neurodevelopmental Care", "Autism & ADHD", "Autism",
                 "Integrative clinical and constitutional care for Autism Spectrum Disorder (ASD), ADHD, sensory "
                 "processing, and speech/behavioral development across Allopathy, Ayurveda & Homeopathy.",
                 {"Comprehensive developmental pediatric & neurological evaluation",
                  "Non-invasive cognitive & gut-brain axis nutritional support",
                  "Speech & social interaction milestone tracking",
                  "Parental counseling & emotional harmony guidance"},
                 {"Sensory Sensitivity", "Speech Delay", "Hyperactivity", "Repetitive Patterns", "Sleep Disruption"}}),
        program("Pediatrics & Infant Care", "Pediatrics", "Colic relief, teething support & gentle infant immunity.",
                kSky, u"child_friendly",
                {"Pediatrics & Infant Care", "Pediatrics", "Pediatrics",
                 "Gentle, evidence-based pediatric care for newborns, infants, and toddlers from certified "
                 "pediatricians across Allopathy, Ayurveda & Homeopathy.",
                 {"Natural soothing botanical relief for infant colic",
                  "Gentle dentition & teething distress management",
                  "Safe infant sleep cycle optimization & reflux management",
                  "Monthly pediatric developmental milestone reviews"},
                 {"Infant Colic", "Teething Distress", "Cradle Cap", "Spit-up & Acid Reflux", "Restless Sleep"}}),
        program("Child Care & Growth", "Child Care",
                "Recurrent colds defense, natural appetite boost & allergy relief.", kOrange, u"child_care",
                {"Child Care & Growth Immunity", "Child Care", "Child care",
                 QStringLiteral("Strengthen your growing child\u2019s innate immune system to prevent repetitive "
                                "antibiotic cycles for recurrent tonsillitis, wheezing, and allergic rhinitis."),
                 {"Constitutional pediatric immunity building under MD guidance",
                  "Natural appetite & nutrient assimilation stimulants", "Allergy and asthma resistance management",
                  "Healthy physical height & bone density support"},
                 {"Recurrent Cough/Cold", "Tonsillitis", "Poor Appetite", "Dust Allergies", "Bedwetting"}}),
        program("General Clinical Care", "General Care",
                "Diabetes, Hypertension, Thyroid, Joint Health & Acidity balance.", kGreen, u"health_and_safety",
                {"General Clinical & Chronic Care", "General Care", "General care",
                 "Comprehensive healthcare combining modern clinical medicine, Ayurveda and Homeopathy with "
                 "evidence-based lifestyle & clinical diet management.",
                 {"Metabolic support for Glycemic (Diabetes) & Lipid control",
                  "Cardiovascular BP management & sodium balance",
                  "Thyroid gland harmonic stimulation & metabolic balance",
                  "GERD, Acidity & Gut Microbiome restoration"},
                 {"High Blood Pressure", "Elevated HbA1c", "Hypo/Hyper Thyroid", "Chronic Acid Reflux",
                  "Arthritis Pain"}}),
        program("Women's Health & Hormones", "Women's Health",
                "PCOS/PCOD, cycle regularity, prenatal vitality & thyroid care.", kRose, u"pregnant_woman",
                {"Women's Health & Hormonal Balance", "Women's Health", "Women's health",
                 "Dedicated clinical therapies for female hormonal harmony, addressing the root metabolic and "
                 "emotional causes of PCOS, irregular cycles, and menopause.",
                 {"Natural ovarian cyst resolution & cycle regulation",
                  "Hormonal acne, hirsutism, and weight management", "Prenatal and postpartum constitutional recovery",
                  "Menopausal mood, hot flashes & bone density support"},
                 {"PCOS / PCOD", "Irregular Periods", "Hormonal Acne", "Thyroid Imbalance", "Postpartum Fatigue"}}),
    };
    return list;
}

// The figures in these descriptions are plain text that nothing here calculates from; a change to
// the steps target or its reward has to be repeated in the wording.
const ProgramCard kCalculators[] = {
    {"BMI & Weight Target", "Metabolic Score", "Real-time healthy weight range & metabolic BMI category calculation.",
     kSky, u"speed", HomeTarget::BmiCalculator, QString(), std::nullopt},
    {"Daily Steps Target", "30-Day Quest", "Record 3,000 steps on 30 consecutive days to earn 50 CareCoins once.",
     kTeal, u"directions_walk", HomeTarget::StepsTarget, QString(), std::nullopt},
    {"Daily Calorie & Macros", "Fitness Nutrition", "Calculate daily BMR, TDEE & optimal protein, carb and fat targets.",
     kViolet, u"fitness_center", HomeTarget::CalorieMacros, QString(), std::nullopt},
};

const ProgramCard kBreathwork = {"4-7-8 Vagal Breathwork", "Stress & Anxiety Reset",
                                 "Guided 4-7-8 breathing cycles to activate parasympathetic calm & lower pulse.",
                                 kTeal, u"air", HomeTarget::Breathwork, QString(), std::nullopt};

struct SymptomRow {
    // Keep this to ASCII: the chips decode it as UTF-8 but the lookup compares it as Latin-1, and
    // the two readings agree only for ASCII text.
    const char* symptom;
    // Spelt exactly like a label in builtInSpecialties(), so a symptom leads to the same specialty
    // text as the matching chip.
    const char* specialty;
};
// In the order of the chips.
const SymptomRow kSymptoms[] = {
    {"Hair fall", "Skin & hair"}, {"Running nose", "General care"}, {"Fever", "General care"},
    {"Cough", "General care"},    {"Acne", "Skin & hair"},          {"Stress", "Mental wellness"},
    {"Acidity", "Digestive care"},
};

}  // namespace

std::span<const CarouselCard> carouselCards() { return kCarousel; }
std::span<const ServiceTile> serviceTiles() { return kServices; }
std::span<const ProgramCard> medicalSystems() { return kSystems; }
std::span<const ProgramCard> clinicalPrograms() { return programs(); }
std::span<const ProgramCard> healthCalculators() { return kCalculators; }
const ProgramCard& breathworkCard() { return kBreathwork; }

// The order counts: doctorSpecialties() puts these nine first and cuts the list at twelve, so each
// label added here takes a place from those the doctors bring.
QStringList builtInSpecialties() {
    return {"General care", "Skin & hair", "Mental wellness", "ENT care", "Women's health",
            "Heart care",   "Digestive care", "Child care",   "Autism"};
}

QStringList symptoms() {
    QStringList out;
    for (const SymptomRow& row : kSymptoms) out << QString::fromUtf8(row.symptom);
    return out;
}

// Matches the whole text with its exact case and spacing: "Fever" gives "General care", while
// "fever" or "Fever " gives nullopt and is then searched as ordinary text.
std::optional<QString> specialtyForSymptom(const QString& symptom) {
    for (const SymptomRow& row : kSymptoms) {
        if (symptom == QLatin1String(row.symptom)) return QString::fromUtf8(row.specialty);
    }
    return std::nullopt;
}

// A known symptom is replaced by its specialty and the search narrows to that field: "Acne"
// becomes "Skin & hair" searched by "Specialization". Other text, such as "knee pain", goes
// through unchanged and is searched by "All". The stream is passed on untouched in both cases.
DirectorySearch doctorSearch(const QString& query, const QString& stream) {
    if (const auto specialty = specialtyForSymptom(query)) return {*specialty, QStringLiteral("Specialization"), stream};
    return {query, QStringLiteral("All"), stream};
}

QStringList doctorSpecialties(const std::vector<Json>& featuredDoctors) {
    QStringList labels = builtInSpecialties();
    static const QRegularExpression separators(QStringLiteral("[,|;]"));
    for (const Json& doctor : featuredDoctors) {
        // The platform sends the specializations as one text or, for some doctors, as a list of
        // texts; a list's JSON form would otherwise turn into labels with brackets and quotes.
        const Json& value = json::at(doctor, "specializations");
        // Joining a list with commas lets both shapes go through the same split below. "ENT care,
        // Cardiology; Neurology" yields three pieces, of which the first is already a built-in
        // label and only the other two are added.
        const QString all = value.is_array() ? json::textList(value).join(QLatin1Char(',')) : json::text(value);
        for (const QString& piece : all.split(separators)) {
            const QString label = piece.trimmed();
            // Drops the empty pieces left by doubled or trailing separators. The duplicate check
            // is case-sensitive, so "ent care" would stand beside "ENT care".
            if (!label.isEmpty() && !labels.contains(label)) labels << label;
        }
    }
    // Nine built-in labels leave room for three more, given to the earliest new ones in the order
    // of the doctors. A shorter list comes back whole.
    return labels.mid(0, 12);
}

// With four tiles, each of these column counts fills its rows completely; three columns would
// leave one tile alone. The limits are inclusive: 560 gives two columns and 559 one, 900 gives
// four and 899 two.
int serviceColumns(int width) {
    if (width >= 900) return 4;
    if (width >= 560) return 2;
    return 1;
}

// Reduces a display name or an e-mail address to one word for the greeting. A local part of
// "jane.doe42" becomes "jane doe", then "Jane Doe", and the result is "Jane". A name without an at
// sign keeps its own capitals.
QString greetingWord(const QString& userName) {
    QString name = userName.trimmed();
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        QString local = name.left(at);
        for (QChar& ch : local) {
            if (ch == QLatin1Char('.') || ch == QLatin1Char('_') || ch.isDigit()) ch = QLatin1Char(' ');
        }
        local = local.trimmed();
        if (!local.isEmpty()) {
            QStringList words;
            for (const QString& word : local.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                words << word.left(1).toUpper() + word.mid(1).toLower();
            }
            name = words.join(QLatin1Char(' '));
        }
    }
    // "there" also serves as the sign that no usable name was found, which greetingName() tests
    // for, so both places must change together. The check comes after the address is rewritten, so
    // a local part of "patient" ends up here too.
    if (name.isEmpty() || name == QLatin1String("Patient")) return QStringLiteral("there");
    // The name is trimmed and not empty by now, so the first piece exists and has text.
    return name.split(QLatin1Char(' ')).first();
}

// The session's name wins; the profile is consulted only when the session yields no usable word,
// and only if it is an object, as it may not have loaded. The full display name is returned, and
// greetingTitle() does the shortening.
QString greetingName(const Json& sessionUser, const Json& profile) {
    const QString fromSession = AuthProvider::displayNameOf(sessionUser);
    if (greetingWord(fromSession) != QLatin1String("there")) return fromSession;
    return profile.is_object() ? AuthProvider::displayNameOf(profile) : fromSession;
}

QString greetingTitle(const QString& userName) {
    return QStringLiteral("Good to see you, ") + greetingWord(userName) + QStringLiteral(".");
}

// Gives the name exactly one leading "Dr. " whether or not the record has a title: "DR.Lee", "dr
// Lee" and "Lee" all become "Dr. Lee". An empty name becomes plain "Doctor", and a lone title
// becomes "Dr. Doctor".
QString cleanDocName(const Json& value) {
    const QString name = json::text(value).trimmed();
    if (name.isEmpty()) return QStringLiteral("Doctor");
    // The title must be followed by a dot, a space or the end of the text, so a name like "Drake"
    // keeps its first letters.
    static const QRegularExpression title(QStringLiteral("^dr(\\.|\\s|$)\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(name);
    if (match.hasMatch()) {
        const QString rest = name.mid(match.capturedEnd()).trimmed();
        return QStringLiteral("Dr. ") + (rest.isEmpty() ? QStringLiteral("Doctor") : rest);
    }
    return QStringLiteral("Dr. ") + name;
}

bool canJoin(const Json& appointment) { return json::isTrue(appointment, "can_join"); }

// Picks by rank, then by position: the first joinable consultation, otherwise the first paid one,
// leaving out those already past. Given a paid one followed by a joinable one, the second is
// chosen. Nothing is sorted by time, so the order of the input decides between equals.
std::optional<Json> upcomingAppointment(const std::vector<Json>& recent, const QDateTime& nowUtc) {
    // Pointers into the caller's vector avoid copying records while choosing; the returned
    // optional holds its own copy, so it does not depend on that vector afterwards.
    std::vector<const Json*> live;
    for (const Json& row : recent) {
        if (!PortalRecords::isPast(row, nowUtc)) live.push_back(&row);
    }
    for (const Json* row : live) {
        if (canJoin(*row)) return *row;
    }
    for (const Json* row : live) {
        if (PortalRecords::isPaid(*row)) return *row;
    }
    return std::nullopt;
}

// The doctor's start can be reported by a flag or by the online status, and either is enough.
// Neither counts unless the consultation can also be joined.
bool isDoctorReady(const Json& appointment) {
    return canJoin(appointment) && (json::isTrue(appointment, "doctor_started") ||
                                    json::str(appointment, "online_status") == QLatin1String("doctor_started"));
}

QString readyPill(const Json& appointment) {
    // Tested before canJoin() because a ready doctor implies a joinable consultation; in the other
    // order "Doctor Ready" would never appear.
    if (isDoctorReady(appointment)) return QStringLiteral("Doctor Ready");
    if (canJoin(appointment)) return QStringLiteral("Ready to Join");
    return QStringLiteral("Confirmed");
}

QString medicalSystem(const Json& appointment) {
    if (json::has(appointment, "doctor_stream")) return json::text(json::at(appointment, "doctor_stream"));
    return json::str(appointment, "medical_system");
}

// Falls back in steps: the doctor's specialization, then the medical system in capitals, then
// "Specialist". With degrees "BAMS", no specialization and the stream "ayurveda", the line reads
// "BAMS • AYURVEDA".
QString heroSpecialtyLine(const Json& appointment) {
    QString specialty;
    if (json::has(appointment, "doctor_specialization")) {
        specialty = json::text(json::at(appointment, "doctor_specialization"));
    } else {
        specialty = medicalSystem(appointment).toUpper();
        if (specialty.isEmpty()) specialty = QStringLiteral("Specialist");
    }
    return json::str(appointment, "doctor_degrees") + QStringLiteral(" • ") + specialty;
}

// Only adds the zone label; the time is not converted, so the record must already hold it in that
// zone.
QString heroTimeText(const Json& appointment) { return json::str(appointment, "time") + QStringLiteral(" IST"); }

QString statusChipText(const Json& appointment) {
    const QString status = json::str(appointment, "status");
    if (status.isEmpty()) return QStringLiteral("SCHEDULED");
    // Works on a copy because replace() changes the string in place and status is const.
    // "in_progress" becomes "IN PROGRESS".
    return QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

}  // namespace PatientHomeCatalogue
