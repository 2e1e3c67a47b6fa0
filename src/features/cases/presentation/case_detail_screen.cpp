/*
 * Shows one case as one of two pages in a stack, a draft workspace or a finalised view, chosen
 * from status_ and the is_with_medical_staff flag. Each page is built the first time it is needed
 * and then kept. finalize() and reopen() change that state after the server has agreed and call
 * showFace() to switch pages. loadPrescriptions() fills prescriptions_ and prescriptionsState_,
 * from which showPrescriptions() redraws the medicine list. These coroutines can outlive the
 * widget, so they hold a QPointer to it and test it after a wait before touching members.
 */
#include "features/cases/presentation/case_detail_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/cases/data/case_repository.h"
#include "features/cases/presentation/case_provider.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/patients/presentation/record_widgets.h"
#include "features/prescription/data/prescription_repository.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "features/prescription/presentation/rich_billing_dialog.h"
#include "features/repertorization/presentation/repertorization_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kPurple(0xFF7E22CE);
const QColor kPurpleLight(0xFFF3E8FF);
const QColor kGreen(0xFF15803D);
const QColor kGreenLight(0xFFDCFCE7);
const QColor kOrange(0xFFC2410C);
const QColor kOrangeLight(0xFFFFEDD5);

QPushButton* button(const QString& text, const char* name, const QString& variant, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A style sheet set on the widget itself wins over inherited ones, so the purple holds whatever
// colour the filled variant brings.
QPushButton* purpleButton(const QString& text, const char* name, QWidget* parent) {
    QPushButton* b = button(text, name, QStringLiteral("filled"), parent);
    b->setIcon(MaterialIcons::icon(u"lock_open", Qt::white, 18));
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(AppTheme::cssColor(kPurple)));
    return b;
}

QLabel* badge(const QString& text, const QColor& bg, const QColor& fg, QWidget* parent, const QString& name = {}) {
    QLabel* label = RecordWidgets::text(text, QStringLiteral("labelMedium"), parent, name);
    label->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-weight: 600;")
                             .arg(AppTheme::cssColor(bg), AppTheme::cssColor(fg)));
    return label;
}

}  // namespace

// A case can count as online through is_online alone, with no appointment to write to. Callers
// that need the appointment therefore test its id separately, as prescriptionTab() and
// openPrescription() do.
bool CaseDetailScreen::isOnlineCase(const Json& caseData) {
    return json::isTrue(caseData, "is_online") || json::has(caseData, "appointment_id");
}

