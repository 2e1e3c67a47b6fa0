/*
 * Two widgets for a student's self-study: a timed mock examination with a marked review, and three
 * small daily games. Both hold their progress in plain fields, and any change to it goes through
 * rebuild(), which throws the current page away and builds a new one from those fields. Helpers in
 * the unnamed namespaces make the labels, cards and buttons, and carry keyboard focus from the old
 * page to the new. In the exam, control runs from the catalogue through startExam, choose and goTo
 * to submitExam, which shows the review and then sends the given answers to the repository. The
 * games ask AcademicGameRepo for their content anew at each step.
 */
#include "features/student/student_academic_hub.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/json/json_util.h"
#include "core/platform/platform_services.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/student/data/academic_game_repo.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These are built from six-digit RGB numbers, and QColor ignores the alpha part of such a number,
// so they are all opaque. css() relies on that when it writes them into style sheets.
const QColor kInk(0x0F172A);
const QColor kMuted(0x64748B);
const QColor kTeal(0x0D9488);
const QColor kIndigo(0x4F46E5);
const QColor kAmber(0xF59E0B);
const QColor kDarkAmber(0xB45309);
const QColor kGreen(0x16A34A);
const QColor kDarkGreen(0x166534);
const QColor kRed(0xDC2626);
const QColor kDarkRed(0x991B1B);
const QColor kLightBlue(0x93C5FD);
const QColor kOrange(0xEA580C);

// Gives the #RRGGBB form for a style sheet. Alpha is dropped, so a translucent colour has to be
// written out as rgba(...), as showClock does.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Builds a word-wrapped label. A pointSize of 0 keeps the label's own font size, so callers can
// change weight or colour alone. Without a parent, the label belongs to nobody until a layout
// takes it in.
QLabel* text(const QString& value, qreal pointSize = 0, int weight = 400, const QColor& color = kInk, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    // The format is fixed before any text arrives, so question or riddle text that holds something
    // like <b> shows those characters instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setWordWrap(true);
    QFont font = label->font();
    if (pointSize > 0) font.setPointSizeF(pointSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    return label;
}

// A pill-shaped label that does not wrap. The Maximum width policy stops a row from stretching it
// beyond its own text, so the background stays tight around the words.
QLabel* chip(const QString& value, const QColor& fg, const QColor& bg) {
    auto* label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px; font-size: 8.5pt;"
                                        " font-weight: 600;")
                             .arg(css(fg), css(bg)));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel* icon(const char* name, const QColor& color, int size) {
    auto* label = new QLabel;
    MaterialIcons::setOn(label, QString::fromLatin1(name), color, size);
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// The style is tied to the object name, so borders and backgrounds stay on this frame and do not
// spread to the labels inside it. Renaming the frame afterwards would cut it off from its own
// style; give the final name here.
QFrame* card(const QString& objectName, const QString& style) {
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(objectName, style));
    return frame;
}

// The hover shade is derived from the base colour: darker(115) divides its brightness by 1.15, to
// roughly 87 percent. Pass iconName only for a glyph in white at 18 pixels; without it the button
// is text alone.
QPushButton* filledButton(const QString& label, const QColor& color, const char* iconName = nullptr,
                          bool iconAfter = false) {
    auto* button = new QPushButton(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    if (iconName) {
        button->setIcon(MaterialIcons::icon(QString::fromLatin1(iconName), Qt::white, 18));
        // A button has no setting for an icon behind its text, so the layout direction is reversed
        // to put it there, as "Next Card" needs for its forward arrow.
        if (iconAfter) button->setLayoutDirection(Qt::RightToLeft);
    }
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 8px 16px; font-weight: 600; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(css(color), css(color.darker(115))));
    return button;
}

QPushButton* outlinedButton(const QString& label, const char* iconName = nullptr) {
    auto* button = new QPushButton(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    if (iconName) button->setIcon(MaterialIcons::icon(QString::fromLatin1(iconName), kInk, 18));
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid #CBD5E1;"
                                         " border-radius: 8px; padding: 8px 16px; font-weight: 600; }"
                                         "QPushButton:hover { background: #F1F5F9; }")
                              .arg(css(kInk)));
    return button;
}

// Wraps a page so that it scrolls, and takes ownership of content. As the widget is resizable,
// content follows the width of the view and its wrapped labels reflow.
QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // A scroll area accepts Tab focus by default. Left so, it would be an extra Tab stop, and
    // focusTarget could pick it over a real control on a page with nothing marked "focusFirst".
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Appended rather than set, so that a style the content already carries is kept.
    content->setStyleSheet(content->styleSheet() + QStringLiteral("background: transparent;"));
    return area;
}

// Turns a zero-based option index into its letter: 0 gives A and 3 gives D. It checks no range, so
// callers pass an index from a short option list.
QString letter(int option) {
    return QString(QChar(u'A' + option));
}

// The student's stream as the hub compares it: the signed-in user's doctor_stream, lower-cased.
QString studentStream(ServiceRegistry& services) {
    return json::str(services.get<AuthProvider>().user(), "doctor_stream").trimmed().toLower();
}

// Puts the focus on `target` after a rebuild when the view had it before, so the keyboard user
// keeps their place instead of the focus falling to the window.
void keepFocus(QWidget* view, bool hadFocus, QWidget* target) {
    // Does nothing when the view had no focus beforehand, so a redraw caused by the timer cannot
    // pull the focus away from another part of the window.
    if (!hadFocus || !target) return;
    // The call is put off to the next turn of the event loop, when the new page has been laid out.
    // A second rebuild may have removed the target by then, which the guarded pointer notices, and
    // having view as the context drops the call if the view itself is gone.
    QPointer<QWidget> guard = target;
    QTimer::singleShot(0, view, [guard] {
        if (guard && guard->isVisible()) guard->setFocus(Qt::OtherFocusReason);
    });
}

// The widget a redraw hands the focus to: the one marked "focusFirst", else the first Tab stop.
QWidget* focusTarget(QWidget* page) {
    // Two passes, so a marked widget wins even when an ordinary Tab stop comes before it on the
    // page. With neither present the result is null, which keepFocus accepts.
    const auto children = page->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->property("focusFirst").toBool()) return child;
    }
    for (QWidget* child : children) {
        if (child->focusPolicy() & Qt::TabFocus) return child;
    }
    return nullptr;
}

// A redraw replaces the page; the old one may be in the middle of delivering the click that
// caused it, so it is taken out of the view now and deleted once that click has returned.
void retire(QWidget* page) {
    // The first rebuild has no earlier page to remove, hence the null check. Clearing the parent
    // also takes the page out of its layout, so the new page does not end up beside the old one.
    if (!page) return;
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
}

// Ask this before retire(): hiding the old page moves the focus elsewhere, and the answer would
// then be false for a user who was working inside the view.
bool focusInside(const QWidget* view) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == view || view->isAncestorOf(focus));
}

// A tappable option row: a letter badge or icon and the option's text, drawn in one of the
// answer states.
enum class RowState { plain, chosen, right, wrong };

// Builds the row as a push button with its own layout inside, which lets long option text wrap and
// leaves room for a trailing mark. With showBadge false the letter is missing from the accessible
// name as well as from the row.
QPushButton* optionRow(const QString& badge, const QString& label, RowState state, bool showBadge = true) {
    auto* row = new QPushButton;
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(showBadge ? QStringLiteral("%1. %2").arg(badge, label) : label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    QColor border(0xCBD5E1), fill(Qt::white), fg(kInk), badgeBg(0xE2E8F0), badgeFg(kInk);
    int borderWidth = 1;
    int weight = 400;
    const char* trailing = nullptr;
    // A chosen row differs from a plain one in colour, weight and border width. The right and
    // wrong states also add an icon, so the outcome does not depend on telling green from red.
    switch (state) {
    case RowState::plain: break;
    case RowState::chosen:
        border = kIndigo; fill = QColor(0xEEF2FF); fg = kIndigo; badgeBg = kIndigo; badgeFg = Qt::white;
        borderWidth = 2; weight = 600;
        break;
    case RowState::right:
        border = kGreen; fill = QColor(0xF0FDF4); fg = kDarkGreen; badgeBg = kGreen; badgeFg = Qt::white;
        borderWidth = 2; weight = 700; trailing = "check_circle";
        break;
    case RowState::wrong:
        border = kRed; fill = QColor(0xFEF2F2); fg = kDarkRed; badgeBg = kRed; badgeFg = Qt::white;
        borderWidth = 2; trailing = "cancel";
        break;
    }
    if (showBadge) {
        auto* b = new QLabel(badge);
        b->setAlignment(Qt::AlignCenter);
        b->setFixedSize(28, 28);
        b->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-weight: 700;")
                             .arg(css(badgeBg), css(badgeFg)));
        layout->addWidget(b);
    }
    auto* t = text(label, 0, weight, fg);
    // The label covers most of the row. Being transparent to the mouse, it lets a press on the
    // words reach the button, which also keeps its pointing-hand cursor there.
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(t, 1);
    if (trailing) layout->addWidget(icon(trailing, state == RowState::right ? kGreen : kRed, 20));
    row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 10px;"
                                      " text-align: left; min-height: 40px; }")
                           .arg(css(fill))
                           .arg(borderWidth)
                           .arg(css(border)));
    // Keeps the state readable from outside as a number, from 0 for plain to 3 for wrong. The look
    // does not depend on it, since the colours were already written into the style sheet.
    row->setProperty("rowState", static_cast<int>(state));
    return row;
}

