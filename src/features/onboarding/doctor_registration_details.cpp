/*
 * Builds the credentials and practice cards of the doctor form and turns the answers into document
 * slots, a missing-document message and the fields of the request. buildCards creates the widgets,
 * registers their checks and then calls refresh, which derives the visible state from the current
 * answers. Later input changes a widget, languages_ or specialities_ and ends in refresh again, so
 * the display is worked out in one place. The practice type is the main switch: an online-only
 * practice hides the clinic fields, drops the clinic document and sends fixed clinic texts.
 * appendFields reads the widgets directly, so buildCards has to come first.
 */
#include "features/onboarding/doctor_registration_details.h"

#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/otp_code_field.h"
#include "core/widgets/searchable_selection_dialog.h"
#include "features/auth/presentation/indian_states.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace RegistrationUi;

namespace {

const QColor kTeal(0xFF00695C);
const QColor kMuted(0xFF64748B);

// These names are the keys shared by documentSlots, missingDocument and sentDocuments. The filled
// callback is asked with the same strings, so a slot renamed in one place but not in the others
// would look empty.
const QString kPhoto = QStringLiteral("profile_photo");
const QString kDegree = QStringLiteral("medical_degree_certificate");
const QString kClinic = QStringLiteral("clinic_certificate");

// Wraps an input in its caption and error line and returns the whole block for the layout. The
// error label comes back through the last parameter, which may be null when the caller has no
// check to attach.
QWidget* captioned(QWidget* parent, const QString& caption, QWidget* input, const QString& errorName, QLabel** error) {
    const LabelledInput l = labelled(parent, caption, input, errorName);
    if (error) *error = l.error;
    return l.block;
}

}  // namespace

// The braced list is evaluated left to right, so the credentials checks are registered before the
// practice ones. refresh follows once both cards exist and gives the manual fields, chips and
// practice panels their first state. Meant to run once per object: picks_ and languageChips_ are
// appended to and not cleared, so a second run would leave the earlier widgets' pointers in them.
QList<QWidget*> DoctorRegistrationDetails::buildCards(QWidget* parent, FormChecks& checks) {
    QList<QWidget*> cards{buildCredentials(parent, checks), buildPracticeSetup(parent, checks)};
    refresh();
    return cards;
}

// Set by buildCredentials, so ask for it after buildCards.
QWidget* DoctorRegistrationDetails::firstField() const { return stream_; }

// The null check comes first because the question can be put before the practice card exists; the
// answer is then false, and documentSlots, for one, includes the clinic slot.
bool DoctorRegistrationDetails::onlineOnly() const {
    return practiceType_ && choiceValue(practiceType_) == QLatin1String("online_only");
}

// Makes one answer out of two fields: a pick field filled from a list, and a manual field for a
// value the list lacks. Both blocks are laid out at once and refresh shows the manual one when
// isManualPick accepts the pick's text. The rows pointer is passed on without a copy, so the
// callers hand in the address of a list held elsewhere, not of a temporary.
DoctorRegistrationDetails::Pick DoctorRegistrationDetails::addPick(QWidget* parent, QLayout* layout, FormChecks& checks,
                                                                   const QString& name, const QString& caption, const QString& hint,
                                                                   const QString& dialogTitle, const QStringList* rows,
                                                                   const QString& required, const QString& manualName,
                                                                   const QString& manualCaption, const QString& manualHint,
                                                                   const QString& manualRequired) {
    Pick p;
    p.pick = pickField(parent, name, caption, glyph(Glyph::Work, kTeal, 20), hint);
    layout->addWidget(p.pick.block);
    p.manual = textField(parent, manualName, manualCaption, MaterialIcons::icon(u"edit", kTeal, 20), manualHint);
    layout->addWidget(p.manual.block);
    PickField* pickEdit = p.pick.edit;
    QLineEdit* manualEdit = p.manual.edit;
    // The trim makes a text of spaces count as empty. The field pointer and message are captured
    // by value because the check runs long after this method has returned.
    checks.add(pickEdit, p.pick.error, [pickEdit, required] { return pickEdit->text().trimmed().isEmpty() ? required : QString(); });
    // The manual field is demanded only while the pick asks for manual entry. Without the first
    // condition the form would be stopped by an empty field the user cannot see.
    checks.add(manualEdit, p.manual.error, [pickEdit, manualEdit, manualRequired] {
        return isManualPick(pickEdit->text()) && manualEdit->text().trimmed().isEmpty() ? manualRequired : QString();
    });
    connect(pickEdit, &QLineEdit::textChanged, this, &DoctorRegistrationDetails::refresh);
    offerList(parent, pickEdit, manualEdit, [dialogTitle] { return dialogTitle; }, rows);
    // The copy in picks_ lets refresh treat the pairs alike, while the returned one goes into a
    // named member that appendFields reads. Both hold pointers to the same widgets, so they cannot
    // drift apart.
    picks_.append(p);
    return p;
}

