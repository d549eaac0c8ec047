// Qt's own reader and writer of INI files, as LXQt's settings programs use them: QSettings, with its lock
// and its atomic replace, in a process of its own.
//
//   qsettings_writer FILE COUNT     adds the keys "Test/K1" ... "Test/K<COUNT>" to FILE one at a time, each
//                                   with a sync of its own, as a panel does while its user clicks; exits 1
//                                   when a sync fails
//   qsettings_writer --get FILE KEY prints the value QSettings reads for KEY (a number as a number), or
//                                   "(none)"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <cstdio>

int main(int Argc, char** Argv) {
    QCoreApplication App(Argc, Argv);
    if (Argc == 4 && QByteArray(Argv[1]) == "--get") {
        const QSettings Settings(QString::fromLocal8Bit(Argv[2]), QSettings::IniFormat);
        const QVariant Value = Settings.value(QString::fromLocal8Bit(Argv[3]));
        std::printf("%s\n", Value.isValid() ? Value.toString().toUtf8().constData() : "(none)");
        return 0;
    }
    if (Argc != 3) {
        std::fprintf(stderr, "usage: qsettings_writer FILE COUNT | --get FILE KEY\n");
        return 2;
    }
    const int Count = QByteArray(Argv[2]).toInt();
    for (int I = 1; I <= Count; ++I) {
        QSettings Settings(QString::fromLocal8Bit(Argv[1]), QSettings::IniFormat);
        Settings.setValue(QStringLiteral("Test/K%1").arg(I), I);
        Settings.sync();
        if (Settings.status() != QSettings::NoError)
            return 1;
        QThread::msleep(5);
    }
    return 0;
}
