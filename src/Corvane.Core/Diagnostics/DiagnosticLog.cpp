#include "DiagnosticLog.h"

#include "../CorvanePaths.h"
#include "../Error.h"
#include "../IOException.h"
#include "../OrdinalIgnoreCase.h"
#include "../PrivateFile.h"
#include "../PrivateFolder.h"
#include "ProgramInfo.h"
#include "SecretScrubber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace Corvane::Core::Diagnostics {

namespace {

constexpr int keptEarlierFiles = 9;

// The process-wide state of the log. Made on first use and never destroyed, so
// that threads still running at exit and the crash handler never meet a
// destroyed lock or writer.
struct LogState
{
    std::mutex lock;
    // Guarded by the lock; none while the log is off.
    std::unique_ptr<QFile> file;
    // Set and cleared together with the file, under the lock. Read without it:
    // "open" by write() for its fast exit while the log is off, "path" by the
    // crash report, which must not wait for a lock a crashing thread may hold.
    std::atomic<bool> open{false};
    std::atomic<std::shared_ptr<const QString>> path;
    std::atomic<int> crashCounter{0};
    // Guarded by the lock; the system's local time while empty.
    DiagnosticLog::Clock clock;
};

LogState &state();

QString entryProgramName()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFile::decodeName(program_invocation_short_name);
    return name.isEmpty() ? u"corvane"_s : name;
}

QString logsFolder(const std::optional<QString> &folder)
{
    const QString chosen = folder && !folder->isEmpty()
        ? *folder
        : CorvanePaths::appDataFolder() + u"/logs"_s;
    return QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}

QString fileStamp(const QDateTime &localTime)
{
    return localTime.toString(u"yyyyMMdd-HHmmss-zzz"_s) + u'-'
        + QString::number(QCoreApplication::applicationPid());
}

QStringList header(const QDateTime &started)
{
    return {
        u"Corvane diagnostics log for "_s + entryProgramName() + u' ' + ProgramInfo::versionOrUnknown(),
        u"Started "_s + ProgramInfo::timeWithOffset(started) + u", process "_s
            + QString::number(QCoreApplication::applicationPid()),
        u"System: "_s + ProgramInfo::system(),
        u"Passwords, connection strings, tokens and row values are never written here. Times are UTC."_s,
    };
}

// Unbuffered, so one entry is one write(2) on a file opened for appending: it
// reaches the file at once and is not interleaved with other writers.
bool writeAll(QFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size();
}

// Called with the lock held.
QDateTime nowLocked(const LogState &log)
{
    return log.clock ? log.clock() : QDateTime::currentDateTime();
}

QDateTime now(LogState &log)
{
    const std::lock_guard guard(log.lock);
    return nowLocked(log);
}

// Called with the lock held. Errors while closing are of no use to anyone.
void closeLocked(LogState &log)
{
    log.open.store(false);
    log.path.store(nullptr);
    if (const std::unique_ptr<QFile> file = std::move(log.file))
        file->close();
}

