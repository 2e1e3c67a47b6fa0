#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

enum class Brightness { Light, Dark };

// One style of the text scale. Sizes are logical pixels; weights use the 100..900 scale
// that QFont::Weight shares with CSS.
struct TextStyle {
    qreal pixelSize = 14;
    int weight = 400;
    // Absolute extra spacing between letters, in logical pixels.
    qreal letterSpacing = 0;
    // Line height as a factor of the font size; 0 keeps the font's own line spacing.
    qreal lineHeight = 0;
    QColor color;

    QFont font(const QString& family = QStringLiteral("Roboto")) const;
    bool operator==(const TextStyle&) const = default;
};

struct TextScale {
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    bool operator==(const TextScale&) const = default;
};

// Colour roles. Screens read these instead of naming colours.
struct AppColors {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor scaffoldBackground;
    QColor error;
    QColor onError;
    QColor messageBarBackground;
    QColor messageBarForeground;
    // Derived from the roles above: the fill and the content of disabled buttons, the
    // background of selected text, and the tint of hovered and pressed surfaces.
    QColor disabledContainer;
    QColor disabledContent;
    QColor textSelection;
    QColor hoverOverlay;
    QColor pressedOverlay;

    bool operator==(const AppColors&) const = default;
};

// Shapes, sizes and spacings of the controls, in logical pixels. They do not depend on the
// brightness.
struct ControlMetrics {
    int cardRadius = 16;
    int cardMargin = 4;
    int cardBorderWidth = 1;

    int fieldRadius = 12;
    int fieldPadding = 16;
    int fieldBorderWidth = 1;
    int fieldFocusedBorderWidth = 2;

    int buttonMinWidth = 48;
    int buttonMinHeight = 48;
    int buttonPaddingHorizontal = 22;
    int buttonPaddingVertical = 14;
    int buttonRadius = 12;
    int textButtonPaddingHorizontal = 12;
    int iconButtonMinSize = 48;

    qreal disabledContainerOpacity = 0.12;
    qreal disabledContentOpacity = 0.38;
    qreal textSelectionOpacity = 0.24;

    int bottomNavigationHeight = 76;
    int navigationLabelPixelSize = 12;
    int navigationRailMinWidth = 80;
    int navigationRailExtendedWidth = 248;

    int listTileRadius = 12;
    int dialogRadius = 24;
    int bottomSheetRadius = 24;
    int messageBarRadius = 12;

    int chipPadding = 8;
    int chipRadius = 10;

    int tabIndicatorThickness = 3;

    int dataTableHorizontalMargin = 20;
    int dataTableColumnSpacing = 24;
    qreal dataTableDividerThickness = 0.5;

    int scrollBarThickness = 10;

    bool operator==(const ControlMetrics&) const = default;
};

class AppThemeData {
public:
    Brightness brightness = Brightness::Light;
    QString fontFamily = QStringLiteral("Roboto");
    AppColors colors;
    TextScale text;
    ControlMetrics metrics;
    QPalette palette;

    // The application font: body medium in the theme's family.
    QFont baseFont() const;
    // The Qt style sheet that gives the standard controls their look. Buttons pick their
    // look with the dynamic property "variant" ("filled", "raised", "outlined", "text",
    // "chip"); fields show their error state with the property error="true"; a QFrame with
    // card="true" is a card and one with messageBar="true" a message bar; a QLabel may name
    // its text style with textStyle="titleLarge" and so on.
    QString styleSheet() const;
};

class AppTheme {
public:
    // Pure: the same brightness always gives the same theme.
    static AppThemeData build(Brightness brightness);

    // Installs the Fusion style, the palette, the font and the style sheet on the application
    // and remembers the theme for current().
    static void apply(QApplication& app, const AppThemeData& theme);

    // The theme installed last by apply(); the light theme before any apply().
    static const AppThemeData& current();

    // Sets a dynamic property that the style sheet selects on and has the widget restyled,
    // which Qt does not do by itself when a property changes. An unchanged value does nothing, so
    // screens may call it on every refresh.
    static void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

    // Gives a widget the font and the colour of a text style.
    static void applyTextStyle(QWidget* widget, const TextStyle& style);

    // The colour with the given opacity (0..1), rounded to the nearest alpha step.
    static QColor withOpacity(const QColor& color, qreal opacity);

    // The font at a share of its size, whether the style set it in pixels or points.
    static QFont scaledFont(QFont font, qreal factor);
    // The font the theme's style sheet gives a label of this text style: the theme's family at
    // the style's size and weight (the sheet sets no letter spacing). For text a delegate paints
    // where such a label stood.
    static QFont sheetFont(const TextStyle& style);

    // Registers the drawn icons (":/icons/...") that the style sheet and the wellness
    // components use; apply() and those components call it themselves.
    static void initResources();

    // "rgba(r, g, b, a)" with the alpha on the 0..255 scale that Qt style sheets use.
    static QString cssColor(const QColor& color);
};
