/*
 * Runs the wellness widgets as real Qt widgets and checks what they derive from loosely typed
 * Json, from a width or from a colour choice. Each table slot feeds rows to its test slot, which
 * builds a fresh widget and reads the result back through accessors such as view(), badge() and
 * scene(), and often through the label texts too, so that a correct value which never reaches the
 * screen still fails. Layout and click tests size or show the widget before they measure or press
 * it. The tests share no state beyond two small text helpers.
 */
#include "core/theme/wellness_widgets.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Lets Json be stored as a meta type in the test table columns. The macro has to stand at global
// scope, so it cannot move into the namespace below.
Q_DECLARE_METATYPE(Json)

namespace {

// The child search is recursive and parents come before their own children, so the texts follow
// the order in which the labels were added. heroWithoutSceneHoldsTextOnly compares the whole list
// and depends on that order.
QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

// Formats the colour as AARRGGBB without padding, so a mismatch prints as readable hex. rgba()
// keeps the alpha; rgb() would make a translucent border or shadow look opaque here.
QString hex(const QColor& c) { return QString::number(c.rgba(), 16); }

} // namespace

// Qt Test pairs slots by name: for a test slot X it first runs X_data, then calls X once per row.
// Renaming one of a pair without the other leaves the test without its table.
class WellnessWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressBarFill_data();
    void progressBarFill();
    void unlockedMustBeTheBooleanTrue_data();
    void unlockedMustBeTheBooleanTrue();
    void rewardLineAndClaimButton_data();
    void rewardLineAndClaimButton();
    void claimButtonCallsTheAction();
    void walkingIconForStepAndWalkIds_data();
    void walkingIconForStepAndWalkIds();
    void displayTextsAndDefaults_data();
    void displayTextsAndDefaults();
    void outsideTextIsNeverRichText();

    void variantColourSets_data();
    void variantColourSets();
    void customGradientNeedsTwoColours_data();
    void customGradientNeedsTwoColours();

    void heroPlacesSceneByInnerWidth_data();
    void heroPlacesSceneByInnerWidth();
    void heroWithoutSceneHoldsTextOnly();

    void actionTileCallsItsAction();
    void actionTileWithoutActionIsDisabled();
};

// A numeric percent takes priority over the unlocked flag: -5 with unlocked true still gives 0.0.
// The flag decides only when the percent is absent or not a number, so the text "60" with unlocked
// true gives 1.0 and not 0.6. Numbers are divided by 100 and held within 0 and 1: 42.5 gives
// 0.425, and 150 gives 1.0 instead of 1.5.
void WellnessWidgetsTest::progressBarFill_data()
{
    QTest::addColumn<Json>("achievement");
    QTest::addColumn<qreal>("fraction");

    QTest::newRow("absent, unlocked: full") << Json{{"unlocked", true}} << 1.0;
    QTest::newRow("absent, locked: empty") << Json{{"unlocked", false}} << 0.0;
    QTest::newRow("absent, nothing known: empty") << Json::object() << 0.0;
    QTest::newRow("150 is full") << Json{{"progress_percent", 150}} << 1.0;
    QTest::newRow("-5 is empty") << Json{{"progress_percent", -5}, {"unlocked", true}} << 0.0;
    QTest::newRow("fraction kept") << Json{{"progress_percent", 42.5}} << 0.425;
    QTest::newRow("text percent counts as absent")
        << Json{{"progress_percent", "60"}, {"unlocked", true}} << 1.0;
}

void WellnessWidgetsTest::progressBarFill()
{
    QFETCH(Json, achievement);
    QFETCH(qreal, fraction);
    // The null action only turns off claiming; the progress fraction does not depend on it.
    const AchievementCard card(achievement, nullptr);
    QCOMPARE(card.view().progressFraction, fraction);
}

// Outside data may carry the flag as text or as a number. Neither is converted, because a loose
// reading of "true" or 1 would open the claim button for a locked achievement.
void WellnessWidgetsTest::unlockedMustBeTheBooleanTrue_data()
{
    QTest::addColumn<Json>("unlocked");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << Json(true) << true;
    QTest::newRow("text \"true\"") << Json("true") << false;
    QTest::newRow("1") << Json(1) << false;
    QTest::newRow("false") << Json(false) << false;
    QTest::newRow("null") << Json(nullptr) << false;
}

