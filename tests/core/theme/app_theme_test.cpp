/*
 * Checks the application's light and dark themes on two levels: the data that AppTheme::build
 * returns, and what Qt paints or measures once AppTheme::apply has installed it. Data-driven tests
 * compare colours and text styles with fixed tables, while the painting tests render widgets and
 * sample pixels. An installed theme belongs to the whole application, so cleanup puts the light
 * one back after each run, and a test that paints must apply its theme before it creates the
 * widgets it measures.
 */
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <map>

namespace {

using ColorMember = QColor AppColors::*;

// Maps a role's name to the field that holds it. Test rows can then carry a plain text, which Qt
// Test stores and prints, and the test reads the field through the member pointer.
const std::map<QString, ColorMember>& roleMembers()
{
    static const std::map<QString, ColorMember> members = {
        {"primary", &AppColors::primary},
        {"onPrimary", &AppColors::onPrimary},
        {"primaryContainer", &AppColors::primaryContainer},
        {"onPrimaryContainer", &AppColors::onPrimaryContainer},
        {"secondary", &AppColors::secondary},
        {"onSecondary", &AppColors::onSecondary},
        {"surface", &AppColors::surface},
        {"onSurface", &AppColors::onSurface},
        {"onSurfaceVariant", &AppColors::onSurfaceVariant},
        {"outline", &AppColors::outline},
        {"outlineVariant", &AppColors::outlineVariant},
        {"scaffoldBackground", &AppColors::scaffoldBackground},
        {"messageBarBackground", &AppColors::messageBarBackground},
        {"messageBarForeground", &AppColors::messageBarForeground},
    };
    return members;
}

Brightness brightnessNamed(const QString& name)
{
    // Any name other than "dark" gives the light theme, so a misspelt row would quietly test
    // light.
    return name == QLatin1String("dark") ? Brightness::Dark : Brightness::Light;
}

// `over` painted with its own alpha on an opaque `under`.
QColor composite(const QColor& over, const QColor& under)
{
    const qreal a = over.alphaF();
    // Moves from the lower colour towards the upper one by the alpha share and rounds to the
    // nearest step. Red 16 with alpha 31 over red 243 gives 243 - 227 * 31 / 255 = 215.4, so 215.
    const auto mix = [a](int o, int u) { return static_cast<int>(std::lround(u + (o - u) * a)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

bool closeTo(const QColor& a, const QColor& b, int tolerance)
{
    // The limit holds for each channel by itself and alpha is ignored. Negated, it means that at
    // least one channel differs by more than the tolerance.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Renders `widget` inside a plain page painted in the theme's page background.
QImage renderOnPage(QWidget* widget, const QSize& size)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(&page);
    layout->setContentsMargins(10, 10, 10, 10);
    // The layout makes the page the widget's parent for the time of the rendering.
    layout->addWidget(widget);
    page.resize(size);
    page.show();
    // Lets the pending show and layout events run, so that the widget has its final place before
    // the picture is taken.
    QCoreApplication::processEvents();
    // Callers look up pixels by widget geometry, which matches the image one to one at a device
    // pixel ratio of 1.
    QImage image = page.grab().toImage();
    // The page deletes its children when it goes out of scope. Taking the widget out first keeps
    // it alive for the caller, who still asks for its geometry and is its owner again.
    widget->setParent(nullptr);
    return image;
}

} // namespace

class AppThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by name after each test function, and after each row of a data-driven
    // one.
    void cleanup();

    void colourRolesMatchTheTable_data();
    void colourRolesMatchTheTable();
    void errorRoleIsDistinctForEachBrightness();
    void lightAndDarkDifferOnlyInColours();
    void everyValueOfTheSheetIsFilledIn_data();
    void everyValueOfTheSheetIsFilledIn();
    void textScaleMatchesTheTable_data();
    void textScaleMatchesTheTable();
    void disabledRaisedButtonColours_data();
    void disabledRaisedButtonColours();
    void messageBarInvertsWithBrightness_data();
    void messageBarInvertsWithBrightness();
    void buttonsKeepTheMinimumTapTarget_data();
    void buttonsKeepTheMinimumTapTarget();
    void fieldShowsErrorBorderWhenFlagged();
    void applyInstallsTheThemeAndRemembersIt();
};

void AppThemeTest::cleanup()
{
    // Without this a test that applied the dark theme would leave its style sheet, palette and
    // font to the next one.
    AppTheme::apply(*qApp, AppTheme::build(Brightness::Light));
}

void AppThemeTest::colourRolesMatchTheTable_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<quint32>("light");
    QTest::addColumn<quint32>("dark");

    // The row's name doubles as the role, so a failure names the colour at fault and the test can
    // look it up in roleMembers.
    const auto row = [](const char* role, quint32 light, quint32 dark) {
        QTest::newRow(role) << QString::fromLatin1(role) << light << dark;
    };
    row("primary", 0xFF245DC1, 0xFF38BDF8);
    row("onPrimary", 0xFFFFFFFF, 0xFF102A43);
    row("primaryContainer", 0xFFE7EFFF, 0xFF233F67);
    row("onPrimaryContainer", 0xFF173D79, 0xFFDCE9FF);
    row("secondary", 0xFF146C68, 0xFF80D8D1);
    row("onSecondary", 0xFFFFFFFF, 0xFF063C39);
    row("surface", 0xFFFFFFFF, 0xFF1E293B);
    row("onSurface", 0xFF102A43, 0xFFF8FAFC);
    row("onSurfaceVariant", 0xFF52647C, 0xFF94A3B8);
    row("outline", 0xFF718199, 0xFF8395AC);
    row("outlineVariant", 0xFFD9E2F0, 0xFF334155);
    row("scaffoldBackground", 0xFFF3F6FC, 0xFF0F172A);
}

void AppThemeTest::colourRolesMatchTheTable()
{
    QFETCH(QString, role);
    QFETCH(quint32, light);
    QFETCH(quint32, dark);

    // A role that is in the table but not in the map throws here instead of being skipped.
    const ColorMember member = roleMembers().at(role);
    // Compared as hexadecimal text so that a failure shows the values as the table writes them.
    // The alpha byte is included, so a translucent colour would not match.
    QCOMPARE(QString::number((AppTheme::build(Brightness::Light).colors.*member).rgba(), 16),
             QString::number(light, 16));
    QCOMPARE(QString::number((AppTheme::build(Brightness::Dark).colors.*member).rgba(), 16),
             QString::number(dark, 16));
}

void AppThemeTest::errorRoleIsDistinctForEachBrightness()
{
    const AppColors light = AppTheme::build(Brightness::Light).colors;
    const AppColors dark = AppTheme::build(Brightness::Dark).colors;
    QVERIFY(light.error.isValid() && dark.error.isValid());
    QCOMPARE(light.error.alpha(), 255);
    QVERIFY(light.error != dark.error);
    // Readable on its own page: the error colour must stand apart from the page background.
    QVERIFY(!closeTo(light.error, light.scaffoldBackground, 60));
    // Being different is not enough: some channel has to be more than 60 steps away from the page
    // colour.
    QVERIFY(!closeTo(dark.error, dark.scaffoldBackground, 60));
}

void AppThemeTest::lightAndDarkDifferOnlyInColours()
{
    const AppThemeData light = AppTheme::build(Brightness::Light);
    const AppThemeData dark = AppTheme::build(Brightness::Dark);

    QCOMPARE(light.fontFamily, dark.fontFamily);
    QVERIFY(light.metrics == dark.metrics);

    // Works on a copy and blanks the colour of each style, which leaves size, weight, spacing and
    // line height to compare. A style added to the scale has to be added to this list too, or its
    // colour will make the two themes look different.
    const auto withoutColours = [](const TextScale& scale) {
        TextScale copy = scale;
        for (TextStyle* style :
             {&copy.displayLarge, &copy.displayMedium, &copy.displaySmall, &copy.headlineLarge,
              &copy.headlineMedium, &copy.headlineSmall, &copy.titleLarge, &copy.titleMedium,
              &copy.titleSmall, &copy.bodyLarge, &copy.bodyMedium, &copy.bodySmall,
              &copy.labelLarge, &copy.labelMedium, &copy.labelSmall}) {
            style->color = QColor();
        }
        return copy;
    };
    QVERIFY(withoutColours(light.text) == withoutColours(dark.text));
    // With the colours left in, the scales must differ; otherwise the comparison above would prove
    // little.
    QVERIFY(!(light.text == dark.text));

    static const QRegularExpression colour(
        QStringLiteral("rgba\\(\\d+, \\d+, \\d+, \\d+\\)"));
    QString lightSheet = light.styleSheet();
    QString darkSheet = dark.styleSheet();
    QVERIFY(lightSheet != darkSheet);
    // Both sheets get the same word in place of their colours: "rgba(36, 93, 193, 255)" in one and
    // "rgba(56, 189, 248, 255)" in the other both become COLOUR. Whatever still differs is not a
    // colour, such as a size or a missing rule.
    lightSheet.replace(colour, QStringLiteral("COLOUR"));
    darkSheet.replace(colour, QStringLiteral("COLOUR"));
    QCOMPARE(lightSheet, darkSheet);
}

void AppThemeTest::everyValueOfTheSheetIsFilledIn_data()
{
    QTest::addColumn<int>("brightness");
    // The enum travels as an int, which Qt Test can store without a registered type, and is cast
    // back in the test.
    QTest::newRow("light") << int(Brightness::Light);
    QTest::newRow("dark") << int(Brightness::Dark);
}

void AppThemeTest::everyValueOfTheSheetIsFilledIn()
{
    QFETCH(int, brightness);
    const QString sheet = AppTheme::build(Brightness(brightness)).styleSheet();
    // A name left in braces is a value the sheet never got, and Qt would drop the whole rule.
    static const QRegularExpression unfilled(QStringLiteral("\\{[A-Za-z]+\\}"));
    // The pattern takes letters alone between braces. A real block has colons or spaces inside and
    // is not matched.
    QVERIFY2(!sheet.contains(unfilled), qPrintable(unfilled.match(sheet).captured()));
    // The sheet's own blocks are still there, each closed.
    QVERIFY(sheet.count(QLatin1Char('{')) > 50);
    QCOMPARE(sheet.count(QLatin1Char('{')), sheet.count(QLatin1Char('}')));
    const AppColors colors = AppTheme::build(Brightness(brightness)).colors;
    // Ties the sheet to its own brightness: filled-in values alone could still come from the wrong
    // set of colours.
    QVERIFY(sheet.contains(AppTheme::cssColor(colors.primary)));
}

void AppThemeTest::textScaleMatchesTheTable_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<qreal>("spacing");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<bool>("muted");

