/*
 * Lets the user record the symptoms of one case and edit, duplicate or delete saved ones. values_
 * holds the entry in progress and symptoms_ the saved list; the refresh methods redraw the widgets
 * from them, so a change of state needs the matching refresh. Choosing a complaint sets local
 * option lists at once and then asks the server for its own. Saving and deleting go to the server
 * and reload the case, except in a pseudo case, which is changed in memory. The coroutines check
 * after a wait that the form still exists before they touch it.
 */
#include "features/cases/presentation/narrative_notes_form.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/cases/data/case_repository.h"
#include "features/cases/presentation/case_taking_options.h"
#include "features/cases/presentation/narrative_option_lists.h"
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "features/patients/presentation/record_widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct FieldSpec {
    const char* label;
    QStringView icon;
    const char* key;
    const char* objectName;
};

// The table is indexed by the enum value, so its rows must stand in the order of
// NarrativeNotesForm::Field. A row too few still compiles and leaves null pointers at the end; two
// swapped rows would put a caption over the wrong value.
const FieldSpec& spec(NarrativeNotesForm::Field f) {
    static const FieldSpec specs[NarrativeNotesForm::FieldCount] = {
        {"Complaint / diagnosis / concern *", u"report_problem", "complaint", "fieldComplaint"},
        {"Location", u"location_on", "location", "fieldLocation"},
        {"Sensation", u"touch_app", "sensation", "fieldSensation"},
        {"Intensity", u"speed", "intensity", "fieldIntensity"},
        {"Duration", u"timelapse", "duration", "fieldDuration"},
        {"Onset", u"play_arrow", "onset", "fieldOnset"},
        {"Triggers / Ailments From", u"bolt", "triggers", "fieldTriggers"},
        {"Frequency", u"repeat", "frequency", "fieldFrequency"},
        {"Timing", u"schedule", "timing", "fieldTiming"},
        {"Aggravation (Worse From)", u"trending_down", "aggravation", "fieldAggravation"},
        {"Amelioration (Better From)", u"trending_up", "amelioration", "fieldAmelioration"},
        {"Concomitants", u"link", "concomitants", "fieldConcomitants"},
        {"Associated Symptoms", u"add_circle", "associated_symptoms", "fieldAssociated"},
    };
    return specs[f];
}

// The order of the body's keys after the complaint.
const NarrativeNotesForm::Field kBodyOrder[] = {
    NarrativeNotesForm::Location,   NarrativeNotesForm::Sensation,    NarrativeNotesForm::Intensity,
    NarrativeNotesForm::Duration,   NarrativeNotesForm::Onset,        NarrativeNotesForm::Frequency,
    NarrativeNotesForm::Timing,     NarrativeNotesForm::Aggravation,  NarrativeNotesForm::Amelioration,
    NarrativeNotesForm::Concomitants, NarrativeNotesForm::Associated, NarrativeNotesForm::Triggers,
};

// The nine fields of the detail section, in their order there.
const NarrativeNotesForm::Field kDetailFields[] = {
    NarrativeNotesForm::Duration,    NarrativeNotesForm::Onset,        NarrativeNotesForm::Triggers,
    NarrativeNotesForm::Frequency,   NarrativeNotesForm::Timing,       NarrativeNotesForm::Aggravation,
    NarrativeNotesForm::Amelioration, NarrativeNotesForm::Concomitants, NarrativeNotesForm::Associated,
};

bool hasText(const std::optional<QString>& v) { return v && !v->isEmpty(); }

}  // namespace

const char* NarrativeNotesForm::bodyKey(Field field) { return spec(field).key; }

