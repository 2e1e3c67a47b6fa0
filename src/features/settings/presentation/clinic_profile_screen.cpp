/*
 * Loads a clinic's profile into an editable form and writes it back. The constructor builds a
 * stack of three bodies (loading, failure, form) and then starts load(), which fills the edits and
 * reveals the form, or shows the failure body with its retry button. save() collects the texts,
 * lets bodyFor() turn them into JSON and sends them through the repository. The fields() table
 * ties these steps together: its keys name the JSON entries, the edits and their object names.
 * Both coroutines check that the screen still exists after their request before touching a widget.
 */
#include "features/settings/presentation/clinic_profile_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/settings/presentation/admin_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kUpiNote = QStringLiteral(
    "Velmora uses this merchant UPI ID to create amount-specific UPI QR codes on unpaid bills. No payment gateway is "
    "required just to generate the QR; payment confirmation is still done by the clinic staff unless a future "
    "payment-provider integration is added.");
const QString kWhatsAppNote = QStringLiteral(
    "Option A uses WhatsApp click-to-chat. No paid WhatsApp API is required; staff reviews the message and taps Send.");

}  // namespace

// One table serves the constructor (label and input limits), load() (key to read) and bodyFor()
// (key and type to write). Each entry needs an edit created in the constructor, because load()
// looks one up for every row and uses it directly. A new field therefore needs a row here, a
// fieldFor() call and a place in the tab order.
const QList<ClinicProfileScreen::Field>& ClinicProfileScreen::fields() {
    static const QList<Field> table = {
        {QStringLiteral("name"), QStringLiteral("Clinic name")},
        {QStringLiteral("display_name"), QStringLiteral("Display name")},
        {QStringLiteral("registration_number"), QStringLiteral("Registration number")},
        {QStringLiteral("year_established"), QStringLiteral("Year established"), Field::integer},
        {QStringLiteral("gst_number"), QStringLiteral("GST number")},
        {QStringLiteral("upi_id"), QStringLiteral("Merchant UPI ID")},
        {QStringLiteral("upi_name"), QStringLiteral("UPI display name")},
        {QStringLiteral("phone_number"), QStringLiteral("Clinic phone")},
        {QStringLiteral("email"), QStringLiteral("Clinic email")},
        {QStringLiteral("website"), QStringLiteral("Website")},
        {QStringLiteral("address"), QStringLiteral("Address line 1")},
        {QStringLiteral("address_line2"), QStringLiteral("Address line 2")},
        {QStringLiteral("locality"), QStringLiteral("Area/Locality")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("district"), QStringLiteral("District")},
        {QStringLiteral("state"), QStringLiteral("State")},
        {QStringLiteral("pin_code"), QStringLiteral("PIN code"), Field::digits},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("whatsapp_number"), QStringLiteral("Clinic WhatsApp number")},
        {QStringLiteral("followup_reminder_message"), QStringLiteral("Follow-up reminder message")},
        {QStringLiteral("followup_reminder_days_before"), QStringLiteral("Reminder days before follow-up"), Field::digits},
    };
    return table;
}

// The first text is the value stored and sent, the second the label shown. The combo box keeps the
// value as item data, so labels can change without affecting saved profiles.
const QList<ClinicProfileScreen::TypeOption>& ClinicProfileScreen::clinicTypes() {
    static const QList<TypeOption> types = {
        {QStringLiteral("individual"), QStringLiteral("Individual practice")},
        {QStringLiteral("multi_doctor"), QStringLiteral("Multi-doctor clinic")},
        {QStringLiteral("home_based"), QStringLiteral("Home-based practice")},
        {QStringLiteral("hospital"), QStringLiteral("Hospital/clinic")},
    };
    return types;
}

// Builds the request from its arguments and the fields() table alone, without touching a widget.
// The clinic type and medical system are put in unconditionally; the other texts are trimmed, and
// a blank or missing one adds no key. For example, " Pune " under "city" becomes "Pune".
Json ClinicProfileScreen::bodyFor(const QHash<QString, QString>& texts, const QString& clinicType,
                                  const QString& medicalSystem) {
    Json body = Json::object();
    body["clinic_type"] = json::toStd(clinicType);
    body["medical_system"] = json::toStd(medicalSystem);
    for (const Field& field : fields()) {
        const QString value = texts.value(field.key).trimmed();
        if (value.isEmpty()) continue;
        // Only the integer kind is sent as a JSON number: "1998" becomes 1998. The digits kind
        // stays text, so "007" keeps its zeros. An integer text that doesn't fit 64 bits, such as
        // twenty nines, is sent as null.
        if (field.kind == Field::integer) {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            body[json::toStd(field.key)] = ok ? Json(number) : Json(nullptr);
        } else {
            body[json::toStd(field.key)] = json::toStd(value);
        }
    }
    return body;
}

