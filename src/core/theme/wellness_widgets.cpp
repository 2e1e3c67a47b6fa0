/*
 * Draws and lays out a set of themed widgets: gradient icon badges, a decorative scene, a hero
 * banner, a tappable tile and an achievement card filled from JSON. Icons are SVG resources
 * rendered by a caching icon engine and recoloured by one helper. Badge and scene painting has two
 * stages: pictures and shadows are prepared first, then a closure draws them through
 * paintInPoolTask. Badges and the scene paint from a graphics effect with a margin, so their
 * shadows can fall outside the widget. Texts use a label that works out its own height for a
 * width, and the containers build their heights from it.
 */
#include "core/theme/wellness_widgets.h"

#include "core/json/json_util.h"
#include "core/theme/app_theme.h"
#include "core/theme/render_disk_cache.h"
#include "core/theme/svg_image.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadialGradient>
#include <QHash>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>

namespace {

QColor _argb(QRgb value) { return QColor::fromRgba(value); }

// The family is read from the current theme on each call; a font already handed out does not
// follow a later theme change.
QFont _font(qreal pixelSize, int weight, qreal letterSpacing = 0)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    return style.font(AppTheme::current().fontFamily);
}

// An icon recoloured to one colour, keeping its shape and antialiasing.
QPixmap _tintedIcon(const QIcon& icon, qreal size, const QColor& color, qreal dpr)
{
    // Rounds to whole units and never below 1, so 28.5 asks for 29 and 0.3 for 1.
    const int side = std::max(1, static_cast<int>(std::lround(size)));
    QPixmap source = icon.pixmap(QSize(side, side), dpr);
    // A painter cannot work on a null picture, so a failed icon is returned as it is and callers
    // test the result for null.
    if (source.isNull()) {
        return source;
    }
    // The recolouring below works on alpha, so the picture must be in a format that has it.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The painter has its own block so that it has finished with the image before the pixmap
        // is made from it.
        QPainter p(&image);
        // SourceIn scales the fill by the alpha already present: a pixel at alpha 128 of 255 gets
        // about half of the colour and a clear one stays clear, which preserves soft edges.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        paintInStrips(p, image.rect(), 64, [&] { p.fillRect(image.rect(), color); });
    }
    QPixmap tinted = QPixmap::fromImage(image);
    // Keeps the logical size right: a 48-pixel picture at ratio 2 still counts as 24 units wide.
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    return tinted;
}

// Strip height (see paintInStrips) for turned pictures, whose slanted edges give a few spans a
// row.
constexpr int _turnedRows = 8;

// Whether the two outermost rows and columns of a picture are transparent: then its edges show
// nothing, however they are antialiased, and smooth sampling inside them reads only clear pixels.
bool _hasClearFrame(const QImage& picture)
{
    // One known 32-bit format lets the loop read each pixel as a QRgb, whatever format the
    // caller's picture has.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    constexpr int frame = 2;
    // A picture of four pixels or fewer in either direction has no inside, so it counts as not
    // clear; a null image ends here too.
    if (image.width() <= 2 * frame || image.height() <= 2 * frame) return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool edgeRow = y < frame || y >= image.height() - frame;
        for (int x = 0; x < image.width(); ++x) {
            if ((edgeRow || x < frame || x >= image.width() - frame) && qAlpha(line[x]) != 0) return false;
            // Skips the inside of a middle row. In a row 100 wide, x goes from 1 to 97 and the
            // loop's increment makes it 98, so just columns 0, 1, 98 and 99 are tested.
            if (!edgeRow && x == frame - 1) x = image.width() - frame - 1;
        }
    }
    return true;
}

