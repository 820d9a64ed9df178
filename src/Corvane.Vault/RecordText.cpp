/*
 * Builds one-line text such as "T { A = 1, B = 2 }". The constructor opens the brace, add appends
 * each pair with a comma before every pair but the first, and toString closes the brace.
 */
#include "RecordText.h"

namespace Corvane::Vault {

RecordText::RecordText(const char *typeName)
    : m_text(QString::fromLatin1(typeName) + QStringLiteral(" {"))
{
}

RecordText &RecordText::hiddenField(const char *name, const std::optional<QString> &value)
{
    // A present value shows only as "(hidden)", and an absent one leaves the value empty.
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

void RecordText::add(const char *name, const QString &value)
{
    m_text += (m_first ? QStringLiteral(" ") : QStringLiteral(", ")) + QString::fromLatin1(name)
        + QStringLiteral(" = ") + value;
    m_first = false;
}

} // namespace Corvane::Vault