ClinicProfileScreen::ClinicProfileScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), repository_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("clinicProfileScreen"));
    const AppColors& c = AppTheme::current().colors;
    // The last argument keeps the form's scroll area out of the screen's layout, since it goes
    // into the stack below instead.
    AdminUi::Page page = AdminUi::page(this, QStringLiteral("Clinic Details"), 720, false);

    barSave_ = new ProgressButton(QStringLiteral("Save"));
    barSave_->setObjectName(QStringLiteral("barSaveButton"));
    barSave_->setProperty("variant", QStringLiteral("text"));
    barSave_->setIdleIcon(MaterialIcons::icon(u"check_circle", c.primary, 18));
    barSave_->setRingColor(c.primary);
    // Hidden until load() succeeds, as there is nothing to save before then.
    barSave_->hide();
    page.bar->addAction(barSave_);

    body_ = new QStackedWidget(this);
    layout()->addWidget(body_);
    // The cast relies on AdminUi::page() having installed a QVBoxLayout. The stretch gives the
    // stack all the height below the bar.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(body_, 1);
    // The order of the addWidget() calls matters: loading is index 0, failure 1 and the form 2,
    // and load() and save() use 0 and 2 as literal numbers.
    body_->addWidget(AdminUi::loadingBody(body_, QStringLiteral("profileLoading")));

    // A form whose load failed would save its starting values over the stored ones, so it is only
    // offered after a successful load.
    const FailurePage failure = failurePage(body_, QStringLiteral("profileLoadFailure"),
                                            {.heading = QStringLiteral("Clinic details could not be loaded."),
                                             .textName = QStringLiteral("profileLoadError"),
                                             .retryName = QStringLiteral("profileRetry")});
    failure_ = failure.page;
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    body_->addWidget(failure_);
    body_->addWidget(page.scroll);

    QWidget* form = page.content;
    QVBoxLayout* col = page.column;
    // Creates the edit for one key and records it in edits_, where load(), save() and the tab
    // order find it. The key must be in fields(), since the entry found is used directly. For
    // "city" the object name is "field_city".
    auto fieldFor = [&](QVBoxLayout* into, const QString& key) {
        const auto& table = fields();
        const auto it = std::find_if(table.begin(), table.end(), [&](const Field& f) { return f.key == key; });
        QLineEdit* edit = AdminUi::labelledField(into, form, it->label, QStringLiteral("field_") + key);
        // No length is passed, so these fields take any number of digits; bodyFor() deals with an
        // integer too large to convert.
        if (it->kind != Field::text) AdminUi::digitsOnly(edit);
        edits_.insert(key, edit);
        return edit;
    };
    // Adds a card with its heading to the column and returns the card's inner layout for the
    // fields. The helpers capture locals by reference, which holds because they are called only
    // within this constructor.
    auto section = [&](QStringView icon, const QString& name) {
        QVBoxLayout* l = nullptr;
        col->addWidget(AdminUi::card(form, &l, {}, 18));
        l->addWidget(AdminUi::sectionHeading(icon, name, form));
        return l;
    };
    auto row = [&](QVBoxLayout* into, const QString& left, const QString& right) {
        auto* h = new QHBoxLayout();
        h->setSpacing(12);
        auto* a = new QVBoxLayout();
        auto* b = new QVBoxLayout();
        fieldFor(a, left);
        fieldFor(b, right);
        // Equal stretch factors share the row's width evenly between the two fields.
        h->addLayout(a, 1);
        h->addLayout(b, 1);
        into->addLayout(h);
    };

    QVBoxLayout* basic = section(u"location_city", QStringLiteral("Basic Details"));
    fieldFor(basic, QStringLiteral("name"));
    fieldFor(basic, QStringLiteral("display_name"));
    {
        auto* block = new QVBoxLayout();
        block->setSpacing(4);
        auto* caption = new QLabel(QStringLiteral("Clinic type"), form);
        caption->setProperty("textStyle", QStringLiteral("labelLarge"));
        block->addWidget(caption);
        type_ = new QComboBox(form);
        type_->setObjectName(QStringLiteral("clinicType"));
        for (const TypeOption& option : clinicTypes()) type_->addItem(option.label, option.value);
        caption->setBuddy(type_);
        block->addWidget(type_);
        basic->addLayout(block);
        // activated fires only when the user picks an entry, not when load() sets the index. With
        // currentIndexChanged, a stored type missing from the list would set the index to -1 and
        // be replaced by "individual" here.
        connect(type_, &QComboBox::activated, this, [this](int index) {
            clinicType_ = index >= 0 ? type_->itemData(index).toString() : QStringLiteral("individual");
        });
    }
    fieldFor(basic, QStringLiteral("registration_number"));
    fieldFor(basic, QStringLiteral("year_established"));
    fieldFor(basic, QStringLiteral("gst_number"));

    QVBoxLayout* upi = section(u"shield", QStringLiteral("UPI Payments"));
    fieldFor(upi, QStringLiteral("upi_id"));
    fieldFor(upi, QStringLiteral("upi_name"));
    upi->addWidget(AdminUi::note(kUpiNote, form));

    QVBoxLayout* whatsapp = section(u"chat", QStringLiteral("WhatsApp Follow-up Reminders"));
    fieldFor(whatsapp, QStringLiteral("whatsapp_number"));
    fieldFor(whatsapp, QStringLiteral("followup_reminder_message"));
    fieldFor(whatsapp, QStringLiteral("followup_reminder_days_before"));
    whatsapp->addWidget(AdminUi::note(kWhatsAppNote, form));

    QVBoxLayout* contact = section(u"phone", QStringLiteral("Contact"));
    fieldFor(contact, QStringLiteral("phone_number"));
    fieldFor(contact, QStringLiteral("email"));
    fieldFor(contact, QStringLiteral("website"));

    QVBoxLayout* address = section(u"location_on", QStringLiteral("Address"));
    fieldFor(address, QStringLiteral("address"));
    fieldFor(address, QStringLiteral("address_line2"));
    fieldFor(address, QStringLiteral("locality"));
    row(address, QStringLiteral("city"), QStringLiteral("district"));
    row(address, QStringLiteral("state"), QStringLiteral("pin_code"));
    fieldFor(address, QStringLiteral("country"));

    QVBoxLayout* doctorLayout = nullptr;
    // Explains where the doctor's own data is kept; the box holds no inputs and takes no part in
    // saving.
    QFrame* doctor = AdminUi::tintedBox(form, c.primary, &doctorLayout, QStringLiteral("doctorProfileNote"));
    {
        auto* h = new QHBoxLayout();
        h->setSpacing(12);
        h->addWidget(MaterialIcons::label(u"medical_services", c.primary, 28, doctor), 0, Qt::AlignTop);
        auto* v = new QVBoxLayout();
        v->addWidget(AdminUi::title(QStringLiteral("Doctor professional profile is separate"), doctor, "titleSmall"));
        v->addWidget(AdminUi::note(QStringLiteral("Doctor name, degree, registration, specialization, consultation fee "
                                                  "and online availability are managed from Doctor Profiles, not "
                                                  "Clinic Details."),
                                   doctor));
        h->addLayout(v, 1);
        doctorLayout->addLayout(h);
    }
    col->addWidget(doctor);

    save_ = new ProgressButton(QStringLiteral("Save Clinic Details"), form);
    save_->setObjectName(QStringLiteral("saveClinicDetails"));
    save_->setProperty("variant", QStringLiteral("filled"));
    save_->setIdleIcon(MaterialIcons::icon(u"check_circle", c.onPrimary, 18));
    save_->setMinimumHeight(48);
    col->addWidget(save_);
    col->addStretch(1);

    // Both buttons start the same save(), whose saving_ check keeps a second press from sending
    // another request while one is running.
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    connect(barSave_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    FormKeys::returnRuns(form, save_);
    // Lists the controls as they appear from top to bottom. The keys are written out because
    // edits_ is a hash with no useful order and fields() is ordered differently, with the phone
    // number ahead of the WhatsApp number. The type box isn't in edits_, so it is inserted by hand
    // after the display name.
    QList<QWidget*> order;
    for (const QString& key : {QStringLiteral("name"), QStringLiteral("display_name")}) order << edits_.value(key);
    order << type_;
    for (const QString& key : {QStringLiteral("registration_number"), QStringLiteral("year_established"),
                               QStringLiteral("gst_number"), QStringLiteral("upi_id"), QStringLiteral("upi_name"),
                               QStringLiteral("whatsapp_number"), QStringLiteral("followup_reminder_message"),
                               QStringLiteral("followup_reminder_days_before"), QStringLiteral("phone_number"),
                               QStringLiteral("email"), QStringLiteral("website"), QStringLiteral("address"),
                               QStringLiteral("address_line2"), QStringLiteral("locality"), QStringLiteral("city"),
                               QStringLiteral("district"), QStringLiteral("state"), QStringLiteral("pin_code"),
                               QStringLiteral("country")}) {
        order << edits_.value(key);
    }
    order << save_;
    FormKeys::tabOrder(order);
    FormKeys::focusOnShow(form, edits_.value(QStringLiteral("name")));

    // Comes last because load() runs at once up to its first wait and already uses the stack and
    // the bar button.
    fireAndForget(load());
}