// Builds the matching page at once and, for a finalised case, starts the first load without
// waiting for it. caseData is moved into caseData_, so the body has to read the member and not the
// parameter.
CaseDetailScreen::CaseDetailScreen(ServiceRegistry& services, QString clinicId, Json caseData, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)), caseData_(std::move(caseData)) {
    setObjectName(QStringLiteral("caseDetailScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("CaseDetailScreen { background-color: %1; }")
                      .arg(AppTheme::cssColor(AppTheme::current().colors.scaffoldBackground)));
    // caseId_ and status_ must be set before showFace() runs: status_ decides which page is built,
    // and the draft page hands caseId_ to the notes form and the rubrics panel. A case without a
    // status counts as a draft.
    caseId_ = json::str(caseData_, "id");
    status_ = json::str(caseData_, "status", QStringLiteral("draft"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    layout->addWidget(faces_);
    showFace();
    if (showsFinalised()) fireAndForget(loadPrescriptions());
}

// Either sign is enough: a case with status draft and is_with_medical_staff true still shows the
// finalised page. Code that turns a case back into a draft has to clear both, as reopen() does.
bool CaseDetailScreen::showsFinalised() const {
    return status_ == QStringLiteral("final") || json::isTrue(caseData_, "is_with_medical_staff");
}

// Can be called after each change of status_. A page is built once and kept in the stack, so a
// case that is finalised and reopened returns to the same draft widgets, and the signal
// connections are made once per page.
void CaseDetailScreen::showFace() {
    if (showsFinalised()) {
        if (!finalised_) faces_->addWidget(finalised_ = buildFinalised());
        faces_->setCurrentWidget(finalised_);
        showPrescriptions();
    } else {
        if (!draft_) faces_->addWidget(draft_ = buildDraft());
        faces_->setCurrentWidget(draft_);
    }
}

// Lays out app bar, tab bar, draft strip and page stack. The tab bar and the stack are separate
// widgets joined by index alone, so the pages must be added in the order of the tabs: 0 case
// taking, 1 rubrics, 2 prescription.
QWidget* CaseDetailScreen::buildDraft() {
    const AppColors& c = AppTheme::current().colors;
    auto* page = new QWidget(faces_);
    page->setObjectName(QStringLiteral("draftWorkspace"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(json::str(caseData_, "chief_complaint", QStringLiteral("Case")), page);
    bar->addBackButton();
    layout->addWidget(bar);
    auto* tabs = new QTabBar(page);
    tabs->setObjectName(QStringLiteral("caseTabs"));
    tabs->addTab(QStringLiteral("Case Taking"));
    tabs->addTab(QStringLiteral("Rubrics && AI"));  // "&&" shows one ampersand
    tabs->addTab(QStringLiteral("Prescription"));
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    layout->addWidget(tabs);
    auto* strip = new QFrame(page);
    strip->setObjectName(QStringLiteral("draftStrip"));
    strip->setStyleSheet(QStringLiteral("QFrame#draftStrip { background-color: %1; }").arg(AppTheme::cssColor(kOrangeLight)));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 6, 16, 6);
    stripRow->addWidget(MaterialIcons::label(u"edit", kOrange, 16, strip));
    stripRow->addWidget(RecordWidgets::coloured(QStringLiteral("Draft • continue building the case"), QStringLiteral("labelLarge"), kOrange, strip), 1);
    layout->addWidget(strip);
    auto* contents = new QStackedWidget(page);
    contents->setObjectName(QStringLiteral("caseTabContents"));
    layout->addWidget(contents, 1);

    // Case taking.
    const ScrollColumn taking = scrollColumn(contents, 900, QMargins(16, 16, 16, 24));
    auto* form = new NarrativeNotesForm(services_, clinicId_, caseId_, taking.column);
    taking.layout->addWidget(form);
    finalizeButton_ = button(QStringLiteral("Finalize Case"), "finalizeCase", QStringLiteral("filled"), taking.column);
    finalizeButton_->setIcon(MaterialIcons::icon(u"check", c.onPrimary, 18));
    finalizeButton_->setMinimumHeight(48);
    taking.layout->addSpacing(8);
    taking.layout->addWidget(finalizeButton_);
    taking.layout->addStretch(1);
    contents->addWidget(taking.scroll);

    // Rubrics and AI.
    const ScrollColumn rubrics = scrollColumn(contents, 1100, QMargins(16, 16, 16, 24));
    rubrics.layout->addWidget(RecordWidgets::text(QStringLiteral("Rubrics & AI Assistance"), QStringLiteral("titleMedium"), rubrics.column));
    QLabel* how = RecordWidgets::coloured(
        QStringLiteral("Search or browse the repertory, select the characteristic rubrics, then run Get Remedies or AI Assistance."),
        QStringLiteral("bodyMedium"), c.onSurfaceVariant, rubrics.column);
    how->setWordWrap(true);
    rubrics.layout->addWidget(how);
    // The panel gets a callback it may keep, with no Qt connection to cut when the screen goes.
    // The QPointer turns null on destruction, so a late call does nothing.
    QPointer<CaseDetailScreen> self(this);
    rubrics.layout->addWidget(new RepertorizationPanel(services_, clinicId_, caseId_,
                                                       [self](const Json& remedy) {
                                                           if (self) fireAndForget(self->openPrescription(remedy));
                                                       },
                                                       rubrics.column),
                              1);
    contents->addWidget(rubrics.scroll);

    // Prescription.
    contents->addWidget(prescriptionTab(contents));

    connect(tabs, &QTabBar::currentChanged, contents, &QStackedWidget::setCurrentIndex);
    connect(finalizeButton_, &QPushButton::clicked, this, [this] { fireAndForget(finalize()); });
    return page;
}

// Builds the card that leads to the prescription, not the prescription itself. The kind of case is
// read once here, so a later change of caseData_ would not alter the card.
QWidget* CaseDetailScreen::prescriptionTab(QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    const ScrollColumn tab = scrollColumn(parent, 760, QMargins(16, 16, 16, 24));
    QFrame* card = RecordWidgets::card(tab.column, QStringLiteral("prescriptionCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    const bool online = isOnlineCase(caseData_);
    layout->addWidget(MaterialIcons::label(online ? u"send_to_mobile" : u"receipt", c.primary, 32, card));
    layout->addWidget(RecordWidgets::text(online ? QStringLiteral("Online Consultation Prescription")
                                                 : QStringLiteral("Prescription & Dispensary Dispatch"),
                                          QStringLiteral("titleMedium"), card, QStringLiteral("prescriptionTitle")));
    QLabel* text = RecordWidgets::coloured(
        online ? QStringLiteral("Prescribe remedies and instructions directly for the online patient. Option 1: Patient buys from local "
                                "pharmacy, or Option 2: Velmora prepares & ships directly from dispensary.")
               : QStringLiteral("Review the medicine cart, potency, dosage and instructions, then finalize and send the prescription to "
                                "dispensary."),
        QStringLiteral("bodyMedium"), c.onSurfaceVariant, card);
    text->setWordWrap(true);
    layout->addWidget(text);
    QPushButton* open = button(online ? QStringLiteral("Open Online Prescription") : QStringLiteral("Open Prescription"),
                               "openPrescription", QStringLiteral("filled"), card);
    open->setMinimumHeight(48);
    layout->addWidget(open);
    // An online prescription is written for an appointment; without one it would go nowhere.
    if (online && json::text(json::at(caseData_, "appointment_id")).trimmed().isEmpty()) {
        // openPrescription() repeats this test, because a remedy picked in the rubrics tab gets
        // there without this button.
        open->setEnabled(false);
        QLabel* why = RecordWidgets::coloured(
            QStringLiteral("This online case has no appointment, so an online prescription cannot be sent for it."),
            QStringLiteral("bodySmall"), c.error, card, QStringLiteral("prescriptionUnavailable"));
        why->setWordWrap(true);
        layout->addWidget(why);
    }
    connect(open, &QPushButton::clicked, this, [this] { fireAndForget(openPrescription()); });
    tab.layout->addWidget(card);
    tab.layout->addStretch(1);
    return tab.scroll;
}

// Builds the frame of the page: title bar, banner and an empty list box that showPrescriptions()
// fills. The two reopen buttons, in the bar and in the banner, start the same coroutine. Title and
// patient name are read once, at build time.
QWidget* CaseDetailScreen::buildFinalised() {
    const AppColors& c = AppTheme::current().colors;
    auto* page = new QWidget(faces_);
    page->setObjectName(QStringLiteral("finalisedView"));
    // Nothing to type here: the keyboard starts at the top, also when a finalised draft turns into
    // this view and the button that had the focus goes away.
    FormKeys::focusOnShow(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QString(), page);
    bar->addBackButton();
    auto* titles = new QWidget(bar);
    auto* lines = new QVBoxLayout(titles);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(RecordWidgets::text(json::str(caseData_, "chief_complaint", QStringLiteral("Case Details")), QStringLiteral("titleLarge"),
                                         titles, QStringLiteral("finalTitle")));
    QLabel* who = RecordWidgets::coloured(json::str(caseData_, "patient_name", QStringLiteral("Patient")) + QStringLiteral(" • With Medical Staff"),
                                          QStringLiteral("bodySmall"), c.onSurfaceVariant, titles, QStringLiteral("finalSubtitle"));
    lines->addWidget(who);
    bar->setLeading(titles);
    bar->titleLabel()->hide();
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refreshPrescriptions"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", c.onSurface, 22));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    bar->addAction(refresh);
    QPushButton* reopenBar = purpleButton(QStringLiteral("Reopen Case"), "reopenCase", bar);
    reopenBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Qt layouts use an explicit minimum width in place of the minimum size hint once it is above
    // zero. With 1 the subtitle can be squeezed in a narrow window, so a long patient name does
    // not by itself widen the bar.
    who->setMinimumWidth(1);
    bar->addAction(reopenBar);
    layout->addWidget(bar);

    const ScrollColumn scroll = scrollColumn(page, 900, QMargins(16, 16, 16, 24));
    layout->addWidget(scroll.scroll, 1);
    QFrame* banner = RecordWidgets::card(scroll.column, QStringLiteral("forwardedBanner"));
    banner->setProperty("card", false);
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also draw the border around the labels inside. In a Qt eight-digit colour the alpha comes
    // first, so #FFD8B4FE is opaque.
    banner->setStyleSheet(QStringLiteral("QFrame#forwardedBanner { background-color: %1; border: 1px solid #FFD8B4FE; border-radius: 14px; }")
                              .arg(AppTheme::cssColor(kPurpleLight)));
    auto* b = new QVBoxLayout(banner);
    b->setContentsMargins(18, 16, 18, 16);
    b->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"local_pharmacy", kPurple, 22, banner));
    QLabel* bannerTitle = RecordWidgets::coloured(QStringLiteral("Case Forwarded to Medical Staff / Dispensary"), QStringLiteral("titleSmall"),
                                                  kPurple, banner);
    bannerTitle->setWordWrap(true);
    head->addWidget(bannerTitle, 1);
    b->addLayout(head);
    QLabel* bannerText = RecordWidgets::text(QStringLiteral("This case has been finalized and sent to dispensary. Rubrics are locked to "
                                                            "protect the medicine record. Tap Reopen Case to modify."),
                                             QStringLiteral("bodyMedium"), banner);
    bannerText->setWordWrap(true);
    b->addWidget(bannerText);
    QPushButton* reopenBanner = purpleButton(QStringLiteral("Reopen Case for Editing"), "reopenCaseBanner", banner);
    b->addWidget(reopenBanner, 0, Qt::AlignLeft);
    scroll.layout->addWidget(banner);
    scroll.layout->addSpacing(8);
    scroll.layout->addWidget(RecordWidgets::text(QStringLiteral("Prescription & Medicine Provided"), QStringLiteral("titleMedium"), scroll.column));
    prescriptionsBox_ = new QWidget(scroll.column);
    prescriptionsLayout_ = new QVBoxLayout(prescriptionsBox_);
    prescriptionsLayout_->setContentsMargins(0, 0, 0, 0);
    prescriptionsLayout_->setSpacing(12);
    scroll.layout->addWidget(prescriptionsBox_);
    scroll.layout->addStretch(1);

    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(loadPrescriptions()); });
    connect(reopenBar, &QPushButton::clicked, this, [this] { fireAndForget(reopen()); });
    connect(reopenBanner, &QPushButton::clicked, this, [this] { fireAndForget(reopen()); });
    return page;
}

