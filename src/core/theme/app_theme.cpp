/*
 * Builds the light or dark look of the application and puts it on a QApplication. build() derives
 * text styles and palette from one set of colours; apply() stores the result as the shared current
 * theme and then sets style, palette, font and style sheet in that order. The sheet is made by
 * filling the named slots of a template and adding one label rule per text style. The remaining
 * helpers style single widgets, and those that need a font family take it from the current theme,
 * so they follow whatever apply() stored last.
 */
#include "core/theme/app_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The icon resources live in a static library; without an explicit reference the linker
// would drop them from programs that link it.
void AppTheme::initResources()
{
    // The static makes the registration run once, however often apply() is called. Q_INIT_RESOURCE
    // does not work inside a namespace, so this function has to stay out of the anonymous one
    // below.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// The value is read as 0xAARRGGBB. fromRgba() keeps the alpha byte, which the plain QColor(QRgb)
// constructor ignores. 0xFF245DC1 gives alpha 255, red 36, green 93, blue 193.
QColor _argb(QRgb value) { return QColor::fromRgba(value); }

// An item view lays out rows that exist before its first show without the style sheet, which
// only reaches it when it is polished then; those rows would lack the item padding and
// overlap. Laying the items out again once the view is polished puts them right.
class _ItemViewRelayout : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and so sees the event before the view does; at this
        // moment the view still has its unpolished metrics.
        if (event->type() == QEvent::Polish) {
            if (auto* view = qobject_cast<QAbstractItemView*>(watched)) {
                // A zero timer puts the layout off until control is back in the event loop, after
                // the polish is complete. Passing the view as context drops the call if the view
                // is destroyed first.
                QTimer::singleShot(0, view, [view] { view->doItemsLayout(); });
            }
        }
        // False lets the event go on to its widget; true would swallow the polish itself.
        return false;
    }
};

// `overlay` painted at `opacity` over an opaque `base`: the state layer of hovered and
// pressed buttons.
QColor _blend(const QColor& base, const QColor& overlay, qreal opacity)
{
    // Each channel moves from base towards overlay by the opacity, then rounds. Light primary
    // under 8% white: red 36 + 219 * 0.08 = 53.52, so 54; green 93 becomes 106 and blue 193
    // becomes 198.
    const auto mix = [opacity](int b, int o) {
        return static_cast<int>(std::lround(b + (o - b) * opacity));
    };
    return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()),
                  mix(base.blue(), overlay.blue()), base.alpha());
}

// Fills every colour role for one brightness. Each pair lists the light value first and the dark
// one second; the roles at the end are derived from those above them.
AppColors _colors(Brightness brightness)
{
    const bool light = brightness == Brightness::Light;
    AppColors c;
    c.primary = _argb(light ? 0xFF245DC1 : 0xFF38BDF8);
    c.onPrimary = _argb(light ? 0xFFFFFFFF : 0xFF102A43);
    c.primaryContainer = _argb(light ? 0xFFE7EFFF : 0xFF233F67);
    c.onPrimaryContainer = _argb(light ? 0xFF173D79 : 0xFFDCE9FF);
    c.secondary = _argb(light ? 0xFF146C68 : 0xFF80D8D1);
    c.onSecondary = _argb(light ? 0xFFFFFFFF : 0xFF063C39);
    c.surface = _argb(light ? 0xFFFFFFFF : 0xFF1E293B);
    c.onSurface = _argb(light ? 0xFF102A43 : 0xFFF8FAFC);
    c.onSurfaceVariant = _argb(light ? 0xFF52647C : 0xFF94A3B8);
    c.outline = _argb(light ? 0xFF718199 : 0xFF8395AC);
    c.outlineVariant = _argb(light ? 0xFFD9E2F0 : 0xFF334155);
    c.scaffoldBackground = _argb(light ? 0xFFF3F6FC : 0xFF0F172A);
    // The error roles are the tonal-palette errors of the generated scheme.
    c.error = _argb(light ? 0xFFBA1A1A : 0xFFFFB4AB);
    c.onError = _argb(light ? 0xFFFFFFFF : 0xFF690005);
    c.messageBarBackground = _argb(light ? 0xFF102A43 : 0xFFDCE9FF);
    c.messageBarForeground = _argb(light ? 0xFFFFFFFF : 0xFF102A43);

    // The opacities come from default metrics, so changing the metrics of a finished theme does
    // not alter these colours.
    const ControlMetrics m;
    // The derived roles read onSurface and primary, so they must stay below those assignments.
    // They are translucent and let the background show through: at 0.06 the hover layer has alpha
    // 15 (15.3 rounded), at 0.12 the pressed layer has 31.
    c.disabledContainer = AppTheme::withOpacity(c.onSurface, m.disabledContainerOpacity);
    c.disabledContent = AppTheme::withOpacity(c.onSurface, m.disabledContentOpacity);
    c.textSelection = AppTheme::withOpacity(c.primary, m.textSelectionOpacity);
    c.hoverOverlay = AppTheme::withOpacity(c.onSurface, 0.06);
    c.pressedOverlay = AppTheme::withOpacity(c.onSurface, 0.12);
    return c;
}