// Called with the lock held.
std::optional<QString> turnOnLocked(LogState &log, const std::optional<QString> &folder)
{
    if (log.file)
        return *log.path.load();

    const QString dir = logsFolder(folder);
    const QString app = DiagnosticLog::appName();
    const QDateTime started = nowLocked(log);
    const QString filePath = dir + u'/' + app + u'-' + fileStamp(started) + u".log"_s;
    std::unique_ptr<QFile> file;
    try {
        PrivateFolder::create(dir);
        DiagnosticLog::prune(dir, app + u'-', keptEarlierFiles);
        file = PrivateFile::openOrCreate(filePath, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    } catch (const IOException &) {
        return std::nullopt;
    }
    QByteArray lines;
    for (const QString &line : header(started))
        lines += line.toUtf8() + '\n';
    if (!writeAll(*file, lines))
        return std::nullopt;

    log.file = std::move(file);
    log.path.store(std::make_shared<const QString>(filePath));
    log.open.store(true);
    return filePath;
}

LogState &state()
{
    static LogState *const instance = [] {
        auto *log = new LogState;
        const std::optional<QString> asked = qEnvironmentVariableIsSet("CORVANE_DIAGNOSTICS")
            ? std::optional(qEnvironmentVariable("CORVANE_DIAGNOSTICS"))
            : std::nullopt;
        if (DiagnosticLog::isAskedFor(asked)) {
            const std::lock_guard guard(log->lock);
            turnOnLocked(*log, std::nullopt);
        }
        return log;
    }();
    return *instance;
}

// libstdc++ wraps errors thrown with std::throw_with_nested in a type of its
// own; the log names the error that was thrown.
QString shownTypeName(const std::exception &error)
{
    static const QString wrapper = u"std::_Nested_exception<"_s;
    const QString name = fullTypeName(error);
    if (name.startsWith(wrapper) && name.endsWith(u'>'))
        return name.mid(wrapper.size(), name.size() - wrapper.size() - 1);
    return name;
}

QString typeAndMessage(const std::exception &error)
{
    return shownTypeName(error) + u": "_s + messageOf(error);
}

std::exception_ptr innerOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error); own && own->inner())
        return own->inner();
    if (const auto *nested = dynamic_cast<const std::nested_exception *>(&error))
        return nested->nested_ptr();
    return {};
}

struct Described
{
    QString text;
    std::exception_ptr inner;
};

Described describeOne(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        return {typeAndMessage(thrown), innerOf(thrown)};
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return {(type ? fullTypeName(*type) : u"unknown"_s) + u": "_s, {}};
    }
}

// C++ exceptions carry no stack trace, so a description is the error and its
// chain of inner errors, outermost first.
QString scrubbedWithInner(QString text, std::exception_ptr inner)
{
    while (inner) {
        Described next = describeOne(inner);
        text += u"\n  Inner: "_s + next.text;
        inner = std::move(next.inner);
    }
    return SecretScrubber::scrub(text);
}

} // namespace

bool DiagnosticLog::isOn()
{
    // Without the lock: asked before every request's entry, and set together
    // with the file under the lock anyway.
    return state().open.load();
}

std::optional<QString> DiagnosticLog::path()
{
    if (const std::shared_ptr<const QString> current = state().path.load())
        return *current;
    return std::nullopt;
}

std::optional<QString> DiagnosticLog::turnOn(const std::optional<QString> &folder)
{
    LogState &log = state();
    const std::lock_guard guard(log.lock);
    return turnOnLocked(log, folder);
}

void DiagnosticLog::turnOff()
{
    write(u"Log"_s, u"Diagnostics turned off."_s);
    LogState &log = state();
    const std::lock_guard guard(log.lock);
    closeLocked(log);
}

void DiagnosticLog::write(const QString &category, const QString &text)
{
    LogState &log = state();
    if (!log.open.load())
        return;

    // The time is taken before the lock, so concurrent entries may stand slightly
    // out of order; formatting and scrubbing never hold up other writers.
    const QString entry = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)
        + u"Z ["_s + category + u"] "_s + SecretScrubber::scrub(text) + u'\n';
    const QByteArray bytes = entry.toUtf8();

    const std::lock_guard guard(log.lock);
    // A log that cannot be written turns itself off: the program it describes
    // goes on, and nobody would read a report about the report.
    if (log.file && !writeAll(*log.file, bytes))
        closeLocked(log);
}

void DiagnosticLog::error(const QString &category, const QString &what, const std::exception_ptr &error)
{
    if (!state().open.load())
        return;
    write(category, what + u" failed: "_s + describe(error));
}

void DiagnosticLog::error(const QString &category, const QString &what, const std::exception &error)
{
    if (!state().open.load())
        return;
    write(category, what + u" failed: "_s + describe(error));
}

