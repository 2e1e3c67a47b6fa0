/*
 * Shows and edits the patient's profile, drawing everything from a shared PatientProfileState. The
 * widgets are built the first time the page is shown; until then notifications from the state are
 * ignored, and build() catches up by calling refresh() at its end. refresh() picks one of three
 * faces (loading, failure or form) and copies the record into the form a single time, so that
 * typing survives later notifications. Saving goes the other way: editedFields() lays the two
 * editable values over the loaded record, and save() hands the result to the state in a coroutine
 * that may outlive the page.
 */
#include "features/patient_portal/presentation/profile_page.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/progress_ring.h"
#include "features/auth/presentation/auth_provider.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/portal_pages.h"
#include "features/patient_portal/presentation/referral_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QColor kDarkTeal(0xFF0F5F5A);
const QColor kDarkGreen(0xFF166534);

// The first rule matches the dynamic property "locked" that addField() sets, so locked fields look
// different without a class of their own.
const char* kProfileSheet =
    "QLineEdit[locked=\"true\"] { background-color: #F1F5F9; border: 1px solid #CBD5E1; border-radius: 12px;"
    " color: #334155; }"
    "#profileAvatar { border-radius: 40px; }"
    "#profileIdentityTag { background-color: #F1F5F9; color: #64748B; border-radius: 8px; padding: 3px 8px; }";

// A labelled field: its caption as buddy, a leading symbol and, when locked, a lock at its end.
QLineEdit* addField(QVBoxLayout* column, QWidget* parent, const QString& caption, QStringView icon, const char* name,
                    bool locked) {
    auto* label = PlainLabel::create(caption, parent, 12, 600, AppTheme::current().colors.onSurfaceVariant);
    column->addWidget(label);
    column->addSpacing(4);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(caption);
    // The buddy ties the caption to its field, which lets assistive tools relate the two.
    label->setBuddy(field);
    field->addAction(MaterialIcons::icon(icon, kDarkTeal, 18), QLineEdit::LeadingPosition);
    if (locked) {
        // Read-only rather than disabled: the patient can still focus the field, select its text
        // and copy it.
        field->setReadOnly(true);
        // Set before the field is first shown. Qt style sheets do not re-evaluate a property
        // selector by themselves, so changing this later would also need the field to be polished
        // again.
        field->setProperty("locked", true);
        QAction* lock = field->addAction(MaterialIcons::icon(u"lock", QColor(0xFF64748B), 16),
                                         QLineEdit::TrailingPosition);
        // The lock is a small button inside the field with its own tooltip, so the text is set on
        // both. Nothing is connected to the lock; it is only a sign.
        lock->setToolTip(QStringLiteral("Verified account field cannot be changed"));
        field->setToolTip(QStringLiteral("Verified account field cannot be changed"));
    }
    column->addWidget(field);
    column->addSpacing(12);
    return field;
}

// Makes one large button out of an icon, two lines of text and an optional chevron. The button's
// own text stays empty and its content is child labels, which explains the accessible name, the
// mouse attributes and the fixed height below.
QPushButton* entryCard(QWidget* parent, QStringView icon, const QString& title, const QString& line, bool chevron) {
    const AppColors& c = AppTheme::current().colors;
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("profileEntry"));
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text for a screen reader to announce, so the title and the line are given
    // to it explicitly.
    button->setAccessibleName(title);
    button->setAccessibleDescription(line);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto* symbol = new QLabel(button);
    // A 40 pixel square with a 20 pixel corner radius draws as a circle.
    symbol->setFixedSize(40, 40);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 20px;")
                              .arg(AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.6))));
    symbol->setPixmap(MaterialIcons::pixmap(icon, kDarkTeal, 20, button->devicePixelRatioF()));
    // Lets the mouse through to the button. Each child label here needs this, so that hovering and
    // clicking behave the same over the whole card.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* head = PlainLabel::create(title, button, 15, 700, c.onSurface);
    head->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(head);
    auto* sub = PlainLabel::create(line, button, 12, 400, c.onSurfaceVariant);
    sub->setWordWrap(true);
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    if (chevron) {
        auto* mark = new QLabel(button);
        mark->setPixmap(MaterialIcons::pixmap(u"chevron_right", c.onSurfaceVariant, 18, button->devicePixelRatioF()));
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark);
    }
    // QPushButton works out its size from its own text and icon, not from a layout placed inside
    // it. Without a set height the card would be sized for an empty button and cut off its
    // content.
    button->setFixedHeight(72);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: white; border: 1px solid #E2E8F0;"
                                         " border-radius: 16px; padding: 0; min-height: 0; }"
                                         "QPushButton:hover { background-color: #F8FAFC; }"));
    return button;
}

}  // namespace

