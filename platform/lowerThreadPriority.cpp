#include "platform/lowerThreadPriority.h"

#include <QtGlobal>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <QThread>
#endif

void lowerThreadPriority()
{
    static const bool keep = qEnvironmentVariableIntValue("ORVANE_KEEP_THREAD_PRIORITY") != 0;
    if (keep) return;
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#elif defined(__linux__)
    // The weakest nice value (Linux keeps one per thread, named by the
    // thread's id): playback and the window come first, yet the pass still
    // moves on while other programs keep the processors busy (the idle
    // scheduling class would stop it altogether then).
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#else
    QThread::currentThread()->setPriority(QThread::LowestPriority);
#endif
}
