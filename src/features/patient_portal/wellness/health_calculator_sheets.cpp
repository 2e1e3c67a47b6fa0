/*
 * Provides two bottom sheets that turn a few body measurements into health figures: a calorie and
 * macronutrient estimate, and a body mass index with its category. Both work the same way. The
 * inputs are members, the setters change one of them and bring its slider along, and redraw()
 * recalculates the results and rewrites the labels. The formulas are in the wellness types, and
 * the code here stores nothing; the index sheet can pass control to a callback once it has closed.
 */
#include "features/patient_portal/wellness/health_calculator_sheets.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/wellness/wellness_sheet_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

namespace frame = WellnessSheetFrame;

const QColor kViolet(0xFF7C3AED);
const QColor kBlue(0xFF2563EB);
const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);

// Label, marker and goal are separate because the text on a chip may differ from the goal it sets:
// "Maintain Weight" sets "Maintain".
struct GoalChip {
    QString label;
    QString marker;  // the goal is shown selected when it contains this
    QString goal;    // what tapping sets
};

// The buttons in chips_ are created in this order, and redraw() pairs the two by index, so a new
// entry gets its button and its highlighting from here. A marker must not occur in another entry's
// goal, or two chips would show as selected.
const GoalChip kGoalChips[] = {
    {QStringLiteral("Fat Loss (-20%)"), QStringLiteral("Fat Loss"), QStringLiteral("Fat Loss (-20%)")},
    {QStringLiteral("Maintain Weight"), QStringLiteral("Maintain"), QStringLiteral("Maintain")},
    {QStringLiteral("Muscle Gain (+15%)"), QStringLiteral("Muscle Gain"), QStringLiteral("Muscle Gain (+15%)")},
};

// Hands the value label back through the reference, for redraw() to fill.
QWidget* macroColumn(QLabel*& value, const QString& caption, QWidget* parent, const QString& objectName) {
    return frame::figureColumn(value, 15, caption, kInk, kMuted, parent, objectName);
}

}  // namespace

CalorieMacroSheet::CalorieMacroSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calorieMacroSheet"));
    QVBoxLayout* layout = frame::body(this);
    layout->addWidget(frame::header(this, MaterialIcons::icon(u"local_fire_department", kViolet, 26), QColor(0xFFEDE9FE),
                                    QStringLiteral("Calorie & Macro Estimator"),
                                    QStringLiteral("Clinical BMR, TDEE & Daily Macronutrient Split"), QStringLiteral("calorie")));

    QWidget* card = frame::tintedBox(kViolet, this, QStringLiteral("calorieResultCard"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(20, 18, 20, 18);
    cv->setSpacing(6);
    target_ = frame::label(QString(), 24, true, kViolet, card, QStringLiteral("calorieTarget"));
    target_->setAlignment(Qt::AlignCenter);
    basis_ = frame::label(QString(), 10, false, kMuted, card, QStringLiteral("calorieBasis"));
    basis_->setAlignment(Qt::AlignCenter);
    cv->addWidget(target_);
    cv->addWidget(basis_);
    auto* macros = new QHBoxLayout();
    macros->addWidget(macroColumn(protein_, QStringLiteral("Protein"), card, QStringLiteral("calorieProtein")));
    macros->addWidget(macroColumn(carbs_, QStringLiteral("Carbs"), card, QStringLiteral("calorieCarbs")));
    macros->addWidget(macroColumn(fats_, QStringLiteral("Healthy Fats"), card, QStringLiteral("calorieFats")));
    cv->addLayout(macros);
    layout->addWidget(card);

    layout->addWidget(frame::label(QStringLiteral("Select Your Primary Fitness Goal"), 11, true, kInk, this));
    auto* chipRow = new QHBoxLayout();
    chipRow->setSpacing(8);
    for (const GoalChip& chip : kGoalChips) {
        auto* b = new QPushButton(chip.label, this);
        b->setObjectName(QStringLiteral("calorieGoalChip"));
        // A click toggles a checkable button by itself, but setGoal() leads to redraw(), which
        // sets every chip from goal_. Clicking the selected chip again therefore leaves it
        // selected.
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #CBD5E1; border-radius: 16px; padding: 6px 14px;"
                                        " min-width: 0px; min-height: 0px; background: white; color: #334155; }"
                                        "QPushButton:hover { background: #F5F3FF; }"
                                        "QPushButton:checked { background: #EDE9FE; border-color: #7C3AED; color: #5B21B6;"
                                        " font-weight: bold; }"));
        // A copy of the goal is captured, so each handler keeps its own value after the loop has
        // ended.
        const QString goal = chip.goal;
        connect(b, &QPushButton::clicked, this, [this, goal] { setGoal(goal); });
        chips_.append(b);
        chipRow->addWidget(b);
    }
    chipRow->addStretch(1);
    layout->addLayout(chipRow);

    bodyLine_ = frame::label(QString(), 11, true, kInk, this, QStringLiteral("calorieBodyLine"));
    layout->addWidget(bodyLine_);
    weight_ = frame::slider(35, 140, 5, kViolet, QStringLiteral("Body weight"), this, QStringLiteral("calorieWeightSlider"));
    // The position is set before the signal is connected; otherwise the slider's whole number
    // would be written back into weightKg_ while the sheet is being built.
    weight_->setValue(static_cast<int>(weightKg_));
    connect(weight_, &QSlider::valueChanged, this, [this](int kg) { setWeightKg(kg); });
    layout->addWidget(weight_);

    auto* apply = frame::filledButton(QStringLiteral("Apply Target to AI Diet Plan"), kViolet, this,
                                      QStringLiteral("calorieApply"));
    apply->setIcon(MaterialIcons::icon(u"auto_awesome", Qt::white, 18));
    // The diet plan reads no calorie target, so applying only closes the sheet.
    connect(apply, &QPushButton::clicked, this, [this] { BottomSheet::close(this); });
    layout->addWidget(apply);
    layout->addStretch(1);
    redraw();
}