// Size and letter spacing are in pixels, weight is on the 100 to 900 scale of style sheets, and
// height is a multiple of the size: 64.0 / 57.0 stands for a 64 pixel line at size 57. The height
// is carried as data; TextStyle::font() does not apply it, since a QFont has no line height.
TextStyle _style(qreal size, int weight, qreal spacing, qreal height, const QColor& color)
{
    TextStyle s;
    s.pixelSize = size;
    s.weight = weight;
    s.letterSpacing = spacing;
    s.lineHeight = height;
    s.color = color;
    return s;
}

// Each style holds its own copy of the colour. Editing the colours of a finished theme therefore
// leaves its text styles as they were; build() has to run again to bring them in line.
TextScale _textScale(const AppColors& c)
{
    const QColor& on = c.onSurface;
    TextScale t;
    // The display styles, title small and the smaller labels keep the stock material sizes.
    t.displayLarge = _style(57, 400, -0.25, 64.0 / 57.0, on);
    t.displayMedium = _style(45, 400, 0, 52.0 / 45.0, on);
    t.displaySmall = _style(36, 400, 0, 44.0 / 36.0, on);
    t.headlineLarge = _style(32, 700, -0.8, 1.2, on);
    t.headlineMedium = _style(28, 700, -0.6, 1.25, on);
    t.headlineSmall = _style(24, 700, -0.4, 1.3, on);
    t.titleLarge = _style(21, 700, -0.3, 1.3, on);
    t.titleMedium = _style(16, 600, 0, 1.4, on);
    t.titleSmall = _style(14, 500, 0.1, 20.0 / 14.0, on);
    t.bodyLarge = _style(16, 400, 0, 1.5, on);
    t.bodyMedium = _style(14, 400, 0, 1.5, on);
    // The one style in the muted colour; the others use onSurface.
    t.bodySmall = _style(12, 400, 0, 1.45, c.onSurfaceVariant);
    t.labelLarge = _style(14, 600, 0.1, 0, on);
    t.labelMedium = _style(12, 500, 0.5, 16.0 / 12.0, on);
    t.labelSmall = _style(11, 500, 0.5, 16.0 / 11.0, on);
    return t;
}

// Covers what is drawn from the palette and not from a sheet rule, with the same colours as the
// sheet, so that the two do not drift apart.
QPalette _palette(const AppColors& c)
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const QColor& color) {
        // All writes the active, inactive and disabled groups at once, so a window does not change
        // colours when it loses the focus.
        p.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, c.scaffoldBackground);
    set(QPalette::WindowText, c.onSurface);
    set(QPalette::Base, c.surface);
    set(QPalette::AlternateBase, c.scaffoldBackground);
    set(QPalette::Text, c.onSurface);
    set(QPalette::Button, c.surface);
    set(QPalette::ButtonText, c.onSurface);
    set(QPalette::BrightText, c.onPrimary);
    set(QPalette::Light, c.surface);
    set(QPalette::Midlight, c.outlineVariant);
    set(QPalette::Mid, c.outlineVariant);
    set(QPalette::Dark, c.outline);
    set(QPalette::Shadow, c.outline);
    set(QPalette::Highlight, c.primary);
    set(QPalette::HighlightedText, c.onPrimary);
    set(QPalette::Link, c.primary);
    set(QPalette::LinkVisited, c.primary);
    set(QPalette::ToolTipBase, c.messageBarBackground);
    set(QPalette::ToolTipText, c.messageBarForeground);
    set(QPalette::PlaceholderText, c.onSurfaceVariant);

    // The disabled group is narrowed after the general pass; run earlier, these values would be
    // overwritten by it.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, c.disabledContent);
    }
    // A selection in a disabled widget fades as well, instead of keeping the full primary colour.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabledContainer);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.disabledContent);
    return p;
}

