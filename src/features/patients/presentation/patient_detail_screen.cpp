/*
 * Shows one patient as a header card, a strip of family members and a list of cases, on the
 * content page of a stack that also has loading and error pages. The constructor builds the
 * widgets and queues fullLoad, which fetches the patient, then the cases, then the family. Patient
 * and family live in members and are redrawn by showPatient and showFamily; cases live in the
 * CaseProvider, whose changed signal leads to showCases. Sequence numbers let a newer load
 * overrule an older one still waiting. Coming back from an opened or newly added case runs
 * fullLoad again.
 */
#include "features/patients/presentation/patient_detail_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/fit_list_view.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/visibility.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/cases/presentation/add_case_screen.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/cases/presentation/case_provider.h"
#include "features/patient_portal/add_edit_family_member_dialog.h"
#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/case_timeline_model.h"
#include "features/patients/presentation/record_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kNeutralBg(0xFFF1F5F9);
const QColor kNeutralFg(0xFF334155);

// Does no filtering of its own: the result may be empty, and the callers test for that before they
// add a part or a pill.
QString nonEmpty(const Json& map, std::string_view key) { return json::str(map, key); }

// The radius of half the side makes the square label a circle, and the letter scales with it in
// whole pixels: 56 gives a radius of 28 and a font of 22, 36 gives 18 and 14.
QLabel* avatar(const QString& letter, int diameter, const QColor& background, const QColor& foreground, QWidget* parent) {
    QLabel* label = RecordWidgets::text(letter, {}, parent);
    label->setFixedSize(diameter, diameter);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: %3px; font-weight: 700; font-size: %4px;")
                             .arg(AppTheme::cssColor(background), AppTheme::cssColor(foreground))
                             .arg(diameter / 2)
                             .arg(diameter * 2 / 5));
    return label;
}

// A row that lays out a heading with an icon, an optional badge and an action at its end.
QHBoxLayout* headingRow() {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    return row;
}

}  // namespace

// The phone number is kept from doctors. One match is enough to hide it: the clinic's own doctor
// check, or "doctor" anywhere in either role text, in upper or lower case, so "Senior Doctor"
// counts too.
bool PatientDetailScreen::showsPhone(const AuthProvider& auth, const QString& clinicId) {
    if (auth.isDoctor(clinicId)) return false;
    const Json& user = auth.user();
    const QString role = json::str(user, "role").toLower();
    const QString systemRole = json::str(user, "system_role").toLower();
    return !role.contains(QStringLiteral("doctor")) && !systemRole.contains(QStringLiteral("doctor"));
}

// Gives for example "Spouse • 34 yrs • Female". An unknown age becomes "--", and an absent gender
// adds nothing after the last dot.
QString PatientDetailScreen::memberLine(const FamilyMemberModel& m) {
    return m.relation + QStringLiteral(" • ") + (m.age ? QString::number(*m.age) : QStringLiteral("--")) +
           QStringLiteral(" yrs • ") + m.gender.value_or(QString());
}

