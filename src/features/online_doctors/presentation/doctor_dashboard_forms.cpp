/*
 * Builds three modal-style forms that edit parts of a doctor's online profile: the bookable time
 * ranges, the payout account and the consultation settings. Each form fills its fields from the
 * values it is given and puts them in a scrolling body above a fixed row of buttons. A click on
 * save collects the typed text, has a doctor_dashboard function turn it into a request body or an
 * error, and sends it only when there is a body. The sending, the wait for the reply and the
 * closing of the dialog are shared, so a refused form stays open with what was typed.
 */
#include "features/online_doctors/presentation/doctor_dashboard_forms.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace dd = doctor_dashboard;

namespace {

// Starts hidden and without text; setError shows it when there is a message. The plain text format
// matters because the text of a failed request can end up here, and any markup in it must appear
// as typed characters.
QLabel* errorLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("formError"));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #B3261E; background: #FDECEA; border-radius: 6px; padding: 6px;"));
    l->setVisible(false);
    return l;
}

// A scrollable body inside the dialog, so the form fits a 1280x720 screen.
QVBoxLayout* scrollBody(QDialog* dialog, QVBoxLayout* outer) {
    auto* area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(area);
    auto* l = new QVBoxLayout(inner);
    area->setWidget(inner);
    // The stretch of 1 gives the scroll area the spare height. buttons() later adds its box to the
    // same outer layout, outside the scroll area, so Cancel and Save stay in view while a long
    // form scrolls.
    outer->addWidget(area, 1);
    return l;
}

// Returns the save button for the caller to connect. The box's accepted signal is left unconnected
// on purpose of the flow below: a click on save must not close the dialog, which happens only
// after saveProfileAndClose has had a successful reply.
QPushButton* buttons(QDialog* dialog, QVBoxLayout* outer, const QString& saveText) {
    auto* box = new QDialogButtonBox(dialog);
    auto* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // An auto-default button becomes the default while it has the focus, so without this Enter on
    // a focused Cancel would compete with save.
    cancel->setAutoDefault(false);
    auto* save = box->addButton(saveText, QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveForm"));
    save->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    outer->addWidget(box);
    return save;
}

// Text and visibility change together: an empty text clears the message and hides the coloured
// box, which would otherwise remain as an empty strip.
void setError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// Saves the part of the profile a dialog edits. Its save button waits, disabled, for the reply; a
// refusal is said in the dialog's error line, a success closes the dialog.
QCoro::Task<void> saveProfileAndClose(QDialog* dialog, OnlineDoctorsRepository repository, Json body, QPushButton* save, QLabel* error) {
    // The dialog can be destroyed while the request is under way, and the save button and error
    // label go with it. The guarded pointer turns null then, so it must be checked after the await
    // before any of the three is touched. The repository is taken by value, so the coroutine does
    // not depend on the dialog's member.
    QPointer<QDialog> self(dialog);
    setError(error, {});
    FormKeys::setActionEnabled(save, false);
    auto outcome = co_await attempt(repository.saveProfile(std::move(body)));
    if (!self) co_return;
    // Done before the outcome is looked at, so the user can correct the form and try again after a
    // refusal.
    FormKeys::setActionEnabled(save, true);
    if (!outcome.ok()) {
        setError(error, ::errorText(outcome.error));
        co_return;
    }
    dialog->accept();
}

// The line edit is created without a parent. It gets one when the caller adds the form layout to
// the body, so that step must follow the calls to this function. The name becomes the object name
// by which the field can be looked up.
QLineEdit* field(QFormLayout* form, const QString& label, const QString& text, const QString& hint, const QString& name) {
    auto* f = new QLineEdit(text);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setAccessibleName(label);
    form->addRow(label, f);
    return f;
}

}  // namespace