qreal _dprOf(const QPainter& painter)
{
    // A painter that is not active on a device counts as ratio 1.
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// Plain text with a line height, which QLabel cannot do: each line gets a box of
// font size × lineHeight with the glyphs centred in it.
class _TextLabel : public QLabel {
public:
    _TextLabel(const QString& text, const QFont& font, const QColor& color, qreal lineHeight,
               QWidget* parent = nullptr)
        : QLabel(parent), m_color(color), m_lineHeight(lineHeight)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(font);
        setText(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        _checkCache();
        if (!m_natural) {
            // With a practically unlimited width, lines break only at newlines, so the widest
            // paragraph gives the natural width.
            m_natural = _layout(std::numeric_limits<qreal>::max() / 4, nullptr);
        }
        // Rounded up, because a width of 83 for text that needs 83.2 would make it wrap at its own
        // preferred size.
        const int width = static_cast<int>(std::ceil(m_natural->width()));
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSizeHint() const override
    {
        _checkCache();
        // Negative means not measured yet; 0 is a genuine answer for empty text.
        if (m_minimumWidth < 0) {
            const QFontMetricsF metrics(font());
            const QString content = text();
            qreal longestWord = 0;
            qsizetype start = 0;
            // Runs one step past the end so that the last word is measured too: "ab cde" is cut at
            // i = 2 and again at i = 6. The test against start skips the empty pieces between
            // repeated spaces.
            for (qsizetype i = 0; i <= content.size(); ++i) {
                if (i == content.size() || content.at(i).isSpace()) {
                    if (i > start) {
                        longestWord = std::max(longestWord, metrics.horizontalAdvance(content.mid(start, i - start)));
                    }
                    start = i + 1;
                }
            }
            // Capped at 160, so one very long word cannot force a wide layout; _layout may break
            // inside such a word instead.
            m_minimumWidth = static_cast<int>(std::ceil(std::min(longestWord, 160.0)));
        }
        return QSize(m_minimumWidth, heightForWidth(m_minimumWidth));
    }

    bool hasHeightForWidth() const override { return true; }

    // Layouts ask for the same few widths again and again while they settle; each answer
    // takes a full text layout, so answers are kept until the text or the font changes.
    int heightForWidth(int width) const override
    {
        _checkCache();
        // Zero and negative widths, which a container can reach when it subtracts gaps, share the
        // answer for width 1.
        const int w = std::max(1, width);
        const auto known = m_heights.constFind(w);
        if (known != m_heights.constEnd()) {
            return known.value();
        }
        const int height = static_cast<int>(std::ceil(_layout(w, nullptr).height()));
        // Keeps the table small while a window is dragged through many widths: once it holds 65
        // entries, the next new width empties it before being stored.
        if (m_heights.size() > 64) {
            m_heights.clear();
        }
        m_heights.insert(w, height);
        return height;
    }

protected:
    // QLabel's own painting is not called, so an alignment, indent or margin set on the label has
    // no effect on where the text is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QColor color = m_color;
        if (!isEnabled()) {
            // Halves the colour's own alpha on a local copy, so the full colour returns when the
            // label is enabled again.
            color.setAlphaF(color.alphaF() * 0.5f);
        }
        painter.setPen(color);
        _layout(width(), &painter);
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange) {
            // The text is the same after a font change, so comparing it would find nothing new;
            // clearing makes the stored copy null, which _checkCache takes as out of date.
            m_cachedText.clear();
            _checkCache();
        }
        QLabel::changeEvent(event);
    }

private:
    // Drops the stored sizes when the text differs from the one they were measured for.
    // QLabel::setText is not virtual, so a change cannot be caught as it happens; the size methods
    // therefore call this before they read a stored value.
    void _checkCache() const
    {
        if (m_cachedText == text() && !m_cachedText.isNull()) {
            return;
        }
        m_cachedText = text();
        // A null copy means out of date, so a null text is stored as an empty, non-null one.
        // Otherwise an empty label would throw its sizes away on each query.
        if (m_cachedText.isNull()) {
            m_cachedText = QLatin1String("");
        }
        m_heights.clear();
        m_natural.reset();
        m_minimumWidth = -1;
    }

    // Measures, and also draws when given a painter. Sharing one routine makes the painted text
    // wrap just as it was measured. The height is the number of lines times the line box: three
    // lines of 14-pixel text at 1.6 take 3 × 22.4 = 67.2, which heightForWidth rounds up to 68.
    QSizeF _layout(qreal width, QPainter* painter) const
    {
        const QFont f = font();
        const QFontMetricsF metrics(f);
        // A font sized in points reports a pixel size of -1; its metrics height stands in then.
        const qreal fontSize = f.pixelSize() > 0 ? f.pixelSize() : metrics.height();
        qreal y = 0;
        qreal widest = 0;
        // QTextLayout does not break at a newline character, so each paragraph gets its own layout
        // while y runs on and stacks them.
        const QStringList paragraphs = text().split(QLatin1Char('\n'));
        for (const QString& paragraph : paragraphs) {
            QTextLayout layout(paragraph, f);
            QTextOption option;
            // Breaks at word boundaries where it can and inside a word where it must, which is
            // what makes the capped minimum width workable.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) {
                    break;
                }
                // The width has to be set before the line is measured, since this call decides
                // which characters fall on the line.
                line.setLineWidth(width);
                const qreal glyphHeight = line.ascent() + line.descent();
                const qreal box = m_lineHeight > 0 ? fontSize * m_lineHeight : glyphHeight;
                // Half of the spare height goes above the glyphs: a glyph height of 17 in a box of
                // 22.4 moves down by 2.7. With a line height of 0 the box equals the glyph height
                // and nothing moves.
                line.setPosition(QPointF(0, y + (box - glyphHeight) / 2));
                y += box;
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout.endLayout();
            if (painter) {
                // Drawn at the origin because each line's position already includes y.
                layout.draw(painter, QPointF(0, 0));
            }
        }
        return QSizeF(widest, y);
    }

    QColor m_color;
    qreal m_lineHeight;
    // These stored sizes belong to m_cachedText and the current font. They are mutable because the
    // const size queries fill them.
    mutable QString m_cachedText;
    mutable QHash<int, int> m_heights;
    mutable std::optional<QSizeF> m_natural;
    mutable int m_minimumWidth = -1;
};

// A fixed-size icon in one colour.
class _IconView : public QWidget {
public:
    _IconView(const QIcon& icon, int size, const QColor& color, QWidget* parent = nullptr)
        : QWidget(parent), m_icon(icon), m_color(color)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Tinted on each paint at the painter's own pixel ratio, so the icon is rendered afresh
        // for whichever screen it is shown on.
        painter.drawPixmap(rect(), _tintedIcon(m_icon, width(), m_color, _dprOf(painter)));
    }

private:
    QIcon m_icon;
    QColor m_color;
};

// A thin rounded track filled to a fraction.
class _ProgressTrack : public QWidget {
public:
    // The fraction is used as given, without a clamp; AchievementView supplies it between 0 and 1.
    _ProgressTrack(qreal fraction, QWidget* parent = nullptr)
        : QWidget(parent), m_fraction(fraction)
    {
        setFixedHeight(7);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = rect();
        // At the fixed height of 7 this gives 3.5, half the height, so the ends are full half
        // circles.
        const qreal r = std::min(8.0, track.height() / 2);
        QPainterPath clip;
        clip.addRoundedRect(track, r, r);
        // The clip rounds both fills at once. The filled part is a plain rectangle, for example 50
        // wide for 0.25 of a 200-wide track, and its inner end stays straight.
        painter.setClipPath(clip);
        painter.fillRect(track, _argb(0xFFEDF3EF));
        painter.fillRect(QRectF(track.topLeft(), QSizeF(track.width() * m_fraction,
                                                        track.height())),
                         _argb(0xFF198065));
    }

private:
    qreal m_fraction;
};

