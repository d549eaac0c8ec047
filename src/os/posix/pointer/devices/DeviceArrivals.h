#pragma once
// Pointing devices that appear while the program runs, for the desktops that keep the speed per device.
//
// They reach the program's loop without polling and without Qt: the service hands out one descriptor, an
// epoll set holding the desktop's event source and a one-shot settle timer, that turns readable when
// something waits; the loop then calls HandleEvents. A device that appears starts the settle, a further
// one starts it again; once it runs out, the backend gives the devices that appeared the speed this run
// last set. A desktop's own daemon may set new devices too (xfsettingsd from a device's own entry); coming
// last, the chosen speed is the one that stays. Where the daemon gives every new device the speed its store
// keeps (Cinnamon, MATE, Plasma on X11), the program leaves new devices to it (StoredMouseSpeed.h).

#include "rtl/posix/FileDescriptor.h"

#include <chrono>
#include <functional>

namespace os {

class TDeviceArrivals {
public:
    static constexpr std::chrono::milliseconds DefaultSettle{500};

    explicit TDeviceArrivals(std::chrono::milliseconds Settle = DefaultSettle);

    // The descriptor for the program's loop; -1 when the system gave none.
    int Descriptor() const { return FEpoll.Get(); }
    // Adds the event source's descriptor to the set, or takes it out.
    void Watch(int Fd);
    void Unwatch(int Fd);
    // Drain reads all the source's pending events and says whether a device appeared; Settled runs when the
    // settle has run out with no device appearing since. Neither waits for events.
    void HandleEvents(const std::function<bool()>& Drain, const std::function<void()>& Settled);

private:
    std::chrono::milliseconds FSettle;
    rtl::TFileDescriptor FEpoll;
    rtl::TFileDescriptor FTimer;
};

} // namespace os