AvailabilityDialog::AvailabilityDialog(OnlineDoctorsRepository repository, std::vector<dd::TimeRange> ranges, QWidget* parent)
    : QDialog(parent), repository_(repository) {
    setObjectName(QStringLiteral("AvailabilityDialog"));
    setWindowTitle(QStringLiteral("Set availability"));
    setMaximumWidth(560);
    resize(560, 520);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Set availability"), this);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleLarge);
    outer->addWidget(title);
    QVBoxLayout* body = scrollBody(this, outer);
    auto* line = new QLabel(QStringLiteral("Patients will see 30-minute bookable slots inside these periods."));
    line->setWordWrap(true);
    body->addWidget(line);
    error_ = errorLabel(this);
    body->addWidget(error_);
    rowsBox_ = new QWidget();
    auto* rl = new QVBoxLayout(rowsBox_);
    rl->setContentsMargins(0, 0, 0, 0);
    body->addWidget(rowsBox_);
    add_ = new QPushButton(QStringLiteral("Add another time range"));
    add_->setObjectName(QStringLiteral("addRange"));
    add_->setAutoDefault(false);
    connect(add_, &QPushButton::clicked, this, [this] { addRow(QStringLiteral("17:00"), QStringLiteral("20:00")); });
    body->addWidget(add_, 0, Qt::AlignLeft);
    auto* note = new QLabel(QStringLiteral("Use 24-hour time, for example 09:00 or 20:30."));
    AppTheme::applyTextStyle(note, AppTheme::current().text.bodySmall);
    body->addWidget(note);
    body->addStretch();
    save_ = buttons(this, outer, QStringLiteral("Save availability"));
    // A slot cannot await, so the task that save() returns is handed to fireAndForget.
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    // A doctor with no stored periods starts with one row, 10:00 to 13:00. removeRow refuses to
    // take the last one, so the form keeps at least one row from here on.
    if (ranges.empty()) ranges.push_back({QStringLiteral("10:00"), QStringLiteral("13:00")});
    // addRow puts its row into rowsBox_ and ends in relabel, which uses add_, so both must exist
    // before this loop.
    for (const dd::TimeRange& r : ranges) addRow(r.start, r.end);
    if (!rows_.empty()) FormKeys::focusOnShow(this, rows_.front().start);
}

// Appends one row and renumbers them all. At dd::kMaxRanges rows the call does nothing, whether it
// comes from the button or from the constructor's list.
void AvailabilityDialog::addRow(const QString& start, const QString& end) {
    if (int(rows_.size()) >= dd::kMaxRanges) return;
    const QColor icon = AppTheme::current().colors.primary;
    Row row;
    row.box = new QWidget(rowsBox_);
    auto* l = new QHBoxLayout(row.box);
    l->setContentsMargins(0, 0, 0, 0);
    row.start = new QLineEdit(start, row.box);
    row.end = new QLineEdit(end, row.box);
    for (QLineEdit* f : {row.start, row.end}) {
        f->addAction(MaterialIcons::icon(u"schedule", icon, 16), QLineEdit::LeadingPosition);
        f->setInputMethodHints(Qt::ImhTime);
    }
    // relabel finds these two by their order among the box's direct QLabel children, so the start
    // label must be created before the end label, and no other label before them.
    auto* startLabel = new QLabel(row.box);
    auto* endLabel = new QLabel(row.box);
    startLabel->setBuddy(row.start);
    endLabel->setBuddy(row.end);
    l->addWidget(startLabel);
    l->addWidget(row.start, 1);
    l->addWidget(endLabel);
    l->addWidget(row.end, 1);
    row.remove = new QToolButton(row.box);
    row.remove->setIcon(MaterialIcons::icon(u"close", AppTheme::current().colors.error, 16));
    row.remove->setToolTip(QStringLiteral("Remove time range"));
    row.remove->setAccessibleName(QStringLiteral("Remove time range"));
    QWidget* box = row.box;
    // The slot captures the box and not an index, because indexes shift. With three rows, removing
    // the first moves the third from index 2 to 1, while its box stays the same.
    connect(row.remove, &QToolButton::clicked, this, [this, box] {
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].box == box) {
                removeRow(int(i));
                // removeRow has changed rows_, so the loop must not go on.
                return;
            }
        }
    });
    l->addWidget(row.remove);
    rowsBox_->layout()->addWidget(row.box);
    rows_.push_back(row);
    relabel();
}

void AvailabilityDialog::removeRow(int row) {
    if (rows_.size() <= 1 || row < 0 || size_t(row) >= rows_.size()) return;
    // This runs inside the click of a button that belongs to the box, so deleting the box at once
    // would destroy the sender during its own signal. Deletion waits for the event loop, and
    // hiding the box closes the gap straight away.
    rows_[size_t(row)].box->deleteLater();
    rows_[size_t(row)].box->hide();
    rows_.erase(rows_.begin() + row);
    relabel();
}

