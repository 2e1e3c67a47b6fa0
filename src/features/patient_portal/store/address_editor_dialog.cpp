/*
 * Edits one delivery address in a dialog, or creates one when none is passed in, and reports
 * through edit() whether it was saved. Typing in the search box starts a debounce timer that then
 * fetches suggestions; choosing one fills the address fields and coordinates, which stay open to
 * correction. Saving checks the fields, gathers them into a JSON body and closes the dialog only
 * on success. The network steps are coroutines that may resume after the dialog is gone, so they
 * watch it through a QPointer, and searchSeq_ tells which search reply is still wanted.
 */
#include "features/patient_portal/store/address_editor_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/patient_portal/data/store_repository.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One row of the form. The key serves as the JSON name, the key in fields_ and the end of the
// edit's object name, so renaming it changes the request as well as the lookups.
struct FieldSpec {
    const char* key;
    const char* label;
    const char16_t* symbol;
};

// The order here is both the order on screen and the tab order. A new row gets an edit box, a
// place in the tab chain and an entry in the saved body without further code, but check() and
// kMapKeys name their keys by hand.
const FieldSpec kFields[] = {
    {"recipient_name", "Recipient name", u"person"},
    {"phone", "Phone number (+91)", u"phone"},
    {"flat_no", "Flat / house no.", u"home_work"},
    {"building_name", "Building / apartment name", u"apartment"},
    {"street", "Street / road", u"signpost"},
    {"area", "Area / locality", u"location_city"},
    {"landmark", "Landmark", u"near_me"},
    {"city", "City", u"location_city"},
    {"state", "State", u"map"},
    {"pincode", "Pincode", u"pin_drop"},
};

// The fields a chosen map place may overwrite. Recipient name and phone are left out, so picking a
// place never touches them. Each key must also be in kFields, because the lookup in fields_ would
// otherwise give a null edit that is dereferenced.
const char* const kMapKeys[] = {"flat_no", "building_name", "street", "area", "landmark", "city", "state", "pincode"};

// Gives no value for anything that is not a JSON number, which keeps an unknown coordinate apart
// from a real 0.
std::optional<double> real(const Json& map, std::string_view key) {
    const Json& value = json::at(map, key);
    if (!value.is_number()) return std::nullopt;
    return json::toNumber(value);
}

// The way back for real(): an unknown coordinate is sent as null, not as 0, which would be a valid
// position.
Json realOrNull(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

const QStringList& AddressEditorDialog::fieldKeys() {
    // Filled on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList keys = [] {
        QStringList out;
        for (const FieldSpec& f : kFields) out << QString::fromLatin1(f.key);
        return out;
    }();
    return keys;
}