// Redraws the whole list area from prescriptionsState_ and prescriptions_, making no request
// itself. One of four results appears: a progress page, a failure page with retry, a card saying
// there was no medicine, or one card per prescription. It has to be called after each change to
// that state.
void CaseDetailScreen::showPrescriptions() {
    // loadPrescriptions() is public and may run while just the draft page exists. The rows are
    // then stored, and showFace() draws them once the finalised page is built.
    if (!prescriptionsLayout_) return;
    const AppColors& c = AppTheme::current().colors;
    RecordWidgets::clearLayout(prescriptionsLayout_, this);
    // The rows live in prescriptions_, so the state object is told whether there are any; after a
    // failed refresh that decides between keeping them on screen and showing the reason.
    const ListLoadState::View view = prescriptionsState_.view(!prescriptions_.empty());
    if (view == ListLoadState::View::Loading) {
        QWidget* progress = RecordWidgets::progressPage(prescriptionsBox_, QStringLiteral("prescriptionsLoading"));
        progress->setMinimumHeight(100);
        prescriptionsLayout_->addWidget(progress);
        return;
    }
    if (view == ListLoadState::View::Failure) {
        // Without the list nothing is known about the medicine: never read this as "no medicine".
        const FailurePage failure = failurePage(prescriptionsBox_, QStringLiteral("prescriptionsError"),
                                                {.retryName = QStringLiteral("prescriptionsRetry")});
        failure.text->setText(prescriptionsState_.error().value_or(QString()));
        connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(loadPrescriptions()); });
        prescriptionsLayout_->addWidget(failure.page);
        return;
    }
    // The order of the tests matters: an empty list also exists while loading and after a failure,
    // and the card may claim that there was no medicine only once both are ruled out.
    if (prescriptions_.empty()) {
        QFrame* card = RecordWidgets::card(prescriptionsBox_, QStringLiteral("noMedicineCard"));
        auto* l = new QHBoxLayout(card);
        l->setContentsMargins(18, 16, 18, 16);
        l->setSpacing(12);
        l->addWidget(MaterialIcons::label(u"check_circle", kGreen, 28, card), 0, Qt::AlignTop);
        auto* t = new QVBoxLayout();
        t->addWidget(RecordWidgets::text(QStringLiteral("Case completed without medicine."), QStringLiteral("titleSmall"), card,
                                         QStringLiteral("noMedicineTitle")));
        t->addWidget(RecordWidgets::coloured(QStringLiteral("No prescription was created for this consultation visit."),
                                             QStringLiteral("bodySmall"), c.onSurfaceVariant, card));
        l->addLayout(t, 1);
        prescriptionsLayout_->addWidget(card);
        return;
    }
    for (const Json& rx : prescriptions_) prescriptionsLayout_->addWidget(prescriptionCard(rx, prescriptionsBox_));
}

