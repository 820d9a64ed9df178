#pragma once

#include <QList>
#include <QString>

namespace Corvane::Core::Clipboard {

// Puts a text, usually a secret value the user asked to copy, on the desktop
// clipboard by running the first of the common Linux clipboard tools that works.
// The text only ever travels through the tool's standard input: never a command
// line, a shell, a file or a log.
//
// Synchronous: a call blocks until the tool has exited. The tools hand the text
// to a background copy of themselves that serves the clipboard, so the wait is
// for the tool itself, never for the end of its output.
class ClipboardWriter
{
public:
    // A program looked up on PATH, and its arguments as one string split at blanks.
    struct Tool
    {
        QString file;
        QString arguments;
        bool operator==(const Tool &) const = default;
    };

    ClipboardWriter() = delete;

    // "wl-copy", "xclip" and "xsel", in the order they are tried.
    static const QList<Tool> &tools();

    // Throws InvalidOperationException, with a sentence fit to show, when no tool
    // could take the text. An empty text is written like any other.
    static void setText(const QString &text);

    // Tries the tools in order until one succeeds. A tool that is not installed is
    // skipped silently; a failing one is remembered and the next one tried.
    static void setTextWithFirst(const QList<Tool> &tools, const QString &text);

    // One attempt with one tool. Returns false, and runs nothing, when `file` is not
    // an executable on PATH. Throws InvalidOperationException when the tool could
    // not be started, did not take the whole text, or exited with a failure.
    static bool runTool(const QString &file, const QString &arguments, const QString &text);
};

} // namespace Corvane::Core::Clipboard