void WellnessWidgetsTest::unlockedMustBeTheBooleanTrue()
{
    QFETCH(Json, unlocked);
    QFETCH(bool, expected);

    // A reward of 50 and a non-empty action meet the other conditions for a claim button, so its
    // presence depends on the unlocked value alone.
    const AchievementCard card(Json{{"unlocked", unlocked}, {"reward_coins", 50}}, [] {});
    QCOMPARE(card.view().unlocked, expected);
    // One flag drives three visible results: the badge colour, the status label and the button.
    // Checking them together catches a card that shows gold but still says it is in progress.
    QCOMPARE(card.badge()->variant(),
             expected ? ThreeDIconVariant::gold : ThreeDIconVariant::sage);
    const QStringList texts = labelTexts(card);
    QVERIFY(texts.contains(expected ? QStringLiteral("Completed") : QStringLiteral("In progress")));
    QCOMPARE(card.claimButton() != nullptr, expected);
}

// The button needs an unlocked achievement, at least one whole coin and a reward not yet claimed.
// A missing action does not hide it but leaves it disabled. Coins are cut before they are judged:
// 49.9 becomes 49 and is shown so, while 0.9 becomes 0 and counts as no reward at all.
// reward_claimed must be the boolean true, so the text "true" leaves the reward open.
void WellnessWidgetsTest::rewardLineAndClaimButton_data()
{
    QTest::addColumn<Json>("achievement");
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<QString>("rewardLine");
    QTest::addColumn<bool>("hasButton");
    QTest::addColumn<bool>("buttonEnabled");

    QTest::newRow("0 coins, unlocked")
        << Json{{"unlocked", true}, {"reward_coins", 0}} << true
        << "Milestone badge · no coin reward" << false << false;
    QTest::newRow("coins absent") << Json{{"unlocked", true}} << true
                                  << "Milestone badge · no coin reward" << false << false;
    QTest::newRow("50 unclaimed")
        << Json{{"unlocked", true}, {"reward_coins", 50}, {"reward_claimed", false}} << true
        << "50 CareCoins on completion · awarded once" << true << true;
    QTest::newRow("50 claimed")
        << Json{{"unlocked", true}, {"reward_coins", 50}, {"reward_claimed", true}} << true
        << "50 CareCoins credited" << false << false;
    QTest::newRow("50 locked") << Json{{"unlocked", false}, {"reward_coins", 50}} << true
                               << "50 CareCoins on completion · awarded once" << false << false;
    QTest::newRow("50 unclaimed, no claim action")
        << Json{{"unlocked", true}, {"reward_coins", 50}} << false
        << "50 CareCoins on completion · awarded once" << true << false;
    QTest::newRow("fractional coins are cut")
        << Json{{"unlocked", true}, {"reward_coins", 49.9}} << true
        << "49 CareCoins on completion · awarded once" << true << true;
    QTest::newRow("under one coin is no reward")
        << Json{{"unlocked", true}, {"reward_coins", 0.9}} << true
        << "Milestone badge · no coin reward" << false << false;
    QTest::newRow("claimed as text is not claimed")
        << Json{{"unlocked", true}, {"reward_coins", 50}, {"reward_claimed", "true"}} << true
        << "50 CareCoins on completion · awarded once" << true << true;
}

void WellnessWidgetsTest::rewardLineAndClaimButton()
{
    QFETCH(Json, achievement);
    QFETCH(bool, withAction);
    QFETCH(QString, rewardLine);
    QFETCH(bool, hasButton);
    QFETCH(bool, buttonEnabled);

    // Left unset, this is an empty std::function, which is how a caller tells the card that there
    // is no claim action.
    std::function<void()> action;
    if (withAction) {
        action = [] {};
    }
    const AchievementCard card(achievement, action);
    QCOMPARE(card.view().rewardText, rewardLine);
    QVERIFY(labelTexts(card).contains(rewardLine));
    QCOMPARE(card.claimButton() != nullptr, hasButton);
    // Counts the real child buttons as well, so a button that claimButton() does not report would
    // still be noticed.
    QCOMPARE(card.findChildren<QPushButton*>().size(), hasButton ? 1 : 0);
    if (hasButton) {
        QCOMPARE(card.claimButton()->text(), QStringLiteral("Claim completed rewards"));
        QCOMPARE(card.claimButton()->isEnabled(), buttonEnabled);
    }
}

