#pragma once

#include <Corvane.Vault/SecretFingerprint.h>
#include <Corvane.Vault/ValueCell.h>

#include <QHash>
#include <QString>

namespace Corvane::Vault {

// Numbers the distinct fingerprints of the cells compared together, in order
// of first appearance (0, 1, ...); fingerprints compare exactly.
class FingerprintGroups
{
public:
    // The group of this fingerprint: the number it already has, else the next one.
    qint32 groupOf(const QString &fingerprint);

    // The cell for one read: a present value with its fingerprint gets its
    // group; anything else keeps its state and holds no value (-1).
    ValueCell cellFor(const SecretFingerprint &read);

private:
    QHash<QString, qint32> m_groups;
};

} // namespace Corvane::Vault