// Builds the line under a card's title, leaving out empty values and the complaint, which is the
// title itself. Location "Head" and associated_symptoms "Vertigo" give "location: Head •
// associated symptoms: Vertigo".
QString NarrativeNotesForm::summary(const Json& symptom) {
    QStringList parts;
    for (Field f : kBodyOrder) {
        const QString v = json::str(symptom, bodyKey(f));
        if (v.isEmpty()) continue;
        parts << QString::fromLatin1(bodyKey(f)).replace(QLatin1Char('_'), QLatin1Char(' ')) + QStringLiteral(": ") + v;
    }
    return parts.join(QStringLiteral(" • "));
}

// Builds the pages and pickers once; later only the symptom cards are rebuilt. The option lists
// are set in the initialiser list because makeField() reads them through options() while the body
// runs. Four pickers are made in the core part and nine in the detail part, which fills the
// thirteen entries of fields_.
NarrativeNotesForm::NarrativeNotesForm(ServiceRegistry& services, const QString& clinicId, const QString& caseId, QWidget* parent)
    : QWidget(parent),
      services_(services),
      clinicId_(clinicId),
      caseId_(caseId),
      complaintOptions_(NarrativeOptionLists::complaints()),
      locationOptions_(CaseTakingOptions::defaultLocations()),
      sensationOptions_(CaseTakingOptions::defaultSensations()),
      concomitantOptions_(CaseTakingOptions::defaultConcomitants()),
      aggravationOptions_(NarrativeOptionLists::aggravation()),
      ameliorationOptions_(NarrativeOptionLists::amelioration()),
      associatedOptions_(NarrativeOptionLists::associated()) {
    setObjectName(QStringLiteral("narrativeNotesForm"));
    const AppColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);
    loadingPage_ = RecordWidgets::progressPage(pages_, QStringLiteral("narrativeLoading"));
    loadingPage_->setMinimumHeight(120);
    pages_->addWidget(loadingPage_);
    formPage_ = new QWidget(pages_);
    pages_->addWidget(formPage_);
    auto* layout = new QVBoxLayout(formPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Header.
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(MaterialIcons::label(u"edit", c.primary, 20, formPage_));
    QLabel* title = RecordWidgets::text(QStringLiteral("Narrative Notes (Case Taking)"), QStringLiteral("titleMedium"), formPage_);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    count_ = RecordWidgets::coloured(QStringLiteral("0 recorded"), QStringLiteral("labelMedium"), c.onSurfaceVariant, formPage_,
                                     QStringLiteral("symptomCount"));
    head->addWidget(count_);
    toggle_ = new QPushButton(formPage_);
    toggle_->setObjectName(QStringLiteral("togglePanel"));
    toggle_->setProperty("variant", QStringLiteral("text"));
    head->addWidget(toggle_);
    layout->addLayout(head);
    QLabel* intro = RecordWidgets::coloured(
        QStringLiteral("Comprehensive searchable case-taking fields. Saved symptoms remain editable — use Edit, Duplicate or Delete."),
        QStringLiteral("bodySmall"), c.onSurfaceVariant, formPage_);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    symptomsBox_ = new QWidget(formPage_);
    symptomsLayout_ = new QVBoxLayout(symptomsBox_);
    symptomsLayout_->setContentsMargins(0, 0, 0, 0);
    symptomsLayout_->setSpacing(8);
    layout->addWidget(symptomsBox_);

    // The entry panel.
    panel_ = RecordWidgets::card(formPage_, QStringLiteral("entryPanel"));
    auto* p = new QVBoxLayout(panel_);
    p->setContentsMargins(16, 14, 16, 16);
    p->setSpacing(10);
    editingRow_ = new QWidget(panel_);
    editingRow_->setObjectName(QStringLiteral("editingRow"));
    auto* editing = new QHBoxLayout(editingRow_);
    editing->setContentsMargins(10, 6, 6, 6);
    editingRow_->setAttribute(Qt::WA_StyledBackground, true);
    editingRow_->setStyleSheet(QStringLiteral("QWidget#editingRow { background-color: #FFFFF7ED; border-radius: 10px; }"));
    editing->addWidget(RecordWidgets::coloured(QStringLiteral("Editing saved symptom"), QStringLiteral("labelLarge"), QColor(0xFFC2410C),
                                               editingRow_),
                       1);
    auto* cancelEdit = new QPushButton(QStringLiteral("Cancel edit"), editingRow_);
    cancelEdit->setObjectName(QStringLiteral("cancelEdit"));
    cancelEdit->setProperty("variant", QStringLiteral("text"));
    editing->addWidget(cancelEdit);
    p->addWidget(editingRow_);
    p->addWidget(RecordWidgets::text(QStringLiteral("Core symptom"), QStringLiteral("titleSmall"), panel_));

    const auto makeField = [&](Field f, QWidget* parent) {
        const FieldSpec& s = spec(f);
        auto* field = new SearchableDropdownField(QString::fromUtf8(s.label), s.icon, options(f), std::nullopt, parent);
        field->setObjectName(QString::fromLatin1(s.objectName));
        connect(field, &SearchableDropdownField::valueChosen, this, [this, f](const QString& v) { choose(f, v); });
        fields_[f] = field;
        return field;
    };
    p->addWidget(makeField(Complaint, panel_));
    noticeLabel_ = RecordWidgets::coloured({}, QStringLiteral("bodySmall"), c.onSurfaceVariant, panel_, QStringLiteral("documentationNotice"));
    noticeLabel_->setWordWrap(true);
    p->addWidget(noticeLabel_);
    rubricsBox_ = new QFrame(panel_);
    rubricsBox_->setObjectName(QStringLiteral("rubricSuggestions"));
    rubricsBox_->setStyleSheet(QStringLiteral("QFrame#rubricSuggestions { background-color: %1; border-radius: 10px; }")
                                   .arg(AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.5))));
    auto* rubrics = new QVBoxLayout(rubricsBox_);
    rubrics->setContentsMargins(12, 10, 12, 10);
    rubrics->addWidget(RecordWidgets::text(QStringLiteral("Installed repertory suggestions"), QStringLiteral("labelLarge"), rubricsBox_));
    rubricsText_ = RecordWidgets::text({}, QStringLiteral("bodySmall"), rubricsBox_, QStringLiteral("rubricSuggestionLines"));
    rubricsText_->setWordWrap(true);
    rubrics->addWidget(rubricsText_);
    p->addWidget(rubricsBox_);
    p->addWidget(makeField(Location, panel_));
    p->addWidget(makeField(Sensation, panel_));
    p->addWidget(makeField(Intensity, panel_));

    detailsHeader_ = new ClickCard(panel_);
    detailsHeader_->setObjectName(QStringLiteral("detailsHeader"));
    detailsHeader_->setStyleSheet(QStringLiteral("ClickCard#detailsHeader { background-color: %1; border-radius: 10px; }"
                                                 "ClickCard#detailsHeader[focused=\"true\"] { border: 2px solid %2; }")
                                      .arg(AppTheme::cssColor(AppTheme::withOpacity(c.onSurface, 0.04)), AppTheme::cssColor(c.primary)));
    auto* dh = new QHBoxLayout(detailsHeader_);
    dh->setContentsMargins(12, 8, 12, 8);
    auto* dhText = new QVBoxLayout();
    dhText->setSpacing(0);
    dhText->addWidget(RecordWidgets::text(QStringLiteral("More clinical details"), QStringLiteral("titleSmall"), detailsHeader_));
    QLabel* detailsNote = RecordWidgets::coloured(QStringLiteral("Duration, onset, modalities (worse/better), concomitants & associated symptoms"),
                                                  QStringLiteral("bodySmall"), c.onSurfaceVariant, detailsHeader_);
    detailsNote->setWordWrap(true);
    dhText->addWidget(detailsNote);
    dh->addLayout(dhText, 1);
    detailsBadge_ = RecordWidgets::text({}, QStringLiteral("labelSmall"), detailsHeader_, QStringLiteral("detailsBadge"));
    dh->addWidget(detailsBadge_, 0, Qt::AlignVCenter);
    p->addWidget(detailsHeader_);
    detailsBody_ = new QWidget(panel_);
    detailsBody_->setObjectName(QStringLiteral("detailsBody"));
    auto* db = new QVBoxLayout(detailsBody_);
    db->setContentsMargins(0, 0, 0, 0);
    db->setSpacing(10);
    for (Field f : kDetailFields) db->addWidget(makeField(f, detailsBody_));
    p->addWidget(detailsBody_);

    saveButton_ = new QPushButton(panel_);
    saveButton_->setObjectName(QStringLiteral("saveSymptom"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    saveButton_->setMinimumHeight(48);
    p->addWidget(saveButton_);
    layout->addWidget(panel_);

    connect(toggle_, &QPushButton::clicked, this, [this] {
        expanded_ = !expanded_;
        refreshPanel();
    });
    // Cancelling empties the whole entry, not just the edit mode; the saved symptom stays as it
    // was.
    connect(cancelEdit, &QPushButton::clicked, this, &NarrativeNotesForm::clear);
    connect(detailsHeader_, &ClickCard::clicked, this, [this] {
        detailsOpen_ = !detailsOpen_;
        refreshPanel();
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });

    // Tab runs through the pickers in their visual order, then to the save button.
    QWidget* previous = fields_[Complaint];
    // setTabOrder() places its second widget directly after its first, so the pairs are linked
    // front to back, each starting with the widget the previous one ended on.
    for (Field f : {Location, Sensation, Intensity}) {
        setTabOrder(previous, fields_[f]);
        previous = fields_[f];
    }
    setTabOrder(previous, detailsHeader_);
    previous = detailsHeader_;
    for (Field f : kDetailFields) {
        setTabOrder(previous, fields_[f]);
        previous = fields_[f];
    }
    setTabOrder(previous, saveButton_);

    // refreshFields() goes through every entry of fields_, so it must not run before all pickers
    // are made. load() comes last because a QCoro task starts at once and runs to its first real
    // wait before the constructor returns.
    refreshFields();
    refreshSymptoms();
    refreshPanel();
    setLoading(true);
    fireAndForget(load());
}

// Seven lists are members because server replies can change them; the other six are fixed and do
// not depend on the complaint. There is no default branch, so a compiler that checks enum switches
// can point out a new field without a case.
QStringList NarrativeNotesForm::options(Field field) const {
    switch (field) {
    case Complaint: return complaintOptions_;
    case Location: return locationOptions_;
    case Sensation: return sensationOptions_;
    case Intensity: return NarrativeOptionLists::intensity();
    case Duration: return NarrativeOptionLists::duration();
    case Onset: return NarrativeOptionLists::onset();
    case Triggers: return NarrativeOptionLists::triggers();
    case Frequency: return NarrativeOptionLists::frequency();
    case Timing: return NarrativeOptionLists::timing();
    case Aggravation: return aggravationOptions_;
    case Amelioration: return ameliorationOptions_;
    case Concomitants: return concomitantOptions_;
    case Associated: return associatedOptions_;
    case FieldCount: break;
    }
    return {};
}

// The JSON sent to the server or, with an id added, stored in a pseudo case. The complaint is
// always present, the others only when they hold text, so a field emptied during an edit is
// absent, not "". Complaint "Cough" with duration "3 days" gives {"complaint": "Cough",
// "duration": "3 days"}.
Json NarrativeNotesForm::body() const {
    Json b = Json::object();
    b["complaint"] = json::toStd(values_[Complaint].value_or(QString()));
    for (Field f : kBodyOrder) {
        if (hasText(values_[f])) b[bodyKey(f)] = json::toStd(*values_[f]);
    }
    return b;
}

// Counts the nine detail fields, so that a closed section still shows whether it holds entries.
// With Location, Duration and Onset filled it reads "2 entered", as Location is in the core part.
QString NarrativeNotesForm::detailBadge() const {
    int entered = 0;
    for (Field f : kDetailFields) entered += hasText(values_[f]) ? 1 : 0;
    return entered == 0 ? QStringLiteral("RECOMMENDED") : QString::number(entered) + QStringLiteral(" entered");
}

void NarrativeNotesForm::setLoading(bool loading) {
    loading_ = loading;
    pages_->setCurrentWidget(loading ? loadingPage_ : formPage_);
}

// Fetches the case, then the complaint list. If the case cannot be read, symptoms_ stays as it
// was, the complaints are not requested and the form is shown again all the same. save() and
// remove() await this after a change, so that the cards show what the server holds.
QCoro::Task<void> NarrativeNotesForm::load() {
    // Turns null when the form is destroyed, which can happen during either wait below. It is
    // tested before loadSeq_, because reading a member of a destroyed form is undefined behaviour.
    QPointer<NarrativeNotesForm> self(this);
    // A reload supersedes an earlier one still under way; only the latest reply is applied.
    const quint64 seq = ++loadSeq_;
    // The loading page hides the focused widget and Qt hands the focus on to whatever follows the
    // form (the finalise button); a reload after a save or delete puts it back on the form.
    QWidget* focusedBefore = QApplication::focusWidget();
    const bool focusWasInside = focusedBefore && isAncestorOf(focusedBefore);
    setLoading(true);
    CaseRepository cases(services_);
    auto caseOutcome = co_await attempt(cases.getCase(clinicId_, caseId_));
    // A superseded load leaves the loading page up, since the newer one switches it back. With
    // loads 1 and 2 under way loadSeq_ is 2, so load 1 stops here whichever reply comes first.
    if (!self || seq != loadSeq_) co_return;
    if (caseOutcome.ok()) {
        const Json& list = json::at(*caseOutcome.value, "symptoms");
        symptoms_ = list.is_array() ? json::listOfMaps(list) : std::vector<Json>{};
        auto complaints = co_await attempt(cases.complaints(clinicId_));
        if (!self || seq != loadSeq_) co_return;
        // A failed or empty reply keeps the complaints already offered, so the one required field
        // does not lose its choices.
        if (complaints.ok() && complaints.value->is_array() && !complaints.value->empty()) {
            QStringList labels;
            for (const Json& entry : *complaints.value) {
                const QString label = json::str(entry, "label");
                if (!label.isEmpty()) labels << label;
            }
            complaintOptions_ = labels;
        }
    }
    setLoading(false);
    refreshFields();
    refreshSymptoms();
    // The first load to get this far places the focus; later ones only restore focus they took
    // away, so a reload does not pull the user out of another part of the window.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        // The form opens with the complaint picker focused, unless the user is typing elsewhere.
        QWidget* focused = QApplication::focusWidget();
        if (!qobject_cast<QLineEdit*>(focused) && !qobject_cast<QTextEdit*>(focused) && !qobject_cast<QPlainTextEdit*>(focused))
            FormKeys::focusNow(fields_[Complaint]);
    } else if (focusWasInside) {
        FormKeys::focusNow(fields_[Complaint]);
    }
}

