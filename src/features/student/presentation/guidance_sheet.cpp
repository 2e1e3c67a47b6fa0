/*
 * Runs the guidance round of a practice case: fetch one reply, show it in a sheet, and pass the
 * chosen question on to the patient. PracticeGuidance::open() starts from the state's daily case,
 * holds up a waiting dialog during the request and gives the parsed reply to showSheet(). That
 * wraps a GuidanceSheetContent, whose buttons only emit signals; showSheet() notes the question,
 * closes the sheet and then asks it through StudentPracticeState. Both coroutines suspend while
 * the user can still leave the page, so they look again at what is alive before touching the state
 * or a widget.
 */
#include "features/student/presentation/guidance_sheet.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace pr = PracticeRecords;
namespace ps = PracticeStyle;

namespace {

// The wait for the server's guidance: no key and no click outside closes it, only the reply.
class ConsultingDialog : public QDialog {
public:
    explicit ConsultingDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("guidanceProgress"));
        setWindowTitle(QStringLiteral("AI Guidance"));
        setModal(true);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(24, 20, 24, 20);
        auto* ring = new ProgressRing(28, this);
        ring->setColor(ps::teal());
        l->addWidget(ring);
        l->addWidget(ps::label(QStringLiteral("Consulting Clinical AI Doctor..."), this, 14, QFont::DemiBold));
    }

protected:
    // QDialog answers Escape by calling reject(), so the key is swallowed before it gets there.
    // Other keys keep their usual handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(event);
    }
    // The window's close button also ends in reject() inside QDialog, and the empty body leaves
    // the dialog standing. done() does not pass through reject(), which is why open() takes the
    // dialog down with done() and why close() would not work there.
    void reject() override {}
};

// For display only. The ask buttons send the bare text, so the quotation marks never reach the
// patient.
QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

// The page comes in without a parent, and setWidget() makes the scroll area its owner. Each view
// scrolls by itself, so switching keeps the position of the other one.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    QScrollArea* area = PracticeStyle::verticalScroll(parent);
    area->setWidget(content);
    return area;
}

}  // namespace

