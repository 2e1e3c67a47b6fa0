/*
 * Supplies the student part of a registration form: the academic card, the three required
 * documents, the fields to send and the success page. The stream, programme and year are kept in
 * members, and the combo boxes are set from them by refresh(); a new stream replaces the other two
 * with its defaults. College and state can be picked from a list or typed by hand, and college()
 * and collegeState() settle which text counts. The card has to be built before the methods that
 * read its inputs are called.
 */
#include "features/student/student_registration_details.h"

#include "core/app/async.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/searchable_selection_dialog.h"
#include "features/auth/presentation/indian_states.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace RegistrationUi;

namespace {

const QColor kBlue(0xFF1E40AF);

// These keys tie the upload slots to missingDocument() and sentDocuments(), so a new document has
// to be added in all three places.
const QString kPhoto = QStringLiteral("profile_photo");
const QString kIdCard = QStringLiteral("college_id_card");
const QString kMarks = QStringLiteral("last_semester_marks_certificate");

// A stream other than "ayurveda" or "allopathy" falls through to the homoeopathic wording, here
// and in the two functions below.
QString collegeCaption(const QString& stream) {
    if (stream == QLatin1String("ayurveda")) return QStringLiteral("Ayurvedic Medical College / University *");
    if (stream == QLatin1String("allopathy")) return QStringLiteral("Medical College / Institute (MBBS) *");
    return QStringLiteral("Homoeopathic Medical College / University *");
}

QString collegeDialogTitle(const QString& stream) {
    if (stream == QLatin1String("ayurveda")) return QStringLiteral("Search & Select Ayurvedic Medical College");
    if (stream == QLatin1String("allopathy")) return QStringLiteral("Search & Select Medical College (MBBS)");
    return QStringLiteral("Search & Select Homoeopathic Medical College");
}

QString practiceLabel(const QString& stream) {
    if (stream == QLatin1String("ayurveda")) return QStringLiteral("BAMS Student");
    if (stream == QLatin1String("allopathy")) return QStringLiteral("MBBS Student");
    return QStringLiteral("BHMS Student");
}

// Keeps just the block that labelled() returns; its other parts are not needed, because the combo
// boxes wrapped this way have no check registered.
QWidget* captioned(QWidget* parent, const QString& caption, QWidget* input, const QString& name) {
    return labelled(parent, caption, input, name).block;
}

}  // namespace