// Fills the card from top to bottom, registering the checks of the required fields as it goes.
// Experience, languages and specialities get no check: appendFields has a fallback for an empty
// experience or speciality, and the chip handler guards the languages.
QWidget* DoctorRegistrationDetails::buildCredentials(QWidget* parent, FormChecks& checks) {
    SectionCard card = sectionCard(parent, QStringLiteral("credentialsCard"), QStringLiteral("Step 2: Professional Credentials & Registrations"),
                                   QStringLiteral("Select your medical stream, degree, university, registration council, and state."),
                                   MaterialIcons::icon(u"school", kTeal, 24), kTeal);
    QWidget* body = card.card;
    QLayout* col = card.body;

    stream_ = choiceBox(body, QStringLiteral("doctorStreamField"), RegistrationLists::doctorStreams(),
                        QStringLiteral("Select Medical Stream *"));
    QLabel* streamError = nullptr;
    // captioned sets streamError, so this has to precede checks.add, which receives the pointer by
    // value and would otherwise be given null.
    col->addWidget(captioned(body, QStringLiteral("Doctor Medical Stream *"), stream_, QStringLiteral("doctorStreamFieldError"), &streamError));
    // A combo box index of -1 means that nothing is chosen and the placeholder is showing.
    checks.add(stream_, streamError,
               [this] { return stream_->currentIndex() < 0 ? QStringLiteral("Please select your medical stream") : QString(); });

    qualification_ = addPick(body, col, checks, QStringLiteral("qualificationField"), QStringLiteral("Medical Qualification / Degree *"),
                             QStringLiteral("Tap to search degree (type to filter)..."), QStringLiteral("Search & Select Medical Degree"),
                             &RegistrationLists::qualifications(), QStringLiteral("Degree/qualification is required"),
                             QStringLiteral("otherQualificationField"), QStringLiteral("Enter Medical Degree / Qualification Manually *"),
                             QStringLiteral("Enter degree / diploma name"), QStringLiteral("Please enter your qualification manually"));
    university_ = addPick(body, col, checks, QStringLiteral("universityField"), QStringLiteral("University / Medical College *"),
                          QStringLiteral("Tap to search university/college (type to filter)..."),
                          QStringLiteral("Search & Select University / Medical College"), &RegistrationLists::medicalColleges(),
                          QStringLiteral("University / College is required"), QStringLiteral("otherUniversityField"),
                          QStringLiteral("Enter College / University Name Manually *"), QStringLiteral("Enter college or university name"),
                          QStringLiteral("Please enter your college/university name manually"));

    TextField number = textField(body, QStringLiteral("registrationNumberField"), QStringLiteral("Medical Registration / License Number *"),
                                 glyph(Glyph::Number, kTeal, 20), QStringLiteral("Enter license / registration number"));
    registrationNumber_ = number.edit;
    col->addWidget(number.block);
    // Trimmed here and again in appendFields, so the value that passes the check is the value that
    // is sent.
    checks.add(registrationNumber_, number.error, [this] {
        return registrationNumber_->text().trimmed().isEmpty() ? QStringLiteral("Registration number is required") : QString();
    });

    council_ = addPick(body, col, checks, QStringLiteral("councilField"), QStringLiteral("Registration Council / Authority *"),
                       QStringLiteral("Tap to search council (type to filter)..."), QStringLiteral("Search & Select Registration Council"),
                       &RegistrationLists::registrationCouncils(), QStringLiteral("Council required"), QStringLiteral("otherCouncilField"),
                       QStringLiteral("Enter Registration Council / Board Manually *"), QStringLiteral("Enter registration council name"),
                       QStringLiteral("Please enter council name manually"));
    state_ = addPick(body, col, checks, QStringLiteral("stateField"), QStringLiteral("Registration State / Jurisdiction *"),
                     QStringLiteral("Tap to search state (type to filter)..."), QStringLiteral("Search & Select State / Jurisdiction"),
                     &kIndianStates(), QStringLiteral("State required"), QStringLiteral("otherStateField"),
                     QStringLiteral("Enter State / Union Territory / Region Manually *"),
                     QStringLiteral("Enter registration state / jurisdiction"), QStringLiteral("Please enter state/region manually"));

    TextField experience = textField(body, QStringLiteral("experienceField"), QStringLiteral("Clinical Experience (Years)"),
                                     MaterialIcons::icon(u"calendar_today", kTeal, 20), QStringLiteral("Enter years of clinical experience"));
    experience_ = experience.edit;
    // The validator is what restricts typing; the input method hint on the next line just asks an
    // on-screen keyboard for digits. The field may stay empty, in which case appendFields sends
    // "0".
    experience_->setValidator(new DigitsOnlyValidator(2, experience_));
    experience_->setInputMethodHints(Qt::ImhDigitsOnly);
    col->addWidget(experience.block);

    // Languages: one chip each; the last chosen one cannot be taken away.
    auto* languagesBox = new QFrame(body);
    languagesBox->setObjectName(QStringLiteral("languagesBox"));
    languagesBox->setAttribute(Qt::WA_StyledBackground, true);
    languagesBox->setStyleSheet(QStringLiteral("QFrame#languagesBox { border: 1px solid #CBD5E1; border-radius: 12px; background: #FFFFFF; }"));
    auto* lcol = new QVBoxLayout(languagesBox);
    lcol->setContentsMargins(12, 10, 12, 12);
    lcol->setSpacing(8);
    lcol->addWidget(label(QStringLiteral("Consultation Languages"), languagesBox, QStringLiteral("languagesCaption"), 13, 600,
                          QColor(0xFF334155)));
    auto* chips = new QWidget(languagesBox);
    auto* flow = new FlowLayout(chips, 8, 8);
    for (const QString& language : RegistrationLists::consultationLanguages()) {
        auto* chip = new QPushButton(language, chips);
        chip->setObjectName(QStringLiteral("language") + language);
        chip->setProperty("role", "chip");
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        flow->addWidget(chip);
        languageChips_.append(chip);
        // languages_ is the truth and the chip's checked state follows it. A checkable button
        // flips itself before clicked arrives, so clicking the sole chosen language unchecks the
        // chip, leaves the list at size 1 unchanged, and refresh checks it again. Use clicked, not
        // toggled: refresh calls setChecked, which emits toggled and would run this handler again.
        // Languages are kept in the order they were clicked, which is also the order sent.
        connect(chip, &QPushButton::clicked, this, [this, language] {
            if (!languages_.contains(language)) languages_.append(language);
            else if (languages_.size() > 1) languages_.removeAll(language);
            refresh();
        });
    }
    lcol->addWidget(chips);
    col->addWidget(languagesBox);

    // Specialities: a box that opens the checklist dialog.
    auto* specCaption = label(QStringLiteral("Specialities & Clinical Focus"), body, QStringLiteral("specialitiesCaption"), 13, 600,
                              QColor(0xFF334155));
    col->addWidget(specCaption);
    specialitiesBox_ = new QPushButton(body);
    specialitiesBox_->setObjectName(QStringLiteral("specialitiesBox"));
    specialitiesBox_->setCursor(Qt::PointingHandCursor);
    specialitiesBox_->setStyleSheet(QStringLiteral(
        "QPushButton#specialitiesBox { text-align: left; background: #F8FAFC; border: 1px solid #CBD5E1; border-radius: 12px;"
        " padding: 12px 14px; font-size: 14px; color: #0F172A; }"
        "QPushButton#specialitiesBox[empty=\"true\"] { color: #94A3B8; }"
        "QPushButton#specialitiesBox:focus { border: 2px solid #00695C; }"));
    col->addWidget(specialitiesBox_);
    // The coroutine outlives the click, so it is started detached and a failure ends in a warning
    // instead of escaping into the event loop. parent is captured to become the dialog's parent.
    connect(specialitiesBox_, &QPushButton::clicked, this, [this, parent] {
        fireAndForget(chooseSpecialities(parent), [](std::exception_ptr) { qWarning("The specialities could not be chosen."); });
    });
    return card.card;
}

