#pragma once

#include <QObject>
#include <QString>

namespace Corvane::Vault::Rules {

// One broken rule of a rules check; in a report's not-checked list, one secret
// whose value could not be checked, the message then being the reason.
struct RuleProblem
{
    Q_GADGET
    Q_PROPERTY(QString vaultName MEMBER vaultName CONSTANT)
    Q_PROPERTY(QString secretName MEMBER secretName CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)

public:
    QString vaultName;
    QString secretName;
    QString message;

    bool operator==(const RuleProblem &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault::Rules
