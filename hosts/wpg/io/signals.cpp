#include "hosts/wpg/io/signals.h"

#include <string.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> g_interrupted{false};

// Every signal whose default ends the process and that may come from outside: a user, a
// service manager, a shell's job control or a resource limit. Faults (SIGSEGV and the like)
// keep their default, so a fault ends the process where it happened.
const int kStopSignals[] = {SIGHUP,  SIGINT,  SIGTERM,   SIGQUIT, SIGUSR1, SIGUSR2,
                            SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

// Temporary files the handler removes; a slot is claimed with a compare-and-swap and its path
// is complete before the slot is marked live.
enum { MAX_TEMPORARIES = 256, TEMPORARY_PATH_MAX = 4096 };
enum SlotState { SLOT_FREE = 0, SLOT_CLAIMED = 1, SLOT_LIVE = 2 };
std::atomic<int> g_slot_state[MAX_TEMPORARIES];
char g_slot_path[MAX_TEMPORARIES][TEMPORARY_PATH_MAX];

void OnStopSignal(int signal_number) {
    g_interrupted.store(true);
    for (int slot = 0; slot < MAX_TEMPORARIES; ++slot) {
        if (g_slot_state[slot].load() == SLOT_LIVE) unlink(g_slot_path[slot]);
    }
    // End by the signal itself: it is blocked while this handler runs, so it lands, with its
    // default action, as soon as the handler returns.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void StopSignalSet(sigset_t* set) {
    sigemptyset(set);
    for (int signal_number : kStopSignals) sigaddset(set, signal_number);
}

// A signal ignored when wpg starts stays ignored: nohup's SIGHUP, a script's background job's
// SIGINT and SIGQUIT.
void CatchUnlessIgnored(int signal_number, const struct sigaction& action) {
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    // No other stop signal cuts into the handler while it removes the files.
    StopSignalSet(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGPIPE);
    for (int signal_number : kStopSignals) CatchUnlessIgnored(signal_number, action);
    CatchUnlessIgnored(SIGPIPE, action);
    signal(SIGXFSZ, SIG_IGN);
}

bool InterruptRequested() { return g_interrupted.load(); }

void BlockStopSignals(sigset_t* previous) {
    sigset_t block;
    StopSignalSet(&block);
    pthread_sigmask(SIG_BLOCK, &block, previous);
}

int RegisterTemporary(const std::string& path) {
    if (path.size() >= TEMPORARY_PATH_MAX) return -1;
    for (int slot = 0; slot < MAX_TEMPORARIES; ++slot) {
        int expected = SLOT_FREE;
        if (g_slot_state[slot].compare_exchange_strong(expected, SLOT_CLAIMED)) {
            memcpy(g_slot_path[slot], path.c_str(), path.size() + 1);
            g_slot_state[slot].store(SLOT_LIVE);
            return slot;
        }
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot >= 0) g_slot_state[slot].store(SLOT_FREE);
}