// Both variants of the card are built up front, the clinic fields and the online-only panel, and
// refresh decides which is visible. Text typed into the clinic fields therefore survives a change
// to online-only and back.
QWidget* DoctorRegistrationDetails::buildPracticeSetup(QWidget* parent, FormChecks& checks) {
    SectionCard card = sectionCard(parent, QStringLiteral("practiceCard"), QStringLiteral("Step 3: Practice Setup"),
                                   QStringLiteral("Select how you plan to practice on Velmora."), glyph(Glyph::Storefront, kTeal, 24), kTeal);
    QWidget* body = card.card;
    practiceType_ = choiceBox(body, QStringLiteral("practiceTypeField"), RegistrationLists::practiceTypes(),
                              QStringLiteral("Select Practice Type *"));
    QLabel* typeError = nullptr;
    card.body->addWidget(captioned(body, QStringLiteral("Practice Type *"), practiceType_, QStringLiteral("practiceTypeFieldError"), &typeError));
    checks.add(practiceType_, typeError,
               [this] { return practiceType_->currentIndex() < 0 ? QStringLiteral("Please select practice type") : QString(); });

    // One container for the name and address, so that refresh can show or hide both with their
    // captions and error lines in a single call.
    clinicFields_ = new QWidget(body);
    auto* ccol = new QVBoxLayout(clinicFields_);
    ccol->setContentsMargins(0, 0, 0, 0);
    ccol->setSpacing(12);
    TextField name = textField(clinicFields_, QStringLiteral("clinicNameField"), QStringLiteral("Clinic / Hospital Name *"),
                               MaterialIcons::icon(u"location_city", kTeal, 20), QStringLiteral("Enter registered clinic name"));
    clinicName_ = name.edit;
    ccol->addWidget(name.block);
    clinicAddress_ = new QPlainTextEdit(clinicFields_);
    clinicAddress_->setObjectName(QStringLiteral("clinicAddressField"));
    clinicAddress_->setPlaceholderText(QStringLiteral("Enter full physical clinic address"));
    // Tab moves on to the next field as in the single-line inputs; by default a text edit would
    // insert a tab character.
    clinicAddress_->setTabChangesFocus(true);
    const int line = clinicAddress_->fontMetrics().lineSpacing();
    clinicAddress_->setMinimumHeight(2 * line + 26);
    clinicAddress_->setMaximumHeight(4 * line + 26);
    clinicAddress_->setFixedHeight(3 * line + 26);
    QLabel* addressError = nullptr;
    ccol->addWidget(captioned(clinicFields_, QStringLiteral("Clinic Physical Address (Street, City, State, Pincode) *"), clinicAddress_,
                              QStringLiteral("clinicAddressFieldError"), &addressError));
    card.body->addWidget(clinicFields_);
    // Applies only once a practice type other than online-only is chosen. With no type chosen the
    // clinic fields are hidden, and the practice type's own check already reports what is missing.
    // The address check below follows the same rule.
    checks.add(clinicName_, name.error, [this] {
        return practiceType_->currentIndex() >= 0 && !onlineOnly() && clinicName_->text().trimmed().isEmpty()
                   ? QStringLiteral("Clinic name is required")
                   : QString();
    });
    checks.add(clinicAddress_, addressError, [this] {
        return practiceType_->currentIndex() >= 0 && !onlineOnly() && clinicAddress_->toPlainText().trimmed().isEmpty()
                   ? QStringLiteral("Clinic physical address is required")
                   : QString();
    });

    onlinePanel_ = new QFrame(body);
    onlinePanel_->setObjectName(QStringLiteral("onlineOnlyPanel"));
    onlinePanel_->setAttribute(Qt::WA_StyledBackground, true);
    onlinePanel_->setStyleSheet(QStringLiteral("QFrame#onlineOnlyPanel { background: #E0F2F1; border: 1px solid #80CBC4; border-radius: 12px; }"));
    auto* orow = new QHBoxLayout(onlinePanel_);
    orow->setContentsMargins(12, 10, 12, 10);
    orow->setSpacing(10);
    orow->addWidget(MaterialIcons::label(u"public", kTeal, 22, onlinePanel_), 0, Qt::AlignTop);
    auto* otexts = new QVBoxLayout();
    otexts->setSpacing(2);
    otexts->addWidget(label(QStringLiteral("Online Consultation Only Practice"), onlinePanel_, QStringLiteral("onlineOnlyTitle"), 14, 700, kTeal));
    otexts->addWidget(label(QStringLiteral("Conduct live video consultations and digital prescriptions across India. Physical clinic name "
                                           "and address are not required."),
                            onlinePanel_, QStringLiteral("onlineOnlyText"), 12, 400, QColor(0xFF334155)));
    orow->addLayout(otexts, 1);
    card.body->addWidget(onlinePanel_);

    // Connected last because refresh uses clinicFields_ and onlinePanel_ as soon as practiceType_
    // is set, and both must exist by then. The signal is needed because documentSlots and
    // documentsSubtitle depend on the type, so their earlier results may be out of date.
    connect(practiceType_, &QComboBox::currentIndexChanged, this, [this] {
        refresh();
        Q_EMIT documentsChanged();
    });
    return card.card;
}