AddressEditorDialog::AddressEditorDialog(ServiceRegistry& services, std::optional<Json> address, QWidget* parent)
    : QDialog(parent), services_(services), address_(std::move(address)),
      repository_(std::make_unique<StoreRepository>(services)) {
    setObjectName(QStringLiteral("addressEditor"));
    setWindowTitle(address_ ? QStringLiteral("Edit delivery address") : QStringLiteral("Add delivery address"));
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    // A new address reads from an empty object, so the same code below fills the form in both
    // cases.
    const Json source = address_.value_or(Json::object());
    // Without a parent, or with a window at least 700 wide, the content is 660 wide. In a narrower
    // window it takes 92 percent: a 500 wide window gives 460.
    const bool wide = !parent || parent->window()->width() >= 700;
    const int contentWidth = wide ? 660 : int((parent ? parent->window()->width() : 600) * 0.92);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("addressEditorTitle"));
    AppTheme::applyTextStyle(title, theme.text.titleLarge);
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    content->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Label: Home, Work, Other.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Each button's id is its index in names, and the click handler turns the id back into the
    // label text. The names and symbols lists must therefore keep the same order and length.
    labels_ = new QButtonGroup(this);
    labels_->setExclusive(true);
    const QStringList names{QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Other")};
    const std::array<const char16_t*, 3> symbols{u"home", u"work", u"place"};
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QPushButton(MaterialIcons::icon(QString::fromUtf16(symbols[std::size_t(i)]), c.primary, 18), names.at(i), content);
        segment->setObjectName(QStringLiteral("addressLabel") + names.at(i));
        segment->setCheckable(true);
        segment->setProperty("variant", "chip");
        labels_->addButton(segment, i);
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    column->addLayout(segments);

    // The area search and its suggestions.
    auto* searchCaption = new QLabel(QStringLiteral("Search area, locality or street (Autofills details)"), content);
    column->addWidget(searchCaption);
    search_ = new QLineEdit(content);
    search_->setObjectName(QStringLiteral("addressSearch"));
    search_->setPlaceholderText(QStringLiteral("Type 2+ letters (e.g. Ameenpur, HSR Layout, Indiranagar)..."));
    search_->setMinimumHeight(40);
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"search", c.onSurfaceVariant, 18));
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"map", c.primary, 18), QLineEdit::TrailingPosition);
    searchCaption->setBuddy(search_);
    column->addWidget(search_);
    searching_ = new QProgressBar(content);
    searching_->setObjectName(QStringLiteral("addressSearching"));
    // An equal minimum and maximum puts the bar in its busy mode, which fits a request whose
    // progress is unknown.
    searching_->setRange(0, 0);
    searching_->setTextVisible(false);
    searching_->setFixedHeight(3);
    searching_->setAccessibleName(QStringLiteral("Searching"));
    searching_->hide();
    column->addWidget(searching_);
    suggestions_ = new QListWidget(content);
    suggestions_->setObjectName(QStringLiteral("addressSuggestions"));
    suggestions_->setAccessibleName(QStringLiteral("Suggestions"));
    suggestions_->setMaximumHeight(220);
    suggestions_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid %1; border-radius: 12px; }"
                                               " QListWidget::item { border-bottom: 1px solid %1; padding: 6px; }")
                                    .arg(AppTheme::cssColor(c.outlineVariant)));
    suggestions_->hide();
    column->addWidget(suggestions_);

    // The ten fields.
    auto* fieldHost = new QWidget(content);
    auto* flow = new FlowLayout(fieldHost, 12, 10);
    // Two boxes of 310 take 620 of the 660 wide content and leave room for the gap, which allows
    // two per row. In a narrow window each box fills the whole width.
    const int fieldWidth = wide ? 310 : contentWidth;
    for (const FieldSpec& spec : kFields) {
        const QString key = QString::fromLatin1(spec.key);
        auto* box = new QWidget(fieldHost);
        box->setFixedWidth(fieldWidth);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(4);
        auto* caption = new QLabel(QString::fromUtf8(spec.label), box);
        boxLayout->addWidget(caption);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("address_") + key);
        edit->setMinimumHeight(38);
        AccessibleNames::addDecoration(edit, MaterialIcons::icon(QString::fromUtf16(spec.symbol), c.onSurfaceVariant, 18));
        if (key == QLatin1String("phone")) {
            auto* prefix = new QLabel(QStringLiteral("+91 "), box);
            prefix->setObjectName(QStringLiteral("addressPhonePrefix"));
            row->addWidget(prefix);
            edit->setMaxLength(10);
            // The pattern also accepts fewer than ten digits, as it must while the patient is
            // still typing, so check() tests for the full length on saving. The pincode below
            // works the same way.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), edit));
            edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        } else if (key == QLatin1String("pincode")) {
            edit->setMaxLength(6);
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        caption->setBuddy(edit);
        row->addWidget(edit, 1);
        boxLayout->addLayout(row);
        edit->setText(json::text(json::at(source, spec.key)));
        fields_.insert(key, edit);
        flow->addWidget(box);
    }
    column->addWidget(fieldHost);
    isDefault_ = new QCheckBox(QStringLiteral("Make this my default delivery address"), content);
    isDefault_->setObjectName(QStringLiteral("addressDefault"));
    column->addWidget(isDefault_);
    column->addStretch(1);
    scroll->setWidget(content);
    // The extra 16 leaves room for the vertical scroll bar. Horizontal scrolling is off, so a
    // narrower area could cut off the right edge of the fields out of reach.
    scroll->setMinimumWidth(contentWidth + 16);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("addressCancel"));
    cancel->setProperty("variant", "text");
    // Keeps Cancel from becoming the default button when it gets the focus.
    cancel->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("Save address"), this);
    save_->setObjectName(QStringLiteral("addressSave"));
    save_->setProperty("variant", "filled");
    save_->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(save_);
    outer->addLayout(actions);

    // What the address held.
    const QString storedLabel = json::text(json::at(source, "label"));
    // A stored label outside the three names is kept in label_ with no button checked, and is
    // saved back as it was unless the patient picks one. An address without a label starts as
    // Home.
    label_ = storedLabel.isEmpty() ? QStringLiteral("Home") : storedLabel;
    if (const int index = int(names.indexOf(label_)); index >= 0) labels_->button(index)->setChecked(true);
    isDefault_->setChecked(json::isTrue(source, "is_default"));
    latitude_ = real(source, "latitude");
    longitude_ = real(source, "longitude");
    const QString area = json::text(json::at(source, "area"));
    search_->setText(area.isEmpty() ? json::text(json::at(source, "city")) : area);

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    // names is captured by value because it is local to the constructor, while the handler lives
    // as long as the dialog.
    connect(labels_, &QButtonGroup::idClicked, this, [this, names](int id) { label_ = names.at(id); });
    // Only the patient's own edits search; texts the map sets do not.
    connect(search_, &QLineEdit::textEdited, this, &AddressEditorDialog::searchTextEdited);
    // Reads the box when the timer fires, not when it was started, so the search uses the latest
    // text.
    connect(debounce_, &QTimer::timeout, this, [this] { fireAndForget(runSearch(search_->text().trimmed())); });
    connect(suggestions_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int row = suggestions_->row(item);
        // List rows and suggestionRows_ share their indexes; the range test rejects a row of -1 or
        // one beyond the stored results. choose() takes its own copy of the entry, which it needs
        // because it soon empties suggestionRows_.
        if (row >= 0 && row < int(suggestionRows_.size())) fireAndForget(choose(suggestionRows_[std::size_t(row)]));
    });
    connect(suggestions_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Q_EMIT suggestions_->itemActivated(item); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });

    QList<QWidget*> order;
    for (QAbstractButton* b : labels_->buttons()) order << b;
    order << search_ << suggestions_;
    for (const FieldSpec& spec : kFields) order << fields_.value(QString::fromLatin1(spec.key));
    order << isDefault_ << save_ << cancel;
    FormKeys::tabOrder(order);
    // The search leads, although the label choice stands above it: the dialog opens with it focused.
    search_->setFocus();
    FormKeys::focusOnShow(this, search_);
}

