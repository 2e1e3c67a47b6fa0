/*
 * Shows the analysis of the chosen period as one scrolling page, built from scratch out of
 * DietTrackerState. A change in the state queues a rebuild, which puts up a loading page, a
 * failure page with a retry, or the full report. The controls do not edit the page: they call the
 * state, and its changed signal brings the next rebuild. Since the widgets are replaced each time,
 * keyboard focus is carried over by object name. The functions in the insights namespace hold the
 * formatting and colour rules that the page applies.
 */
#include "features/diet/presentation/insights_tab.h"

#include "core/app/async.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/fit_list_view.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/insights_history.h"
#include "features/diet/presentation/diet_widgets.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace insights {

// A period other than "365d" and "30d" gets the weekly heading, so a new one needs its own line
// here as well as a button in periodButtons.
QString periodHeading(const QString& period) {
    if (period == QLatin1String("365d")) return QStringLiteral("1-Year Clinical AI Analysis");
    if (period == QLatin1String("30d")) return QStringLiteral("30-Day Monthly AI Analysis");
    return QStringLiteral("7-Day Weekly AI Analysis");
}

int macroPercent(double average, double reference) {
    // Without a positive reference there is nothing to measure against, and the division below
    // would be meaningless.
    if (reference <= 0) return 0;
    // The ratio is limited before rounding: 60 of 75 gives 80, 280 of 220 stops at 100, and a
    // negative average gives 0. The result always fits the progress bar's range.
    return static_cast<int>(std::lround(std::clamp(average / reference, 0.0, 1.0) * 100.0));
}

QString macroText(double average, double reference) {
    // Only the percentage is capped, not the grams: an average of 280 against 220 reads "280.0g /
    // 220g (100%)".
    return QStringLiteral("%1g / %2g (%3%)")
        .arg(QString::number(average, 'f', 1))
        .arg(QString::number(reference, 'f', 0))
        .arg(macroPercent(average, reference));
}

// Matches a part of the text, so a longer category that contains "Obese" still gets the red. The
// comparison is case-sensitive, and whatever matches none of the three is green, even an empty
// string. That is why the overload for a whole assessment checks for the category first.
QColor bmiColor(const QString& category) {
    if (category.contains(QLatin1String("Obese"))) return QColor(0xDC2626);
    if (category.contains(QLatin1String("Overweight"))) return QColor(0xD97706);
    if (category.contains(QLatin1String("Underweight"))) return QColor(0x2563EB);
    return QColor(0x16A34A);
}

QColor bmiColor(const Json& assessment) {
    // No assessment says nothing about the body: no colour of a band either.
    if (!json::has(assessment, "category")) return QColor(0x64748B);
    return bmiColor(json::str(assessment, "category"));
}

// Only a JSON number is formatted; a score sent as text, for example, shows as "--".
QString bmiScoreText(const Json& assessment) {
    const Json& score = json::at(assessment, "score");
    return score.is_number() ? bmiScoreText(score.get<double>()) : QStringLiteral("--");
}

