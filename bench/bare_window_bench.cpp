// Baseline for the startup benchmark: a bare Qt window of the same size that exits after its
// first frame.

#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.resize(1280, 820);
    window.setCentralWidget(new QLabel(QStringLiteral("Velmora")));
    QuitAfterFirstFrame quitter(&window);
    window.show();
    return QApplication::exec();
}