// A one-pixel rule.
class _Divider : public QWidget {
public:
    _Divider(const QColor& color, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

// Renders an SVG file at each size asked for, as Qt's SVG icon plugin would, without loading
// that plugin: the sign-in screen's first frame needs only these few drawings.
class _SvgFileIconEngine : public QIconEngine {
public:
    explicit _SvgFileIconEngine(const QString& path) : m_path(path) {}

    // The copy carries only the path and reads the natural size again when first asked.
    QIconEngine* clone() const override { return new _SvgFileIconEngine(m_path); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Read once: buttons may ask on every size hint, and each answer parses the file.
        if (!m_natural) m_natural = SvgImage::naturalSize(m_path);
        QSize natural = *m_natural;
        // Fits the drawing inside the request without distortion: a square drawing asked for at 40
        // by 30 answers 30 by 30. An empty natural size is returned unscaled.
        if (!natural.isEmpty()) natural.scale(size, Qt::KeepAspectRatio);
        return natural;
    }

    // Looks in the in-memory pixmap cache first, then in the disk cache, and renders the file only
    // if both miss. The icon state is ignored, so on and off look the same.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        // The mode is part of this key but not of the disk key below: the disk holds the plain
        // drawing, and the look of a mode is applied after loading.
        const QString key = QStringLiteral("velmora-svg-icon:%1@%2x%3/%4")
                                .arg(m_path)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(mode));
        QPixmap out;
        if (QPixmapCache::find(key, &out)) return out;
        // A start after the first reads the drawings of its first frame back from the disk and
        // does not parse the files at all. The drawings are part of the program, which names the
        // folder of what is kept.
        const QImage image = RenderDiskCache::loadOrMake(
            QStringLiteral("svg-file/%1@%2x%3").arg(m_path).arg(size.width()).arg(size.height()),
            [this, &size] { return _render(size); });
        // An empty result is not put in the pixmap cache, so the next request tries again.
        if (image.isNull()) return out;
        out = QPixmap::fromImage(image);
        if (mode != QIcon::Normal) {
            // Disabled and selected looks come from the style, as for any other icon.
            QStyleOption option;
            option.palette = QApplication::palette();
            out = QApplication::style()->generatedIconPixmap(mode, out, &option);
        }
        QPixmapCache::insert(key, out);
        return out;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Asks for device pixels and then sets the ratio, so the picture maps onto the screen
        // without scaling: 24 units at ratio 1.5 are rendered as 36 pixels.
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

private:
    // The drawing at its natural proportions within `size`; a null image for a file that is
    // missing or not a drawing.
    QImage _render(const QSize& size) const { return SvgImage::renderFile(m_path, size); }

    QString m_path;
    std::optional<QSize> m_natural;
};

// One icon a file, made on first use, so its engine's rendered sizes serve every later caller.
// Icons are the GUI thread's, as every caller is.
QIcon _resourceIcon(const char* path)
{
    static QHash<QString, QIcon> made;
    const QString key = QString::fromLatin1(path);
    auto found = made.constFind(key);
    if (found == made.constEnd()) {
        // Resources have to be registered before a ":/" path can be opened. This runs for each new
        // path, not just for the first one.
        AppTheme::initResources();
        // The icon takes ownership of the engine, and the copies returned below share it.
        found = made.insert(key, QIcon(new _SvgFileIconEngine(key)));
    }
    return *found;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Icons
QIcon WellnessIcons::heart() { return _resourceIcon(":/icons/heart.svg"); }
QIcon WellnessIcons::waterDrop() { return _resourceIcon(":/icons/water_drop.svg"); }
QIcon WellnessIcons::spa() { return _resourceIcon(":/icons/spa.svg"); }
QIcon WellnessIcons::walk() { return _resourceIcon(":/icons/walk.svg"); }
QIcon WellnessIcons::restaurant() { return _resourceIcon(":/icons/restaurant.svg"); }
QIcon WellnessIcons::checkCircle() { return _resourceIcon(":/icons/check_circle.svg"); }
QIcon WellnessIcons::lock() { return _resourceIcon(":/icons/lock.svg"); }
QIcon WellnessIcons::gift() { return _resourceIcon(":/icons/gift.svg"); }

// ---------------------------------------------------------------------------------------------
// ThreeDIconBadge

ThreeDIconBadge::ThreeDIconBadge(const QIcon& icon, int boxSize, int iconSize,
                                 ThreeDIconVariant variant, const QList<QColor>& customGradient,
                                 QWidget* parent)
    : QWidget(parent),
      m_icon(icon),
      m_boxSize(std::max(0, boxSize)),
      m_iconSize(std::max(0, iconSize)),
      m_variant(variant),
      m_colors(colorsFor(variant, customGradient))
{
    setFixedSize(m_boxSize, m_boxSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The margin is worked out from the same shadow list that is painted, so a change in
    // shadowsFor carries over to both. Two units are added on each side.
    const QMarginsF overflow = BoxShadow::extent(shadowsFor(m_boxSize, m_colors)) +
                               QMarginsF(2, 2, 2, 2);
    // The widget owns its effect, so the captured this stays valid for as long as the effect can
    // call it.
    setGraphicsEffect(new OverflowPaintEffect(
        overflow,
        [this](QPainter& painter, const QRectF& rect) {
            if (!isEnabled()) {
                painter.setOpacity(0.5);
            }
            paintBadge(painter, rect, m_icon, m_iconSize, m_colors);
        },
        this));
}

// The braces fill the struct by position, so the values must keep to the order of its members.
ThreeDIconColors ThreeDIconBadge::variantColors(ThreeDIconVariant variant)
{
    const QColor white(Qt::white);
    switch (variant) {
    case ThreeDIconVariant::emerald:
        return {_argb(0xFF3274D9), _argb(0xFF245DC1), AppTheme::withOpacity(white, 0.30),
                AppTheme::withOpacity(_argb(0xFF245DC1), 0.35), white};
    case ThreeDIconVariant::gold:
        return {_argb(0xFFFBBF24), _argb(0xFFD97706), _argb(0xFFFEF3C7),
                AppTheme::withOpacity(_argb(0xFFD97706), 0.35), _argb(0xFF78350F)};
    case ThreeDIconVariant::sage:
        return {_argb(0xFFE3EDFF), _argb(0xFFC7D9F5), white,
                AppTheme::withOpacity(_argb(0xFF234F78), 0.15), _argb(0xFF234F78)};
    case ThreeDIconVariant::teal:
        return {_argb(0xFF168079), _argb(0xFF146C68), AppTheme::withOpacity(white, 0.25),
                AppTheme::withOpacity(_argb(0xFF0D9488), 0.30), white};
    case ThreeDIconVariant::ruby:
        return {_argb(0xFFF87171), _argb(0xFFDC2626), AppTheme::withOpacity(white, 0.30),
                AppTheme::withOpacity(_argb(0xFFDC2626), 0.30), white};
    }
    // Reached only for a value outside the enumerators; the call then lands in the emerald case,
    // so it goes one level deep.
    return variantColors(ThreeDIconVariant::emerald);
}

ThreeDIconColors ThreeDIconBadge::colorsFor(ThreeDIconVariant variant,
                                            const QList<QColor>& customGradient)
{
    ThreeDIconColors colors = variantColors(variant);
    // Only the first two colours are used, and a shorter list leaves the variant as it is. The
    // border and icon colours stay the variant's, while the shadow is rebuilt from the second
    // colour so that it matches the new gradient.
    if (customGradient.size() >= 2) {
        colors.gradientStart = customGradient[0];
        colors.gradientEnd = customGradient[1];
        colors.shadow = AppTheme::withOpacity(customGradient[1], 0.35);
    }
    return colors;
}

// Offset and blur grow with the box: a box of 50 gets its shadow 6 lower with a blur of 15. The
// second entry is a faint light edge one unit above, the same at each size.
QList<BoxShadow> ThreeDIconBadge::shadowsFor(qreal boxSize, const ThreeDIconColors& colors)
{
    return {
        {colors.shadow, QPointF(0, 0.12 * boxSize), 0.3 * boxSize},
        {AppTheme::withOpacity(Qt::white, 0.15), QPointF(0, -1), 2},
    };
}

void ThreeDIconBadge::paintBadge(QPainter& painter, const QRectF& box, const QIcon& icon,
                                 qreal iconSize, const ThreeDIconColors& colors)
{
    paintInPoolTask(painter, preparedBadge(box, icon, iconSize, colors, _dprOf(painter)));
}

// Does the icon and shadow work at once and returns a closure holding copies, so it can run after
// the arguments are gone and on another thread. The glyph is turned into a QImage because QPixmap
// is tied to the GUI thread.
std::function<void(QPainter&)> ThreeDIconBadge::preparedBadge(const QRectF& box, const QIcon& icon,
                                                              qreal iconSize,
                                                              const ThreeDIconColors& colors, qreal dpr)
{
    if (box.isEmpty()) {
        // An empty box gives a closure that does nothing, so callers can run the result without a
        // check.
        return [](QPainter&) {};
    }
    // For a box of 50 the corner radius is 14.
    const qreal radius = 0.28 * box.width();
    // Stays null when there is no icon, when its size is zero or when rendering failed; the
    // closure then draws the badge without a glyph.
    const QImage glyph = !icon.isNull() && iconSize > 0
                             ? _tintedIcon(icon, iconSize, colors.icon, dpr).toImage()
                             : QImage();
    return [box, radius, colors, glyph, iconSize,
            shadows = preparedBoxShadows(box, radius, shadowsFor(box.width(), colors))](QPainter& p) {
        // Hands the painter back as it was found, which matters in the scene, where several badges
        // are drawn one after another with one painter.
        p.save();
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Drawn first, so that the body covers the part of the shadow that lies under it.
        shadows(p);

        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, colors.gradientStart);
        gradient.setColorAt(1, colors.gradientEnd);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(box, radius, radius);

        // The border lies inside the box.
        constexpr qreal border = 1.2;
        p.setPen(QPen(colors.border, border));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path moves in by 0.6, half the border width, and the
        // corner radius shrinks by the same 0.6 to stay parallel to the outer edge.
        const QRectF inner = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.drawRoundedRect(inner, radius - border / 2, radius - border / 2);

        if (!glyph.isNull()) {
            // The target is in logical units and the source in image pixels: a 29-unit icon at
            // ratio 2 has 58 pixels, which are drawn into 29 units.
            const QRectF target(box.center() - QPointF(iconSize / 2, iconSize / 2),
                                QSizeF(iconSize, iconSize));
            p.drawImage(target, glyph, QRectF(glyph.rect()));
        }
        p.restore();
    };
}

QSize ThreeDIconBadge::sizeHint() const { return QSize(m_boxSize, m_boxSize); }

void ThreeDIconBadge::paintEvent(QPaintEvent*)
{
    // The graphics effect does the painting; this runs only if it is removed.
    QPainter painter(this);
    paintBadge(painter, rect(), m_icon, m_iconSize, m_colors);
}

// ---------------------------------------------------------------------------------------------
// WellnessScene

WellnessScene::WellnessScene(QWidget* parent) : QWidget(parent)
{
    setFixedSize(230, 190);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The shadows of the sphere and of the badges reach well past the box.
    setGraphicsEffect(new OverflowPaintEffect(
        QMarginsF(40, 40, 70, 80),
        [](QPainter& painter, const QRectF& rect) { paintScene(painter, rect); }, this));
}

void WellnessScene::paintScene(QPainter& painter, const QRectF& rect)
{
    // Every picture is made here, and the whole scene is drawn in one task of Qt's pool.
    constexpr qreal diameter = 176;
    // Centred in the box: in one of 230 by 190 the sphere spans 27 to 203 across and 7 to 183
    // down.
    const QRectF sphere(rect.center() - QPointF(diameter / 2, diameter / 2),
                        QSizeF(diameter, diameter));
    const auto sphereShadow =
        preparedBoxShadows(sphere, diameter / 2, {{_argb(0x55001210), QPointF(10, 20), 28}});
    const QColor ringColour = AppTheme::withOpacity(Qt::white, 0.54);

    // The leaf, turned slightly, with a glyph-shaped shadow.
    constexpr qreal leafSize = 105;
    const qreal dpr = _dprOf(painter);
    // Centred on the origin because the painter is later moved to the middle of the sphere and
    // turned there.
    const QRectF leafBox(-leafSize / 2, -leafSize / 2, leafSize, leafSize);
    // The leaf's shadow never changes: blurred once per run, and kept on disk for the next.
    constexpr qreal blur = 5;
    const qreal sigma = BoxShadow::sigmaFor(blur);
    // A Gaussian has all but faded out three sigmas away, so this much room on each side keeps the
    // blur from being cut off.
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    static const QImage leafShadow = RenderDiskCache::loadOrMake(QStringLiteral("leaf-shadow/%1/%2").arg(leafSize).arg(blur), [sigma, pad] {
        // Rendered at ratio 1 whichever screen paints first, since this one result serves the
        // later paints as well.
        const QPixmap glyph = WellnessIcons::spa().pixmap(QSize(int(leafSize), int(leafSize)), 1.0);
        // Only coverage is needed here; the colour is added by blurredMask. The padding is added
        // twice in each direction, once for each side.
        QImage shape(glyph.size() + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
        // New image memory is uninitialised, and leftovers in the padding would be blurred into
        // the shadow.
        shape.fill(0);
        {
            QPainter p(&shape);
            paintInStrips(p, QRectF(QPointF(pad, pad), glyph.size()), 64, [&] { p.drawPixmap(pad, pad, glyph); });
        }
        return blurredMask(shape, _argb(0x55042F2E), sigma);
    });
    // Tested once, as the shadow it describes does not change during the run either.
    static const bool shadowEdgesClear = _hasClearFrame(leafShadow);
    // The shadow sits 3 right of the leaf and 7 below it. The padding is subtracted because the
    // glyph starts that far inside the shadow picture; with a padding of 8 the picture would start
    // at (-57.5, -53.5).
    const QPointF shadowAt = leafBox.topLeft() + QPointF(3, 7) - QPointF(pad, pad);
    const QImage leaf = _tintedIcon(WellnessIcons::spa(), leafSize, _argb(0xFF16785C), dpr).toImage();
    // Tested on each paint, unlike the shadow, because the leaf is rendered for the current pixel
    // ratio.
    const bool leafEdgesClear = _hasClearFrame(leaf);

    const qreal w = rect.width();
    const qreal h = rect.height();
    // Takes a position relative to the scene's box and prepares the badge at once, before the
    // drawing task starts.
    const auto badge = [&rect, dpr](const QPointF& topLeft, qreal box, qreal icon, const QIcon& glyph,
                                    ThreeDIconVariant variant) {
        return ThreeDIconBadge::preparedBadge(QRectF(rect.topLeft() + topLeft, QSizeF(box, box)), glyph,
                                              icon, ThreeDIconBadge::variantColors(variant), dpr);
    };
    // Measured from the nearest edges. In a box of 230 by 190 the heart starts at (165, 5), the
    // water drop at (4, 120) and the walking badge at (175, 128).
    const std::array badges{
        badge(QPointF(w - 7 - 58, 5), 58, 29, WellnessIcons::heart(), ThreeDIconVariant::ruby),
        badge(QPointF(4, h - 10 - 60), 60, 30, WellnessIcons::waterDrop(), ThreeDIconVariant::teal),
        badge(QPointF(w - 5 - 50, h - 12 - 50), 50, 27, WellnessIcons::walk(), ThreeDIconVariant::gold),
    };

    // Draws from back to front: shadow, sphere, ring, leaf, badges. The locals are captured by
    // reference, so this depends on the task having finished before the function returns.
    paintInPoolTask(painter, [&](QPainter& p) {
        p.save();
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        sphereShadow(p);

        const qreal half = diameter / 2;
        // The light sits up and to the left: with a radius of 88 its centre is 35.2 left of the
        // middle and 44 above it. Beyond the gradient's radius the last, darkest colour continues
        // and shades the lower right.
        QRadialGradient light(sphere.center() + QPointF(-0.4 * half, -0.5 * half), half);
        light.setColorAt(0.0, _argb(0xFFF5FFEF));
        light.setColorAt(0.5, _argb(0xFFC3E2C7));
        light.setColorAt(1.0, _argb(0xFF71A28C));
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        p.drawEllipse(sphere);
        constexpr qreal ring = 7;
        p.setPen(QPen(ringColour, ring));
        p.setBrush(Qt::NoBrush);
        // Moved in by 3.5, half the pen, so the outer edge of the ring meets the edge of the
        // sphere.
        p.drawEllipse(sphere.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));

        p.save();
        p.translate(sphere.center());
        // Qt takes degrees: -0.15 radians is about -8.6, a slight turn anticlockwise. The move to
        // the centre comes first, so the leaf turns about the middle of the sphere.
        p.rotate(-0.15 * 180.0 / std::numbers::pi);
        // The short strips are asked for only when the picture's frame is clear; otherwise 0 and
        // false are passed, as its slanted edges could then show.
        paintInStrips(p, QRectF(shadowAt, leafShadow.size()), shadowEdgesClear ? _turnedRows : 0,
                      [&] { p.drawImage(shadowAt, leafShadow); }, shadowEdgesClear);
        paintInStrips(p, leafBox, leafEdgesClear ? _turnedRows : 0,
                      [&] { p.drawImage(leafBox, leaf, QRectF(leaf.rect())); }, leafEdgesClear);
        // Undoes the move and the turn, since the badges are placed in the scene's own upright
        // coordinates.
        p.restore();

        for (const auto& paintBadge : badges) paintBadge(p);
        p.restore();
    });
}

void WellnessScene::paintEvent(QPaintEvent*)
{
    // The graphics effect does the painting; this runs only if it is removed.
    QPainter painter(this);
    paintScene(painter, rect());
}

// ---------------------------------------------------------------------------------------------
// WellnessHero

WellnessHero::WellnessHero(const QString& title, const QString& subtitle, bool showScene,
                           QWidget* parent)
    : QWidget(parent)
{
    // The block lays out its three labels itself, but the hero has no layout of its own:
    // _placeContent sets the block's geometry by hand.
    m_textBlock = new QWidget(this);
    auto* column = new QVBoxLayout(m_textBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A line height of 0 gives the line its natural glyph height.
    m_captionLabel = new _TextLabel(caption(), _font(10, 700, 1.5), _argb(0xFFCBE9D6), 0);
    m_titleLabel = new _TextLabel(title, _font(28, 800, -0.7), Qt::white, 1.15);
    m_subtitleLabel = new _TextLabel(subtitle, _font(14, 400), _argb(0xFFDCE9FF), 1.6);
    column->addWidget(m_captionLabel);
    column->addSpacing(14);
    column->addWidget(m_titleLabel);
    column->addSpacing(12);
    column->addWidget(m_subtitleLabel);

    // Without a scene, the size and placement methods treat the hero as text alone.
    if (showScene) {
        m_scene = new WellnessScene(this);
    }

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Takes the same corner radius as paintEvent, so the shadow follows the painted shape.
    new BoxShadowCaster(this, {{_argb(0x22073E35), QPointF(0, 12), 24}}, kRadius, BoxShadowCaster::Fill::Opaque);
    // The content is placed on the first resize (a layout's, or the one Qt sends on show), once
    // the width is known.
}

QString WellnessHero::caption() { return QStringLiteral("VELMORA · YOUR WELLNESS SPACE"); }

// The one rule for the arrangement, used for measuring and for placing so that the two agree. A
// width of exactly kWideAbove still puts the scene below the text.
bool WellnessHero::sceneBesideTextFor(int innerWidth) { return innerWidth > kWideAbove; }

QString WellnessHero::title() const { return m_titleLabel->text(); }

void WellnessHero::setTitle(const QString& title) {
    // An unchanged title returns early and spares the parent a new layout pass.
    if (m_titleLabel->text() == title) return;
    m_titleLabel->setText(title);
    // With no layout on the hero to pass the change up, the parent has to be told that the
    // preferred size may differ.
    updateGeometry();
}

QString WellnessHero::subtitle() const { return m_subtitleLabel->text(); }

int WellnessHero::innerWidth() const { return width() - 2 * kPadding; }

bool WellnessHero::isSceneBesideText() const
{
    return m_scene && sceneBesideTextFor(innerWidth());
}

// Repeats the arithmetic of _placeContent for a width the hero does not have yet. The two must be
// changed together, or the content will not fit the height reported here.
int WellnessHero::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 2 * kPadding);
    // Must equal the fixed size WellnessScene gives itself, because _placeContent works with the
    // real widget's size.
    const QSize scene(230, 190);
    int content = 0;
    if (!m_scene) {
        content = m_textBlock->heightForWidth(inner);
    } else if (sceneBesideTextFor(inner)) {
        const int textWidth = inner - kSceneGapBeside - scene.width();
        // The taller side sets the row: text of 120 gives 190, the height of the scene, and text
        // of 240 gives 240.
        content = std::max(m_textBlock->heightForWidth(textWidth), scene.height());
    } else {
        content = m_textBlock->heightForWidth(inner) + kSceneGapBelow + scene.height();
    }
    return content + 2 * kPadding;
}

QSize WellnessHero::sizeHint() const
{
    // Unwrapped text could ask for a very wide banner, so its share is capped at 520 and longer
    // text wraps.
    int inner = std::min(m_textBlock->sizeHint().width(), 520);
    if (m_scene) {
        inner += kSceneGapBeside + m_scene->width();
    }
    const int width = inner + 2 * kPadding;
    return QSize(width, heightForWidth(width));
}

QSize WellnessHero::minimumSizeHint() const
{
    int inner = m_textBlock->minimumSizeHint().width();
    if (m_scene) {
        // At its narrowest the hero stacks the scene under the text, so it needs the wider of the
        // two and not their sum.
        inner = std::max(inner, m_scene->width());
    }
    const int width = inner + 2 * kPadding;
    return QSize(width, heightForWidth(width));
}

void WellnessHero::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeContent();
}