// Builds one card from the prescription's JSON: header badges, numbered medicines, then advice,
// follow-up and billing button. Notes, instructions and follow-up days add a widget when present;
// a missing code or dosage gets a default text.
QWidget* CaseDetailScreen::prescriptionCard(const Json& rx, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    QFrame* card = RecordWidgets::card(parent, QStringLiteral("caseRxCard"));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(18, 16, 18, 16);
    l->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(badge(json::str(rx, "prescription_code", QStringLiteral("RX")), c.primaryContainer, c.onPrimaryContainer, card,
                          QStringLiteral("rxCode")));
    // The charges field itself marks a prescription as billed: its amount is not looked at, and no
    // status field is read.
    const bool billed = json::has(rx, "medicine_charges");
    QLabel* state = badge(billed ? QStringLiteral("Dispensed & Billed") : QStringLiteral("With Medical Staff"),
                          billed ? kGreenLight : kPurpleLight, billed ? kGreen : kPurple, card, QStringLiteral("rxState"));
    if (billed) {
        // The check sits inside the badge's colour, before its words.
        auto* frame = new QFrame(card);
        frame->setObjectName(QStringLiteral("rxStateBadge"));
        frame->setStyleSheet(QStringLiteral("QFrame#rxStateBadge { background-color: %1; border-radius: 8px; }").arg(AppTheme::cssColor(kGreenLight)));
        auto* pair = new QHBoxLayout(frame);
        pair->setContentsMargins(8, 2, 8, 2);
        pair->setSpacing(4);
        auto* check = MaterialIcons::label(u"check", kGreen, 14, frame);
        check->setObjectName(QStringLiteral("rxStateCheck"));
        // The label was made as a badge on the card. Inside the frame its new style sheet replaces
        // the badge's whole sheet, so the background and padding go and the frame alone draws them
        // around icon and text.
        state->setParent(frame);
        state->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(AppTheme::cssColor(kGreen)));
        pair->addWidget(check);
        pair->addWidget(state);
        head->addWidget(frame);
    } else {
        head->addWidget(state);
    }
    head->addStretch(1);
    const QString created = json::str(rx, "created_at");
    // Keeps the date part of a timestamp: a 20-character ISO text gives its first 10 characters,
    // and the time is dropped. A text of 10 characters or fewer adds no label.
    if (created.size() >= 11) {
        head->addWidget(RecordWidgets::coloured(created.left(10), QStringLiteral("labelMedium"), c.onSurfaceVariant, card, QStringLiteral("rxDate")));
    }
    l->addLayout(head);
    const std::vector<Json> lines = json::listOfMapsAt(rx, "lines");
    l->addWidget(RecordWidgets::text(QStringLiteral("Medicines Prescribed (") + QString::number(lines.size()) + QStringLiteral("):"),
                                     QStringLiteral("labelLarge"), card, QStringLiteral("rxLinesHeading")));
    int position = 0;
    for (const Json& line : lines) {
        ++position;
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        QLabel* number = RecordWidgets::text(QString::number(position), QStringLiteral("labelMedium"), card);
        number->setFixedSize(24, 24);
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 12px;")
                                  .arg(AppTheme::cssColor(c.primaryContainer), AppTheme::cssColor(c.onPrimaryContainer)));
        row->addWidget(number, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* nameRow = new QHBoxLayout();
        // With the name "Arnica montana" and the abbreviation "Arn." the label reads "Arnica
        // montana (Arn.)"; without an abbreviation the brackets are left out.
        QString name = json::str(line, "remedy_name");
        const QString abbreviation = json::str(line, "remedy_abbreviation");
        if (!abbreviation.isEmpty()) name += QStringLiteral(" (") + abbreviation + QStringLiteral(")");
        QLabel* nameLabel = RecordWidgets::text(name, QStringLiteral("titleSmall"), card, QStringLiteral("rxLineName"));
        QFont bold = nameLabel->font();
        bold.setBold(true);
        nameLabel->setFont(bold);
        nameRow->addWidget(nameLabel);
        nameRow->addWidget(badge(json::str(line, "potency"), kOrangeLight, kOrange, card, QStringLiteral("rxLinePotency")));
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        texts->addWidget(RecordWidgets::coloured(QStringLiteral("Dosage: ") + json::str(line, "dosage", QStringLiteral("As directed")),
                                                 QStringLiteral("bodySmall"), c.onSurfaceVariant, card, QStringLiteral("rxLineDosage")));
        const QString instructions = json::str(line, "instructions");
        if (!instructions.isEmpty()) {
            QLabel* i = RecordWidgets::coloured(QStringLiteral("Instructions: ") + instructions, QStringLiteral("bodySmall"), c.onSurfaceVariant,
                                                card, QStringLiteral("rxLineInstructions"));
            i->setWordWrap(true);
            texts->addWidget(i);
        }
        row->addLayout(texts, 1);
        l->addLayout(row);
    }
    const QString notes = json::str(rx, "notes");
    if (!notes.isEmpty()) {
        QLabel* advice = RecordWidgets::text(QStringLiteral("Doctor Advice: ") + notes, QStringLiteral("bodyMedium"), card, QStringLiteral("rxAdvice"));
        advice->setWordWrap(true);
        advice->setStyleSheet(QStringLiteral("background-color: #FFFEF9C3; border-radius: 8px; padding: 8px 10px;"));
        l->addWidget(advice);
    }
    if (json::has(rx, "follow_up_days")) {
        auto* f = new QHBoxLayout();
        f->addWidget(MaterialIcons::label(u"calendar_today", c.onSurfaceVariant, 16, card));
        f->addWidget(RecordWidgets::text(QStringLiteral("Follow-up visit: after ") + json::str(rx, "follow_up_days") + QStringLiteral(" days"),
                                         QStringLiteral("bodyMedium"), card, QStringLiteral("rxFollowUp")),
                     1);
        l->addLayout(f);
    }
    QPushButton* billing = button(QStringLiteral("View / Print Billing Sheet"), "viewBillingSheet", QStringLiteral("outlined"), card);
    billing->setIcon(MaterialIcons::icon(u"receipt", c.primary, 18));
    // rx refers to an element of prescriptions_, which a reload replaces. The click handler lives
    // as long as the card, so it keeps its own copy.
    const Json copy = rx;
    connect(billing, &QPushButton::clicked, this, [this, copy] { fireAndForget(showBillingSheet(copy)); });
    l->addWidget(billing);
    return card;
}

