/*
 * Shows tomorrow's menu between a planner card and a card of daily dos and don'ts, all drawn from
 * the shared tracker state. The constructor builds the two fixed cards once; from then on each
 * change signal of the state runs sync(), which refreshes the planner texts, rebuilds the menu
 * area only when its revision or loading flag moved, and refills the rule lists only when their
 * content or the day moved. User actions write to the state or open the chat sheet, whose result
 * also goes back through the state, so the widgets hold no menu data of their own beyond what a
 * handler captured.
 */
#include "features/diet/presentation/meal_plan_tab.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/diet/data/meal_plan.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/diet_widgets.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mp = meal_plan;

namespace {

// The style is bound to the frame's object name, so it does not spread to nested frames or to
// labels, which are QFrames too. The name must therefore be usable as a style sheet id. Without a
// border colour no border rule is written.
QFrame* tinted(QWidget* parent, const QString& name, const QString& background, const QString& border = {}) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; %3 }")
                             .arg(name, background, border.isEmpty() ? QString() : QStringLiteral("border: 1px solid %1;").arg(border)));
    return frame;
}

// The default colour is an invalid QColor, which leaves the style's own colour in place. The style
// is copied first, so the shared theme is not altered.
QLabel* text(const QString& t, const TextStyle& style, QWidget* parent, const QString& name = {}, const QColor& colour = {}) {
    TextStyle s = style;
    if (colour.isValid()) s.color = colour;
    return diet_ui::label(t, s, parent, name);
}

// Text, background and edge come from one colour that differs only in alpha. The orange #EA580C
// with alpha 28 becomes #1cea580c for the background, and with alpha 70 #46ea580c for the edge,
// the alpha byte coming first.
QWidget* nutrientChip(const QString& emoji, const QString& value, const QColor& colour, QWidget* parent) {
    auto* chip = new QLabel(emoji + QStringLiteral(" ") + value, parent);
    chip->setObjectName(QStringLiteral("nutrientChip"));
    chip->setTextFormat(Qt::PlainText);
    QColor tint = colour;
    tint.setAlpha(28);
    QColor edge = colour;
    edge.setAlpha(70);
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 3px 8px;"
                                       " font-weight: 600; }")
                            .arg(colour.name(), tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    return chip;
}

// Stacks the coloured value above its grey caption. The box takes no margins of its own, so the
// spacing between pills is left to the row that holds them.
QWidget* macroPill(const QString& label, const QString& value, const QColor& colour, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TextStyle strong = AppTheme::current().text.titleSmall;
    QLabel* v = text(value, strong, box, QStringLiteral("macroValue"), colour);
    v->setAlignment(Qt::AlignCenter);
    column->addWidget(v);
    QLabel* l = text(label, AppTheme::current().text.labelSmall, box, {}, QColor(0x78, 0x90, 0x9C));
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
    return box;
}

}  // namespace

