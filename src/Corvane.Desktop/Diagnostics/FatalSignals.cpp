#include "FatalSignals.h"

#include "CrashReport.h"

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>
#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <Corvane.Core/IOException.h>
#include <Corvane.Core/PrivateFolder.h>

#include <QDateTime>
#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Corvane::Core::Diagnostics::DiagnosticLog;
using Corvane::Core::Diagnostics::SecretScrubber;

namespace Corvane::Desktop::Diagnostics {

namespace {

constexpr std::array FatalSignalNumbers{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler writes but the time and the signal, ready as bytes.
struct Prepared
{
    std::string head;        // the first line and "When: ", scrubbed
    std::string middle;      // from the line feed after the time to the empty line, scrubbed
    std::string folder;      // the logs folder
    std::string filePrefix;  // folder + "/crash-" + app name + "-"
    std::string marker;      // the last-crash marker
    std::string markerTemporary;
    long offsetSeconds = 0;  // the local time's offset from UTC when prepared
};

// The report being prepared is swapped in whole, so a signal on another thread
// never reads a half-written one. Earlier versions are kept (a handler may
// still be reading one); they are few, made only when the settings change.
std::atomic<const Prepared *> current{nullptr};
std::mutex preparing;
std::vector<std::unique_ptr<const Prepared>> &versions()
{
    static auto *all = new std::vector<std::unique_ptr<const Prepared>>;
    return *all;
}
QString &preparedAppName()
{
    static auto *name = new QString;
    return *name;
}
QString &preparedFolder()
{
    static auto *folder = new QString;
    return *folder;
}
QString &preparedMarker()
{
    static auto *marker = new QString;
    return *marker;
}

// None: no report yet. Writing: a full report is being built (a crash while
// building it still leaves the short one). Written: the process has its report.
enum ReportState : int { None, Writing, Written };
std::atomic<int> reportState{None};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<const Prepared *>::is_always_lock_free);

// Room for the handler on the main thread even when the crash is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

// --- Async-signal-safe from here to the handler: no allocation, no locks. ---

struct Buffer
{
    char bytes[8192];
    size_t size = 0;

    void append(const char *text, size_t length)
    {
        const size_t room = sizeof(bytes) - 1 - size;
        const size_t taken = length < room ? length : room;
        std::memcpy(bytes + size, text, taken);
        size += taken;
        bytes[size] = '\0';
    }
    void append(const char *text) { append(text, std::strlen(text)); }
    void append(const std::string &text) { append(text.data(), text.size()); }
    void append(char c) { append(&c, 1); }
    // Decimal, left-padded with zeros to `width` digits.
    void number(long long value, int width = 1)
    {
        char digits[24];
        int count = 0;
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < 20);
        if (value < 0)
            append('-');
        for (int pad = count; pad < width; ++pad)
            append('0');
        while (count > 0)
            append(digits[--count]);
    }
};

struct CivilTime
{
    long long year;
    int month, day, hour, minute, second, millisecond;
};

// The calendar date of a count of days since 1970-01-01 (proleptic Gregorian),
// by arithmetic alone: localtime_r may take a lock and read time-zone files.
CivilTime civil(long long seconds, int millisecond)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60), millisecond};
}

void appendOffset(Buffer &out, long offsetSeconds)
{
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    out.append(offsetSeconds < 0 ? '-' : '+');
    out.number(minutes / 60, 2);
    out.append(':');
    out.number(minutes % 60, 2);
}