// The keynote card: a button (a click or Space flips it) that paints its own rounded face under
// the labels it holds.
class CardFace : public QAbstractButton {
public:
    // Strong focus lets the card be reached by Tab as well as by a click, and a focused button
    // answers Space by itself. The minimum height keeps a card with little text from collapsing.
    CardFace(const QColor& fill, const QColor& border) : fill_(fill), border_(border) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(220);
    }
    // QAbstractButton knows nothing of the labels laid out on it, so the size is taken from the
    // layout, with a floor of 220 in height. Without a layout only that floor remains.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint().expandedTo(QSize(0, 220)) : QSize(0, 220); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The outline is two pixels wide and is drawn centred on the rectangle's edge, so half of
        // it falls outside. Moving each side in by one pixel keeps the whole line within the
        // widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border_, 2));
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
    }

private:
    QColor fill_;
    QColor border_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mock examinations

PgEntranceMockHubView::PgEntranceMockHubView(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services) {
    setObjectName(QStringLiteral("pgEntranceMockHub"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // A precise timer keeps the one-second updates even. The time left does not rest on it,
    // because tick() measures against the deadline.
    countdown_.setTimerType(Qt::PreciseTimer);
    connect(&countdown_, &QTimer::timeout, this, &PgEntranceMockHubView::tick);

    // Keys of the running exam: A to D choose, the arrows move between questions. Shortcuts, so
    // a focused button does not take the arrows for moving its focus.
    for (int option = 0; option < 4; ++option) {
        // The shortcuts live as long as the view, not as long as a page, so they also fire in the
        // catalogue and in the review; choose() and goTo() refuse them there.
        auto* key = new QShortcut(QKeySequence(Qt::Key_A + option), this);
        // These keys work only while the focus is on the view or something inside it. That is one
        // reason why rebuild() must hand the focus on: if it fell outside, the exam keys would go
        // dead after the first answer.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, [this, option] { choose(option); });
    }
    auto* previous = new QShortcut(QKeySequence(Qt::Key_Left), this);
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this, [this] { goTo(current_ - 1); });
    auto* next = new QShortcut(QKeySequence(Qt::Key_Right), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { goTo(current_ + 1); });
    // Escape and Alt+Left take the same path as the back button, so a running exam asks for
    // confirmation and a finished one closes at once. The bare Left arrow above is a separate
    // shortcut that goes to the previous question.
    for (const QKeySequence& sequence : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* leave = new QShortcut(sequence, this);
        leave->setContext(Qt::WidgetWithChildrenShortcut);
        connect(leave, &QShortcut::activated, this, [this] {
            if (paper_) back();
        });
    }
    // Comes last because it needs layout_ in place. With no paper chosen yet, it shows the
    // catalogue.
    rebuild();
}

PgEntranceMockHubView::~PgEntranceMockHubView() {
    countdown_.stop();
}

// Formats minutes and seconds, each padded to two digits: 125 seconds give 02:05, and 3725 give
// 62:05, as there is no hours part. Negative input shows as 00:00.
QString PgEntranceMockHubView::clockText(int seconds) {
    const int s = qMax(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString PgEntranceMockHubView::stream() const {
    return studentStream(services_);
}

// Begins a fresh attempt and clears whatever the last one left in answers_ and marked_. Only the
// address of the paper is kept, so the paper must live until exitExam() or the next start.
void PgEntranceMockHubView::startExam(const MockExamPaper& paper) {
    paper_ = &paper;
    current_ = 0;
    answers_.clear();
    marked_.clear();
    submitted_ = false;
    secondsLeft_ = paper.durationMinutes * 60;
    // The end is stored as a moment in time instead of counting ticks down. A 60-minute paper ends
    // 3600 seconds from now even if the timer fires late or misses turns while the application is
    // busy.
    deadline_ = services_.get<Clock>().nowUtc().addSecs(secondsLeft_);
    countdown_.stop();
    // The interval passes through TimerIntervals, so how often tick() runs can change without
    // changing the length of the exam, which comes from Clock.
    countdown_.start(services_.get<TimerIntervals>().scaledMs(1000));
    rebuild();
}

void PgEntranceMockHubView::tick() {
    // A timeout can find no exam running any more, in which case the timer switches itself off and
    // no second submission can follow.
    if (!paper_ || submitted_) {
        countdown_.stop();
        return;
    }
    const qint64 msLeft = services_.get<Clock>().nowUtc().msecsTo(deadline_);
    // Whole seconds rounded up: a paper shows its full time at the start and 00:01 in its last
    // second, never 00:00.
    const int left = msLeft <= 0 ? 0 : static_cast<int>((msLeft + 999) / 1000);
    // At zero the exam submits itself and the shown clock is left alone, since the review has
    // none. Otherwise the rounding gives 60 for 59,001 milliseconds and 1 for the last single
    // millisecond.
    if (left <= 0) {
        countdown_.stop();
        submitExam(true);
        return;
    }
    secondsLeft_ = left;
    showClock();
}

void PgEntranceMockHubView::showClock() {
    // clock_ is set only while the question page of a running exam is on screen. In the catalogue
    // and the review it is null and there is nothing to update.
    if (!clock_) return;
    clock_->setText(clockText(secondsLeft_));
    clock_->setAccessibleName(QStringLiteral("Time left %1").arg(clockText(secondsLeft_)));
    // The warning look starts below three minutes: 180 seconds still shows the normal frame, 179
    // the red one. The "late" property repeats the state for readers outside; the colours come
    // from the style sheet set below.
    const bool late = secondsLeft_ < 180;
    // The parent here is the examClock frame, so the label must already be in that frame's layout
    // when this runs. buildExam() keeps to that order.
    clock_->parentWidget()->setProperty("late", late);
    clock_->parentWidget()->setStyleSheet(
        late ? QStringLiteral("QFrame#examClock { background: rgba(220,38,38,0.25); border: 1px solid #EF4444;"
                              " border-radius: 8px; }")
             : QStringLiteral("QFrame#examClock { background: rgba(255,255,255,0.06); border: 1px solid"
                              " rgba(255,255,255,0.25); border-radius: 8px; }"));
}

void PgEntranceMockHubView::submitExam(bool automatic) {
    countdown_.stop();
    // Set before rebuild(), because buildExam() chooses between questions and review by this flag.
    // From here on choose() and goTo() do nothing, so the answers are final.
    submitted_ = true;
    rebuild();
    if (automatic) {
        MessageOptions options;
        // The message appears only when the time ran out; a student who pressed Submit needs no
        // explanation for the change of page.
        options.background = kOrange;
        options.durationMs = 4000;
        MessageBar::show(this, QStringLiteral("Time up! Exam auto-submitted."), options);
    }
    if (!paper_) return;
    // The record holds one object for each answered question, in paper order. With the wrong
    // option 1 chosen where 3 is right, is_correct is false, user_answer is the text of options[1]
    // and correct_answer that of options[3].
    Json answers = Json::array();
    for (int i = 0; i < static_cast<int>(paper_->questions.size()); ++i) {
        const auto found = answers_.find(i);
        // Skipped questions are left out of the record altogether, not sent as wrong. The review
        // still lists them as skipped.
        if (found == answers_.end()) continue;
        const ExamQuestion& question = paper_->questions[static_cast<size_t>(i)];
        const int chosen = found->second;
        Json answer = Json::object();
        answer["question_id"] = question.id.toStdString();
        answer["question"] = question.question.toStdString();
        answer["subject"] = question.subject.toStdString();
        answer["is_correct"] = chosen == question.correctOption;
        // The text of the option is sent, not its index, so the record can be read without the
        // paper. value() gives an empty string for an index outside the list instead of failing.
        answer["user_answer"] = question.options.value(chosen).toStdString();
        answer["correct_answer"] = question.options.value(question.correctOption).toStdString();
        answer["explanation"] = question.explanation.toStdString();
        answers.push_back(std::move(answer));
    }
    // Handing in a blank paper sends nothing.
    if (answers.empty()) return;
    // The review is already on screen and does not depend on the record: a failure is dropped.
    fireAndForget(repository_.recordAnswers(std::move(answers)), [](std::exception_ptr) {});
}

// Leaves the attempt from either state, running or reviewed. Clearing paper_ is what brings the
// catalogue back; the old answers stay in memory unread until startExam() clears them.
void PgEntranceMockHubView::exitExam() {
    countdown_.stop();
    paper_ = nullptr;
    submitted_ = false;
    rebuild();
}

void PgEntranceMockHubView::back() {
    // Three cases follow: nothing open means nothing to do, a review closes at once because the
    // attempt is over, and a running exam asks first.
    if (!paper_) return;
    if (submitted_) {
        exitExam();
        return;
    }
    // Back can be asked for by button and by two shortcuts. The flag keeps a repeated request from
    // stacking a second dialog on the first.
    if (exitAsked_) return;
    exitAsked_ = true;
    // The countdown keeps running while the question is open.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("exitMockDialog"));
    dialog->setWindowTitle(QStringLiteral("Exit Mock Test?"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(text(QStringLiteral("Exit Mock Test?"), 13, 700));
    column->addWidget(text(QStringLiteral("Your answers will not be saved if you leave now."), 0, 400, kMuted));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = outlinedButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("exitMockCancel"));
    // Return keeps the attempt: leaving it is never the default.
    cancel->setDefault(true);
    auto* exit = filledButton(QStringLiteral("Exit"), kRed);
    exit->setObjectName(QStringLiteral("exitMockConfirm"));
    // In a dialog, a button with autoDefault becomes the one Return presses once it has focus.
    // Turning that off here keeps Cancel as the default button.
    exit->setAutoDefault(false);
    row->addWidget(cancel);
    row->addWidget(exit);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(exit, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<PgEntranceMockHubView> self = this;
    // Listening to finished covers every way out, including Escape and the window's close button,
    // which count as rejection. So exitAsked_ is always released, and only the Exit button ends
    // the attempt.
    connect(dialog, &QDialog::finished, this, [self](int result) {
        if (!self) return;
        self->exitAsked_ = false;
        if (result == QDialog::Accepted) self->exitExam();
    });
    DialogFit::apply(dialog);
    // open() returns at once instead of waiting for an answer as exec() would, which is why the
    // result is handled in the connection above.
    dialog->open();
    cancel->setFocus();
}

// Records an answer by question index. Choosing again replaces the earlier answer, and choosing
// the same option twice leaves it selected, so an answered question cannot go back to unanswered.
void PgEntranceMockHubView::choose(int option) {
    if (!paper_ || submitted_ || option < 0 || option > 3) return;
    answers_[current_] = option;
    rebuild();
}

// Moves to a question by zero-based index. Targets outside the paper are ignored, so the arrow key
// stops at the first and last question and current_ stays a valid index for buildQuestionBody().
void PgEntranceMockHubView::goTo(int question) {
    if (!paper_ || submitted_) return;
    if (question < 0 || question >= static_cast<int>(paper_->questions.size())) return;
    current_ = question;
    rebuild();
}

void PgEntranceMockHubView::rebuild() {
    // The order matters: note the focus while the old page still holds it, retire that page, build
    // the new one, then pass the focus on.
    const bool hadFocus = focusInside(this);
    retire(page_);
    // The label belongs to the page just retired and will soon be deleted. Without this reset, the
    // next tick() would write to a dead widget whenever the new page has no clock.
    clock_ = nullptr;
    page_ = paper_ ? buildExam() : buildCatalog();
    layout_->addWidget(page_);
    keepFocus(this, hadFocus, focusTarget(page_));
}

QWidget* PgEntranceMockHubView::buildCatalog() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);

    // The stream picks both the header texts and the papers. An empty or unknown stream falls to
    // the last header below, and its chip is left out only when the stream is empty.
    const QString s = stream();
    QString title, exams, description;
    if (s == QLatin1String("ayurveda")) {
        title = QStringLiteral("Ayurvedic PG Entrance Academy");
        exams = QStringLiteral("AIAPGET (Ayurveda) • UPSC AMO • State PSC • NIA Jaipur Prep");
        description = QStringLiteral("Master the Charaka and Sushruta Samhitas, Dravyaguna Vijnana and Rasashastra with "
                                     "high-yield clinical MCQs and timed exams.");
    } else if (s == QLatin1String("allopathy")) {
        title = QStringLiteral("Medical PG Entrance Academy (MBBS)");
        exams = QStringLiteral("NEET-PG • INI-CET • UPSC CMS • FMGE • NExT Clinical Prep");
        description = QStringLiteral("Sharpen your diagnostic accuracy with authentic clinical vignettes across Medicine, "
                                     "Surgery, OBG, Pediatrics, and Pharmacology.");
    } else {
        title = QStringLiteral("Homoeopathic PG Entrance Academy");
        exams = QStringLiteral("AIAPGET • UPSC MO • State PSC • NIH • CCRH Test Prep");
        description = QStringLiteral("Sharpen your clinical reasoning with question papers curated from previous years' "
                                     "examinations, the aphorisms of Hahnemann's Organon, Kent's repertory rubrics and "
                                     "high-yield materia medica keynotes.");
    }
    auto* header = card(QStringLiteral("mockHeader"), QStringLiteral("background: %1; border-radius: 16px;").arg(css(kInk)));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 16, 18, 16);
    headerRow->setSpacing(14);
    headerRow->addWidget(icon("school", kAmber, 36), 0, Qt::AlignTop);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(4);
    auto* titleLabel = text(title, 15, 700, Qt::white);
    titleLabel->setObjectName(QStringLiteral("mockHeaderTitle"));
    headerText->addWidget(titleLabel);
    headerText->addWidget(text(exams, 9, 600, kAmber));
    headerText->addWidget(text(description, 9.5, 400, QColor(0xCBD5E1)));
    headerRow->addLayout(headerText, 1);
    column->addWidget(header);

    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(text(QStringLiteral("Select Mock Test Paper"), 12, 700));
    selectRow->addStretch(1);
    if (!s.isEmpty()) {
        auto* streamChip = chip(s.toUpper(), kTeal, QColor(0xCCFBF1));
        streamChip->setObjectName(QStringLiteral("mockStreamChip"));
        selectRow->addWidget(streamChip);
    }
    column->addLayout(selectRow);

    bool first = true;
    for (const MockExamPaper* paper : StudentQuestionBank::catalogueFor(s)) {
        QWidget* paperCard = buildPaperCard(*paper);
        if (first) {
            // The first paper's start button gets the focus when the catalogue replaces an exam,
            // so a keyboard user can begin at once. It is looked up by the name buildPaperCard()
            // gives it.
            if (auto* start = paperCard->findChild<QPushButton*>(QStringLiteral("startTest"))) {
                start->setProperty("focusFirst", true);
            }
            first = false;
        }
        column->addWidget(paperCard);
    }
    column->addStretch(1);
    return scrolling(content);
}

// Builds one catalogue entry. The reference must point at a lasting paper object, not a temporary,
// because the start button remembers its address.
QWidget* PgEntranceMockHubView::buildPaperCard(const MockExamPaper& paper) {
    auto* frame = card(QStringLiteral("paperCard"),
                       QStringLiteral("background: white; border: 1px solid #E2E8F0; border-radius: 14px;"));
    frame->setAccessibleName(paper.title);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(chip(paper.examLabel, kIndigo, QColor(0xE0E7FF)));
    top->addStretch(1);
    top->addWidget(icon("timer", kMuted, 16));
    top->addWidget(text(QStringLiteral("%1 mins").arg(paper.durationMinutes), 9, 600, kMuted));
    column->addLayout(top);
    column->addWidget(text(paper.title, 12, 700));
    column->addWidget(text(paper.description, 9.5, 400, kMuted));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(text(QStringLiteral("%1 High-Yield Questions").arg(paper.questions.size()), 9, 600, kTeal));
    bottom->addStretch(1);
    auto* start = filledButton(QStringLiteral("Start Test"), kTeal, "play_arrow");
    start->setObjectName(QStringLiteral("startTest"));
    start->setAccessibleName(QStringLiteral("Start Test: %1").arg(paper.title));
    // The click handler holds this pointer and passes the same object to startExam(), which stores
    // its address again in paper_. A copy made here would be gone by the time of the click.
    const MockExamPaper* chosen = &paper;
    connect(start, &QPushButton::clicked, this, [this, chosen] { startExam(*chosen); });
    bottom->addWidget(start);
    column->addLayout(bottom);
    return frame;
}

// Frames both stages of an attempt: the top bar stays the same, and submitted_ decides whether a
// clock is shown and whether questions or the review fill the rest. Needs paper_ to be set.
QWidget* PgEntranceMockHubView::buildExam() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = card(QStringLiteral("examBar"), QStringLiteral("background: %1;").arg(css(kInk)));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 12, 8);
    auto* backButton = new QToolButton;
    backButton->setObjectName(QStringLiteral("examBack"));
    backButton->setAccessibleName(QStringLiteral("Back"));
    backButton->setToolTip(QStringLiteral("Back"));
    backButton->setIcon(MaterialIcons::icon(u"arrow_back", Qt::white, 22));
    backButton->setIconSize(QSize(22, 22));
    backButton->setAutoRaise(true);
    backButton->setCursor(Qt::PointingHandCursor);
    connect(backButton, &QToolButton::clicked, this, &PgEntranceMockHubView::back);
    barRow->addWidget(backButton);
    auto* title = text(paper_->title, 11.5, 700, Qt::white);
    title->setObjectName(QStringLiteral("examTitle"));
    barRow->addWidget(title, 1);
    if (!submitted_) {
        auto* clockFrame = new QFrame;
        clockFrame->setObjectName(QStringLiteral("examClock"));
        auto* clockRow = new QHBoxLayout(clockFrame);
        clockRow->setContentsMargins(8, 4, 10, 4);
        clockRow->setSpacing(4);
        clockRow->addWidget(icon("timer", Qt::white, 16));
        clock_ = text(QString(), 10.5, 700, Qt::white);
        clock_->setObjectName(QStringLiteral("examClockText"));
        // The clock must stay on one line however narrow the bar gets, while the title beside it
        // may wrap.
        clock_->setWordWrap(false);
        clockRow->addWidget(clock_);
        barRow->addWidget(clockFrame);
        // Called only after the label sits in its frame, because showClock() styles the label's
        // parent. It also fills in the time at once instead of leaving the clock blank until the
        // next tick.
        showClock();
    }
    column->addWidget(bar);
    column->addWidget(submitted_ ? buildReview() : buildQuestionBody(), 1);
    return page;
}