// The two navigation callbacks are copied, so the navigation object may go away afterwards. The
// services and both states are kept as references and must outlive the page.
ProfilePage::ProfilePage(ServiceRegistry& services, PatientProfileState& state, ReferralInfoState& cardState,
                         const PortalNavigation& navigation, QWidget* parent)
    : QWidget(parent),
      services_(services),
      state_(state),
      cardState_(cardState),
      openAddresses_(navigation.openAddresses),
      openHelp_(navigation.openHelp) {
    setObjectName(QStringLiteral("profilePage"));
    connect(&state_, &Observable::changed, this, &ProfilePage::refresh);
}

void ProfilePage::showEvent(QShowEvent* event) {
    // faces_ doubles as the "already built" mark, here and in refresh(), so later shows reuse the
    // same widgets and keep what was typed.
    if (!faces_) build();
    QWidget::showEvent(event);
}

void ProfilePage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    layout->addWidget(faces_);

    loadingFace_ = new QWidget(faces_);
    auto* loadingLayout = new QVBoxLayout(loadingFace_);
    loadingLayout->addWidget(new ProgressRing(40, loadingFace_), 0, Qt::AlignCenter);
    faces_->addWidget(loadingFace_);

    FailurePageOptions options;
    options.heading = QStringLiteral("Your profile could not be loaded.");
    FailurePage failure = failurePage(faces_, QStringLiteral("profileLoadFailure"), options);
    failureFace_ = failure.page;
    failureText_ = failure.text;
    // Nothing is switched here: the state's notifications bring refresh(), which moves to the
    // loading face and then on to the form or back to this one.
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(state_.load()); });
    faces_->addWidget(failureFace_);

    formFace_ = buildForm(faces_);
    faces_->addWidget(formFace_);
    // Must come after all three faces exist, because refresh() uses their widgets. It also picks
    // up a profile that finished loading before the page was first shown.
    refresh();
}

