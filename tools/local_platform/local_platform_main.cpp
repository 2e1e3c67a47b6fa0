// velmora_local_platform [--port 8765]
//
// Serves the fixture world on 127.0.0.1 until it is stopped, so the application (built with
// -DVELMORA_API_BASE_URL=http://127.0.0.1:<port>) can be signed into without the platform's
// server. scripts/run-local.sh builds and starts both.

#include "local_platform.h"

#include <algorithm>

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function, local to this file, and the program would not link.
QString localPendingOfferToken();

namespace {

// Gives the label of the sign-in choice for a portal; a portal without a label here is printed as
// it is stored.
QString signInName(const QString& portal) {
    if (portal == QLatin1String("doctor")) return QStringLiteral("Clinic staff");
    if (portal == QLatin1String("patient")) return QStringLiteral("Patient");
    if (portal == QLatin1String("student")) return QStringLiteral("Student");
    return portal;
}

void printAccounts(LocalPlatform& platform, const QString& baseUrl) {
    std::printf("Velmora local platform on %s (only this computer can reach it; stop it with Ctrl+C)\n\n",
                qPrintable(baseUrl));
    std::printf("Every account: password %s, e-mailed code %s\n\n", qPrintable(fixtures::password()),
                qPrintable(fixtures::loginCode()));
    // Starts at the length of the heading "login id" and grows to the longest e-mail address. The
    // "%-*s" formats below take this width as an argument, so the last column lines up.
    int idWidth = 8;
    for (const LocalPlatform::Account& account : platform.accounts()) idWidth = std::max(idWidth, int(account.email().size()));
    std::printf("  %-14s %-*s %s\n", "sign-in", idWidth, "login id", "account");
    for (const LocalPlatform::Account& account : platform.accounts()) {
        QString about = json::str(account.user, "full_name") + QStringLiteral(", ") + account.title;
        const QString staffId = json::str(account.user, "staff_id");
        if (!staffId.isEmpty()) about += QStringLiteral(" (or staff id %1)").arg(staffId);
        std::printf("  %-14s %-*s %s\n", qPrintable(signInName(account.portal)), idWidth, qPrintable(account.email()),
                    qPrintable(about));
    }
    std::printf("\nPatient registration and password reset take the same code.\n");
    std::printf("A pending doctor offer opens with: scripts/run-local.sh 'https://app.velmora.example/#/doctor-offer?token=%s'\n\n",
                qPrintable(localPendingOfferToken()));
    // Output to a pipe or file is held in a buffer, so without the flush a script waiting for this
    // text would not see it while the server runs.
    std::fflush(stdout);
}

}  // namespace

// Exits with 2 for an unusable port and 1 when the port cannot be opened; otherwise it returns
// what the event loop returns.
int main(int argc, char* argv[]) {
    // The bills and prescriptions are drawn as PDFs, which needs the fonts of a GUI application;
    // the platform shows no window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    // A value the caller has set is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves Velmora's fixture world on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 8765)."),
                      QStringLiteral("port"), QStringLiteral("8765")});
    // Ends the program by itself after --help or an unknown option.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    // The upper limit matters because the port is narrowed to 16 bits below: 70000 would silently
    // become 4464.
    if (!ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "--port takes a number from 1 to 65535\n");
        return 2;
    }

    // Declared before the platform, which keeps a reference to it; locals are destroyed in reverse
    // order, so the platform goes first.
    FakeApiServer server;
    server.setRecording(false);
    LocalPlatform platform(server);
    platform.onAnswered = [](const RecordedRequest& request, int status) {
        std::printf("%s %s -> %d\n", request.method.constData(), qPrintable(request.path), status);
        std::fflush(stdout);
    };
    // Listening starts after the platform has installed its routes, so the first request already
    // finds them.
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "Cannot listen on 127.0.0.1:%u: %s\n", port, qPrintable(server.errorString()));
        return 1;
    }
    printAccounts(platform, server.baseUrl());
    // The server answers from this event loop; nothing is served before it runs.
    return app.exec();
}