// Draws the question at current_ with the answer and mark stored for it. Both are looked up by
// question index, so they are still there when the student moves away and returns. The paper must
// hold at least one question.
QWidget* PgEntranceMockHubView::buildQuestionBody() {
    const int n = static_cast<int>(paper_->questions.size());
    const ExamQuestion& question = paper_->questions[static_cast<size_t>(current_)];
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = card(QStringLiteral("questionStrip"), QStringLiteral("background: #F1F5F9;"));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 8, 12, 8);
    auto* counter = text(QStringLiteral("Question %1 of %2").arg(current_ + 1).arg(n), 9.5, 600, kMuted);
    counter->setObjectName(QStringLiteral("questionCounter"));
    counter->setWordWrap(false);
    stripRow->addWidget(counter);
    stripRow->addWidget(chip(question.subject, QColor(0x1D4ED8), QColor(0xDBEAFE)));
    stripRow->addStretch(1);
    const bool isMarked = marked_.count(current_) > 0;
    auto* mark = new QPushButton(isMarked ? QStringLiteral("Marked") : QStringLiteral("Review Later"));
    mark->setObjectName(QStringLiteral("reviewLater"));
    mark->setAccessibleName(isMarked ? QStringLiteral("Marked for review") : QStringLiteral("Review Later"));
    mark->setIcon(MaterialIcons::icon(isMarked ? u"bookmark" : u"bookmark_border", isMarked ? kDarkAmber : kMuted, 18));
    mark->setFlat(true);
    mark->setCursor(Qt::PointingHandCursor);
    mark->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-weight: %2;"
                                       " padding: 4px 8px; }")
                            .arg(css(isMarked ? kDarkAmber : kMuted))
                            .arg(isMarked ? 700 : 500));
    connect(mark, &QPushButton::clicked, this, [this] {
        // A toggle in one line: erase() returns how many entries it removed, so 0 means the
        // question was not marked and it is added instead. The mark is a reminder only and goes
        // into neither the score nor the record.
        if (!marked_.erase(current_)) marked_.insert(current_);
        rebuild();
    });
    stripRow->addWidget(mark);
    column->addWidget(strip);

    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 16, 20, 16);
    inner->setSpacing(10);
    auto* stem = text(question.question, 12, 600);
    stem->setObjectName(QStringLiteral("questionText"));
    inner->addWidget(stem);
    // No entry means the question is still open, and every row is then drawn plain.
    const auto chosen = answers_.find(current_);
    QPushButton* firstRow = nullptr;
    for (int option = 0; option < question.options.size(); ++option) {
        const bool isChosen = chosen != answers_.end() && chosen->second == option;
        auto* row = optionRow(letter(option), question.options[option], isChosen ? RowState::chosen : RowState::plain);
        row->setObjectName(QStringLiteral("option%1").arg(letter(option)));
        if (isChosen) row->setAccessibleDescription(QStringLiteral("chosen"));
        connect(row, &QPushButton::clicked, this, [this, option] { choose(option); });
        inner->addWidget(row);
        // Starts with the first option and moves to the chosen one when there is one. With C
        // chosen, the focus lands on C after the redraw, so answering by keyboard does not send
        // the user back to A.
        if (!firstRow || isChosen) firstRow = row;
    }
    if (firstRow) firstRow->setProperty("focusFirst", true);
    inner->addStretch(1);
    column->addWidget(scrolling(content), 1);

    auto* bottom = card(QStringLiteral("questionBottom"), QStringLiteral("background: white; border-top: 1px solid #E2E8F0;"));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 10, 16, 10);
    if (current_ > 0) {
        auto* previous = outlinedButton(QStringLiteral("Previous"));
        previous->setObjectName(QStringLiteral("previousQuestion"));
        connect(previous, &QPushButton::clicked, this, [this] { goTo(current_ - 1); });
        bottomRow->addWidget(previous);
    } else {
        // Stands in for the Previous button on the first question.
        bottomRow->addSpacing(80);
    }
    bottomRow->addStretch(1);
    // Submit takes the place of Next on the last question only; the student may reach it with
    // questions unanswered. In a paper of one question it is there from the start.
    if (current_ < n - 1) {
        auto* next = filledButton(QStringLiteral("Next"), kInk);
        next->setObjectName(QStringLiteral("nextQuestion"));
        connect(next, &QPushButton::clicked, this, [this] { goTo(current_ + 1); });
        bottomRow->addWidget(next);
    } else {
        auto* submit = filledButton(QStringLiteral("Submit Exam"), kTeal);
        submit->setObjectName(QStringLiteral("submitExam"));
        connect(submit, &QPushButton::clicked, this, [this] { submitExam(false); });
        bottomRow->addWidget(submit);
    }
    column->addWidget(bottom);
    return body;
}