// Brings labels, accessible names and object names back in line with the rows' positions, counted
// from 1, and must run after each change to rows_. For example, when the second of three rows is
// removed, the fields start3 and end3 become start2 and end2.
void AvailabilityDialog::relabel() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QString n = QString::number(i + 1);
        const auto labels = rows_[i].box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (labels.size() >= 2) {
            labels[0]->setText(QStringLiteral("Start ") + n);
            labels[1]->setText(QStringLiteral("End ") + n);
        }
        rows_[i].start->setAccessibleName(QStringLiteral("Start ") + n);
        rows_[i].end->setAccessibleName(QStringLiteral("End ") + n);
        rows_[i].start->setObjectName(QStringLiteral("start") + n);
        rows_[i].end->setObjectName(QStringLiteral("end") + n);
        // Applies the same lower limit as removeRow, so the last remaining row shows a disabled
        // button.
        rows_[i].remove->setEnabled(rows_.size() > 1);
    }
    add_->setEnabled(int(rows_.size()) < dd::kMaxRanges);
}

QString AvailabilityDialog::errorText() const {
    // A label in a dialog that is not on screen reports isVisible() as false even when it holds a
    // message, so the text is considered as well.
    return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

void AvailabilityDialog::showError(const QString& text) {
    setError(error_, text);
}

// Reads the rows from top to bottom. If availabilityBody gives no body, its error is shown and
// nothing is sent.
QCoro::Task<void> AvailabilityDialog::save() {
    std::vector<dd::TimeRange> typed;
    for (const Row& r : rows_) typed.push_back({r.start->text(), r.end->text()});
    const dd::RangesCheck check = dd::availabilityBody(typed);
    if (!check.body) {
        showError(check.error);
        co_return;
    }
    co_await saveProfileAndClose(this, repository_, *check.body, save_, error_);
}

PayoutDialog::PayoutDialog(OnlineDoctorsRepository repository, const Json& profile, QWidget* parent)
    : QDialog(parent), repository_(repository) {
    setObjectName(QStringLiteral("PayoutDialog"));
    setWindowTitle(QStringLiteral("Bank & Payout Details"));
    setMaximumWidth(520);
    resize(520, 560);
    auto* outer = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"account_balance", AppTheme::current().colors.primary, 24, this));
    auto* title = new QLabel(QStringLiteral("Bank & Payout Details"), this);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleLarge);
    head->addWidget(title, 1);
    outer->addLayout(head);
    QVBoxLayout* body = scrollBody(this, outer);
    auto* intro = new QLabel(QStringLiteral(
        "Please provide your bank account or UPI details. Consultation fees from patients will be credited to this account."));
    intro->setWordWrap(true);
    body->addWidget(intro);
    error_ = errorLabel(this);
    body->addWidget(error_);
    auto* form = new QFormLayout();
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // The stored number fills both the account and the confirmation field, so a doctor who changes
    // only another field does not have to type it again.
    const QString stored = json::str(profile, "bank_account_number");
    holder = field(form, QStringLiteral("Account Holder Name *"), json::str(profile, "bank_account_holder_name"),
                   QStringLiteral("Enter legal name on account"), QStringLiteral("holder"));
    account = field(form, QStringLiteral("Bank Account Number *"), stored, QStringLiteral("Enter account number"), QStringLiteral("account"));
    account->setEchoMode(QLineEdit::Password);
    confirm = field(form, QStringLiteral("Confirm Bank Account Number *"), stored, QStringLiteral("Re-enter account number (both must match)"),
                    QStringLiteral("confirm"));
    for (QLineEdit* f : {account, confirm}) {
        f->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        // The pattern accepts digits only, and also an empty text so that the field can be
        // cleared. The field is the validator's parent and deletes it.
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), f));
    }
    ifsc = field(form, QStringLiteral("IFSC Code *"), json::str(profile, "bank_ifsc_code"), QStringLiteral("e.g. SBIN0001234"),
                 QStringLiteral("ifsc"));
    ifsc->setInputMethodHints(Qt::ImhUppercaseOnly);
    // textEdited is emitted for the user's edits but not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the saved position: typing b after the S
    // of SIN0001234 leaves the cursor at 2, and without the last line it would jump to 11.
    connect(ifsc, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = ifsc->cursorPosition();
        ifsc->setText(text.toUpper());
        ifsc->setCursorPosition(at);
    });
    upi = field(form, QStringLiteral("UPI ID (Optional)"), json::str(profile, "bank_upi_id"), QStringLiteral("e.g. drname@okbank"),
                QStringLiteral("upi"));
    body->addLayout(form);
    body->addStretch();
    save_ = buttons(this, outer, QStringLiteral("Save Bank Details"));
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    FormKeys::focusOnShow(this, holder);
}

QString PayoutDialog::errorText() const {
    return error_->text();
}