// The style sheet is written once with named slots; every colour goes in as rgba() so that
// two brightnesses produce sheets that differ in colour values alone.
constexpr const char* _sheetTemplate = R"QSS(
QMainWindow { background-color: {scaffold}; }
QDialog, QMessageBox { background-color: {surface}; }
QDialog QLabel, QMessageBox QLabel { color: {onSurface}; }

QFrame[card="true"] {
    background-color: {surface};
    border: {cardBorder}px solid {outlineVariant};
    border-radius: {cardRadius}px;
    margin: {cardMargin}px;
}
QFrame[messageBar="true"] {
    background-color: {messageBarBackground};
    border: none;
    border-radius: {messageBarRadius}px;
}
QFrame[messageBar="true"] QLabel { color: {messageBarForeground}; background: transparent; }
QFrame[frameShape="4"] {
    border: none; background-color: {outlineVariant}; min-height: 1px; max-height: 1px;
}
QFrame[frameShape="5"] {
    border: none; background-color: {outlineVariant}; min-width: 1px; max-width: 1px;
}

/* Buttons show the keyboard focus with FocusRing; the style's own dotted box would cross their
   text and child labels. */
QPushButton, QToolButton { outline: none; }
QPushButton {
    background-color: {primary};
    color: {onPrimary};
    border: none;
    border-radius: {buttonRadius}px;
    padding: {buttonPadV}px {buttonPadH}px;
    min-width: {buttonContentMinW}px;
    min-height: {buttonContentMinH}px;
    font-weight: 600;
}
QPushButton:hover { background-color: {primaryHover}; }
QPushButton:pressed { background-color: {primaryPressed}; }
QPushButton:disabled { background-color: {disabledContainer}; color: {disabledContent}; }

QPushButton[variant="outlined"] {
    background-color: transparent;
    color: {primary};
    border: 1px solid {outline};
    padding: {outlinedPadV}px {outlinedPadH}px;
}
QPushButton[variant="outlined"]:hover { background-color: {primaryHoverOverlay}; }
QPushButton[variant="outlined"]:pressed { background-color: {primaryPressedOverlay}; }
QPushButton[variant="outlined"]:disabled {
    background-color: transparent; color: {disabledContent}; border-color: {disabledContainer};
}

QPushButton[variant="text"] {
    background-color: transparent;
    color: {primary};
    border: none;
    padding: {buttonPadV}px {textPadH}px;
    min-width: {textContentMinW}px;
}
QPushButton[variant="text"]:hover { background-color: {primaryHoverOverlay}; }
QPushButton[variant="text"]:pressed { background-color: {primaryPressedOverlay}; }
QPushButton[variant="text"]:disabled { background-color: transparent; color: {disabledContent}; }

QPushButton[variant="chip"] {
    background-color: {surface};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    border-radius: {chipRadius}px;
    padding: {chipPadV}px {chipPadH}px;
    min-width: 0px;
    min-height: 0px;
    font-weight: 500;
}
QPushButton[variant="chip"]:hover { background-color: {hoverOnSurface}; }
QPushButton[variant="chip"]:checked {
    background-color: {primaryContainer};
    color: {onPrimaryContainer};
    border-color: {primaryContainer};
}
QPushButton[variant="chip"]:disabled {
    background-color: transparent; color: {disabledContent}; border-color: {disabledContainer};
}

QToolButton {
    background-color: transparent;
    color: {onSurfaceVariant};
    border: none;
    border-radius: {iconButtonRadius}px;
    padding: {iconButtonPad}px;
    min-width: {iconButtonContentMin}px;
    min-height: {iconButtonContentMin}px;
}
QToolButton:hover { background-color: {hoverOverlay}; }
QToolButton:pressed { background-color: {pressedOverlay}; }
QToolButton:checked { background-color: {primaryContainer}; color: {onPrimaryContainer}; }
QToolButton:disabled { color: {disabledContent}; }
QTabBar QToolButton, QCalendarWidget QToolButton, QLineEdit QToolButton,
QAbstractSpinBox QToolButton, QAbstractItemView QToolButton {
    min-width: 0px; min-height: 0px; padding: 2px; border-radius: 6px;
}
/* The calendar works out its least size from the bare font, without the theme's paddings, and
   its month and year bar then gets squeezed: give the bar and the whole calendar room. */
