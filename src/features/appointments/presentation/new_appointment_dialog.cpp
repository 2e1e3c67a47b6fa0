/*
 * Builds the booking form, finds or registers a patient, and sends one appointment to the clinic's
 * repository. The form has two modes, existing patient and new patient, which share the date,
 * slot, fee and complaint fields below them. The slot board holds the day and the chosen time; the
 * dialog reads both back from it. Server work runs in coroutines, which hold a guarded pointer to
 * the dialog and check it after a wait before touching any member. Booking checks the form,
 * registers a new patient if needed, then creates the appointment, and the dialog is accepted once
 * that has succeeded.
 */
#include "features/appointments/presentation/new_appointment_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "features/appointments/data/appointment_records.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/appointments/presentation/slot_board.h"
#include "features/patients/data/patient_repository.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A field's caption, which also names the field for a screen reader.
QLabel* caption(const QString& text, QWidget* parent, QWidget* field = nullptr) {
    auto* label = new QLabel(text, parent);
    // Without a field the buddy is null and the caption is a plain heading, as over the fee
    // choice, which has two buttons and no single field to name.
    label->setBuddy(field);
    label->setProperty("textStyle", QStringLiteral("labelLarge"));
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// Draws the first letter of the name, in upper case, on a round 64-pixel disc; the results list
// shows it at 32. An empty name gives a question mark.
QIcon letterIcon(const QString& name) {
    const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0F2F1));
    p.drawEllipse(0, 0, 64, 64);
    QFont f = p.font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x00796B));
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, letter);
    return QIcon(pm);
}

QLineEdit* digitsField(QWidget* parent, const QString& objectName, int max) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(max);
    // With a max of 10 the pattern becomes [0-9]{0,10}. It also accepts fewer digits, so a field
    // that needs an exact length must be checked again when the form is sent. The edit owns the
    // validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(max)), edit));
    return edit;
}

}  // namespace