AddressEditorDialog::~AddressEditorDialog() = default;

// Completes when the dialog closes and gives true only if it was accepted, which save() does after
// the repository has taken the address. The dialog deletes itself on closing, so only the result
// is used after the wait, not the pointer.
QCoro::Task<bool> AddressEditorDialog::edit(QWidget* from, ServiceRegistry& services, std::optional<Json> address) {
    QPointer<AddressEditorDialog> dialog = new AddressEditorDialog(services, std::move(address), from ? from->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int result = co_await openDialog(dialog);
    co_return result == QDialog::Accepted;
}

// Returns the first problem as text for the patient, or nothing when the form can be sent. Empty
// required fields are reported before wrong lengths: with all five filled, a phone of "98765"
// gives the ten digit message, and the pincode is looked at only once the phone is right.
std::optional<QString> AddressEditorDialog::check() const {
    const auto text = [this](const char* key) { return fields_.value(QString::fromLatin1(key))->text().trimmed(); };
    for (const char* key : {"recipient_name", "phone", "city", "state", "pincode"}) {
        if (text(key).isEmpty()) return QStringLiteral("Please fill recipient, phone, city, state and pincode.");
    }
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!tenDigits.match(text("phone")).hasMatch()) return QStringLiteral("Phone number must be exactly 10 digits after +91.");
    if (!sixDigits.match(text("pincode")).hasMatch()) return QStringLiteral("Pincode must be exactly 6 digits.");
    return std::nullopt;
}