QWidget* PgEntranceMockHubView::buildReview() {
    const int n = static_cast<int>(paper_->questions.size());
    // Counts the right answers from answers_ alone, so a skipped question adds nothing.
    int correct = 0;
    for (const auto& [index, option] : answers_) {
        if (paper_->questions[static_cast<size_t>(index)].correctOption == option) ++correct;
    }
    const int attempted = static_cast<int>(answers_.size());
    // The share is taken over the whole paper, not over the attempted questions: 7 right out of 20
    // gives 35.0 even when only 10 were tried. A paper without questions gives 0.0 instead of a
    // division by zero.
    const QString percent = QString::number(n > 0 ? correct * 100.0 / n : 0.0, 'f', 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);

    auto* result = card(QStringLiteral("examResult"), QStringLiteral("background: %1; border-radius: 16px;").arg(css(kInk)));
    auto* resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(18, 16, 18, 16);
    auto* caption = text(QStringLiteral("EXAM PERFORMANCE RESULT"), 8.5, 700, QColor(0x94A3B8));
    caption->setWordWrap(false);
    caption->setAlignment(Qt::AlignHCenter);
    resultColumn->addWidget(caption);
    auto* big = text(percent + QStringLiteral("%"), 28, 800, kAmber);
    big->setObjectName(QStringLiteral("examPercent"));
    big->setAlignment(Qt::AlignHCenter);
    resultColumn->addWidget(big);
    auto* figures = new QHBoxLayout;
    // Puts one figure above its caption and gives each an equal share of the row, whatever the
    // length of its text.
    const auto stat = [&](const QString& caption, const QString& value, const QColor& color, const QString& name) {
        auto* box = new QVBoxLayout;
        auto* v = text(value, 16, 700, color);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignHCenter);
        box->addWidget(v);
        auto* c = text(caption, 8.5, 500, QColor(0x94A3B8));
        c->setAlignment(Qt::AlignHCenter);
        box->addWidget(c);
        figures->addLayout(box, 1);
    };
    stat(QStringLiteral("Score"), QStringLiteral("%1 / %2").arg(correct).arg(n), Qt::white, QStringLiteral("examScore"));
    stat(QStringLiteral("Accuracy"), percent + QStringLiteral("%"), QColor(0x2DD4BF), QStringLiteral("examAccuracy"));
    stat(QStringLiteral("Attempted"), QStringLiteral("%1 / %2").arg(attempted).arg(n), kLightBlue,
         QStringLiteral("examAttempted"));
    resultColumn->addLayout(figures);
    column->addWidget(result);

    column->addWidget(text(QStringLiteral("Detailed Solutions & Authentic References"), 12, 700));

    for (int i = 0; i < n; ++i) {
        const ExamQuestion& question = paper_->questions[static_cast<size_t>(i)];
        const auto found = answers_.find(i);
        const bool skipped = found == answers_.end();
        // The test for skipped comes first, because found may be dereferenced only when there is
        // an entry. The border, the property and the badge below all follow from this pair of
        // flags.
        const bool right = !skipped && found->second == question.correctOption;
        const QColor border = right ? kGreen : skipped ? QColor(0xCBD5E1) : QColor(0xFCA5A5);
        auto* reviewCard = card(QStringLiteral("reviewCard"),
                                QStringLiteral("background: white; border: 1.5px solid %1; border-radius: 12px;").arg(css(border)));
        reviewCard->setProperty("reviewState", right ? "correct" : skipped ? "skipped" : "incorrect");
        auto* cardColumn = new QVBoxLayout(reviewCard);
        cardColumn->setContentsMargins(14, 12, 14, 12);
        cardColumn->setSpacing(6);
        auto* top = new QHBoxLayout;
        auto* badge = right ? chip(QStringLiteral("✓ CORRECT (+4)"), kGreen, QColor(0xDCFCE7))
                    : skipped ? chip(QStringLiteral("SKIPPED (0)"), kMuted, QColor(0xF1F5F9))
                              : chip(QStringLiteral("✗ INCORRECT (-1)"), kRed, QColor(0xFEE2E2));
        badge->setObjectName(QStringLiteral("reviewBadge"));
        top->addWidget(badge);
        top->addStretch(1);
        auto* subject = text(question.subject, 8.5, 500, kMuted);
        subject->setWordWrap(false);
        top->addWidget(subject);
        cardColumn->addLayout(top);
        cardColumn->addWidget(text(QStringLiteral("Q%1. %2").arg(i + 1).arg(question.question), 10.5, 600));
        for (int option = 0; option < question.options.size(); ++option) {
            const bool isRight = option == question.correctOption;
            // With B right and D chosen, B is drawn green, D red, and A and C stay plain. For a
            // skipped question only the right option is coloured.
            const bool isWrongChoice = !skipped && found->second == option && !isRight;
            auto* line = new QFrame;
            auto* lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(10, 6, 10, 6);
            QColor fg = kInk;
            QString style = QStringLiteral("background: transparent; border: none;");
            const char* mark = nullptr;
            int weight = 400;
            if (isRight) {
                fg = kDarkGreen; weight = 700; mark = "check";
                style = QStringLiteral("background: #F0FDF4; border: 1px solid %1; border-radius: 8px;").arg(css(kGreen));
            } else if (isWrongChoice) {
                fg = kDarkRed; mark = "close";
                style = QStringLiteral("background: #FEF2F2; border: 1px solid %1; border-radius: 8px;").arg(css(kRed));
            }
            // This name has to match the selector in the next statement, which keeps the border
            // off the label and icon inside the line.
            line->setObjectName(QStringLiteral("reviewOption"));
            line->setStyleSheet(QStringLiteral("QFrame#reviewOption { %1 }").arg(style));
            line->setProperty("optionState", isRight ? "right" : isWrongChoice ? "wrong" : "plain");
            lineRow->addWidget(text(QStringLiteral("%1. %2").arg(letter(option), question.options[option]), 0, weight, fg), 1);
            if (mark) lineRow->addWidget(icon(mark, isRight ? kGreen : kRed, 18));
            cardColumn->addWidget(line);
        }
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
        cardColumn->addWidget(divider);
        auto* rationale = card(QStringLiteral("rationale"),
                               QStringLiteral("background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 8px;"));
        auto* rationaleColumn = new QVBoxLayout(rationale);
        rationaleColumn->setContentsMargins(10, 8, 10, 8);
        rationaleColumn->addWidget(text(QStringLiteral("Clinical & Textual Rationale:"), 9, 700));
        rationaleColumn->addWidget(text(question.explanation, 9.5, 400, QColor(0x334155)));
        auto* reference = text(QStringLiteral("Reference: ") + question.reference, 8.5, 500, kIndigo);
        // text() has no setting for italics, so its font is taken back, changed and set again,
        // which keeps the size and weight chosen above.
        QFont italic = reference->font();
        italic.setItalic(true);
        reference->setFont(italic);
        rationaleColumn->addWidget(reference);
        cardColumn->addWidget(rationale);
        column->addWidget(reviewCard);
    }
    column->addStretch(1);
    return scrolling(content);
}