QCoro::Task<void> CalorieMacroSheet::show(QWidget* anyWidget) {
    co_await BottomSheet::open(anyWidget, new CalorieMacroSheet(), 0.85);
}

// Worked out afresh on each call from the current members, so there is no cached result to keep up
// to date.
wellness::CalorieEstimate CalorieMacroSheet::estimate() const {
    return wellness::CalorieEstimate::compute(weightKg_, kHeightCm, kAge, goal_, activity_);
}

// A drag arrives with the slider already at this value, so the comparison is equal and one redraw
// follows. When code sets a new whole number within the range, say 80 while the slider is at 70,
// moving the slider calls this method again with 80; that inner call finds both equal and ends the
// recursion.
void CalorieMacroSheet::setWeightKg(double kg) {
    weightKg_ = kg;
    if (weight_->value() != static_cast<int>(kg)) weight_->setValue(static_cast<int>(kg));
    redraw();
}

// Takes any text without checking it. A goal that contains none of the markers leaves all chips
// unselected.
void CalorieMacroSheet::setGoal(const QString& goal) {
    goal_ = goal;
    redraw();
}

void CalorieMacroSheet::redraw() {
    const wellness::CalorieEstimate e = estimate();
    target_->setText(e.targetText());
    basis_->setText(e.basisText());
    protein_->setText(e.proteinText());
    carbs_->setText(e.carbText());
    fats_->setText(e.fatText());
    // The casts drop the fraction for display only: a weight of 70.9 reads as 70 kg here, while
    // the estimate uses the full value.
    bodyLine_->setText(QStringLiteral("Body Weight: %1 kg • Height: %2 cm • Age: %3")
                           .arg(static_cast<long long>(weightKg_))
                           .arg(static_cast<long long>(kHeightCm))
                           .arg(kAge));
    // Matching on the marker rather than the whole goal lets "Fat Loss" with any percentage select
    // the first chip. setChecked() does not emit clicked, so this does not call setGoal() again.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(goal_.contains(kGoalChips[i].marker));
}

