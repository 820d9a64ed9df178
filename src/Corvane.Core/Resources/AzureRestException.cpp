#include "AzureRestException.h"

namespace Corvane::Core::Resources {

// The message joins the status and the text: 404 with "NotFound: gone" gives "Azure request failed
// (404): NotFound: gone".
AzureRestException::AzureRestException(int statusCode, const QString &text)
    : Error(QStringLiteral("Azure request failed (") + QString::number(statusCode) + QStringLiteral("): ") + text)
    , m_statusCode(statusCode)
{
}

} // namespace Corvane::Core::Resources