QCalendarWidget { min-width: 280px; min-height: 260px; }
QCalendarWidget QWidget#qt_calendar_navigationbar { min-height: 36px; }
QCalendarWidget QWidget#qt_calendar_navigationbar QToolButton { min-height: 28px; padding: 2px 8px; color: white; }

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QAbstractSpinBox {
    background-color: {surface};
    color: {onSurface};
    border: {fieldBorder}px solid {outline};
    border-radius: {fieldRadius}px;
    padding: {fieldPad}px;
    selection-background-color: {textSelection};
    selection-color: {onSurface};
}
QComboBox, QAbstractSpinBox { padding-right: {fieldPadWithButton}px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus,
QAbstractSpinBox:focus {
    border: {fieldFocusBorder}px solid {primary};
    padding: {fieldPadFocused}px;
}
QComboBox:focus, QAbstractSpinBox:focus { padding-right: {fieldPadWithButtonFocused}px; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QComboBox[error="true"], QAbstractSpinBox[error="true"] {
    border-color: {error};
}
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus,
QPlainTextEdit[error="true"]:focus, QComboBox[error="true"]:focus,
QAbstractSpinBox[error="true"]:focus {
    border: {fieldFocusBorder}px solid {error};
}
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled,
QAbstractSpinBox:disabled {
    color: {disabledContent};
    border-color: {disabledContainer};
}
QComboBox::drop-down {
    subcontrol-origin: border;
    subcontrol-position: center right;
    width: {fieldButtonWidth}px;
    border: none;
    background: transparent;
}
QComboBox::down-arrow { image: url(:/icons/arrow_down.svg); width: 18px; height: 18px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border;
    width: {fieldButtonWidth}px;
    border: none;
    background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; margin-top: 6px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin-bottom: 6px; }
QAbstractSpinBox::up-arrow { image: url(:/icons/arrow_up.svg); width: 16px; height: 16px; }
QAbstractSpinBox::down-arrow { image: url(:/icons/arrow_down.svg); width: 16px; height: 16px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off,
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: none; }
QComboBox QAbstractItemView {
    background-color: {surface};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    padding: 4px;
    outline: 0px;
    selection-background-color: {primaryContainer};
    selection-color: {onPrimaryContainer};
}

QCheckBox, QRadioButton { color: {onSurface}; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled { color: {disabledContent}; }

QTabWidget::pane { border: none; border-top: 1px solid {outlineVariant}; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
    background: transparent;
    color: {onSurfaceVariant};
    border: none;
    border-bottom: 1px solid {outlineVariant};
    padding: {tabPadV}px {tabPadH}px;
    min-width: 48px;
    font-weight: 600;
}
QTabBar::tab:hover { background-color: {hoverOverlay}; color: {onSurface}; }
QTabBar::tab:selected {
    color: {primary};
    border-bottom: {tabIndicator}px solid {primary};
    padding-bottom: {tabPadSelectedBottom}px;
}
QTabBar::tab:disabled { color: {disabledContent}; }

QListView, QTreeView, QTableView {
    background-color: {surface};
    alternate-background-color: {scaffold};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    border-radius: {listRadius}px;
    outline: 0px;
    selection-background-color: {primaryContainer};
    selection-color: {onPrimaryContainer};
}
QListView { padding: 4px; }
QListView::item { padding: 8px 12px; border-radius: {listRadius}px; border: none; }
QListView::item:hover, QTreeView::item:hover { background-color: {hoverOverlay}; }
QListView::item:selected, QTreeView::item:selected, QTableView::item:selected {
    background-color: {primaryContainer};
    color: {onPrimaryContainer};
}
QTreeView::item { padding: 6px 4px; }
QTableView { gridline-color: {outlineVariant}; border-radius: 0px; }
QTableView::item { padding: 0px {tableCellPadH}px; }
/* A calendar's day cells are narrow: a table's cell padding would cut the chosen day's number to
   an ellipsis, and a pale cell would hide it. */
QCalendarWidget QTableView::item { padding: 0px; }
QCalendarWidget QTableView::item:selected { background-color: {primary}; color: {onPrimary}; }
QHeaderView { background-color: {primaryContainer}; border: none; }
QHeaderView::section {
    background-color: {primaryContainer};
    color: {onPrimaryContainer};
    font-weight: 600;
    border: none;
    border-bottom: 1px solid {outlineVariant};
    padding: 12px {tableCellPadH}px;
}
QTableCornerButton::section { background-color: {primaryContainer}; border: none; }

QScrollBar:vertical {
    background: transparent; border: none; width: {scrollBar}px; margin: 2px;
}
QScrollBar:horizontal {
    background: transparent; border: none; height: {scrollBar}px; margin: 2px;
}
QScrollBar::handle:vertical {
    background-color: {scrollHandle}; border-radius: {scrollHandleRadius}px; min-height: 32px;
}
QScrollBar::handle:horizontal {
    background-color: {scrollHandle}; border-radius: {scrollHandleRadius}px; min-width: 32px;
}
QScrollBar::handle:hover { background-color: {scrollHandleHover}; }
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px; height: 0px; border: none; background: none;
}
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QProgressBar {
    background-color: {primaryContainer};
    color: {onSurface};
    border: none;
    border-radius: 4px;
    text-align: center;
}
QProgressBar::chunk { background-color: {primary}; border-radius: 4px; }

QGroupBox {
    border: 1px solid {outlineVariant};
    border-radius: {fieldRadius}px;
    margin-top: 22px;
    padding: 12px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 12px;
    padding: 0px 4px;
    color: {onSurfaceVariant};
    font-weight: 600;
}

QToolTip {
    background-color: {messageBarBackground};
    color: {messageBarForeground};
    border: 1px solid {messageBarBackground};
    padding: 6px 10px;
}

QMenuBar {
    background-color: {surface};
    color: {onSurface};
    border-bottom: 1px solid {outlineVariant};
}
QMenuBar::item { background: transparent; padding: 6px 12px; border-radius: 8px; }
QMenuBar::item:selected { background-color: {hoverOverlay}; }
QMenu {
    background-color: {surface};
    color: {onSurface};
    border: 1px solid {outlineVariant};
    padding: 6px;
}
QMenu::item { background: transparent; padding: 8px 24px 8px 16px; border-radius: 8px; }
QMenu::item:selected { background-color: {primaryContainer}; color: {onPrimaryContainer}; }
QMenu::item:disabled { color: {disabledContent}; }
QMenu::separator { height: 1px; background-color: {outlineVariant}; margin: 6px 8px; }
QToolBar {
    background-color: {surface};
    border: none;
    border-bottom: 1px solid {outlineVariant};
    spacing: 4px;
    padding: 4px;
}
QSplitter::handle { background-color: {outlineVariant}; }
)QSS";

} // namespace

