#pragma once

// The keyring item of the saved secrets ("Product" Corvane, "Kind" Saved secrets)
// as another client of the session's secret service sees it, through the
// service's own tool.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <optional>

namespace CorvaneTest::SavedSecretsItem {

inline const QStringList ItemAttributes{QStringLiteral("Product"), QStringLiteral("Corvane"), QStringLiteral("Kind"),
                                        QStringLiteral("Saved secrets")};

// The item's secret; none when there is no item.
inline std::optional<QByteArray> storedSecret()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + ItemAttributes);
    tool.waitForFinished();
    if (tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

inline int itemCount()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("search"), QStringLiteral("--all")} + ItemAttributes);
    tool.waitForFinished();
    // One "[path]" line per item, on standard output or standard error by version.
    const QByteArray listing = "\n" + tool.readAllStandardOutput() + tool.readAllStandardError();
    return int(listing.count("\n["));
}

inline QJsonObject storedMap()
{
    const std::optional<QByteArray> secret = storedSecret();
    if (!secret)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(*secret)).object();
}

// Stores the item as this system would, schema name included (a later store then
// replaces it rather than adding a second item beside it), or as another tool would.
inline void storeSecret(const QByteArray &secret, bool withSchemaName = true)
{
    QStringList arguments{QStringLiteral("store"), QStringLiteral("--label=Corvane saved secrets")};
    arguments += ItemAttributes;
    if (withSchemaName)
        arguments += QStringList{QStringLiteral("xdg:schema"), QStringLiteral("com.corvane.secrets")};
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(secret);
    tool.closeWriteChannel();
    tool.waitForFinished();
    QCOMPARE(tool.exitCode(), 0);
}

inline void clearItem()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("clear")} + ItemAttributes);
    tool.waitForFinished();
}

} // namespace CorvaneTest::SavedSecretsItem
