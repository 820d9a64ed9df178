// The floor of the start-up benchmarks: the smallest Qt Quick window of our own,
// set up as corvane-keyvault sets itself up (Universal style, the same font, the
// application's size and title), with nothing behind it. Run by StartupBench.
//   corvane-minimal-window         shows the window until it is ended
//   corvane-minimal-window --rss   prints its resident memory (kB) once the window
//                                  is exposed, then quits
#include "ResidentMemory.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    QGuiApplication application(argc, argv);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    const bool printMemory = application.arguments().contains(QStringLiteral("--rss"));

    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Universal\n"
                    "ApplicationWindow { title: \"Corvane Key Vault\"; width: 1280; height: 780; visible: true\n"
                    "    Label { anchors.centerIn: parent; text: \"Pick a vault to open it.\" } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    if (printMemory) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QObject::connect(window, &QQuickWindow::frameSwapped, &application, [] {
            // A moment after the first frame, as the app is measured once settled.
            QTimer::singleShot(500, [] {
                std::printf("%ld\n", residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }, Qt::SingleShotConnection);
    }
    return QGuiApplication::exec();
}
