// Yardstick of the tray benchmark: the least a Qt 6 Widgets program does to show one icon in the tray,
// XEmbed or D-Bus as Qt chooses, and wait there.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap Picture(32, 32);
    Picture.fill(Qt::darkBlue);
    QSystemTrayIcon Icon{QIcon(Picture)};
    Icon.setToolTip(QStringLiteral("Minimal"));
    Icon.show();
    return QApplication::exec();
}