// The registry and both providers are held as references, so they must outlive the screen. The
// signal handlers and the first showFamily and showCases use the widgets built here, so those
// calls have to stay below the building.
PatientDetailScreen::PatientDetailScreen(ServiceRegistry& services, QString clinicId, QString patientId, QWidget* parent)
    : QWidget(parent),
      services_(services),
      auth_(services.get<AuthProvider>()),
      cases_(services.get<CaseProvider>()),
      clinicId_(std::move(clinicId)),
      patientId_(std::move(patientId)) {
    setObjectName(QStringLiteral("patientDetailScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // class name in the selector below keeps the colour from applying to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("PatientDetailScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new AppBar(QStringLiteral("Patient Details"), this);
    bar_->addBackButton();
    auto* refresh = new QToolButton(bar_);
    refresh->setObjectName(QStringLiteral("refreshPatient"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", c.onSurface, 22));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    // Stays hidden until there is a patient to refresh. showPatient finds the button by its object
    // name and shows it, so the name must be the same in both places.
    refresh->hide();
    bar_->addAction(refresh);
    layout->addWidget(bar_);

    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_, 1);
    loadingPage_ = RecordWidgets::progressPage(pages_, QStringLiteral("patientDetailLoading"));
    // Being the first page added, it is the one on view until fullLoad picks another.
    pages_->addWidget(loadingPage_);
    const FailurePage error = failurePage(pages_, QStringLiteral("patientDetailError"));
    errorPage_ = error.page;
    errorText_ = error.text;
    pages_->addWidget(errorPage_);
    connect(error.retry, &QPushButton::clicked, this, [this] {
        // The retry goes back to the loading page by hand, because fullLoad does not switch to it.
        // That is what lets the refresh button reload with the content still on screen.
        pages_->setCurrentWidget(loadingPage_);
        fireAndForget(fullLoad());
    });

    const ScrollColumn scroll = scrollColumn(pages_, 900, QMargins(16, 16, 16, 24));
    content_ = scroll.scroll;
    pages_->addWidget(content_);
    // The page has no fields: once loaded, the keyboard starts on its first button.
    FormKeys::focusOnShow(content_);
    QWidget* column = scroll.column;
    QVBoxLayout* body = scroll.layout;
    body->setSpacing(18);

    // The header card.
    header_ = RecordWidgets::card(column, QStringLiteral("patientHeaderCard"));
    // Left empty here: showPatient fills it, and empties and refills it on later calls.
    headerLayout_ = new QVBoxLayout(header_);
    headerLayout_->setContentsMargins(20, 20, 20, 20);
    headerLayout_->setSpacing(12);
    body->addWidget(header_);

    // The family section.
    auto* familyHead = headingRow();
    familyHead->addWidget(MaterialIcons::label(u"family_restroom", c.primary, 22, column));
    QLabel* familyTitle = RecordWidgets::text(QStringLiteral("Family Members & Dependents"), QStringLiteral("titleMedium"), column);
    familyTitle->setWordWrap(true);
    familyHead->addWidget(familyTitle, 1);
    familyCount_ = RecordWidgets::text(QStringLiteral("0"), QStringLiteral("labelMedium"), column, QStringLiteral("familyCount"));
    familyCount_->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 9px; padding: 1px 8px;")
                                    .arg(AppTheme::cssColor(c.primaryContainer), AppTheme::cssColor(c.onPrimaryContainer)));
    familyHead->addWidget(familyCount_, 0, Qt::AlignVCenter);
    auto* addMember = new QPushButton(MaterialIcons::icon(u"add", c.primary, 18), QStringLiteral("Add Member"), column);
    addMember->setObjectName(QStringLiteral("addFamilyMember"));
    addMember->setProperty("variant", QStringLiteral("text"));
    familyHead->addWidget(addMember);
    body->addLayout(familyHead);
    familyBody_ = new QWidget(column);
    familyLayout_ = new QVBoxLayout(familyBody_);
    familyLayout_->setContentsMargins(0, 0, 0, 0);
    body->addWidget(familyBody_);

    // The case section.
    auto* caseHead = headingRow();
    caseHead->addWidget(RecordWidgets::text(QStringLiteral("Case History & Clinical Timeline"), QStringLiteral("titleMedium"), column), 1);
    newCase_ = new QPushButton(MaterialIcons::icon(u"add", c.onPrimary, 18), QStringLiteral("New Case"), column);
    newCase_->setObjectName(QStringLiteral("newCaseButton"));
    newCase_->setProperty("variant", QStringLiteral("filled"));
    caseHead->addWidget(newCase_);
    body->addLayout(caseHead);
    auto* progress = new QProgressBar(column);
    progress->setObjectName(QStringLiteral("caseListProgress"));
    // Equal limits turn the bar into a busy indicator without a percentage, as the length of the
    // load is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(3);
    caseProgress_ = progress;
    body->addWidget(caseProgress_);
    noCases_ = RecordWidgets::coloured(QStringLiteral("No cases yet for this patient."), QStringLiteral("bodyMedium"),
                                       c.onSurfaceVariant, column, QStringLiteral("noCasesText"));
    body->addWidget(noCases_);
    // A failed load is said as such, never as a patient without cases.
    const FailurePage caseFailure = failurePage(column, QStringLiteral("caseListError"),
                                                {.heading = QStringLiteral("The cases could not be loaded.")});
    caseFailure_ = caseFailure.page;
    caseFailureText_ = caseFailure.text;
    body->addWidget(caseFailure_);
    // Repeats the case request alone; the patient and the family stay as they are. The result
    // comes back through the provider's changed signal.
    connect(caseFailure.retry, &QPushButton::clicked, this, [this] { fireAndForget(cases_.loadCases(clinicId_, patientId_)); });
    // One painted card per case, in a list as tall as its cards: the page scrolls as a whole.
    caseModel_ = new CaseTimelineModel(this);
    caseList_ = new FitListView(column);
    caseList_->setObjectName(QStringLiteral("caseList"));
    // The cards span the column, flush with the heading and the "New Case" button above them.
    caseList_->setStyleSheet(caseList_->styleSheet() + QStringLiteral("QListView { padding: 0; }"));
    caseList_->setAccessibleName(QStringLiteral("Cases"));
    caseList_->setItemDelegate(new CaseTimelineDelegate(caseList_));
    caseList_->setModel(caseModel_);
    // The list gets the same rectangle that paint draws in, so the two agree on where a card ends
    // and the gap begins.
    caseList_->setButtonRect(&CaseTimelineDelegate::cardRect);
    body->addWidget(caseList_);
    body->addStretch(1);

    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(fullLoad()); });
    connect(addMember, &QPushButton::clicked, this, [this] { fireAndForget(this->addMember()); });
    connect(newCase_, &QPushButton::clicked, this, [this] { fireAndForget(newCase()); });
    // A click on a card, or Return, Enter or Space on the current one, opens its case.
    connect(caseList_, &FitListView::buttonClicked, this, [this](int row) { fireAndForget(openCase(caseModel_->caseAt(row))); });
    connect(caseList_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { fireAndForget(openCase(caseModel_->caseAt(index.row()))); });
    connect(&cases_, &CaseProvider::changed, this, &PatientDetailScreen::showCases);
    // A change of user or role can alter whether the phone pill may appear, so the header is
    // rebuilt, though not before a first load has filled patient_. The New Case button depends on
    // the same doctor check.
    connect(&auth_, &AuthProvider::changed, this, [this] {
        if (loaded_) showPatient();
        newCase_->setVisible(auth_.isDoctor(clinicId_));
    });
    newCase_->setVisible(auth_.isDoctor(clinicId_));
    // Puts both sections into a defined state before any data arrives: a count of 0, and the case
    // widgets shown or hidden to suit the provider.
    showFamily();
    showCases();

    QPointer<PatientDetailScreen> self(this);
    // Puts the first load off until the event loop runs, so that no request starts inside the
    // constructor. The timer is tied to this screen and does not fire once it is destroyed.
    QTimer::singleShot(0, this, [self] {
        if (self) fireAndForget(self->fullLoad());
    });
}