// ---------------------------------------------------------------------------------------------
// Knowledge games

StudentKnowledgeGamesHubView::StudentKnowledgeGamesHubView(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("knowledgeGamesHub"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    // The layout has a fixed order: the mode switch at the top, the current game at index 1 and a
    // stretch at the end. rebuild() replaces the game alone, so the switch and its buttons live as
    // long as the view.
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(20, 16, 20, 24);
    body_->setSpacing(14);
    // The switch has to exist before rebuild() runs below, as that reads segments_.
    body_->addWidget(buildModeSwitch());
    body_->addStretch(1);
    outer->addWidget(scrolling(content));
    rebuild();
}

QDate StudentKnowledgeGamesHubView::today() const {
    // The day changes at local midnight, not at midnight UTC. At 19:00 UTC in a zone five and a
    // half hours ahead it is 00:30, and so already the next date.
    return services_.get<Clock>().nowUtc().toLocalTime().date();
}

QString StudentKnowledgeGamesHubView::stream() const {
    return studentStream(services_);
}

std::vector<int> StudentKnowledgeGamesHubView::riddleBatch() const {
    // Two levels of index meet here: the pool lists positions in riddles(), and the window lists
    // positions in that pool. With a pool of {4, 9} and a window of {1, 0}, the batch is {9, 4}.
    const std::vector<int> pool = AcademicGameRepo::riddlePool(stream());
    const std::vector<int> window = AcademicGameRepo::dailyWindow(static_cast<int>(pool.size()), 10, today());
    std::vector<int> batch;
    for (int at : window) batch.push_back(pool[static_cast<size_t>(at)]);
    return batch;
}

std::vector<int> StudentKnowledgeGamesHubView::huntBatch() const {
    // Unlike the riddles, the hunts are not chosen by stream, so these numbers point straight into
    // rubricHunts(). cardDeck() works the same way for the keynote cards.
    return AcademicGameRepo::dailyWindow(static_cast<int>(AcademicGameRepo::rubricHunts().size()), 10, today());
}

std::vector<int> StudentKnowledgeGamesHubView::cardDeck() const {
    return AcademicGameRepo::dailyWindow(static_cast<int>(AcademicGameRepo::keynoteCards().size()), 10, today());
}

QWidget* StudentKnowledgeGamesHubView::buildModeSwitch() {
    auto* box = card(QStringLiteral("gameModes"), QStringLiteral("background: #F1F5F9; border-radius: 12px;"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    const struct {
        const char* label;
        const char* icon;
    } modes[] = {{"Remedy Riddles", "psychology"}, {"Rubric Hunt", "search"}, {"Keynote Cards", "style"}};
    // The position in modes is also the mode number that selectMode() receives and the place in
    // segments_. A new mode must keep the three in step, along with the range check there and the
    // choice of game in rebuild().
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QPushButton(QString::fromUtf8(modes[i].label));
        segment->setObjectName(QStringLiteral("gameMode%1").arg(i));
        segment->setAccessibleName(QString::fromUtf8(modes[i].label));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        // The icon's name is kept on the button because rebuild() draws the icon again in another
        // colour each time the choice changes.
        segment->setProperty("iconName", QString::fromLatin1(modes[i].icon));
        connect(segment, &QPushButton::clicked, this, [this, i] { selectMode(i); });
        // Lets eventFilter() see the arrow keys before the button does.
        segment->installEventFilter(this);
        segments_ << segment;
        row->addWidget(segment, 1);
    }
    return box;
}

void StudentKnowledgeGamesHubView::selectMode(int mode) {
    if (mode < 0 || mode > 2) return;
    // Each game has its own progress fields and none is reset here, so a student can leave a game
    // halfway, try another and carry on later. Choosing the active mode again still redraws.
    mode_ = mode;
    rebuild();
}

void StudentKnowledgeGamesHubView::rebuild() {
    const bool hadFocus = focusInside(this);
    // Tells whether the focus was on the switch itself or inside the game, since the two are
    // restored differently below. It must be read before the game is retired.
    const bool segmentHadFocus = hadFocus && segments_.contains(qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
    for (int i = 0; i < segments_.size(); ++i) {
        QAbstractButton* segment = segments_[i];
        const bool on = i == mode_;
        // A click on a checkable button flips its state first, so clicking the active segment
        // would leave it unchecked. Setting each one from mode_ puts that right, and it does not
        // emit clicked again.
        segment->setChecked(on);
        // Only the chosen segment can be reached with Tab; the others take focus from a click.
        // Once the mode changes, the next Tab stop moves along with it.
        segment->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        segment->setIcon(MaterialIcons::icon(segment->property("iconName").toString(), on ? kInk : kMuted, 18));
        segment->setStyleSheet(on ? QStringLiteral("QPushButton { background: white; color: %1; font-weight: 700; border: none;"
                                                   " border-radius: 9px; padding: 8px 10px; }")
                                        .arg(css(kInk))
                                  : QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: 500;"
                                                   " border: none; border-radius: 9px; padding: 8px 10px; }")
                                        .arg(css(kMuted)));
    }
    retire(game_);
    game_ = mode_ == RemedyRiddles ? buildRiddleGame() : mode_ == RubricHunt ? buildRubricHuntGame() : buildFlashcards();
    // Index 1 puts the game between the switch and the stretch. Appending it would place it below
    // the stretch and push it to the bottom.
    body_->insertWidget(1, game_);
    if (segmentHadFocus) {
        // Keeps a user who is stepping through the modes with the arrows on the switch. Sending
        // the focus into the new game would break the second key press.
        keepFocus(this, true, segments_[mode_]);
    } else {
        keepFocus(this, hadFocus, focusTarget(game_));
    }
}

// The mode switch is one Tab stop (the chosen segment) whose arrows choose, as segmented switches
// are everywhere here.
bool StudentKnowledgeGamesHubView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && segments_.contains(qobject_cast<QAbstractButton*>(watched))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // One step without wrapping: Right on the last segment gives 3, which is out of range,
            // so the mode stays as it is.
            const int next = mode_ + (key == Qt::Key_Right ? 1 : -1);
            if (next >= 0 && next < segments_.size()) selectMode(next);
            // The key is used up even at the ends. Otherwise the button would handle the arrow
            // itself and move the focus to a neighbouring segment without choosing it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

QFrame* gameCard() {
    return card(QStringLiteral("gameCard"), QStringLiteral("background: white; border: 1px solid #E2E8F0; border-radius: 16px;"));
}

// Heading row shared by the riddles and the hunt. titleName gives the title label a different
// object name in each game, while the score chip has the same name in both.
QWidget* gameHeader(const char* iconName, const QString& title, int score, const QString& titleName) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(icon(iconName, kIndigo, 22), 0, Qt::AlignTop);
    auto* label = text(title, 11.5, 700);
    label->setObjectName(titleName);
    row->addWidget(label, 1);
    auto* scoreChip = chip(QStringLiteral("Score: %1").arg(score), kIndigo, QColor(0xE0E7FF));
    scoreChip->setObjectName(QStringLiteral("gameScore"));
    row->addWidget(scoreChip, 0, Qt::AlignTop);
    return header;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    return line;
}

}  // namespace