// Turns a style into a font that includes the letter spacing. Colour and line height are not part
// of a QFont and have to be applied separately, as applyTextStyle() does for the colour.
QFont TextStyle::font(const QString& family) const
{
    QFont f(family);
    // QFont takes whole pixels and rejects sizes of zero or less, so the size is rounded and held
    // at 1 or more.
    f.setPixelSize(qMax(1, static_cast<int>(std::lround(pixelSize))));
    // Qt's weight values share the scale of font-weight in style sheets, so 400 and 700 pass
    // through unchanged.
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0) {
        // Absolute spacing adds pixels between characters; a percentage type would read -0.8 quite
        // differently.
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return f;
}

// The application-wide default, 14 pixels at weight 400 as built here; widgets without a font of
// their own start from it.
QFont AppThemeData::baseFont() const { return text.bodyMedium.font(fontFamily); }

// Produces the whole sheet as text in three steps: work out the slot values, put them into the
// template, then append the label rules. It reads only this object, so a theme can be rendered
// without being applied.
QString AppThemeData::styleSheet() const
{
    const AppColors& c = colors;
    const ControlMetrics& m = metrics;
    const auto color = [](const QColor& value) { return AppTheme::cssColor(value); };
    // Gives the bare number, since the template writes the "px" itself. Whole values print without
    // decimals, so 12 becomes "12", and the decimal sign is a point in every locale.
    const auto px = [](qreal value) { return QString::number(value); };

    // Slot names are compared whole, so "primary" cannot catch "primaryHover" and the order of
    // entries does not matter. Several sizes depend on each other: the 24 taken off the icon
    // button's minimum is twice its padding of 12. A tab's bottom padding shrinks by what its
    // indicator exceeds the usual 1 pixel line: with an indicator of 3, 3 + 10 equals the 1 + 12
    // of an unselected tab, so the text stays put on selection.
    const std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("primaryHoverOverlay"), color(AppTheme::withOpacity(c.primary, 0.08))},
        {QStringLiteral("primaryPressedOverlay"), color(AppTheme::withOpacity(c.primary, 0.12))},
        {QStringLiteral("primaryHover"), color(_blend(c.primary, c.onPrimary, 0.08))},
        {QStringLiteral("primaryPressed"), color(_blend(c.primary, c.onPrimary, 0.12))},
        {QStringLiteral("primaryContainer"), color(c.primaryContainer)},
        {QStringLiteral("onPrimaryContainer"), color(c.onPrimaryContainer)},
        {QStringLiteral("onPrimary"), color(c.onPrimary)},
        {QStringLiteral("primary"), color(c.primary)},
        {QStringLiteral("surface"), color(c.surface)},
        {QStringLiteral("onSurfaceVariant"), color(c.onSurfaceVariant)},
        {QStringLiteral("onSurface"), color(c.onSurface)},
        {QStringLiteral("outlineVariant"), color(c.outlineVariant)},
        {QStringLiteral("outline"), color(c.outline)},
        {QStringLiteral("scaffold"), color(c.scaffoldBackground)},
        {QStringLiteral("error"), color(c.error)},
        {QStringLiteral("messageBarBackground"), color(c.messageBarBackground)},
        {QStringLiteral("messageBarForeground"), color(c.messageBarForeground)},
        {QStringLiteral("disabledContainer"), color(c.disabledContainer)},
        {QStringLiteral("disabledContent"), color(c.disabledContent)},
        {QStringLiteral("textSelection"), color(c.textSelection)},
        {QStringLiteral("hoverOnSurface"), color(c.hoverOverlay)},
        {QStringLiteral("hoverOverlay"), color(c.hoverOverlay)},
        {QStringLiteral("pressedOverlay"), color(c.pressedOverlay)},
        {QStringLiteral("scrollHandleHover"), color(AppTheme::withOpacity(c.onSurface, 0.38))},
        {QStringLiteral("scrollHandle"), color(AppTheme::withOpacity(c.onSurface, 0.24))},

        {QStringLiteral("cardBorder"), px(m.cardBorderWidth)},
        {QStringLiteral("cardRadius"), px(m.cardRadius)},
        {QStringLiteral("cardMargin"), px(m.cardMargin)},
        {QStringLiteral("messageBarRadius"), px(m.messageBarRadius)},
        {QStringLiteral("buttonRadius"), px(m.buttonRadius)},
        {QStringLiteral("buttonPadV"), px(m.buttonPaddingVertical)},
        {QStringLiteral("buttonPadH"), px(m.buttonPaddingHorizontal)},
        // Style sheet minimum sizes apply to the content box, inside the padding.
        {QStringLiteral("buttonContentMinW"),
         px(qMax(0, m.buttonMinWidth - 2 * m.buttonPaddingHorizontal))},
        {QStringLiteral("buttonContentMinH"),
         px(qMax(0, m.buttonMinHeight - 2 * m.buttonPaddingVertical))},
        // The outline takes one pixel of the padding so the three variants share one size.
        {QStringLiteral("outlinedPadV"), px(m.buttonPaddingVertical - 1)},
        {QStringLiteral("outlinedPadH"), px(m.buttonPaddingHorizontal - 1)},
        {QStringLiteral("textPadH"), px(m.textButtonPaddingHorizontal)},
        {QStringLiteral("textContentMinW"),
         px(qMax(0, m.buttonMinWidth - 2 * m.textButtonPaddingHorizontal))},
        {QStringLiteral("chipRadius"), px(m.chipRadius)},
        {QStringLiteral("chipPadV"), px(m.chipPadding - 1)},
        {QStringLiteral("chipPadH"), px(2 * m.chipPadding - 1)},
        {QStringLiteral("iconButtonRadius"), px(m.iconButtonMinSize / 2)},
        {QStringLiteral("iconButtonPad"), px(12)},
        {QStringLiteral("iconButtonContentMin"), px(qMax(0, m.iconButtonMinSize - 24))},
        {QStringLiteral("fieldBorder"), px(m.fieldBorderWidth)},
        {QStringLiteral("fieldFocusBorder"), px(m.fieldFocusedBorderWidth)},
        {QStringLiteral("fieldRadius"), px(m.fieldRadius)},
        // The focused border is thicker; the padding gives way so the text does not move.
        {QStringLiteral("fieldPadWithButtonFocused"),
         px(m.fieldPadding + 24 - (m.fieldFocusedBorderWidth - m.fieldBorderWidth))},
        {QStringLiteral("fieldPadWithButton"), px(m.fieldPadding + 24)},
        {QStringLiteral("fieldPadFocused"),
         px(m.fieldPadding - (m.fieldFocusedBorderWidth - m.fieldBorderWidth))},
        {QStringLiteral("fieldPad"), px(m.fieldPadding)},
        {QStringLiteral("fieldButtonWidth"), px(m.fieldPadding + 24)},
        {QStringLiteral("tabPadV"), px(12)},
        {QStringLiteral("tabPadH"), px(16)},
        {QStringLiteral("tabPadSelectedBottom"), px(12 - (m.tabIndicatorThickness - 1))},
        {QStringLiteral("tabIndicator"), px(m.tabIndicatorThickness)},
        {QStringLiteral("listRadius"), px(m.listTileRadius)},
        {QStringLiteral("tableCellPadH"), px(m.dataTableColumnSpacing / 2)},
        {QStringLiteral("scrollBar"), px(m.scrollBarThickness)},
        {QStringLiteral("scrollHandleRadius"), px((m.scrollBarThickness - 4) / 2)},
    };

    // One pass over the template: a "{name}" of the table becomes its value, and every other brace
    // (the sheet's own blocks) stays as it is.
    const QString source = QString::fromUtf8(_sheetTemplate);
    QString sheet;
    // The extra 512 is only headroom against regrowth; a longer result still fits, as the string
    // expands by itself.
    sheet.reserve(source.size() + 512);
    // Everything in the source before this index has already been copied or replaced.
    qsizetype done = 0;
    // The step searches from open + 1, so after a brace that is no slot the scan goes on just
    // inside that block.
    for (qsizetype open = source.indexOf(QLatin1Char('{')); open >= 0; open = source.indexOf(QLatin1Char('{'), open + 1)) {
        const qsizetype close = source.indexOf(QLatin1Char('}'), open + 1);
        // With no closing brace left there can be no further slot; the remaining text is copied
        // after the loop.
        if (close < 0) break;
        // A view into source without a copy, so source must stay alive and unchanged during the
        // loop.
        const QStringView name = QStringView(source).sliced(open + 1, close - open - 1);
        const auto found = std::find_if(values.begin(), values.end(), [name](const auto& entry) { return entry.first == name; });
        // A block's own brace lands here. In "QMainWindow { background-color: {scaffold}; }" the
        // first brace pairs with the first "}", giving the name " background-color: {scaffold",
        // which is in no entry; the next round starts at the inner brace and finds "scaffold".
        // Nothing is copied yet, as done has not moved. A slot name missing from the table also
        // passes through and stays in the sheet literally.
        if (found == values.end()) continue;
        // Brings over the plain text between the previous slot and this one, including any block
        // braces skipped on the way.
        sheet += QStringView(source).sliced(done, open - done);
        sheet += found->second;
        // Steps over the closing brace, while open moves onto it so that the next search begins
        // behind the slot. Inserted values go to sheet and are never scanned themselves.
        done = close + 1;
        open = close;
    }
    // Adds what follows the last slot; without it the sheet would end there.
    sheet += QStringView(source).sliced(done);

    // The names are the values a label's textStyle property must have to get the style. The
    // pointers refer to members of this object and are used only in the loop below.
    const std::vector<std::pair<const char*, const TextStyle*>> styles = {
        {"displayLarge", &text.displayLarge},     {"displayMedium", &text.displayMedium},
        {"displaySmall", &text.displaySmall},     {"headlineLarge", &text.headlineLarge},
        {"headlineMedium", &text.headlineMedium}, {"headlineSmall", &text.headlineSmall},
        {"titleLarge", &text.titleLarge},         {"titleMedium", &text.titleMedium},
        {"titleSmall", &text.titleSmall},         {"bodyLarge", &text.bodyLarge},
        {"bodyMedium", &text.bodyMedium},         {"bodySmall", &text.bodySmall},
        {"labelLarge", &text.labelLarge},         {"labelMedium", &text.labelMedium},
        {"labelSmall", &text.labelSmall},
    };
    // Appended after the substitution, so the braces of these rules are never taken for slots.
    // Light bodySmall gives font-size 12px, font-weight 400 and rgba(82, 100, 124, 255). The
    // attribute selector outranks the plain "QDialog QLabel" colour, but a label in a message bar
    // keeps the bar's foreground, because that selector is more specific still. Letter spacing is
    // not part of the rule.
    for (const auto& [name, style] : styles) {
        sheet += QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; "
                                "color: %4; }\n")
                     .arg(QLatin1String(name), px(style->pixelSize))
                     .arg(style->weight)
                     .arg(color(style->color));
    }
    return sheet;
}