NewAppointmentDialog::NewAppointmentDialog(AppointmentRepository& repo, PatientRepository& patients, const Clock& clock,
                                           QString clinicId, Show show, QWidget* parent)
    : QDialog(parent), repo_(repo), patients_(patients), clock_(clock), clinicId_(std::move(clinicId)), show_(std::move(show)) {
    setObjectName(QStringLiteral("newAppointmentDialog"));
    resize(560, 760);
    const AppColors& c = AppTheme::current().colors;

    // The fields go into the frame's form layout under its body, while the button row at the end
    // is added to the outer layout, beside that body and not among the fields.
    const AppointmentDialogFrame frame = appointmentDialogFrame(this, QStringLiteral("New Clinic Appointment"), c.primary);
    QVBoxLayout* outer = frame.outer;
    QWidget* body = frame.body;
    QVBoxLayout* form = frame.form;

    // The two-segment switch.
    auto* modeRow = new QHBoxLayout();
    modeRow->setSpacing(0);
    existingTab_ = new QPushButton(QStringLiteral("Existing Patient"), body);
    existingTab_->setObjectName(QStringLiteral("existingPatientMode"));
    newTab_ = new QPushButton(QStringLiteral("New Patient"), body);
    newTab_->setObjectName(QStringLiteral("newPatientMode"));
    // Each choice is a group of its own: buttons exclusive by their shared parent would take the
    // fee choice's check away from the mode switch and back.
    auto* modeGroup = new QButtonGroup(this);
    for (QPushButton* b : {existingTab_, newTab_}) {
        b->setCheckable(true);
        modeGroup->addButton(b);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { min-height: 24px; padding: 8px 12px; border: 1px solid #00796B; background: white; color: #00796B; font-weight: 600; }"
            "QPushButton:checked { background: #00796B; color: white; }"));
        modeRow->addWidget(b, 1);
    }
    // Setting the check in code does not emit clicked, so setNewPatientMode does not run here. The
    // starting view comes from the hide() calls on the results, the selected patient and the new
    // patient box.
    existingTab_->setChecked(true);
    form->addLayout(modeRow);
    connect(existingTab_, &QPushButton::clicked, this, [this] { setNewPatientMode(false); });
    connect(newTab_, &QPushButton::clicked, this, [this] { setNewPatientMode(true); });

    // Existing patient: the search and its results.
    searchBox_ = new QWidget(body);
    auto* searchLayout = new QVBoxLayout(searchBox_);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(searchBox_);
    searchLayout->addWidget(caption(QStringLiteral("Find Existing Patient"), searchBox_, search_));
    search_->setObjectName(QStringLiteral("patientSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by patient name, phone, or code..."));
    searchLayout->addWidget(search_);
    resultsList_ = new QListWidget(searchBox_);
    resultsList_->setObjectName(QStringLiteral("patientResults"));
    resultsList_->setMaximumHeight(180);
    resultsList_->setIconSize(QSize(32, 32));
    resultsList_->hide();
    searchLayout->addWidget(resultsList_);
    form->addWidget(searchBox_);
    // textChanged also fires when code changes the text, so whoever clears this field without
    // wanting a search has to block its signals, as selectPatient does.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { fireAndForget(search(text)); });
    // A list row and an entry of results_ match by position, so both must be filled and cleared
    // together. The bounds check covers an item that is no longer in the list, for which row()
    // gives -1.
    auto pick = [this](QListWidgetItem* item) {
        const int row = resultsList_->row(item);
        if (row >= 0 && size_t(row) < results_.size()) selectPatient(results_[size_t(row)]);
    };
    connect(resultsList_, &QListWidget::itemClicked, this, pick);
    connect(resultsList_, &QListWidget::itemActivated, this, pick);

    selectedBox_ = new QFrame(body);
    selectedBox_->setObjectName(QStringLiteral("selectedPatient"));
    selectedBox_->setStyleSheet(QStringLiteral("#selectedPatient { background: #E0F2F1; border-radius: 12px; }"));
    auto* selLayout = new QHBoxLayout(selectedBox_);
    selLayout->addWidget(MaterialIcons::label(u"check_circle", QColor(0x00796B), 22, selectedBox_));
    auto* selText = new QVBoxLayout();
    selectedName_ = new QLabel(selectedBox_);
    selectedName_->setObjectName(QStringLiteral("selectedPatientName"));
    selectedName_->setTextFormat(Qt::PlainText);
    selectedName_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    selectedPhone_ = new QLabel(selectedBox_);
    selectedPhone_->setObjectName(QStringLiteral("selectedPatientPhone"));
    selectedPhone_->setTextFormat(Qt::PlainText);
    selText->addWidget(selectedName_);
    selText->addWidget(selectedPhone_);
    selLayout->addLayout(selText, 1);
    auto* change = new QToolButton(selectedBox_);
    change->setObjectName(QStringLiteral("changePatient"));
    change->setToolTip(QStringLiteral("Change Patient"));
    change->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant));
    selLayout->addWidget(change);
    // Passing no patient drops the choice and brings the search field back.
    connect(change, &QToolButton::clicked, this, [this] { selectPatient(std::nullopt); });
    selectedBox_->hide();
    form->addWidget(selectedBox_);

    // New patient.
    newBox_ = new QWidget(body);
    auto* newLayout = new QVBoxLayout(newBox_);
    newLayout->setContentsMargins(0, 0, 0, 0);
    fullName_ = new QLineEdit(newBox_);
    newLayout->addWidget(caption(QStringLiteral("Patient Full Name *"), newBox_, fullName_));
    fullName_->setObjectName(QStringLiteral("newPatientName"));
    newLayout->addWidget(fullName_);
    phone_ = digitsField(newBox_, QStringLiteral("newPatientPhone"), 10);
    newLayout->addWidget(caption(QStringLiteral("Phone Number *"), newBox_, phone_));
    newLayout->addWidget(phone_);
    auto* ageGender = new QHBoxLayout();
    auto* ageCol = new QVBoxLayout();
    age_ = digitsField(newBox_, QStringLiteral("newPatientAge"), 3);
    ageCol->addWidget(caption(QStringLiteral("Age (Years)"), newBox_, age_));
    ageCol->addWidget(age_);
    auto* genderCol = new QVBoxLayout();
    gender_ = new QComboBox(newBox_);
    genderCol->addWidget(caption(QStringLiteral("Gender"), newBox_, gender_));
    gender_->setObjectName(QStringLiteral("newPatientGender"));
    gender_->addItems({QStringLiteral("Female"), QStringLiteral("Male"), QStringLiteral("Other")});
    genderCol->addWidget(gender_);
    ageGender->addLayout(ageCol, 1);
    ageGender->addLayout(genderCol, 1);
    newLayout->addLayout(ageGender);
    newBox_->hide();
    form->addWidget(newBox_);

    form->addWidget(divider(body));
    dateButton_ = new QPushButton(body);
    dateButton_->setObjectName(QStringLiteral("appointmentDateButton"));
    dateButton_->setProperty("variant", QStringLiteral("outlined"));
    dateButton_->setIcon(MaterialIcons::icon(u"calendar_today", c.primary));
    form->addWidget(dateButton_, 0, Qt::AlignLeft);
    connect(dateButton_, &QPushButton::clicked, this, [this] { fireAndForget(chooseDate()); });

    SlotBoard::Look look;
    look.accent = QColor(0x00796B);
    // For 5 slots today this reads "Available Slots (5 slots · Past slots hidden)"; for another
    // day the part after the count is left out.
    look.heading = [](int count, bool today) {
        return QStringLiteral("Available Slots (%1 slots%2)").arg(count).arg(today ? QStringLiteral(" · Past slots hidden") : QString());
    };
    look.emptyText = QStringLiteral("No further clinic slots available for today. Please choose tomorrow or another date.");
    look.emptyStyle = QStringLiteral("background: #FFF8E1; color: #8D6E00; border: 1px solid #FFE082; border-radius: 10px; padding: 10px;");
    look.bookedSuffix = QStringLiteral(" (Booked)");
    // The board must exist before refreshDateButton and the first load at the end of the
    // constructor, as both ask it for its date.
    slots_ = new SlotBoard(repo_, clock_, clinicId_, look, body);
    slots_->setObjectName(QStringLiteral("bookingSlots"));
    form->addWidget(slots_);

    form->addWidget(divider(body));
    form->addWidget(caption(QStringLiteral("Consultation Fee Collection"), body));
    feeCollected_ = new QRadioButton(QStringLiteral("✓ Fee collected at reception now (Dispensary will charge ₹0)"), body);
    feeCollected_->setObjectName(QStringLiteral("feeCollected"));
    feeAfter_ = new QRadioButton(QStringLiteral("• Collect fee after consultation at dispensary checkout"), body);
    feeAfter_->setObjectName(QStringLiteral("feeAfterConsultation"));
    auto* feeGroup = new QButtonGroup(this);
    feeGroup->addButton(feeCollected_);
    feeGroup->addButton(feeAfter_);
    // One choice is checked from the start, and the group being exclusive keeps it so. Booking can
    // therefore read the fee status from feeCollected_ alone.
    feeAfter_->setChecked(true);
    form->addWidget(feeCollected_);
    form->addWidget(feeAfter_);

    complaint_ = new QLineEdit(body);
    form->addWidget(caption(QStringLiteral("Chief Complaint / Reason for Visit"), body, complaint_));
    complaint_->setObjectName(QStringLiteral("chiefComplaint"));
    complaint_->setPlaceholderText(QStringLiteral("e.g. Headache, Asthma, Joint pain, Skin rash"));
    form->addWidget(complaint_);
    form->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(24, 8, 24, 16);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBooking"));
    cancel->setProperty("variant", QStringLiteral("text"));
    bookButton_ = new QPushButton(QStringLiteral("Book Appointment"), this);
    bookButton_->setObjectName(QStringLiteral("bookAppointment"));
    bookButton_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(bookButton_);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bookButton_, &QPushButton::clicked, this, [this] { fireAndForget(book()); });

    FormKeys::tabOrder({existingTab_, newTab_, search_, resultsList_, fullName_, phone_, age_, gender_, dateButton_,
                        feeCollected_, feeAfter_, complaint_, cancel, bookButton_});
    FormKeys::returnRuns(this, bookButton_, {fullName_, phone_, age_, complaint_});
    FormKeys::focusOnShow(this, search_);

    refreshDateButton();
    // The first day's slots are asked for once, as the dialog is built.
    fireAndForget(slots_->load(slots_->date()));
}