QWidget* StudentKnowledgeGamesHubView::buildCompletion(const QString& title, const QString& line, int score, int outOf,
                                                       const QString& note) {
    // The end screen of a scored game; score and outOf must be in the same points. The callers
    // pass ten points for each question of the batch.
    auto* frame = gameCard();
    frame->setProperty("completed", true);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(icon("military_tech", kAmber, 48), 0, Qt::AlignHCenter);
    auto* heading = text(title, 14, 800);
    heading->setObjectName(QStringLiteral("completionTitle"));
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* summary = text(line, 0, 400, kMuted);
    summary->setObjectName(QStringLiteral("completionLine"));
    summary->setAlignment(Qt::AlignHCenter);
    column->addWidget(summary);
    auto* figures = card(QStringLiteral("completionFigures"), QStringLiteral("background: #F8FAFC; border-radius: 12px;"));
    auto* figuresRow = new QHBoxLayout(figures);
    // Rounded to the nearest whole percent: 20 of 30 points is 66.67 and shows as 67. An empty
    // batch has outOf 0 and gives 0 instead of a division by zero.
    const int accuracy = outOf > 0 ? static_cast<int>(std::lround(score * 100.0 / outOf)) : 0;
    const auto figure = [&](const QString& caption, const QString& value, const QString& name) {
        auto* box = new QVBoxLayout;
        auto* c = text(caption, 8.5, 700, kMuted);
        c->setAlignment(Qt::AlignHCenter);
        box->addWidget(c);
        auto* v = text(value, 16, 800, kIndigo);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignHCenter);
        box->addWidget(v);
        figuresRow->addLayout(box, 1);
    };
    figure(QStringLiteral("SCORE"), QStringLiteral("%1 / %2").arg(score).arg(outOf), QStringLiteral("completionScore"));
    figure(QStringLiteral("ACCURACY"), QStringLiteral("%1%").arg(accuracy), QStringLiteral("completionAccuracy"));
    column->addWidget(figures);
    auto* noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    noteRow->addWidget(icon("schedule", kMuted, 16));
    auto* noteLabel = text(note, 8.5, 500, kMuted);
    noteLabel->setWordWrap(false);
    noteLabel->setObjectName(QStringLiteral("completionNote"));
    noteRow->addWidget(noteLabel);
    noteRow->addStretch(1);
    column->addLayout(noteRow);
    return frame;
}

