/*
 * Turns fingerprint reads into comparable cells: equal fingerprints share a group number handed
 * out in first-seen order.
 */
#include "FingerprintGroups.h"

namespace Corvane::Vault {

qint32 FingerprintGroups::groupOf(const QString &fingerprint)
{
    const auto known = m_groups.constFind(fingerprint);
    if (known != m_groups.cend())
        return *known;
    // The size before insertion is the next number, so the third distinct fingerprint gets 2.
    const auto group = qint32(m_groups.size());
    m_groups.insert(fingerprint, group);
    return group;
}

ValueCell FingerprintGroups::cellFor(const SecretFingerprint &read)
{
    if (read.state == ValueState::Present && read.fingerprint)
        return {ValueState::Present, groupOf(*read.fingerprint)};
    return {read.state, -1};
}

} // namespace Corvane::Vault
