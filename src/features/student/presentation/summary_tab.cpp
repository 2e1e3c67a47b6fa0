/*
 * Builds the student's summary page from the state's summary JSON and paints the seven-day skills
 * curve. StudentSummaryTab keeps one scroll area for its whole life, and sync() replaces the page
 * inside it whenever the summary, the period or the failure flag has changed. The helpers of
 * PracticeSummary turn the raw JSON into trend, counts, competencies and feedback, so the code
 * here deals with layout, colours and wording. A click on a period button goes only to the state;
 * the page shows the new period at the next sync().
 */
#include "features/student/presentation/summary_tab.h"

#include "core/widgets/centered_column.h"
#include "core/widgets/material_icons.h"
#include "features/student/data/practice_summary.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace sm = PracticeSummary;
namespace ps = PracticeStyle;

// Takes the rows by value and keeps them unchanged, so new data means a new chart. Only the height
// is fixed; the width comes from the layout.
SkillsChart::SkillsChart(std::vector<Json> rows, QWidget* parent) : QWidget(parent), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("skillsChart"));
    setFixedHeight(170);
    setAccessibleName(QStringLiteral("Skills progression curve"));
}

// Computes the geometry afresh at each paint from the current size, so a resize needs no extra
// handling. The order of drawing is the stacking order: grid and labels first, then the fill, the
// curve, and last the dots with their values. Empty rows leave the widget blank, because the paths
// below start from the first point.
void SkillsChart::paintEvent(QPaintEvent*) {
    if (rows_.empty()) return;
    const sm::ChartGeometry g = sm::chartGeometry(rows_, width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont label = font();
    label.setPointSizeF(10);
    label.setWeight(QFont::DemiBold);
    const QColor slate(0x64, 0x74, 0x8B);
    for (const sm::GridLine& line : g.grid) {
        p.setPen(QPen(QColor(0, 0, 0, 15), 1));
        p.drawLine(QPointF(g.left, line.y), QPointF(g.right, line.y));
        p.setFont(label);
        p.setPen(slate);
        const QFontMetricsF fm(label);
        // drawText() takes the baseline, so half of ascent minus descent centres the label on its
        // grid line. With ascent 10 and descent 3 the baseline lies 3.5 below the line and the
        // text reaches 6.5 to either side.
        p.drawText(QPointF(2, line.y + (fm.ascent() - fm.descent()) / 2), line.label);
    }
    const QFontMetricsF lm(label);
    for (const sm::ChartPoint& pt : g.points) {
        // A point without a day gets no caption, but its dot and its part of the curve are still
        // drawn.
        if (pt.day.isEmpty()) continue;
        p.setPen(slate);
        // Centres the day under its point. Adding the ascent puts the top of the text 22 pixels
        // above the bottom edge, at y = 148 for the fixed height of 170.
        p.drawText(QPointF(pt.at.x() - lm.horizontalAdvance(pt.day) / 2, height() - 22 + lm.ascent()), pt.day);
    }
    const QColor green(0x10, 0xB9, 0x81);
    // front() here and back() below rely on chartGeometry() giving at least one point for rows
    // that are not empty.
    QPainterPath curve(g.points.front().at);
    for (const sm::ChartSegment& s : g.segments) curve.cubicTo(s.control1, s.control2, s.to);
    // The fill needs a closed outline of its own: up from the baseline to the first point, along
    // the same segments as the curve, then down to the baseline under the last point. Stroking
    // this path instead of the curve would also draw the sides and the bottom.
    QPainterPath area(QPointF(g.points.front().at.x(), g.baseline));
    area.lineTo(g.points.front().at);
    for (const sm::ChartSegment& s : g.segments) area.cubicTo(s.control1, s.control2, s.to);
    area.lineTo(QPointF(g.points.back().at.x(), g.baseline));
    area.closeSubpath();
    // The gradient runs from the top of the plot to the baseline, not from the curve, so a low
    // stretch of the curve gets a paler fill than a high one.
    QLinearGradient fill(QPointF(0, g.top), QPointF(0, g.baseline));
    QColor top = green;
    top.setAlphaF(0.35);
    QColor bottom = green;
    bottom.setAlphaF(0.0);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(area, fill);
    // Without segments there is no line to stroke, and the area has no width; the dots below still
    // show the data.
    if (!g.segments.empty()) {
        p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    }
    QFont value = font();
    value.setPointSizeF(9.5);
    value.setWeight(QFont::Bold);
    const QFontMetricsF vm(value);
    for (const sm::ChartPoint& pt : g.points) {
        // The value label of the previous point leaves a pen set, which would outline this dot if
        // it were not cleared. The white circle of half the radius then turns the green dot into a
        // ring.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x04, 0x78, 0x57));
        p.drawEllipse(pt.at, 5, 5);
        p.setBrush(Qt::white);
        p.drawEllipse(pt.at, 2.5, 2.5);
        if (pt.valueLabel) {
            p.setFont(value);
            p.setPen(QColor(0x06, 0x5F, 0x46));
            // Puts the bottom of the text 4 pixels above the centre of the dot. With the point at
            // y = 60 and a descent of 2, the baseline is 54 and the descent ends at 56.
            p.drawText(QPointF(pt.at.x() - vm.horizontalAdvance(*pt.valueLabel) / 2, pt.at.y() - 4 - vm.descent()), *pt.valueLabel);
        }
    }
}

namespace {

// Makes a rounded card owned by its parent. The name is both the object name and the selector, so
// the border stays on this frame and does not spread to frames inside it; it must therefore be
// usable as a style sheet identifier. The second rule is needed because QLabel is itself a QFrame.
QFrame* box(QWidget* parent, const QString& name, const QString& ground, const QString& border) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; } QFrame#%1 QLabel { border: none; background: transparent; }")
                         .arg(name, ground, border));
    return f;
}