// Can be started again while an earlier load is running, by the refresh or retry button. Each run
// takes a ticket, and a run whose ticket is no longer the latest drops its answer: if runs 1 and 2
// overlap and 1 finishes last, the rows from 2 stay.
QCoro::Task<void> CaseDetailScreen::loadPrescriptions() {
    QPointer<CaseDetailScreen> self(this);
    const quint64 ticket = prescriptionsState_.begin();
    showPrescriptions();
    PrescriptionRepository repository(services_);
    auto outcome = co_await attempt(repository.listCasePrescriptions(clinicId_, caseId_));
    // The order of the two tests matters: prescriptionsState_ is a member, so it may be read only
    // if the screen still exists.
    if (!self || !prescriptionsState_.isLatest(ticket)) co_return;
    if (outcome.error) {
        const QString reason = QStringLiteral("Could not load the prescriptions of this case: ") + errorText(outcome.error);
        // The state object decides whether the old rows survive the failure; the rows themselves
        // belong to this class, so they are cleared here.
        if (prescriptionsState_.failed(ticket, reason) == ListLoadState::Failure::DropRows) prescriptions_.clear();
    } else {
        prescriptions_ = std::move(*outcome.value);
        prescriptionsState_.succeeded(ticket);
    }
    showPrescriptions();
}