// Creates the form with empty fields and returns its scroll area; refresh() fills in the values.
// The order of the calls on the column is the order on screen.
QWidget* ProfilePage::buildForm(QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    ScrollColumn scroll = scrollColumn(parent, 720, QMargins(20, 20, 20, 20));
    // Set on the scroll area so that it reaches every field inside, including those added further
    // down.
    scroll.scroll->setStyleSheet(QString::fromLatin1(kProfileSheet));
    QWidget* column = scroll.column;
    QVBoxLayout* v = scroll.layout;
    v->setSpacing(0);

    avatar_ = new QLabel(column);
    avatar_->setObjectName(QStringLiteral("profileAvatar"));
    avatar_->setFixedSize(80, 80);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setTextFormat(Qt::PlainText);
    avatar_->setStyleSheet(QStringLiteral("#profileAvatar { background-color: %1; color: %2; border-radius: 40px;"
                                          " font-size: 28px; font-weight: 900; }")
                               .arg(AppTheme::cssColor(c.primaryContainer), AppTheme::cssColor(c.primary)));
    v->addWidget(avatar_, 0, Qt::AlignHCenter);
    v->addSpacing(16);
    emailLine_ = PlainLabel::create(QString(), column, 13, 700, kDarkGreen);
    emailLine_->setObjectName(QStringLiteral("profileEmailLine"));
    emailLine_->setAlignment(Qt::AlignCenter);
    v->addWidget(emailLine_);
    v->addSpacing(20);

    auto* addresses = entryCard(column, u"location_on", QStringLiteral("Delivery addresses"),
                                QStringLiteral("Manage multiple Home, Work and Other addresses"), true);
    addresses->setObjectName(QStringLiteral("profileAddresses"));
    connect(addresses, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing callback makes the click do nothing.
        if (openAddresses_) openAddresses_();
    });
    v->addWidget(addresses);
    v->addSpacing(20);

    auto* headRow = new QHBoxLayout();
    headRow->addWidget(PlainLabel::create(QStringLiteral("Personal Information"), column, 16, 700, c.onSurface), 1);
    auto* tag = new QLabel(column);
    tag->setObjectName(QStringLiteral("profileIdentityTag"));
    tag->setText(QStringLiteral("Identity Verified"));
    tag->setTextFormat(Qt::PlainText);
    headRow->addWidget(tag);
    v->addLayout(headRow);
    v->addSpacing(6);
    auto* note = PlainLabel::create(QStringLiteral("Registered identity fields (Name, Phone, Email, Gender) are securely locked to "
                                            "protect your clinical and prescription records."),
                             column, 12, 400, c.onSurfaceVariant);
    note->setWordWrap(true);
    v->addWidget(note);
    v->addSpacing(14);

    // The last argument locks the field. The two unlocked ones, language and emergency contact,
    // are exactly those editedFields() reads back; unlocking another needs a matching line there,
    // or its edits would not be saved.
    fullName_ = addField(v, column, QStringLiteral("Full name"), u"person", "profileFullName", true);
    phone_ = addField(v, column, QStringLiteral("Registered phone number"), u"phone", "profilePhone", true);
    email_ = addField(v, column, QStringLiteral("Registered email ID"), u"mail", "profileEmail", true);
    gender_ = addField(v, column, QStringLiteral("Gender"), u"wc", "profileGender", true);
    language_ = addField(v, column, QStringLiteral("Preferred language"), u"language", "profileLanguage", false);
    emergency_ = addField(v, column, QStringLiteral("Emergency contact"), u"contact_phone", "profileEmergency", false);
    v->addSpacing(8);

    saveButton_ = new ProgressButton(QStringLiteral("Save Profile"), column);
    saveButton_->setObjectName(QStringLiteral("profileSave"));
    saveButton_->setProperty("variant", QStringLiteral("filled"));
    saveButton_->setIdleIcon(MaterialIcons::icon(u"save", c.onPrimary, 18));
    saveButton_->setBusyText(QStringLiteral("Saving…"));
    saveButton_->setMinimumHeight(48);
    connect(saveButton_, &QPushButton::clicked, this, &ProfilePage::save);
    v->addWidget(saveButton_);
    v->addSpacing(20);

    auto* card = new PatientReferralCard(services_, cardState_, column);
    v->addWidget(card);
    v->addSpacing(16);

    auto* signOut = entryCard(column, u"logout", QStringLiteral("Sign out"),
                              QStringLiteral("Sign out of this Velmora device"), false);
    signOut->setObjectName(QStringLiteral("profileSignOut"));
    connect(signOut, &QPushButton::clicked, this, [this, signOut] {
        // Disabled before the logout starts, so a second click cannot start another one.
        signOut->setEnabled(false);
        // The router leaves the portal once the session has ended.
        fireAndForget(services_.get<AuthProvider>().logout());
    });
    v->addWidget(signOut);
    v->addSpacing(8);
    auto* help = entryCard(column, u"support_agent", QStringLiteral("Need help?"),
                           QStringLiteral("Create and track a Velmora help request."), true);
    help->setObjectName(QStringLiteral("profileHelp"));
    connect(help, &QPushButton::clicked, this, [this] {
        if (openHelp_) openHelp_();
    });
    v->addWidget(help);
    v->addStretch(1);

    FormKeys::returnRuns(scroll.scroll, saveButton_, {language_, emergency_});
    // The locked fields are part of the tab order, since they can take focus for reading and
    // copying.
    FormKeys::tabOrder({addresses, fullName_, phone_, email_, gender_, language_, emergency_, saveButton_});
    // Language is the first field that can be edited; the four above it are read-only.
    FormKeys::focusOnShow(scroll.scroll, language_);
    return scroll.scroll;
}