// The cards and the menu layout must exist before the first sync(), which writes to their labels,
// buttons and lists without null checks. That call also fills the tab at once instead of leaving
// it blank until the state next changes.
MealPlanTab::MealPlanTab(ServiceRegistry& services, DietTrackerState& state, QWidget* parent)
    : QWidget(parent), services_(services), state_(state) {
    setObjectName(QStringLiteral("mealPlanTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollColumn page = scrollColumn(this, 980, QMargins(20, 16, 20, 28));
    scroll_ = page.scroll;
    outer->addWidget(page.scroll);
    page.layout->setSpacing(14);
    page.layout->addWidget(plannerCard());
    // The menu has a host and layout of its own between the two fixed cards, so its widgets can be
    // thrown away and added again without disturbing the order of the page.
    auto* menuHost = new QWidget(page.column);
    menuArea_ = new QVBoxLayout(menuHost);
    menuArea_->setContentsMargins(0, 0, 0, 0);
    menuArea_->setSpacing(12);
    page.layout->addWidget(menuHost);
    page.layout->addWidget(rulesCard());
    page.layout->addStretch(1);
    // Passing this as the context object ends the connection when the tab is destroyed, so a state
    // that lives longer does not call into a dead tab.
    connect(&state_, &Observable::changed, this, &MealPlanTab::sync);
    sync();
}

void MealPlanTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refitScroll();
}

// The menu is often rebuilt while the tab is not the one shown; the scroll area then still holds
// the column at its old height, so it is asked to fit it again.
void MealPlanTab::refitScroll() {
    // The event is posted, not sent, so it is handled after the current layout changes are done.
    // The event queue takes ownership of it and deletes it.
    if (scroll_) QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
}

// The two lines and the button are created with empty text, because their wording depends on
// whether a menu was generated today; sync() fills them in.
QWidget* MealPlanTab::plannerCard() {
    QFrame* card = tinted(this, QStringLiteral("plannerCard"), QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0F172A, stop:1 #134E4A)"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    auto* robot = new QLabel(card);
    MaterialIcons::setOn(robot, u"smart_toy", QColor(0x5E, 0xEA, 0xD4), 30);
    head->addWidget(robot);
    head->addWidget(text(QStringLiteral("Tomorrow's Food Menu Planner"), AppTheme::current().text.titleLarge, card, {}, Qt::white), 1);
    column->addLayout(head);
    plannerLine_ = text(QString(), AppTheme::current().text.bodyMedium, card, QStringLiteral("plannerLine"), QColor(0xCB, 0xD5, 0xE1));
    column->addWidget(plannerLine_);
    plannerStatus_ = text(QString(), AppTheme::current().text.bodySmall, card, QStringLiteral("plannerStatus"));
    column->addWidget(plannerStatus_);
    plannerButton_ = diet_ui::filledButton(QString(), card, QStringLiteral("plannerButton"));
    column->addWidget(plannerButton_);
    // A click handler cannot await, so the coroutine is started and left to finish by itself.
    connect(plannerButton_, &QPushButton::clicked, this, [this] { fireAndForget(openDietChatbot()); });
    return card;
}

// Builds the frame of the rules once: a foldable header, the three stream buttons and two empty
// lists. The entries themselves are put in by syncRules().
QWidget* MealPlanTab::rulesCard() {
    QFrame* card = diet_ui::card(this, QStringLiteral("rulesCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    rulesHeader_ = new QToolButton(card);
    rulesHeader_->setObjectName(QStringLiteral("rulesHeader"));
    // The doubled && shows as one &, since a tool button would otherwise take it as a shortcut
    // marker.
    rulesHeader_->setText(QStringLiteral("Daily Clinical Suggestions && Vitals Protocol\nPersonalized Allopathy, Ayurveda && "
                                         "Homeopathy daily Dos && Don'ts"));
    rulesHeader_->setIcon(MaterialIcons::icon(u"health_and_safety", diet_ui::accent(), 24));
    rulesHeader_->setIconSize(QSize(24, 24));
    rulesHeader_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rulesHeader_->setCheckable(true);
    // The card starts unfolded. The header is checked before its toggled signal is connected
    // below, which is fine because the body is visible by default and already matches.
    rulesHeader_->setChecked(true);
    rulesHeader_->setAutoRaise(true);
    column->addWidget(rulesHeader_);
    rulesBody_ = new QWidget(card);
    auto* body = new QVBoxLayout(rulesBody_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    auto* head = new QHBoxLayout();
    auto* network = new QLabel(rulesBody_);
    MaterialIcons::setOn(network, u"hub", diet_ui::accent(), 22);
    head->addWidget(network);
    auto* titles = new QVBoxLayout();
    titles->addWidget(text(QStringLiteral("Daily Clinical Dos & Don'ts 🥗🔬🌿"), AppTheme::current().text.titleMedium, rulesBody_));
    titles->addWidget(text(QStringLiteral("Personalized to your vitals • Fresh guidance daily"), AppTheme::current().text.bodySmall,
                           rulesBody_, {}, QColor(0x78, 0x90, 0x9C)));
    head->addLayout(titles, 1);
    body->addLayout(head);
    auto* selector = new QHBoxLayout();
    streams_ = diet_ui::exclusiveGroup(rulesBody_);
    const struct {
        const char* label;
        const char* colour;
    } parts[] = {{"🔬 Allopathy", "#0284C7"}, {"🌿 Ayurveda", "#B45309"}, {"✨ Homeopathy", "#15803D"}};
    // The loop index serves as the button's id in the group and as the stream index stored in the
    // state. The order of the parts must therefore stay in step with that index, or a button would
    // select another stream's rules.
    for (int i = 0; i < 3; ++i) {
        QPushButton* part = diet_ui::chip(QString::fromUtf8(parts[i].label), rulesBody_);
        part->setObjectName(QStringLiteral("stream_%1").arg(i));
        part->setStyleSheet(QStringLiteral("QPushButton:checked { background: white; color: %1; border: 1.5px solid %1; font-weight: 700; }")
                                .arg(QLatin1String(parts[i].colour)));
        part->setChecked(i == state_.dietStreamIndex());
        streams_->addButton(part, i);
        selector->addWidget(part, 1);
        // Connected to clicked, which setChecked() does not emit. Checking a button from code,
        // here or in syncRules(), thus does not write back to the state and start another round of
        // changes.
        connect(part, &QPushButton::clicked, this, [this, i] { state_.setDietStreamIndex(i); });
    }
    diet_ui::keyboardChoice(streams_);
    body->addLayout(selector);
    // Builds one titled box and hands back its inner list layout through the last parameter. The
    // header sits outside that layout, so syncRules() can discard the list's widgets and leave the
    // title and tag standing.
    auto listBox = [&](const QString& name, const QString& bg, const char16_t* icon, const QColor& iconColour,
                       const QString& title, const QString& tag, QVBoxLayout** list) {
        QFrame* box = tinted(rulesBody_, name, bg);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(14, 12, 14, 12);
        auto* header = new QHBoxLayout();
        auto* i = new QLabel(box);
        MaterialIcons::setOn(i, QString::fromUtf16(icon), iconColour, 20);
        header->addWidget(i);
        header->addWidget(text(title, AppTheme::current().text.titleSmall, box), 1);
        QLabel* t = text(tag, AppTheme::current().text.labelSmall, box, {}, iconColour);
        // The tag stays on one line while the title beside it has the stretch and takes up the
        // remaining width.
        t->setWordWrap(false);
        header->addWidget(t);
        column->addLayout(header);
        *list = new QVBoxLayout();
        (*list)->setSpacing(6);
        column->addLayout(*list);
        body->addWidget(box);
    };
    listBox(QStringLiteral("dosBox"), QStringLiteral("#ECFDF5"), u"check_circle", QColor(0x15, 0x80, 0x3D),
            QStringLiteral("What to Do (Today's Actions)"), QStringLiteral("Daily New"), &dosList_);
    listBox(QStringLiteral("dontsBox"), QStringLiteral("#FEF2F2"), u"cancel", QColor(0xB9, 0x1C, 0x1C),
            QStringLiteral("What NOT to Do (Contraindications)"), QStringLiteral("Strict"), &dontsList_);
    column->addWidget(rulesBody_);
    connect(rulesHeader_, &QToolButton::toggled, rulesBody_, &QWidget::setVisible);
    return card;
}

// Safe to call at any time after construction and as often as the state changes: it only reads the
// state and brings the widgets in line with it.
void MealPlanTab::sync() {
    const bool generated = state_.alreadyGeneratedToday();
    plannerLine_->setText(generated ? QStringLiteral("Your personalized 2-option menu for tomorrow is active and locked (1x daily limit).")
                                    : QStringLiteral("Interactive AI Diet Coach crafts Option 1 & Option 2 for every meal tailored "
                                                     "to your health profile."));
    plannerStatus_->setText(generated ? QStringLiteral("Daily limit active (Generated today). Tap Chat anytime to ask for "
                                                       "substitutions, recipes, or clinical tips.")
                                      : QStringLiteral("1 Generation Available Today for Tomorrow's Menu."));
    // The status changes colour with its text, amber once today's generation is used and green
    // while it is still available.
    plannerStatus_->setStyleSheet(generated ? QStringLiteral("QLabel { background: #FEF3C7; color: #92400E; border-radius: 10px; padding: 8px 10px; }")
                                            : QStringLiteral("QLabel { background: #DCFCE7; color: #166534; border-radius: 10px; padding: 8px 10px; }"));
    plannerButton_->setText(generated ? QStringLiteral("Chat with AI Diet Coach (Substitutions && Recipes)")
                                      : QStringLiteral("Plan Tomorrow's Meals with AI Diet Coach"));
    plannerButton_->setIcon(MaterialIcons::icon(generated ? u"chat" : u"auto_awesome", Qt::white, 18));
    // Planner texts are cheap to set each time, but the menu is many widgets. Comparing with the
    // values last drawn keeps unrelated changes, such as another rules stream, from replacing the
    // meal cards.
    if (state_.menuRevision() != shownRevision_ || state_.isMenuLoading() != shownLoading_) rebuildMenu();
    syncRules();
}

// Clears the menu area and draws one of three states: a loading ring, a card inviting the user to
// plan, or the full menu. The first two return early, so what follows them can rely on a menu
// object being there.
void MealPlanTab::rebuildMenu() {
    shownRevision_ = state_.menuRevision();
    shownLoading_ = state_.isMenuLoading();
    // Deletion is deferred because a rebuild can be set off from inside a click on one of these
    // very widgets, and a button must not be destroyed while its signal is still running. Hiding
    // it takes it off the screen in the meantime, as it is no longer in the layout.
    for (QWidget* w : menuWidgets_) {
        menuArea_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    menuWidgets_.clear();
    QWidget* host = menuArea_->parentWidget();
    // Everything placed in the menu area goes through this helper. A widget added to the layout
    // but not recorded would survive the next rebuild and stay beside the new menu.
    auto add = [this](QWidget* w) {
        menuArea_->addWidget(w);
        menuWidgets_ << w;
    };
    const TextScale& t = AppTheme::current().text;
    // Loading is tested before the menu, so a menu already held in the state is not drawn while a
    // new one is being fetched.
    if (shownLoading_) {
        auto* ring = new ProgressRing(36, host);
        ring->setObjectName(QStringLiteral("menuLoading"));
        ring->setColor(diet_ui::accent());
        auto* wrap = new QWidget(host);
        auto* l = new QHBoxLayout(wrap);
        l->addWidget(ring, 0, Qt::AlignHCenter);
        add(wrap);
        return;
    }
    const Json& menu = state_.nextDayMenu();
    // Anything that is not a JSON object, null included, counts as having no menu.
    if (!menu.is_object()) {
        QFrame* card = diet_ui::card(host, QStringLiteral("noMenuCard"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(20, 18, 20, 18);
        auto* icon = new QLabel(card);
        MaterialIcons::setOn(icon, u"restaurant_menu", diet_ui::accent(), 36);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        QLabel* title = text(QStringLiteral("No Menu Generated for Tomorrow Yet"), t.titleMedium, card);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        QLabel* note = text(QStringLiteral("Tap below to launch the interactive AI Diet Coach. It will ask 4 quick questions (3 or 4 "
                                           "meals, preferred cuisine style with mixed options, protein base, and energy focus) and "
                                           "craft your exact menu with 2 options per meal!"),
                            t.bodyMedium, card, {}, AppTheme::current().colors.onSurfaceVariant);
        note->setAlignment(Qt::AlignCenter);
        column->addWidget(note);
        auto* plan = diet_ui::filledButton(QStringLiteral("Plan Tomorrow's Menu Now"), card, QStringLiteral("planMenuNow"));
        plan->setIcon(MaterialIcons::icon(u"auto_awesome", Qt::white, 18));
        column->addWidget(plan, 0, Qt::AlignHCenter);
        connect(plan, &QPushButton::clicked, this, [this] { fireAndForget(openDietChatbot()); });
        add(card);
        return;
    }

    QFrame* summary = diet_ui::card(host, QStringLiteral("menuSummary"));
    auto* sc = new QVBoxLayout(summary);
    sc->setContentsMargins(18, 14, 18, 14);
    auto* top = new QHBoxLayout();
    auto* ricon = new QLabel(summary);
    MaterialIcons::setOn(ricon, u"restaurant", diet_ui::accent(), 22);
    top->addWidget(ricon);
    // The third argument is the text shown when the menu brings no summary of its own; the focus
    // tag below has a fallback in the same way.
    top->addWidget(text(json::str(menu, "cuisine_summary", QStringLiteral("Custom Cuisine Selection")), t.titleMedium, summary,
                        QStringLiteral("cuisineSummary")),
                   1);
    QLabel* focus = text(json::str(menu, "focus_tag", QStringLiteral("Balanced")), t.labelMedium, summary, QStringLiteral("focusTag"));
    focus->setWordWrap(false);
    focus->setStyleSheet(QStringLiteral("QLabel { background: #DCFCE7; color: #166534; border-radius: 8px; padding: 3px 10px; }"));
    top->addWidget(focus);
    sc->addLayout(top);
    const Json& macros = json::at(menu, "daily_macros_target");
    // Without a target object the row of pills is left out entirely, while the summary card still
    // appears with its title and tag.
    if (macros.is_object()) {
        auto* pills = new QHBoxLayout();
        // The units are added here, so the figure taken from the menu has to come without one;
        // each pill gets the same stretch and so an equal share of the row.
        pills->addWidget(macroPill(QStringLiteral("Total Energy"), mp::shown(macros, "calories") + QStringLiteral(" kcal"),
                                   QColor(0xEA, 0x58, 0x0C), summary), 1);
        pills->addWidget(macroPill(QStringLiteral("Protein"), mp::shown(macros, "protein_g") + QStringLiteral("g"), QColor(0x0F, 0x76, 0x6E), summary), 1);
        pills->addWidget(macroPill(QStringLiteral("Carbs"), mp::shown(macros, "carbs_g") + QStringLiteral("g"), QColor(0x02, 0x84, 0xC7), summary), 1);
        pills->addWidget(macroPill(QStringLiteral("Fat"), mp::shown(macros, "fat_g") + QStringLiteral("g"), QColor(0x7C, 0x3A, 0xED), summary), 1);
        pills->addWidget(macroPill(QStringLiteral("Fiber"), mp::shown(macros, "fiber_g") + QStringLiteral("g"), QColor(0x15, 0x80, 0x3D), summary), 1);
        sc->addLayout(pills);
    }
    add(summary);
    QLabel* hint = text(QStringLiteral("Tap between Option 1 and Option 2 to pick your preferred meal for each slot."), t.bodyMedium, host,
                        QStringLiteral("swapHint"), QColor(0x1D, 0x4E, 0xD8));
    hint->setStyleSheet(QStringLiteral("QLabel { background: #EFF6FF; border-radius: 10px; padding: 8px 12px; }"));
    add(hint);
    const Json& meals = json::at(menu, "meals");
    // The cards follow the fixed order of the slot keys, not the order in the JSON. A slot missing
    // from the menu is skipped: with three meals, three cards are drawn and no gap is left.
    for (const QString& key : mp::slotKeys()) {
        const Json& slot = json::at(meals, json::toStd(key));
        if (json::has(meals, json::toStd(key))) add(mealCard(key, slot));
    }
    const Json& ritual = json::at(menu, "pre_bed_ritual");
    // The ritual is optional as a whole. Within it the timing and the benefit appear only when
    // given, whereas the drink line is always there and falls back to a default text.
    if (ritual.is_object()) {
        QFrame* card = tinted(host, QStringLiteral("ritualCard"), QStringLiteral("#312E81"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(18, 14, 18, 14);
        auto* head = new QHBoxLayout();
        auto* moon = new QLabel(card);
        MaterialIcons::setOn(moon, u"bedtime", QColor(0xC7, 0xD2, 0xFE), 22);
        head->addWidget(moon);
        head->addWidget(text(QStringLiteral("Pre-Bed Circadian Ritual"), t.titleMedium, card, {}, Qt::white), 1);
        if (json::has(ritual, "timing")) {
            QLabel* timing = text(json::str(ritual, "timing"), t.labelMedium, card, QStringLiteral("ritualTiming"), QColor(0xE0, 0xE7, 0xFF));
            timing->setWordWrap(false);
            head->addWidget(timing);
        }
        column->addLayout(head);
        TextStyle bold = t.titleSmall;
        column->addWidget(text(json::str(ritual, "drink", QStringLiteral("Warm Spiced Almond or Golden Herbal Infusion")), bold, card,
                               QStringLiteral("ritualDrink"), Qt::white));
        if (json::has(ritual, "digestive_benefit"))
            column->addWidget(text(json::str(ritual, "digestive_benefit"), t.bodySmall, card, {}, QColor(0xC7, 0xD2, 0xFE)));
        add(card);
    }
    // Closes the menu whichever meals it holds, and opens the same chat as the planner button.
    auto* recipes = diet_ui::outlinedButton(QStringLiteral("Need cooking recipe or alternative ingredients? Chat with AI"), host,
                                            QStringLiteral("recipeChat"));
    recipes->setIcon(MaterialIcons::icon(u"help_outline", diet_ui::accent(), 18));
    connect(recipes, &QPushButton::clicked, this, [this] { fireAndForget(openDietChatbot()); });
    add(recipes);
    // The area has just changed its height, so the scroll area is asked to measure the column
    // again.
    refitScroll();
}

// Draws one slot with its active option only; the other is reached through the swap button. The
// slot is the menu's entry for that key, holding both options along with the shared title and
// time.
QWidget* MealPlanTab::mealCard(const QString& key, const Json& slot) {
    const QString label = mp::slotLabel(key);
    const QString title = mp::slotTitle(slot, label);
    // Any value other than 2 counts as option 1, so an unset 0 or a stray 3 still gives a card
    // with the first option. The colours, badge and button text below all depend on this one
    // number.
    const int active = state_.activeMealOption(key) == 2 ? 2 : 1;
    const Json o = mp::option(slot, active);
    QFrame* card = tinted(menuArea_->parentWidget(), QStringLiteral("mealSlot_") + key, QStringLiteral("white"),
                          active == 2 ? QStringLiteral("#93C5FD") : QStringLiteral("#E5E7EB"));
    card->setAccessibleName(title);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    const TextScale& t = AppTheme::current().text;
    QFrame* strip = tinted(card, QStringLiteral("slotStrip"), active == 2 ? QStringLiteral("#EFF6FF") : QStringLiteral("#F8FAFC"));
    auto* head = new QHBoxLayout(strip);
    head->setContentsMargins(14, 10, 14, 10);
    // Breakfast, lunch and dinner have their own icons; any other key, such as a snack slot, falls
    // through to the cup.
    const char16_t* icon = key == QLatin1String("breakfast") ? u"wb_sunny"
                           : key == QLatin1String("lunch")   ? u"dinner_dining"
                           : key == QLatin1String("dinner")  ? u"nightlight"
                                                             : u"local_cafe";
    auto* i = new QLabel(strip);
    MaterialIcons::setOn(i, QString::fromUtf16(icon), diet_ui::accent(), 22);
    head->addWidget(i);
    auto* names = new QVBoxLayout();
    QLabel* titleLabel = text(title, t.titleSmall, strip, QStringLiteral("slotTitle"));
    titleLabel->setWordWrap(false);
    names->addWidget(titleLabel);
    const QString time = json::str(slot, "recommended_time");
    // The time line is created only when there is text for it, so a slot without one leaves no
    // empty row under the title.
    if (!time.isEmpty()) names->addWidget(text(time, t.bodySmall, strip, QStringLiteral("slotTime"), QColor(0x64, 0x74, 0x8B)));
    head->addLayout(names, 1);
    QLabel* badge = text(active == 2 ? QStringLiteral("Option 2 (Swapped)") : QStringLiteral("Option 1 (Active)"), t.labelSmall, strip,
                         QStringLiteral("optionBadge"));
    badge->setWordWrap(false);
    badge->setStyleSheet(active == 2 ? QStringLiteral("QLabel { background: #DBEAFE; color: #1D4ED8; border-radius: 8px; padding: 3px 8px; }")
                                     : QStringLiteral("QLabel { background: #DCFCE7; color: #166534; border-radius: 8px; padding: 3px 8px; }"));
    head->addWidget(badge);
    column->addWidget(strip);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(14, 0, 14, 0);
    body->setSpacing(6);
    body->addWidget(text(mp::dishName(o), t.titleMedium, card, QStringLiteral("dishName")));
    const QString description = json::str(o, "description");
    if (!description.isEmpty()) body->addWidget(text(description, t.bodyMedium, card, {}, QColor(0x47, 0x55, 0x69)));
    auto* chips = new QWidget(card);
    // The flow layout moves chips to a further row when the card is too narrow for all of them,
    // where a plain row would force a minimum width.
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->addWidget(nutrientChip(QStringLiteral("🔥"), mp::shown(o, "calories") + QStringLiteral(" kcal"), QColor(0xEA, 0x58, 0x0C), chips));
    flow->addWidget(nutrientChip(QStringLiteral("💪"), mp::shown(o, "protein_g") + QStringLiteral("g P"), QColor(0x0F, 0x76, 0x6E), chips));
    flow->addWidget(nutrientChip(QStringLiteral("🌾"), mp::shown(o, "carbs_g") + QStringLiteral("g C"), QColor(0x02, 0x84, 0xC7), chips));
    flow->addWidget(nutrientChip(QStringLiteral("🥑"), mp::shown(o, "fat_g") + QStringLiteral("g F"), QColor(0x7C, 0x3A, 0xED), chips));
    // Fiber is the one figure that may be left out; the other four chips are drawn for every
    // option.
    if (json::has(o, "fiber_g"))
        flow->addWidget(nutrientChip(QStringLiteral("🥗"), mp::shown(o, "fiber_g") + QStringLiteral("g Fiber"), QColor(0x15, 0x80, 0x3D), chips));
    body->addWidget(chips);
    const QString tip = mp::digestiveTip(o);
    if (!tip.isEmpty()) {
        QLabel* tipLabel = text(QStringLiteral("🍃 Clinical Digestive Tip: ") + tip, t.bodySmall, card, QStringLiteral("digestiveTip"),
                                QColor(0x16, 0x65, 0x34));
        tipLabel->setStyleSheet(QStringLiteral("QLabel { background: #F0FDF4; border-radius: 10px; padding: 8px 10px; }"));
        body->addWidget(tipLabel);
    }
    auto* actions = new QHBoxLayout();
    // The button names what a click will do, while the badge above names the present choice, so
    // the two always show opposite options.
    auto* swap = diet_ui::outlinedButton(active == 2 ? QStringLiteral("Switch back to Option 1") : QStringLiteral("Substitute with Option 2"),
                                         card, QStringLiteral("swapOption"));
    swap->setIcon(MaterialIcons::icon(u"swap_horiz", diet_ui::accent(), 18));
    auto* recipe = new QPushButton(QStringLiteral("Cooking Recipe"), card);
    recipe->setObjectName(QStringLiteral("cookingRecipe"));
    recipe->setProperty("variant", QStringLiteral("text"));
    recipe->setIcon(MaterialIcons::icon(u"menu_book", diet_ui::accent(), 18));
    actions->addWidget(swap);
    actions->addWidget(recipe);
    actions->addStretch(1);
    body->addLayout(actions);
    column->addLayout(body);
    // The slot is captured by copy although it arrives as a reference, because the menu in the
    // state may be replaced before or during the click. The copy keeps the message's data valid.
    connect(swap, &QPushButton::clicked, this, [this, key, slot, label] {
        // The swap returns the option now in force, which the message then describes. Reading it
        // from the card would give the old one.
        const int now = state_.swapMealOption(key);
        MessageOptions options;
        options.background = diet_ui::accent();
        options.durationMs = 2000;
        // The message is attached to the tab rather than to the card, since the swap may already
        // have sent this card to deletion.
        MessageBar::show(this, mp::swapMessage(slot, label, now), options);
    });
    connect(recipe, &QPushButton::clicked, this, [this] { fireAndForget(openDietChatbot()); });
    return card;
}

void MealPlanTab::syncRules() {
    // The day is read at every redraw from the computer's own calendar, so the entries move on at
    // local midnight.
    const QDate today = services_.get<Clock>().nowUtc().toLocalTime().date();
    // The date is turned into a running number, which picks the day's entries below and is kept to
    // notice a change of day.
    const qint64 day = mp::dayIndex(today);
    const mp::Vitals vitals = mp::vitalsFrom(state_.profileSummary());
    const mp::Stream stream = mp::streamOf(state_.dietStreamIndex());
    // Each list is first built in full for the chosen stream and the user's vitals, then narrowed
    // to the entries for this day. The same day, stream and vitals are the only inputs passed in.
    const QStringList dos = mp::shownToday(mp::dos(stream, vitals), day);
    const QStringList donts = mp::shownToday(mp::donts(stream, vitals), day);
    // Brings the buttons in line when the stream was changed elsewhere than by a click here. The
    // lookup relies on the stream's numeric value being the button's id, and the null check covers
    // a value without a button.
    if (QAbstractButton* b = streams_->button(int(stream)); b && !b->isChecked()) b->setChecked(true);
    // Most state changes leave the rules as they were; returning here keeps the existing labels
    // instead of rebuilding them each time.
    if (dos == dos_ && donts == donts_ && day == shownDay_) return;
    dos_ = dos;
    donts_ = donts;
    shownDay_ = day;
    // Both lists are emptied together, even if only one of them differs, so they always belong to
    // the same stream and day.
    for (QVBoxLayout* list : {dosList_, dontsList_}) LayoutItems::discardWidgets(list);
    // The bullet is added only to the label; the stored list keeps the bare text, which is what
    // the comparison above and shownDos() work with.
    for (const QString& d : dos_) dosList_->addWidget(text(QStringLiteral("• ") + d, AppTheme::current().text.bodyMedium, rulesBody_, QStringLiteral("doEntry")));
    for (const QString& d : donts_)
        dontsList_->addWidget(text(QStringLiteral("• ") + d, AppTheme::current().text.bodyMedium, rulesBody_, QStringLiteral("dontEntry")));
}

// Returns the entries as last drawn by syncRules(), without bullets, not a fresh calculation from
// the state.
QStringList MealPlanTab::shownDos() const { return dos_; }
QStringList MealPlanTab::shownDonts() const { return donts_; }

// The chat entry points all lead here: the planner button, the empty-state button, each card's
// recipe button and the one below the menu. None passes on which meal was clicked; the sheet gets
// the whole menu.
QCoro::Task<void> MealPlanTab::openDietChatbot() {
    QPointer<MealPlanTab> self(this);
    // The sheet reports a new menu through this callback, perhaps after the tab is gone, so it
    // holds a weak pointer and drops the result in that case. It writes only to the state; the
    // redraw follows from the change signal.
    auto* sheet = new AIDietPlannerChatbotSheet(services_, state_.profileSummary(), state_.nextDayMenu(), state_.alreadyGeneratedToday(),
                                                [self](const Json& menu, bool generated) {
                                                    if (self) self->state_.setNextDayMenu(menu, generated);
                                                });
    // Nothing after this wait touches the tab, so it may be destroyed while the sheet is open.
    co_await BottomSheet::open(this, sheet, 0.92);
}
