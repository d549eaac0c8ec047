#pragma once
// Qt widgets that mirror the components of one form.

#include "ui/Backend.h"

#include <QIcon>
#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QSystemTrayIcon;
class QToolButton;

namespace ui {
class TForm;
class TRadioGroup;
class TToolBar;
class TToolButton;
class TTrayIcon;
} // namespace ui

namespace ui::qt {

class TQtStatusNotifierItem;
class TQtTrayHosts;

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

class TQtToolButtonPeer : public IPeer {
public:
    TQtToolButtonPeer(TToolButton& Button, QToolButton* Widget) : FButton(Button), FWidget(Widget) {}
    void Changed(TChange What) override;

private:
    TToolButton& FButton;
    QToolButton* FWidget; // owned by the window
};

class TQtRadioGroupPeer : public IPeer {
public:
    TQtRadioGroupPeer(TRadioGroup& Group, QGroupBox* Box);
    void Changed(TChange What) override;

private:
    void Rebuild();
    void ShowSelection();
    TRadioGroup& FGroup;
    QGroupBox* FBox;            // owned by the window
    QButtonGroup* FButtonGroup; // owned by the box
};

// One icon at a time: the item on the session bus while a watcher with a host is there, else Qt's XEmbed
// icon while an XEmbed tray is there, else none, and the form stands in on the task bar.
class TQtTrayIconPeer : public IPeer {
public:
    TQtTrayIconPeer(TTrayIcon& Tray, QIcon MainIcon);
    ~TQtTrayIconPeer() override;
    void Changed(TChange What) override;

private:
    void Place();
    void CreateXEmbed();
    void CreateStatusNotifier();
    QIcon Image() const;
    QString Tip() const;
    QString ItemTip() const;
    void WatchDoubleClicks();
    TTrayIcon& FTray;
    QIcon FMainIcon;
    TQtTrayHosts* FHosts = nullptr;
    std::unique_ptr<QObject> FHostsReceiver;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    std::unique_ptr<TQtStatusNotifierItem> FItem;
    std::unique_ptr<QObject> FDoubleClickFilter;
};

// Builds the window of Form with its tool bars, radio groups and tray icons and attaches their peers.
void CreateFormPeers(TForm& Form, const QIcon& MainIcon);

// The picture of a named image resource.
QIcon ImageResource(const rtl::String& Name);

} // namespace ui::qt