// Sends all the form fields, trimmed, even when they are empty, so a field the patient has cleared
// goes out as empty text instead of being left out.
Json AddressEditorDialog::body() const {
    Json body = Json::object();
    body["label"] = json::toStd(label_);
    for (const FieldSpec& spec : kFields) body[spec.key] = json::toStd(fields_.value(QString::fromLatin1(spec.key))->text().trimmed());
    body["latitude"] = realOrNull(latitude_);
    body["longitude"] = realOrNull(longitude_);
    body["is_default"] = isDefault_->isChecked();
    return body;
}

QCoro::Task<void> AddressEditorDialog::save() {
    // A second press or Return while the address goes out does nothing.
    if (saving_) co_return;
    if (const std::optional<QString> problem = check()) {
        MessageBar::show(this, *problem);
        co_return;
    }
    QPointer<AddressEditorDialog> self(this);
    // Set only after the check has passed, since a rejected form returns early and would otherwise
    // block every later save.
    saving_ = true;
    FormKeys::setActionEnabled(save_, false);
    // An edited address goes back to its own id; a new one is posted.
    const std::optional<QString> target =
        address_ ? std::optional<QString>(json::text(json::at(*address_, "id"))) : std::nullopt;
    // The body is built before the coroutine waits, so edits made during the request are not part
    // of it. attempt() hands a failure back in saved.error, which is why no exception is handled
    // here.
    Outcome<std::monostate> saved = co_await attempt(repository_->saveAddress(target, body()));
    // The dialog may have been closed and deleted during the wait; no member may be touched before
    // this test.
    if (!self) co_return;
    // Released on failure too, so the patient can correct the form, which stays open with its
    // contents, and try again.
    saving_ = false;
    FormKeys::setActionEnabled(save_, true);
    if (saved.error) {
        MessageBar::showError(this, QStringLiteral("Could not save address: ") + errorText(saved.error));
        co_return;
    }
    accept();
}

void AddressEditorDialog::searchTextEdited(const QString& text) {
    // Drops a search that is waiting for the timer, which matters most when the text has become
    // too short to start a new one. The length is counted after trimming, so " a " is one letter
    // and does not search.
    debounce_->stop();
    if (text.trimmed().size() < 2) {
        ++searchSeq_;   // a reply still on its way no longer counts
        showSuggestions({});
        return;
    }
    // Each edit starts the delay afresh, so a quick run of letters leads to one request instead of
    // one per letter.
    debounce_->start(services_.get<TimerIntervals>().scaledMs(kSearchDelayMs));
}

QCoro::Task<void> AddressEditorDialog::runSearch(QString query) {
    QPointer<AddressEditorDialog> self(this);
    // Takes a new number for this request. If one search holds 4 and a later one raises searchSeq_
    // to 5, the reply to 4 no longer matches and is dropped, even when it arrives last.
    const quint64 seq = ++searchSeq_;
    setSearching(true);
    Outcome<std::vector<Json>> reply = co_await attempt(repository_->mapSuggestions(query));
    // self is tested first, because searchSeq_ belongs to the dialog and cannot be read once that
    // is deleted.
    if (!self || seq != searchSeq_) co_return;
    // A failed search is treated like one without results and shows no error, as the patient can
    // still fill in the address by hand.
    showSuggestions(reply.ok() ? *reply.value : std::vector<Json>());
    setSearching(false);
}