// Takes the reply by value and spreads it over two prebuilt pages, so switching views needs no new
// request and no rebuild. The reply itself ends with the constructor: whatever a button needs
// later must be copied into its handler.
GuidanceSheetContent::GuidanceSheetContent(pr::Guidance g, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("guidanceSheet"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 4, 16, 12);
    l->setSpacing(10);

    auto* header = new QHBoxLayout();
    auto* spark = new QLabel(this);
    MaterialIcons::setOn(spark, u"auto_awesome", ps::teal(), 26);
    spark->setAccessibleName(QStringLiteral("Guidance"));
    header->addWidget(spark, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    auto* title = ps::label(QStringLiteral("AI Doctor Case Guidance"), this, 17, QFont::Bold);
    title->setObjectName(QStringLiteral("guidanceTitle"));
    titles->addWidget(title);
    auto* subtitle = ps::label(QStringLiteral("Your live clinical assistant in classical homoeopathic case-taking"), this, 12);
    subtitle->setStyleSheet(QStringLiteral("color: #607D8B;"));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("guidanceClose"));
    close->setIcon(MaterialIcons::icon(u"close", QColor(0x54, 0x6E, 0x7A), 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &GuidanceSheetContent::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    l->addLayout(header);

    auto* switcher = new QFrame(this);
    switcher->setObjectName(QStringLiteral("guidanceSwitch"));
    switcher->setStyleSheet(QStringLiteral(
        "QFrame#guidanceSwitch { background: #ECEFF1; border-radius: 10px; }"
        "QFrame#guidanceSwitch QPushButton { border: none; border-radius: 8px; padding: 7px 12px; color: #607D8B; background: transparent; }"
        "QFrame#guidanceSwitch QPushButton:checked { background: #00695C; color: white; font-weight: 600; }"));
    auto* sl = new QHBoxLayout(switcher);
    sl->setContentsMargins(4, 4, 4, 4);
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other, and the
    // :checked rule above marks a single segment at a time.
    segments_ = new QButtonGroup(this);
    auto* command = new QPushButton(MaterialIcons::icon(u"bolt", ps::teal()), QStringLiteral("Command by Command"), switcher);
    command->setObjectName(QStringLiteral("commandSegment"));
    auto* roadmap = new QPushButton(MaterialIcons::icon(u"map", ps::teal()), QStringLiteral("Full Guidance Roadmap"), switcher);
    roadmap->setObjectName(QStringLiteral("roadmapSegment"));
    // The ids count up from 0 in the order of this list: 0 for the commands, 1 for the roadmap.
    // They serve directly as page indexes in views_, so the order here and the order of the
    // addWidget() calls on views_ have to change together.
    int id = 0;
    for (QPushButton* b : {command, roadmap}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        segments_->addButton(b, id++);
        sl->addWidget(b, 1);
    }
    l->addWidget(switcher);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    l->addWidget(divider);

    views_ = new QStackedWidget(this);
    views_->addWidget(scrolling(buildCommandByCommand(g), views_));
    views_->addWidget(scrolling(buildRoadmap(g.roadmap), views_));
    l->addWidget(views_, 1);
    // idClicked comes from a user's click and not from setChecked(), so setView() can check a
    // button without calling itself again.
    connect(segments_, &QButtonGroup::idClicked, this, &GuidanceSheetContent::setView);
    setView(0);
    // The button is found by its object name, so this has to follow the building of the command
    // page, and renaming the button would leave the sheet without a focus proxy. Focus given to
    // the sheet lands on the recommended question.
    setFocusProxy(findChild<QPushButton*>(QStringLiteral("askRecommended")));
}

int GuidanceSheetContent::view() const { return views_->currentIndex(); }

// Moves page and segment together, whether the call comes from a click or from code. For a number
// other than 0 or 1 the stack keeps its page and the group has no such button, so the null check
// makes the call do nothing.
void GuidanceSheetContent::setView(int v) {
    views_->setCurrentIndex(v);
    if (QAbstractButton* b = segments_->button(v)) b->setChecked(true);
}

// Stacks the recommended question, the alternative if there is one, and the checklist from top to
// bottom. The page is returned without a parent, so the caller has to place it in a scroll area or
// it would leak.
QWidget* GuidanceSheetContent::buildCommandByCommand(const pr::Guidance& g) {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("commandView"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 4, 4, 4);
    l->setSpacing(12);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("nextQuestionCard"));
    card->setStyleSheet(QStringLiteral("QFrame#nextQuestionCard { background: #E8F5E9; border: 1px solid #A5D6A7; border-radius: 12px; }"));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(14, 12, 14, 12);
    cl->setSpacing(8);
    auto* top = new QHBoxLayout();
    auto* badge = ps::label(QStringLiteral("IMMEDIATE NEXT QUESTION"), card, 11, QFont::Bold);
    badge->setWordWrap(false);
    badge->setStyleSheet(QStringLiteral("color: white; background: #2E7D32; border-radius: 6px; padding: 2px 8px;"));
    top->addWidget(badge);
    top->addStretch();
    auto* category = ps::label(g.category, card, 12, QFont::DemiBold);
    category->setObjectName(QStringLiteral("guidanceCategory"));
    category->setAlignment(Qt::AlignRight);
    category->setStyleSheet(QStringLiteral("color: #1B5E20;"));
    top->addWidget(category, 1);
    cl->addLayout(top);
    auto* question = ps::label(quoted(g.question), card, 15, QFont::DemiBold);
    question->setObjectName(QStringLiteral("guidanceQuestion"));
    cl->addWidget(question);
    auto* reason = new QFrame(card);
    reason->setObjectName(QStringLiteral("reasonBox"));
    reason->setStyleSheet(QStringLiteral("QFrame#reasonBox { background: white; border-radius: 8px; }"));
    auto* rl = new QHBoxLayout(reason);
    auto* bulb = new QLabel(reason);
    MaterialIcons::setOn(bulb, u"lightbulb", ps::amber(), 18);
    bulb->setAccessibleName(QStringLiteral("Reasoning"));
    rl->addWidget(bulb, 0, Qt::AlignTop);
    auto* reasoning = ps::label(g.reasoning, reason, 12);
    reasoning->setObjectName(QStringLiteral("guidanceReasoning"));
    rl->addWidget(reasoning, 1);
    cl->addWidget(reason);
    auto* askNow = new QPushButton(MaterialIcons::icon(u"send", Qt::white), QStringLiteral("Ask Patient Now (1-Tap)"), card);
    askNow->setObjectName(QStringLiteral("askRecommended"));
    askNow->setDefault(true);
    ps::filled(askNow, ps::green());
    // The handler runs long after g is gone, so it captures its own copy of the question.
    // Capturing g by reference would dangle once the constructor returns.
    const QString recommended = g.question;
    connect(askNow, &QPushButton::clicked, this, [this, recommended] { Q_EMIT ask(recommended); });
    cl->addWidget(askNow);
    l->addWidget(card);

    // The alternative is optional in a reply. Without one the box is left out altogether and the
    // checklist moves up under the main card.
    if (g.alternative) {
        auto* alt = new QFrame(page);
        alt->setObjectName(QStringLiteral("alternativeBox"));
        alt->setStyleSheet(QStringLiteral("QFrame#alternativeBox { background: #FFF8E1; border: 1px solid #FFE082; border-radius: 12px; }"));
        auto* al = new QVBoxLayout(alt);
        al->setContentsMargins(14, 10, 14, 10);
        auto* head = new QHBoxLayout();
        auto* swap = new QLabel(alt);
        MaterialIcons::setOn(swap, u"swap_horiz", QColor(0xE6, 0x51, 0x00), 18);
        swap->setAccessibleName(QStringLiteral("Alternative"));
        head->addWidget(swap);
        head->addWidget(ps::label(QStringLiteral("Alternative Inquiry"), alt, 13, QFont::Bold), 1);
        al->addLayout(head);
        auto* altText = ps::label(quoted(*g.alternative), alt, 13);
        altText->setObjectName(QStringLiteral("alternativeQuestion"));
        al->addWidget(altText);
        auto* askAlt = new QPushButton(QStringLiteral("Ask This Instead"), alt);
        askAlt->setObjectName(QStringLiteral("askAlternative"));
        ps::outlined(askAlt, QColor(0xE6, 0x51, 0x00));
        const QString alternative = *g.alternative;
        connect(askAlt, &QPushButton::clicked, this, [this, alternative] { Q_EMIT ask(alternative); });
        al->addWidget(askAlt, 0, Qt::AlignRight);
        l->addWidget(alt);
    }

    auto* checklistHead = ps::label(QStringLiteral("CASE-TAKING MASTER CHECKLIST"), page, 12, QFont::Bold);
    checklistHead->setStyleSheet(QStringLiteral("color: #455A64;"));
    l->addWidget(checklistHead);
    int n = 0;
    // The covered marks are worked out from the category of this reply alone, not from the
    // questions asked so far. The rows are named checklistRow0, checklistRow1 and so on in list
    // order.
    for (const pr::ChecklistRow& row : pr::checklist(g.category)) {
        QWidget* r = checklistRow(row.label, row.covered, page);
        r->setObjectName(QStringLiteral("checklistRow%1").arg(n++));
        l->addWidget(r);
    }
    l->addStretch();
    return page;
}

// Shows the state by icon, by word and by colour, so it can be read without telling the colours
// apart. The icon's accessible name carries the same word for screen readers.
QWidget* GuidanceSheetContent::checklistRow(const QString& label, bool covered, QWidget* parent) {
    auto* row = new QFrame(parent);
    row->setProperty("covered", covered);
    // QLabel derives from QFrame, so this selector without an object name also matches the labels
    // inside the row. That is why the icon and both texts set \"border: none\" themselves; without
    // it each would be drawn in its own box.
    row->setStyleSheet(covered ? QStringLiteral("QFrame { background: #F1F8E9; border: 1px solid #A5D6A7; border-radius: 8px; }")
                               : QStringLiteral("QFrame { background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(10, 6, 10, 6);
    auto* icon = new QLabel(row);
    icon->setStyleSheet(QStringLiteral("border: none;"));
    MaterialIcons::setOn(icon, covered ? u"check_circle" : u"radio_button_unchecked", covered ? ps::green() : QColor(0x9E, 0x9E, 0x9E), 18);
    icon->setAccessibleName(covered ? QStringLiteral("Covered") : QStringLiteral("Pending"));
    l->addWidget(icon);
    auto* text = ps::label(label, row, 13);
    text->setStyleSheet(covered ? QStringLiteral("color: #1B5E20; border: none;") : QStringLiteral("color: #455A64; border: none;"));
    l->addWidget(text, 1);
    auto* state = ps::label(covered ? QStringLiteral("Covered") : QStringLiteral("Pending"), row, 12, QFont::Bold);
    state->setObjectName(QStringLiteral("checklistState"));
    state->setWordWrap(false);
    state->setStyleSheet(covered ? QStringLiteral("color: #2E7D32; border: none;") : QStringLiteral("color: #FF8F00; border: none;"));
    l->addWidget(state);
    return row;
}

// Makes one card for each pillar in the order of the reply. An empty roadmap gives a blank page,
// and a pillar without questions shows just its heading and focus.
QWidget* GuidanceSheetContent::buildRoadmap(const std::vector<pr::RoadmapPillar>& pillars) {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("roadmapView"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 4, 4, 4);
    l->setSpacing(10);
    int n = 0;
    for (const pr::RoadmapPillar& p : pillars) {
        auto* card = new QFrame(page);
        card->setObjectName(QStringLiteral("pillar%1").arg(n++));
        // The selector is built from the object name, so the name has to be set first. The first
        // card gets \"QFrame#pillar0\", which keeps the border off the labels inside, since they
        // are frames too.
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }").arg(card->objectName()));
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(14, 10, 14, 10);
        auto* head = new QHBoxLayout();
        auto* mark = new QLabel(card);
        MaterialIcons::setOn(mark, u"bookmark", ps::teal(), 18);
        mark->setAccessibleName(QStringLiteral("Pillar"));
        head->addWidget(mark);
        auto* title = ps::label(p.title, card, 14, QFont::Bold);
        title->setObjectName(QStringLiteral("pillarTitle"));
        head->addWidget(title, 1);
        cl->addLayout(head);
        if (!p.focus.isEmpty()) {
            auto* focus = ps::label(p.focus, card, 12);
            focus->setStyleSheet(QStringLiteral("color: #607D8B;"));
            cl->addWidget(focus);
        }
        for (const QString& q : p.questions) {
            auto* row = new QHBoxLayout();
            auto* arrow = new QLabel(card);
            MaterialIcons::setOn(arrow, u"arrow_right", ps::teal(), 16);
            arrow->setAccessibleName(QStringLiteral("Question"));
            row->addWidget(arrow, 0, Qt::AlignTop);
            row->addWidget(ps::label(q, card, 13), 1);
            auto* askButton = new QPushButton(QStringLiteral("Ask"), card);
            askButton->setObjectName(QStringLiteral("roadmapAsk"));
            // The buttons all read \"Ask\", so the accessible name adds the question to tell them
            // apart.
            askButton->setAccessibleName(QStringLiteral("Ask: ") + q);
            ps::outlined(askButton);
            // q is a reference into the reply, but capturing it by value copies the string, so the
            // button still has its text after the reply is gone.
            connect(askButton, &QPushButton::clicked, this, [this, q] { Q_EMIT ask(q); });
            row->addWidget(askButton, 0, Qt::AlignTop);
            cl->addLayout(row);
        }
        l->addWidget(card);
    }
    l->addStretch();
    return page;
}

namespace PracticeGuidance {

// The question is not asked from the button's handler but after the sheet has closed, so the
// consultation goes on with the sheet out of the way. Closing without a choice leaves chosen empty
// and asks nothing.
QCoro::Task<void> showSheet(QWidget* context, StudentPracticeState& state, pr::Guidance guidance) {
    QPointer<StudentPracticeState> alive(&state);
    auto* content = new GuidanceSheetContent(std::move(guidance));
    // Shared between this coroutine and the handler, so the choice can still be read after the
    // sheet's content and its connections are gone.
    auto chosen = std::make_shared<std::optional<QString>>();
    // The choice is stored before the close, because closing is what lets the coroutine below go
    // on and read it.
    QObject::connect(content, &GuidanceSheetContent::ask, content, [content, chosen](const QString& q) {
        *chosen = q;
        BottomSheet::close(content);
    });
    QObject::connect(content, &GuidanceSheetContent::closeRequested, content, [content] { BottomSheet::close(content); });
    co_await BottomSheet::open(context, content, SheetHeights{0.85, 0.85, 0.85});
    // The order matters: state is a plain reference and may be used only once alive has shown that
    // the object still exists.
    if (!chosen->has_value() || !alive || state.isClosed()) co_return;
    // askPatient() takes no text, so the question has to be in the state before the call.
    state.setQuestion(**chosen, true);
    co_await state.askPatient();
}

// Every way out after the dialog is shown passes the done() call first, so neither a failed
// request nor a closed page leaves the user behind a dialog that cannot be dismissed. The context
// must not be null, as its window becomes the dialog's parent.
QCoro::Task<void> open(QWidget* context, StudentPracticeState& state) {
    QPointer<QWidget> ctx(context);
    QPointer<StudentPracticeState> alive(&state);
    const std::optional<QString> id = state.dailyCase() ? pr::guidanceIdText(*state.dailyCase()) : std::nullopt;
    if (!id) {
        Q_EMIT state.alert(QStringLiteral("Active Case Required"),
                           QStringLiteral("Please start or open an AI Patient case first to receive step-by-step clinical guidance."));
        co_return;
    }
    // The dialog belongs to the window, which may be destroyed during the request and take the
    // dialog along. The QPointer then turns null and done() is skipped. After a normal done(),
    // WA_DeleteOnClose frees it.
    QPointer<ConsultingDialog> progress = new ConsultingDialog(context->window());
    progress->setAttribute(Qt::WA_DeleteOnClose);
    DialogFit::apply(progress);
    // QDialog::open() returns at once, unlike exec(), so the coroutine gets on to the request
    // while the dialog blocks the window.
    progress->open();
    Outcome<Json> reply = co_await attempt(state.repository().guidance(*id));
    if (progress) progress->done(QDialog::Accepted);
    // The page may have gone during the wait. Then the reply is dropped without a message, since
    // there is no place left to show it.
    if (!alive || !ctx || state.isClosed()) co_return;
    // The error is tested first because reply.value is dereferenced below without a further check.
    if (reply.error) {
        state.snack(QStringLiteral("Unable to load AI guidance: ") + errorText(reply.error), true);
        co_return;
    }
    co_await showSheet(ctx, state, pr::readGuidance(*reply.value));
}

}  // namespace PracticeGuidance