QCoro::Task<void> PayoutDialog::save() {
    // The five texts go in by position, account and confirmation first, although the holder comes
    // first on screen. They are all strings, so the compiler would not notice two of them swapped.
    const dd::BodyCheck check = dd::payoutBody({account->text(), confirm->text(), holder->text(), ifsc->text(), upi->text()});
    if (!check.body) {
        setError(error_, check.error);
        co_return;
    }
    co_await saveProfileAndClose(this, repository_, *check.body, save_, error_);
}

// The fields start from the stored profile because save() submits them all together, the unchanged
// ones included. The profile must therefore be a loaded one, or blanks would stand in for the
// doctor's data.
ConsultationSettingsDialog::ConsultationSettingsDialog(OnlineDoctorsRepository repository, const Json& profile, QWidget* parent)
    : QDialog(parent), repository_(repository) {
    setObjectName(QStringLiteral("ConsultationSettingsDialog"));
    setWindowTitle(QStringLiteral("Online consultation settings"));
    setMaximumWidth(560);
    resize(560, 600);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Online consultation settings"), this);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleLarge);
    outer->addWidget(title);
    QVBoxLayout* body = scrollBody(this, outer);
    error_ = errorLabel(this);
    body->addWidget(error_);
    auto* form = new QFormLayout();
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    name = field(form, QStringLiteral("Doctor name"), json::str(profile, "name"), QStringLiteral("e.g. Dr. Asha Menon"), QStringLiteral("name"));
    fee = field(form, QStringLiteral("Consultation fee (INR)"), dd::feeText(profile), {}, QStringLiteral("fee"));
    fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto text = [&](const QString& label, const QString& value, const QString& hint, int lines, const QString& objectName) {
        auto* t = new QPlainTextEdit(value);
        t->setObjectName(objectName);
        t->setPlaceholderText(hint);
        t->setAccessibleName(label);
        // Tab moves on to the next field, as in the single-line ones, instead of typing a tab
        // character.
        t->setTabChangesFocus(true);
        form->addRow(label, t);
        // Measured with the theme's font and padding in place, so the lines asked for show whole.
        t->ensurePolished();
        const QMargins m = t->contentsMargins();
        // Adds up the text lines, the document margin and frame on both sides, the content margins
        // and 4 spare pixels. With a line spacing of 20, 3 lines, a document margin of 4, a frame
        // of 1 and no content margins, that is 60 + 8 + 2 + 0 + 4 = 74 pixels.
        t->setFixedHeight(t->fontMetrics().lineSpacing() * lines + int(2 * t->document()->documentMargin()) + 2 * t->frameWidth() +
                          m.top() + m.bottom() + 4);
        return t;
    };
    specializations = text(QStringLiteral("Specialisations"), json::str(profile, "specializations"), {}, 2, QStringLiteral("specializations"));
    conditions = text(QStringLiteral("Diseases / conditions"), json::str(profile, "conditions"),
                      QStringLiteral("Enter conditions and specialties treated"), 3, QStringLiteral("conditions"));
    languages = field(form, QStringLiteral("Languages"), json::str(profile, "languages"), {}, QStringLiteral("languages"));
    online = new QCheckBox(QStringLiteral("Accept online bookings"));
    online->setObjectName(QStringLiteral("onlineEnabled"));
    online->setChecked(json::isTrue(profile, "online_enabled"));
    form->addRow(online);
    auto* hint = new QLabel(QStringLiteral("Patients can see and book this profile when enabled."));
    AppTheme::applyTextStyle(hint, AppTheme::current().text.bodySmall);
    form->addRow(hint);
    body->addLayout(form);
    body->addStretch();
    save_ = buttons(this, outer, QStringLiteral("Save"));
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    FormKeys::focusOnShow(this, name);
}

QString ConsultationSettingsDialog::errorText() const {
    return error_->text();
}

QCoro::Task<void> ConsultationSettingsDialog::save() {
    // The values go in by position, in the order of the form, so a new field needs the same place
    // here and in what settingsBody expects.
    const dd::BodyCheck check = dd::settingsBody({name->text(), fee->text(), specializations->toPlainText(), conditions->toPlainText(),
                                                  languages->text(), online->isChecked()});
    if (!check.body) {
        setError(error_, check.error);
        // Nothing has been sent at this point. The dialog stays open with the entries kept, and
        // the focus moves to the fee.
        FormKeys::focusNow(fee);
        co_return;
    }
    co_await saveProfileAndClose(this, repository_, *check.body, save_, error_);
}
