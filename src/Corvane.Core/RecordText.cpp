/*
 * Accumulates one record's text: the constructor opens it with the type name, each field appends
 * to it, and toString closes it without changing the builder.
 */
#include "RecordText.h"

namespace Corvane::Core {

RecordText::RecordText(const char *typeName)
    : m_text(QString::fromLatin1(typeName) + QStringLiteral(" {"))
{
}

RecordText &RecordText::hiddenField(const char *name, const std::optional<QString> &value)
{
    // Only presence shows: a present value, even an empty one, prints "(hidden)", and an absent
    // one prints nothing.
    add(name, value ? QStringLiteral("(hidden)") : QString());
    return *this;
}

QString RecordText::toString() const
{
    return m_text + QStringLiteral(" }");
}

QString RecordText::format(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString RecordText::format(const QDateTime &value)
{
    return value.toString(Qt::ISODateWithMs);
}

QString RecordText::format(std::chrono::milliseconds value)
{
    const QString sign = value.count() < 0 ? QStringLiteral("-") : QString();
    const qint64 total = value.count() < 0 ? -value.count() : value.count();
    // The sign is taken off first so every part is non-negative; hours do not wrap, so -90061001
    // ms gives "-25:01:01.001".
    return sign + QStringLiteral("%1:%2:%3.%4")
                      .arg(total / 3600000, 2, 10, QLatin1Char('0'))
                      .arg(total / 60000 % 60, 2, 10, QLatin1Char('0'))
                      .arg(total / 1000 % 60, 2, 10, QLatin1Char('0'))
                      .arg(total % 1000, 3, 10, QLatin1Char('0'));
}

void RecordText::add(const char *name, const QString &value)
{
    // Gives "T { a = 1, b = 2 }": a space before the first field, a comma before each later one.
    m_text += (m_first ? QStringLiteral(" ") : QStringLiteral(", ")) + QString::fromLatin1(name)
        + QStringLiteral(" = ") + value;
    m_first = false;
}

} // namespace Corvane::Core
