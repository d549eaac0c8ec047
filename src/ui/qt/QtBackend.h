#pragma once
// The Qt 6 Widgets backend of the component layer.

#include "ui/Backend.h"

#include <memory>

class QApplication;

namespace ui::qt {

class TQtBackend : public IBackend {
public:
    TQtBackend(int& argc, char** argv);
    ~TQtBackend() override;

    void ShowError(const rtl::String& Title, const rtl::String& Message) override;
    void Initialize() override {}
    // Qt windows have no separate application window, so the task-bar settings have nothing to act on.
    void SetMainFormOnTaskBar(bool) override {}
    void HideApplicationWindow() override {}
    rtl::String MenuFontName() override;
    void CreatePeers(TForm& Form) override;
    void SetCursor(TCursor Cursor) override;
    void Run() override;
    void Terminate() override;

private:
    std::unique_ptr<QApplication> FApp;
    bool FBusy = false;
};

} // namespace ui::qt