// The counter is declared before the card because the lambda holds a reference to it; in this
// order it outlives the card that stores the lambda.
void WellnessWidgetsTest::claimButtonCallsTheAction()
{
    int claims = 0;
    AchievementCard card(Json{{"unlocked", true}, {"reward_coins", 50}}, [&claims] { ++claims; });
    // Showing the card activates its layout and gives the button its final geometry. mouseClick
    // without a position aims at the centre of the button.
    card.show();
    QVERIFY(card.claimButton());
    QTest::mouseClick(card.claimButton(), Qt::LeftButton);
    QCOMPARE(claims, 1);
}

// The match is a case-sensitive search anywhere in the id: "sidewalker" contains "walk" and
// passes, while "STEP_7" and "Walk_7" do not. Only the id is consulted, so a name of "steps" has
// no effect, and a numeric id simply falls back to the other icon.
void WellnessWidgetsTest::walkingIconForStepAndWalkIds_data()
{
    QTest::addColumn<Json>("achievement");
    QTest::addColumn<bool>("walking");

    QTest::newRow("steps") << Json{{"id", "daily_steps_7"}} << true;
    QTest::newRow("walk") << Json{{"id", "walk_30"}} << true;
    QTest::newRow("walk inside a word") << Json{{"id", "sidewalker"}} << true;
    QTest::newRow("meal") << Json{{"id", "meal_7"}} << false;
    QTest::newRow("capitals") << Json{{"id", "STEP_7"}} << false;
    QTest::newRow("capital W") << Json{{"id", "Walk_7"}} << false;
    QTest::newRow("missing id") << Json{{"name", "steps"}} << false;
    QTest::newRow("numeric id") << Json{{"id", 7}} << false;
}

void WellnessWidgetsTest::walkingIconForStepAndWalkIds()
{
    QFETCH(Json, achievement);
    QFETCH(bool, walking);

    const AchievementCard card(achievement, nullptr);
    QCOMPARE(card.view().walking, walking);
    const QIcon expected = walking ? WellnessIcons::walk() : WellnessIcons::restaurant();
    // QIcon has no equality operator, and cacheKey() agrees only between copies of the same icon.
    // The check therefore needs WellnessIcons to hand out one shared icon per symbol, not a newly
    // drawn one on each call.
    QCOMPARE(card.badge()->icon().cacheKey(), expected.cacheKey());
    QCOMPARE(card.badge()->boxSize(), 56);
    QCOMPARE(card.badge()->iconSize(), 29);
}

// The name falls back to the title and then to "Achievement"; a null name counts as missing.
// Numbers are turned into text, so 2.5 is shown as "2.5". Json that is not an object, such as the
// array [1, 2], gives the same defaults as an empty object and must not throw.
void WellnessWidgetsTest::displayTextsAndDefaults_data()
{
    QTest::addColumn<Json>("achievement");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("progress");

    QTest::newRow("all given") << Json{{"name", "Walker"},
                                       {"title", "Ignored"},
                                       {"description", "Walk daily"},
                                       {"progress", "3 / 7 days"}}
                               << "Walker" << "Walk daily" << "3 / 7 days";
    QTest::newRow("title when no name") << Json{{"title", "Meal streak"}} << "Meal streak" << ""
                                        << "Not started";
    QTest::newRow("title when name is null")
        << Json{{"name", nullptr}, {"title", "Meal streak"}} << "Meal streak" << ""
        << "Not started";
    QTest::newRow("nothing given") << Json::object() << "Achievement" << "" << "Not started";
    QTest::newRow("not a map at all") << Json::array({1, 2}) << "Achievement" << ""
                                      << "Not started";
    QTest::newRow("numbers in text form") << Json{{"name", 30}, {"progress", 2.5}} << "30" << ""
                                          << "2.5";
}

