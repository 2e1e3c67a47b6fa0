/*
 * Shows the student's AI patient practice as two modes of one stacked widget: an overview with
 * today's case and the solved cases, and a consultation with the chat. The constructor builds the
 * lasting widgets once; sync then copies the content of StudentPracticeState into them. Clicks and
 * typing mostly change that state or start one of its requests, and sync is where the result
 * becomes visible. Today's card and the chat are thrown away and rebuilt, but only when a
 * signature of their content has changed, which spares focus, scrolling and selection on other
 * updates. Focus is moved when the mode changes, not on each sync.
 */
#include "features/student/presentation/ai_patient_tab.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/student/data/practice_records.h"
#include "features/student/presentation/case_history_view.h"
#include "features/student/presentation/guidance_sheet.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/presentation/student_practice_state.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pr = PracticeRecords;
namespace ps = PracticeStyle;

namespace {

// Two parts side by side where the row is at least `threshold` wide, else stacked; either part
// may lead in the stacked form.
class SwitchRow : public QWidget {
public:
    // Takes over both widgets, which callers may create without a parent. The first widget is the
    // left one in the wide form; the flag decides whether the second one goes above it in the
    // stacked form. The row starts out wide, and its first resize corrects that if it is narrower
    // than the threshold.
    SwitchRow(int threshold, QWidget* wideFirst, QWidget* wideSecond, bool secondOnTopWhenNarrow, QWidget* parent)
        : QWidget(parent), threshold_(threshold), first_(wideFirst), second_(wideSecond), secondOnTop_(secondOnTopWhenNarrow) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(10);
        // Reparenting makes the row the owner of both parts, so they are deleted with it, and it
        // must be their parent before its layout can place them properly.
        first_->setParent(this);
        second_->setParent(this);
        // The layout is still empty here, so the removals at the start of arrange do nothing and
        // the call simply adds both parts.
        arrange(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The threshold itself counts as wide: with 460, a row of 460 pixels is side by side and
        // one of 459 is stacked.
        const bool wide = event->size().width() >= threshold_;
        // Rearranging only when the form changes avoids taking the layout apart on each pixel of a
        // window resize.
        if (wide != wide_) arrange(wide);
    }

private:
    // Takes both parts out of the layout and adds them again, because a box layout places its
    // items in the order in which they were added. Changing the direction alone could not put the
    // second part on top.
    void arrange(bool wide) {
        // Stored first, so that resizeEvent compares against the form now being set up.
        wide_ = wide;
        layout_->removeWidget(first_);
        layout_->removeWidget(second_);
        layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        if (wide || !secondOnTop_) {
            // In the wide form the first part takes the spare width and the second keeps to its
            // own size. Stacked, neither part gets a stretch, so spare height does not favour one
            // of them.
            layout_->addWidget(first_, wide ? 1 : 0);
            layout_->addWidget(second_, 0);
        } else {
            // Reached only in the narrow form with the flag set. For the buttons of an evaluated
            // case this puts "Start Next Case" above "Review Case & Chat", while the wide form
            // shows them the other way round, from left to right.
            layout_->addWidget(second_);
            layout_->addWidget(first_);
        }
    }

    int threshold_;
    // First and second name the order in the wide form; when stacked, the second may lead.
    QWidget* first_;
    QWidget* second_;
    bool secondOnTop_;
    // The form last applied by arrange, not a measurement of the present width.
    bool wide_ = true;
    QBoxLayout* layout_ = nullptr;
};

// A round badge with a centred icon. The radius of half the size makes the square a circle, and
// the icon takes three fifths of the size in whole pixels: 24 for a badge of 40, 19 for 32 and 16
// for 28.
QLabel* avatar(const QString& icon, const QColor& color, const QColor& ground, int size, QWidget* parent) {
    auto* a = new QLabel(parent);
    a->setFixedSize(size, size);
    a->setAlignment(Qt::AlignCenter);
    MaterialIcons::setOn(a, icon, color, size * 3 / 5);
    a->setAccessibleName(QStringLiteral("Patient"));
    a->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(ground.name()).arg(size / 2));
    return a;
}

// Uses one colour for the text, the border and a faint ground. The ground has alpha 28 of 255,
// about 11 percent, and must be written with HexArgb, since the plain name drops the alpha and
// would paint a solid ground that hides the text. The colour #00695C, for example, gets the ground
// #1c00695c.
QString badgeCss(const QColor& color) {
    return QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 10px; padding: 2px 8px; font-weight: 600;")
        .arg(color.name(), QColor(color.red(), color.green(), color.blue(), 28).name(QColor::HexArgb));
}

}  // namespace