void WellnessHero::_placeContent()
{
    const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // A hero narrower than its two paddings would give a negative width here.
    const int innerW = std::max(0, inner.width());
    if (!m_scene) {
        m_textBlock->setGeometry(inner.x(), inner.y(), innerW,
                                 m_textBlock->heightForWidth(innerW));
        return;
    }
    const QSize scene = m_scene->size();
    if (sceneBesideTextFor(innerW)) {
        const int textW = innerW - kSceneGapBeside - scene.width();
        const int textH = m_textBlock->heightForWidth(textW);
        // The shorter side is centred in the row: text 120 high beside the 190-high scene starts
        // 35 lower, while the scene stays at the top.
        const int rowH = std::max(textH, scene.height());
        m_textBlock->setGeometry(inner.x(), inner.y() + (rowH - textH) / 2, textW, textH);
        // Set flush with the right padding; the text was given what is left after the gap.
        m_scene->move(inner.x() + innerW - scene.width(), inner.y() + (rowH - scene.height()) / 2);
    } else {
        const int textH = m_textBlock->heightForWidth(innerW);
        m_textBlock->setGeometry(inner.x(), inner.y(), innerW, textH);
        m_scene->move(inner.x() + (innerW - scene.width()) / 2,
                      inner.y() + textH + kSceneGapBelow);
    }
}

