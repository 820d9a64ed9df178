#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace Corvane::Core::Apps {

// An Azure web app or one of its deployment slots, as the listing finds it.
// Every text is "" when the listing row lacked it.
struct WebAppInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString slotName READ slotNameOrNull CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString state MEMBER state CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)
    Q_PROPERTY(QString resourceGroup MEMBER resourceGroup CONSTANT)
    Q_PROPERTY(QString subscriptionName MEMBER subscriptionName CONSTANT)
    Q_PROPERTY(QString defaultHostName MEMBER defaultHostName CONSTANT)
    Q_PROPERTY(QString resourceId MEMBER resourceId CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)

public:
    QString name;                    // for a slot, the name of the site it belongs to
    std::optional<QString> slotName; // none for a site
    QString kind;
    QString state;
    QString location;                // the Azure region id
    QString resourceGroup;
    QString subscriptionName;
    QString defaultHostName;         // the host under which the app answers
    QString resourceId;              // the full Azure Resource Manager id

    // "name" for a site, "name/slot" for a slot.
    QString displayName() const;
    QString slotNameOrNull() const { return slotName.value_or(QString()); }

    bool operator==(const WebAppInfo &) const = default;
    QString toString() const;
};

} // namespace Corvane::Core::Apps