// The patient comes first because the rest has no meaning without it. The content page opens as
// soon as the patient is there, and the cases then report their own progress on it.
QCoro::Task<void> PatientDetailScreen::fullLoad() {
    QPointer<PatientDetailScreen> self(this);
    // Each call takes a number, and only the latest may go on after a wait. If refresh is pressed
    // during load 1, load 2 raises loadSeq_ to 2, and the reply to load 1 is dropped because 1 no
    // longer matches.
    const quint64 seq = ++loadSeq_;
    auto outcome = co_await attempt(services_.get<PatientRepository>().get(clinicId_, patientId_));
    // The null test has to come first: loadSeq_ is a member and cannot be read once the screen is
    // gone.
    if (!self || seq != loadSeq_) co_return;
    if (outcome.error) {
        // Without the patient there is nothing to show: say why, and offer to try again.
        const QString text = QStringLiteral("Could not load the patient: ") + errorText(outcome.error);
        // A failed refresh leaves the patient already on screen and adds a message. The error page
        // is for a screen that has never had a patient to show.
        if (loaded_) {
            MessageBar::showError(this, text);
        } else {
            errorText_->setText(text);
            pages_->setCurrentWidget(errorPage_);
        }
        co_return;
    }
    patient_ = std::move(*outcome.value);
    loaded_ = true;
    showPatient();
    pages_->setCurrentWidget(content_);
    // No outcome is tested here, because a failure reaches the page through the provider's error
    // text, which showCases reads.
    co_await cases_.loadCases(clinicId_, patientId_);
    // A newer fullLoad may have begun during the wait; it will load the family itself, so this one
    // stops.
    if (!self || seq != loadSeq_) co_return;
    // Not awaited, so fullLoad is finished for its callers while the family is still loading.
    fireAndForget(loadFamily());
}