void WellnessHero::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = rect();
    // The box is copied into the closure, so the drawing does not touch the widget from the pool
    // task.
    paintInPoolTask(painter, [box](QPainter& p) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, _argb(0xFF102A43));
        gradient.setColorAt(1, _argb(0xFF245DC1));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(box), kRadius, kRadius);
    });
}

// ---------------------------------------------------------------------------------------------
// WellnessAction

WellnessAction::WellnessAction(const QIcon& icon, const QString& title, const QString& subtitle,
                               std::function<void()> onTap, ThreeDIconVariant variant,
                               QWidget* parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap))
{
    const AppThemeData& theme = AppTheme::current();
    // paintEvent does not draw the button's own text; the title label shows it.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the hover overlay in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    m_badge = new ThreeDIconBadge(icon, 44, 23, variant, {}, this);
    m_titleLabel = new _TextLabel(title, _font(15, 700), theme.colors.onSurface, 0, this);
    m_subtitleLabel =
        new _TextLabel(subtitle, _font(13, 400), theme.colors.onSurfaceVariant, 1.4, this);
    // Presses and hovering over the labels must reach the tile itself; the badge sets the same
    // attribute in its own constructor.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_subtitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    column->addSpacing(14);
    column->addWidget(m_titleLabel);
    column->addSpacing(4);
    column->addWidget(m_subtitleLabel);
    // Takes up spare height, so the content stays at the top when a layout makes the tile taller.
    column->addStretch(1);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_ripple = new QVariantAnimation(this);
    m_ripple->setStartValue(0.0);
    m_ripple->setEndValue(1.0);
    m_ripple->setDuration(450);
    m_ripple->setEasingCurve(QEasingCurve::OutQuad);
    // The animation only asks for repaints; paintEvent reads its current value and draws the ink.
    connect(m_ripple, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // One more repaint after the end, when the state is no longer Running, clears the last of the
    // ink.
    connect(m_ripple, &QVariantAnimation::finished, this, [this] { update(); });

    // Hangs on clicked and not on the mouse handler, so pressing the space bar on a focused tile
    // runs the callback too.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) {
            m_onTap();
        }
    });
    // A tile without a callback is disabled, and paintEvent then leaves out the hover overlay and
    // the focus outline.
    setEnabled(static_cast<bool>(m_onTap));
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
    }
}