// Lets the user edit a copy of the selection and takes it over only on Done; Cancel or closing the
// dialog leaves specialities_ as it was. Both this object and the dialog may be destroyed while
// the coroutine waits, hence the two QPointers.
QCoro::Task<void> DoctorRegistrationDetails::chooseSpecialities(QWidget* parent) {
    QPointer<DoctorRegistrationDetails> self(this);
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("specialitiesDialog"));
    dialog->setWindowTitle(QStringLiteral("Select Specialities / Clinical Focus"));
    dialog->setModal(true);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(22, 18, 22, 14);
    col->setSpacing(6);
    col->addWidget(label(QStringLiteral("Select Specialities / Clinical Focus"), dialog, QStringLiteral("specialitiesTitle"), 17, 800,
                         QColor(0xFF0F172A)));
    col->addSpacing(6);
    // Shared between this coroutine and the checkbox handlers, so the list stays alive for
    // whichever of them lasts longer.
    auto working = std::make_shared<QStringList>(specialities_);
    QList<QCheckBox*> boxes;
    for (int i = 0; i < RegistrationLists::specialities().size(); ++i) {
        const QString speciality = RegistrationLists::specialities().at(i);
        auto* box = new QCheckBox(speciality, dialog);
        box->setObjectName(QStringLiteral("speciality%1").arg(i));
        box->setChecked(working->contains(speciality));
        // Connected after setChecked, so the initial ticks do not run the handler. The list keeps
        // the order of ticking, not that of the boxes: from {A, B}, unticking A gives {B} and
        // ticking it again gives {B, A}, shown and sent as "B, A".
        connect(box, &QCheckBox::toggled, dialog, [working, speciality](bool on) {
            if (on && !working->contains(speciality)) working->append(speciality);
            if (!on) working->removeAll(speciality);
        });
        col->addWidget(box);
        boxes.append(box);
    }
    col->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("specialitiesCancel"));
    cancel->setProperty("variant", "text");
    auto* done = new QPushButton(QStringLiteral("Done"), dialog);
    done->setObjectName(QStringLiteral("specialitiesDone"));
    // Makes Enter accept the selection.
    done->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    if (!boxes.isEmpty()) boxes.first()->setFocus(Qt::OtherFocusReason);

    const int result = co_await openDialog(dialog);
    // Comes before the test of self, so the dialog is released even when this object has gone.
    // deleteLater leaves the deletion to the event loop, as the dialog's own signal may still be
    // on the call stack here.
    if (dialog) dialog->deleteLater();
    // After the wait no member may be touched until self has been tested.
    if (!self || result != QDialog::Accepted) co_return;
    specialities_ = *working;
    refresh();
}