QCoro::Task<void> PatientDetailScreen::loadFamily() {
    QPointer<PatientDetailScreen> self(this);
    // Counted apart from loadSeq_, because addMember reloads the family without a full load.
    const quint64 seq = ++familySeq_;
    familyLoading_ = true;
    showFamily();
    auto outcome = co_await attempt(PatientRepository(services_).familyMembers(clinicId_, patientId_));
    // An overtaken call leaves familyLoading_ set on purpose: the newer call is still waiting and
    // will clear it.
    if (!self || seq != familySeq_) co_return;
    // A failure, or a reply that is not an array, leaves family_ as it was, so members loaded
    // earlier come back once the progress bar goes.
    if (outcome.ok() && outcome.value->is_array()) {
        std::vector<FamilyMemberModel> members;
        // The reply is taken whole or not at all. Members gather in a local list, and if the
        // second of three entries is not an object, none of the three replaces what family_ holds.
        bool allObjects = true;
        for (const Json& entry : *outcome.value) {
            if (!entry.is_object()) {
                allObjects = false;
                break;
            }
            members.push_back(FamilyMemberModel::fromJson(entry));
        }
        if (allObjects) family_ = std::move(members);
    }
    familyLoading_ = false;
    showFamily();
}

// Builds the header from patient_ alone and can be called again at any time after a load, as it is
// when the signed-in user changes.
void PatientDetailScreen::showPatient() {
    const AppColors& c = AppTheme::current().colors;
    const QString name = json::str(patient_, "full_name");
    bar_->setTitle(name.isEmpty() ? QStringLiteral("Patient") : name);
    if (auto* refresh = bar_->findChild<QToolButton*>(QStringLiteral("refreshPatient"))) refresh->show();

    // The old contents must go first, or each refresh would add a second header under the first.
    RecordWidgets::clearLayout(headerLayout_, this);
    auto* top = new QHBoxLayout();
    top->setSpacing(16);
    top->addWidget(avatar(name.isEmpty() ? QStringLiteral("P") : name.left(1).toUpper(), 56, c.secondary, Qt::white, header_));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    QLabel* nameLabel = RecordWidgets::text(name, QStringLiteral("headlineSmall"), header_, QStringLiteral("patientName"));
    QFont heavy = nameLabel->font();
    heavy.setWeight(QFont::ExtraBold);
    nameLabel->setFont(heavy);
    titles->addWidget(nameLabel);
    auto* facts = new QHBoxLayout();
    facts->setSpacing(8);
    // The date of birth brings its own dot, so a plain space can join the parts: both together
    // read "Female • DOB: ..." and the date alone still starts with the dot.
    QStringList parts;
    if (!nonEmpty(patient_, "gender").isEmpty()) parts << nonEmpty(patient_, "gender");
    if (!nonEmpty(patient_, "date_of_birth").isEmpty()) parts << QStringLiteral("• DOB: ") + nonEmpty(patient_, "date_of_birth");
    if (!parts.isEmpty()) {
        facts->addWidget(RecordWidgets::coloured(parts.join(QLatin1Char(' ')), QStringLiteral("bodyMedium"), c.onSurfaceVariant,
                                                 header_, QStringLiteral("patientFacts")));
    }
    const QString bloodGroup = nonEmpty(patient_, "blood_group");
    if (!bloodGroup.isEmpty()) {
        QLabel* badge = RecordWidgets::text(bloodGroup, QStringLiteral("labelMedium"), header_, QStringLiteral("patientBloodGroup"));
        badge->setStyleSheet(QStringLiteral("background-color: #FFFEE2E2; color: #FFB91C1C; border-radius: 6px; padding: 1px 6px;"));
        facts->addWidget(badge);
    }
    facts->addStretch(1);
    titles->addLayout(facts);
    top->addLayout(titles, 1);
    headerLayout_->addLayout(top);

    auto* divider = new QFrame(header_);
    divider->setFrameShape(QFrame::HLine);
    headerLayout_->addWidget(divider);

    auto* pillsBox = new QWidget(header_);
    pillsBox->setObjectName(QStringLiteral("patientPills"));
    auto* pills = new FlowLayout(pillsBox, 8, 8);
    pills->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](const char* name, QStringView icon, const QString& text, const QColor& bg, const QColor& fg) {
        pills->addWidget(RecordWidgets::pill(icon, text, bg, fg, pillsBox, QString::fromLatin1(name)));
    };
    const QString phone = nonEmpty(patient_, "phone");
    // Two conditions must hold: there is a number, and the signed-in user may see it.
    if (!phone.isEmpty() && showsPhone(auth_, clinicId_)) add("phonePill", u"phone", phone, kNeutralBg, kNeutralFg);
    if (!nonEmpty(patient_, "height").isEmpty())
        add("heightPill", u"straighten", QStringLiteral("Height: ") + nonEmpty(patient_, "height"), kNeutralBg, kNeutralFg);
    if (!nonEmpty(patient_, "weight").isEmpty())
        add("weightPill", u"monitor_weight", QStringLiteral("Weight: ") + nonEmpty(patient_, "weight"), kNeutralBg, kNeutralFg);
    const QString diabetes = nonEmpty(patient_, "diabetes");
    // Health pills appear for findings worth noticing, so an empty value and the plain "No" make
    // none; blood pressure uses "Normal" in the same way. The comparison is exact, so any other
    // wording produces a pill.
    if (!diabetes.isEmpty() && diabetes != QStringLiteral("No"))
        add("diabetesPill", u"warning", QStringLiteral("Diabetes: ") + diabetes, QColor(0xFFFFEDD5), QColor(0xFFC2410C));
    const QString pressure = nonEmpty(patient_, "blood_pressure");
    if (!pressure.isEmpty() && pressure != QStringLiteral("Normal"))
        add("bloodPressurePill", u"speed", QStringLiteral("BP: ") + pressure, QColor(0xFFDBEAFE), QColor(0xFF1D4ED8));
    const QString thyroid = nonEmpty(patient_, "thyroid");
    if (!thyroid.isEmpty() && thyroid != QStringLiteral("No"))
        add("thyroidPill", u"medical_information", QStringLiteral("Thyroid: ") + thyroid, QColor(0xFFF3E8FF), QColor(0xFF7E22CE));
    const QString address = nonEmpty(patient_, "address");
    if (!address.isEmpty()) {
        // Made without the add helper because its label has to wrap, addresses being long. The
        // label is looked up by its object name, and without a match the text stays on one line.
        QFrame* pill = RecordWidgets::pill(u"location_on", address, kNeutralBg, kNeutralFg, pillsBox, QStringLiteral("addressPill"));
        if (auto* text = pill->findChild<QLabel*>(QStringLiteral("pillText"))) text->setWordWrap(true);
        pills->addWidget(pill);
    }
    headerLayout_->addWidget(pillsBox);
}