    QTest::newRow("headlineLarge") << "headlineLarge" << 32.0 << 700 << -0.8 << 1.2 << false;
    QTest::newRow("headlineMedium") << "headlineMedium" << 28.0 << 700 << -0.6 << 1.25 << false;
    QTest::newRow("headlineSmall") << "headlineSmall" << 24.0 << 700 << -0.4 << 1.3 << false;
    QTest::newRow("titleLarge") << "titleLarge" << 21.0 << 700 << -0.3 << 1.3 << false;
    QTest::newRow("titleMedium") << "titleMedium" << 16.0 << 600 << 0.0 << 1.4 << false;
    QTest::newRow("bodyLarge") << "bodyLarge" << 16.0 << 400 << 0.0 << 1.5 << false;
    QTest::newRow("bodyMedium") << "bodyMedium" << 14.0 << 400 << 0.0 << 1.5 << false;
    // The one muted row: its text takes onSurfaceVariant, where the other styles take onSurface.
    QTest::newRow("bodySmall") << "bodySmall" << 12.0 << 400 << 0.0 << 1.45 << true;
    QTest::newRow("labelLarge") << "labelLarge" << 14.0 << 600 << 0.1 << 0.0 << false;
}

void AppThemeTest::textScaleMatchesTheTable()
{
    QFETCH(QString, style);
    QFETCH(qreal, size);
    QFETCH(int, weight);
    QFETCH(qreal, spacing);
    QFETCH(qreal, height);
    QFETCH(bool, muted);

    const std::map<QString, TextStyle TextScale::*> styles = {
        {"headlineLarge", &TextScale::headlineLarge}, {"headlineMedium", &TextScale::headlineMedium},
        {"headlineSmall", &TextScale::headlineSmall}, {"titleLarge", &TextScale::titleLarge},
        {"titleMedium", &TextScale::titleMedium},     {"bodyLarge", &TextScale::bodyLarge},
        {"bodyMedium", &TextScale::bodyMedium},       {"bodySmall", &TextScale::bodySmall},
        {"labelLarge", &TextScale::labelLarge},
    };
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const AppThemeData theme = AppTheme::build(brightness);
        const TextStyle& s = theme.text.*(styles.at(style));
        // Qt compares floating-point values relative to their size, so tiny rounding passes, but
        // an expected 0.0 is met by zero alone.
        QCOMPARE(s.pixelSize, size);
        QCOMPARE(s.weight, weight);
        QCOMPARE(s.letterSpacing, spacing);
        QCOMPARE(s.lineHeight, height);
        QCOMPARE(s.color, muted ? theme.colors.onSurfaceVariant : theme.colors.onSurface);

        const QFont font = s.font(theme.fontFamily);
        // This is the family the font asks for, not the one found on the machine, so the check
        // holds where Roboto is not installed.
        QCOMPARE(font.family(), QStringLiteral("Roboto"));
        // QFont keeps pixel sizes as whole numbers, hence the rounding of the expected size.
        QCOMPARE(font.pixelSize(), qRound(size));
        QCOMPARE(static_cast<int>(font.weight()), weight);
    }
}

