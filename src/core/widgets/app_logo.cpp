/*
 * Reads the vector drawing from the resources once and draws pixmaps, icons and ready-made labels
 * from those bytes. When the drawing cannot be read, pixmap() and icon() return null objects, and
 * the labels keep their size but show no picture.
 */
#include "core/widgets/app_logo.h"

#include "core/widgets/svg_render.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace;
// inside AppLogo the name would not link.
static void initBrandResources() {
    Q_INIT_RESOURCE(brand);
}

namespace AppLogo {

namespace {

const QByteArray& document() {
    // Filled on the first call and kept for the run, a failed read included: it is not tried
    // again.
    static const QByteArray svg = [] {
        initBrandResources();
        QFile file(QString::fromLatin1(kResourcePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return svg;
}

}  // namespace

QPixmap pixmap(int size, qreal devicePixelRatio) {
    if (document().isEmpty()) return {};
    qreal ratio = devicePixelRatio;
    if (ratio <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        ratio = screen ? screen->devicePixelRatio() : 1.0;
    }
    return SvgRender::pixmap(document(), qMax(1, size), ratio);
}

QIcon icon(int size) {
    if (document().isEmpty()) return {};
    return SvgRender::icon(document(), size);
}

QLabel* label(int size, QWidget* parent) {
    auto* result = new QLabel(parent);
    result->setFixedSize(size, size);
    result->setAlignment(Qt::AlignCenter);
    // Without a parent the ratio passed is 0, which pixmap() replaces by the primary screen's.
    result->setPixmap(pixmap(size, parent ? parent->devicePixelRatioF() : 0));
    result->setAccessibleName(QStringLiteral("Velmora"));
    result->setAttribute(Qt::WA_TranslucentBackground);
    return result;
}

QLabel* barTile(QWidget* parent) {
    auto* tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("appLogo"));
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    // 26 in a tile of 32 leaves 3 pixels of white on each side.
    tile->setPixmap(pixmap(26, tile->devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    return tile;
}

}  // namespace AppLogo
