#pragma once
// The Qt 6 Widgets backend of the component layer.

#include "ui/Backend.h"

#include <QString>

#include <memory>

class QApplication;
class QCoreApplication;

namespace ui {
class TApplication;
}

namespace ui::qt {

class TQtSessionEnd;

class TQtBackend : public IBackend {
public:
    // Takes the launcher's token; Qt itself starts with Initialize. argc and argv stay with Qt until the
    // backend is gone.
    TQtBackend(int& argc, char** argv);
    ~TQtBackend() override;

    void ShowError(const rtl::String& Title, const rtl::String& Message) override;
    void Initialize() override;
    // Qt windows have no separate application window, so the task-bar settings have nothing to act on.
    void SetMainFormOnTaskBar(bool) override {}
    void HideApplicationWindow() override {}
    rtl::String MenuFontName() override;
    void CreatePeers(TForm& Form) override;
    void SetCursor(TCursor Cursor) override;
    void WatchDescriptor(int Descriptor, std::function<void()> Ready) override;
    void SetEnvironmentInUse(std::function<bool()> InUse) override { FEnvironmentInUse = std::move(InUse); }
    void Run() override;
    void Terminate() override;
    TDeliveryResult SendToRunningCopy(const TRemoteRequest& Request, TDeliveryWait& Wait) override;

private:
    // The session ends: the main form's close query saves what it keeps, as at the end of a Windows
    // session, and the program ends with code 0. Nobody is there to read a box now, so a failing query
    // writes its message to standard error.
    void QueryAtSessionEnd();
    void ExitAtSessionEnd();
    int& FArgc;
    char** FArgv;
    // The launcher's activation token, taken before Qt's start, which reads and removes DESKTOP_STARTUP_ID.
    QString FActivationToken;
    std::function<bool()> FEnvironmentInUse;
    // A later start's application object, for QtDBus alone; the running copy's is FApp.
    std::unique_ptr<QCoreApplication> FCore;
    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<TQtSessionEnd> FSessionEnd;
    TApplication* FApplication = nullptr;
    bool FBusy = false;
};

} // namespace ui::qt
