#include "platform/linux/signals_linux.h"

#include <pthread.h>

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void let_size_limit_fail_writes() {
    ::signal(SIGXFSZ, SIG_IGN);
}

sigset_t hold_interrupts() {
    sigset_t held;
    sigset_t previous;
    ::sigemptyset(&held);
    for (const int signal : kInterrupts) {
        ::sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    return previous;
}

void release_interrupts(const sigset_t& previous) {
    sigset_t pending;
    ::sigpending(&pending);
    for (const int signal : kInterrupts) {
        if (::sigismember(&pending, signal) == 1 && ::sigismember(&previous, signal) == 0) {
            ::signal(signal, SIG_DFL);
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
