/*
 * Shows a chat with a diet coach as bubbles in a scrolling column, above a bar of choices and a
 * text field. DietCoachState holds the messages, the wizard step and the chosen meal options;
 * clicks and questions go to it, and its changed signal leads back to sync(). That method compares
 * a message count, an options revision and a step number with the ones last drawn, and redraws
 * only the parts that differ. Replaced widgets are hidden at once and deleted later, so a click on
 * one of them can finish first.
 */
#include "features/diet/presentation/diet_coach_sheet.h"

#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_button.h"
#include "features/diet/data/diet_coach.h"
#include "features/diet/presentation/diet_widgets.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dc = diet_coach;

namespace {

const QColor kInk(0x1E, 0x29, 0x3B);
const QColor kMuted(0x64, 0x74, 0x8B);

// Button labels are shown as written: "&" is a character, not a shortcut marker.
QString literal(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// One line, cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        // With the Ignored policy the text's own width does not count in the layout, so a long
        // title cannot widen the sheet; the 40 px minimum keeps the label from shrinking to
        // nothing.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        // The tooltip carries the whole text, since the painted line may be cut. It is set once
        // here, so a later setText() would need to set it again.
        setToolTip(text);
    }

protected:
    // The cut is worked out at each paint from the current width, and text() keeps the full
    // string. Widening the label therefore brings back the missing words with no further call.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        const QRect r = contentsRect();
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

// An invalid colour, which is the default, keeps the colour of the given style; a valid one
// replaces it in a copy, so the shared theme style is not touched.
QLabel* styled(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {}, const QColor& colour = {}) {
    TextStyle s = style;
    if (colour.isValid()) s.color = colour;
    return diet_ui::label(text, s, parent, name);
}

// The counterpart of styled() for a single line that may be cut, with the same rule for an invalid
// colour.
ElidedLabel* elided(const QString& text, const TextStyle& style, QWidget* parent, const QString& name, const QColor& colour = {}) {
    auto* l = new ElidedLabel(text, parent);
    TextStyle s = style;
    if (colour.isValid()) s.color = colour;
    AppTheme::applyTextStyle(l, s);
    l->setObjectName(name);
    return l;
}

// The label goes through literal() and the accessible name does not: "A & B" is set as "A && B" so
// that the button shows "A & B", while a screen reader gets the text as written.
QPushButton* chipButton(const QString& text, QWidget* parent, const QString& name) {
    auto* b = new QPushButton(literal(text), parent);
    b->setObjectName(name);
    b->setProperty("variant", QStringLiteral("chip"));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    return b;
}

// The icon takes 11/20 of the diameter in whole pixels: 44 gives 24 and 28 gives 15. Half the size
// as the corner radius (22 or 14) turns the square label into a disc.
QWidget* circle(const char16_t* icon, const QColor& background, const QColor& colour, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(MaterialIcons::pixmap(QString::fromUtf16(icon), colour, size * 11 / 20));
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(background.name()).arg(size / 2));
    return l;
}

// Hiding at once keeps the old widget from showing beside its replacement. The deletion waits for
// the event loop because the caller may be running inside a signal of that widget or of one of its
// children. Null is accepted.
void retire(QWidget* w) {
    if (!w) return;
    w->hide();
    w->deleteLater();
}

}  // namespace

// The order matters: the state comes first because the connections need it, then the widgets that
// sync() writes to, then the connections, and only then start() and the first sync().
AIDietPlannerChatbotSheet::AIDietPlannerChatbotSheet(ServiceRegistry& services, Json profileSummary, Json menu, bool alreadyGeneratedToday,
                                                     OnMenuChanged onMenuChanged, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("dietCoachSheet"));
    setAccessibleName(QStringLiteral("AI Clinical Diet Coach"));
    // The sheet is the state's Qt parent, so the state is destroyed with it. The zero timers below
    // name the state as their context and lapse along with it.
    state_ = new DietCoachState(services, std::move(profileSummary), std::move(menu), alreadyGeneratedToday, std::move(onMenuChanged), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header());

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("coachConversation"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The conversation is no keyboard stop of its own; updateTabOrder() lists the buttons inside
    // the bubbles instead.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll_);
    page->setObjectName(QStringLiteral("coachColumn"));
    page->setStyleSheet(QStringLiteral("QWidget#coachColumn { background: #F8FAFC; }"));
    column_ = new QVBoxLayout(page);
    column_->setContentsMargins(16, 14, 16, 14);
    column_->setSpacing(10);
    // This stretch stays the last item of the column. It takes up the spare height, so a short
    // conversation sits at the top, and addBubble() inserts each row just before it.
    column_->addStretch(1);
    scroll_->setWidget(page);
    outer->addWidget(scroll_, 1);
    // The conversation keeps to its end while it is shown there: a new message brings it there,
    // and the column growing afterwards (a bubble laid out, a preview drawn anew) keeps it there.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int) {
        if (followEnd_) scrollToBottom();
    });
    // This notes whether the reader is at the end. While the slide runs, the values in between lie
    // short of the maximum and would switch following off, so they are passed over. Otherwise 4 px
    // of slack count as the end: with a maximum of 500, the value 496 still follows and 495 does
    // not.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (slide_ && slide_->state() == QAbstractAnimation::Running) return;
        followEnd_ = value >= scroll_->verticalScrollBar()->maximum() - 4;
    });

    auto* options = new QWidget(this);
    options->setObjectName(QStringLiteral("coachOptions"));
    // This layout holds one bar at a time; rebuildOptionsBar() swaps the bar without touching the
    // rest of the sheet.
    optionsArea_ = new QVBoxLayout(options);
    optionsArea_->setContentsMargins(16, 8, 16, 4);
    optionsArea_->setSpacing(0);
    outer->addWidget(options);
    outer->addWidget(inputBar());

    connect(state_, &Observable::changed, this, &AIDietPlannerChatbotSheet::sync);
    // A new message brings the view to the end even if the reader had scrolled up. The scroll
    // waits for the next turn of the event loop, because the maximum is only right once the new
    // bubble has its place in the column.
    connect(state_, &DietCoachState::appended, this, [this] {
        followEnd_ = true;
        QTimer::singleShot(0, this, &AIDietPlannerChatbotSheet::scrollToBottom);
    });
    // Focus given to the sheet goes to the question field. inputBar() has to run before this line,
    // since it creates that field.
    setFocusProxy(input_);
    // Started after the connections, so that signals sent during the start are received. The
    // sync() that follows draws the first picture even if no signal came.
    state_->start();
    sync();
}