// The order matters: both build methods create their pages inside modes_, and sync writes to
// widgets from both, so it has to come last. The tab is not visible yet at that point, so this
// first sync moves no focus.
AiPatientTab::AiPatientTab(StudentPracticeState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("aiPatientTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    modes_ = new QStackedWidget(this);
    layout->addWidget(modes_);
    buildOverview();
    buildConsultation();
    sync();
}

// Creates the switcher and its two pages. The today page stays an empty scroll area here;
// rebuildTodayCard fills it during sync.
void AiPatientTab::buildOverview() {
    overview_ = new QWidget(modes_);
    overview_->setObjectName(QStringLiteral("aiOverview"));
    auto* l = new QVBoxLayout(overview_);
    l->setContentsMargins(12, 10, 12, 0);
    l->setSpacing(8);

    auto* switcher = new QFrame(overview_);
    switcher->setObjectName(QStringLiteral("aiSwitch"));
    switcher->setStyleSheet(QStringLiteral(
        "QFrame#aiSwitch { background: #ECEFF1; border-radius: 10px; }"
        "QFrame#aiSwitch QPushButton { border: none; border-radius: 8px; padding: 7px 12px; color: #455A64; background: transparent; }"
        "QFrame#aiSwitch QPushButton:checked { background: white; color: #00695C; font-weight: 600; border: 1px solid #CFD8DC; }"));
    auto* sl = new QHBoxLayout(switcher);
    sl->setContentsMargins(4, 4, 4, 4);
    // A button group is exclusive by default, so the two checkable segments behave like radio
    // buttons, and a second click on the checked one does not uncheck it.
    segments_ = new QButtonGroup(this);
    todaySegment_ = new QPushButton(MaterialIcons::icon(u"smart_toy", ps::teal()), QStringLiteral("Today's AI Case"), switcher);
    todaySegment_->setObjectName(QStringLiteral("todaySegment"));
    // The zero is a placeholder; sync replaces it with the number of solved cases held by the
    // state.
    historySegment_ = new QPushButton(MaterialIcons::icon(u"history", ps::teal()), QStringLiteral("Case History (0)"), switcher);
    historySegment_->setObjectName(QStringLiteral("historySegment"));
    for (QPushButton* b : {todaySegment_, historySegment_}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        sl->addWidget(b, 1);
    }
    // The ids 0 and 1, the sub-tab numbers stored in the state and the order in which the pages
    // are added to overviewStack_ all have to agree: 0 is today's case, 1 the history.
    segments_->addButton(todaySegment_, 0);
    segments_->addButton(historySegment_, 1);
    connect(todaySegment_, &QPushButton::clicked, this, [this] { state_.setAiSubTab(0); });
    // Switches the page before the history is requested, so the student does not wait for the
    // reply to see the page change. The handler does not await the request.
    connect(historySegment_, &QPushButton::clicked, this, [this] {
        state_.setAiSubTab(1);
        fireAndForget(state_.loadHistory(false));
    });
    l->addWidget(switcher);

    overviewStack_ = new QStackedWidget(overview_);
    todayArea_ = new QScrollArea(overviewStack_);
    todayArea_->setObjectName(QStringLiteral("todayArea"));
    todayArea_->setWidgetResizable(true);
    todayArea_->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the tab order, so the Tab key goes straight to the
    // buttons on the card.
    todayArea_->setFocusPolicy(Qt::NoFocus);
    overviewStack_->addWidget(todayArea_);
    history_ = new SolvedCaseHistoryView(state_, overviewStack_);
    // The history view has no way to leave this tab by itself, so its wish to start the daily case
    // is passed on as this tab's homeRequested signal.
    connect(history_, &SolvedCaseHistoryView::startDailyCase, this, &AiPatientTab::homeRequested);
    overviewStack_->addWidget(history_);
    l->addWidget(overviewStack_, 1);
    modes_->addWidget(overview_);
}

// Builds the card for today's case anew, with one of three headings: evaluated, ready to begin, or
// in progress. An evaluated case offers review and next case; any other offers a single button to
// start or resume.
void AiPatientTab::rebuildTodayCard() {
    const Json& dc = state_.caseOrEmpty();
    // The signature holds all the input of the card: the whole case and the number of chat turns.
    // The count is enough because the card shows no chat text, only whether there is any: when it
    // goes from 0 to 1 in an open case, "New Case Ready to Begin" becomes "Case Consultation In
    // Progress".
    QByteArray signature = json::dump(dc) + '|' + QByteArray::number(static_cast<qulonglong>(state_.chat().size()));
    // The check for a widget makes sure that a card is built when the scroll area has none.
    // Leaving early keeps the present card with its focus and scroll position.
    if (signature == todaySignature_ && todayArea_->widget()) return;
    todaySignature_ = signature;

    const bool evaluated = pr::isEvaluated(dc);
    const pr::Patient patient = pr::patientOf(dc);
    auto* page = new CenteredColumn(760, 0, 4, 16);
    QVBoxLayout* pl = page->column();
    pl->setSpacing(12);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("todayCard"));
    // The selector names the card. QLabel derives from QFrame, so a rule for plain QFrame would
    // draw this border around the labels inside as well.
    card->setStyleSheet(QStringLiteral("QFrame#todayCard { background: white; border: %1px solid %2; border-radius: 14px; }")
                            .arg(evaluated ? 2 : 1)
                            .arg(evaluated ? QStringLiteral("#66BB6A") : QStringLiteral("#E0E0E0")));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(18, 16, 18, 16);
    cl->setSpacing(10);

    auto* heading = new QHBoxLayout();
    auto* icon = new QLabel(card);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(evaluated ? "#E8F5E9" : "#ECEFF1"));
    MaterialIcons::setOn(icon, evaluated ? u"check_circle" : u"medical_services", evaluated ? ps::green() : ps::teal(), 24);
    icon->setAccessibleName(evaluated ? QStringLiteral("Evaluated") : QStringLiteral("Case"));
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    // Evaluation is tested first, so an evaluated case keeps its heading whether or not it has
    // chat turns.
    const QString headingText = evaluated ? QStringLiteral("Today's Case Evaluated")
                                : state_.chat().empty() ? QStringLiteral("New Case Ready to Begin")
                                                        : QStringLiteral("Case Consultation In Progress");
    auto* headingLabel = ps::label(headingText, card, 16, QFont::Bold);
    headingLabel->setObjectName(QStringLiteral("todayHeading"));
    if (evaluated) headingLabel->setStyleSheet(QStringLiteral("color: #2E7D32;"));
    titles->addWidget(headingLabel);
    auto* caseTitle = ps::label(json::str(dc, "title", QStringLiteral("Daily Classical Simulation")), card, 13);
    caseTitle->setObjectName(QStringLiteral("todayTitle"));
    caseTitle->setStyleSheet(QStringLiteral("color: #546E7A;"));
    titles->addWidget(caseTitle);
    heading->addLayout(titles, 1);
    cl->addLayout(heading);

    auto* patientRow = new QHBoxLayout();
    patientRow->addWidget(avatar(QStringLiteral("person"), ps::teal(), QColor(0xE0, 0xF2, 0xF1), 40, card));
    auto* who = new QVBoxLayout();
    // The form of arg with several arguments fills all placeholders in one pass. A name that
    // itself contains "%2" therefore stays as it is, whereas chained calls would replace it with
    // the age.
    auto* line1 = ps::label(QStringLiteral("%1 (%2y, %3)").arg(patient.name, patient.age, patient.gender), card, 14, QFont::DemiBold);
    line1->setObjectName(QStringLiteral("todayPatient"));
    who->addWidget(line1);
    auto* line2 = ps::label(QStringLiteral("Location: %1 • %2").arg(patient.city, patient.occupation), card, 12);
    line2->setObjectName(QStringLiteral("todayLocation"));
    line2->setStyleSheet(QStringLiteral("color: #616161;"));
    who->addWidget(line2);
    patientRow->addLayout(who, 1);
    cl->addLayout(patientRow);

    if (!evaluated) {
        // One flag picks the icon and the caption together. With 3 of 20 turns used, the button
        // reads "Resume Consultation (3/20)".
        const bool resume = !state_.chat().empty();
        auto* start = new QPushButton(MaterialIcons::icon(resume ? u"forum" : u"play_arrow", Qt::white),
                                      resume ? QStringLiteral("Resume Consultation (%1/%2)").arg(pr::turnsUsed(dc)).arg(pr::maxTurns(dc))
                                             : QStringLiteral("Start Patient Consultation"),
                                      card);
        start->setObjectName(QStringLiteral("startConsultation"));
        ps::filled(start);
        connect(start, &QPushButton::clicked, this, [this] { state_.setInConsultation(true); });
        cl->addWidget(start);
    } else {
        // Created without a parent, like the next button below; the SwitchRow takes over both.
        auto* review = new QPushButton(MaterialIcons::icon(u"visibility", ps::teal()), ps::caption(QStringLiteral("Review Case & Chat")));
        review->setObjectName(QStringLiteral("reviewCase"));
        ps::outlined(review);
        connect(review, &QPushButton::clicked, this, [this] { state_.setInConsultation(true); });
        auto* next = new QPushButton(MaterialIcons::icon(u"play_arrow", Qt::white), QStringLiteral("Start Next Case"));
        next->setObjectName(QStringLiteral("startNextCase"));
        ps::filled(next);
        connect(next, &QPushButton::clicked, this, [this] { state_.startNextCase(); });
        auto* row = new SwitchRow(460, review, next, true, card);
        row->setObjectName(QStringLiteral("evaluatedActions"));
        cl->addWidget(row);
        // Fixes the keyboard order as review, then next, whichever form the row takes. It has to
        // follow the creation of the row, since setTabOrder needs both widgets in the same window
        // and before that each was a window of its own.
        setTabOrder(review, next);
    }
    pl->addWidget(card);

    auto* banner = new QFrame(page);
    banner->setObjectName(QStringLiteral("guidanceBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame#guidanceBanner { background: #E0F2F1; border: 1px solid #B2DFDB; border-radius: 12px; }"));
    auto* bl = new QHBoxLayout(banner);
    bl->setContentsMargins(14, 12, 14, 12);
    auto* spark = new QLabel(banner);
    MaterialIcons::setOn(spark, u"auto_awesome", ps::teal(), 22);
    spark->setAccessibleName(QStringLiteral("Guidance"));
    bl->addWidget(spark, 0, Qt::AlignTop);
    auto* bt = new QVBoxLayout();
    bt->addWidget(ps::label(QStringLiteral("AI Case-Taking Guidance Enabled"), banner, 14, QFont::Bold));
    bt->addWidget(ps::label(QStringLiteral("During the consultation, ask for command-by-command suggestions of the next question and for "
                                           "guidance on the whole totality."),
                            banner, 12));
    bl->addLayout(bt, 1);
    pl->addWidget(banner);
    pl->addStretch();

    // Must be read before setWidget, which deletes the old card and with it the button that holds
    // the focus. On the very first build there is no old card, and the result is false.
    const bool hadFocus = todayArea_->widget() && todayArea_->widget()->isAncestorOf(focusWidget());
    todayArea_->setWidget(page);  // deletes the previous card
    if (hadFocus) {
        // Gives the focus back to a button of the new card, so keyboard users are not thrown out
        // of the card by a refresh.
        if (auto* b = page->findChild<QPushButton*>()) b->setFocus();
    }
}