QList<QWidget*> StudentRegistrationDetails::buildCards(QWidget* parent, FormChecks& checks) {
    SectionCard card = sectionCard(parent, QStringLiteral("academicCard"), QStringLiteral("Step 2: Medical Stream, Degree & College Details"),
                                   QStringLiteral("Select your medical stream (BHMS, BAMS, or MBBS), degree program, and medical college."),
                                   MaterialIcons::icon(u"school", kBlue, 24), kBlue);
    QWidget* body = card.card;
    QVBoxLayout* col = card.body;

    // The boxes for programme and year are filled for the stream held at this moment; setStream()
    // refills them when it changes.
    streamBox_ = choiceBox(body, QStringLiteral("studentStreamField"), RegistrationLists::studentStreams());
    col->addWidget(captioned(body, QStringLiteral("Medical Stream *"), streamBox_, QStringLiteral("studentStreamFieldError")));
    programmeBox_ = choiceBox(body, QStringLiteral("programmeField"), RegistrationLists::studentProgrammes(stream_));
    col->addWidget(captioned(body, QStringLiteral("Academic Degree Program *"), programmeBox_, QStringLiteral("programmeFieldError")));
    yearBox_ = choiceBox(body, QStringLiteral("yearField"), RegistrationLists::studentYears(stream_));
    col->addWidget(captioned(body, QStringLiteral("Current Academic Year / Stage *"), yearBox_, QStringLiteral("yearFieldError")));

    college_ = pickField(body, QStringLiteral("collegeField"), collegeCaption(stream_), MaterialIcons::icon(u"school", kBlue, 20),
                         QStringLiteral("Tap to search college (type to filter)..."));
    col->addWidget(college_.block);
    otherCollege_ = textField(body, QStringLiteral("otherCollegeField"), QStringLiteral("Enter Medical College Name Manually *"),
                              MaterialIcons::icon(u"edit", kBlue, 20), QStringLiteral("Enter college or university full name"));
    col->addWidget(otherCollege_.block);
    state_ = pickField(body, QStringLiteral("collegeStateField"), QStringLiteral("College State / Region *"),
                       MaterialIcons::icon(u"map", kBlue, 20), QStringLiteral("Tap to select state..."));
    col->addWidget(state_.block);
    otherState_ = textField(body, QStringLiteral("otherCollegeStateField"), QStringLiteral("Enter State / Region Manually *"),
                            MaterialIcons::icon(u"edit", kBlue, 20), QStringLiteral("Enter college state / region"));
    col->addWidget(otherState_.block);
    TextField roll = textField(body, QStringLiteral("rollNumberField"), QStringLiteral("Student Roll Number / Enrollment ID *"),
                               MaterialIcons::icon(u"badge", kBlue, 20), QStringLiteral("Enter roll number or university enrollment ID"));
    rollNumber_ = roll.edit;
    col->addWidget(roll.block);

    // Plain local pointers, so that the lambdas below can capture the inputs themselves. The
    // checks must not run once these widgets are deleted.
    PickField* collegeEdit = college_.edit;
    QLineEdit* otherCollegeEdit = otherCollege_.edit;
    PickField* stateEdit = state_.edit;
    QLineEdit* otherStateEdit = otherState_.edit;
    // A check returns the message to show, or an empty string if the input passes. Text is trimmed
    // first, so blanks alone count as empty.
    checks.add(collegeEdit, college_.error,
               [collegeEdit] { return collegeEdit->text().trimmed().isEmpty() ? QStringLiteral("Medical College name is required") : QString(); });
    // The typed name is required just when the pick stands for manual entry. Otherwise its field
    // is hidden and must not hold up the form.
    checks.add(otherCollegeEdit, otherCollege_.error, [collegeEdit, otherCollegeEdit] {
        return isManualPick(collegeEdit->text()) && otherCollegeEdit->text().trimmed().isEmpty()
                   ? QStringLiteral("Please enter your college name manually")
                   : QString();
    });
    checks.add(stateEdit, state_.error,
               [stateEdit] { return stateEdit->text().trimmed().isEmpty() ? QStringLiteral("College state is required") : QString(); });
    checks.add(otherStateEdit, otherState_.error, [stateEdit, otherStateEdit] {
        return isManualPick(stateEdit->text()) && otherStateEdit->text().trimmed().isEmpty() ? QStringLiteral("Please enter state manually")
                                                                                               : QString();
    });
    // The roll number is the one input here without a pick list, so it needs a single check for
    // empty text.
    checks.add(rollNumber_, roll.error, [this] {
        return rollNumber_->text().trimmed().isEmpty() ? QStringLiteral("Student roll number / enrollment ID is required") : QString();
    });

    // The title is passed as a function because the stream can change after the card is built. The
    // list is passed by address, so it has to outlive the field.
    offerList(parent, collegeEdit, otherCollegeEdit, [this] { return collegeDialogTitle(stream_); },
              &RegistrationLists::medicalColleges());
    offerList(parent, stateEdit, otherStateEdit, [] { return QStringLiteral("Select College State / Jurisdiction"); },
              &kIndianStates());
    // Each change of either pick runs refresh(), which shows or hides the matching manual field.
    connect(collegeEdit, &QLineEdit::textChanged, this, &StudentRegistrationDetails::refresh);
    connect(stateEdit, &QLineEdit::textChanged, this, &StudentRegistrationDetails::refresh);
    // Connected after the boxes were filled, so building them does not trigger these handlers.
    // From here on, a choice is written to its member, which the sent fields are taken from.
    connect(streamBox_, &QComboBox::currentIndexChanged, this, [this] { setStream(choiceValue(streamBox_)); });
    connect(programmeBox_, &QComboBox::currentIndexChanged, this, [this] { qualification_ = choiceValue(programmeBox_); });
    connect(yearBox_, &QComboBox::currentIndexChanged, this, [this] { yearOfStudy_ = choiceValue(yearBox_); });
    // Selects the stored values and hides manual fields that are not needed, before the card is
    // first seen.
    refresh();
    return {card.card};
}

// The stream box is the first input of the card; it exists once buildCards() has run.
QWidget* StudentRegistrationDetails::firstField() const { return streamBox_; }

void StudentRegistrationDetails::setStream(const QString& stream) {
    // An unchanged stream returns early, which keeps the programme and year already chosen. It
    // also stops a loop, as refresh() selects the stream in the box whose change handler calls
    // this method.
    if (stream.isEmpty() || stream == stream_) return;
    stream_ = stream;
    const RegistrationLists::StudentDefaults defaults = RegistrationLists::studentDefaults(stream);
    // The old programme and year belong to the former stream, so both are replaced by defaults.
    // These have to be entries of the lists loaded below for refresh() to find them. College and
    // state picks are left alone.
    qualification_ = defaults.programme;
    yearOfStudy_ = defaults.year;
    setChoices(programmeBox_, RegistrationLists::studentProgrammes(stream));
    setChoices(yearBox_, RegistrationLists::studentYears(stream));
    refresh();
}

// Carries the members over to the widgets, and can be called again at any time without changing
// the stored choices' meaning.
void StudentRegistrationDetails::refresh() {
    // Before buildCards() there are no inputs to update, so the call does nothing.
    if (!streamBox_) return;
    selectValue(streamBox_, stream_);
    selectValue(programmeBox_, qualification_);
    selectValue(yearBox_, yearOfStudy_);
    // The caption label is looked up by an object name that extends the field's own name,
    // "collegeField". If that name changes in buildCards(), the lookup finds nothing and the
    // caption stops following the stream.
    if (auto* caption = college_.block->findChild<QLabel*>(QStringLiteral("collegeFieldErrorCaption"))) {
        caption->setText(collegeCaption(stream_));
    }
    // Hiding does not clear the text, so a typed name is still there if the user goes back to
    // manual entry.
    otherCollege_.block->setVisible(isManualPick(college_.edit->text()));
    otherState_.block->setVisible(isManualPick(state_.edit->text()));
}