QWidget* StudentKnowledgeGamesHubView::buildRiddleGame() {
    const std::vector<int> batch = riddleBatch();
    const int count = static_cast<int>(batch.size());
    // Testing for an empty batch here also protects the remainder by count in the lookup below.
    if (riddlesDone_ || count == 0) {
        // A batch shorter than ten (the two-riddle pools) speaks of its real size and scores out
        // of its own maximum.
        return buildCompletion(QStringLiteral("🎉 Daily Riddles Completed!"),
                               QStringLiteral("You completed all %1 clinical riddles for today.").arg(count), riddleScore_,
                               count * 10,
                               QStringLiteral("Next batch of %1 clinical riddles will unlock tomorrow at 12:00 AM.").arg(count));
    }
    // The batch holds positions in riddles(), hence the double lookup. The remainder keeps the
    // index valid if the batch has become shorter since the last step: index 5 in a batch of 2
    // reads entry 1.
    const RemedyRiddle& riddle = AcademicGameRepo::riddles()[static_cast<size_t>(batch[static_cast<size_t>(riddleIndex_ % count)])];
    // riddleChoice_ is -1 while the riddle is open and holds the chosen option afterwards. This
    // one value switches the page between asking and explaining.
    const bool answered = riddleChoice_ >= 0;
    auto* frame = gameCard();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(gameHeader("question_mark",
                                 QStringLiteral("Riddle %1 of %2: %3").arg(riddleIndex_ + 1).arg(count).arg(riddle.title),
                                 riddleScore_, QStringLiteral("riddleTitle")));
    column->addWidget(divider());
    auto* vignette = text(riddle.vignette, 10.5, 400, QColor(0x334155));
    vignette->setObjectName(QStringLiteral("riddleVignette"));
    column->addWidget(vignette);
    column->addWidget(text(QStringLiteral("Clues / Keynotes:"), 9.5, 700));
    for (const QString& clue : riddle.clues) column->addWidget(text(QStringLiteral("• ") + clue, 9.5, 400, QColor(0x334155)));
    // A riddle without a prompt of its own uses the common one.
    auto* prompt = text(riddle.prompt.isEmpty() ? AcademicGameRepo::defaultRiddlePrompt() : riddle.prompt, 10.5, 700);
    prompt->setObjectName(QStringLiteral("riddlePrompt"));
    column->addWidget(prompt);
    for (int option = 0; option < riddle.options.size(); ++option) {
        RowState state = RowState::plain;
        // The right option is tested first, so a right answer shows one green row. After a wrong
        // one, both the right option and the student's choice are marked.
        if (answered && option == riddle.correctIndex) state = RowState::right;
        else if (answered && option == riddleChoice_) state = RowState::wrong;
        auto* row = optionRow(letter(option), riddle.options[option], state, false);
        row->setObjectName(QStringLiteral("riddleOption%1").arg(option));
        if (state == RowState::right) row->setAccessibleDescription(QStringLiteral("right answer"));
        if (state == RowState::wrong) row->setAccessibleDescription(QStringLiteral("your answer, wrong"));
        if (answered) {
            // Once answered, the rows are there to be read: they leave the Tab order and get no
            // click handler, so the focus can go on to the Next button.
            row->setFocusPolicy(Qt::NoFocus);
            row->setCursor(Qt::ArrowCursor);
        } else {
            connect(row, &QPushButton::clicked, this, [this, option] { answerRiddle(option); });
            if (option == 0) row->setProperty("focusFirst", true);
        }
        column->addWidget(row);
    }
    if (answered) {
        auto* explanation = card(QStringLiteral("riddleExplanation"),
                                 QStringLiteral("background: #FFFBEB; border: 1px solid #FDE68A; border-radius: 10px;"));
        auto* explanationColumn = new QVBoxLayout(explanation);
        explanationColumn->setContentsMargins(12, 10, 12, 10);
        auto* why = text(QStringLiteral("💡 ") + riddle.explanation, 9.5, 400, QColor(0x78350F));
        why->setObjectName(QStringLiteral("riddleExplanationText"));
        explanationColumn->addWidget(why);
        column->addWidget(explanation);
        // On the last riddle the button is named for finishing; nextRiddle() makes the same
        // comparison when it decides whether to advance or end.
        const bool last = riddleIndex_ >= count - 1;
        auto* next = filledButton(last ? QStringLiteral("Finish Today's Riddles") : QStringLiteral("Next Riddle"), kIndigo);
        next->setObjectName(QStringLiteral("riddleNext"));
        next->setProperty("focusFirst", true);
        connect(next, &QPushButton::clicked, this, &StudentKnowledgeGamesHubView::nextRiddle);
        column->addWidget(next, 0, Qt::AlignRight);
    }
    return frame;
}

void StudentKnowledgeGamesHubView::answerRiddle(int option) {
    // The first answer counts: any later one is refused until nextRiddle() sets the choice back to
    // -1. This keeps points from being collected twice for the same riddle.
    if (riddlesDone_ || riddleChoice_ >= 0 || option < 0 || option > 3) return;
    const std::vector<int> batch = riddleBatch();
    if (batch.empty()) return;
    // Has to find the riddle exactly as buildRiddleGame() does, or the answer would be judged
    // against another riddle than the one on screen. Change the two together.
    const RemedyRiddle& riddle = AcademicGameRepo::riddles()[static_cast<size_t>(batch[static_cast<size_t>(riddleIndex_) % batch.size()])];
    riddleChoice_ = option;
    if (option == riddle.correctIndex) riddleScore_ += 10;
    rebuild();
}

void StudentKnowledgeGamesHubView::nextRiddle() {
    // A riddle cannot be passed over: without an answer there is no moving on.
    if (riddleChoice_ < 0 || riddlesDone_) return;
    const int count = static_cast<int>(riddleBatch().size());
    riddleChoice_ = -1;
    // In a batch of ten, index 8 moves on to 9, and at 9 the game is marked done with the index
    // left alone. rebuild() then shows the completion card.
    if (riddleIndex_ < count - 1) {
        ++riddleIndex_;
    } else {
        riddlesDone_ = true;
    }
    rebuild();
}