// The colours come first because text styles and palette are both computed from them. Metrics and
// font family keep the defaults of AppThemeData.
AppThemeData AppTheme::build(Brightness brightness)
{
    AppThemeData theme;
    theme.brightness = brightness;
    theme.colors = _colors(brightness);
    theme.text = _textScale(theme.colors);
    theme.palette = _palette(theme.colors);
    return theme;
}

namespace {
// The single shared theme behind current() and apply(). It is built on first use, so it does not
// depend on the order of static initialisation, and it is the light theme until apply() replaces
// it.
AppThemeData& _currentTheme()
{
    static AppThemeData theme = AppTheme::build(Brightness::Light);
    return theme;
}
} // namespace

// Can be called again to switch themes while the program runs: the event filter is reused and
// everything else is set anew.
void AppTheme::apply(QApplication& app, const AppThemeData& theme)
{
    initResources();
    // Stored before anything is set on the application, because the calls below make widgets react
    // to the change, and code that asks current() then must already see the new theme.
    _currentTheme() = theme;
    static QPointer<QObject> relayout;
    // The pointer turns null when the application that owns the filter is destroyed, and the
    // parent check covers a different application object. Without the test, each theme switch
    // would add another filter and another layout run per view.
    if (!relayout || relayout->parent() != &app) {
        // The application is the parent and deletes the filter.
        relayout = new _ItemViewRelayout(&app);
        app.installEventFilter(relayout);
    }
    // create() returns null for a style that is not available; the present style then stays in
    // place. The application takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        app.setStyle(fusion);
    }
    // Follows setStyle(), since a style can bring a standard palette of its own and the theme's
    // must have the last word.
    app.setPalette(theme.palette);
    app.setFont(theme.baseFont());
    // Sheet rules take precedence over palette and font where they name a property; what they
    // leave open comes from the two calls above. Setting the sheet also styles existing widgets
    // again.
    app.setStyleSheet(theme.styleSheet());
}

