#pragma once
// Windows of our own classes, each handing its messages to a C++ object.

#include "ui/win32/Win32Handles.h"

#include <windows.h>

#include <exception>

namespace ui::win32 {

// The object behind a window of ours.
class TMessageTarget {
public:
    virtual ~TMessageTarget() = default;
    // Answers one message; what it does not handle goes to DefWindowProcW.
    virtual LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) = 0;
};

// Creates a window of the class ClassName (registered on first use with ClassStyle, the button face as
// background and the arrow cursor) whose messages go to Target from creation until the handle is
// dropped. Throws rtl::Exception when the window cannot be made.
TWindowHandle CreateTargetWindow(TMessageTarget& Target, const wchar_t* ClassName, UINT ClassStyle,
                                 DWORD ExStyle, DWORD Style, const wchar_t* Title, HWND Owner);

// An exception may not pass through the system's code between a window procedure and the message loop:
// the procedure keeps it here, answers the message as not handled, and the loop throws it again once
// DispatchMessageW has returned.
void KeepPendingError(std::exception_ptr Error);
void RethrowPendingError();

} // namespace ui::win32
