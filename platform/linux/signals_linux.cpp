#include "platform/linux/signals_linux.h"

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

pid_t size_limit_ignored_in = 0;

}  // namespace

void let_size_limit_fail_writes() {
    const pid_t self = ::getpid();
    if (size_limit_ignored_in != self) {
        ::signal(SIGXFSZ, SIG_IGN);
        size_limit_ignored_in = self;
    }
}

HeldInterrupts hold_interrupts() {
    HeldInterrupts held;
    sigset_t interrupts;
    ::sigemptyset(&interrupts);
    for (const int signal : kInterrupts) {
        ::sigaddset(&interrupts, signal);
    }
    held.held = ::pthread_sigmask(SIG_BLOCK, &interrupts, &held.previous) == 0;
    return held;
}

// Unblocking delivers a signal that came meanwhile to the disposition in
// force, as if it had come now. Should the mask not be given back, the
// process-wide call is tried, so that the process never stays deaf to
// Ctrl+C.
void release_interrupts(const HeldInterrupts& held) {
    if (held.held && ::pthread_sigmask(SIG_SETMASK, &held.previous, nullptr) != 0) {
        ::sigprocmask(SIG_SETMASK, &held.previous, nullptr);
    }
}