void NarrativeNotesForm::choose(Field field, const QString& value) {
    if (field == Complaint) {
        complaintChanged(value);
        return;
    }
    values_[field] = value;
    refreshFields();
    refreshPanel();
}

// Clears the six fields whose choices depend on the complaint, since an answer for one may not fit
// the next. Intensity, Duration, Onset, Triggers, Frequency and Timing are kept: going from
// "Headache" to "Cough" drops Location "Forehead" but keeps Duration "2 days".
void NarrativeNotesForm::complaintChanged(const QString& value) {
    values_[Complaint] = value;
    for (Field f : {Location, Sensation, Aggravation, Amelioration, Concomitants, Associated}) values_[f].reset();
    if (!value.isEmpty()) {
        locationOptions_ = CaseTakingOptions::getLocations(value);
        sensationOptions_ = CaseTakingOptions::getSensations(value);
        concomitantOptions_ = CaseTakingOptions::getConcomitants(value);
    }
    refreshFields();
    refreshPanel();
    // Has to follow the steps above: the reply is merged over the lists current at that time and
    // checked against values_[Complaint].
    if (!value.isEmpty()) fireAndForget(mergeServerOptions(value));
}

// Takes the complaint by value, because the coroutine goes on after complaintChanged() has
// returned and a reference could dangle. After a failed request or an unreadable reply the lists
// of the keyword rules stay in use.
QCoro::Task<void> NarrativeNotesForm::mergeServerOptions(QString complaint) {
    QPointer<NarrativeNotesForm> self(this);
    // Settles what the text alone cannot. If the user picks "Cough", "Colic" and "Cough" again,
    // the requests are 1, 2 and 3; reply 1 names the complaint now chosen, yet only 3 equals
    // optionsSeq_.
    const quint64 seq = ++optionsSeq_;
    auto outcome = co_await attempt(CaseRepository(services_).caseTakingOptions(clinicId_, complaint));
    // Options for a complaint that is no longer chosen are dropped.
    if (!self || seq != optionsSeq_ || values_[Complaint] != complaint || !outcome.ok()) co_return;
    const auto server = CaseTakingOptions::readServerOptions(*outcome.value);
    if (!server) co_return;
    // Filled by position, and the six label lists have the same type, so two swapped ones would
    // compile unnoticed; keep the order of MergedLists.
    CaseTakingOptions::MergedLists current{locationOptions_,  sensationOptions_,  aggravationOptions_, ameliorationOptions_,
                                           concomitantOptions_, associatedOptions_, relatedRubrics_,     notice_};
    const CaseTakingOptions::MergedLists merged = CaseTakingOptions::merge(std::move(current), *server);
    locationOptions_ = merged.location;
    sensationOptions_ = merged.sensation;
    aggravationOptions_ = merged.aggravation;
    ameliorationOptions_ = merged.amelioration;
    concomitantOptions_ = merged.concomitants;
    associatedOptions_ = merged.associatedSymptoms;
    relatedRubrics_ = merged.relatedRubrics;
    notice_ = merged.documentationNotice;
    refreshFields();
    refreshPanel();
}

