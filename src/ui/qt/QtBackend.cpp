#include "ui/qt/QtBackend.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "ui/Application.h"
#include "ui/RemoteControl.h"
#include "ui/qt/QtAccessible.h"
#include "ui/qt/QtFormPeer.h"
#include "ui/qt/QtImageResource.h"
#include "ui/qt/QtRemoteControlPeer.h"
#include "ui/qt/QtRemoteSender.h"
#include "ui/qt/QtSessionEnd.h"
#include "ui/qt/QtText.h"

#include <QApplication>
#include <QByteArrayList>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>

namespace ui {

std::unique_ptr<IBackend> CreatePlatformBackend(int& argc, char**& argv) {
    return std::make_unique<qt::TQtBackend>(argc, argv);
}

namespace qt {

namespace {

// The token a launcher gives the program it starts: XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID
// on X11.
QString LauncherToken() {
    QString Token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return Token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : Token;
}

// Whether Qt finds a display to show windows on. Its platform plugin ends the process (abort, exit code
// 134) when it finds none, so the program asks first: xcb needs DISPLAY, Wayland WAYLAND_DISPLAY or the
// default socket wayland-0 in XDG_RUNTIME_DIR. A platform of another kind named with -platform or
// QT_QPA_PLATFORM (offscreen, vnc, eglfs) is left to Qt.
bool DisplayFound(int argc, char** argv) {
    QByteArray Platforms = qgetenv("QT_QPA_PLATFORM");
    for (int I = 1; I + 1 < argc; ++I) {
        if (std::strcmp(argv[I], "-platform") == 0 || std::strcmp(argv[I], "--platform") == 0) {
            Platforms = argv[I + 1];
        }
    }
    if (Platforms.isEmpty()) {
        Platforms = "xcb;wayland"; // Qt's own choice is one of them
    }
    const QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QByteArray& Entry : Platforms.split(';')) {
        const QByteArray Name = Entry.split(':').front().trimmed();
        if (Name == "xcb") {
            if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
                return true;
            }
        } else if (Name.startsWith("wayland")) {
            if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                (!Runtime.isEmpty() && QFileInfo::exists(Runtime + QLatin1String("/wayland-0")))) {
                return true;
            }
        } else if (!Name.isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace

TQtBackend::TQtBackend(int& argc, char** argv)
    : FArgc(argc), FArgv(argv), FActivationToken(LauncherToken()) {}

void TQtBackend::Initialize() {
    // The window system starts only in the copy that runs: a later start hands its verb over without one,
    // from a shell that may have no display at all (ssh, a systemd user unit, a key daemon). Qt once
    // started before the guard and ended such a start with abort.
    if (!DisplayFound(FArgc, FArgv)) {
        // TRANSLATORS: on standard error after the program's name, when a start finds no display to show its
        // window on (an ssh shell, a systemd user unit).
        throw rtl::Exception(rtl::Tr("ディスプレイがありません"));
    }
    FApp = std::make_unique<QApplication>(FArgc, FArgv);
    // Ties the windows to the desktop entry: Wayland compositors match the app_id, taken from this name, to
    // org.orvinproject.Tavelko.desktop. (X11 matches WM_CLASS "tavelko" through the entry's StartupWMClass.)
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvinproject.Tavelko"));
    // The program lives on in the notification area while no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ImageResource(u"MAINICON"));
    InstallAccessibleFactory();
    FSessionEnd =
        std::make_unique<TQtSessionEnd>([this] { QueryAtSessionEnd(); }, [this] { ExitAtSessionEnd(); });
}

TQtBackend::~TQtBackend() = default;

void TQtBackend::QueryAtSessionEnd() {
    TForm* Main = FApplication != nullptr ? FApplication->MainForm() : nullptr;
    if (Main == nullptr) {
        return;
    }
    try {
        Main->CloseQuery();
    } catch (const std::exception& Error) {
        const auto* Own = dynamic_cast<const rtl::Exception*>(&Error);
        const std::string Message = Own != nullptr ? rtl::StringToUtf8(Own->Message()) : Error.what();
        std::fprintf(stderr, "%s: %s\n", rtl::StringToUtf8(FApplication->Title()).c_str(), Message.c_str());
    }
}

void TQtBackend::ExitAtSessionEnd() {
    if (FApplication != nullptr) {
        FApplication->Terminate();
    } else {
        QApplication::exit(0);
    }
}

void TQtBackend::ShowError(const rtl::String& Title, const rtl::String& Message) {
    if (!FApp) {
        std::fprintf(stderr, "%s: %s\n", rtl::StringToUtf8(Title).c_str(),
                     rtl::StringToUtf8(Message).c_str());
        return;
    }
    QMessageBox Box(QMessageBox::Critical, ToQString(Title), ToQString(Message), QMessageBox::Ok);
    // Messages carry file contents and paths: text that looks like markup must show as it is written.
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

rtl::String TQtBackend::MenuFontName() {
    return FromQString(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

void TQtBackend::CreatePeers(TForm& Form) {
    FApplication = &Form.Application();
    CreateFormPeers(Form, ImageResource(u"MAINICON"));
    for (TComponent* Component : Form.Components()) {
        if (auto* Remote = dynamic_cast<TRemoteControl*>(Component)) {
            Remote->SetPeer(std::make_unique<TQtRemoteControlPeer>(*Remote, FEnvironmentInUse));
        }
    }
}

TDeliveryResult TQtBackend::SendToRunningCopy(const TRemoteRequest& Request, TDeliveryWait& Wait) {
    // QtDBus wants an application object; one without a window system does.
    if (QCoreApplication::instance() == nullptr) {
        FCore = std::make_unique<QCoreApplication>(FArgc, FArgv);
    }
    return SendOverSessionBus(Request, FActivationToken, Wait);
}

void TQtBackend::SetCursor(TCursor Cursor) {
    const bool Busy = Cursor == crHourGlass;
    if (Busy == FBusy) {
        return;
    }
    FBusy = Busy;
    if (Busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TQtBackend::WatchDescriptor(int Descriptor, std::function<void()> Ready) {
    auto* Notifier = new QSocketNotifier(Descriptor, QSocketNotifier::Read, FApp.get());
    QObject::connect(Notifier, &QSocketNotifier::activated, FApp.get(),
                     [Ready = std::move(Ready)] { Ready(); });
}

void TQtBackend::Run() {
    QApplication::exec();
}

void TQtBackend::Terminate() {
    QApplication::exit(0);
}

} // namespace qt
} // namespace ui
