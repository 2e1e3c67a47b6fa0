// velmora_screenshot --list
// velmora_screenshot --scene NAME [--size 1280x820] [--out FILE.png]
// velmora_screenshot --all --dir DIR [--size WxH]
//
// Renders screens offscreen against the loopback fake server so that every change to a screen can
// be looked at.

#include "app/velmora_app.h"
#include "core/config/app_config.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/focus_ring.h"
#include "scenes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <cstdio>

std::vector<Scene>& sceneRegistry() {
    static std::vector<Scene> scenes;
    return scenes;
}

namespace {

bool render(const Scene& scene, QSize size, const QString& out) {
    TestServices env;
    if (scene.prepare) scene.prepare(env);
    VelmoraApp window(env.services());
    window.resize(size);
    window.show();
    // The window stands for the whole screen: dialogs fit inside it as they would fit a screen
    // of that size.
    DialogFit::setAvailableGeometryOverride(window.frameGeometry());
    QWidget* screen = scene.build(env);
    if (screen) {
        window.navigator().setRoot(screen);
    }
    QTest::qWait(scene.settleMs);
    if (scene.interact && screen) {
        scene.interact(screen, env);
        QTest::qWait(200);
    }
    QPixmap shot = window.grab();
    // A dialog is a window of its own, so it is drawn over a dimmed shot of the main window,
    // where it stands on the screen.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || !dialog->isVisible()) continue;
        QPainter painter(&shot);
        const QSizeF area = shot.deviceIndependentSize();
        painter.fillRect(QRectF(QPointF(0, 0), area), QColor(0, 0, 0, 90));
        const QPixmap face = dialog->grab();
        const QSizeF faceSize = face.deviceIndependentSize();
        const QPoint at = dialog->geometry().topLeft() - window.geometry().topLeft();
        painter.drawPixmap(QPointF(at), face);
        painter.setPen(QColor(0, 0, 0, 60));
        painter.drawRect(QRectF(QPointF(at) - QPointF(0.5, 0.5), faceSize));
    }
    if (!shot.save(out, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return false;
    }
    std::printf("%s -> %s\n", qPrintable(scene.name), qPrintable(out));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppConfig::applyLocale();
    AppTheme::apply(app, AppTheme::build(Brightness::Light));
    // The focus shows as in the application.
    FocusRing::install();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the scenes.")});
    parser.addOption({QStringLiteral("all"), QStringLiteral("Render every scene.")});
    parser.addOption({QStringLiteral("scene"), QStringLiteral("Scene to render."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"),
                      QStringLiteral("1280x820")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output PNG."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Output folder for --all."), QStringLiteral("dir"),
                      QStringLiteral("screenshots")});
    parser.process(app);

    const QStringList wh = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (!size.isValid() || size.isEmpty()) {
        std::fprintf(stderr, "bad --size\n");
        return 2;
    }

    if (parser.isSet(QStringLiteral("list"))) {
        for (const Scene& s : sceneRegistry()) std::printf("%-40s %s\n", qPrintable(s.name), qPrintable(s.description));
        return 0;
    }
    if (parser.isSet(QStringLiteral("all"))) {
        const QString dir = parser.value(QStringLiteral("dir"));
        QDir().mkpath(dir);
        bool ok = true;
        for (const Scene& s : sceneRegistry()) ok = render(s, size, dir + QLatin1Char('/') + s.name + QStringLiteral(".png")) && ok;
        return ok ? 0 : 1;
    }
    const QString name = parser.value(QStringLiteral("scene"));
    for (const Scene& s : sceneRegistry()) {
        if (s.name == name) {
            const QString out = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out")) : name + QStringLiteral(".png");
            return render(s, size, out) ? 0 : 1;
        }
    }
    std::fprintf(stderr, "unknown scene '%s' (try --list)\n", qPrintable(name));
    return 2;
}