void WellnessWidgetsTest::displayTextsAndDefaults()
{
    QFETCH(Json, achievement);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, progress);

    const AchievementCard card(achievement, nullptr);
    QCOMPARE(card.view().name, name);
    QCOMPARE(card.view().description, description);
    QCOMPARE(card.view().progressText, progress);
    const QStringList texts = labelTexts(card);
    QVERIFY(texts.contains(name));
    QVERIFY(texts.contains(progress));
}

// By default a QLabel guesses the format from its text, so server or user text containing tags
// would be rendered as markup and could even refer to images. Every label in the three widgets
// must be fixed to plain text.
void WellnessWidgetsTest::outsideTextIsNeverRichText()
{
    const QString markup = QStringLiteral("<b>Bold</b> <img src=\"x\">");
    const AchievementCard card(Json{{"name", markup.toStdString()},
                                    {"description", markup.toStdString()},
                                    {"progress", markup.toStdString()}},
                               nullptr);
    const WellnessHero hero(markup, markup, true);
    const WellnessAction tile(QIcon(), markup, markup, [] {}, ThreeDIconVariant::teal);
    // The casts give the braced list a single element type; three different widget pointer types
    // would not compile in this loop.
    for (const QWidget* widget : {static_cast<const QWidget*>(&card),
                                  static_cast<const QWidget*>(&hero),
                                  static_cast<const QWidget*>(&tile)}) {
        const QList<QLabel*> labels = widget->findChildren<QLabel*>();
        // Without this check, a widget that has no labels would pass the inner loop untested.
        QVERIFY(!labels.isEmpty());
        for (const QLabel* label : labels) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // The markup must appear unchanged, which rules out a widget that strips or escapes the
        // tags instead of showing them literally.
        QVERIFY(labelTexts(*widget).contains(markup));
    }
}

// The colours are written as AARRGGBB. The u suffix matters: 0x4DFFFFFF would otherwise be an int
// and no longer match the quint32 column, which Qt Test checks at run time.
void WellnessWidgetsTest::variantColourSets_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("end");
    QTest::addColumn<quint32>("border");
    QTest::addColumn<quint32>("shadow");
    QTest::addColumn<quint32>("icon");

    // Alpha steps: 30 % = 77, 25 % = 64, 35 % = 89, 15 % = 38.
    QTest::newRow("emerald") << 0 << 0xFF3274D9u << 0xFF245DC1u << 0x4DFFFFFFu << 0x59245DC1u
                             << 0xFFFFFFFFu;
    QTest::newRow("gold") << 1 << 0xFFFBBF24u << 0xFFD97706u << 0xFFFEF3C7u << 0x59D97706u
                          << 0xFF78350Fu;
    QTest::newRow("sage") << 2 << 0xFFE3EDFFu << 0xFFC7D9F5u << 0xFFFFFFFFu << 0x26234F78u
                          << 0xFF234F78u;
    QTest::newRow("teal") << 3 << 0xFF168079u << 0xFF146C68u << 0x40FFFFFFu << 0x4D0D9488u
                          << 0xFFFFFFFFu;
    QTest::newRow("ruby") << 4 << 0xFFF87171u << 0xFFDC2626u << 0x4DFFFFFFu << 0x4DDC2626u
                          << 0xFFFFFFFFu;
}