bool writeAll(int handle, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(handle, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes a file that must be new: anything already at the name, a link someone
// placed there above all, is refused (O_EXCL), never written through. 0600
// whatever the umask.
bool writeNewFile(const char *path, const char *bytes, size_t size)
{
    const int handle = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (handle < 0)
        return false;
    const bool written = ::fchmod(handle, 0600) == 0 && writeAll(handle, bytes, size);
    return ::close(handle) == 0 && written;
}

bool isLink(const char *path)
{
    struct stat status{};
    return ::lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

void writeShortReport(const Prepared &prepared, int signal)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime local = civil(now.tv_sec + prepared.offsetSeconds, static_cast<int>(now.tv_nsec / 1000000));

    Buffer report;
    report.append(prepared.head);
    report.number(local.year, 4);
    report.append('-');
    report.number(local.month, 2);
    report.append('-');
    report.number(local.day, 2);
    report.append(' ');
    report.number(local.hour, 2);
    report.append(':');
    report.number(local.minute, 2);
    report.append(':');
    report.number(local.second, 2);
    report.append(' ');
    appendOffset(report, prepared.offsetSeconds);
    report.append(prepared.middle);
    report.append(FatalSignals::describe(signal));
    report.append('\n');

    // Named like every other crash file, so the next save prunes it with them.
    Buffer path;
    path.append(prepared.filePrefix);
    path.number(local.year, 4);
    path.number(local.month, 2);
    path.number(local.day, 2);
    path.append('-');
    path.number(local.hour, 2);
    path.number(local.minute, 2);
    path.number(local.second, 2);
    path.append('-');
    path.number(local.millisecond, 3);
    path.append('-');
    path.number(::getpid());
    path.append('-');
    path.number(DiagnosticLog::nextCrashNumber());
    path.append(".log");

    ::mkdir(prepared.folder.c_str(), 0700); // removed since start-up: put back
    if (!writeNewFile(path.bytes, report.bytes, report.size))
        return;
    // The marker is replaced whole, so the next start never reads half a path. A
    // link at its name is refused like one at any other file of the folder. What
    // is at the temporary name can only be left by a crash inside this handler,
    // or placed there: removed (a link is removed, never followed).
    if (isLink(prepared.marker.c_str()))
        return;
    ::unlink(prepared.markerTemporary.c_str());
    if (writeNewFile(prepared.markerTemporary.c_str(), path.bytes, path.size)
        && ::rename(prepared.markerTemporary.c_str(), prepared.marker.c_str()) != 0)
        ::unlink(prepared.markerTemporary.c_str());
}

void onFatalSignal(int signal)
{
    const int savedErrno = errno;
    // A full report already written (the abort after terminate or a fatal
    // message) is the process's report; one that crashed half-way is not.
    if (reportState.exchange(Written) != Written) {
        if (const Prepared *prepared = current.load())
            writeShortReport(*prepared, signal);
    }
    errno = savedErrno;
    // The action was reset to the default on entry (SA_RESETHAND), and the signal
    // is not blocked (SA_NODEFER): raising it again ends the process the way the
    // signal meant to, core dump included.
    ::raise(signal);
    ::_exit(128 + signal);
}

// --- End of the async-signal-safe part. ---

std::string bytesOf(const QString &text)
{
    return text.toStdString();
}

std::string pathBytes(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

void prepareLocked()
{
    const QString &appName = preparedAppName();
    auto prepared = std::make_unique<Prepared>();
    prepared->head = bytesOf(SecretScrubber::scrub(CrashReport::title(appName)) + u"\nWhen: "_s);
    prepared->middle = bytesOf(SecretScrubber::scrub(u'\n' + CrashReport::middle(false)));
    prepared->folder = pathBytes(preparedFolder());
    prepared->filePrefix = pathBytes(preparedFolder() + u"/crash-"_s + DiagnosticLog::appName() + u'-');
    prepared->marker = pathBytes(preparedMarker());
    prepared->markerTemporary = pathBytes(preparedMarker() + u".signal.tmp"_s);
    prepared->offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    current.store(prepared.get());
    versions().push_back(std::move(prepared));
}

} // namespace

void FatalSignals::install(const QString &appName, const QString &folder, const QString &marker)
{
    const std::lock_guard guard(preparing);
    const bool first = current.load() == nullptr;
    preparedAppName() = appName;
    preparedFolder() = folder;
    preparedMarker() = marker;
    try {
        Core::PrivateFolder::create(folder);
    } catch (const Core::IOException &) {
        // The handler tries again when it writes; a report that cannot be saved
        // is lost either way.
    }
    // Makes the log's state (and so its crash counter) before any handler needs it.
    DiagnosticLog::isOn();
    prepareLocked();
    if (!first)
        return;

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (const int signal : FatalSignalNumbers)
        ::sigaction(signal, &action, nullptr);
}

void FatalSignals::refresh()
{
    const std::lock_guard guard(preparing);
    if (current.load())
        prepareLocked();
}

bool FatalSignals::claimFullReport()
{
    int expected = None;
    return reportState.compare_exchange_strong(expected, Writing);
}

void FatalSignals::fullReportWritten()
{
    reportState.store(Written);
}

const char *FatalSignals::describe(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "Fatal signal SIGSEGV: the program touched memory it may not use.";
    case SIGBUS:
        return "Fatal signal SIGBUS: the program touched memory that is not there.";
    case SIGFPE:
        return "Fatal signal SIGFPE: an arithmetic error (such as a division by zero).";
    case SIGILL:
        return "Fatal signal SIGILL: the processor met an instruction it cannot run.";
    case SIGABRT:
        return "Fatal signal SIGABRT: the program aborted.";
    default:
        return "Fatal signal.";
    }
}

} // namespace Corvane::Desktop::Diagnostics