// Adds a symptom or replaces the one being edited. It needs a complaint and does nothing while
// another save runs. The id and the body are copied before the first wait, so later changes in the
// form cannot alter what is sent. After a failure the entry stays filled in for another try; after
// a success it is emptied.
QCoro::Task<void> NarrativeNotesForm::save() {
    if (!hasText(values_[Complaint]) || saving_) co_return;
    QPointer<NarrativeNotesForm> self(this);
    const bool update = editingId_.has_value();
    const std::optional<QString> editingId = editingId_;
    saving_ = true;
    refreshPanel();
    const Json b = body();
    MessageOptions done;
    done.background = QColor(0xFF15803D);
    const QString doneText = update ? QStringLiteral("Symptom updated") : QStringLiteral("Symptom added to case");
    if (isPseudoCase()) {
        if (!update) {
            Json added = b;
            // Editing and deleting find a symptom by its id, so one is made from the clock: 5000
            // ms after the epoch would give "sym_5000".
            added["id"] = json::toStd(QStringLiteral("sym_") + QString::number(QDateTime::currentMSecsSinceEpoch()));
            symptoms_.push_back(added);
        } else {
            for (Json& s : symptoms_) {
                if (json::str(s, "id") == *editingId) {
                    // The whole record is replaced, so a field emptied in the form disappears from
                    // it. body() carries no id, so the old one is put back; without it the next
                    // edit could not find the symptom.
                    Json replaced = b;
                    replaced["id"] = json::toStd(*editingId);
                    s = replaced;
                    break;
                }
            }
        }
        // Reset before clear(), whose refreshPanel() reads it; the other way round the button
        // would stay disabled on "Saving...".
        saving_ = false;
        clear();
        refreshSymptoms();
        MessageBar::show(this, doneText, done);
        co_return;
    }
    auto outcome = co_await attempt(
        CaseRepository(services_).saveSymptom(clinicId_, caseId_, update ? editingId : std::optional<QString>(), b));
    if (!self) co_return;
    if (outcome.error) {
        saving_ = false;
        refreshPanel();
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
        co_return;
    }
    // saving_ stays true during the reload, so no second save starts before this one is complete.
    co_await load();
    if (!self) co_return;
    saving_ = false;
    clear();
    MessageBar::show(this, doneText, done);
}