void WellnessWidgetsTest::variantColourSets()
{
    QFETCH(int, order);
    QFETCH(quint32, start);
    QFETCH(quint32, end);
    QFETCH(quint32, border);
    QFETCH(quint32, shadow);
    QFETCH(quint32, icon);

    // The row number is cast straight to the enum, so the table also fixes the order of the
    // enumerators. Inserting or moving one makes the rows test the wrong colour set.
    const auto variant = static_cast<ThreeDIconVariant>(order);
    const ThreeDIconColors c = ThreeDIconBadge::variantColors(variant);
    QCOMPARE(hex(c.gradientStart), QString::number(start, 16));
    QCOMPARE(hex(c.gradientEnd), QString::number(end, 16));
    QCOMPARE(hex(c.border), QString::number(border, 16));
    QCOMPARE(hex(c.shadow), QString::number(shadow, 16));
    QCOMPARE(hex(c.icon), QString::number(icon, 16));

    const ThreeDIconBadge badge(WellnessIcons::heart(), 40, 20, variant);
    QCOMPARE(badge.size(), QSize(40, 40));
    QVERIFY(badge.colors() == c);
    // The shadows are worked out from the box size and the colour set. For a box of 40 the first
    // one falls 4.8 below the badge with a blur of 12 and takes the shadow colour of the variant.
    const QList<BoxShadow> shadows = ThreeDIconBadge::shadowsFor(40, c);
    QCOMPARE(shadows.size(), 2);
    QCOMPARE(shadows[0].color, c.shadow);
    QCOMPARE(shadows[0].offset, QPointF(0, 4.8));
    QCOMPARE(shadows[0].blurRadius, 12.0);
}

// A list with fewer than two colours is ignored as a whole, so a single green does not even
// replace the start colour. From a longer list only the first two are used; the red in the third
// place has no effect.
void WellnessWidgetsTest::customGradientNeedsTwoColours_data()
{
    QTest::addColumn<QList<QColor>>("custom");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("none") << QList<QColor>() << false;
    QTest::newRow("one colour") << QList<QColor>{QColor(0xFF00FF00)} << false;
    QTest::newRow("two colours") << QList<QColor>{QColor(0xFF245DC1), QColor(0xFF146C68)} << true;
    QTest::newRow("three colours")
        << QList<QColor>{QColor(0xFF245DC1), QColor(0xFF146C68), QColor(0xFFFF0000)} << true;
}

void WellnessWidgetsTest::customGradientNeedsTwoColours()
{
    QFETCH(QList<QColor>, custom);
    QFETCH(bool, replaced);

    const ThreeDIconColors plain = ThreeDIconBadge::variantColors(ThreeDIconVariant::gold);
    const ThreeDIconBadge badge(WellnessIcons::heart(), 42, 22, ThreeDIconVariant::gold, custom);
    const ThreeDIconColors c = badge.colors();
    if (!replaced) {
        QVERIFY(c == plain);
        return;
    }
    QCOMPARE(c.gradientStart, custom[0]);
    QCOMPARE(c.gradientEnd, custom[1]);
    // The shadow follows the second custom colour at reduced alpha: 0xFF146C68 gives 0x59146C68.
    // rgb() leaves the alpha out, so the two parts are compared separately. Border and icon colour
    // stay those of the gold variant.
    QCOMPARE(c.shadow.rgb(), custom[1].rgb());
    QCOMPARE(c.shadow.alpha(), 89);  // 35 %
    QCOMPARE(c.border, plain.border);
    QCOMPARE(c.icon, plain.icon);
}

// The limit is strict: at 580 the scene still goes below the text, and one pixel more moves it to
// the side.
void WellnessWidgetsTest::heroPlacesSceneByInnerWidth_data()
{
    QTest::addColumn<int>("innerWidth");
    QTest::addColumn<bool>("beside");
    QTest::newRow("581: beside") << 581 << true;
    QTest::newRow("580: below") << 580 << false;
    QTest::newRow("narrow: below") << 300 << false;
}

