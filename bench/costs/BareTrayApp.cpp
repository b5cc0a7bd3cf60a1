// The yardstick for start-up: the least a Qt Widgets tray program does before it is up (one tray icon
// with a menu, one frameless window on top), then the same log line the program writes, to standard
// error. It runs until it is killed.

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::black);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &application, &QCoreApplication::quit);
    QSystemTrayIcon tray {QIcon(pixmap)};
    tray.setContextMenu(&menu);
    tray.show();

    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setGeometry(600, 0, 300, 32);
    window.show();

    std::fprintf(stderr, "launched\n");
    std::fflush(stderr);
    return QApplication::exec();
}
