#include "veilnote/os/temporary_files.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

// Outputs written at the same moment: a handful at most (a save, the Tools window's job).
constexpr int slotCount = 32;
constexpr std::size_t nameSize = 256;

enum State : int { freeSlot, filling, active };

// Read by the signal handler: nothing here allocates, and a slot counts only once it is whole.
struct Slot {
    std::atomic<int> state{freeSlot};
    int folderFd = -1;
    char name[nameSize] = {};
};
Slot slots[slotCount];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads slots lock-free");

// The terminal to put back as it was, for the handlers.
std::atomic<bool> terminalChanged{false};
int terminalFd = -1;
struct termios terminalSettings {};

void removeAndEnd(int signalNumber) {
    if (terminalChanged.load(std::memory_order_acquire)) {
        ::tcsetattr(terminalFd, TCSANOW, &terminalSettings);
    }
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == active) {
            ::unlinkat(slot.folderFd, slot.name, 0);
        }
    }
    // What the signal would have done without us: end the program, as a signal.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    ::raise(signalNumber);
}

// The signals the editor defers, to write its recovery copies first.
constexpr int deferredSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Every signal whose default action ends the program: another program's, the kernel's for a
// limit or a timer, or (outside the sanitizers, whose reports they carry) the program's own
// faults. Only SIGKILL cannot be caught.
constexpr int endingSignals[] = {
    SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS,  SIGTRAP, SIGABRT,
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,
#endif
};

// While ending signals are deferred: where they are told, and the one being handled.
std::atomic<int> deferredNotifyFd{-1};
std::atomic<int> signalBeingHandled{0};
std::atomic<unsigned> graceSecondsAfterSignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the handlers use these lock-free");

void deferOrEnd(int signalNumber) {
    const int fd = deferredNotifyFd.load();
    int expected = 0;
    if (fd < 0) {
        removeAndEnd(signalNumber);
        return;
    }
    if (!signalBeingHandled.compare_exchange_strong(expected, signalNumber)) {
        // The same signal again: the user (a second Ctrl+C) will not wait any longer. Another
        // one is the session going on ending (systemd sends SIGHUP right after SIGTERM): the
        // copies are still written, within the grace period.
        if (expected == signalNumber) {
            removeAndEnd(signalNumber);
        }
        return;
    }
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (::write(fd, &byte, 1) != 1) {
        removeAndEnd(signalNumber);
    }
    ::alarm(graceSecondsAfterSignal.load());
}

void endAfterGrace(int) {
    const int signalNumber = signalBeingHandled.load();
    removeAndEnd(signalNumber != 0 ? signalNumber : SIGTERM);
}

void install(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void removeTemporariesOnSignals() {
    for (const int signalNumber : endingSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue; // nohup and the like: the program goes on
        }
        install(signalNumber, &removeAndEnd, static_cast<int>(SA_RESETHAND));
    }
}

void deferEndingSignals(int notifyFd, unsigned graceSeconds) {
    deferredNotifyFd.store(notifyFd);
    for (const int signalNumber : deferredSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        install(signalNumber, &deferOrEnd, SA_RESTART);
    }
    // The grace period starts with the signal, which arms the alarm.
    graceSecondsAfterSignal.store(graceSeconds);
    install(SIGALRM, &endAfterGrace, SA_RESTART);
}

void endAsSignalled(int signalNumber) {
    removeAndEnd(signalNumber);
    ::_exit(128 + signalNumber); // not reached: the signal ends the program
}

void restoreTerminalOnSignals(int ttyFd, const struct termios& settings) {
    terminalChanged.store(false, std::memory_order_release);
    terminalFd = ttyFd;
    terminalSettings = settings;
    terminalChanged.store(true, std::memory_order_release);
}

void forgetTerminal() {
    terminalChanged.store(false, std::memory_order_release);
}

int registerTemporary(int folderFd, const char* name) {
    if (std::strlen(name) >= nameSize) {
        return -1;
    }
    for (int i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (slots[i].state.compare_exchange_strong(expected, filling, std::memory_order_acq_rel)) {
            slots[i].folderFd = folderFd;
            std::strncpy(slots[i].name, name, nameSize - 1);
            slots[i].name[nameSize - 1] = '\0';
            slots[i].state.store(active, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void unregisterTemporary(int token) {
    if (token >= 0 && token < slotCount) {
        slots[token].state.store(freeSlot, std::memory_order_release);
    }
}

} // namespace veilnote::os
