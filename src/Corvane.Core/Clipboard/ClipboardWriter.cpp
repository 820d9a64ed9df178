#include "ClipboardWriter.h"

#include <Corvane.Core/Error.h>

#include <QProcess>
#include <QStandardPaths>

#include <csignal>

using namespace Qt::StringLiterals;

namespace Corvane::Core::Clipboard {

namespace {

// A tool that exits before it has read all of the text leaves us writing into a
// pipe nobody reads. By default that raises SIGPIPE, which ends the whole
// application; ignored, the write fails with EPIPE instead and the tool counts as
// failed. Qt's own pipe writes already ask for this, but the application must not
// be one Qt change away from dying on a clipboard copy, so it is said here too,
// once, and only where the disposition is still the default one.
void ignoreBrokenPipes()
{
    static const bool done = [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    Q_UNUSED(done);
}

// A tool killed by a signal reports 128 + the signal's number, as shells show it.
int exitCodeOf(const QProcess &process)
{
    return process.exitStatus() == QProcess::CrashExit ? 128 + process.exitCode() : process.exitCode();
}

} // namespace

const QList<ClipboardWriter::Tool> &ClipboardWriter::tools()
{
    static const QList<Tool> list{
        {u"wl-copy"_s, QString()},
        {u"xclip"_s, u"-selection clipboard"_s},
        {u"xsel"_s, u"--clipboard --input"_s},
    };
    return list;
}

void ClipboardWriter::setText(const QString &text)
{
    setTextWithFirst(tools(), text);
}

void ClipboardWriter::setTextWithFirst(const QList<Tool> &tools, const QString &text)
{
    QString lastFailure;
    for (const Tool &tool : tools) {
        try {
            if (runTool(tool.file, tool.arguments, text))
                return;
        } catch (const InvalidOperationException &failure) {
            lastFailure = failure.message();
        }
    }
    if (!lastFailure.isEmpty())
        throw InvalidOperationException(u"No clipboard tool worked. The last said: "_s + lastFailure);
    throw InvalidOperationException(
        u"No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11)."_s);
}

bool ClipboardWriter::runTool(const QString &file, const QString &arguments, const QString &text)
{
    // Only an executable file counts as installed; the lookup reads PATH at each
    // call, and the program then starts from the path found, with no shell.
    const QString program = QStandardPaths::findExecutable(file);
    if (program.isEmpty())
        return false;

    ignoreBrokenPipes();

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments.split(u' ', Qt::SkipEmptyParts));
    // The tool's output and errors go nowhere: no pipe of ours, nor the
    // application's own output, is left for its background copy to hold open,
    // so nothing here or in whoever reads our output waits on its end.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setInputChannelMode(QProcess::ManagedInputChannel);

    qint64 written = 0;
    QObject::connect(&process, &QProcess::bytesWritten, [&written](qint64 count) { written += count; });

    process.start();
    if (!process.waitForStarted(-1))
        throw InvalidOperationException(u"Could not start "_s + file + u'.');

    const QByteArray input = text.toUtf8(); // UTF-8, no byte-order mark
    process.write(input);
    process.closeWriteChannel();
    // No time-out: the tool exits as soon as its background copy has taken over
    // the text, which is quick; a limit could only cut off a slow but working tool.
    process.waitForFinished(-1);

    // A tool that exits before reading everything did not get the text, even with
    // exit code 0.
    if (written != input.size() || process.error() == QProcess::WriteError)
        throw InvalidOperationException(u"Could not write the text to "_s + file + u'.');
    if (process.state() != QProcess::NotRunning || exitCodeOf(process) != 0)
        throw InvalidOperationException(file + u" failed with exit code "_s
                                        + QString::number(exitCodeOf(process)) + u'.');
    return true;
}

} // namespace Corvane::Core::Clipboard