// Overwrites the entry in progress with a saved symptom. It sets values_ directly instead of
// calling choose(), because the complaint's path there clears Location, Sensation and four more
// fields. If no id is read, editingId_ is empty and save() adds a new symptom.
void NarrativeNotesForm::edit(const Json& symptom) {
    editingId_ = json::optStr(symptom, "id");
    for (int i = 0; i < FieldCount; ++i) values_[i] = json::optStr(symptom, bodyKey(static_cast<Field>(i)));
    expanded_ = true;
    refreshFields();
    refreshPanel();
}

// edit() has already drawn the panel in its editing state, so it is drawn again once the id is
// gone.
void NarrativeNotesForm::duplicate(const Json& symptom) {
    edit(symptom);
    editingId_.reset();  // saving the copy makes a new symptom
    refreshPanel();
}

// Takes the id by value because it is needed across a wait. In a server case the card stays until
// the reload, so a failed deletion leaves the list unchanged.
QCoro::Task<void> NarrativeNotesForm::remove(QString id) {
    if (isPseudoCase()) {
        std::erase_if(symptoms_, [&id](const Json& s) { return json::str(s, "id") == id; });
        refreshSymptoms();
        co_return;
    }
    QPointer<NarrativeNotesForm> self(this);
    auto outcome = co_await attempt(CaseRepository(services_).deleteSymptom(clinicId_, caseId_, id));
    if (!self || outcome.error) co_return;
    co_await load();
}

