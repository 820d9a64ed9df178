// Placeholder until the scrubber lands: hides everything rather than leak.
#include "SecretScrubber.h"

namespace Corvane::Core::Diagnostics {

QString SecretScrubber::scrub(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("[scrubbed]");
}

QString SecretScrubber::withoutSqlValues(const QString &text)
{
    return scrub(text);
}

} // namespace Corvane::Core::Diagnostics