// Asks for the cart first, refuses while medicine is waiting in it, then lets CaseProvider change
// the status on the server and switches to the finalised page. A failed cart request stops it too,
// as unsent medicine could otherwise be left behind unnoticed. The draft page must exist, because
// finalizeButton_ comes from it.
QCoro::Task<void> CaseDetailScreen::finalize() {
    // The disabled button stops clicks; the flag also stops direct calls to this public method
    // while a run is in progress.
    if (finalizing_) co_return;
    QPointer<CaseDetailScreen> self(this);
    finalizing_ = true;
    finalizeButton_->setEnabled(false);
    // Undoes both halves of the lock and has to run on each way out where the screen still exists.
    // It touches members, so after a wait it may be called only once self has been tested.
    const auto done = [&] {
        finalizing_ = false;
        finalizeButton_->setEnabled(true);
    };
    PrescriptionRepository repository(services_);
    auto cart = co_await attempt(repository.getCart(clinicId_, caseId_));
    if (!self) co_return;
    if (cart.error) {
        done();
        MessageBar::showError(this, QStringLiteral("Could not verify the prescription cart. Case was not finalized. ") + errorText(cart.error));
        co_return;
    }
    if (!cart.value->empty()) {
        done();
        co_await showAlert(this, QStringLiteral("Prescription still in draft"),
                           QStringLiteral("Medicine has been added to the prescription cart but has not been sent to the dispensary yet. "
                                          "Open Prescription and press “Finalise & Send to Dispensary”."),
                           {AlertButton{QStringLiteral("Close"), true}});
        co_return;
    }
    // CaseProvider comes from the service registry, so the case list it holds can be updated as
    // well. It answers with a plain bool, which is why the message below can give no reason.
    const bool finalized = co_await services_.get<CaseProvider>().finalizeCase(clinicId_, caseId_);
    if (!self) co_return;
    done();
    if (!finalized) {
        // The server did not confirm: the case is still a draft there, so it stays one here.
        MessageBar::showError(this, QStringLiteral("The case could not be finalized. Please try again."));
        co_return;
    }
    // This order is needed: showFace() reads status_, and loadPrescriptions() needs the page that
    // showFace() builds in order to show its progress.
    status_ = QStringLiteral("final");
    showFace();
    co_await loadPrescriptions();
}