// Used after a save and for "Cancel edit". Suggestions and notice go too, as they belong to the
// complaint being emptied; the option lists stay. The panel is left open for the next symptom.
void NarrativeNotesForm::clear() {
    editingId_.reset();
    for (auto& v : values_) v.reset();
    relatedRubrics_.clear();
    notice_.reset();
    expanded_ = true;
    refreshFields();
    refreshPanel();
}

// Copies from the members to the pickers; the way back is choose(). Every entry of fields_ is
// dereferenced, so none may be null.
void NarrativeNotesForm::refreshFields() {
    for (int i = 0; i < FieldCount; ++i) {
        fields_[i]->setOptions(options(static_cast<Field>(i)));
        fields_[i]->setValue(values_[i]);
    }
}

// Derives the panel around the pickers from the members, so a change to editingId_, notice_,
// relatedRubrics_, saving_, expanded_, detailsOpen_ or a detail value needs a call.
void NarrativeNotesForm::refreshPanel() {
    const AppColors& c = AppTheme::current().colors;
    toggle_->setText(expanded_ ? QStringLiteral("Hide") : QStringLiteral("Add symptom"));
    panel_->setVisible(expanded_);
    editingRow_->setVisible(editingId_.has_value());
    noticeLabel_->setText(notice_.value_or(QString()));
    noticeLabel_->setVisible(notice_.has_value());
    QStringList lines;
    for (const Json& r : relatedRubrics_) lines << QStringLiteral("• ") + json::str(r, "label");
    rubricsText_->setText(lines.join(QLatin1Char('\n')));
    rubricsBox_->setVisible(!relatedRubrics_.empty());
    const QString badge = detailBadge();
    detailsBadge_->setText(badge);
    // The colour depends on the badge's text, so this literal and the one in detailBadge() must
    // change together.
    const bool recommended = badge == QStringLiteral("RECOMMENDED");
    detailsBadge_->setStyleSheet(QStringLiteral("background-color: %1; color: white; border-radius: 8px; padding: 2px 8px; font-weight: 700;")
                                     .arg(recommended ? QStringLiteral("#FFEA580C") : QStringLiteral("#FF0F766E")));
    detailsBody_->setVisible(detailsOpen_);
    saveButton_->setEnabled(!saving_);
    // Tested before editingId_, because during an update both are set and the button has to show
    // the save.
    if (saving_) {
        saveButton_->setText(QStringLiteral("Saving..."));
        saveButton_->setIcon({});
    } else if (editingId_) {
        saveButton_->setText(QStringLiteral("Update Symptom"));
        saveButton_->setIcon(MaterialIcons::icon(u"save", c.onPrimary, 18));
    } else {
        saveButton_->setText(QStringLiteral("Add Symptom to Case"));
        saveButton_->setIcon(MaterialIcons::icon(u"add", c.onPrimary, 18));
    }
}

