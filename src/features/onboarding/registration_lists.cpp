/*
 * Hands out the choices of the application forms as tables that are built on first use and then
 * kept for the rest of the run. The plain lists carry one string per row, which is both what is
 * shown and what is picked. The Choice lists keep the two shown texts apart from the value. A
 * stream value such as "ayurveda" links the student functions: it selects the programme table, the
 * year table and the starting pair, and a stream that is not recognised gets the homeopathy set in
 * all three. Nothing here changes after it is built, so calls may come in any order.
 */
#include "features/onboarding/registration_lists.h"

namespace RegistrationLists {

// The text of a row is its only identity, because there is no code or number beside it. Rewording
// a row therefore changes the value a form reads from it, and text saved earlier will no longer
// equal any row.
const QStringList& medicalColleges() {
    // A function-local static is built when the function is first called, and C++11 makes that
    // step safe between threads. It also means that another static object may call this during
    // start-up without depending on the order in which source files are initialised.
    // QStringLiteral lays out the characters at compile time, so the first call assembles the list
    // without converting 150 strings.
    static const QStringList rows = {
        QStringLiteral("All India Institute of Medical Sciences (AIIMS), Ansari Nagar, New Delhi"),
        QStringLiteral("National Institute of Homoeopathy (NIH), Salt Lake, Kolkata"),
        QStringLiteral("Nehru Homoeopathic Medical College & Hospital, Defence Colony, New Delhi"),
        QStringLiteral("Dr. B. R. Sur Homoeopathic Medical College, Hospital & Research Centre, Nanakpura, New Delhi"),
        QStringLiteral("Maulana Azad Medical College (MAMC), Bahadur Shah Zafar Marg, New Delhi"),
        QStringLiteral("Lady Hardinge Medical College, Connaught Place, New Delhi"),
        QStringLiteral("Vardhman Mahavir Medical College & Safdarjung Hospital, Ansari Nagar, New Delhi"),
        QStringLiteral("University College of Medical Sciences (UCMS), Dilshad Garden, Delhi"),
        QStringLiteral("Ayurvedic & Unani Tibbia College, Karol Bagh, New Delhi"),
        QStringLiteral("All India Institute of Ayurveda (AIIA), Sarita Vihar, New Delhi"),
        QStringLiteral("Chaudhary Brahm Prakash Ayurved Charak Sansthan, Khera Dabur, New Delhi"),
        QStringLiteral("Central Council for Research in Homoeopathy (CCRH), Janakpuri, New Delhi"),
        QStringLiteral("National Institute of Unani Medicine (NIUM), Kottigepalya, Bengaluru"),
        QStringLiteral("National Institute of Ayurveda (NIA), Jorawar Singh Gate, Jaipur"),
        QStringLiteral("National Institute of Siddha (NIS), Tambaram Sanatorium, Chennai"),
        QStringLiteral("National Institute of Naturopathy (NIN), Bapu Bhawan, Pune"),
        QStringLiteral("Post Graduate Institute of Medical Education and Research (PGIMER), Sector 12, Chandigarh"),
        QStringLiteral("Dr. Gururaju Government Homoeopathic Medical College (Dr. NTRUHS), Gudivada"),
        QStringLiteral("Government Homoeopathic Medical College, Ramanthapur (KNRUHS), Hyderabad"),
        QStringLiteral("JSPS Government Homoeopathic Medical College, Ramanthapur, Hyderabad"),
        QStringLiteral("Devs Homoeopathic Medical College, Moinabad, Hyderabad"),
        QStringLiteral("Sri Sai Homoeopathic Medical College, Srikakulam"),
        QStringLiteral("Government Homoeopathic Medical College (Dr. NTRUHS), Kadapa"),
        QStringLiteral("Government Homoeopathic Medical College (KUHS), Calicut"),
        QStringLiteral("Government Homoeopathic Medical College (KUHS), Thiruvananthapuram"),
        QStringLiteral("Athurasramam N.S.S. Homoeopathic Medical College, Kottayam"),
        QStringLiteral("Sarada Krishna Homoeopathic Medical College (TNMGRMU), Kulasekharam"),
        QStringLiteral("Vinayaka Mission's Homoeopathic Medical College, Salem"),
        QStringLiteral("Sivaraj Homoeopathic Medical College, Salem"),
        QStringLiteral("Government Homoeopathic Medical College (RGUHS), Bengaluru"),
        QStringLiteral("Father Muller Homoeopathic Medical College (RGUHS), Mangaluru"),
        QStringLiteral("A.M. Shaikh Homoeopathic Medical College (RGUHS), Belagavi"),
        QStringLiteral("Bharati Vidyapeeth Homoeopathic Medical College (MUHS), Katraj, Pune"),
        QStringLiteral("Dr. D. Y. Patil Homoeopathic Medical College (MUHS), Pimpri, Pune"),
        QStringLiteral("Smt. Chandaben Mohanbhai Patel Homoeopathic Medical College (MUHS), Vile Parle, Mumbai"),
        QStringLiteral("Dhondumama Sathe Homoeopathic Medical College (MUHS), Pune"),
        QStringLiteral("Foster Development's Homoeopathic Medical College (MUHS), Aurangabad"),
        QStringLiteral("Government Homoeopathic Medical College (MUHS), Nagpur"),
        QStringLiteral("Yerala Medical Trust's Homoeopathic Medical College (MUHS), Kharghar, Navi Mumbai"),
        QStringLiteral("Anand Homoeopathic Medical College (GUHS), Anand"),
        QStringLiteral("Government Homoeopathic Medical College (GUHS), Bhavnagar"),
        QStringLiteral("Swami Vivekanand Homoeopathic Medical College (GUHS), Bhavnagar"),
        QStringLiteral("Parul Institute of Homoeopathy & Research (Parul University), Vadodara"),
        QStringLiteral("Dr. M.P.K. Homoeopathic Medical College (RUHS), Jaipur"),
        QStringLiteral("Swasthya Kalyan Homoeopathic Medical College (RUHS), Jaipur"),
        QStringLiteral("S.K.H. Homoeopathic Medical College (RUHS), Sikar"),
        QStringLiteral("Government Homoeopathic Medical College (MPMSU), Bhopal"),
        QStringLiteral("Pt. Jawaharlal Nehru Homoeopathic Medical College (MPMSU), Kanpur Road, Jabalpur"),
        QStringLiteral("SKRP Gujarati Homoeopathic Medical College (MPMSU), Indore"),
        QStringLiteral("Shri Guru Nanak Dev Homoeopathic Medical College (MPMSU), Gwalior"),
        QStringLiteral("National Homoeopathic Medical College (Dr. RMLAU), Lucknow"),
        QStringLiteral("Government Homoeopathic Medical College (ABVMU), Ghazipur"),
        QStringLiteral("Government Homoeopathic Medical College (ABVMU), Moradabad"),
        QStringLiteral("Nehru Homoeopathic Medical College (MJPRU), Bareilly"),
        QStringLiteral("R.B.T.S. Government Homoeopathic Medical College (BHU), Muzaffarpur"),
        QStringLiteral("Dr. Halim Homoeopathic Medical College (AKU), Patna"),
        QStringLiteral("Government Homoeopathic Medical College (AKU), Patna"),
        QStringLiteral("Calcutta Homoeopathic Medical College (WBUHS), Kolkata"),
        QStringLiteral("Mahesh Bhattacharyya Homoeopathic Medical College (WBUHS), Howrah"),
        QStringLiteral("D.N. De Homoeopathic Medical College (WBUHS), Tangra, Kolkata"),
        QStringLiteral("Pratap Chandra Memorial Homoeopathic Hospital & College (WBUHS), Kolkata"),
        QStringLiteral("Midnapore Homoeopathic Medical College (WBUHS), Midnapore"),
        QStringLiteral("Dr. Abhin Chandra Homoeopathic Medical College (OUHS), Bhubaneswar"),
        QStringLiteral("Utkalmani Homoeopathic Medical College (OUHS), Rourkela"),
        QStringLiteral("Dr. A.C. Homoeopathic Medical College (Berhampur University), Berhampur"),
        QStringLiteral("Government Homoeopathic Medical College (SUHS), Guwahati"),
        QStringLiteral("Assam Homoeopathic Medical College (SUHS), Nagaon"),
        QStringLiteral("Regional Homoeopathic Medical College (BFUHS), Ludhiana"),
        QStringLiteral("Sri Guru Nanak Dev Homoeopathic Medical College (BFUHS), Ludhiana"),
        QStringLiteral("Punjab Homoeopathic Medical College (BFUHS), Amritsar"),
        QStringLiteral("Homoeopathic Medical College & Hospital (PGIMER affiliated), Sector 26, Chandigarh"),
        QStringLiteral("Government Homoeopathic Medical College (Pt. BDSUHS), Rohtak"),
        QStringLiteral("Jeevan Jyoti Homoeopathic Medical College (Pt. BDSUHS), Panipat"),
        QStringLiteral("Dr. Ram Manohar Lohia Homoeopathic Medical College (SSUHS), Shimla"),
        QStringLiteral("Solan Homoeopathic Medical College (HPU), Solan"),
        QStringLiteral("Government Homoeopathic Medical College (HNBUMU), Dehradun"),
        QStringLiteral("Uttaranchal Homoeopathic Medical College (HNBUMU), Haridwar"),
        QStringLiteral("Government Homoeopathic Medical College & Hospital (Ranchi University), Ranchi"),
        QStringLiteral("Government Homoeopathic Medical College (Pt. DDUHSU), Raipur"),
        QStringLiteral("Sri Ganganagar Homoeopathic Medical College (Tantia University), Sri Ganganagar"),
        QStringLiteral("Father Muller Homoeopathic Hospital, Deralakatte, Mangaluru"),
        QStringLiteral("Mahatma Gandhi Homoeopathic Medical College (RUHS), Jaipur"),
        QStringLiteral("Government Homoeopathic Medical College (KUHS), Thrissur"),
        QStringLiteral("Vinayaka Mission's Homoeopathic Medical College & Hospital, Sankari, Salem"),
        QStringLiteral("Dr. B. D. Jatti Homoeopathic Medical College (RGUHS), Dharwad"),
        QStringLiteral("Bakshi Homoeopathic Medical College (Tripura University), Agartala"),
        QStringLiteral("Government Homoeopathic Medical College (Goa University), Panaji"),
        QStringLiteral("Bihar Homoeopathic Medical College (BRABU), Muzaffarpur"),
        QStringLiteral("Dr. Gururaju Homoeopathic Hospital, Gudivada, Krishna District"),
        QStringLiteral("Government Homoeopathic Medical College (JKUHS), Jammu"),
        QStringLiteral("Manipur Homoeopathic Medical College (Manipur University), Imphal"),
        QStringLiteral("Meghalaya Homoeopathic Medical College (NEHU), Shillong"),
        QStringLiteral("Nagaland Homoeopathic Medical College, Kohima"),
        QStringLiteral("Puducherry Homoeopathic Medical College (Pondicherry University), Puducherry"),
        QStringLiteral("Christian Medical College (CMC), Ida Scudder Road, Vellore"),
        QStringLiteral("Armed Forces Medical College (AFMC), Wanowrie, Pune"),
        QStringLiteral("Seth G.S. Medical College & KEM Hospital, Parel, Mumbai"),
        QStringLiteral("Grant Government Medical College & Sir J.J. Hospital, Byculla, Mumbai"),
        QStringLiteral("Madras Medical College (MMC), Park Town, Chennai"),
        QStringLiteral("Stanley Medical College, Old Jail Road, Chennai"),
        QStringLiteral("Bangalore Medical College & Research Institute (BMCRI), Fort, Bengaluru"),
        QStringLiteral("Kasturba Medical College (KMC), Manipal"),
        QStringLiteral("St. John's Medical College, Koramangala, Bengaluru"),
        QStringLiteral("Osmania Medical College, Koti, Hyderabad"),
        QStringLiteral("Gandhi Medical College, Musheerabad, Secunderabad"),
        QStringLiteral("Andhra Medical College, Maharanipeta, Visakhapatnam"),
        QStringLiteral("Government Medical College (KUHS), Thiruvananthapuram"),
        QStringLiteral("Government Medical College (KUHS), Kozhikode"),
        QStringLiteral("Calcutta Medical College, College Street, Kolkata"),
        QStringLiteral("Institute of Post Graduate Medical Education & Research (IPGMER), Kolkata"),
        QStringLiteral("King George's Medical University (KGMU), Chowk, Lucknow"),
        QStringLiteral("Institute of Medical Sciences (BHU), Varanasi"),
        QStringLiteral("Jawaharlal Nehru Medical College (AMU), Aligarh"),
        QStringLiteral("B.J. Medical College, Civil Hospital Campus, Ahmedabad"),
        QStringLiteral("Government Medical College, Sector 32, Chandigarh"),
        QStringLiteral("Dayanand Medical College & Hospital (DMCH), Ludhiana"),
        QStringLiteral("Sawai Man Singh Medical College (SMS), Jaipur"),
        QStringLiteral("Gandhi Medical College (GMC), Bhopal"),
        QStringLiteral("Netaji Subhash Chandra Bose Medical College, Jabalpur"),
        QStringLiteral("Patna Medical College, Ashok Rajpath, Patna"),
        QStringLiteral("SCB Medical College, Cuttack"),
        QStringLiteral("Gauhati Medical College, Bhangagarh, Guwahati"),
        QStringLiteral("Government Medical College, Nagpur"),
        QStringLiteral("Jawaharlal Institute of Postgraduate Medical Education & Research (JIPMER), Puducherry"),
        QStringLiteral("Kasturba Medical College, Light House Hill Road, Mangaluru"),
        QStringLiteral("Mysore Medical College & Research Institute, Irwin Road, Mysuru"),
        QStringLiteral("Rajendra Institute of Medical Sciences (RIMS), Bariatu, Ranchi"),
        QStringLiteral("Pt. B.D. Sharma PGIMS, Rohtak"),
        QStringLiteral("Indira Gandhi Medical College, Shimla"),
        QStringLiteral("Institute of Teaching & Research in Ayurveda (ITRA), Jamnagar"),
        QStringLiteral("Faculty of Ayurveda, Institute of Medical Sciences (BHU), Varanasi"),
        QStringLiteral("Government Ayurveda College (KUHS), Thiruvananthapuram"),
        QStringLiteral("Vaidyaratnam Ayurveda College, Ollur, Thrissur"),
        QStringLiteral("Government Ayurveda Medical College (RGUHS), Bengaluru"),
        QStringLiteral("Sri Dharmasthala Manjunatheshwara College of Ayurveda (SDM), Hassan"),
        QStringLiteral("Tilak Ayurved Mahavidyalaya (MUHS), Rasta Peth, Pune"),
        QStringLiteral("R.A. Podar Medical College (Ayurved), Worli, Mumbai"),
        QStringLiteral("Government Ayurved College (MUHS), Nagpur"),
        QStringLiteral("Bharati Vidyapeeth College of Ayurved, Katraj, Pune"),
        QStringLiteral("Government Akhandanand Ayurveda College (GAU), Ahmedabad"),
        QStringLiteral("Dr. Sarvepalli Radhakrishnan Rajasthan Ayurved University, Jodhpur"),
        QStringLiteral("Pt. Khushilal Sharma Government Ayurveda College, Bhopal"),
        QStringLiteral("State Ayurvedic College & Hospital, Lucknow"),
        QStringLiteral("Government Ayurvedic College, Patna"),
        QStringLiteral("Gopabandhu Ayurveda Mahavidyalaya, Puri"),
        QStringLiteral("J.B. Roy State Ayurvedic Medical College, Kolkata"),
        QStringLiteral("Dr. B.R.K.R. Government Ayurvedic Medical College, Erragadda, Hyderabad"),
        QStringLiteral("Government Ayurveda College, Guwahati"),
        QStringLiteral("Shri Krishna Government Ayurvedic College, Kurukshetra"),
        QStringLiteral("Other University / Medical College (Enter Manually)")};
    // The reference stays valid until the statics are destroyed at program exit, so a caller may
    // keep it. A caller that copies the list shares its data until one side is written to, and a
    // change to such a copy never reaches this table.
    return rows;
}

// RegistrationUi::isManualPick recognises the last row by the words "Other" and "Manually", which
// occur in no other row here. A new degree whose text held either word would be taken for the row
// that asks for typed text. The test is case-sensitive, so "Orthopaedics" and
// "Otorhinolaryngology" do not trigger it.
const QStringList& qualifications() {
    // Some rows have the same text as a value in studentProgrammes, for example "BHMS - Bachelor
    // of Homoeopathic Medicine and Surgery", but this is not a rule. The MBBS row here reads
    // "Bachelor of Medicine, Bachelor of Surgery" while the student value reads "Bachelor of
    // Medicine and Bachelor of Surgery". Comparing a degree across the two lists by whole string
    // works for the first and fails for the second.
    static const QStringList rows = {
        QStringLiteral("BHMS - Bachelor of Homoeopathic Medicine and Surgery"),
        QStringLiteral("MD (Homoeopathy) - Doctor of Medicine in Homoeopathy"),
        QStringLiteral("MBBS - Bachelor of Medicine, Bachelor of Surgery"),
        QStringLiteral("MD (General Medicine)"),
        QStringLiteral("MD (Pediatrics)"),
        QStringLiteral("MD (Dermatology, Venereology & Leprosy)"),
        QStringLiteral("MD (Psychiatry)"),
        QStringLiteral("MS (General Surgery)"),
        QStringLiteral("MS (Orthopaedics)"),
        QStringLiteral("MS (Obstetrics & Gynaecology)"),
        QStringLiteral("MS (Ophthalmology)"),
        QStringLiteral("MS (ENT / Otorhinolaryngology)"),
        QStringLiteral("BAMS - Bachelor of Ayurvedic Medicine and Surgery"),
        QStringLiteral("MD (Ayurveda)"),
        QStringLiteral("MS (Ayurveda)"),
        QStringLiteral("BNYS - Bachelor of Naturopathy and Yogic Sciences"),
        QStringLiteral("BUMS - Bachelor of Unani Medicine and Surgery"),
        QStringLiteral("BSMS - Bachelor of Siddha Medicine and Surgery"),
        QStringLiteral("DHMS - Diploma in Homoeopathic Medicine and Surgery"),
        QStringLiteral("DNB - Diplomate of National Board"),
        QStringLiteral("PG Diploma in Clinical Healthcare"),
        QStringLiteral("Other Medical Degree / Qualification (Enter Manually)")};
    return rows;
}

// The rows run from the national bodies to the state homoeopathic ones, then to two general rows
// for a state medical council and a state ayurvedic and unani board. The general rows name no
// state and do not count as a manual pick, so choosing one yields just that general text.
const QStringList& registrationCouncils() {
    // A row may name two bodies around a slash, such as "(CCH) / ... (NCH)". It is still one
    // string and one pick, so code that splits on "/" would break it apart, and would also cut the
    // last row in two.
    static const QStringList rows = {
        QStringLiteral("Central Council of Homoeopathy (CCH) / National Commission for Homoeopathy (NCH)"),
        QStringLiteral("National Medical Commission (NMC) / Medical Council of India (MCI)"),
        QStringLiteral("National Commission for Indian System of Medicine (NCISM)"),
        QStringLiteral("Maharashtra Council of Homoeopathy, Mumbai"),
        QStringLiteral("Delhi Homoeopathic Medical Council, New Delhi"),
        QStringLiteral("Karnataka State Homoeopathic Medical Board, Bengaluru"),
        QStringLiteral("Andhra Pradesh Homoeopathy Board, Vijayawada"),
        QStringLiteral("Telangana State Homoeopathy Board, Hyderabad"),
        QStringLiteral("Tamil Nadu Homoeopathy Medical Council, Chennai"),
        QStringLiteral("Kerala State Medical Council (Homoeopathy), Thiruvananthapuram"),
        QStringLiteral("West Bengal Council of Homoeopathic Medicine, Kolkata"),
        QStringLiteral("Uttar Pradesh Homoeopathic Medicine Board, Lucknow"),
        QStringLiteral("Gujarat Council of Homoeopathy, Gandhinagar"),
        QStringLiteral("Punjab State Council of Homoeopathy, Chandigarh"),
        QStringLiteral("Rajasthan Council of Homoeopathy, Jaipur"),
        QStringLiteral("Madhya Pradesh State Council of Homoeopathy, Bhopal"),
        QStringLiteral("Bihar State Homoeopathic Medical Board, Patna"),
        QStringLiteral("Orissa State Council of Homoeopathy, Bhubaneswar"),
        QStringLiteral("State Medical Council (Allopathy / NMC State Body)"),
        QStringLiteral("State Ayurvedic & Unani Medical Board"),
        QStringLiteral("Other Medical Council / State Board (Enter Manually)")};
    return rows;
}

// These rows are bare language names with no manual row at the end, so isManualPick is false for
// each of the 13 and resolvedPick returns the name itself. A language missing here cannot be typed
// in through that route.
const QStringList& consultationLanguages() {
    // The names are stored in English and not passed through tr(), so the same string is shown and
    // read back whatever language the application runs in. Wrapping them in tr() would make the
    // picked value depend on the locale.
    static const QStringList rows = {
        QStringLiteral("English"),
        QStringLiteral("Hindi"),
        QStringLiteral("Telugu"),
        QStringLiteral("Tamil"),
        QStringLiteral("Kannada"),
        QStringLiteral("Malayalam"),
        QStringLiteral("Marathi"),
        QStringLiteral("Gujarati"),
        QStringLiteral("Bengali"),
        QStringLiteral("Punjabi"),
        QStringLiteral("Odia"),
        QStringLiteral("Urdu"),
        QStringLiteral("Assamese")};
    return rows;
}

// Like the languages, this list has no row for typed text, and its nine labels double as the
// values. Punctuation is part of the value: "Skin & hair" and "Women's health" have to be compared
// with the ampersand and the apostrophe in place.
const QStringList& specialities() {
    // The ampersand is stored as a plain character. Qt widgets that support mnemonics, such as
    // buttons and check boxes, read a single "&" as a shortcut marker, so "Skin & hair" has to be
    // written with "&&" when it becomes the text of one. The stored row should keep the single
    // form, since it is also the value.
    static const QStringList rows = {
        QStringLiteral("General care"),
        QStringLiteral("Skin & hair"),
        QStringLiteral("Mental wellness"),
        QStringLiteral("ENT care"),
        QStringLiteral("Women's health"),
        QStringLiteral("Heart care"),
        QStringLiteral("Digestive care"),
        QStringLiteral("Child care"),
        QStringLiteral("Autism")};
    return rows;
}

// Both shown texts of a row are equal here, because they are short enough for the closed field as
// well. Compare streams by the third member: "🌿 Homeopathy (BHMS / MD / CCH)" is only for display,
// while "homeopathy" is the value.
const QList<Choice>& doctorStreams() {
    // The order is homeopathy, allopathy, ayurveda, whereas studentStreams has homeopathy,
    // ayurveda, allopathy. A row index therefore must not be carried from one list to the other:
    // index 1 is "allopathy" here and "ayurveda" there.
    static const QList<Choice> rows = {
        {QStringLiteral("🌿 Homeopathy (BHMS / MD / CCH)"), QStringLiteral("🌿 Homeopathy (BHMS / MD / CCH)"), QStringLiteral("homeopathy")},
        {QStringLiteral("🩺 Allopathy (MBBS / MD / NMC)"), QStringLiteral("🩺 Allopathy (MBBS / MD / NMC)"), QStringLiteral("allopathy")},
        {QStringLiteral("🌿 Ayurveda (BAMS / MD)"), QStringLiteral("🌿 Ayurveda (BAMS / MD)"), QStringLiteral("ayurveda")}};
    return rows;
}

// The values are fixed identifiers that stay the same when the wording of a row is edited. Code
// that branches on the kind of practice should test these and not the text.
const QList<Choice>& practiceTypes() {
    // The first two rows both mention a new clinic, so the wording alone does not separate them.
    // "new_with_online" is the one that includes online consultation, and "existing_offline" also
    // covers a new clinic that is offline, as its text "existing/new" shows.
    static const QList<Choice> rows = {
        {QStringLiteral("🏥 Setting up new offline clinic with online consultation"), QStringLiteral("🏥 Setting up new offline clinic with online consultation"), QStringLiteral("new_with_online")},
        {QStringLiteral("🏢 Using for existing/new offline clinic"), QStringLiteral("🏢 Using for existing/new offline clinic"), QStringLiteral("existing_offline")},
        {QStringLiteral("🌐 Only for online consultation"), QStringLiteral("🌐 Only for online consultation"), QStringLiteral("online_only")}};
    return rows;
}

// The three values are the keys for studentProgrammes, studentYears and studentDefaults, which
// compare them exactly. A stream added here also needs a table and a branch in each of those
// functions; without them its students would be offered the homeopathy rows.
const QList<Choice>& studentStreams() {
    // The closed text drops the postgraduate degree to save width: "🌿 Homoeopathy (BHMS / MD-Hom)"
    // in the open list becomes "🌿 Homoeopathy (BHMS)" in the closed field. The value is spelled
    // "homeopathy", without the second "o" of the shown text, so it cannot be derived from the
    // label by lower-casing.
    static const QList<Choice> rows = {
        {QStringLiteral("🌿 Homoeopathy (BHMS / MD-Hom)"), QStringLiteral("🌿 Homoeopathy (BHMS)"), QStringLiteral("homeopathy")},
        {QStringLiteral("🍃 Ayurveda (BAMS / MD-Ayu)"), QStringLiteral("🍃 Ayurveda (BAMS)"), QStringLiteral("ayurveda")},
        {QStringLiteral("🩺 Modern Medicine (MBBS / MD-MS)"), QStringLiteral("🩺 Modern Medicine (MBBS)"), QStringLiteral("allopathy")}};
    return rows;
}

// Picks one of three tables by the stream's value. For "allopathy" the first row shows "🩺 MBBS"
// when closed and yields "MBBS - Bachelor of Medicine and Bachelor of Surgery". The result refers
// to a different list for each stream, so a caller that keeps the reference has to call again
// after the stream changes.
const QList<Choice>& studentProgrammes(const QString& stream) {
    // All three tables stand before the tests on the stream, so the first call builds all of them
    // whichever one it returns. Each has the same order: first degree, postgraduate degree,
    // internship. studentDefaults relies on the exact value of the first row, so a change to that
    // string has to be made there too.
    static const QList<Choice> ayurveda = {
        {QStringLiteral("🍃 BAMS (Bachelor of Ayurvedic Med & Surg)"), QStringLiteral("🍃 BAMS (Ayurveda)"), QStringLiteral("BAMS - Bachelor of Ayurvedic Medicine and Surgery")},
        {QStringLiteral("🎓 MD / MS - Ayurveda (Post-Graduate)"), QStringLiteral("🎓 MD / MS - Ayurveda"), QStringLiteral("MD / MS (Ayurveda) - Post-Graduate Degree")},
        {QStringLiteral("🏥 Rotatory Ayurvedic Internship (Intern)"), QStringLiteral("🏥 Internship"), QStringLiteral("Intern - Ayurvedic Rotatory Internship")}};
    static const QList<Choice> allopathy = {
        {QStringLiteral("🩺 MBBS (Bachelor of Medicine & Surgery)"), QStringLiteral("🩺 MBBS"), QStringLiteral("MBBS - Bachelor of Medicine and Bachelor of Surgery")},
        {QStringLiteral("🎓 MD / MS - Modern Medicine (Postgraduate)"), QStringLiteral("🎓 MD / MS - Modern Med"), QStringLiteral("MD / MS (Modern Medicine) - Post-Graduate Degree")},
        {QStringLiteral("🏥 Compulsory Rotatory Internship (CRMI)"), QStringLiteral("🏥 Internship (CRMI)"), QStringLiteral("Intern - Compulsory Rotatory Medical Internship (CRMI)")}};
    // The internship row closes to "🏥 Internship" here and in the ayurveda table, yet the values
    // differ: "Intern - Compulsory Rotatory Internship" against "Intern - Ayurvedic Rotatory
    // Internship". Identify the row by its value, since the closed text does not tell the streams
    // apart.
    static const QList<Choice> homeopathy = {
        {QStringLiteral("🌿 BHMS (Bachelor of Homoeopathic Med & Surg)"), QStringLiteral("🌿 BHMS (Homeopathy)"), QStringLiteral("BHMS - Bachelor of Homoeopathic Medicine and Surgery")},
        {QStringLiteral("🎓 MD - Homoeopathy (Post-Graduate)"), QStringLiteral("🎓 MD - Homoeopathy"), QStringLiteral("MD (Homoeopathy) - Doctor of Medicine in Homoeopathy")},
        {QStringLiteral("🏥 Rotatory Medical Internship (Intern)"), QStringLiteral("🏥 Internship"), QStringLiteral("Intern - Compulsory Rotatory Internship")}};
    // The comparison is exact and case-sensitive: "Ayurveda" or "ayurveda " with a trailing space
    // does not match and falls through to the last return.
    if (stream == QLatin1String("ayurveda")) return ayurveda;
    if (stream == QLatin1String("allopathy")) return allopathy;
    // Homeopathy is the fallback as well as a stream of its own, so an empty or unknown stream
    // still gives a filled list. The caller gets no sign that the stream was not recognised.
    return homeopathy;
}

// Chooses by stream in the same way as studentProgrammes, but does not look at the programme. The
// rows for a stream thus cover its undergraduate, internship and postgraduate stages together, and
// a pair such as BHMS with "MD (Homoeopathy) Part 1" is not ruled out here.
const QList<Choice>& studentYears(const QString& stream) {
    // The undergraduate rows repeat one string three times, but the later ones do not. "MD / MS
    // (Ayurveda) - 1st Year" in the open list closes to "MD / MS - 1st Year" and has the value "MD
    // / MS (Ayurveda) Part 1"; the final year becomes "Part 2". Looking a row up by its shown text
    // would miss these.
    static const QList<Choice> ayurveda = {
        {QStringLiteral("1st Professional BAMS"), QStringLiteral("1st Professional BAMS"), QStringLiteral("1st Professional BAMS")},
        {QStringLiteral("2nd Professional BAMS"), QStringLiteral("2nd Professional BAMS"), QStringLiteral("2nd Professional BAMS")},
        {QStringLiteral("3rd Professional BAMS"), QStringLiteral("3rd Professional BAMS"), QStringLiteral("3rd Professional BAMS")},
        {QStringLiteral("Final Professional BAMS"), QStringLiteral("Final Professional BAMS"), QStringLiteral("Final Professional BAMS")},
        {QStringLiteral("Compulsory Rotatory Internship (Intern)"), QStringLiteral("Compulsory Internship"), QStringLiteral("Rotatory Internship (Intern)")},
        {QStringLiteral("MD / MS (Ayurveda) - 1st Year"), QStringLiteral("MD / MS - 1st Year"), QStringLiteral("MD / MS (Ayurveda) Part 1")},
        {QStringLiteral("MD / MS (Ayurveda) - Final Year"), QStringLiteral("MD / MS - Final Year"), QStringLiteral("MD / MS (Ayurveda) Part 2")}};
    // This table has six rows where the other two have seven, because one row covers postgraduate
    // years 1 to 3. An index past the third year therefore does not mean the same stage in every
    // stream: index 4 is the internship in all three, but index 5 is the whole residency here and
    // only the first MD year elsewhere.
    static const QList<Choice> allopathy = {
        {QStringLiteral("1st MBBS (Phase 1)"), QStringLiteral("1st MBBS (Phase 1)"), QStringLiteral("1st MBBS (Phase 1)")},
        {QStringLiteral("2nd MBBS (Phase 2)"), QStringLiteral("2nd MBBS (Phase 2)"), QStringLiteral("2nd MBBS (Phase 2)")},
        {QStringLiteral("3rd MBBS Part 1 (Phase 3 Pt 1)"), QStringLiteral("3rd MBBS Part 1"), QStringLiteral("3rd MBBS Part 1")},
        {QStringLiteral("3rd MBBS Part 2 / Final MBBS"), QStringLiteral("3rd MBBS Part 2 / Final"), QStringLiteral("3rd MBBS Part 2 / Final MBBS")},
        {QStringLiteral("Compulsory Rotatory Internship (CRMI)"), QStringLiteral("Compulsory Internship (CRMI)"), QStringLiteral("Compulsory Rotatory Internship (CRMI)")},
        {QStringLiteral("Postgraduate Resident (PGY 1-3)"), QStringLiteral("Postgraduate Resident (PGY)"), QStringLiteral("Postgraduate Resident (PGY 1-3)")}};
    // "Final Year" occurs in two values, "4th Year / Final Year BHMS" and "Final Year / Rotatory
    // Internship", so a substring search cannot tell the last study year from the internship. The
    // internship's list text equals the one in the ayurveda table, but its value does not.
    static const QList<Choice> homeopathy = {
        {QStringLiteral("1st Year BHMS"), QStringLiteral("1st Year BHMS"), QStringLiteral("1st Year BHMS")},
        {QStringLiteral("2nd Year BHMS"), QStringLiteral("2nd Year BHMS"), QStringLiteral("2nd Year BHMS")},
        {QStringLiteral("3rd Year BHMS"), QStringLiteral("3rd Year BHMS"), QStringLiteral("3rd Year BHMS")},
        {QStringLiteral("4th Year / Final Year BHMS"), QStringLiteral("4th Year / Final BHMS"), QStringLiteral("4th Year / Final Year BHMS")},
        {QStringLiteral("Compulsory Rotatory Internship (Intern)"), QStringLiteral("Compulsory Internship"), QStringLiteral("Final Year / Rotatory Internship")},
        {QStringLiteral("MD (Homoeopathy) - 1st Year"), QStringLiteral("MD (Hom) - 1st Year"), QStringLiteral("MD (Homoeopathy) Part 1")},
        {QStringLiteral("MD (Homoeopathy) - Final Year"), QStringLiteral("MD (Hom) - Final Year"), QStringLiteral("MD (Homoeopathy) Part 2")}};
    if (stream == QLatin1String("ayurveda")) return ayurveda;
    if (stream == QLatin1String("allopathy")) return allopathy;
    // This has to stay the same fallback as in studentProgrammes and studentDefaults. If one of
    // them fell back to another stream, an unknown value would pair, say, BHMS programmes with
    // MBBS years.
    return homeopathy;
}

// Each pair repeats two values from the tables above: the first programme and the third year of
// the stream. They must match character for character, because RegistrationUi::selectValue looks
// for an exact value and leaves the box with no selection when it finds none. The strings are
// written out again here, so nothing but care keeps them in step. The result is returned by value
// and belongs to the caller.
StudentDefaults studentDefaults(const QString& stream) {
    if (stream == QLatin1String("ayurveda")) return {QStringLiteral("BAMS - Bachelor of Ayurvedic Medicine and Surgery"), QStringLiteral("3rd Professional BAMS")};
    // The year is the value "3rd MBBS Part 1" and not the list text "3rd MBBS Part 1 (Phase 3 Pt
    // 1)". With the longer text a lookup by value would find no row.
    if (stream == QLatin1String("allopathy")) return {QStringLiteral("MBBS - Bachelor of Medicine and Bachelor of Surgery"), QStringLiteral("3rd MBBS Part 1")};
    return {QStringLiteral("BHMS - Bachelor of Homoeopathic Medicine and Surgery"), QStringLiteral("3rd Year BHMS")};
}

}  // namespace RegistrationLists