QWidget* AIDietPlannerChatbotSheet::header() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("coachHeader"));
    bar->setStyleSheet(QStringLiteral("QFrame#coachHeader { background: white; border-bottom: 1px solid #E2E8F0; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 6, 12, 10);
    row->setSpacing(12);
    auto* avatar = new QWidget(bar);
    avatar->setFixedSize(44, 44);
    QWidget* robot = circle(u"smart_toy", diet_ui::accent(), Qt::white, 44, avatar);
    robot->move(0, 0);
    auto* dot = new QLabel(avatar);
    dot->setFixedSize(12, 12);
    // The avatar has no layout, so its parts are placed by hand: 44 - 12 = 32 sets the dot flush
    // in the lower right corner. Being created after the disc, it is painted on top of it.
    dot->move(32, 32);
    dot->setStyleSheet(QStringLiteral("QLabel { background: #22C55E; border: 2px solid white; border-radius: 6px; }"));
    row->addWidget(avatar);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(elided(QStringLiteral("AI Clinical Diet Coach"), AppTheme::current().text.titleMedium, bar, QStringLiteral("coachTitle"), kInk));
    titles->addWidget(elided(QStringLiteral("Next-Day 2-Option Meal Planner"), AppTheme::current().text.bodySmall, bar,
                             QStringLiteral("coachSubtitle"), kMuted));
    row->addLayout(titles, 1);
    closeButton_ = new QToolButton(bar);
    closeButton_->setObjectName(QStringLiteral("coachClose"));
    closeButton_->setIcon(MaterialIcons::icon(u"close", kMuted, 22));
    closeButton_->setIconSize(QSize(22, 22));
    closeButton_->setAutoRaise(true);
    closeButton_->setAccessibleName(QStringLiteral("Close"));
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    connect(closeButton_, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
    row->addWidget(closeButton_);
    return bar;
}

// Creates input_ and sendButton_, which sync(), setFocusProxy() and updateTabOrder() use without a
// null test, so the constructor must call this before any of them.
QWidget* AIDietPlannerChatbotSheet::inputBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("coachInputBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 14);
    row->setSpacing(10);
    input_ = new QLineEdit(bar);
    input_->setObjectName(QStringLiteral("coachInput"));
    input_->setAccessibleName(QStringLiteral("Question to the diet coach"));
    input_->setMinimumHeight(44);
    input_->setStyleSheet(QStringLiteral("QLineEdit { background: #F1F5F9; border: 1px solid #E2E8F0; border-radius: 22px; padding: 0 16px; }"
                                         "QLineEdit:focus { border: 1.5px solid %1; background: white; }")
                              .arg(diet_ui::accent().name()));
    row->addWidget(input_, 1);
    sendButton_ = new ProgressButton(QString(), bar);
    sendButton_->setObjectName(QStringLiteral("coachSend"));
    sendButton_->setAccessibleName(QStringLiteral("Send"));
    sendButton_->setToolTip(QStringLiteral("Send"));
    // The button has no text, so the icon, the tooltip and the accessible name carry its meaning.
    sendButton_->setIdleIcon(MaterialIcons::icon(u"send", Qt::white, 20));
    sendButton_->setFixedSize(44, 44);
    sendButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 22px; }"
                                              "QPushButton:disabled { background: #94A3B8; }")
                                   .arg(diet_ui::accent().name()));
    row->addWidget(sendButton_);
    connect(sendButton_, &QPushButton::clicked, this, &AIDietPlannerChatbotSheet::sendInput);
    FormKeys::returnRuns(bar, sendButton_, {input_});
    return bar;
}

void AIDietPlannerChatbotSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (BottomSheet* sheet = BottomSheet::of(this)) {
        // A show event can come more than once for the same sheet. The unique connection keeps the
        // state's close() from running several times for one closing; it works here because both
        // ends are member functions, which a lambda would not allow.
        connect(sheet, &BottomSheet::closed, state_, &DietCoachState::close, Qt::UniqueConnection);
    }
    // Bubbles added in the constructor were measured before the sheet had its final width, so they
    // are fitted again here.
    fitBubbles();
    followEnd_ = true;
    QTimer::singleShot(0, this, &AIDietPlannerChatbotSheet::scrollToBottom);
}

void AIDietPlannerChatbotSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBubbles();
}

// ---- drawing the state

void AIDietPlannerChatbotSheet::sync() {
    // New bubbles are added before the revision is compared, so a preview that has just been added
    // also takes part in a redraw.
    appendBubbles();
    if (state_->optionsRevision() != shownOptionsRevision_) refreshPreviews();
    // The bar is built anew only when the step changes. Within a step its buttons are merely
    // updated, so the one just clicked stays alive and keeps the focus.
    if (state_->wizardStep() != shownStep_) {
        rebuildOptionsBar();
    } else {
        syncOptionsBar();
    }
    const int step = state_->wizardStep();
    // Steps 1 to 4 offer choices in the bar above. From step 5 on, where the bar holds the
    // generate button or the quick prompts, the hint already invites questions. Only the hint
    // depends on the step, not whether the field can be used.
    input_->setPlaceholderText(step <= 4 ? QStringLiteral("Select options above...") : QStringLiteral("Ask Diet Coach (substitutions, recipes)..."));
    sendButton_->setBusy(state_->isTyping());
    // Comes last, because the calls above may have added or replaced buttons that belong in the
    // order.
    updateTabOrder();
}

// The width left for a bubble: 32 px are the column's two side margins, and 40 px cover the 28 px
// icon with its 8 px gap. A viewport of 400 gives 328; one of 260 would give 188 and is raised to
// 220. Before the viewport has a width, the sheet's own is used.
int AIDietPlannerChatbotSheet::bubbleLimit() const {
    const int width = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : this->width();
    return std::max(220, width - 32 - 40);
}

// shownMessages_ is the index of the next message to draw, so a repeated call adds no bubble
// twice. This relies on the list only growing at its end: a message changed after it was drawn
// keeps its old bubble.
void AIDietPlannerChatbotSheet::appendBubbles() {
    const QList<DietCoachState::ChatMessage>& messages = state_->messages();
    for (; shownMessages_ < messages.size(); ++shownMessages_) addBubble(messages.at(shownMessages_));
    fitBubbles();
}