void AppThemeTest::disabledRaisedButtonColours_data()
{
    QTest::addColumn<QString>("brightness");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void AppThemeTest::disabledRaisedButtonColours()
{
    QFETCH(QString, brightness);
    const AppThemeData theme = AppTheme::build(brightnessNamed(brightness));
    AppTheme::apply(*qApp, theme);

    // rgb() leaves alpha out, so this checks the base colour and the next line its strength: 12 %
    // of 255 is 30.6, rounded to 31, and 38 % is 96.9, rounded to 97.
    QCOMPARE(theme.colors.disabledContainer.rgb(), theme.colors.onSurface.rgb());
    QCOMPARE(theme.colors.disabledContainer.alpha(), 31);  // 12 %
    QCOMPARE(theme.colors.disabledContent.rgb(), theme.colors.onSurface.rgb());
    QCOMPARE(theme.colors.disabledContent.alpha(), 97);  // 38 %

    // What the style sheet really paints: a big glyph leaves solid text pixels to measure.
    auto* button = new QPushButton(QStringLiteral("I"));
    // Set before the button is first shown, so the sheet's rules for this variant already apply
    // when it is styled.
    button->setProperty("variant", QStringLiteral("raised"));
    QFont big = button->font();
    big.setPixelSize(90);
    button->setFont(big);
    button->setEnabled(false);
    const QImage image = renderOnPage(button, QSize(200, 160));
    const QRect area = button->geometry();

    const QColor page = theme.colors.scaffoldBackground;
    const QColor expectedFill = composite(theme.colors.disabledContainer, page);
    // Halfway across and four pixels down: clear of the corners and above the label.
    const QColor fill = image.pixelColor(area.center().x(), area.top() + 4);
    QVERIFY2(closeTo(fill, expectedFill, 2),
             qPrintable(describe(fill) + " vs " + describe(expectedFill)));

    // The text lies on the button's fill, not on the page, so the colours are blended in two
    // steps. In the light theme red goes from 243 to 215 for the fill, then to 215 - 199 * 97 /
    // 255 = 139 for the text.
    const QColor expectedText = composite(theme.colors.disabledContent, expectedFill);
    QColor furthest = fill;
    int distance = 0;
    // Searches for the pixel that differs most from the fill, adding up the three channel
    // differences. Smoothed glyph edges lie between fill and text, and page pixels at the corners
    // are nearer too: in light red the page is 243 and the text 139, against a fill of 215.
    // QRect's bottom and right are still inside, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                          std::abs(c.blue() - fill.blue());
            if (d > distance) {
                distance = d;
                furthest = c;
            }
        }
    }
    QVERIFY2(closeTo(furthest, expectedText, 3),
             qPrintable(describe(furthest) + " vs " + describe(expectedText)));
}