// Entering new patient mode forgets the selected patient, so coming back starts with the search
// again. What was typed into the new patient fields stays. The reset has to come before the
// visibility lines, which read selected_.
void NewAppointmentDialog::setNewPatientMode(bool on) {
    newPatient_ = on;
    existingTab_->setChecked(!on);
    newTab_->setChecked(on);
    if (on) selected_.reset();
    searchBox_->setVisible(!on && !selected_);
    selectedBox_->setVisible(!on && selected_.has_value());
    newBox_->setVisible(on);
    // The cast gives both branches of the conditional a common pointer type, since one is a
    // QWidget by cast and the other a QLineEdit that converts to it.
    FormKeys::focusNow(on ? static_cast<QWidget*>(fullName_) : search_);
}

// Takes the patient by value because the argument may come from results_, which is cleared below;
// a reference into it would dangle. With a patient the search gives way to the summary box, and
// with none the search returns and gets the focus.
void NewAppointmentDialog::selectPatient(std::optional<Json> patient) {
    selected_ = std::move(patient);
    if (selected_) {
        selectedName_->setText(json::str(*selected_, "full_name"));
        selectedPhone_->setText(QStringLiteral("Phone: ") + json::str(*selected_, "phone", QStringLiteral("—")));
        results_.clear();
        resultsList_->clear();
        resultsList_->hide();
        // Makes a search still waiting for its reply out of date. Otherwise that reply would fill
        // the results list again after the choice was made.
        ++searchGeneration_;
        // Keeps the clear() below from emitting textChanged, which would start another search. The
        // block ends with this branch, so later typing searches as usual.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    searchBox_->setVisible(!newPatient_ && !selected_);
    selectedBox_->setVisible(!newPatient_ && selected_.has_value());
    if (!selected_) FormKeys::focusNow(search_);
}

// Runs on every change of the text, without a delay between keystrokes. The text is taken by value
// because the coroutine goes on after the signal that carried it has returned.
QCoro::Task<void> NewAppointmentDialog::search(QString text) {
    const QString q = text.trimmed();
    // Counted up before the length check, so shortening the text to one character also discards a
    // pending reply. For example, "an" takes number 1 and "ann" number 2; if the reply for "an"
    // arrives last it finds 1 against 2 and is dropped.
    const int generation = ++searchGeneration_;
    if (q.size() < 2) {
        results_.clear();
        resultsList_->clear();
        resultsList_->hide();
        co_return;
    }
    QPointer<NewAppointmentDialog> self(this);
    const auto outcome = co_await attempt(repo_.searchPatient(clinicId_, q));
    // Only the reply for what the field holds now counts; a failure keeps the results.
    if (!self || generation != searchGeneration_ || !outcome.ok()) co_return;
    results_ = *outcome.value;
    resultsList_->clear();
    for (const Json& row : results_) {
        const QString name = json::str(row, "full_name", QStringLiteral("Patient"));
        // The icon gets the stored name without the fallback, so a patient without one shows a
        // question mark beside the word "Patient", not a "P".
        auto* item = new QListWidgetItem(letterIcon(json::str(row, "full_name")),
                                         name + QLatin1Char('\n') + json::str(row, "phone", QStringLiteral("No phone")));
        resultsList_->addItem(item);
    }
    resultsList_->setVisible(!results_.empty());
}

QCoro::Task<void> NewAppointmentDialog::chooseDate() {
    const QDate today = clock_.nowUtc().toLocalTime().date();
    QPointer<NewAppointmentDialog> self(this);
    // The range given runs from today in local time to 90 days on: from 1 March it ends on 30 May.
    // No date picked leaves the day and its slots as they are.
    const std::optional<QDate> picked = co_await pickAppointmentDate(this, slots_->date(), today, today.addDays(90));
    if (!self || !picked) co_return;
    // The load is started first and awaited last, so the button is refreshed without waiting for
    // the slots to arrive. This relies on the board taking the new date before its load first
    // suspends. Nothing of the dialog is touched after the wait.
    auto load = slots_->load(*picked);
    refreshDateButton();
    co_await std::move(load);
}

void NewAppointmentDialog::refreshDateButton() {
    dateButton_->setText(QStringLiteral("Date: ") + appointments::dateString(slots_->date()));
}

// Goes through three stages: local checks, registration of a new patient, and the appointment
// itself. A refusal or server error shows a message and leaves the dialog open with its fields
// filled, so the user can try again.
QCoro::Task<void> NewAppointmentDialog::book() {
    if (busy_) co_return;
    // Every check that needs no server runs first, so a refused form never registers anybody.
    Json patientDetails;
    if (newPatient_) {
        const QString name = fullName_->text().trimmed();
        const QString phone = phone_->text().trimmed();
        if (name.isEmpty()) {
            show_(QStringLiteral("Please enter patient full name."), true);
            co_return;
        }
        // The field's validator admits shorter input, so the exact length is tested here; nine
        // digits are refused.
        if (phone.size() != 10) {
            show_(QStringLiteral("Please enter a valid 10-digit phone number."), true);
            co_return;
        }
        bool ok = false;
        // Age is optional: an empty field fails to convert and is sent as null, while "0" converts
        // and is sent as 0.
        const int age = age_->text().trimmed().toInt(&ok);
        patientDetails = {{"full_name", json::toStd(name)},
                          {"phone", json::toStd(phone)},
                          {"gender", json::toStd(gender_->currentText().isEmpty() ? QStringLiteral("Female") : gender_->currentText())},
                          {"age", ok ? Json(age) : Json(nullptr)}};
    } else if (!selected_) {
        show_(QStringLiteral("Please select an existing patient or switch to New Patient."), true);
        co_return;
    }
    const std::optional<QString> time = slots_->chosen();
    if (!time) {
        show_(QStringLiteral("Please select an appointment time slot."), true);
        co_return;
    }

    // Set before the first wait, so a second click or Return during a request ends at the check on
    // top. From here on, a path that returns with the dialog still alive has to call finish()
    // first, or booking would stay disabled.
    busy_ = true;
    bookButton_->setEnabled(false);
    QPointer<NewAppointmentDialog> self(this);
    // Capturing self by reference is sound because the lambda is used only inside this coroutine,
    // whose frame holds both.
    auto finish = [&self] {
        if (!self) return;
        self->busy_ = false;
        self->bookButton_->setEnabled(true);
    };

    QString patientId;
    if (newPatient_) {
        // A retry after a failed booking books for the patient this dialog already registered,
        // even when a detail was corrected since: registering again would make a second record of
        // the same person.
        if (registeredId_) {
            patientId = *registeredId_;
        } else {
            const auto created = co_await attempt(patients_.create(clinicId_, patientDetails));
            if (!self) co_return;
            if (!created.ok()) {
                finish();
                show_(QStringLiteral("Could not register patient: ") + errorText(created.error), true);
                co_return;
            }
            patientId = json::str(*created.value, "id");
            // Remembered before the booking is tried, so that the id is there if the booking then
            // fails.
            registeredId_ = patientId;
        }
    } else {
        patientId = json::str(*selected_, "id");
    }

    const QString complaint = complaint_->text().trimmed();
    // An empty patient id is sent as null, not as an empty string. A complaint of blanks alone is
    // trimmed to nothing and goes out as "General Consultation".
    Json body = {{"patient_id", patientId.isEmpty() ? Json(nullptr) : Json(json::toStd(patientId))},
                 {"appointment_date", json::toStd(appointments::dateString(slots_->date()))},
                 {"appointment_time", json::toStd(*time)},
                 {"chief_complaint", json::toStd(complaint.isEmpty() ? QStringLiteral("General Consultation") : complaint)},
                 {"appointment_type", "IN_PERSON"},
                 {"fee_collection_status", feeCollected_->isChecked() ? "collected" : "after_consultation"}};
    const auto booked = co_await attempt(repo_.createAppointment(clinicId_, std::move(body)));
    if (!self) co_return;
    finish();
    if (!booked.ok()) {
        show_(QStringLiteral("Could not create appointment: ") + errorText(booked.error), true);
        co_return;
    }
    // Reached only after the appointment was created, so an accepted result tells the caller that
    // a booking exists; Cancel rejects the dialog instead.
    accept();
}