// Fetches the profile and fills the form, or shows the reason it can't. It runs once from the
// constructor and again on each retry; switching to the loading body first takes the retry button
// off the page while the request is pending.
QCoro::Task<void> ClinicProfileScreen::load() {
    // The screen may be closed during the request. The QPointer then becomes null, and returning
    // at the check below avoids touching deleted members.
    QPointer<ClinicProfileScreen> self(this);
    body_->setCurrentIndex(0);
    barSave_->hide();
    const Outcome<Json> outcome = co_await attempt(repository_.profile(clinicId_));
    if (!self) co_return;
    // The value is read only after ok() has held. A successful reply that isn't a JSON object
    // counts as a failure too, since no field could be read from it.
    if (!outcome.ok() || !outcome.value->is_object()) {
        failureText_->setText(outcome.ok() ? QStringLiteral("The clinic details are not in the expected form.")
                                           : errorText(outcome.error));
        body_->setCurrentWidget(failure_);
        co_return;
    }
    const Json& profile = *outcome.value;
    for (const Field& field : fields()) {
        // The temporary string behind c_str() lives until the end of this statement, long enough
        // for the lookup.
        edits_.value(field.key)->setText(json::str(profile, json::toStd(field.key).c_str()));
    }
    clinicType_ = json::str(profile, "clinic_type", QStringLiteral("individual"));
    // The form has no control for the medical system, so the loaded value is kept here and sent
    // back by save().
    medicalSystem_ = json::str(profile, "medical_system", QStringLiteral("homeopathy"));
    // A stored type outside the form's four shows no entry and is written back unchanged.
    type_->setCurrentIndex(type_->findData(clinicType_));
    // The form and the bar button appear only once the edits, type and medical system are filled,
    // so a save can't start from a half-loaded form.
    body_->setCurrentIndex(2);
    barSave_->show();
}