void AppThemeTest::messageBarInvertsWithBrightness_data()
{
    QTest::addColumn<QString>("brightness");
    QTest::addColumn<quint32>("background");
    QTest::addColumn<quint32>("foreground");
    QTest::newRow("light: white on navy") << "light" << 0xFF102A43u << 0xFFFFFFFFu;
    QTest::newRow("dark: navy on pale blue") << "dark" << 0xFFDCE9FFu << 0xFF102A43u;
}

void AppThemeTest::messageBarInvertsWithBrightness()
{
    QFETCH(QString, brightness);
    QFETCH(quint32, background);
    QFETCH(quint32, foreground);

    const AppThemeData theme = AppTheme::build(brightnessNamed(brightness));
    QCOMPARE(theme.colors.messageBarBackground.rgba(), background);
    QCOMPARE(theme.colors.messageBarForeground.rgba(), foreground);
    QCOMPARE(theme.metrics.messageBarRadius, 12);

    AppTheme::apply(*qApp, theme);
    auto* bar = new QFrame;
    bar->setProperty("messageBar", true);
    auto* layout = new QHBoxLayout(bar);
    // The 12 pixels above the label keep the point sampled later, four below the top edge, free of
    // text.
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(new QLabel(QStringLiteral("Saved")));
    const QImage image = renderOnPage(bar, QSize(240, 80));
    const QColor painted = image.pixelColor(bar->geometry().center().x(), bar->geometry().top() + 4);
    // An exact match is possible because the bar is opaque and nothing of the page shows through.
    QCOMPARE(painted.rgba(), background);
}