// Builds one row: the coach's icon and bubble on the left, or the user's bubble alone on the
// right. What later fitting and redrawing need is kept in a Bubble entry, so that neither has to
// go back to the message.
void AIDietPlannerChatbotSheet::addBubble(const DietCoachState::ChatMessage& m) {
    QWidget* page = scroll_->widget();
    auto* row = new QWidget(page);
    row->setObjectName(QStringLiteral("coachRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    auto* bubble = new QFrame(row);
    const QString kind = m.isFailure ? QStringLiteral("failure") : m.isUser ? QStringLiteral("user") : QStringLiteral("coach");
    bubble->setObjectName(QStringLiteral("coachBubble"));
    bubble->setProperty("kind", kind);
    QString look;
    if (m.isUser) {
        // The nearly square corner marks the speaker's side: lower right for the user, lower left
        // for the coach and for failures.
        look = QStringLiteral("background: %1; border: none; border-bottom-right-radius: 4px; border-bottom-left-radius: 16px;")
                   .arg(diet_ui::accent().name());
    } else if (m.isFailure) {
        look = QStringLiteral("background: #FEF2F2; border: 1px solid #FCA5A5; border-bottom-left-radius: 4px; border-bottom-right-radius: 16px;");
    } else {
        look = QStringLiteral("background: white; border: 1px solid #E2E8F0; border-bottom-left-radius: 4px; border-bottom-right-radius: 16px;");
    }
    // The selector names the bubble itself. A plain QFrame rule would also reach the labels
    // inside, because QLabel derives from QFrame, and would give each of them a border.
    bubble->setStyleSheet(QStringLiteral("QFrame#coachBubble { %1 border-top-left-radius: 16px; border-top-right-radius: 16px; }").arg(look));
    auto* inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(14, 10, 14, 10);
    inside->setSpacing(8);

    auto* text = new QLabel(bubble);
    text->setObjectName(QStringLiteral("bubbleText"));
    // Escaped first, then only "**" becomes bold: nothing the server or the patient wrote is markup.
    text->setTextFormat(Qt::RichText);
    text->setText(dc::formattedHtml(m.text));
    text->setOpenExternalLinks(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    // The accessible name takes the message as written, so a screen reader is not handed the HTML
    // made for display.
    text->setAccessibleName(m.text);
    TextStyle style = AppTheme::current().text.bodyMedium;
    style.color = m.isUser ? QColor(Qt::white) : m.isFailure ? QColor(0xB9, 0x1C, 0x1C) : kInk;
    AppTheme::applyTextStyle(text, style);
    if (m.isUser) {
        QFont f = text->font();
        f.setWeight(QFont::DemiBold);
        text->setFont(f);
    }
    text->setStyleSheet(QStringLiteral("QLabel { background: transparent; border: none; color: %1; }").arg(style.color.name()));
    inside->addWidget(text);

    Bubble entry;
    entry.frame = bubble;
    entry.text = text;
    // The unformatted text is kept for fitBubbles(), which measures it line by line; the label
    // itself holds HTML and could not be measured that way.
    entry.plain = m.text;

    // The menu and the layout around its preview are kept, because refreshPreviews() builds a new
    // preview from the same menu and puts it in the old one's place.
    if (m.hasMenu()) {
        entry.wide = true;
        entry.menu = m.menuData;
        entry.previewHost = inside;
        entry.preview = menuPreview(m.menuData);
        inside->addWidget(entry.preview);
    }
    if (m.isFailure && !m.failedQuestion.isEmpty()) {
        auto* again = diet_ui::outlinedButton(QStringLiteral("Ask again"), bubble, QStringLiteral("askAgain"));
        again->setIcon(MaterialIcons::icon(u"refresh", diet_ui::accent(), 18));
        again->setAccessibleName(QStringLiteral("Ask again: ") + m.failedQuestion);
        // The question is copied because m refers to an entry in the state's list, which may have
        // changed by the time the button is clicked.
        const QString question = m.failedQuestion;
        connect(again, &QPushButton::clicked, this, [this, question] { fireAndForget(state_->sendPrompt(question)); });
        inside->addWidget(again, 0, Qt::AlignLeft);
    }

    if (m.isUser) {
        line->addStretch(1);
        line->addWidget(bubble, 0, Qt::AlignTop);
    } else {
        line->addWidget(circle(m.isFailure ? u"error_outline" : u"auto_awesome", m.isFailure ? QColor(0xFE, 0xE2, 0xE2) : QColor(0xE0, 0xF2, 0xF1),
                               m.isFailure ? QColor(0xB9, 0x1C, 0x1C) : diet_ui::accent(), 28, row),
                        0, Qt::AlignTop);
        // A menu bubble stretches over the row up to the maximum width set in fitBubbles(). Other
        // bubbles get no stretch, and the spacer added after them takes the rest of the row.
        line->addWidget(bubble, entry.wide ? 1 : 0, Qt::AlignTop);
        if (!entry.wide) line->addStretch(1);
    }
    // The last item is the stretch from the constructor, so the row goes in at count() - 1 and
    // lands below the earlier bubbles.
    column_->insertWidget(column_->count() - 1, row);
    bubbles_.append(entry);
}

// The bubble takes its text's own width up to its limit; a menu takes the whole limit.
void AIDietPlannerChatbotSheet::fitBubbles() {
    const int limit = bubbleLimit();
    // Plain bubbles get four fifths of the limit: a limit of 328 gives 262.
    const int textLimit = limit * 4 / 5;
    for (const Bubble& b : bubbles_) {
        if (!b.frame || !b.text) continue;
        if (b.wide) {
            b.frame->setMaximumWidth(limit);
            // A bubble with a menu is as wide as its preview, so its text needs no minimum and
            // simply wraps within that width.
            b.text->setMinimumWidth(0);
            continue;
        }
        b.frame->setMaximumWidth(textLimit);
        // Part of the text may be bold, so the whole of it is measured in a heavy weight. The
        // estimate then errs on the wide side, and a short line does not wrap needlessly.
        QFont bold = b.text->font();
        bold.setWeight(QFont::ExtraBold);
        const QFontMetrics metrics(bold);
        int widest = 0;
        for (const QString& part : b.plain.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(part));
        // The 28 px are the bubble's inner margins, 14 on each side, and the 6 px are slack. With
        // a text limit of 262, a widest line of 100 asks for 106, while one of 300 is held to 234
        // and wraps. Without this minimum, a word-wrapped label may settle for a narrower shape.
        b.text->setMinimumWidth(std::min(textLimit - 28, widest + 6));
    }
}

// The menu supplies the dishes and the state says which option of each slot is active, so the same
// menu gives a different picture after a swap. The box is returned without a parent: the caller
// has to put it into a layout, which then adopts it.
QWidget* AIDietPlannerChatbotSheet::menuPreview(const Json& menu) {
    const TextScale& t = AppTheme::current().text;
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("menuPreview"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* target = new QHBoxLayout();
    target->setSpacing(6);
    auto* check = new QLabel(box);
    MaterialIcons::setOn(check, u"check_circle", diet_ui::successGreen(), 18);
    target->addWidget(check);
    target->addWidget(elided(dc::targetLine(menu), t.labelLarge, box, QStringLiteral("previewTarget"), diet_ui::successGreen()), 1);
    column->addLayout(target);

    for (const auto& entry : dc::previewSlots(menu)) {
        const QString key = entry.first;
        const Json& slot = entry.second;
        const QString title = dc::previewSlotTitle(key, slot);
        const Json option1 = json::mapAt(slot, "option_1");
        const Json option2 = json::mapAt(slot, "option_2");
        const int active = state_->activeOption(key);
        // Only the value 2 selects the second option; any other value shows the first. The badge,
        // the colours and the swap button's label below use the same test.
        const Json& shown = active == 2 ? option2 : option1;
        auto* card = new QFrame(box);
        // The slot key is part of both the object name and the style selector, so the two must be
        // built alike or the card loses its look.
        card->setObjectName(QStringLiteral("previewSlot_") + key);
        card->setProperty("activeOption", active);
        card->setAccessibleName(title);
        card->setStyleSheet(QStringLiteral("QFrame#previewSlot_%1 { background: %2; border: %3; border-radius: 12px; }")
                                .arg(key, active == 2 ? QStringLiteral("#F8FBFF") : QStringLiteral("#F8FAFC"),
                                     active == 2 ? QStringLiteral("1.5px solid #60A5FA") : QStringLiteral("1px solid #E2E8F0")));
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(12, 10, 12, 10);
        c->setSpacing(4);
        auto* head = new QHBoxLayout();
        head->addWidget(elided(title, t.labelLarge, card, QStringLiteral("previewSlotTitle"), kMuted), 1);
        QLabel* badge = styled(active == 2 ? QStringLiteral("Option 2 (Substitute)") : QStringLiteral("Option 1 (Active)"), t.labelSmall, card,
                               QStringLiteral("previewBadge"));
        badge->setWordWrap(false);
        badge->setStyleSheet(active == 2 ? QStringLiteral("QLabel { background: #DBEAFE; color: #1D4ED8; border-radius: 8px; padding: 2px 8px; }")
                                         : QStringLiteral("QLabel { background: #DCFCE7; color: #166534; border-radius: 8px; padding: 2px 8px; }"));
        head->addWidget(badge);
        c->addLayout(head);
        c->addWidget(styled(dc::optionName(shown), t.titleSmall, card, QStringLiteral("previewDish"), kInk));
        c->addWidget(styled(dc::optionLine(shown), t.bodySmall, card, QStringLiteral("previewNutrients"), kMuted));
        if (json::has(shown, "ayurvedic_homeo_tip")) {
            QLabel* tip = styled(QStringLiteral("🌿 ") + json::str(shown, "ayurvedic_homeo_tip"), t.bodySmall, card, QStringLiteral("previewTip"),
                                 QColor(0x16, 0x65, 0x34));
            QFont italic = tip->font();
            italic.setItalic(true);
            tip->setFont(italic);
            c->addWidget(tip);
        }
        auto* actions = new QHBoxLayout();
        actions->setSpacing(8);
        auto* swap = diet_ui::outlinedButton(active == 2 ? QStringLiteral("Switch to Option 1") : QStringLiteral("Substitute with Option 2"),
                                             card, QStringLiteral("previewSwap"));
        swap->setIcon(MaterialIcons::icon(u"swap_horiz", diet_ui::accent(), 18));
        // The same object names recur on each card of a preview. This property tells them apart,
        // and refreshPreviews() uses it to find the matching button again.
        swap->setProperty("slotKey", key);
        swap->setAccessibleName(swap->text() + QStringLiteral(": ") + title);
        auto* recipe = new QPushButton(QStringLiteral("Recipe"), card);
        recipe->setObjectName(QStringLiteral("previewRecipe"));
        recipe->setProperty("variant", QStringLiteral("text"));
        recipe->setProperty("slotKey", key);
        recipe->setIcon(MaterialIcons::icon(u"menu_book", diet_ui::accent(), 18));
        recipe->setAccessibleName(QStringLiteral("Recipe: ") + title);
        recipe->setCursor(Qt::PointingHandCursor);
        actions->addWidget(swap);
        actions->addWidget(recipe);
        actions->addStretch(1);
        c->addLayout(actions);
        // Both options are copied into the handler, so it does not depend on the menu, or on this
        // card, still being there when the timer fires. The state is the timer's context, so
        // nothing runs once it has been destroyed.
        connect(swap, &QPushButton::clicked, this, [this, key, title, option1, option2] {
            // After this click has been handled: the swap draws this preview anew.
            QTimer::singleShot(0, state_, [state = state_, key, title, option1, option2] { state->swapMealOption(key, title, option1, option2); });
        });
        // The recipe is asked for the dish on display, or for the slot's title when that dish has
        // no name. The name is fixed when the card is drawn, so it is the redraw after a swap that
        // makes the button ask for the other dish.
        const QString dish = json::has(shown, "name") ? json::str(shown, "name") : title;
        connect(recipe, &QPushButton::clicked, this, [this, dish] { fireAndForget(state_->askQuickRecipe(dish)); });
        column->addWidget(card);
    }
    return box;
}

// Redraws the menus in the conversation, older ones included, since each reads its active options
// from the state.
void AIDietPlannerChatbotSheet::refreshPreviews() {
    shownOptionsRevision_ = state_->optionsRevision();
    // The focus stays on the same control of the same preview when that preview is drawn anew.
    QWidget* focused = QApplication::focusWidget();
    // The focus is looked up before anything is replaced, because hiding a preview takes the focus
    // away from its buttons. The value -1 means that no preview holds it, and then the focus is
    // left alone.
    int focusedBubble = -1;
    QString focusedName, focusedSlot;
    for (int i = 0; i < bubbles_.size(); ++i) {
        if (bubbles_[i].preview && focused && bubbles_[i].preview->isAncestorOf(focused)) {
            focusedBubble = i;
            focusedName = focused->objectName();
            focusedSlot = focused->property("slotKey").toString();
        }
    }
    for (int i = 0; i < bubbles_.size(); ++i) {
        Bubble& b = bubbles_[i];
        if (!b.previewHost || !b.preview) continue;
        QWidget* next = menuPreview(b.menu);
        delete b.previewHost->replaceWidget(b.preview, next);  // the layout hands back the old item
        // Replacing the widget in the layout does not delete it. It may contain the button whose
        // click led here, so it is retired instead of being deleted on the spot.
        retire(b.preview);
        b.preview = next;
        if (i == focusedBubble) {
            for (QWidget* w : next->findChildren<QWidget*>(focusedName)) {
                // Several buttons share the object name, one for each slot, and the slot key picks
                // the right one. The swap button is found even though its label has changed,
                // because its name and key stay the same.
                if (w->property("slotKey").toString() == focusedSlot) w->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

// ---- the wizard's options and the quick prompts

void AIDietPlannerChatbotSheet::rebuildOptionsBar() {
    // A busy button hands the focus to the window while it waits: that focus also goes on here.
    QWidget* focused = QApplication::focusWidget();
    // Read before the old bar is hidden, since hiding moves the focus. On the first build there is
    // no bar, so opening the sheet does not pull the focus into the options; nor does a rebuild
    // while the user is in the question field.
    const bool hadFocus = optionsBar_ && (!focused || focused == window() || optionsBar_->isAncestorOf(focused));
    shownStep_ = state_->wizardStep();
    // These point into the bar that is about to go. They are cleared first, because
    // syncOptionsBar() takes a non-null pointer to mean that the control exists in the current
    // bar.
    cuisineCounter_ = nullptr;
    cuisineChips_.clear();
    confirmCuisines_ = nullptr;
    generateButton_ = nullptr;
    if (optionsBar_) {
        optionsArea_->removeWidget(optionsBar_);
        retire(optionsBar_);
    }
    // Steps from 6 on show the quick prompts. Below that, wizardBar() gives choices for steps 1 to
    // 4 and the generate button for step 5.
    optionsBar_ = shownStep_ >= 6 ? quickPromptsBar() : wizardBar(shownStep_);
    optionsArea_->addWidget(optionsBar_);
    // Fills in what the new bar leaves blank, such as the cuisine counter and the text of the
    // confirm button.
    syncOptionsBar();
    if (hadFocus) {
        // The keyboard goes on with the next step's options; once the menu stands, with the question.
        if (shownStep_ >= 6) {
            FormKeys::focusNow(input_);
        } else if (const QList<QPushButton*> buttons = optionsBar_->findChildren<QPushButton*>(); !buttons.isEmpty()) {
            // The new bar is not shown yet: its first button takes the focus on the next turn.
            FormKeys::focusNow(buttons.first());
        }
    }
}

// Builds the controls for one step but does not add them to the sheet; rebuildOptionsBar() does
// that. Steps 2 and 5 also set member pointers, through which syncOptionsBar() updates them later.
QWidget* AIDietPlannerChatbotSheet::wizardBar(int step) {
    const TextScale& t = AppTheme::current().text;
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("wizardStep%1").arg(step));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto heading = [&](const QString& text) {
        QLabel* l = styled(text, t.labelLarge, bar, QStringLiteral("wizardLabel"), kMuted);
        return l;
    };
    switch (step) {
    case 1: {
        column->addWidget(heading(QStringLiteral("Select Meal Frequency for Tomorrow:")));
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        const struct {
            int meals;
            const char* label;
        } choices[] = {{3, "🍽️ 3 Meals\n(Breakfast, Lunch, Dinner)"}, {4, "🥪 4 Meals\n(With Evening Snacks)"}};
        for (const auto& choice : choices) {
            const QString label = QString::fromUtf8(choice.label);
            auto* b = new QPushButton(literal(label), bar);
            b->setObjectName(QStringLiteral("meals_%1").arg(choice.meals));
            // The line break only serves the look of the button; the spoken name has a space in
            // its place.
            b->setAccessibleName(QString(label).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            b->setCursor(Qt::PointingHandCursor);
            b->setMinimumHeight(56);
            const bool accent = choice.meals == 4;
            b->setStyleSheet(accent ? QStringLiteral("QPushButton { background: #E0F2F1; color: %1; border: 1.5px solid %1; border-radius: 12px;"
                                                     " font-weight: 600; padding: 6px; }")
                                          .arg(diet_ui::accent().name())
                                    : QStringLiteral("QPushButton { background: #F1F5F9; color: #475569; border: 1px solid #CBD5E1;"
                                                     " border-radius: 12px; font-weight: 600; padding: 6px; }"));
            const int meals = choice.meals;
            connect(b, &QPushButton::clicked, this, [this, meals] {
                // The choice can move the wizard on, and sync() then retires the bar this button
                // sits in. Waiting a turn lets the click finish first. The handler copies the
                // state pointer and the number, and needs nothing from the button.
                QTimer::singleShot(0, state_, [state = state_, meals] { state->selectMealFrequency(meals); });
            });
            row->addWidget(b, 1);
        }
        column->addLayout(row);
        break;
    }
    case 2: {
        auto* head = new QHBoxLayout();
        head->addWidget(heading(QStringLiteral("Select Cuisines (Multi-select):")), 1);
        cuisineCounter_ = styled(QString(), t.labelMedium, bar, QStringLiteral("cuisineCounter"), diet_ui::accent());
        cuisineCounter_->setWordWrap(false);
        head->addWidget(cuisineCounter_);
        column->addLayout(head);
        auto* chips = new QWidget(bar);
        auto* flow = new FlowLayout(chips, 6, 6);
        for (const dc::Cuisine& cuisine : dc::cuisineOptions()) {
            QPushButton* chip = diet_ui::chip(literal(cuisine.icon + QLatin1Char(' ') + cuisine.name), chips);
            chip->setObjectName(QStringLiteral("cuisine_") + cuisine.name);
            chip->setAccessibleName(cuisine.name);
            // The label also has an icon and doubled ampersands, so syncOptionsBar() compares this
            // plain name with the state's selection.
            chip->setProperty("cuisine", cuisine.name);
            const QString name = cuisine.name;
            connect(chip, &QPushButton::clicked, this, [this, name] {
                // This call is not put off like the others: while the step stays the same, sync()
                // only updates the chips, and the one being clicked survives.
                state_->toggleCuisine(name);
                // The last cuisine left stays chosen: the chip shows what the state holds.
                syncOptionsBar();
            });
            flow->addWidget(chip);
            cuisineChips_.append(chip);
        }
        column->addWidget(chips);
        confirmCuisines_ = diet_ui::filledButton(QString(), bar, QStringLiteral("confirmCuisines"));
        confirmCuisines_->setIcon(MaterialIcons::icon(u"check", Qt::white, 18));
        connect(confirmCuisines_, &QPushButton::clicked, this, [this] {
            QTimer::singleShot(0, state_, [state = state_] { state->confirmCuisineSelection(); });
        });
        column->addWidget(confirmCuisines_);
        break;
    }
    // Steps 3 and 4 share one layout and differ in the heading, the list of labels and the state
    // method called. The names follow the list position, so the first chip is protein_0 in step 3
    // and focus_0 in step 4.
    case 3:
    case 4: {
        column->addWidget(heading(step == 3 ? QStringLiteral("Select Protein & Kitchen Staples:") : QStringLiteral("Select Health & Energy Focus:")));
        auto* chips = new QWidget(bar);
        auto* flow = new FlowLayout(chips, 6, 6);
        const QStringList& labels = step == 3 ? dc::proteinOptions() : dc::focusOptions();
        for (int i = 0; i < labels.size(); ++i) {
            const QString label = labels.at(i);
            QPushButton* b = chipButton(label, chips, QStringLiteral("%1_%2").arg(step == 3 ? QStringLiteral("protein") : QStringLiteral("focus")).arg(i));
            connect(b, &QPushButton::clicked, this, [this, step, label] {
                QTimer::singleShot(0, state_, [state = state_, step, label] {
                    if (step == 3) {
                        state->selectProtein(label);
                    } else {
                        state->selectFocus(label);
                    }
                });
            });
            flow->addWidget(b);
        }
        column->addWidget(chips);
        break;
    }
    // Reached with step 5, since rebuildOptionsBar() sends 6 and above to the quick prompts. The
    // button stays in place while the menu is made, and syncOptionsBar() switches its busy look on
    // and off.
    default: {
        generateButton_ = new ProgressButton(QStringLiteral("⚡ Generate Tomorrow's Food Menu"), bar);
        generateButton_->setObjectName(QStringLiteral("generateMenu"));
        generateButton_->setAccessibleName(QStringLiteral("Generate Tomorrow's Food Menu"));
        generateButton_->setIdleIcon(MaterialIcons::icon(u"auto_awesome", Qt::white, 18));
        generateButton_->setBusyText(QStringLiteral("Crafting 2-Option Menu..."));
        generateButton_->setMinimumHeight(46);
        generateButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                                      " font-weight: 700; padding: 8px 16px; }"
                                                      "QPushButton:disabled { background: #5F9E97; color: #E0F2F1; }")
                                           .arg(diet_ui::accent().name()));
        connect(generateButton_, &QPushButton::clicked, this, [this] { fireAndForget(state_->generateMenu()); });
        column->addWidget(generateButton_);
        break;
    }
    }
    return bar;
}

QWidget* AIDietPlannerChatbotSheet::quickPromptsBar() {
    auto* strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("quickPrompts"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFocusPolicy(Qt::NoFocus);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The row is resized with the strip, so it fills a wide sheet; on a narrow one, the minimum
    // width set below makes it scroll.
    strip->setWidgetResizable(true);
    auto* row = new QWidget(strip);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 6);
    line->setSpacing(8);
    const QStringList& prompts = dc::quickPrompts();
    for (int i = 0; i < prompts.size(); ++i) {
        const QString prompt = prompts.at(i);
        QPushButton* chip = chipButton(prompt, row, QStringLiteral("quickPrompt_%1").arg(i));
        // The row scrolls sideways: each chip keeps its whole label.
        chip->ensurePolished();
        // The size hint is read after polishing, when the style's font and padding are in force;
        // read earlier, it could come out too small and cut the label.
        chip->setMinimumWidth(chip->sizeHint().width());
        connect(chip, &QPushButton::clicked, this, [this, prompt] { fireAndForget(state_->sendPrompt(prompt)); });
        line->addWidget(chip);
    }
    line->addStretch(1);
    // Set after all chips are in the row. Without it, the resizable scroll area could make the row
    // narrower than its content.
    row->setMinimumWidth(row->sizeHint().width());
    strip->setWidget(row);
    // The height is fixed and the vertical bar is off, so whatever does not fit is cut. The extra
    // 14 px leave room for the horizontal scroll bar.
    strip->setFixedHeight(row->sizeHint().height() + 14);
    return strip;
}

void AIDietPlannerChatbotSheet::syncOptionsBar() {
    // The counter exists only in the cuisine step, and the chips and the confirm button are made
    // along with it, so this one test covers all three. With three cuisines chosen, the texts read
    // "3 selected" and "Confirm 3 Cuisines ➔".
    if (cuisineCounter_) {
        const QStringList& chosen = state_->selectedCuisines();
        cuisineCounter_->setText(QStringLiteral("%1 selected").arg(chosen.size()));
        for (QPushButton* chip : cuisineChips_) {
            const bool on = chosen.contains(chip->property("cuisine").toString());
            // Setting the check from code does not send clicked(), so this does not lead back into
            // toggleCuisine().
            chip->setChecked(on);
            chip->setIcon(on ? MaterialIcons::icon(u"check", diet_ui::accent(), 16) : QIcon());
        }
        confirmCuisines_->setText(QStringLiteral("Confirm %1 Cuisines ➔").arg(chosen.size()));
    }
    if (generateButton_) generateButton_->setBusy(state_->isGenerating());
}

// ---- questions

void AIDietPlannerChatbotSheet::sendInput() {
    const QString text = input_->text().trimmed();
    // Blank input is ignored. While the coach is answering, the method returns before the field is
    // cleared, so a question typed in the meantime stays there to be sent afterwards.
    if (text.isEmpty() || state_->isTyping()) return;
    input_->clear();
    fireAndForget(state_->sendPrompt(text));
}

// Slides to the current end, and does nothing when the view is already there. One animation is
// created on first use and then reused.
void AIDietPlannerChatbotSheet::scrollToBottom() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (!bar || bar->value() == bar->maximum()) return;
    if (!slide_) {
        slide_ = new QPropertyAnimation(bar, "value", this);
        slide_->setDuration(300);
        slide_->setEasingCurve(QEasingCurve::OutCubic);
    }
    // A slide still under way is stopped and started again from where it stands. If it was going
    // from 100 to 500 and has reached 320 when the maximum grows to 620, it goes on from 320 to
    // 620 without jumping back.
    slide_->stop();
    slide_->setStartValue(bar->value());
    slide_->setEndValue(bar->maximum());
    slide_->start();
}

// Sets the keyboard order from top to bottom: close, the buttons in the bubbles, the options bar,
// the field, send. Buttons come and go with messages and steps, so sync() rebuilds the whole order
// each time.
void AIDietPlannerChatbotSheet::updateTabOrder() {
    QList<QWidget*> stops{closeButton_};
    for (const Bubble& b : bubbles_) {
        if (!b.frame) continue;
        for (QPushButton* button : b.frame->findChildren<QPushButton*>()) {
            // Visibility is tested relative to the bubble, so the order also comes out right
            // before the sheet itself is shown. Retired previews that still await deletion are
            // hidden, and their buttons drop out here.
            if (button->isVisibleTo(b.frame)) stops << button;
        }
    }
    if (optionsBar_) {
        for (QPushButton* button : optionsBar_->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(optionsBar_)) stops << button;
        }
    }
    stops << input_ << sendButton_;
    FormKeys::tabOrder(stops);
}