// Runs on every notification from the state and decides the face anew each time. Loaded is tested
// first, so once a profile is there the form stays up, whatever a later load or save does.
void ProfilePage::refresh() {
    if (!faces_) return;
    if (state_.loaded()) {
        if (!filled_) {
            // Filled once: later notifications (a save ending) never overwrite what is typed.
            filled_ = true;
            const PortalRecords::ProfileFields& f = state_.fields();
            fullName_->setText(f.fullName);
            phone_->setText(f.phone);
            gender_->setText(f.gender);
            language_->setText(f.preferredLanguage);
            emergency_->setText(f.emergencyContact);
            const Json& profile = state_.profile();
            // Trimmed so that an address of nothing but spaces counts as missing. The field then
            // reads "Not registered" and the line under the avatar is hidden; otherwise that line
            // starts with "Verified email: " or "Email: ", depending on the email_verified flag.
            const QString email = json::str(profile, "email").trimmed();
            email_->setText(email.isEmpty() ? QStringLiteral("Not registered") : email);
            emailLine_->setText(email.isEmpty() ? QString()
                                                : (json::isTrue(profile, "email_verified") ? QStringLiteral("Verified email: ")
                                                                                           : QStringLiteral("Email: ")) +
                                                      email);
            emailLine_->setVisible(!email.isEmpty());
            const QString name = f.fullName;
            // The avatar shows the first letter in upper case, so "maria" gives "M"; an empty name
            // gives "P".
            avatar_->setText(name.isEmpty() ? QStringLiteral("P") : name.left(1).toUpper());
        }
        // Outside the one-time fill on purpose: the button has to follow both the start and the
        // end of each save.
        saveButton_->setBusy(state_.saving());
        faces_->setCurrentWidget(formFace_);
    } else if (state_.loading()) {
        faces_->setCurrentWidget(loadingFace_);
    } else {
        // Reached when the profile is neither loaded nor loading; the reason comes from the state.
        failureText_->setText(state_.loadError());
        faces_->setCurrentWidget(failureFace_);
    }
}

// Starts from a copy of the loaded record, so locked values are sent back as they were received
// and not read from the widgets. Display text such as "Not registered" therefore cannot end up in
// a saved profile.
PortalRecords::ProfileFields ProfilePage::editedFields() const {
    PortalRecords::ProfileFields fields = state_.fields();
    // The fields are null until the page has been shown once; before that the loaded values are
    // returned unchanged.
    if (language_) fields.preferredLanguage = language_->text();
    if (emergency_) fields.emergencyContact = emergency_->text();
    return fields;
}

void ProfilePage::save() {
    // Before loading there is no record to build on, and a save would send blanks in its place. A
    // second call during a running save is dropped, not queued.
    if (!state_.loaded() || state_.saving()) return;
    QPointer<ProfilePage> self(this);
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
    // parameters alive across a wait, but captures belong to the lambda object, which is gone once
    // this statement ends. The fields are read at this moment, so text typed during the save is
    // not part of it.
    fireAndForget([](QPointer<ProfilePage> page, PatientProfileState& state,
                     PortalRecords::ProfileFields fields) -> QCoro::Task<void> {
        // An empty result means success; otherwise it holds the reason for the failure.
        const std::optional<QString> failure = co_await state.save(std::move(fields));
        // The page may have closed during the save. The save itself has finished by now, and only
        // the message is dropped.
        if (!page) co_return;
        if (failure) {
            MessageBar::showError(page, QStringLiteral("Could not save profile: ") + *failure);
        } else {
            MessageBar::show(page, QStringLiteral("Profile and health vitals saved."));
        }
    }(self, state_, editedFields()));
}