// Builds one figure card from a single accent colour: 8% of it as ground, 50% as border, full
// strength for the icon. The colours are written as HexArgb because the plain name() drops the
// alpha: green 10B981 at 8% becomes #1410b981.
QWidget* metricCard(const QString& name, const QColor& accent, const char16_t* icon, const QString& label, const QString& value, QWidget* parent) {
    QColor fill = accent;
    fill.setAlphaF(0.08);
    QColor edge = accent;
    edge.setAlphaF(0.5);
    // The card's name gets a suffix because the value label below carries the plain one. With the
    // same name on both, the card's QFrame selector would match the label too and give it a
    // border.
    auto* card = box(parent, name + QStringLiteral("Card"), fill.name(QColor::HexArgb), edge.name(QColor::HexArgb));
    auto* l = new QHBoxLayout(card);
    auto* i = new QLabel(card);
    MaterialIcons::setOn(i, QStringView(icon), accent, 26);
    i->setAccessibleName(label);
    l->addWidget(i);
    auto* texts = new QVBoxLayout();
    auto* v = ps::label(value, card, 20, QFont::Black);
    v->setObjectName(name);
    texts->addWidget(v);
    auto* t = ps::label(label, card, 11);
    t->setStyleSheet(QStringLiteral("color: #64748B;"));
    texts->addWidget(t);
    l->addLayout(texts, 1);
    return card;
}

}  // namespace