QString bmiScoreText(double score) {
    // Fifteen significant digits hide binary rounding noise, so 23.400000000000002 reads "23.4".
    // This format also drops trailing zeros, turning 22.0 into "22"; the next line puts the ".0"
    // back but leaves exponent notation alone.
    QString text = QString::number(score, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace insights

namespace {

const QColor kInk(0x1F2937);
const QColor kMuted(0x64748B);
const QColor kTeal(0x00695C);

// The transparent, borderless style lets a tinted card show through behind its labels.
QLabel* plain(const QString& text, qreal size = 0, int weight = 400, const QColor& color = kInk, const QString& name = {}) {
    return diet_ui::fontLabel(text, name, size, weight, color, QStringLiteral(" background: transparent; border: none;"));
}

QFrame* card(const QString& name, QVBoxLayout** column, const QString& background = QStringLiteral("white")) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // draw a border and rounded corners around each label inside the card as well. The name must
    // therefore equal the object name set above.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid #E5E7EB; border-radius: 14px; }").arg(name, background));
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(16, 14, 16, 14);
    (*column)->setSpacing(8);
    // The frame has no parent yet: the caller must add it to a layout, which then gives it one.
    // The column handed back belongs to the frame.
    return frame;
}

QString wholeText(const Json& report, const char* key) {
    return QString::number(json::integer(report, key, 0));
}

// The spectrum from underweight to obese, with no marker: the category pill says where one is.
class BmiSpectrum : public QWidget {
public:
    BmiSpectrum() { setFixedHeight(12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs over the current width, so the colour stops keep their proportions
        // when the page is resized; green, for example, stays at 35 % of the bar.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0.0, QColor(0x3B82F6));
        gradient.setColorAt(0.35, QColor(0x22C55E));
        gradient.setColorAt(0.65, QColor(0xFACC15));
        gradient.setColorAt(1.0, QColor(0xEF4444));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 6, 6);
    }
};

// This list and the next must each hold at least three lines: ruleColumn reads items 0 to 2
// through a plain pointer and cannot check the size. The texts are decoded with fromLatin1, so
// they must stay within Latin-1.
const char* kDos[] = {"Maintain 2.5 to 3 hours gap between dinner and sleep to prevent acid reflux.",
                      "Drink 2.5 to 3.5 Litres of water evenly spaced throughout the day.",
                      "Incorporate 30g+ of soluble dietary fiber daily for digestive and cholesterol control."};
const char* kDonts[] = {"Avoid deep-fried trans-fats, reheated cooking oils, and excess table salt.",
                        "Do not consume large sweetened or carbonated beverages during heavy meals.",
                        "Avoid skipping breakfast or having heavy dinners past 9:30 PM."};

}  // namespace

InsightsTab::InsightsTab(DietTrackerState& state, std::function<void()> goToTracker, QWidget* parent)
    : QWidget(parent), state_(state), goToTracker_(std::move(goToTracker)) {
    setObjectName(QStringLiteral("insightsTab"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Several changes in a row lead to a single rebuild: the first queues it, and the others
    // return while queued_ is set. The zero timer also lets the handler that caused the change
    // finish before its page is replaced.
    connect(&state_, &Observable::changed, this, [this] {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before rebuilding, so that a change signalled during the rebuild queues
            // another one instead of being lost.
            queued_ = false;
            rebuild();
        });
    });
    // The first page is built directly, because no change signal may arrive for a while.
    rebuild();
}

// Returns a layout without a parent, which the caller must add to its own. Both the failure page
// and the report use it, so the period can be switched from either.
QHBoxLayout* InsightsTab::periodButtons() {
    auto* periods = new QHBoxLayout;
    const struct {
        const char* period;
        const char* text;
    } kPeriods[] = {{"7d", "7-Day (Weekly AI Analysis)"}, {"30d", "30-Day (Monthly AI Analysis)"}, {"365d", "1-Year AI Analysis"}};
    for (const auto& p : kPeriods) {
        const QString period = QString::fromLatin1(p.period);
        auto* button = new QPushButton(QString::fromLatin1(p.text));
        // The name is stable from one page to the next, for example "period_30d"; restoreFocus
        // relies on that to find the same button again.
        button->setObjectName(QStringLiteral("period_") + period);
        button->setAccessibleName(QString::fromLatin1(p.text));
        button->setCheckable(true);
        // Which button looks chosen is read from the state on each build, not remembered by the
        // buttons.
        const bool on = period == state_.analyticsPeriod();
        button->setChecked(on);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(on ? QStringLiteral("QPushButton { background: #00695C; color: white; border: none; border-radius: 16px;"
                                                  " padding: 7px 12px; font-weight: 700; }")
                                 : QStringLiteral("QPushButton { background: white; color: #00695C; border: 1px solid #99D5CC;"
                                                  " border-radius: 16px; padding: 7px 12px; }"));
        // The period is captured by value, since the loop's variable is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, period] { state_.chooseAnalyticsPeriod(period); });
        periods->addWidget(button);
    }
    periods->addStretch(1);
    return periods;
}

// Must run after page_ points to the new page, as the search covers only that page. With no name,
// or no widget of that name, the focus is left where it is.
void InsightsTab::restoreFocus(const QString& focusName) {
    if (focusName.isEmpty() || !page_) return;
    if (QWidget* again = page_->findChild<QWidget*>(focusName)) {
        // The focus is set one turn of the event loop later, when the new page has had a chance to
        // be shown. Another rebuild may have deleted the widget by then, which the QPointer
        // detects.
        QPointer<QWidget> guard = again;
        QTimer::singleShot(0, this, [guard] {
            if (guard && guard->isVisible()) guard->setFocus(Qt::OtherFocusReason);
        });
    }
}

void InsightsTab::rebuild() {
    // Read before the old page is hidden, because hiding it moves the focus away. The name is kept
    // only for a widget inside this tab, so a rebuild never takes the focus from another part of
    // the window.
    QWidget* focus = QApplication::focusWidget();
    const QString focusName = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    if (page_) {
        // The old page is hidden and detached at once, so it cannot share the layout with its
        // successor. Its deletion waits for the event loop, as one of its own widgets may still be
        // handling an event. Each branch below assigns page_ anew.
        page_->hide();
        page_->setParent(nullptr);
        page_->deleteLater();
    }
    // Loading is tested first and so wins over a stored failure: a retry under way shows progress,
    // not the old message.
    if (state_.isLoadingAnalytics()) {
        page_ = diet_ui::loadingPage(nullptr, kTeal, QStringLiteral("insightsLoading"), QStringLiteral("Loading the analysis"));
        layout_->addWidget(page_);
        return;
    }
    if (const std::optional<QString> failure = state_.analyticsFailure()) {
        // Never the figures of another member or period under this heading: the reason, and a retry.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(20, 16, 20, 24);
        column->addLayout(periodButtons());
        const FailurePage failed = failurePage(page, QStringLiteral("insightsFailure"),
                                               {.heading = QStringLiteral("The analysis could not be loaded."), .retryText = QStringLiteral("Retry")});
        failed.text->setText(*failure);
        // Retrying means choosing the current period again; the period is read at the moment of
        // the click.
        connect(failed.retry, &QPushButton::clicked, this, [this] { state_.chooseAnalyticsPeriod(state_.analyticsPeriod()); });
        column->addWidget(failed.page, 1);
        page_ = page;
        layout_->addWidget(page_);
        restoreFocus(focusName);
        return;
    }
    const Json& report = state_.analyticsReport();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);

    // 1. Periods.
    column->addLayout(periodButtons());

    // 2. Summary.
    QVBoxLayout* summary = nullptr;
    QFrame* summaryCard = card(QStringLiteral("insightsSummary"), &summary, QStringLiteral("#E0F2F1"));
    auto* summaryHead = new QHBoxLayout;
    summaryHead->addWidget(plain(insights::periodHeading(state_.analyticsPeriod()), 13, 800, kTeal, QStringLiteral("insightsHeading")), 1);
    auto* days = plain(wholeText(report, "days_logged") + QStringLiteral(" Logged Days"), 8.5, 700, Qt::white, QStringLiteral("insightsDaysLogged"));
    days->setWordWrap(false);
    // A new sheet replaces the label's whole sheet, so the text colour has to be given again
    // beside the background.
    days->setStyleSheet(QStringLiteral("color: white; background: #00695C; border-radius: 10px; padding: 3px 10px;"));
    summaryHead->addWidget(days);
    summary->addLayout(summaryHead);
    summary->addWidget(plain(QStringLiteral("Aggregated macronutrient metrics, meal logging consistency, step count, and wellness insights."),
                             0, 400, kMuted));
    column->addWidget(summaryCard);

    // 3. Metric cards.
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // Captures by reference, which is sound only because this lambda, like findings and ruleColumn
    // below, is called before rebuild returns and is never connected to a signal.
    const auto metric = [&](int row, int col, const QString& title, const QString& value, const QString& unit, const char* iconName,
                            const QColor& color, const QString& name) {
        QVBoxLayout* inner = nullptr;
        QFrame* frame = card(name, &inner);
        auto* head = new QHBoxLayout;
        auto* icon = new QLabel;
        MaterialIcons::setOn(icon, QString::fromLatin1(iconName), color, 20);
        head->addWidget(icon);
        head->addWidget(plain(title, 9, 600, kMuted), 1);
        inner->addLayout(head);
        // The figure is named after its card, for example "metricStepsValue", so both can be found
        // separately.
        inner->addWidget(plain(value, 18, 800, color, name + QStringLiteral("Value")));
        inner->addWidget(plain(unit, 8.5, 400, kMuted));
        grid->addWidget(frame, row, col);
    };
    metric(0, 0, QStringLiteral("Avg Calories"), wholeText(report, "avg_calories"), QStringLiteral("kcal/day"), "local_fire_department",
           QColor(0xEA580C), QStringLiteral("metricCalories"));
    // The streak comes from the state, not the report, so it does not depend on the report's
    // fields.
    metric(0, 1, QStringLiteral("Active Streak"), QString::number(state_.currentStreakDays()), QStringLiteral("days logged"), "bolt",
           QColor(0x7C3AED), QStringLiteral("metricStreak"));
    metric(1, 0, QStringLiteral("Avg Daily Steps"), wholeText(report, "avg_steps"), QStringLiteral("steps/day"), "directions_walk",
           QColor(0x2563EB), QStringLiteral("metricSteps"));
    // Protein keeps one decimal, so 62 reads "62.0g", unlike the whole numbers on the calorie and
    // step cards.
    metric(1, 1, QStringLiteral("Avg Protein"), QString::number(json::number(report, "avg_protein_g", 0), 'f', 1) + QStringLiteral("g"),
           QStringLiteral("per day"), "egg", QColor(0x16A34A), QStringLiteral("metricProtein"));
    column->addLayout(grid);

    // 4. and 5. What improved, what needs attention.
    const auto findings = [&](const QString& name, const QString& heading, const QString& line, const char* key, const char* iconName,
                              const QColor& color, const QString& emptyText) {
        QVBoxLayout* inner = nullptr;
        QFrame* frame = card(name, &inner);
        inner->addWidget(plain(heading, 12, 700));
        inner->addWidget(plain(line, 0, 400, kMuted));
        const std::vector<Json> entries = json::listOfMapsAt(report, key);
        // An empty list keeps the card and its heading and puts one hint in place of the rows.
        if (entries.empty()) inner->addWidget(plain(emptyText, 0, 400, kMuted, name + QStringLiteral("Empty")));
        for (const Json& entry : entries) {
            auto* row = new QHBoxLayout;
            auto* icon = new QLabel;
            MaterialIcons::setOn(icon, QString::fromLatin1(iconName), color, 18);
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            // Each row's title has the same object name, so findChild on the card returns just one
            // of them; findChildren is needed for the full set.
            texts->addWidget(plain(json::str(entry, "title"), 0, 700, kInk, name + QStringLiteral("Title")));
            texts->addWidget(plain(json::str(entry, "detail"), 0, 400, kMuted));
            row->addLayout(texts, 1);
            inner->addLayout(row);
        }
        column->addWidget(frame);
    };
    findings(QStringLiteral("improvements"), QStringLiteral("🌟 What You Improved in Health"),
             QStringLiteral("Clinically verified positive trends observed during this tracking period:"), "health_improvements",
             "check_circle", QColor(0x16A34A),
             QStringLiteral("Keep logging for 3-5 days to unlock personalized health improvement analytics."));
    findings(QStringLiteral("deteriorations"), QStringLiteral("⚠️ What Needs Attention in Your Diet"),
             QStringLiteral("Actionable dietary warnings and nutrient gaps to correct:"), "diet_deteriorations", "info",
             QColor(0xD97706), QStringLiteral("No critical dietary deteriorations detected. You are maintaining excellent balance!"));

    // 6. Macronutrients.
    QVBoxLayout* macros = nullptr;
    QFrame* macroCard = card(QStringLiteral("macroCard"), &macros);
    macros->addWidget(plain(QStringLiteral("Average Macronutrient Breakdown"), 12, 700));
    // The references are fixed here in grams and do not come from the member's plan. An average of
    // 60 g of protein against 75 gives "60.0g / 75g (80%)" and a bar at 80.
    const struct {
        const char* name;
        const char* key;
        double reference;
        QColor color;
        const char* icon;
    } kMacros[] = {{"Carbs", "avg_carbs_g", 220, QColor(0xF59E0B), "bakery_dining"},
                   {"Protein", "avg_protein_g", 75, QColor(0x16A34A), "egg"},
                   {"Fats", "avg_fat_g", 50, QColor(0xEF4444), "opacity"},
                   {"Fiber", "avg_fiber_g", 35, QColor(0x8B5CF6), "grass"}};
    for (const auto& m : kMacros) {
        const double average = json::number(report, m.key, 0);
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel;
        MaterialIcons::setOn(icon, QString::fromLatin1(m.icon), m.color, 18);
        row->addWidget(icon);
        row->addWidget(plain(QString::fromLatin1(m.name), 0, 600), 1);
        auto* value = plain(insights::macroText(average, m.reference), 0, 500, kMuted, QStringLiteral("macro_") + QString::fromLatin1(m.name));
        value->setWordWrap(false);
        row->addWidget(value);
        macros->addLayout(row);
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("macroBar_") + QString::fromLatin1(m.name));
        bar->setRange(0, 100);
        // Takes the percentage from the same function as the text above it, so the two cannot
        // disagree.
        bar->setValue(insights::macroPercent(average, m.reference));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // The bar shows no text of its own, so a screen reader gets the figure from this name,
        // such as "Protein 80%".
        bar->setAccessibleName(QStringLiteral("%1 %2%").arg(QString::fromLatin1(m.name)).arg(bar->value()));
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: #F1F5F9; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                               .arg(m.color.name()));
        macros->addWidget(bar);
    }
    column->addWidget(macroCard);

    // 7. BMI.
    const Json bmi = json::mapAt(state_.dietPlanForInsights(), "bmi_assessment");
    // What the plan does not say shows as "--": a made-up healthy figure would read as a finding.
    const QString category = json::str(bmi, "category", QStringLiteral("--"));
    // The colour is worked out from the assessment, not from the category text above: the text
    // overload matches nothing in "--" and would paint a missing assessment green.
    const QColor bmiColor = insights::bmiColor(bmi);
    QVBoxLayout* bmiColumn = nullptr;
    QFrame* bmiCard = card(QStringLiteral("bmiCard"), &bmiColumn);
    auto* bmiHead = new QHBoxLayout;
    bmiHead->addWidget(plain(QStringLiteral("BMI & Clinical Body Composition"), 12, 700), 1);
    auto* pill = plain(category, 8.5, 700, Qt::white, QStringLiteral("bmiCategory"));
    pill->setWordWrap(false);
    pill->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 3px 10px;").arg(bmiColor.name()));
    bmiHead->addWidget(pill);
    bmiColumn->addLayout(bmiHead);
    bmiColumn->addWidget(new BmiSpectrum);
    auto* bands = new QHBoxLayout;
    // These limits are labels only. The score is not compared with them here; the pill shows the
    // category that the plan states.
    for (const char* band : {"Underweight (<18.5)", "Normal (18.5-24.9)", "Overweight (25-30)", "Obese (>30)"}) {
        auto* label = plain(QString::fromLatin1(band), 8, 500, kMuted);
        label->setAlignment(Qt::AlignCenter);
        bands->addWidget(label, 1);
    }
    bmiColumn->addLayout(bands);
    auto* boxes = new QHBoxLayout;
    QVBoxLayout* current = nullptr;
    QFrame* currentBox = card(QStringLiteral("bmiCurrent"), &current, QStringLiteral("#F8FAFC"));
    current->addWidget(plain(QStringLiteral("Current BMI"), 8.5, 600, kMuted));
    // The score shares the pill's colour, so a number without a category still appears in the
    // neutral grey.
    auto* score = plain(insights::bmiScoreText(bmi), 18, 800, bmiColor, QStringLiteral("bmiScore"));
    current->addWidget(score);
    QVBoxLayout* ideal = nullptr;
    QFrame* idealBox = card(QStringLiteral("bmiIdeal"), &ideal, QStringLiteral("#F8FAFC"));
    ideal->addWidget(plain(QStringLiteral("Ideal Weight Range"), 8.5, 600, kMuted));
    ideal->addWidget(plain(json::str(bmi, "ideal_weight_range", QStringLiteral("--")), 14, 700, kInk, QStringLiteral("bmiIdealRange")));
    boxes->addWidget(currentBox, 1);
    boxes->addWidget(idealBox, 1);
    bmiColumn->addLayout(boxes);
    QVBoxLayout* advice = nullptr;
    QFrame* adviceBox = card(QStringLiteral("bmiAdvice"), &advice, QStringLiteral("#F0FDFA"));
    // Advice does not fall back to "--" like the other fields: the general sentence makes no
    // statement about the member's own figures.
    advice->addWidget(plain(json::str(bmi, "clinical_advice", QStringLiteral("Maintain balanced macronutrients and active daily steps.")),
                            0, 400, kInk, QStringLiteral("bmiAdviceText")));
    bmiColumn->addWidget(adviceBox);
    column->addWidget(bmiCard);

    // 8. Rules.
    QVBoxLayout* rules = nullptr;
    QFrame* rulesCard = card(QStringLiteral("rulesCard"), &rules);
    auto* rulesRow = new QHBoxLayout;
    const auto ruleColumn = [&](const QString& heading, const char* const* items, const QColor& color) {
        auto* list = new QVBoxLayout;
        list->addWidget(plain(heading, 11, 700, color));
        for (int i = 0; i < 3; ++i) list->addWidget(plain(QStringLiteral("• ") + QString::fromLatin1(items[i]), 9.5, 400, kInk));
        // The stretch keeps both lists aligned at the top when their texts wrap to different
        // heights.
        list->addStretch(1);
        rulesRow->addLayout(list, 1);
    };
    ruleColumn(QStringLiteral("Clinical Do's"), kDos, QColor(0x16A34A));
    ruleColumn(QStringLiteral("Clinical Don'ts"), kDonts, QColor(0xDC2626));
    rules->addLayout(rulesRow);
    column->addWidget(rulesCard);

    // 9. and 10. Logged days.
    const std::vector<Json> history = json::listOfMapsAt(report, "daily_history");
    auto* historyHead = new QHBoxLayout;
    historyHead->addWidget(plain(QStringLiteral("Logged History Days"), 12, 700), 1);
    // Counts the entries actually listed, while the pill in the summary shows the report's own
    // days_logged; the two come from separate fields.
    historyHead->addWidget(plain(QStringLiteral("%1 Days Recorded").arg(history.size()), 9, 600, kMuted, QStringLiteral("historyCount")));
    column->addLayout(historyHead);
    if (history.empty()) {
        QVBoxLayout* empty = nullptr;
        QFrame* emptyBox = card(QStringLiteral("historyEmpty"), &empty, QStringLiteral("#F8FAFC"));
        for (const char* line : {"No daily logs recorded in this period yet.", "Go to 'Daily Tracker' and log your daily nutrition!"}) {
            auto* label = plain(QString::fromLatin1(line), 0, 500, kMuted);
            label->setAlignment(Qt::AlignCenter);
            empty->addWidget(label);
        }
        column->addWidget(emptyBox);
    }
    if (!history.empty()) {
        // Up to a year of days: painted cards in a list as tall as its rows; the page scrolls.
        auto* model = new HistoryDayModel(content);
        model->setDays(history);
        // The list and its model are both children of content, so they go away together with the
        // page at the next rebuild.
        auto* list = new FitListView(content);
        list->setObjectName(QStringLiteral("historyList"));
        // Appended to the existing sheet, because setting only the new rule would discard the
        // styling the view already has.
        list->setStyleSheet(list->styleSheet() + QStringLiteral("QListView { padding: 0; }"));
        list->setAccessibleName(QStringLiteral("Logged History Days"));
        // A view does not take ownership of its delegate, hence the explicit parent.
        list->setItemDelegate(new HistoryDayDelegate(list));
        list->setModel(model);
        // The delegate paints the button with this same function, so the clickable area stays on
        // the visible pill if the card's measurements change.
        list->setButtonRect(&HistoryDayDelegate::buttonRect);
        // This lambda outlives rebuild, so it holds the model's pointer by value and nothing local
        // by reference.
        const auto open = [this, model](int row) {
            const QString logDate = model->logDateAt(row);
            // An empty, malformed or impossible date, such as the 30th of February, makes the row
            // do nothing. The trimming serves only this check; openHistoryDay receives the text as
            // it was sent.
            if (!QDate::fromString(logDate.trimmed(), Qt::ISODate).isValid()) return;
            // The order matters: the day is opened first, and the tracker is shown only if that
            // returned true and a callback was given.
            if (state_.openHistoryDay(logDate) && goToTracker_) goToTracker_();
        };
        connect(list, &FitListView::buttonClicked, this, open);
        // The second way to open a day, through the view's own activation such as the Enter key,
        // leads to the same steps as a click on the painted button.
        connect(list, &QAbstractItemView::activated, this, [open](const QModelIndex& index) { open(index.row()); });
        column->addWidget(list);
    }
    // Takes up spare height, so a short report stays at the top instead of spreading its cards
    // apart.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("insightsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the Tab order, so the focus goes straight to the
    // controls inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of content here, and with it of everything built above.
    scroll->setWidget(content);
    // Set before restoreFocus is called, which looks for the earlier widget's name inside page_.
    page_ = scroll;
    layout_->addWidget(page_);
    restoreFocus(focusName);
}
