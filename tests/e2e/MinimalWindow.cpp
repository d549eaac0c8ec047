// Yardsticks of the start-up benchmark. Without arguments: the least a Qt 6 Widgets program does to put a
// window of the program's size on screen. With "widgets": the program's window built with plain Qt alone
// (the same tool bar, group and twenty radio items with the same texts and font), without the component
// layer, the settings file, the pointer speed or the instance guard.

#include <QApplication>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Minimal"));
    Window.setFixedSize(526, 426);
    if (argc > 1 && std::strcmp(argv[1], "widgets") == 0) {
        QFont Font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        Font.setPointSize(10);
        Window.setFont(Font);
        auto* Layout = new QVBoxLayout(&Window);
        Layout->setContentsMargins(0, 0, 0, 0);
        auto* Bar = new QToolBar;
        Bar->setFixedHeight(29);
        for (const char* Caption : {"更新", "最小化", "設定１(10)", "設定２(10)", "終了"}) {
            auto* Button = new QToolButton;
            Button->setText(QString::fromUtf8(Caption));
            Bar->addWidget(Button);
        }
        Layout->addWidget(Bar);
        auto* Box = new QGroupBox(QString::fromUtf8("移動速度"));
        auto* Grid = new QGridLayout(Box);
        auto* Group = new QButtonGroup(Box);
        for (int I = 0; I < 20; ++I) {
            auto* Radio = new QRadioButton(QString::number(I + 1));
            Group->addButton(Radio, I);
            Grid->addWidget(Radio, I % 4, I / 4);
        }
        Group->button(9)->setChecked(true);
        Layout->addWidget(Box, 1);
    }
    Window.show();
    return QApplication::exec();
}