QString WellnessAction::title() const { return m_titleLabel->text(); }

QString WellnessAction::subtitle() const { return m_subtitleLabel->text(); }

void WellnessAction::setSubtitle(const QString& subtitle)
{
    m_subtitleLabel->setText(subtitle);
    // Kept in step with the label, or a screen reader would go on reading the old subtitle.
    setAccessibleDescription(subtitle);
}

// QAbstractButton asks this while it tracks the mouse, so a press in the cut-off area outside a
// rounded corner does not count as a click.
bool WellnessAction::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    return shape.contains(QPointF(pos));
}

void WellnessAction::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        m_rippleCentre = event->position();
        // Starting a running animation has no effect, so it is stopped first; a quick second press
        // then begins again from 0.
        m_ripple->stop();
        m_ripple->start();
    }
    QAbstractButton::mousePressEvent(event);
}

void WellnessAction::paintEvent(QPaintEvent*)
{
    const AppColors& colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line one unit wide is centred on its path, so the half-unit inset puts it on whole pixels
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);

    painter.fillPath(shape, colors.surface);
    painter.save();
    painter.setClipPath(shape);
    if (isEnabled() && underMouse()) {
        painter.fillRect(box, colors.hoverOverlay);
    }
    if (m_ripple->state() == QAbstractAnimation::Running) {
        const qreal t = m_ripple->currentValue().toReal();
        // The distance to the farthest corner lets the circle cover the tile wherever it was
        // pressed: in a box of 160 by 120, a press in the middle needs 100 and one in a corner
        // 200.
        const qreal reach = std::max({QLineF(m_rippleCentre, box.topLeft()).length(),
                                      QLineF(m_rippleCentre, box.topRight()).length(),
                                      QLineF(m_rippleCentre, box.bottomLeft()).length(),
                                      QLineF(m_rippleCentre, box.bottomRight()).length()});
        QColor ink = colors.pressedOverlay;
        // Full strength until t reaches 0.6, then a straight fade to nothing: at 0.8 the factor is
        // 0.2 / 0.4 = 0.5. Here t is the eased value, not elapsed time.
        ink.setAlphaF(ink.alphaF() * static_cast<float>(t < 0.6 ? 1.0 : (1.0 - t) / 0.4));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(m_rippleCentre, reach * t, reach * t);
    }
    // Drops the clip before the outline is drawn; the outer half of that line lies beyond the
    // shape and would be cut away.
    painter.restore();

    const bool focused = hasFocus() && isEnabled();
    painter.setPen(QPen(focused ? colors.primary : colors.outlineVariant, focused ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    // The focus line is 2 wide, so it moves in another half unit; its outer edge then meets the
    // edge of the widget just as the thin line's does.
    painter.drawRoundedRect(focused ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box, kRadius, kRadius);
}

// ---------------------------------------------------------------------------------------------
// AchievementCard

namespace {

// The value under the first of the keys that is present and not null.
const Json* _firstPresent(const Json& map, std::initializer_list<const char*> keys)
{
    // The order of the keys is their priority. The returned pointer is not owned and should be
    // used only while the map lives; it is null if no key matches.
    for (const char* key : keys) {
        if (json::has(map, key)) {
            return &json::at(map, key);
        }
    }
    return nullptr;
}

// Only JSON numbers count here: a number sent as text is not a reward.
qint64 _wholeNumber(const Json& value)
{
    // Zero makes the card say that there is no coin reward, the same as a missing field.
    if (!value.is_number()) {
        return 0;
    }
    // is_number_integer is true for unsigned values as well, so this test has to come first.
    // Values above the signed maximum are held at that maximum instead of turning negative.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : static_cast<qint64>(n);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    // Cut toward zero, keeping far-out values inside the integer range.
    const double d = std::trunc(value.get<double>());
    // Stays a little below 2^63, about 9.22e18. The true maximum would round up to 2^63 as a
    // double and no longer fit. Within the limits 12.9 becomes 12 and -3.7 becomes -3.
    constexpr double limit = 9.0e18;
    return static_cast<qint64>(std::clamp(d, -limit, limit));
}

} // namespace

AchievementView AchievementView::fromJson(const Json& achievement)
{
    AchievementView v;
    v.unlocked = json::isTrue(achievement, "unlocked");
    v.rewardClaimed = json::isTrue(achievement, "reward_claimed");
    v.rewardCoins = _wholeNumber(json::at(achievement, "reward_coins"));

    const Json& percent = json::at(achievement, "progress_percent");
    // Without a numeric percentage the bar is full for an unlocked achievement and empty
    // otherwise, so unlocked has to be read before this point.
    const double rawPercent =
        percent.is_number() ? percent.get<double>() : (v.unlocked ? 100.0 : 0.0);
    // Turns a percentage into a fraction for the track: 45 gives 0.45, 150 gives 1 and -5 gives 0.
    v.progressFraction = std::clamp(rawPercent, 0.0, 100.0) / 100.0;

    const QString id = json::text(json::at(achievement, "id"));
    // Matches anywhere in the id and is case-sensitive: "daily_steps" counts, "Walk" does not. The
    // card picks its badge icon by this.
    v.walking = id.contains(QLatin1String("step")) || id.contains(QLatin1String("walk"));

    // "name" wins over "title" when both are there; the fixed text appears only if neither is.
    const Json* name = _firstPresent(achievement, {"name", "title"});
    v.name = name ? json::text(*name) : QStringLiteral("Achievement");
    v.description = json::str(achievement, "description");
    v.progressText = json::str(achievement, "progress", QStringLiteral("Not started"));

    // Tested first so that a missing, zero or negative reward is never described as credited,
    // whatever the claimed flag says.
    if (v.rewardCoins < 1) {
        v.rewardText = QStringLiteral("Milestone badge · no coin reward");
    } else if (v.rewardClaimed) {
        v.rewardText = QStringLiteral("%1 CareCoins credited").arg(v.rewardCoins);
    } else {
        v.rewardText = QStringLiteral("%1 CareCoins on completion · awarded once").arg(v.rewardCoins);
    }
    // Needs a reward, an unlocked achievement and no earlier claim; an unlocked one worth 0 coins
    // shows no button.
    v.showsClaimButton = v.rewardCoins > 0 && v.unlocked && !v.rewardClaimed;
    return v;
}

AchievementCard::AchievementCard(const Json& achievement, std::function<void()> onClaim,
                                 QWidget* parent)
    : QWidget(parent), m_view(AchievementView::fromJson(achievement)), m_onClaim(std::move(onClaim))
{
    const AppThemeData& theme = AppTheme::current();
    // The card is white in either brightness, so the texts it leaves to the theme take the
    // light theme's roles.
    static const AppColors onWhite = AppTheme::build(Brightness::Light).colors;
    const QColor done = _argb(0xFF17734A);
    const QColor pending = _argb(0xFF65736B);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    m_badge = new ThreeDIconBadge(
        m_view.walking ? WellnessIcons::walk() : WellnessIcons::restaurant(), 56, 29,
        m_view.unlocked ? ThreeDIconVariant::gold : ThreeDIconVariant::sage, {}, this);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setSpacing(3);
    names->addWidget(new _TextLabel(m_view.name, _font(17, 800), _argb(0xFF163D31), 0, this));
    names->addWidget(new _TextLabel(m_view.unlocked ? QStringLiteral("Completed")
                                                    : QStringLiteral("In progress"),
                                    _font(13, 600), m_view.unlocked ? done : pending, 0, this));
    // The stretch gives the names the spare width and pushes the status icon to the right edge.
    header->addLayout(names, 1);
    header->addWidget(new _IconView(m_view.unlocked ? WellnessIcons::checkCircle()
                                                    : WellnessIcons::lock(),
                                    24, m_view.unlocked ? done : pending, this),
                      0, Qt::AlignVCenter);
    column->addLayout(header);

    // The gap is added along with the label, so a missing description leaves no empty space.
    if (!m_view.description.isEmpty()) {
        column->addSpacing(14);
        column->addWidget(
            new _TextLabel(m_view.description, _font(14, 400), _argb(0xFF52665C), 1.5, this));
    }
    column->addSpacing(16);
    column->addWidget(new _ProgressTrack(m_view.progressFraction, this));
    column->addSpacing(8);
    column->addWidget(
        new _TextLabel(m_view.progressText, _font(12, 600), onWhite.onSurface, 0, this));
    column->addSpacing(12);
    column->addWidget(new _Divider(onWhite.outlineVariant, this));
    column->addSpacing(12);
    column->addWidget(new _TextLabel(m_view.rewardText, _font(12, 700), _argb(0xFF75521F), 0, this));

    if (m_view.showsClaimButton) {
        column->addSpacing(14);
        m_claimButton = new QPushButton(QStringLiteral("Claim completed rewards"), this);
        m_claimButton->setProperty("variant", QStringLiteral("filled"));
        // The glyph has a single colour, so each button state gets its own tinted picture; the one
        // for Disabled is then used instead of a look generated by the style.
        QIcon gift;
        const qreal dpr = devicePixelRatioF();
        gift.addPixmap(_tintedIcon(WellnessIcons::gift(), 18, theme.colors.onPrimary, dpr),
                       QIcon::Normal);
        gift.addPixmap(_tintedIcon(WellnessIcons::gift(), 18, theme.colors.disabledContent, dpr),
                       QIcon::Disabled);
        m_claimButton->setIcon(gift);
        m_claimButton->setIconSize(QSize(18, 18));
        // Without a callback the button is still shown, but disabled.
        m_claimButton->setEnabled(static_cast<bool>(m_onClaim));
        connect(m_claimButton, &QPushButton::clicked, this, [this] {
            if (m_onClaim) {
                m_onClaim();
            }
        });
        column->addWidget(m_claimButton);
    }

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AchievementCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The unlocked state also picks the outline colour. The half-unit inset above keeps this
    // one-unit line inside the widget.
    painter.setPen(QPen(_argb(m_view.unlocked ? 0xFFB6D8BA : 0xFFE1E8E3), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, kRadius, kRadius);
}
