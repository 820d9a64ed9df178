#include "CorvaneLinks.h"

#include <QUrl>

namespace Corvane::Core {

QString CorvaneLinks::supportMail(const QString &subject)
{
    const QString link = QStringLiteral("mailto:") + supportAddress();
    const QString trimmed = subject.trimmed();
    if (trimmed.isEmpty())
        return link;
    // Everything but ASCII letters, digits and "-._~" is escaped from its UTF-8
    // bytes, so "&", "?" or "=" in a subject cannot add fields to the link.
    return link + QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
}

QString CorvaneLinks::supportAddress()
{
    return QStringLiteral(CORVANE_SUPPORT_ADDRESS);
}

QString CorvaneLinks::websiteDomain()
{
    return QStringLiteral(CORVANE_WEBSITE);
}

QString CorvaneLinks::website()
{
    return QStringLiteral("https://") + websiteDomain();
}

} // namespace Corvane::Core
