#pragma once
// The window of a form, and the builder of a form's widgets.

#include "ui/Backend.h"

#include <QIcon>
#include <QWidget>

#include <memory>
#include <vector>

namespace ui {
class TForm;
} // namespace ui

namespace ui::qt {

// The window of a form. A close request goes to the form, which decides.
class TQtWindow : public QWidget {
public:
    explicit TQtWindow(TForm& Form);

protected:
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TForm& FForm;
};

class TQtFormPeer : public IPeer {
public:
    explicit TQtFormPeer(TForm& Form);
    ~TQtFormPeer() override;
    void Changed(TChange What) override;
    TQtWindow& Window() { return *FWindow; }
    // The widgets that take the keyboard focus, in Tab order.
    void SetFocusChain(std::vector<QWidget*> Chain) { FFocusChain = std::move(Chain); }
    // While the form's tray icon has no notification area to show in, a hidden form stays reachable as a
    // minimised window on the task bar.
    void SetNoTrayHost(bool Value);

private:
    void Place();
    void FocusFirst();
    TForm& FForm;
    std::unique_ptr<TQtWindow> FWindow;
    std::vector<QWidget*> FFocusChain;
    bool FPlaced = false;
    bool FNoTrayHost = false;
    bool FStoodIn = false;
};

// Builds the window of Form with its tool bars, radio groups and tray icons and attaches their peers.
void CreateFormPeers(TForm& Form, const QIcon& MainIcon);

} // namespace ui::qt
