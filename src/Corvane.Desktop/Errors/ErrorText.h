#pragma once

#include <QString>

#include <exception>

namespace Corvane::Desktop::Errors {

// The one short text the screen shows for an error. The error is always written
// to the diagnostics log first (category "Screen"), whole, whatever is shown.
//
// A vault's refusal carries the service's message, which often runs over several
// lines of detail: only its first line is shown, and a firewall refusal becomes
// a sentence that says what to do. Any other error shows its message whole.
class ErrorText
{
public:
    ErrorText() = delete;

    static QString shortText(const std::exception &error);
    // The same for an error caught as `...`; an error that is not a
    // std::exception has no message and gets a general sentence.
    static QString shortText(const std::exception_ptr &error);
    // The assistant's own sentences (AssistantException) as they are, unlogged
    // (they hold nothing more than they say); any other error as shortText.
    static QString assistantText(const std::exception_ptr &error);
};

} // namespace Corvane::Desktop::Errors
