/*
 * Turns vault values, timestamps and audit operation names into short on-screen texts. The three
 * states without a value map to fixed markers, which isMarker recognises by exact comparison. A
 * present value becomes a letter or a numbered tag taken from its group index. Dates are shown in
 * local time with fixed patterns, and operation names are looked up, ignoring case, in a static
 * table built on first use.
 */
#include "Labels.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <unordered_map>

namespace CorvaneKeyVault::Services {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Vault::ValueState;

namespace {

// cell and isMarker share these markers, so changing a text here changes both what is shown and
// what is recognised.
const QString missingMarker = QStringLiteral("-");
const QString disabledMarker = QStringLiteral("off");
const QString unreadableMarker = QStringLiteral("?");

using OperationTable = std::unordered_map<QString, QString, OrdinalIgnoreCase::Hash, OrdinalIgnoreCase::Equal>;

const OperationTable &operationLabels()
{
    // The hash and equality ignore case, so "secretset" and "SECRETSET" both find "value set".
    static const OperationTable table{
        {QStringLiteral("SecretSet"), QStringLiteral("value set")},
        {QStringLiteral("SecretUpdate"), QStringLiteral("properties changed")},
        {QStringLiteral("SecretDelete"), QStringLiteral("deleted")},
        {QStringLiteral("SecretRecover"), QStringLiteral("recovered")},
        {QStringLiteral("SecretPurge"), QStringLiteral("purged")},
        {QStringLiteral("SecretRestore"), QStringLiteral("restored")},
    };
    return table;
}

// Formats with the fixed pattern alone: the same digits and separators in every
// locale, so dates line up in columns and read the same in every screenshot.
QString localText(const std::optional<QDateTime> &value, const QString &pattern)
{
    // An absent value and an invalid QDateTime both give an empty string rather than a formatted
    // one.
    if (!value || !value->isValid())
        return QString();
    return value->toLocalTime().toString(pattern);
}

} // namespace

QString Labels::cell(const Corvane::Vault::ValueCell &cell)
{
    switch (cell.state) {
    case ValueState::Missing:
        return missingMarker;
    case ValueState::Disabled:
        return disabledMarker;
    case ValueState::Unreadable:
        return unreadableMarker;
    case ValueState::Present:
        break;
    }
    // Groups 0 to 25 map to letters: group 2 gives "C". Group 26 gives "#27". Widening to qint64
    // keeps the +1 from overflowing at the largest int.
    if (cell.group >= 0 && cell.group < 26)
        return QString(QChar(u'A' + cell.group));
    // Past the letters: the value's number counted from 1, so "#27" follows "Z".
    return QLatin1Char('#') + QString::number(qint64(cell.group) + 1);
}

bool Labels::isMarker(const QString &text)
{
    return text == missingMarker || text == disabledMarker || text == unreadableMarker;
}

QString Labels::when(const std::optional<QDateTime> &value)
{
    return localText(value, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString Labels::date(const std::optional<QDateTime> &value)
{
    return localText(value, QStringLiteral("yyyy-MM-dd"));
}

QString Labels::operation(const QString &name)
{
    const auto &table = operationLabels();
    const auto found = table.find(name);
    // A name missing from the table, such as "SecretBackup", is returned exactly as given.
    return found != table.end() ? found->second : name;
}

} // namespace CorvaneKeyVault::Services