// Discards the cards and builds one per symptom in the order of symptoms_. Call it whenever that
// list changes, since the other refresh methods leave the cards and the count alone.
void NarrativeNotesForm::refreshSymptoms() {
    const AppColors& c = AppTheme::current().colors;
    count_->setText(QString::number(symptoms_.size()) + QStringLiteral(" recorded"));
    RecordWidgets::clearLayout(symptomsLayout_, this);
    for (const Json& symptom : symptoms_) {
        QFrame* card = RecordWidgets::card(symptomsBox_, QStringLiteral("symptomCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 8, 10);
        row->setSpacing(10);
        row->addWidget(MaterialIcons::label(u"check", QColor(0xFF15803D), 18, card), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        QLabel* title = RecordWidgets::text(json::str(symptom, "complaint"), QStringLiteral("titleSmall"), card, QStringLiteral("symptomTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setWordWrap(true);
        texts->addWidget(title);
        QLabel* sum = RecordWidgets::coloured(summary(symptom), QStringLiteral("bodySmall"), c.onSurfaceVariant, card, QStringLiteral("symptomSummary"));
        sum->setWordWrap(true);
        // Limits the summary to about three lines: with a line spacing of 16 the limit is 3 * 16 +
        // 2 = 50 pixels.
        sum->setMaximumHeight(3 * sum->fontMetrics().lineSpacing() + 2);
        texts->addWidget(sum);
        row->addLayout(texts, 1);
        const auto action = [&](const char* name, const QString& tip, QStringView icon, const QColor& color) {
            auto* b = new QToolButton(card);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(tip);
            b->setAccessibleName(tip);
            b->setIcon(MaterialIcons::icon(icon, color, 18));
            b->setAutoRaise(true);
            row->addWidget(b, 0, Qt::AlignTop);
            return b;
        };
        // The slots capture a copy because load() can replace symptoms_ while a card exists, which
        // would leave a reference dangling.
        const Json copy = symptom;
        connect(action("symptomEdit", QStringLiteral("Edit"), u"edit_note", c.primary), &QToolButton::clicked, this,
                [this, copy] { edit(copy); });
        connect(action("symptomDuplicate", QStringLiteral("Duplicate"), u"content_copy", c.onSurfaceVariant), &QToolButton::clicked,
                this, [this, copy] { duplicate(copy); });
        connect(action("symptomDelete", QStringLiteral("Delete"), u"delete", c.error), &QToolButton::clicked, this,
                [this, copy] { fireAndForget(remove(json::str(copy, "id"))); });
        symptomsLayout_->addWidget(card);
    }
}
