// POSIX services of the command-line companions: terminals, files made
// durable before they are renamed into place, the signals that stop a run,
// and the process's peak memory.
#include "platform/platform.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

volatile sig_atomic_t stopSignal = 0;

void recordStop(int signal)
{
    stopSignal = signal;
}

}  // namespace

bool platformIsTerminal(FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

bool platformIsFolder(const char* path)
{
    struct stat s;
    return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

bool platformSyncFile(FILE* file)
{
    return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

void platformWatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = recordStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StopSignal platformStopSignal()
{
    const int signal = stopSignal;
    return signal == SIGINT ? StopInterrupt : signal == SIGTERM ? StopTerminate : StopNone;
}

void platformEndByInterrupt()
{
    // Ended by the signal itself, not by an exit status: a shell then knows
    // the user interrupted (status 130) and stops a script that runs it.
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    _exit(130);  // only if the signal is blocked
}

void platformEndNow(int status)
{
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

int64_t platformPeakMemoryBytes()
{
    rusage usage = {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return (int64_t)usage.ru_maxrss * 1024;  // Linux counts kilobytes
}

int64_t platformPhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? (int64_t)pages * size : -1;
}