// Recomputes the derived display from the fields and lists and changes no answer, so it can be
// called at any time and repeatedly. The null checks allow a call while the cards are still
// incomplete. New state that depends on an answer belongs here, not in the separate handlers.
void DoctorRegistrationDetails::refresh() {
    for (const Pick& p : std::as_const(picks_)) p.manual.block->setVisible(isManualPick(p.pick.edit->text()));
    for (QPushButton* chip : std::as_const(languageChips_)) {
        // The chip is matched by its text, so that text must remain exactly the string stored in
        // languages_.
        const bool chosen = languages_.contains(chip->text());
        chip->setChecked(chosen);
        chip->setIcon(chosen ? glyph(Glyph::Check, kTeal, 14) : QIcon());
    }
    if (specialitiesBox_) {
        const bool empty = specialities_.isEmpty();
        // A button reads a single & as the mark of a shortcut key and does not draw it, so "A & B"
        // is set as "A && B" to appear as "A & B". The replacement works on the joined copy;
        // specialities_ and the value sent keep the single &.
        specialitiesBox_->setText(empty ? QStringLiteral("Tap to select specialities (Skin, Pediatrics, Respiratory, etc.)")
                                        : specialities_.join(QStringLiteral(", ")).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Drives the [empty="true"] rule of the box's style sheet, which greys the prompt like a
        // placeholder.
        AppTheme::setStyleProperty(specialitiesBox_, "empty", empty);
    }
    if (practiceType_) {
        const bool chosen = practiceType_->currentIndex() >= 0;
        // The index is tested as well because onlineOnly() being false does not mean that a clinic
        // type was chosen; without it the clinic fields would show before any choice.
        clinicFields_->setVisible(chosen && !onlineOnly());
        onlinePanel_->setVisible(onlineOnly());
    }
}

// The list depends on the current practice type: photo and degree, plus the clinic document unless
// the practice is online-only. Callers should ask again after documentsChanged.
QList<DocumentSlot> DoctorRegistrationDetails::documentSlots() const {
    QList<DocumentSlot> slots{
        {kPhoto, QStringLiteral("Doctor Profile Photo (Mandatory)"),
         QStringLiteral("Clear passport/headshot photo (JPG, PNG, WEBP up to 10 MB)"), true, true},
        {kDegree, QStringLiteral("Medical Degree / Registration Certificate *"),
         QStringLiteral("Upload Degree (BHMS/MD/MBBS) or State Council Registration Certificate (PDF, JPG, PNG up to 10 MB)"), false, true},
    };
    if (!onlineOnly()) {
        slots.append({kClinic, QStringLiteral("Clinic Registration / Trade License Document (Optional)"),
                      QStringLiteral("Upload Clinic Establishment / Business Registration Certificate (PDF, JPG, PNG up to 10 MB)"), false,
                      false});
    }
    return slots;
}

QString DoctorRegistrationDetails::documentsSubtitle() const {
    return onlineOnly() ? QStringLiteral("Upload your profile photo (mandatory) and Medical Degree / Registration Certificate.")
                        : QStringLiteral("Upload your profile photo (mandatory), Medical Degree, and optional Clinic Registration proof.");
}

// Returns the message for the first unmet demand, or an empty string when the documents suffice.
// The photo is needed in any case. Online-only also needs the degree, while other practices need
// the degree or the clinic document. With photo and clinic document filled, a clinic practice
// passes, but after a switch to online-only the same uploads bring up the request for the degree.
QString DoctorRegistrationDetails::missingDocument(const std::function<bool(const QString&)>& filled) const {
    if (!filled(kPhoto)) return QStringLiteral("Please upload your profile photo (Mandatory for doctor verification).");
    if (onlineOnly() && !filled(kDegree)) return QStringLiteral("Please upload your Medical Degree / Registration Certificate.");
    if (!onlineOnly() && !filled(kDegree) && !filled(kClinic)) {
        return QStringLiteral(
            "Please upload at least ONE verification document: Medical Degree Certificate OR Clinic Registration Document.");
    }
    return {};
}

// Names the documents to send. The photo is listed without asking, so missingDocument must have
// returned empty beforehand. A clinic file picked before a switch to online-only may still be
// filled but is left out: with all three filled, the result is then the photo and the degree.
QStringList DoctorRegistrationDetails::sentDocuments(const std::function<bool(const QString&)>& filled) const {
    QStringList out{kPhoto};
    if (filled(kDegree)) out.append(kDegree);
    if (filled(kClinic) && !onlineOnly()) out.append(kClinic);
    return out;
}

// Reads the answers as they stand and validates nothing, so the form's checks have to pass first.
// The cards must exist, since the widgets are used without null checks.
void DoctorRegistrationDetails::appendFields(MultipartFields& fields, const Applicant& applicant) const {
    // No speciality is a valid answer and becomes "General Practice". The same text goes into both
    // specialization and specializations below, so the two cannot differ.
    const QString specialization =
        specialities_.isEmpty() ? QStringLiteral("General Practice") : specialities_.join(QStringLiteral(", "));
    const QString type = choiceValue(practiceType_);
    const bool online = type == QLatin1String("online_only");
    // Translates the form's value into the one sent: "online_only" stays, "existing_offline"
    // becomes "existing", and anything else becomes "new". A further practice type added to the
    // list would thus be sent as "new" until it gets a branch here.
    const QString clinicType = online ? QStringLiteral("online_only")
                               : type == QLatin1String("existing_offline") ? QStringLiteral("existing")
                                                                            : QStringLiteral("new");
    const QString experience = experience_->text().trimmed();
    fields.append(QStringLiteral("is_student"), QStringLiteral("false"));
    fields.append(QStringLiteral("doctor_stream"), choiceValue(stream_));
    // refresh hides an unneeded manual field without clearing it, so old text can linger there.
    // That is why both texts go to resolvedPick instead of the manual one being used whenever it
    // is filled.
    fields.append(QStringLiteral("qualification"), resolvedPick(qualification_.pick.edit->text(), qualification_.manual.edit->text()));
    fields.append(QStringLiteral("college_details"), resolvedPick(university_.pick.edit->text(), university_.manual.edit->text()));
    fields.append(QStringLiteral("medical_registration_number"), registrationNumber_->text().trimmed());
    fields.append(QStringLiteral("registration_council"), resolvedPick(council_.pick.edit->text(), council_.manual.edit->text()));
    fields.append(QStringLiteral("registration_state"), resolvedPick(state_.pick.edit->text(), state_.manual.edit->text()));
    fields.append(QStringLiteral("specialization"), specialization);
    fields.append(QStringLiteral("specializations"), specialization);
    fields.append(QStringLiteral("languages"), languages_.join(QStringLiteral(", ")));
    fields.append(QStringLiteral("experience_years"), experience.isEmpty() ? QStringLiteral("0") : experience);
    // The form does not ask for a fee, so a constant goes out; the success page tells the doctor
    // to set it at the first login.
    fields.append(QStringLiteral("consultation_fee"), QStringLiteral("0"));
    fields.append(QStringLiteral("clinic_type"), clinicType);
    fields.append(QStringLiteral("online_only"), online ? QStringLiteral("true") : QStringLiteral("false"));
    // For online-only the hidden clinic inputs are ignored even if they hold text, and a name is
    // composed instead: a fullName of "X" gives "Dr. X Online Practice". The title is added here,
    // so a fullName that already carried one would show it twice.
    fields.append(QStringLiteral("clinic_name"),
                  online ? QStringLiteral("Dr. %1 Online Practice").arg(applicant.fullName) : clinicName_->text().trimmed());
    fields.append(QStringLiteral("clinic_details"),
                  online ? QStringLiteral("Online Video Consultation Practice") : clinicAddress_->toPlainText().trimmed());
}

// Uses nothing but its arguments, so it does not depend on the state of the form.
SuccessPage DoctorRegistrationDetails::successPage(const Applicant& applicant, const QString& supportEmail) const {
    SuccessPage page;
    page.title = QStringLiteral("Application Submitted for Verification!");
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a name containing "%2" would itself be replaced by the address.
    page.message = QStringLiteral("Thank you, Dr. %1.\n\nYour registration details and uploaded credentials have been securely "
                                  "transmitted to our backend documents review team (%2).")
                       .arg(applicant.fullName, supportEmail);
    page.panelTitle = QStringLiteral("Next Steps After Approval:");
    page.panelLines = {
        QStringLiteral("1. Once backend review team approves your application, you will receive an approval email at %1.")
            .arg(applicant.emailAsTyped),
        QStringLiteral("2. On your first login, you can set your online consultation fee, timings (12-hr format with AM/PM), and "
                       "manage all your clinic details."),
    };
    page.button = QStringLiteral("Return to Sign In");
    return page;
}