QWidget* StudentKnowledgeGamesHubView::buildRubricHuntGame() {
    const std::vector<int> batch = huntBatch();
    const int count = static_cast<int>(batch.size());
    // Follows the riddles step by step, but keeps its own index, score and done flag. The empty
    // batch has to be caught here, before the remainder by count.
    if (huntDone_ || count == 0) {
        return buildCompletion(QStringLiteral("🎉 Daily Rubric Hunt Completed!"),
                               QStringLiteral("You solved all %1 repertory chapter challenges for today.").arg(count),
                               huntScore_, count * 10,
                               QStringLiteral("Next batch of %1 rubric challenges will unlock tomorrow at 12:00 AM.").arg(count));
    }
    const RubricHuntChallenge& hunt = AcademicGameRepo::rubricHunts()[static_cast<size_t>(batch[static_cast<size_t>(huntIndex_ % count)])];
    auto* frame = gameCard();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(gameHeader("menu_book",
                                 QStringLiteral("Rubric Hunt Challenge %1 of %2").arg(huntIndex_ + 1).arg(count), huntScore_,
                                 QStringLiteral("huntTitle")));
    column->addWidget(divider());
    column->addWidget(text(QStringLiteral("Given Symptom from Patient:"), 9.5, 700, kMuted));
    auto* symptomBox = card(QStringLiteral("huntSymptom"), QStringLiteral("background: #EEF2FF; border-radius: 10px;"));
    auto* symptomColumn = new QVBoxLayout(symptomBox);
    symptomColumn->setContentsMargins(12, 10, 12, 10);
    auto* symptom = text(QStringLiteral("\"%1\"").arg(hunt.symptom), 11, 600, QColor(0x312E81));
    symptom->setObjectName(QStringLiteral("huntSymptomText"));
    symptomColumn->addWidget(symptom);
    column->addWidget(symptomBox);
    column->addWidget(text(QStringLiteral("Which Repertory Chapter contains this symptom?"), 10.5, 700));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (int i = 0; i < hunt.chapterOptions.size(); ++i) {
        const QString chapter = hunt.chapterOptions[i];
        auto* button = new QPushButton(chapter);
        button->setObjectName(QStringLiteral("huntChapter%1").arg(i));
        button->setAccessibleName(chapter);
        QString style = QStringLiteral("background: white; color: %1; border: 1px solid #CBD5E1;").arg(css(kInk));
        QString state = QStringLiteral("plain");
        // Chapters are compared by their text, so correctChapter must be spelled exactly like one
        // of the options or no chip will turn green.
        if (huntAnswered_ && chapter == hunt.correctChapter) {
            style = QStringLiteral("background: #DCFCE7; color: %1; border: 2px solid %2;").arg(css(kDarkGreen), css(kGreen));
            state = QStringLiteral("right");
            button->setAccessibleDescription(QStringLiteral("right chapter"));
        } else if (huntAnswered_ && chapter == huntChoice_) {
            style = QStringLiteral("background: #FEE2E2; color: %1; border: 2px solid %2;").arg(css(kDarkRed), css(kRed));
            state = QStringLiteral("wrong");
            // Checked here reports the student's own choice as a button state. The visible colours
            // come from the style sheet, which has no rule for checked buttons.
            button->setCheckable(true);
            button->setChecked(true);
            button->setAccessibleDescription(QStringLiteral("your choice, wrong"));
        }
        button->setProperty("chipState", state);
        button->setStyleSheet(QStringLiteral("QPushButton { %1 border-radius: 16px; padding: 6px 14px; font-weight: 600; }").arg(style));
        if (huntAnswered_) {
            button->setFocusPolicy(Qt::NoFocus);
        } else {
            button->setCursor(Qt::PointingHandCursor);
            // The chapter is captured by value, as the handler runs long after this loop has
            // ended.
            connect(button, &QPushButton::clicked, this, [this, chapter] { answerHunt(chapter); });
            if (i == 0) button->setProperty("focusFirst", true);
        }
        chips->addWidget(button);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // The rubric path and the remedies stay hidden until there is an answer, since the path would
    // give the chapter away.
    if (huntAnswered_) {
        auto* path = card(QStringLiteral("huntPath"), QStringLiteral("background: #F0FDF4; border: 1px solid #BBF7D0; border-radius: 10px;"));
        auto* pathColumn = new QVBoxLayout(path);
        pathColumn->setContentsMargins(12, 10, 12, 10);
        auto* rubric = text(QStringLiteral("Exact Repertory Path: ") + hunt.rubricPath, 9.5, 600, kDarkGreen);
        rubric->setObjectName(QStringLiteral("huntRubricPath"));
        pathColumn->addWidget(rubric);
        auto* remedies = text(QStringLiteral("Grade 3 Remedies: ") + hunt.grade3Remedies.join(QStringLiteral(", ")), 9.5, 400,
                              QColor(0x334155));
        remedies->setObjectName(QStringLiteral("huntRemedies"));
        pathColumn->addWidget(remedies);
        column->addWidget(path);
        const bool last = huntIndex_ >= count - 1;
        auto* next = filledButton(last ? QStringLiteral("Finish Today's Challenges") : QStringLiteral("Next Challenge"), kIndigo);
        next->setObjectName(QStringLiteral("huntNext"));
        next->setProperty("focusFirst", true);
        connect(next, &QPushButton::clicked, this, &StudentKnowledgeGamesHubView::nextHunt);
        column->addWidget(next, 0, Qt::AlignRight);
    }
    return frame;
}

void StudentKnowledgeGamesHubView::answerHunt(const QString& chapter) {
    // As with the riddles, only the first answer to a challenge counts.
    if (huntDone_ || huntAnswered_) return;
    const std::vector<int> batch = huntBatch();
    if (batch.empty()) return;
    const RubricHuntChallenge& hunt = AcademicGameRepo::rubricHunts()[static_cast<size_t>(batch[static_cast<size_t>(huntIndex_) % batch.size()])];
    // Text that is not among the options of the current challenge is dropped, so it can neither
    // score nor use up the one attempt.
    if (!hunt.chapterOptions.contains(chapter)) return;
    huntChoice_ = chapter;
    huntAnswered_ = true;
    if (chapter == hunt.correctChapter) huntScore_ += 10;
    rebuild();
}

void StudentKnowledgeGamesHubView::nextHunt() {
    // Needs an answer first, then clears the choice and its flag before moving on. If they stayed
    // set, the next challenge would open with its solution showing.
    if (!huntAnswered_ || huntDone_) return;
    const int count = static_cast<int>(huntBatch().size());
    huntChoice_.clear();
    huntAnswered_ = false;
    if (huntIndex_ < count - 1) {
        ++huntIndex_;
    } else {
        huntDone_ = true;
    }
    rebuild();
}

QWidget* StudentKnowledgeGamesHubView::buildFlashcards() {
    const std::vector<int> deck = cardDeck();
    const int count = static_cast<int>(deck.size());
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // An empty deck gives a bare page. It has nothing to focus, so focusTarget() returns null and
    // keepFocus() leaves the focus alone.
    if (count == 0) return page;
    const KeynoteCard& keynote = AcademicGameRepo::keynoteCards()[static_cast<size_t>(deck[static_cast<size_t>(cardIndex_ % count)])];

    auto* header = new QHBoxLayout;
    // Uses the same remainder as the lookup above, so the number shown always belongs to the card
    // shown: index 0 reads "Card 1".
    auto* counter = text(QStringLiteral("Card %1 of %2").arg(cardIndex_ % count + 1).arg(count), 10.5, 700);
    counter->setObjectName(QStringLiteral("cardCounter"));
    header->addWidget(counter);
    header->addStretch(1);
    auto* flip = new QPushButton(QStringLiteral("Tap to Flip Card"));
    flip->setObjectName(QStringLiteral("flipCard"));
    flip->setAccessibleName(QStringLiteral("Tap to Flip Card"));
    flip->setIcon(MaterialIcons::icon(u"flip", kIndigo, 18));
    flip->setFlat(true);
    flip->setCursor(Qt::PointingHandCursor);
    flip->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-weight: 600; }")
                            .arg(css(kIndigo)));
    connect(flip, &QPushButton::clicked, this, &StudentKnowledgeGamesHubView::flipCard);
    header->addWidget(flip);
    column->addLayout(header);

    // The card itself is a button: a click or Space flips it.
    auto* face = cardFlipped_ ? new CardFace(kInk, kIndigo) : new CardFace(QColor(0xEFF6FF), QColor(0x3B82F6));
    face->setObjectName(QStringLiteral("keynoteCard"));
    // After a flip or a change of card the focus returns to the card itself, even if a button
    // below was pressed, so Space turns the new card over straight away.
    face->setProperty("focusFirst", true);
    face->setProperty("flipped", cardFlipped_);
    auto* faceColumn = new QVBoxLayout(face);
    faceColumn->setContentsMargins(22, 20, 22, 20);
    faceColumn->setSpacing(10);
    if (!cardFlipped_) {
        // The accessible name speaks only of the side that is showing. With the remedy in it, a
        // screen reader would give away the answer before the flip.
        face->setAccessibleName(QStringLiteral("Keynotes card, question side: %1").arg(keynote.keynotes));
        faceColumn->addWidget(text(QStringLiteral("KEYNOTES & GUIDING SYMPTOMS"), 8.5, 800, QColor(0x1D4ED8)));
        auto* keynotes = text(keynote.keynotes, 11.5, 500, kInk);
        keynotes->setObjectName(QStringLiteral("cardKeynotes"));
        faceColumn->addWidget(keynotes);
        faceColumn->addStretch(1);
        auto* hint = new QHBoxLayout;
        hint->addWidget(icon("touch_app", kMuted, 16));
        hint->addWidget(text(QStringLiteral("Tap to reveal remedy name & modalities"), 8.5, 500, kMuted), 1);
        faceColumn->addLayout(hint);
    } else {
        face->setAccessibleName(QStringLiteral("Keynotes card, answer side: %1").arg(keynote.remedy));
        faceColumn->addWidget(text(QStringLiteral("REMEDY ANSWER"), 8.5, 800, QColor(0xA5B4FC)));
        auto* remedy = text(keynote.remedy, 18, 800, Qt::white);
        remedy->setObjectName(QStringLiteral("cardRemedy"));
        faceColumn->addWidget(remedy);
        auto* family = text(QStringLiteral("Natural Order: ") + keynote.family, 9.5, 500, QColor(0xCBD5E1));
        family->setObjectName(QStringLiteral("cardFamily"));
        faceColumn->addWidget(family);
        auto* line = divider();
        // divider() draws a light grey line meant for white cards; on the dark answer side it is
        // replaced by a darker one.
        line->setStyleSheet(QStringLiteral("color: #334155;"));
        faceColumn->addWidget(line);
        auto* modalities = text(QStringLiteral("Characteristic Modalities:\n") + keynote.modalities, 9.5, 500, QColor(0xE2E8F0));
        modalities->setObjectName(QStringLiteral("cardModalities"));
        faceColumn->addWidget(modalities);
        faceColumn->addStretch(1);
    }
    // Runs after both sides have added their labels, since it reaches only those already on the
    // card. With the labels transparent to the mouse, a press anywhere on the text counts as a
    // press on the card.
    for (QLabel* label : face->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(face, &QAbstractButton::clicked, this, &StudentKnowledgeGamesHubView::flipCard);
    column->addWidget(face);

    auto* buttons = new QHBoxLayout;
    auto* previous = outlinedButton(QStringLiteral("Previous"), "arrow_back");
    previous->setObjectName(QStringLiteral("previousCard"));
    connect(previous, &QPushButton::clicked, this, &StudentKnowledgeGamesHubView::previousCard);
    auto* next = filledButton(QStringLiteral("Next Card"), kIndigo, "arrow_forward", true);
    next->setObjectName(QStringLiteral("nextCard"));
    connect(next, &QPushButton::clicked, this, &StudentKnowledgeGamesHubView::nextCard);
    buttons->addWidget(previous, 1);
    buttons->addWidget(next, 1);
    column->addLayout(buttons);
    return page;
}

void StudentKnowledgeGamesHubView::flipCard() {
    // Only the side is stored; rebuild() draws it. The flip button and the card both come here, so
    // a click on either has the same effect.
    cardFlipped_ = !cardFlipped_;
    rebuild();
}

void StudentKnowledgeGamesHubView::nextCard() {
    // A new card starts on its question side, or its answer would be visible before the student
    // had tried it.
    cardFlipped_ = false;
    // The deck goes round, so card index 9 is followed by 0 and there is no completion screen. The
    // ten matches the number cardDeck() asks for; change them together.
    cardIndex_ = (cardIndex_ + 1) % 10;
    rebuild();
}

void StudentKnowledgeGamesHubView::previousCard() {
    cardFlipped_ = false;
    // Ten is added before the subtraction because the remainder of a negative number is negative
    // in C++. From index 0 this gives 9 % 10, the last card, where -1 % 10 would give -1.
    cardIndex_ = (cardIndex_ + 10 - 1) % 10;
    rebuild();
}