// The callback may be empty; it is tested before use. redraw() comes last because it writes to
// every label and to the result card.
BmiCalculatorSheet::BmiCalculatorSheet(std::function<void()> onOpenDoctors, QWidget* parent)
    : QWidget(parent), onOpenDoctors_(std::move(onOpenDoctors)) {
    setObjectName(QStringLiteral("bmiCalculatorSheet"));
    QVBoxLayout* layout = frame::body(this);
    layout->addWidget(frame::header(this, MaterialIcons::icon(u"speed", kBlue, 26), QColor(0xFFDBEAFE),
                                    QStringLiteral("BMI & Ideal Weight Index"),
                                    QStringLiteral("Clinical Body Mass & Metabolic Range Calculator"), QStringLiteral("bmi")));

    resultCard_ = new QWidget(this);
    resultCard_->setObjectName(QStringLiteral("bmiResultCard"));
    // Makes a plain QWidget paint the background and border that redraw() gives it through a style
    // sheet.
    resultCard_->setAttribute(Qt::WA_StyledBackground, true);
    auto* rv = new QVBoxLayout(resultCard_);
    rv->setContentsMargins(20, 18, 20, 18);
    rv->setSpacing(6);
    bmi_ = frame::label(QString(), 30, true, kInk, resultCard_, QStringLiteral("bmiValue"));
    bmi_->setAlignment(Qt::AlignCenter);
    category_ = frame::label(QString(), 12, true, kInk, resultCard_, QStringLiteral("bmiCategory"));
    category_->setAlignment(Qt::AlignCenter);
    range_ = frame::label(QString(), 10, false, kMuted, resultCard_, QStringLiteral("bmiRange"));
    range_->setAlignment(Qt::AlignCenter);
    rv->addWidget(bmi_);
    rv->addWidget(category_);
    rv->addWidget(range_);
    layout->addWidget(resultCard_);

    heightLine_ = frame::label(QString(), 11, true, kInk, this, QStringLiteral("bmiHeightLine"));
    layout->addWidget(heightLine_);
    height_ = frame::slider(120, 220, 5, kBlue, QStringLiteral("Height"), this, QStringLiteral("bmiHeightSlider"));
    // Must stay ahead of the connection: a change signalled now would run redraw(), which writes
    // to the weight and advice labels that are created further down.
    height_->setValue(static_cast<int>(heightCm_));
    connect(height_, &QSlider::valueChanged, this, [this](int cm) { setHeightCm(cm); });
    layout->addWidget(height_);

    weightLine_ = frame::label(QString(), 11, true, kInk, this, QStringLiteral("bmiWeightLine"));
    layout->addWidget(weightLine_);
    weight_ = frame::slider(30, 160, 5, kBlue, QStringLiteral("Weight"), this, QStringLiteral("bmiWeightSlider"));
    // Set before connecting for the same reason, as the advice label does not exist yet.
    weight_->setValue(static_cast<int>(weightKg_));
    connect(weight_, &QSlider::valueChanged, this, [this](int kg) { setWeightKg(kg); });
    layout->addWidget(weight_);

    QWidget* adviceBox = frame::tintedBox(kBlue, this, QStringLiteral("bmiAdviceBox"));
    auto* ah = new QHBoxLayout(adviceBox);
    ah->setContentsMargins(14, 12, 14, 12);
    ah->setSpacing(10);
    auto* info = new QLabel(adviceBox);
    info->setPixmap(MaterialIcons::pixmap(u"info", kBlue, 20));
    ah->addWidget(info, 0, Qt::AlignTop);
    advice_ = frame::label(QString(), 10, false, QColor(0xFF1E3A8A), adviceBox, QStringLiteral("bmiAdvice"));
    ah->addWidget(advice_, 1);
    layout->addWidget(adviceBox);

    auto* consult = frame::filledButton(QStringLiteral("Consult Doctor or Nutrition Specialist"), kBlue, this,
                                        QStringLiteral("bmiConsult"));
    consult->setIcon(MaterialIcons::icon(u"video_call", Qt::white, 18));
    connect(consult, &QPushButton::clicked, this, [this] {
        // The callback is copied to a local first, because closing may destroy the sheet and its
        // members with it. The sheet closes before the callback runs, so whatever that opens does
        // not appear beneath it.
        auto then = onOpenDoctors_;
        BottomSheet::close(this);
        if (then) then();
    });
    layout->addWidget(consult);
    layout->addStretch(1);
    redraw();
}

// The callback is taken by value, so the coroutine owns it and can move it into the sheet without
// depending on the caller's copy.
QCoro::Task<void> BmiCalculatorSheet::show(QWidget* anyWidget, std::function<void()> onOpenDoctors) {
    co_await BottomSheet::open(anyWidget, new BmiCalculatorSheet(std::move(onOpenDoctors)), 0.82);
}

// Moving the slider from here calls this method once more through valueChanged. With 180 set while
// the slider is at 170, the inner call gets 180, finds the slider there already and only redraws.
void BmiCalculatorSheet::setHeightCm(double cm) {
    heightCm_ = cm;
    if (height_->value() != static_cast<int>(cm)) height_->setValue(static_cast<int>(cm));
    redraw();
}

// Follows the same pattern as setHeightCm(), with the weight slider's own range of 30 to 160.
void BmiCalculatorSheet::setWeightKg(double kg) {
    weightKg_ = kg;
    if (weight_->value() != static_cast<int>(kg)) weight_->setValue(static_cast<int>(kg));
    redraw();
}

// Label, colour and advice come from the one category in the result, so they change together when
// a slider crosses a boundary.
void BmiCalculatorSheet::redraw() {
    const wellness::BmiResult r = result();
    const QString colour = AppTheme::cssColor(r.category.color);
    QColor fill = r.category.color;
    // The category colour is used at three strengths: 8 percent for the card's fill, 40 percent
    // for its border and full strength for the text.
    fill.setAlphaF(0.08);
    QColor edge = r.category.color;
    edge.setAlphaF(0.4);
    // The selector names the card by its object name, so the border and rounding are not inherited
    // by the labels inside it. Renaming the object would lose the styling.
    resultCard_->setStyleSheet(QStringLiteral("QWidget#bmiResultCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                   .arg(AppTheme::cssColor(fill), AppTheme::cssColor(edge)));
    bmi_->setText(r.bmiText());
    // The transparent background lets the card's tint show behind the text.
    bmi_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    category_->setText(QStringLiteral("Category: ") + r.category.label);
    category_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    // The height is passed along with the result, so the line has to be rewritten when the height
    // moves.
    range_->setText(wellness::BmiResult::rangeText(heightCm_, r));
    heightLine_->setText(wellness::BmiResult::heightText(heightCm_));
    weightLine_->setText(wellness::BmiResult::weightText(weightKg_));
    advice_->setText(r.category.advice);
}
