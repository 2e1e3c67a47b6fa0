#include "core/theme/app_theme.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/material_icons.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Resources that Qt's own modules carry, not ours.
bool providedByQt(const QString& path) {
    return path.startsWith(QLatin1String(":/qtwebchannel/")) || path.startsWith(QLatin1String(":/qt-project.org/"));
}

// Every resource path the program's sources name: string literals and style-sheet urls.
QStringList resourcePathsInSources() {
    static const QRegularExpression literal(QStringLiteral("\"(:/[^\"\\s]+)\""));
    static const QRegularExpression url(QStringLiteral("url\\((:/[^)\\s]+)\\)"));
    QSet<QString> found;
    QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line : lines) {
            if (line.trimmed().startsWith(QLatin1String("//"))) continue;  // a comment may name a path loosely
            for (const QRegularExpression* pattern : {&literal, &url}) {
                auto matches = pattern->globalMatch(line);
                while (matches.hasNext()) {
                    const QString path = matches.next().captured(1);
                    if (!providedByQt(path)) found.insert(path);
                }
            }
        }
    }
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted;
}

// Every symbol name the sources write as a u"…" literal in a file that draws with the icon set,
// with the files that write it.
QMap<QString, QStringList> symbolNamesInSources() {
    static const QRegularExpression literal(QStringLiteral("\\bu\"([^\"]*)\""));
    QMap<QString, QStringList> found;
    QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (!text.contains(QLatin1String("MaterialIcons::")) && !text.contains(QLatin1String("material_icons.h"))) continue;
        auto matches = literal.globalMatch(text);
        while (matches.hasNext()) found[matches.next().captured(1)] << QFileInfo(file.fileName()).fileName();
    }
    return found;
}

// Registers every resource file the library bundles, as the screens do on first use.
void registerResources() {
    AppTheme::initResources();
    (void)AppLogo::pixmap(1, 1.0);
    (void)MaterialIcons::has(u"search");
}

}  // namespace

class ResourcePathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { registerResources(); }

    void theScanFindsTheLogo() {
        // Guards the scan itself: a pattern that matched nothing would let every check pass.
        const QStringList paths = resourcePathsInSources();
        QVERIFY2(paths.contains(QString::fromLatin1(AppLogo::kResourcePath)), qPrintable(paths.join(u' ')));
    }

    void everyResourceNamedInTheSourcesIsBundled_data() {
        QTest::addColumn<QString>("path");
        for (const QString& path : resourcePathsInSources()) QTest::newRow(qPrintable(path)) << path;
    }
    void everyResourceNamedInTheSourcesIsBundled() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + QStringLiteral(" is not in the built resources")));
        QVERIFY(file.size() > 0);
    }

    // An unknown name draws nothing, so a typo would leave a hole where a symbol belongs.
    void everySymbolNamedInTheSourcesIsInTheSet() {
        const QMap<QString, QStringList> names = symbolNamesInSources();
        QVERIFY2(names.contains(QStringLiteral("local_fire_department")), "the scan found none of the known names");
        QStringList unknown;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (!MaterialIcons::has(it.key())) unknown << it.key() + QStringLiteral(" (") + it.value().join(u',') + u')';
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u' ')));
    }

    void theLogoIsDrawnSharpAtTheSizeAndRatioAsked_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("top bar, ordinary screen") << 28 << 1.0;
        QTest::newRow("top bar, high density") << 28 << 2.0;
        QTest::newRow("sign-in tile, fractional scale") << 58 << 1.5;
    }
    void theLogoIsDrawnSharpAtTheSizeAndRatioAsked() {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        const QPixmap logo = AppLogo::pixmap(size, ratio);
        QVERIFY(!logo.isNull());
        // Rendered for the device pixels rather than scaled up from a smaller picture.
        QCOMPARE(logo.size(), QSize(qRound(size * ratio), qRound(size * ratio)));
        QCOMPARE(logo.devicePixelRatio(), ratio);
        const QImage image = logo.toImage();
        // The mark's green tile fills the middle; the corners stay clear.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() * 7 / 8);
        QVERIFY2(middle.alpha() > 200 && middle.green() > middle.red(), qPrintable(middle.name(QColor::HexArgb)));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(ResourcePathsTest)
#include "resource_paths_test.moc"