// Use these two instead of reading the edits, since the pick alone may just say that the name is
// typed by hand.
QString StudentRegistrationDetails::college() const { return resolvedPick(college_.edit->text(), otherCollege_.edit->text()); }
QString StudentRegistrationDetails::collegeState() const { return resolvedPick(state_.edit->text(), otherState_.edit->text()); }

QList<DocumentSlot> StudentRegistrationDetails::documentSlots() const {
    return {
        {kPhoto, QStringLiteral("Student Photo (Mandatory) *"), QStringLiteral("Clear passport/headshot photo (JPG, PNG, WEBP up to 10 MB)"),
         true, true},
        {kIdCard, QStringLiteral("College Student ID Card (Mandatory) *"),
         QStringLiteral("Upload valid College Student ID Card with photo (PDF, JPG, PNG up to 10 MB)"), false, true},
        {kMarks, QStringLiteral("Latest Semester Marks Memo / Bonafide Certificate *"),
         QStringLiteral("Upload last semester marks sheet, college bonafide letter, or hall ticket (PDF, JPG, PNG up to 10 MB)"), false,
         true},
    };
}

QString StudentRegistrationDetails::documentsSubtitle() const {
    return QStringLiteral("Upload your Student Photo, College ID Card, and Latest Semester Marks Memo / Bonafide Certificate.");
}

// Tests in the order of the slots and returns the message for the first gap; an empty string means
// all three are present. With the photo filled and the other two missing, the ID card is named.
QString StudentRegistrationDetails::missingDocument(const std::function<bool(const QString&)>& filled) const {
    if (!filled(kPhoto)) return QStringLiteral("Please upload your Student Photo (Mandatory).");
    if (!filled(kIdCard)) return QStringLiteral("Please upload your College Student ID card (Mandatory).");
    if (!filled(kMarks)) return QStringLiteral("Please upload your Latest Semester Marks Memo or Bonafide Certificate (Mandatory).");
    return {};
}

QStringList StudentRegistrationDetails::sentDocuments(const std::function<bool(const QString&)>& filled) const {
    QStringList out;
    // The order is fixed by this list, not by the order in which the files were chosen.
    for (const QString& field : {kPhoto, kIdCard, kMarks}) {
        if (filled(field)) out.append(field);
    }
    return out;
}

// Expects a form that has passed its checks, yet copes with an empty state or roll number by
// leaving out the separator and the brackets.
void StudentRegistrationDetails::appendFields(MultipartFields& fields, const Applicant& applicant) const {
    const QString state = collegeState();
    const QString roll = rollNumber_->text().trimmed();
    fields.append(QStringLiteral("is_student"), QStringLiteral("true"));
    fields.append(QStringLiteral("doctor_stream"), stream_);
    fields.append(QStringLiteral("qualification"), qualification_);
    // College and state share one field: "City College" and "Kerala" are sent as "City College,
    // Kerala".
    fields.append(QStringLiteral("college_details"), state.isEmpty() ? college() : college() + QStringLiteral(", ") + state);
    // The roll number has no field of its own and travels with the year: "Final Year" and roll
    // "42" become "Final Year (Roll: 42)".
    fields.append(QStringLiteral("current_semester"),
                  roll.isEmpty() ? yearOfStudy_ : yearOfStudy_ + QStringLiteral(" (Roll: ") + roll + QLatin1Char(')'));
    // These values are the same for each student. The clinic name below is made up from the
    // applicant: the name "Test User" in the stream "allopathy" gives "Test User (MBBS Student)".
    fields.append(QStringLiteral("clinic_type"), QStringLiteral("new"));
    fields.append(QStringLiteral("online_only"), QStringLiteral("false"));
    fields.append(QStringLiteral("clinic_name"), applicant.fullName + QStringLiteral(" (") + practiceLabel(stream_) + QLatin1Char(')'));
    fields.append(QStringLiteral("clinic_details"), QStringLiteral("Student Practice & Training Portal"));
    // Added even when the referral is empty, so the field is present in each request.
    fields.append(QStringLiteral("referral_code"), applicant.referral);
}

// The second argument is unused, so its value has no effect on the page.
SuccessPage StudentRegistrationDetails::successPage(const Applicant& applicant, const QString&) const {
    SuccessPage page;
    page.title = QStringLiteral("Student Application Submitted!");
    page.message = QStringLiteral("Thank you, %1. Your student registration has been received for review. Our team will verify your "
                                  "College ID and semester marks.")
                       .arg(applicant.fullName);
    page.panelTitle = QStringLiteral("Application Summary:");
    // The summary shows the college without its state and the year without the roll number, so it
    // is shorter than what appendFields() sends.
    page.panelLines = {QStringLiteral("• Name: ") + applicant.fullName, QStringLiteral("• Program: ") + qualification_,
                       QStringLiteral("• College: ") + college(), QStringLiteral("• Stage: ") + yearOfStudy_};
    page.button = QStringLiteral("Back to Sign In");
    return page;
}
