#pragma once
// The threads that the GLib backends start for calls that have no bound of their own (a connection's
// set-up, a settings sync), counted while they run. GLib reads the process environment on such threads
// (the bus address, the settings backend), and the C library does not make setenv safe against a getenv on
// another thread; so the program changes its environment only while none of them runs.

namespace os {

// Marks the calling thread as running GLib calls for its lifetime.
class TGlibThread {
public:
    TGlibThread();
    ~TGlibThread();
    TGlibThread(const TGlibThread&) = delete;
    TGlibThread& operator=(const TGlibThread&) = delete;
};

// Whether a thread marked so runs now, in this copy of the backends.
bool GlibThreadsRunning();

} // namespace os
