#include "stop_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t received = 0;

// Async-signal-safe: one store. A second signal before the shutdown is over changes nothing.
void onStopSignal(int signal) {
  if (received == 0) received = signal;
}

void setAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Blocking calls of the libraries (X, GL, file reads) carry on; the flag is looked at anyway.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void catchStopSignals() {
  for (int signal : kStopSignals) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    setAction(signal, onStopSignal);
  }
}

int stopSignal() { return received; }

void endByStopSignal() {
  const int signal = received;
  if (signal == 0) return;
  std::fflush(nullptr);
  setAction(signal, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signal);
  pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
  raise(signal);
  _exit(128 + signal);  // only if the default action did not end the process
}

void resetStopSignals() {
  for (int signal : kStopSignals) setAction(signal, SIG_DFL);
  received = 0;
}