void AddressEditorDialog::showSuggestions(const std::vector<Json>& suggestions) {
    // Stores the entries in the same order as the rows added below, which the activation handler
    // depends on. An empty list clears and hides the suggestions.
    suggestionRows_ = suggestions;
    suggestions_->clear();
    const QIcon pin = MaterialIcons::icon(u"location_on", AppTheme::current().colors.primary, 18);
    for (const Json& suggestion : suggestionRows_) {
        auto* item = new QListWidgetItem(pin, json::text(json::at(suggestion, "description")), suggestions_);
        item->setSizeHint(QSize(0, 40));
    }
    suggestions_->setVisible(!suggestionRows_.empty());
    // Counts 41 per entry, the 40 of the size hint and the 1 pixel line under it, plus 4. Three
    // entries give 127; six would give 250 and are held at 220, beyond which the list scrolls.
    suggestions_->setFixedHeight(std::min(220, int(suggestionRows_.size()) * 41 + 4));
}

void AddressEditorDialog::setSearching(bool searching) { searching_->setVisible(searching); }

// Fills the form from a suggestion. One that already carries its address parts is applied at once;
// otherwise the place is looked up by its id, and a suggestion without an id is ignored.
QCoro::Task<void> AddressEditorDialog::choose(Json suggestion) {
    const QString placeId = json::text(json::at(suggestion, "place_id"));
    if (placeId.isEmpty()) co_return;
    QPointer<AddressEditorDialog> self(this);
    // Makes any search reply still under way stale and cancels a waiting one, so the suggestion
    // list does not open again after the choice.
    ++searchSeq_;
    debounce_->stop();
    setSearching(true);
    showSuggestions({});
    const QString description = json::text(json::at(suggestion, "description"));
    // This reference points into the coroutine's own copy of the suggestion, so it stays valid
    // after the list has been emptied.
    const Json& components = json::at(suggestion, "address_components");
    if (components.is_object()) {
        applyComponents(components, description);
        setSearching(false);
        co_return;
    }
    Outcome<Json> place = co_await attempt(repository_->mapPlace(placeId));
    if (!self) co_return;
    setSearching(false);
    if (place.error) {
        MessageBar::showError(this, QStringLiteral("Could not select map address: ") + errorText(place.error));
        co_return;
    }
    const QString formatted = json::text(json::at(*place.value, "formatted_address"));
    search_->setText(!formatted.isEmpty() ? formatted : description);
    for (const char* key : kMapKeys) {
        const QString value = json::text(json::at(*place.value, key));
        // Only values the place really has are written. If it brings a city but no flat number, a
        // typed "12B" stays while the city is replaced.
        if (!value.isEmpty()) fields_.value(QString::fromLatin1(key))->setText(value);
    }
    // Unlike the text fields, the coordinates are always replaced, even by no value, so the
    // position of the previous address does not stay with the new one.
    latitude_ = real(*place.value, "latitude");
    longitude_ = real(*place.value, "longitude");
    MessageBar::show(this, QStringLiteral("Map address selected. Please review the details before saving."));
}

// Runs without waiting, so it needs no check that the dialog still exists. It follows the same
// rules as the looked-up place: empty parts leave the fields alone, and both coordinates are
// replaced.
void AddressEditorDialog::applyComponents(const Json& components, const QString& description) {
    if (!description.isEmpty()) search_->setText(description);
    for (const char* key : kMapKeys) {
        const QString value = json::text(json::at(components, key));
        if (!value.isEmpty()) fields_.value(QString::fromLatin1(key))->setText(value);
    }
    latitude_ = real(components, "latitude");
    longitude_ = real(components, "longitude");
    MessageOptions options;
    options.background = QColor(0x0f, 0x5f, 0x5a);
    options.durationMs = 2000;
    MessageBar::show(this, QStringLiteral("Address details autofilled! Please verify house/flat number."), options);
}
