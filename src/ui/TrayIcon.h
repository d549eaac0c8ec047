#pragma once
// An icon in the notification area.

#include "ui/Component.h"

namespace ui {

class TImageList;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

class TTrayIcon : public TComponent {
public:
    using TComponent::TComponent;

    // Showing the icon makes it display the application's main icon; showing it again changes nothing.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // A change of the index makes the icon display that image of Icons.
    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int Value);
    TImageList* Icons() const { return FIcons; }
    void SetIcons(TImageList* Value) { FIcons = Value; }
    // The tip text; while empty the icon shows the application's title.
    const rtl::String& Hint() const { return FHint; }
    void SetHint(rtl::String Value);

    // The image on display: kMainIcon for the application's main icon, else an index into Icons.
    static constexpr int kMainIcon = -1;
    int ShownImage() const { return FShownImage; }

    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    // Input: a button was pressed over the icon. Runs OnMouseDown; its errors go to the error box.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    // Input: the icon was double-clicked. Runs OnDblClick; its errors go to the error box.
    void DblClick();

private:
    bool FVisible = false;
    int FIconIndex = 0;
    TImageList* FIcons = nullptr;
    rtl::String FHint;
    int FShownImage = kMainIcon;
};

} // namespace ui
