#include "os/posix/pointer/glib/GlibThreads.h"

#include <atomic>

namespace os {

namespace {

std::atomic<int> Running{0};

} // namespace

TGlibThread::TGlibThread() {
    ++Running;
}

TGlibThread::~TGlibThread() {
    --Running;
}

bool GlibThreadsRunning() {
    return Running.load() > 0;
}

} // namespace os
