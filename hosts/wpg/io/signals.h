// The signals that end wpg: each of them first removes every temporary file still registered,
// then ends the process as the signal itself would (the parent sees the same status, a core
// dump where the signal makes one). SIGXFSZ is ignored, so a write past `ulimit -f` fails with
// EFBIG and only that file fails. A closed pipe ends wpg quietly by SIGPIPE, as it ends other
// converters. A signal that is ignored when wpg starts (nohup) stays ignored.
#ifndef WPG_HOSTS_WPG_SIGNALS_H
#define WPG_HOSTS_WPG_SIGNALS_H

#include <signal.h>

#include <string>

// Installs the handlers; InterruptRequested tells long loops to stop early.
void InstallSignalHandlers();
bool InterruptRequested();

// Blocks the asynchronous stop signals on this thread; *previous gives the mask back. A thread
// started while they are blocked never takes them. SIGPIPE stays open: it goes to the thread
// whose write found the pipe closed.
void BlockStopSignals(sigset_t* previous);

// A temporary file the handlers remove: a slot number for ForgetTemporary, or -1 when the
// table is full or the path too long (the file is then still removed on every ordinary path).
// Register with the stop signals blocked, from the moment the file exists.
int RegisterTemporary(const std::string& path);
void ForgetTemporary(int slot);

#endif