// Rebuilds the section in one of three states, tested in this order: loading, no members, or a
// strip of cards. The first two return early, so loading hides both the cards and the empty note.
void PatientDetailScreen::showFamily() {
    const AppColors& c = AppTheme::current().colors;
    // Set before the early returns, so during a reload the badge still gives the number of members
    // held so far.
    familyCount_->setText(QString::number(family_.size()));
    RecordWidgets::clearLayout(familyLayout_, this);
    if (familyLoading_) {
        auto* bar = new QProgressBar(familyBody_);
        bar->setObjectName(QStringLiteral("familyProgress"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        familyLayout_->addWidget(bar);
        return;
    }
    if (family_.empty()) {
        QFrame* note = RecordWidgets::card(familyBody_, QStringLiteral("familyEmpty"));
        note->setProperty("card", false);
        // The selector includes the object name because a QLabel is a QFrame as well; a bare
        // QFrame rule would give the labels inside the same background and corners.
        note->setStyleSheet(QStringLiteral("QFrame#familyEmpty { background-color: %1; border-radius: 12px; }")
                                .arg(AppTheme::cssColor(kNeutralBg)));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(MaterialIcons::label(u"info", c.onSurfaceVariant, 18, note), 0, Qt::AlignTop);
        QLabel* text = RecordWidgets::coloured(
            QStringLiteral("No family members registered. Add spouse, children, or parents for shared clinic bookings."),
            QStringLiteral("bodyMedium"), c.onSurfaceVariant, note);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        familyLayout_->addWidget(note);
        return;
    }
    auto* scroll = new QScrollArea(familyBody_);
    scroll->setObjectName(QStringLiteral("familyCards"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip fill the width when the cards are few. When their fixed widths need more than
    // that, the area scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* strip = new QWidget(scroll);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(12);
    for (const FamilyMemberModel& m : family_) {
        QFrame* card = RecordWidgets::card(strip, QStringLiteral("familyMemberCard"));
        card->setFixedWidth(240);
        auto* layout = new QHBoxLayout(card);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(10);
        layout->addWidget(avatar(m.fullName.left(1).toUpper(), 36, c.primaryContainer, c.primary, card), 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout();
        lines->setSpacing(2);
        QLabel* name = RecordWidgets::text(QString(), QStringLiteral("titleSmall"), card, QStringLiteral("familyMemberName"));
        // The card is 240 wide; margins of 24, the avatar's 36 and the spacing of 10 leave 170, so
        // a name cut at 160 fits. The label is created empty first so that its own font does the
        // measuring, and the tooltip keeps the full name.
        name->setText(name->fontMetrics().elidedText(m.fullName, Qt::ElideRight, 160));
        name->setToolTip(m.fullName);
        lines->addWidget(name);
        lines->addWidget(RecordWidgets::coloured(memberLine(m), QStringLiteral("bodySmall"), c.onSurfaceVariant, card,
                                                 QStringLiteral("familyMemberLine")));
        if (m.bloodGroup && !m.bloodGroup->isEmpty()) {
            lines->addWidget(RecordWidgets::coloured(QStringLiteral("Blood: ") + *m.bloodGroup, QStringLiteral("bodySmall"),
                                                     QColor(0xFFB91C1C), card, QStringLiteral("familyMemberBlood")));
        }
        lines->addStretch(1);
        layout->addLayout(lines, 1);
        row->addWidget(card);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // Measured after the last card is in, since the tallest one sets the height. With the vertical
    // scroll bar turned off, a strip taller than this would be cut.
    scroll->setFixedHeight(strip->sizeHint().height() + 8);
    familyLayout_->addWidget(scroll);
}

// Runs on each change of the provider and decides from its current state alone which of progress
// bar, failure, empty text and list are on view.
void PatientDetailScreen::showCases() {
    caseProgress_->setVisible(cases_.isLoading());
    // The provider comes from the registry and can hold the cases of another patient or clinic.
    // Unless both ids match, its cases and its error are ignored here.
    const bool ours = cases_.clinicId() == clinicId_ && cases_.patientId() == patientId_;
    // Gives the reference below an empty list to bind to when the provider's cases belong
    // elsewhere; being static, it outlives the call.
    static const std::vector<Json> none;
    const std::vector<Json>& list = ours ? cases_.cases() : none;
    // A reload keeps the keyboard on the case it was on (the page comes back from a case with the
    // focus in the list).
    const QString current =
        caseList_->hasFocus() ? caseList_->currentIndex().data(CaseTimelineModel::CaseIdRole).toString() : QString();
    // The current case's id had to be read before this line, because the reset inside setCases
    // clears the list's current index.
    caseModel_->setCases(list);
    if (!current.isEmpty()) {
        // Searches from the first row for one exact id, so the case is found even if its row has
        // moved. If it is no longer in the list, no card is made current.
        const QModelIndexList same = caseModel_->match(caseModel_->index(0), CaseTimelineModel::CaseIdRole, current, 1, Qt::MatchExactly);
        if (!same.isEmpty()) caseList_->setCurrentIndex(same.front());
    }
    // An old error is blanked while a load runs, so a retry takes the failure message away at
    // once.
    const QString error = ours && !cases_.isLoading() ? cases_.error() : QString();
    caseFailureText_->setText(error);
    setShown(caseFailure_, !error.isEmpty());
    // The empty text needs all three: no cases, no load running and no error. The list depends on
    // its rows alone, so cases the provider still holds stay visible beside a failure message.
    setShown(noCases_, list.empty() && !cases_.isLoading() && error.isEmpty());
    setShown(caseList_, !list.empty());
}

QCoro::Task<void> PatientDetailScreen::addMember() {
    QPointer<PatientDetailScreen> self(this);
    auto* dialog = new AddEditFamilyMemberDialog(services_, std::nullopt, clinicId_, patientId_, this);
    // The dialog is a child of the screen and goes with it if the screen is destroyed while it is
    // open. The guarded pointer is null then, so deleteLater is not called on a dead object.
    QPointer<AddEditFamilyMemberDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    if (guard) guard->deleteLater();
    // A cancelled dialog changes nothing. An accepted one reloads the family alone, as neither the
    // patient nor the cases are affected.
    if (!self || result != QDialog::Accepted) co_return;
    co_await loadFamily();
}

QCoro::Task<void> PatientDetailScreen::newCase() {
    QPointer<PatientDetailScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    // Without a navigator around the screen there is nowhere to push the page, so the request ends
    // quietly; openCase does the same.
    if (!navigator) co_return;
    const QVariant result = co_await navigator->push(new AddCaseScreen(services_, clinicId_, patientId_), QStringLiteral("add-case"));
    // A reload follows only when the page hands back true. An empty result, as from leaving
    // without saving, converts to false and keeps the screen as it is.
    if (!self || result.toBool() != true) co_return;
    co_await fullLoad();
}

// The record is taken by value because caseAt returns a reference into the model's rows, and a
// setCases during the wait would destroy the row it points to.
QCoro::Task<void> PatientDetailScreen::openCase(Json caseMap) {
    QPointer<PatientDetailScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new CaseDetailScreen(services_, clinicId_, std::move(caseMap)), QStringLiteral("case"));
    if (!self) co_return;
    // Unlike newCase, this reloads whatever the page returned, since the case may have been
    // changed while it was open. showCases then puts the keyboard back on the same card if the
    // list has the focus.
    co_await fullLoad();
}
