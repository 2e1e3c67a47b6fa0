// The desktop entries that `cmake --install` puts in the menu: each names the program and the icon,
// and the entry link it passes opens the sign-in it is named after through the route table. The
// modules are looked for beside the program and in an installation's library folder.

#include "app/route_table.h"
#include "app/start_address.h"
#include "core/app/module_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The values of a desktop entry's "[Desktop Entry]" group.
QMap<QString, QString> readEntry(const QString& path) {
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) inGroup = line == QLatin1String("[Desktop Entry]");
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

// The arguments of an Exec line: blanks separate them, double quotes group them, "%%" is "%".
QStringList execArguments(const QString& exec) {
    QStringList args;
    QString current;
    bool quoted = false;
    bool any = false;
    for (const QChar c : exec) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any) args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args << current;
    for (QString& a : args) a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

}  // namespace

class DesktopEntriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachEntryOpensItsSignIn_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("screen");
        QTest::newRow("patients") << "velmora.desktop" << "Velmora" << int(RouteScreen::Login);
        QTest::newRow("clinic staff") << "velmora-clinic.desktop" << "Velmora Clinic" << int(RouteScreen::DoctorLogin);
        QTest::newRow("students") << "velmora-student.desktop" << "Velmora Student" << int(RouteScreen::StudentLogin);
    }
    void eachEntryOpensItsSignIn() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(int, screen);
        const auto entry = readEntry(QDir(QStringLiteral(VELMORA_DESKTOP_DIR)).filePath(file));
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")), name);
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("velmora"));
        const QStringList args = execArguments(entry.value(QStringLiteral("Exec")));
        QVERIFY(!args.isEmpty());
        QCOMPARE(args.first(), QStringLiteral("velmora"));
        QVERIFY(args.size() <= 2);
        const StartAddress start = args.size() == 2 ? StartAddress::fromArgument(args.at(1)) : StartAddress();
        QCOMPARE(int(RouteTable::signedOutScreen(start).screen), screen);
        QVERIFY(!RouteTable::offerToken(start));
    }

    void modulesAreLookedForBesideTheProgramThenInTheLibraryFolder() {
        const QString built = QStringLiteral("/build/out/velmora_chime.so");
        const QDir programDir(QCoreApplication::applicationDirPath());
        QCOMPARE(ModuleFiles::candidates(built),
                 (QStringList{programDir.filePath(QStringLiteral("velmora_chime.so")),
                              QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/velmora/velmora_chime.so"))), built}));
    }
};

QTEST_MAIN(DesktopEntriesTest)
#include "desktop_entries_test.moc"