// Asks for confirmation, has the server reopen the case, and only then changes the local state. On
// an error the finalised page stays as it was.
QCoro::Task<void> CaseDetailScreen::reopen() {
    QPointer<CaseDetailScreen> self(this);
    const int answer = co_await showAlert(this, QStringLiteral("Reopen Case?"),
                                          QStringLiteral("This will reopen the case for editing and rubric selection. The previous "
                                                         "prescription will remain in history. A new prescription can be added."),
                                          {AlertButton{QStringLiteral("Cancel"), false}, AlertButton{QStringLiteral("Reopen"), true}});
    // The answer is an index into the buttons passed above: 0 is Cancel, 1 is Reopen. Anything
    // other than 1 leaves the case alone.
    if (!self || answer != 1) co_return;
    // The temporary repository lives until the end of this whole expression, including the wait.
    // Storing the task in a variable first and awaiting it on a later line would destroy the
    // repository too early.
    auto outcome = co_await attempt(CaseRepository(services_).reopen(clinicId_, caseId_));
    if (!self) co_return;
    if (outcome.error) {
        MessageBar::showError(this, QStringLiteral("Error: ") + errorText(outcome.error));
        co_return;
    }
    // Both signs have to change, as showsFinalised() accepts either. With is_with_medical_staff
    // left true, showFace() would stay on the finalised page.
    status_ = QStringLiteral("draft");
    caseData_["is_with_medical_staff"] = false;
    showFace();
}