QString DiagnosticLog::describe(const std::exception_ptr &error)
{
    if (!error)
        return {};
    Described outer = describeOne(error);
    return scrubbedWithInner(std::move(outer.text), std::move(outer.inner));
}

QString DiagnosticLog::describe(const std::exception &error)
{
    return scrubbedWithInner(typeAndMessage(error), innerOf(error));
}

std::optional<QString> DiagnosticLog::saveCrash(const QString &report, const std::optional<QString> &folder)
{
    const QString scrubbed = SecretScrubber::scrub(report);
    write(u"Crash"_s, scrubbed);

    const QString dir = logsFolder(folder);
    const QString prefix = u"crash-"_s + appName() + u'-';
    try {
        PrivateFolder::create(dir);
        prune(dir, prefix, keptEarlierFiles);
        // The counter keeps two reports of one process apart within one
        // millisecond, so a report's name is always new: whatever is there
        // already, a link above all, is refused.
        const int number = nextCrashNumber();
        const QString filePath = dir + u'/' + prefix + fileStamp(now(state())) + u'-'
            + QString::number(number) + u".log"_s;
        const std::unique_ptr<QFile> file =
            PrivateFile::createNew(filePath, QIODevice::WriteOnly | QIODevice::Unbuffered);
        if (!writeAll(*file, scrubbed.toUtf8()))
            throw IOException(filePath + u" could not be written: "_s + file->errorString());
        return filePath;
    } catch (const IOException &failure) {
        write(u"Crash"_s, u"The crash report could not be saved: "_s + failure.message());
        return std::nullopt;
    }
}

int DiagnosticLog::nextCrashNumber()
{
    return state().crashCounter.fetch_add(1) + 1;
}

void DiagnosticLog::setClock(Clock clock)
{
    LogState &log = state();
    const std::lock_guard guard(log.lock);
    log.clock = std::move(clock);
}

bool DiagnosticLog::isAskedFor(const std::optional<QString> &value)
{
    static const std::array<QString, 4> accepted{u"1"_s, u"true"_s, u"yes"_s, u"on"_s};
    if (!value)
        return false;
    const QString trimmed = value->trimmed();
    return std::any_of(accepted.begin(), accepted.end(),
                       [&](const QString &word) { return OrdinalIgnoreCase::equals(trimmed, word); });
}

QString DiagnosticLog::appName()
{
    // Only letters, decimal digits and "." survive, so the name is safe in a file
    // name and as the literal prefix that pruning and the crash handler look for.
    QString name;
    for (const char32_t c : entryProgramName().toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c) || c == U'.')
            name += QStringView(QChar::fromUcs4(c));
        else
            name += u'_';
    }
    return name;
}

void DiagnosticLog::prune(const QString &folder, const QString &prefix, int keep)
{
    namespace fs = std::filesystem;
    struct Candidate
    {
        fs::file_time_type written;
        QString name;
        fs::path path;
    };

    std::vector<Candidate> files;
    std::error_code listing;
    for (fs::directory_iterator it(QFile::encodeName(folder).toStdString(), listing), end;
         !listing && it != end; it.increment(listing)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (name.size() < prefix.size() + 4 || !name.startsWith(prefix) || !name.endsWith(u".log"_s))
            continue;
        std::error_code gone;
        const bool regular = it->is_regular_file(gone);
        const fs::file_time_type written = it->last_write_time(gone);
        if (regular && !gone)
            files.push_back({written, name, it->path()});
    }

    // Newest first; of two files written at the same time the one whose name sorts
    // later (ordinal) counts as newer.
    std::sort(files.begin(), files.end(), [](const Candidate &a, const Candidate &b) {
        return a.written != b.written ? a.written > b.written : QString::compare(a.name, b.name) > 0;
    });
    for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < files.size(); ++i) {
        std::error_code refused; // a file that cannot be deleted is skipped
        fs::remove(files[i].path, refused);
    }
}

} // namespace Corvane::Core::Diagnostics
