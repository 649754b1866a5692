#include "app/exitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mz {

namespace {

int g_wake[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;

// Only async-signal-safe calls here: the event loop does the rest.
void onSignal(int)
{
    g_requested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication &app)
{
    if (g_wake[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_wake) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_wake[0], &byte, 1);
        // Ends the modal dialogs' loops as well as the main one, and keeps
        // any loop started afterwards from running.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

bool terminationRequested() { return g_requested != 0; }

} // namespace mz