// Keeps the flag that save() checks and the busy state of both buttons in step, whichever of them
// was pressed.
void ClinicProfileScreen::setSaving(bool saving) {
    saving_ = saving;
    save_->setBusy(saving);
    barSave_->setBusy(saving);
}

// Sends the form's current contents and reports the result in a message bar. It does nothing while
// another save is running or while the form isn't the visible body. After a failure the typed
// texts stay in the edits, so the user can try again.
QCoro::Task<void> ClinicProfileScreen::save() {
    if (saving_ || body_->currentIndex() != 2) co_return;
    QPointer<ClinicProfileScreen> self(this);
    QHash<QString, QString> texts;
    // Takes a snapshot of the texts, so anything typed while the request is running is not part of
    // it.
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) texts.insert(it.key(), it.value()->text());
    // Set before the first wait, so a second click handled during the request already finds
    // saving_ true.
    setSaving(true);
    const auto outcome = co_await attempt(
        repository_.saveProfile(clinicId_, bodyFor(texts, clinicType_, medicalSystem_)));
    // This check has to come before setSaving(), which uses the buttons of a screen that may be
    // gone. If the screen was closed meanwhile, no message is shown.
    if (!self) co_return;
    setSaving(false);
    if (outcome.ok()) {
        AdminUi::showSuccess(this, QStringLiteral("✅ Clinic details saved"));
    } else {
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
    }
}