// Creates the scroll area before the first sync(), which uses it at once. The state is held by
// reference and must outlive the tab.
StudentSummaryTab::StudentSummaryTab(StudentPracticeState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("studentSummaryTab"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    area_ = ps::verticalScroll(this);
    l->addWidget(area_);
    sync();
}

void StudentSummaryTab::sync() {
    const Json& summary = state_.summary();
    // The failure flag has to be part of the signature: a failed load also leaves an empty object,
    // so without the mark an empty summary and a failed one would look the same and the page would
    // not switch between them.
    const QByteArray signature = json::dump(summary) + state_.summaryPeriod().toUtf8() + (state_.summaryFailed() ? "!" : "");
    // Returning early matters for the silent refresh: replacing the page scrolls back to the top
    // and deletes the button that has focus. The test for a widget makes sure the first call
    // builds a page.
    if (signature == shown_ && area_->widget()) return;
    shown_ = signature;
    // Has to be read before setWidget() below, which deletes the old page together with its
    // focused child.
    const bool hadFocus = area_->widget() && area_->widget()->isAncestorOf(focusWidget());

    // The page has no owner until setWidget() takes it, so each way out of this function from here
    // on must hand it over.
    auto* page = new CenteredColumn(860, 16, 16, 16);
    QVBoxLayout* l = page->column();
    l->setSpacing(12);

    auto* switcher = new QFrame(page);
    switcher->setObjectName(QStringLiteral("periodSwitch"));
    switcher->setStyleSheet(QStringLiteral("QFrame#periodSwitch { background: #ECEFF1; border-radius: 10px; }"
                                           "QFrame#periodSwitch QPushButton { border: none; border-radius: 8px; padding: 7px 12px; color: #455A64; background: transparent; }"
                                           "QFrame#periodSwitch QPushButton:checked { background: #00695C; color: white; font-weight: 600; }"));
    auto* sl = new QHBoxLayout(switcher);
    sl->setContentsMargins(4, 4, 4, 4);
    auto* group = new QButtonGroup(switcher);
    // The keys are the values the state holds as its period. They also form the object names
    // period_today and period_week, by which the end of this function finds the button to focus.
    // The captions hold emoji and so are read as UTF-8.
    for (const auto& [period, text] : {std::pair{"today", "📅 Today's Practice"}, std::pair{"week", "📊 This Week (7 Days)"}}) {
        auto* b = new QPushButton(QString::fromUtf8(text), switcher);
        b->setObjectName(QStringLiteral("period_") + QString::fromLatin1(period));
        b->setCheckable(true);
        // With a period other than these two, neither button is checked. setChecked() does not
        // emit clicked(), so building the page never writes back to the state.
        b->setChecked(state_.summaryPeriod() == QLatin1String(period));
        group->addButton(b);
        const QString p = QString::fromLatin1(period);
        connect(b, &QPushButton::clicked, this, [this, p] { state_.setSummaryPeriod(p); });
        sl->addWidget(b, 1);
    }
    l->addWidget(switcher);

    // The period switch above stays usable; everything that would need figures is left out.
    if (state_.summaryFailed()) {
        // An empty summary would read as "Skills Improving" with invented figures.
        auto* failed = box(page, QStringLiteral("summaryFailed"), QStringLiteral("#FFF8E1"), QStringLiteral("#FFE082"));
        auto* fl = new QVBoxLayout(failed);
        auto* t = ps::label(QStringLiteral("Your practice summary could not be loaded. It will be shown again with the next refresh."), failed, 13);
        t->setObjectName(QStringLiteral("summaryFailedText"));
        fl->addWidget(t);
        l->addWidget(failed);
        l->addStretch();
        area_->setWidget(page);
        return;
    }

    // The trend is worked out from the summary alone, without the period, so for the same summary
    // this card reads the same under both buttons. Its one flag picks colours, icon, accessible
    // name and advice, which keeps them in agreement.
    const sm::Trend trend = sm::trend(summary);
    auto* trendCard = box(page, QStringLiteral("trendCard"), trend.improving ? QStringLiteral("#ECFDF5") : QStringLiteral("#FFFBEB"),
                          trend.improving ? QStringLiteral("#A7F3D0") : QStringLiteral("#FDE68A"));
    trendCard->setProperty("improving", trend.improving);
    auto* tl = new QHBoxLayout(trendCard);
    auto* disc = new QLabel(trendCard);
    disc->setFixedSize(40, 40);
    disc->setAlignment(Qt::AlignCenter);
    // A radius of half the 40 pixel side makes a circle. The label's own style sheet wins over the
    // transparent background that the card sets for its labels; the pills below depend on this
    // too.
    disc->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(trend.improving ? "#10B981" : "#F59E0B"));
    MaterialIcons::setOn(disc, trend.improving ? u"trending_up" : u"trending_down", Qt::white, 22);
    disc->setAccessibleName(trend.improving ? QStringLiteral("Improving") : QStringLiteral("Decreasing"));
    tl->addWidget(disc);
    auto* tt = new QVBoxLayout();
    auto* headRow = new QHBoxLayout();
    auto* headline = ps::label(trend.headline, trendCard, 15, QFont::Bold);
    headline->setObjectName(QStringLiteral("trendHeadline"));
    headline->setStyleSheet(QStringLiteral("color: %1;").arg(trend.improving ? "#065F46" : "#92400E"));
    headRow->addWidget(headline);
    auto* delta = ps::label(trend.delta, trendCard, 11, QFont::Bold);
    delta->setObjectName(QStringLiteral("trendDelta"));
    delta->setWordWrap(false);
    delta->setStyleSheet(QStringLiteral("background: white; border-radius: 8px; padding: 1px 8px;"));
    headRow->addWidget(delta);
    headRow->addStretch();
    tt->addLayout(headRow);
    tt->addWidget(ps::label(trend.improving ? QStringLiteral("Your clinical totality accuracy and prescription success are progressing positively!")
                                            : QStringLiteral("Your accuracy dipped slightly this week. Review the classical repertory's rubrics and the "
                                                             "materia medica keynotes."),
                            trendCard, 12));
    tl->addLayout(tt, 1);
    l->addWidget(trendCard);

    // Here the chosen period counts. The total is taken as periodCounts() gives it and is not
    // added up from correct and wrong.
    const sm::PeriodCounts counts = sm::periodCounts(summary, state_.summaryPeriod());
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    grid->addWidget(metricCard(QStringLiteral("correctCount"), QColor(0x10, 0xB9, 0x81), u"check_circle", QStringLiteral("Correct Answers"),
                               QString::number(counts.correct), page), 0, 0);
    grid->addWidget(metricCard(QStringLiteral("wrongCount"), QColor(0xEF, 0x44, 0x44), u"cancel", QStringLiteral("Wrong / Review"),
                               QString::number(counts.wrong), page), 0, 1);
    grid->addWidget(metricCard(QStringLiteral("accuracyRate"), QColor(0x06, 0xB6, 0xD4), u"track_changes", QStringLiteral("Accuracy Rate"),
                               sm::accuracyText(counts.accuracy), page), 1, 0);
    grid->addWidget(metricCard(QStringLiteral("totalEvaluated"), QColor(0x8B, 0x5C, 0xF6), u"quiz", QStringLiteral("Total Evaluated"),
                               QString::number(counts.total), page), 1, 1);
    l->addLayout(grid);

    auto* chartCard = box(page, QStringLiteral("chartCard"), QStringLiteral("white"), QStringLiteral("#E2E8F0"));
    auto* cl = new QVBoxLayout(chartCard);
    auto* chartHead = new QHBoxLayout();
    auto* chartIcon = new QLabel(chartCard);
    MaterialIcons::setOn(chartIcon, u"show_chart", ps::teal(), 20);
    chartIcon->setAccessibleName(QStringLiteral("Chart"));
    chartHead->addWidget(chartIcon);
    chartHead->addWidget(ps::label(QStringLiteral("Skills Progression Curve (7 Days)"), chartCard, 14, QFont::Bold), 1);
    auto* target = ps::label(QStringLiteral("Target: 70%"), chartCard, 11, QFont::Bold);
    target->setWordWrap(false);
    target->setStyleSheet(QStringLiteral("background: #E0F2F1; color: #004D40; border-radius: 8px; padding: 1px 8px;"));
    chartHead->addWidget(target);
    cl->addLayout(chartHead);
    // The chart, like the lists below it, does not depend on the chosen period.
    const std::vector<Json> points = json::listOfMapsAt(summary, "daily_chart");
    if (points.empty()) {
        // Only the server's points are drawn: a made-up week would show progress nobody made.
        auto* none = ps::label(QStringLiteral("No practice data yet. Solve a case or take a mock exam to start your skills curve."), chartCard, 12);
        none->setObjectName(QStringLiteral("chartEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(120);
        none->setStyleSheet(QStringLiteral("color: #64748B;"));
        cl->addWidget(none);
    } else {
        cl->addWidget(new SkillsChart(points, chartCard));
    }
    l->addWidget(chartCard);

    l->addWidget(ps::label(QStringLiteral("Homeopathic Subject Competency"), page, 15, QFont::Bold));
    // Numbers the rows in the order of the list, competency0, competency1 and so on, which gives
    // each card a selector of its own.
    int n = 0;
    for (const Json& row : json::listOfMapsAt(summary, "subject_skills")) {
        const sm::Competency c = sm::competency(row);
        auto* r = box(page, QStringLiteral("competency%1").arg(n++), QStringLiteral("white"), QStringLiteral("#E2E8F0"));
        auto* rl = new QVBoxLayout(r);
        auto* top = new QHBoxLayout();
        top->addWidget(ps::label(c.subject, r, 13, QFont::DemiBold), 1);
        // Two separate flags are at work: strong colours the ratio and the bar, mastered colours
        // the status badge, so a row may mix the two.
        const QString tone = c.strong ? QStringLiteral("#10B981") : QStringLiteral("#F59E0B");
        auto* ratio = ps::label(c.ratio, r, 12, QFont::Bold);
        ratio->setObjectName(QStringLiteral("competencyRatio"));
        ratio->setWordWrap(false);
        ratio->setStyleSheet(QStringLiteral("color: %1;").arg(tone));
        top->addWidget(ratio);
        const QColor badge = c.mastered ? QColor(0x10, 0xB9, 0x81) : ps::teal();
        QColor tint = badge;
        tint.setAlphaF(0.15);
        auto* status = ps::label(c.status, r, 11, QFont::Bold);
        status->setObjectName(QStringLiteral("competencyStatus"));
        status->setProperty("mastered", c.mastered);
        status->setWordWrap(false);
        status->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px;").arg(badge.name(), tint.name(QColor::HexArgb)));
        top->addWidget(status);
        rl->addLayout(top);
        auto* bar = new QProgressBar(r);
        bar->setObjectName(QStringLiteral("competencyBar"));
        bar->setAccessibleName(c.subject);
        bar->setRange(0, 1000);
        // The bar takes whole numbers, so the fill is scaled to thousandths and cut off, not
        // rounded: 0.5 gives 500 and two thirds give 666. barFill must lie between 0 and 1, since
        // QProgressBar ignores a value outside its range.
        bar->setValue(static_cast<int>(c.barFill * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: #E2E8F0; border: none; border-radius: 3px; } QProgressBar::chunk { background: %1; border-radius: 3px; }").arg(tone));
        rl->addWidget(bar);
        l->addWidget(r);
    }

    l->addWidget(ps::label(QStringLiteral("Recent Questions & Case Feedback"), page, 15, QFont::Bold));
    const std::vector<Json> recent = json::listOfMapsAt(summary, "recent_history");
    if (recent.empty()) {
        auto* empty = box(page, QStringLiteral("feedbackEmpty"), QStringLiteral("white"), QStringLiteral("#E2E8F0"));
        auto* el = new QVBoxLayout(empty);
        auto* t = ps::label(QStringLiteral("No practice cases completed yet today.\nStart your daily AI Patient case or take a Mock Exam to see detailed evaluation here!"), empty, 12);
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("color: #64748B;"));
        el->addWidget(t);
        l->addWidget(empty);
    }
    // Starts the numbering again for the feedback cards. For an empty list the loop does nothing
    // and the notice above stands alone.
    n = 0;
    for (const Json& row : recent) {
        const sm::Feedback f = sm::feedback(row);
        auto* r = box(page, QStringLiteral("feedback%1").arg(n++), QStringLiteral("white"), f.passed ? QStringLiteral("#A7F3D0") : QStringLiteral("#FECACA"));
        r->setProperty("passed", f.passed);
        auto* rl = new QVBoxLayout(r);
        auto* top = new QHBoxLayout();
        top->addWidget(ps::label(f.title, r, 13, QFont::Bold), 1);
        const QColor verdictColor = f.passed ? QColor(0x05, 0x96, 0x69) : QColor(0xDC, 0x26, 0x26);
        auto* mark = new QLabel(r);
        MaterialIcons::setOn(mark, f.passed ? u"check_circle" : u"cancel", verdictColor, 16);
        // The icon is named after the verdict, so the result does not depend on seeing its shape
        // or colour.
        mark->setAccessibleName(f.passed ? QStringLiteral("Correct") : QStringLiteral("Needs Review"));
        top->addWidget(mark);
        auto* verdict = ps::label(f.passed ? QStringLiteral("Correct") : QStringLiteral("Needs Review"), r, 12, QFont::Bold);
        verdict->setObjectName(QStringLiteral("feedbackVerdict"));
        verdict->setWordWrap(false);
        verdict->setStyleSheet(QStringLiteral("color: %1;").arg(verdictColor.name()));
        top->addWidget(verdict);
        rl->addLayout(top);
        // Remedy, submission and feedback text are each optional; an empty one gets no line, so no
        // caption stands without its content.
        if (!f.remedy.isEmpty()) {
            auto* t = ps::label(QStringLiteral("Simillimum / Target: ") + f.remedy, r, 12, QFont::Bold);
            t->setStyleSheet(QStringLiteral("color: #00695C;"));
            rl->addWidget(t);
        }
        if (!f.submission.isEmpty()) {
            auto* t = ps::label(QStringLiteral("Your Submission: ") + f.submission, r, 12);
            t->setStyleSheet(QStringLiteral("color: #64748B;"));
            rl->addWidget(t);
        }
        if (!f.feedback.isEmpty()) {
            auto* t = ps::label(f.feedback, r, 12);
            QFont it = t->font();
            it.setItalic(true);
            t->setFont(it);
            // Limits the feedback to about three lines, with 2 pixels to spare: a line spacing of
            // 15 gives 47. Longer text is cut off. The italic font is set first so that the
            // metrics belong to the font on show.
            t->setMaximumHeight(t->fontMetrics().lineSpacing() * 3 + 2);
            rl->addWidget(t);
        }
        l->addWidget(r);
    }
    // Takes up the spare height, so that a short page keeps its cards together at the top.
    l->addStretch();
    area_->setWidget(page);
    // The button that was clicked went with the old page. Focus moves to the new button of the
    // current period, so keyboard users keep their place; if no button has that name, focus is
    // left alone.
    if (hadFocus) {
        if (auto* b = page->findChild<QPushButton*>(QStringLiteral("period_") + state_.summaryPeriod())) b->setFocus();
    }
}
