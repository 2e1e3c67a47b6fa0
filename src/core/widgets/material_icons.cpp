#include "core/widgets/material_icons.h"

#include "core/theme/render_disk_cache.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QLoggingCategory>

// The resources live in a static library: without an explicit reference the linker would drop
// them from programs that link it. (Q_INIT_RESOURCE declares its function in the enclosing
// namespace, so this stays outside the anonymous one.)
static void initIconResources() {
    Q_INIT_RESOURCE(material_icons);
}

namespace {

Q_LOGGING_CATEGORY(lcIcons, "velmora.icons")

struct IconSet {
    QString family;
    QHash<QString, char32_t> codepoints;
};

// The package's stylesheet variables list every name with its code point, one a line:
// 	"local_fire_department": ef55,
QHash<QString, char32_t> readCodepoints() {
    QHash<QString, char32_t> table;
    QFile file(QStringLiteral(":/material-icons/codepoints.scss"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIcons) << "The icon name table is missing from the resources.";
        return table;
    }
    table.reserve(2400);
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith('"')) continue;
        const qsizetype close = line.indexOf('"', 1);
        const qsizetype colon = line.indexOf(':', close);
        if (close <= 1 || colon < 0) continue;
        QByteArray hex = line.mid(colon + 1).trimmed();
        if (hex.endsWith(',')) hex.chop(1);
        bool ok = false;
        const uint value = hex.trimmed().toUInt(&ok, 16);
        if (!ok || value == 0) continue;
        table.insert(QString::fromLatin1(line.mid(1, close - 1)), char32_t(value));
    }
    return table;
}

const IconSet& iconSet() {
    static const IconSet set = [] {
        initIconResources();
        IconSet s;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/material-icons/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        if (families.isEmpty()) {
            qCWarning(lcIcons) << "The icon font could not be loaded from the resources.";
        } else {
            s.family = families.first();
        }
        s.codepoints = readCodepoints();
        return s;
    }();
    return set;
}

void warnUnknown(QStringView name) {
    static QSet<QString> warned;
    const QString key = name.toString();
    if (warned.contains(key)) return;
    warned.insert(key);
    qCWarning(lcIcons) << "No icon is named" << key;
}

}  // namespace

namespace MaterialIcons {

char32_t codepoint(QStringView name) {
    return iconSet().codepoints.value(name.toString(), 0);
}

bool has(QStringView name) {
    return codepoint(name) != 0;
}

QString glyph(QStringView name) {
    const char32_t cp = codepoint(name);
    if (cp == 0) {
        warnUnknown(name);
        return {};
    }
    return QString::fromUcs4(&cp, 1);
}

QFont font(int pixelSize) {
    QFont f(iconSet().family);
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color) {
    const QString text = glyph(name);
    if (text.isEmpty() || rect.isEmpty()) return;
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font(qRound(side)));
    painter.setPen(color);
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawText(square, Qt::AlignCenter, text);
    painter.restore();
}

QPixmap pixmap(QStringView name, const QColor& color, int size, qreal devicePixelRatio) {
    qreal ratio = devicePixelRatio;
    if (ratio <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        ratio = screen ? screen->devicePixelRatio() : 1.0;
    }
    const int side = qMax(1, size);
    // Screens draw the same few symbols again and again, and a start after the first reads the
    // symbols of its first frame back from the disk, so the font is loaded only when a symbol is
    // drawn for the first time. Cost is in kilobytes.
    static QCache<QString, QPixmap> cache(2048);
    static const bool clearedAtExit = [] {
        qAddPostRoutine([] { cache.clear(); });  // pixmaps must go before the application does
        return true;
    }();
    Q_UNUSED(clearedAtExit);
    const QString key = QStringLiteral("icon/%1@%2/%3/").arg(side).arg(ratio).arg(color.rgba(), 8, 16, QLatin1Char('0')) +
                        name.toString();
    if (const QPixmap* hit = cache.object(key)) return *hit;
    QImage image;
    if (std::optional<QImage> kept = RenderDiskCache::load(key)) {
        image = *kept;
    } else {
        if (!has(name)) {
            warnUnknown(name);
            return {};
        }
        image = QImage(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter, QRectF(0, 0, side, side), name, color);
        painter.end();
        RenderDiskCache::store(key, image);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(ratio);
    cache.insert(key, new QPixmap(result), std::max<qsizetype>(1, result.width() * result.height() * 4 / 1024));
    return result;
}

QIcon icon(QStringView name, const QColor& color, int size) {
    QIcon result;
    const QPixmap single = pixmap(name, color, size, 1.0);
    if (single.isNull()) return result;
    result.addPixmap(single);
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

void setOn(QLabel* label, QStringView name, const QColor& color, int size) {
    if (!label) return;
    label->setPixmap(pixmap(name, color, size));
    label->setAccessibleDescription(name.toString());
}

QLabel* label(QStringView name, const QColor& color, int size, QWidget* parent) {
    auto* result = new QLabel(parent);
    setOn(result, name, color, size);
    result->setFixedSize(size, size);
    // No style sheet of its own: one sheet per icon would be parsed and matched for every icon
    // of a screen.
    result->setAttribute(Qt::WA_TranslucentBackground);
    return result;
}

}  // namespace MaterialIcons