// Refers to the shared object, which apply() overwrites in place: a kept reference shows the new
// theme afterwards, a copy stays with the old one.
const AppThemeData& AppTheme::current() { return _currentTheme(); }

// The font a label gets from its textStyle rule: size and weight without letter spacing, unlike
// TextStyle::font(). The difference matters when measuring: with -0.8 per character, ten
// characters of headlineLarge come out 8 pixels narrower through font() than through this one.
QFont AppTheme::sheetFont(const TextStyle& style)
{
    QFont f(current().fontFamily);
    f.setPixelSize(qMax(1, static_cast<int>(std::lround(style.pixelSize))));
    f.setWeight(static_cast<QFont::Weight>(style.weight));
    return f;
}

// Sets a property that the sheet selects on, such as variant, error or textStyle, and makes the
// new match visible. A null widget is ignored.
void AppTheme::setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (!widget) {
        return;
    }
    // Screens refresh often and styling a widget again is dear: an unchanged value changes nothing.
    if (widget->property(name) == value) {
        return;
    }
    widget->setProperty(name, value);
    // A widget not polished yet takes the property with its first polish; polishing it here
    // would style it twice (each time against the whole style sheet).
    if (!widget->testAttribute(Qt::WA_WState_Polished)) {
        return;
    }
    // Selectors on properties are matched when a widget is polished, so setting the property alone
    // changes nothing on screen. Unpolishing first drops the old match, then polishing finds the
    // rules for the new value.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Gives one widget the font, letter spacing included, and the colour directly, without a sheet
