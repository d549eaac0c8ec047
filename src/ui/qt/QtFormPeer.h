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

// The window, its widgets with their peers, its layout and its font are made when the window first shows:
// a program started in the tray may never show it, and their memory would be spent for nothing. Until then
// the form and its components hold all state, which the widgets show once they are made.
class TQtFormPeer : public IPeer {
public:
    explicit TQtFormPeer(TForm& Form);
    ~TQtFormPeer() override;
    void Changed(TChange What) override;
    // While the form's tray icon has no notification area to show in, a hidden form stays reachable as a
    // minimised window on the task bar.
    void SetNoTrayHost(bool Value);

private:
    TQtWindow& Window();
    void Build();
    void BuildControls();
    void Place();
    void FocusFirst();
    TForm& FForm;
    std::unique_ptr<TQtWindow> FWindow;
    std::vector<QWidget*> FFocusChain;
    bool FPlaced = false;
    bool FNoTrayHost = false;
    bool FStoodIn = false;
};

// Attaches the peers of Form and of its tray icons; those of its tool bars and radio groups come with the
// window.
void CreateFormPeers(TForm& Form, const QIcon& MainIcon);

} // namespace ui::qt