// Online cases get a dialog tied to their appointment; other cases get a full screen tied to the
// case. From a chosen remedy the dialog receives the name alone, while the screen receives the
// whole JSON.
QCoro::Task<void> CaseDetailScreen::openPrescription(std::optional<Json> remedy) {
    QPointer<CaseDetailScreen> self(this);
    if (isOnlineCase(caseData_)) {
        if (json::text(json::at(caseData_, "appointment_id")).trimmed().isEmpty()) {
            MessageBar::showError(this, QStringLiteral("This online case has no appointment, so an online prescription cannot be sent for it."));
            co_return;
        }
        std::optional<QString> remedyName;
        if (remedy) remedyName = json::optStr(*remedy, "name");
        // The dialog is a child of this screen, so it can be destroyed with it during the wait.
        // The guard is then null; otherwise the dialog is deleted here, so that closed dialogs do
        // not pile up until the screen goes.
        auto* dialog = new HomeoPrescriptionDialog(services_, services_.get<TimerIntervals>(), clinicId_,
                                                   json::text(json::at(caseData_, "appointment_id")), remedyName, this);
        QPointer<HomeoPrescriptionDialog> guard(dialog);
        co_await openDialog(dialog);
        if (guard) guard->deleteLater();
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    co_await navigator->push(new PrescriptionScreen(services_, clinicId_, caseId_, json::str(caseData_, "chief_complaint", QStringLiteral("Patient")),
                                                    std::move(remedy)),
                             QStringLiteral("prescription"));
}

// The prescription is taken by value, as a reference could dangle while the coroutine waits. Its
// id selects the sheet.
QCoro::Task<void> CaseDetailScreen::showBillingSheet(Json prescription) {
    QPointer<CaseDetailScreen> self(this);
    PrescriptionRepository repository(services_);
    auto outcome = co_await attempt(repository.getBillingSheet(clinicId_, caseId_, json::str(prescription, "id")));
    if (!self) co_return;
    // A failed request is not reported here: the dialog opens anyway and gets an empty optional in
    // place of the sheet.
    auto* dialog = new RichBillingDialog(outcome.ok() ? std::optional<Json>(*outcome.value) : std::nullopt, this,
                                         &services_.get<Clipboard>());
    QPointer<RichBillingDialog> guard(dialog);
    co_await openDialog(dialog);
    if (guard) guard->deleteLater();
}