// rule. Both are fixed at the time of the call, so after a theme switch it has to be called again
// with the new style. A sheet rule that names a colour for the widget still wins over this
// palette.
void AppTheme::applyTextStyle(QWidget* widget, const TextStyle& style)
{
    if (!widget) {
        return;
    }
    widget->setFont(style.font(current().fontFamily));
    QPalette p = widget->palette();
    // Without a group argument the colour goes to all groups, so the disabled state shows it too.
    // Labels draw with WindowText, input widgets with Text.
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Text, style.color);
    widget->setPalette(p);
}

QColor AppTheme::withOpacity(const QColor& color, qreal opacity)
{
    QColor c = color;
    // The alpha is replaced, not multiplied by the one the colour had. Opacity is held to 0 to 1
    // first: 0.12 gives 30.6, so 31, and 1.5 gives 255.
    c.setAlpha(static_cast<int>(std::lround(qBound(0.0, opacity, 1.0) * 255.0)));
    return c;
}

// Scales in whichever unit the font was set, because a QFont reports -1 for the other one. The
// font is taken by value, so the caller's stays as it is.
QFont AppTheme::scaledFont(QFont font, qreal factor)
{
    if (font.pixelSize() > 0) {
        // Pixel sizes are whole numbers, so small factors may round away: 14 * 1.3 = 18.2 becomes
        // 18, and 14 * 1.02 = 14.28 stays 14. The result is never below 1.
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    } else if (font.pointSizeF() > 0) {
        // Point sizes may be fractional and are not rounded.
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    return font;
}

// Writes alpha on the 0 to 255 scale that Qt style sheets accept, not as the 0 to 1 fraction of
// web CSS. Light primary at opacity 0.08 becomes "rgba(36, 93, 193, 20)".
QString AppTheme::cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}