// Builds the fixed frame of the consultation from top to bottom: bar, case header, chat and
// footer. Labels that depend on the case are left empty here and filled by syncConsultation, and
// the chat page comes from rebuildChat.
void AiPatientTab::buildConsultation() {
    consultation_ = new QWidget(modes_);
    consultation_->setObjectName(QStringLiteral("consultationView"));
    auto* l = new QVBoxLayout(consultation_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto* bar = new QFrame(consultation_);
    bar->setObjectName(QStringLiteral("consultationBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#consultationBar { background: white; border-bottom: 1px solid #E0E0E0; }"));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(10, 6, 10, 6);
    auto* back = new QPushButton(MaterialIcons::icon(u"arrow_back", ps::teal()), QStringLiteral("Back"), bar);
    back->setObjectName(QStringLiteral("consultationBack"));
    ps::outlined(back);
    // Leaves the chat and the typed question in the state untouched; only the mode changes, so the
    // consultation can be resumed later.
    connect(back, &QPushButton::clicked, this, [this] { state_.setInConsultation(false); });
    bl->addWidget(back);
    barTitle_ = new QLabel(bar);
    barTitle_->setObjectName(QStringLiteral("consultationTitle"));
    // The patient's name comes from the case data, and plain text shows characters such as "<"
    // literally instead of reading them as markup.
    barTitle_->setTextFormat(Qt::PlainText);
    // The Ignored policy keeps the text's width out of the layout's reckoning. A long name is cut
    // off in the space left over and does not push the buttons aside or force the window wider.
    barTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont tf = barTitle_->font();
    tf.setWeight(QFont::DemiBold);
    barTitle_->setFont(tf);
    bl->addWidget(barTitle_, 1);
    auto* guidance = new QPushButton(MaterialIcons::icon(u"auto_awesome", ps::teal()), QStringLiteral("Guidance"), bar);
    guidance->setObjectName(QStringLiteral("guidanceButton"));
    ps::outlined(guidance);
    connect(guidance, &QPushButton::clicked, this, [this] { fireAndForget(PracticeGuidance::open(this, state_)); });
    bl->addWidget(guidance);
    barBadge_ = new QLabel(bar);
    barBadge_->setObjectName(QStringLiteral("turnCounter"));
    barBadge_->setStyleSheet(badgeCss(ps::teal()));
    bl->addWidget(barBadge_);
    l->addWidget(bar);

    // A click, Return or Space anywhere on the case header opens or closes the details.
    caseHeader_ = new ps::TapCard([this] { state_.toggleCaseHeader(); }, consultation_);
    caseHeader_->setObjectName(QStringLiteral("caseHeader"));
    caseHeader_->setAccessibleName(QStringLiteral("Case details"));
    caseHeader_->setStyleSheet(QStringLiteral("QFrame#caseHeader { background: #F5F7F8; border-bottom: 1px solid #E0E0E0; }"));
    auto* hl = new QVBoxLayout(caseHeader_);
    hl->setContentsMargins(12, 8, 12, 8);
    hl->setSpacing(6);
    auto* row = new QHBoxLayout();
    row->addWidget(avatar(QStringLiteral("person"), ps::teal(), QColor(0xE0, 0xF2, 0xF1), 32, caseHeader_));
    headerName_ = new QLabel(caseHeader_);
    headerName_->setObjectName(QStringLiteral("caseHeaderName"));
    headerName_->setTextFormat(Qt::PlainText);
    headerName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(headerName_, 1);
    headerBadge_ = new QLabel(caseHeader_);
    headerBadge_->setObjectName(QStringLiteral("caseStatusBadge"));
    row->addWidget(headerBadge_);
    headerArrow_ = new QLabel(caseHeader_);
    headerArrow_->setObjectName(QStringLiteral("caseHeaderArrow"));
    row->addWidget(headerArrow_);
    prescribe_ = new QPushButton(MaterialIcons::icon(u"medical_services", Qt::white), QStringLiteral("Prescribe"), caseHeader_);
    prescribe_->setObjectName(QStringLiteral("prescribeButton"));
    ps::filled(prescribe_);
    connect(prescribe_, &QPushButton::clicked, this, [this] { fireAndForget(PracticePrescription::open(this, state_)); });
    row->addWidget(prescribe_);
    hl->addLayout(row);
    // One container for the title, the occupation and the progress bar, so that syncConsultation
    // can fold all three with a single setVisible.
    details_ = new QWidget(caseHeader_);
    details_->setObjectName(QStringLiteral("caseDetails"));
    auto* dl = new QVBoxLayout(details_);
    dl->setContentsMargins(0, 0, 0, 0);
    detailsTitle_ = ps::label(QString(), details_, 13, QFont::DemiBold);
    detailsTitle_->setObjectName(QStringLiteral("caseDetailsTitle"));
    dl->addWidget(detailsTitle_);
    detailsOccupation_ = ps::label(QString(), details_, 12);
    detailsOccupation_->setObjectName(QStringLiteral("caseDetailsOccupation"));
    dl->addWidget(detailsOccupation_);
    progress_ = new QProgressBar(details_);
    progress_->setObjectName(QStringLiteral("turnProgress"));
    progress_->setAccessibleName(QStringLiteral("Turns used"));
    // Progress is a fraction of the turns, scaled to thousandths so that the thin bar moves in
    // fine steps.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(5);
    dl->addWidget(progress_);
    hl->addWidget(details_);
    l->addWidget(caseHeader_);

    // Page 0 is the hint for an empty chat and page 1 the chat itself; rebuildChat selects them by
    // these numbers, so the order of the two addWidget calls must stay.
    chatStack_ = new QStackedWidget(consultation_);
    auto* empty = new QWidget(chatStack_);
    empty->setObjectName(QStringLiteral("chatEmpty"));
    auto* el = new QVBoxLayout(empty);
    el->addStretch();
    auto* chatIcon = new QLabel(empty);
    MaterialIcons::setOn(chatIcon, u"chat", QColor(0xB0, 0xBE, 0xC5), 48);
    chatIcon->setAccessibleName(QStringLiteral("Chat"));
    el->addWidget(chatIcon, 0, Qt::AlignHCenter);
    auto* et = ps::label(QStringLiteral("Start Case Taking"), empty, 16, QFont::Bold);
    et->setAlignment(Qt::AlignCenter);
    el->addWidget(et);
    auto* es = ps::label(QStringLiteral("Ask about complaints, modalities, thirst, appetite, sleep, and emotional state."), empty, 13);
    es->setAlignment(Qt::AlignCenter);
    es->setStyleSheet(QStringLiteral("color: #616161;"));
    el->addWidget(es);
    el->addStretch();
    chatStack_->addWidget(empty);
    chatArea_ = ps::verticalScroll(chatStack_);
    chatArea_->setObjectName(QStringLiteral("chatArea"));
    chatStack_->addWidget(chatArea_);
    l->addWidget(chatStack_, 1);

    footer_ = new QStackedWidget(consultation_);
    // With a Maximum height the footer never grows beyond its size hint, and the spare height goes
    // to the chat, which has the stretch.
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    askFooter_ = new QWidget(footer_);
    askFooter_->setObjectName(QStringLiteral("askFooter"));
    auto* al = new QVBoxLayout(askFooter_);
    al->setContentsMargins(10, 6, 10, 8);
    al->setSpacing(6);
    auto* chipArea = new QScrollArea(askFooter_);
    chipArea->setObjectName(QStringLiteral("quickChips"));
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setWidgetResizable(true);
    chipArea->setFocusPolicy(Qt::NoFocus);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chipRow = new QWidget();
    auto* cr = new QHBoxLayout(chipRow);
    cr->setContentsMargins(0, 0, 0, 0);
    cr->setSpacing(6);
    auto* aiChip = new QPushButton(MaterialIcons::icon(u"auto_awesome", ps::teal()), QStringLiteral("AI Guidance"), chipRow);
    aiChip->setObjectName(QStringLiteral("aiGuidanceChip"));
    ps::chip(aiChip);
    connect(aiChip, &QPushButton::clicked, this, [this] { fireAndForget(PracticeGuidance::open(this, state_)); });
    cr->addWidget(aiChip);
    // The guidance chip is in the same list as the question chips so that it gets the same width
    // treatment below. syncConsultation tells it apart by its object name when it disables the
    // others, so that name must not change on its own.
    chips_.append(aiChip);
    int n = 0;
    for (const QString& label : pr::quickQuestionChips()) {
        auto* c = new QPushButton(ps::caption(label), chipRow);
        // Screen readers get the plain label, while the button shows the text returned by caption.
        // The click handler also works from the plain label.
        c->setAccessibleName(label);
        c->setObjectName(QStringLiteral("quickChip%1").arg(n++));
        ps::chip(c);
        // A chip puts its full question into the field and does not send it, so the student can
        // still edit it. The label is captured by value, because the loop variable is gone by the
        // time of the click.
        connect(c, &QPushButton::clicked, this, [this, label] {
            const QString q = pr::expandQuickChipQuestion(label);
            // The state has to be told explicitly, since setText does not emit textEdited. Without
            // this line the next syncConsultation would find the field different from the state
            // and overwrite the new question.
            state_.setQuestion(q);
            question_->setText(q);
            question_->setFocus(Qt::OtherFocusReason);
        });
        cr->addWidget(c);
        chips_.append(c);
    }
    // The row keeps every chip at its full width and scrolls sideways instead.
    chipArea->setWidgetResizable(false);
    for (QAbstractButton* c : chips_) {
        // Polishing applies the style sheet first, so the size hint already includes the chip's
        // padding and font. A hint taken earlier could be too small and cut the captions.
        c->ensurePolished();
        c->setMinimumWidth(c->sizeHint().width());
    }
    // A scroll area that does not resize its widget leaves the row at whatever size it has, so the
    // row must be brought to its full size before it is handed over.
    chipRow->adjustSize();
    chipArea->setWidget(chipRow);
    chipArea->setFixedHeight(chipRow->sizeHint().height() + 14);
    al->addWidget(chipArea);
    auto* askRow = new QHBoxLayout();
    question_ = new QLineEdit(askFooter_);
    question_->setObjectName(QStringLiteral("questionField"));
    question_->setPlaceholderText(QStringLiteral("Ask patient (e.g. When did it start? What gives relief?)..."));
    question_->setAccessibleName(QStringLiteral("Question to the patient"));
    question_->setMinimumHeight(36);
    // Listens to textEdited, which reports the user's typing only. The setText calls made by
    // syncConsultation and the chips therefore do not echo back into the state.
    connect(question_, &QLineEdit::textEdited, this, [this](const QString& t) { state_.setQuestion(t); });
    // askPatient takes no argument and works from the state, so the field's text is stored there
    // first. The send button below does the same.
    connect(question_, &QLineEdit::returnPressed, this, [this] {
        state_.setQuestion(question_->text());
        fireAndForget(state_.askPatient());
    });
    askRow->addWidget(question_, 1);
    send_ = new QToolButton(askFooter_);
    send_->setObjectName(QStringLiteral("sendQuestion"));
    send_->setToolTip(QStringLiteral("Send question"));
    send_->setAccessibleName(QStringLiteral("Send question"));
    send_->setIcon(MaterialIcons::icon(u"send", Qt::white, 20));
    send_->setFixedSize(38, 38);
    send_->setCursor(Qt::PointingHandCursor);
    send_->setStyleSheet(QStringLiteral("QToolButton { background: #00695C; border-radius: 19px; border: none; }"
                                        "QToolButton:disabled { background: #80B4AD; }"));
    connect(send_, &QToolButton::clicked, this, [this] {
        state_.setQuestion(question_->text());
        fireAndForget(state_.askPatient());
    });
    askRow->addWidget(send_);
    al->addLayout(askRow);
    footer_->addWidget(askFooter_);

    evaluatedFooter_ = new QFrame(footer_);
    evaluatedFooter_->setObjectName(QStringLiteral("evaluatedStrip"));
    evaluatedFooter_->setStyleSheet(QStringLiteral("QFrame#evaluatedStrip { background: #E8F5E9; border-top: 1px solid #A5D6A7; }"));
    auto* vl = new QVBoxLayout(evaluatedFooter_);
    vl->setContentsMargins(12, 10, 12, 10);
    // Made without a parent because the SwitchRow further down takes it over together with the
    // next button.
    auto* texts = new QWidget();
    auto* tl = new QHBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel(texts);
    MaterialIcons::setOn(check, u"check_circle", ps::green(), 22);
    check->setAccessibleName(QStringLiteral("Evaluated"));
    tl->addWidget(check, 0, Qt::AlignTop);
    auto* tt = new QVBoxLayout();
    evaluatedScore_ = ps::label(QString(), texts, 14, QFont::Bold);
    evaluatedScore_->setObjectName(QStringLiteral("evaluatedScore"));
    evaluatedScore_->setStyleSheet(QStringLiteral("color: #1B5E20;"));
    tt->addWidget(evaluatedScore_);
    tt->addWidget(ps::label(QStringLiteral("See Case History for complete professor feedback."), texts, 12));
    tl->addLayout(tt, 1);
    auto* next = new QPushButton(MaterialIcons::icon(u"play_arrow", ps::green()), QStringLiteral("Start Next Case"));
    next->setObjectName(QStringLiteral("stripNextCase"));
    ps::outlined(next, ps::green());
    connect(next, &QPushButton::clicked, this, [this] { state_.startNextCase(); });
    // A stacked widget is as tall as its tallest page needs, so this strip may get more height
    // than it asks for. The stretches above and below keep its content in the middle.
    vl->addStretch();
    // From 420 pixels on, the score stands on the left and the button on the right; in a narrower
    // strip the score stays on top, as the flag is false.
    vl->addWidget(new SwitchRow(420, texts, next, false, evaluatedFooter_));
    vl->addStretch();
    footer_->addWidget(evaluatedFooter_);
    l->addWidget(footer_);

    // The chat is brought to its end a moment after the field takes the focus, once the
    // keyboard's layout change has settled.
    question_->installEventFilter(this);
    modes_->addWidget(consultation_);
}

// Watches for the focus entering the question field and passes each event on to the base class, so
// the field still handles its own focus. The timer is tied to this tab and is dropped if the tab
// is destroyed before it fires.
bool AiPatientTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == question_ && event->type() == QEvent::FocusIn) {
        QTimer::singleShot(state_.services().get<TimerIntervals>().scaledMs(200), this, [this] { scrollChatToEnd(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Rebuilds the chat column from the turns in the state, plus a typing row while an answer is
// awaited.
void AiPatientTab::rebuildChat() {
    const Json& dc = state_.caseOrEmpty();
    // The signature covers what the column shows: the waiting flag, the patient's name and the
    // role and text of each turn. Role and text are dumped as JSON, whose quotes and escapes keep
    // neighbouring turns apart even if a text contains the separator.
    QByteArray signature = QByteArray::number(state_.askingPatient() ? 1 : 0) + json::toStd(pr::chatName(dc)).c_str();
    for (const Json& t : state_.chat()) signature += '|' + json::dump(json::at(t, "role")) + json::dump(json::at(t, "text"));
    // An unchanged chat is left alone, so a sync caused by something else does not lose the scroll
    // position or a text selection.
    if (signature == chatSignature_ && chatArea_->widget()) return;
    chatSignature_ = signature;
    // The hint shows only when there are no turns and no question is under way. While the first
    // answer is awaited, the chat page is shown even without a turn, so the typing row is visible.
    chatStack_->setCurrentIndex(state_.chat().empty() && !state_.askingPatient() ? 0 : 1);

    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("chatColumn"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(10);
    const QString name = pr::chatName(dc);
    // A bubble may take 85 percent of the window's width but is never limited to less than 160
    // pixels: a window of 1000 gives 850, and one of 180 would give 153 and so gets 160.
    const int maxBubble = std::max(160, window()->width() * 85 / 100);
    int n = 0;
    for (const Json& turn : state_.chat()) {
        // Only the exact role "student" goes to the right in teal; a turn with any other role is
        // shown as the patient's.
        const bool student = json::str(turn, "role") == QLatin1String("student");
        auto* bubble = new QFrame(page);
        bubble->setObjectName(QStringLiteral("chatBubble%1").arg(n++));
        bubble->setProperty("student", student);
        bubble->setMaximumWidth(maxBubble);
        // This rule is for plain QFrame and so reaches the labels in the bubble too, as QLabel
        // derives from QFrame. That is why the labels set "border: none" themselves; without it,
        // the author and the text on the patient's side would each get a frame of their own.
        bubble->setStyleSheet(student ? QStringLiteral("QFrame { background: #00695C; border-radius: 12px; }")
                                      : QStringLiteral("QFrame { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
        auto* bl = new QVBoxLayout(bubble);
        // The side margins of 12 add up to the 24 that is subtracted from the limit for the text's
        // width below. With a limit of 850 the text may ask for up to 826 pixels; a text 300 wide
        // asks for 304. Changing the margins means changing that 24 as well.
        bl->setContentsMargins(12, 8, 12, 8);
        bl->setSpacing(2);
        auto* who = ps::label(student ? QStringLiteral("You (Doctor)") : name, bubble, 11, QFont::Bold);
        who->setObjectName(QStringLiteral("bubbleAuthor"));
        who->setStyleSheet(student ? QStringLiteral("color: #B2DFDB; border: none;") : QStringLiteral("color: #00695C; border: none;"));
        bl->addWidget(who);
        const QString words = json::str(turn, "text");
        auto* text = ps::label(words, bubble, 13);
        text->setObjectName(QStringLiteral("bubbleText"));
        // A wrapped label asks for little width; the bubble takes the text's own width up to its limit.
        text->setMinimumWidth(std::min(maxBubble - 24, text->fontMetrics().horizontalAdvance(words) + 4));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(student ? QStringLiteral("color: white; border: none;") : QStringLiteral("color: #212121; border: none;"));
        bl->addWidget(text);
        auto* row = new QHBoxLayout();
        // A stretch in front pushes the student's bubble to the right edge; the one added after
        // the bubble keeps the patient's at the left.
        if (student) row->addStretch();
        row->addWidget(bubble, 0);
        if (!student) row->addStretch();
        l->addLayout(row);
    }
    // Stands after the last turn. The waiting flag is part of the signature, so the change of the
    // flag when the wait ends rebuilds the column without this row.
    if (state_.askingPatient()) {
        auto* typing = new QWidget(page);
        typing->setObjectName(QStringLiteral("typingRow"));
        auto* tl = new QHBoxLayout(typing);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->addWidget(avatar(QStringLiteral("person"), ps::teal(), QColor(0xE0, 0xF2, 0xF1), 28, typing));
        auto* ring = new ProgressRing(16, typing);
        ring->setColor(ps::teal());
        tl->addWidget(ring);
        auto* tt = ps::label(name + QStringLiteral(" is typing..."), typing, 12);
        tt->setObjectName(QStringLiteral("typingText"));
        tl->addWidget(tt);
        tl->addStretch();
        l->addWidget(typing);
    }
    // Holds a short chat at the top instead of spreading the bubbles over the height of the view.
    l->addStretch();
    // The scroll area takes ownership of the new column and deletes the previous one with all its
    // bubbles.
    chatArea_->setWidget(page);
}

// Writes the case and the state of the request into the consultation widgets. It runs in both
// modes, so the page is already up to date when the student enters the consultation.
void AiPatientTab::syncConsultation() {
    const Json& dc = state_.caseOrEmpty();
    const bool evaluated = pr::isEvaluated(dc);
    const pr::Patient patient = pr::patientOf(dc);
    barTitle_->setText(patient.name + QStringLiteral(" • In Progress"));
    barBadge_->setText(QStringLiteral("%1/%2").arg(pr::turnsUsed(dc)).arg(pr::maxTurns(dc)));
    headerName_->setText(QStringLiteral("%1 (%2y, %3)").arg(patient.name, patient.age, patient.city));
    // One tone drives both the badge and the progress bar, so the two always show the same colour
    // for the turns used.
    const QColor tone = pr::toneColor(pr::turnTone(dc));
    headerBadge_->setText(evaluated ? QStringLiteral("Completed") : QStringLiteral("%1/%2 Turns").arg(pr::turnsUsed(dc)).arg(pr::maxTurns(dc)));
    headerBadge_->setStyleSheet(badgeCss(tone));
    headerBadge_->setProperty("tone", tone.name());
    const bool expanded = state_.caseHeaderExpanded();
    MaterialIcons::setOn(headerArrow_, expanded ? u"expand_less" : u"expand_more", QColor(0x54, 0x6E, 0x7A), 22);
    headerArrow_->setAccessibleName(expanded ? QStringLiteral("Hide details") : QStringLiteral("Show details"));
    // Prescribing is open only until the case has been evaluated; after that the footer offers the
    // next case instead.
    prescribe_->setVisible(!evaluated);
    details_->setVisible(expanded);
    detailsTitle_->setText(json::str(dc, "title", QStringLiteral("Daily AI Patient Case")) + QStringLiteral(" • ") +
                           json::str(dc, "tier_title", QStringLiteral("Tier 1: Basic")));
    detailsOccupation_->setText(QStringLiteral("Occupation: %1 • Ask questions to elicit onset, modalities (< & >), thirst, and "
                                               "constitutional generals.")
                                    .arg(patient.occupation));
    // The cast cuts off the rest: a fraction of 0.4567 becomes 456. The fraction must lie between
    // 0 and 1, because a progress bar ignores a value outside its range and would keep showing the
    // old one.
    progress_->setValue(static_cast<int>(pr::turnProgress(dc) * 1000));
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: #E0E0E0; border: none; border-radius: 2px; }"
                                            "QProgressBar::chunk { background: %1; border-radius: 2px; }")
                                 .arg(tone.name()));
    progress_->setProperty("tone", tone.name());
    rebuildChat();
    // Comes before the focus handling in sync, which looks at the current footer page to decide
    // where the focus goes.
    footer_->setCurrentWidget(evaluated ? evaluatedFooter_ : askFooter_);
    // A case without a score shows 0. The text is also written for an open case, where the strip
    // that holds it is not the current footer page.
    evaluatedScore_->setText(QStringLiteral("Case Evaluated! Score: %1/100").arg(json::text(json::has(dc, "score") ? json::at(dc, "score") : Json(0))));
    const bool asking = state_.askingPatient();
    for (QAbstractButton* c : chips_) {
        // The guidance chip asks the server for help, not the patient.
        if (c->objectName() != QLatin1String("aiGuidanceChip")) c->setEnabled(!asking);
    }
    send_->setEnabled(!asking);
    // Shows a still frame of the progress ring in place of the arrow while the answer is awaited;
    // the next sync after the wait restores the arrow.
    if (asking) send_->setIcon(QIcon(ProgressRing::frame(18, Qt::white, 0.2, devicePixelRatioF())));
    else send_->setIcon(MaterialIcons::icon(u"send", Qt::white, 20));
    // Brings changes made in the state, such as a cleared question, into the field. The comparison
    // matters, because setText moves the cursor to the end and would disturb a student who is
    // typing in the middle of a sentence.
    if (question_->text() != state_.question()) question_->setText(state_.question());
}

// Brings the whole tab in line with the state and may be called at any time, since repeating it
// without a change rebuilds nothing. Focus is handled last, once the right pages and buttons are
// in place.
void AiPatientTab::sync() {
    const bool consulting = state_.inConsultation();
    modes_->setCurrentWidget(consulting ? consultation_ : overview_);
    // Setting these emits no clicked signal, so the handlers that change the sub-tab do not run
    // again. In an exclusive group the checked button ignores setChecked(false); it is released
    // when the other one is checked.
    todaySegment_->setChecked(state_.aiSubTab() == 0);
    historySegment_->setChecked(state_.aiSubTab() == 1);
    historySegment_->setText(QStringLiteral("Case History (%1)").arg(state_.history().size()));
    overviewStack_->setCurrentIndex(state_.aiSubTab() == 1 ? 1 : 0);
    rebuildTodayCard();
    history_->sync();
    syncConsultation();
    // Acts only on the step from overview to consultation, so later syncs do not pull the focus
    // away from where the student has put it. A hidden tab takes no focus either.
    if (consulting && !wasInConsultation_ && isVisible()) {
        // An open case puts the cursor in the question field. For an evaluated case the footer
        // shows the score strip, so the case header gets the focus instead.
        if (question_->isVisibleTo(this) && footer_->currentWidget() == askFooter_) question_->setFocus(Qt::OtherFocusReason);
        else caseHeader_->setFocus(Qt::OtherFocusReason);
    } else if (!consulting && wasInConsultation_ && isVisible()) {
        (state_.aiSubTab() == 1 ? historySegment_ : todaySegment_)->setFocus(Qt::OtherFocusReason);
    }
    // Updated even while the tab is hidden, so a change of mode made then does not move the focus
    // later, when the tab is shown.
    wasInConsultation_ = consulting;
}

// Glides to the end of the chat in a quarter of a second. The zero timer puts the work off until
// control is back in the event loop, so that layout changes already under way can update the bar's
// maximum before it is read.
void AiPatientTab::scrollChatToEnd() {
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = chatArea_->verticalScrollBar();
        if (!bar) return;
        auto* anim = new QPropertyAnimation(bar, "value", this);
        anim->setDuration(250);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(bar->value());
        // The target is fixed when the animation starts, so turns added during the glide do not
        // extend it.
        anim->setEndValue(bar->maximum());
        // The animation deletes itself when it ends; otherwise one object would stay behind in the
        // tab for each scroll.
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