void WellnessWidgetsTest::heroPlacesSceneByInnerWidth()
{
    QFETCH(int, innerWidth);
    QFETCH(bool, beside);

    WellnessHero hero(QStringLiteral("A little care.\nA healthier every day."),
                      QStringLiteral("Your appointments, nutrition and everyday progress."), true);
    // The limit applies to the width inside the padding, so the padding is added on both sides to
    // reach the wanted inner width. The height is then asked for that same width, since the
    // stacked form needs more room.
    const int width = innerWidth + 2 * WellnessHero::kPadding;
    hero.resize(width, hero.heightForWidth(width));
    hero.show();
    QCOMPARE(hero.innerWidth(), innerWidth);
    QCOMPARE(WellnessHero::sceneBesideTextFor(innerWidth), beside);
    QCOMPARE(hero.isSceneBesideText(), beside);

    // geometry() is relative to the parent widget, so these comparisons count on text block and
    // scene sitting directly in the hero.
    const QRect text = hero.textBlock()->geometry();
    const QRect scene = hero.scene()->geometry();
    QCOMPARE(scene.size(), QSize(230, 190));
    QVERIFY(hero.rect().contains(scene));
    QVERIFY(!text.intersects(scene));
    if (beside) {
        // QRect::right() and bottom() name the last pixel inside the rectangle. With a right edge
        // of 99 and a scene starting at 110 the gap is 10, hence the extra minus one.
        QCOMPARE(scene.left() - text.right() - 1, WellnessHero::kSceneGapBeside);
        QCOMPARE(scene.right(), hero.width() - WellnessHero::kPadding - 1);
    } else {
        QCOMPARE(scene.top() - text.bottom() - 1, WellnessHero::kSceneGapBelow);
        QCOMPARE(text.width(), innerWidth);
        // QRect::center() works in whole pixels, so a rounding difference of one pixel is
        // accepted.
        QVERIFY(std::abs(scene.center().x() - hero.rect().center().x()) <= 1);
        QCOMPARE(hero.heightForWidth(width),
                 text.height() + WellnessHero::kSceneGapBelow + 190 + 2 * WellnessHero::kPadding);
    }
}

// Without a scene the hero must not reserve space for one: the text block takes the full inner
// width, and isSceneBesideText() stays false even though the hero is 900 wide.
void WellnessWidgetsTest::heroWithoutSceneHoldsTextOnly()
{
    WellnessHero hero(QStringLiteral("Small habits. Real progress."),
                      QStringLiteral("Log what you eat."), false);
    hero.resize(900, hero.heightForWidth(900));
    hero.show();
    QVERIFY(!hero.scene());
    QVERIFY(!hero.isSceneBesideText());
    QCOMPARE(hero.findChildren<WellnessScene*>().size(), 0);
    QCOMPARE(hero.textBlock()->width(), 900 - 2 * WellnessHero::kPadding);

    const QStringList texts = labelTexts(hero);
    QCOMPARE(texts, (QStringList{QStringLiteral("VELMORA · YOUR WELLNESS SPACE"),
                                 QStringLiteral("Small habits. Real progress."),
                                 QStringLiteral("Log what you eat.")}));
}

void WellnessWidgetsTest::actionTileCallsItsAction()
{
    int taps = 0;
    WellnessAction tile(WellnessIcons::waterDrop(), QStringLiteral("Add water"),
                        QStringLiteral("750 / 2500 ml"), [&taps] { ++taps; },
                        ThreeDIconVariant::teal);
    tile.resize(tile.sizeHint());
    tile.show();
    QVERIFY(tile.isEnabled());
    QCOMPARE(tile.badge()->variant(), ThreeDIconVariant::teal);
    QCOMPARE(tile.badge()->boxSize(), 44);
    QCOMPARE(tile.badge()->iconSize(), 23);

    // A press on a label inside the tile counts as a tap on the tile.
    const QLabel* subtitle = tile.findChildren<QLabel*>().last();
    QTest::mouseClick(&tile, Qt::LeftButton, {}, subtitle->geometry().center());
    QCOMPARE(taps, 1);

    // The interface belongs to Qt's accessibility cache and must not be deleted here. Screen
    // readers get the title alone as the name, without the subtitle.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&tile);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Add water"));
}

// A tile without an action is disabled, not merely silent. The spy watches clicked itself, because
// with no callback there would be nothing else to count.
void WellnessWidgetsTest::actionTileWithoutActionIsDisabled()
{
    WellnessAction tile(WellnessIcons::restaurant(), QStringLiteral("Log a meal"),
                        QStringLiteral("Choose meal & portion"), nullptr, ThreeDIconVariant::gold);
    tile.resize(tile.sizeHint());
    tile.show();
    QVERIFY(!tile.isEnabled());
    QSignalSpy clicks(&tile, &QAbstractButton::clicked);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, tile.rect().center());
    QCOMPARE(clicks.count(), 0);
}

// Widgets need a QApplication, which this macro creates. The moc file is included at the end
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WellnessWidgetsTest)
#include "wellness_widgets_test.moc"