void AppThemeTest::buttonsKeepTheMinimumTapTarget_data()
{
    QTest::addColumn<QString>("variant");
    // An empty name means that the property is not set at all, which covers a plain button that no
    // code has given a variant.
    QTest::newRow("unset") << QString();
    QTest::newRow("filled") << "filled";
    QTest::newRow("raised") << "raised";
    QTest::newRow("outlined") << "outlined";
    QTest::newRow("text") << "text";
}

void AppThemeTest::buttonsKeepTheMinimumTapTarget()
{
    QFETCH(QString, variant);
    AppTheme::apply(*qApp, AppTheme::build(Brightness::Light));
    // The label is a single narrow dot, so a width of 48 has to come from the theme and not from
    // the text.
    QPushButton button(QStringLiteral("·"));
    if (!variant.isEmpty()) {
        button.setProperty("variant", variant);
    }
    // The button is never shown, so the style is applied here, before its size is asked for.
    button.ensurePolished();
    const QSize hint = button.sizeHint();
    QVERIFY2(hint.width() >= 48 && hint.height() >= 48,
             qPrintable(QStringLiteral("%1x%2").arg(hint.width()).arg(hint.height())));
    // The filled shape: 14 above and below the label, so a one-line button is exactly 48 tall.
    QCOMPARE(hint.height(), 48);
}

void AppThemeTest::fieldShowsErrorBorderWhenFlagged()
{
    const AppThemeData theme = AppTheme::build(Brightness::Light);
    AppTheme::apply(*qApp, theme);

    QWidget page;
    page.setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(&page);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* field = new QLineEdit(QStringLiteral("x"));
    auto* other = new QLineEdit(QStringLiteral("y"));
    layout->addWidget(field);
    layout->addWidget(other);
    page.resize(400, 90);
    page.show();
    // A widget gets keyboard focus only in an active window, and the focus steps below depend on
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&page));

    // The top edge of the field, and whether it is two pixels thick.
    const auto border = [&] {
        // Grabs the page anew on each call, so it shows the property or focus that was changed
        // just before.
        const QImage image = page.grab().toImage();
        const QPoint top(field->geometry().center().x(), field->geometry().top());
        return std::make_pair(image.pixelColor(top), image.pixelColor(top + QPoint(0, 1)));
    };
    // A thick border means that the second pixel has the border's colour as well; for a thin one
    // it must not. A failed check returns from this lambda alone, so the later steps still run
    // while the test is marked as failed.
    const auto expect = [&](const QColor& colour, bool thick) {
        const auto [edge, inner] = border();
        QVERIFY2(closeTo(edge, colour, 2), qPrintable(describe(edge) + " vs " + describe(colour)));
        QVERIFY2(closeTo(inner, colour, 2) == thick, qPrintable(describe(inner)));
    };

    // Focus goes to the neighbour first, because a focused field has a different border and the
    // plain one is checked here.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    expect(theme.colors.outline, false);
    // Qt does not look at property selectors again by itself once a widget has been styled, so a
    // bare setProperty may leave the old border. The change goes through the theme's helper, and
    // the next check shows that it took effect.
    AppTheme::setStyleProperty(field, "error", true);
    expect(theme.colors.error, false);

    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Focus sets the thickness and the error flag the colour: with both, the border is thick and
    // still in the error colour. Clearing the flag leaves the thick primary border of a focused
    // field.
    expect(theme.colors.error, true);
    AppTheme::setStyleProperty(field, "error", false);
    expect(theme.colors.primary, true);
}

void AppThemeTest::applyInstallsTheThemeAndRemembersIt()
{
    const AppThemeData dark = AppTheme::build(Brightness::Dark);
    AppTheme::apply(*qApp, dark);

    // The dark theme is used because cleanup leaves the light one installed, so a call that did
    // nothing would be noticed here.
    QCOMPARE(AppTheme::current().brightness, Brightness::Dark);
    QCOMPARE(AppTheme::current().colors.primary, dark.colors.primary);
    QCOMPARE(QApplication::palette().color(QPalette::Window), dark.colors.scaffoldBackground);
    QCOMPARE(QApplication::palette().color(QPalette::Text), dark.colors.onSurface);
    QCOMPARE(QApplication::font().family(), QStringLiteral("Roboto"));
    // The same 14 pixels as bodyMedium in the text table, now as the default for widgets without a
    // size of their own.
    QCOMPARE(QApplication::font().pixelSize(), 14);
    QCOMPARE(qApp->styleSheet(), dark.styleSheet());
}

QTEST_MAIN(AppThemeTest)
#include "app_theme_test.moc"
