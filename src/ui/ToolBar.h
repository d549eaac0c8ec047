#pragma once
// A tool bar holding a row of buttons and separators.

#include "ui/Component.h"

#include <vector>

namespace ui {

class TToolButton : public TComponent {
public:
    using TComponent::TComponent;

    const rtl::String& Caption() const { return FCaption; }
    void SetCaption(rtl::String Value);
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value) { FStyle = Value; }
    // Width in pixels at 96 dpi; used by separators and by buttons that do not size to their caption.
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }

    TNotifyEvent OnClick;
    // Input: the user pressed the button. Runs OnClick; its errors go to the error box.
    void Click();

private:
    rtl::String FCaption;
    TToolButtonStyle FStyle = TToolButtonStyle::tbsButton;
    int FWidth = 23;
    bool FAutoSize = false;
};

class TToolBar : public TControl {
public:
    using TControl::TControl;

    // Appends Button at the right end; the buttons show from left to right in the order added.
    void Add(TToolButton& Button) { FButtons.push_back(&Button); }
    const std::vector<TToolButton*>& Buttons() const { return FButtons; }
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value) { FButtonHeight = Value; }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value) { FButtonWidth = Value; }
    // Buttons show their captions (and, with no images, nothing else).
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value) { FShowCaptions = Value; }

private:
    std::vector<TToolButton*> FButtons;
    int FButtonHeight = 22;
    int FButtonWidth = 23;
    bool FShowCaptions = false;
};

} // namespace ui
