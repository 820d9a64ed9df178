/*
 * Turns per-vault fingerprint maps into a value-drift report: build collects every secret name
 * across the vaults and asks buildRow for each row, and applyRules filters and marks the rows. A
 * report is never changed in place; applyRules returns a new one with the same vaults and errors.
 */
#include "ValueDriftReport.h"

#include "FingerprintGroups.h"
#include "Rules/VaultRules.h"

#include <Corvane.Core/ArgumentException.h>

#include <set>

namespace Corvane::Vault {

ValueDriftReport::ValueDriftReport(QList<VaultReference> vaults, QList<ValueDriftRow> rows,
                                   QList<std::optional<QString>> errors)
    : m_vaults(std::move(vaults))
    , m_rows(std::move(rows))
    , m_errors(std::move(errors))
{
}

ValueDriftReport ValueDriftReport::build(const QList<VaultReference> &vaults,
                                         const QList<SecretFingerprints> &fingerprintsPerVault,
                                         const QList<std::optional<QString>> &errors)
{
    // Each row holds one cell per fingerprint map, and views pair cells with vaults and errors by
    // index, so all three lists must have the same length.
    if (vaults.size() != fingerprintsPerVault.size() || vaults.size() != errors.size())
        throw Core::ArgumentException(
            QStringLiteral("There must be one set of fingerprints and one error entry per vault."),
            QStringLiteral("FingerprintsPerVault"));

    // E.g. "Db" in the first vault and "DB" in the second make one name, spelled "Db", because the
    // maps are walked in vault order.
    std::set<QString, Core::OrdinalIgnoreCase::Less> names; // keeps the first spelling inserted
    for (const SecretFingerprints &fingerprints : fingerprintsPerVault) {
        for (const auto &entry : fingerprints)
            names.insert(entry.first);
    }

    QList<ValueDriftRow> rows;
    rows.reserve(qsizetype(names.size()));
    for (const QString &name : names)
        rows.append(buildRow(name, fingerprintsPerVault));
    return ValueDriftReport(vaults, std::move(rows), errors);
}

ValueDriftRow ValueDriftReport::buildRow(const QString &name, const QList<SecretFingerprints> &fingerprintsPerVault)
{
    // One groups object spans the whole loop, so equal fingerprints in two vaults share a number;
    // numbers are never compared across rows.
    FingerprintGroups groups;
    ValueDriftRow row{name, {}};
    row.cells.reserve(fingerprintsPerVault.size());
    for (const SecretFingerprints &fingerprints : fingerprintsPerVault) {
        const auto found = fingerprints.find(name);
        row.cells.append(found == fingerprints.end() ? ValueCell{ValueState::Missing, -1}
                                                     : groups.cellFor(found->second));
    }
    return row;
}

ValueDriftReport ValueDriftReport::applyRules(const Rules::VaultRules &rules) const
{
    QList<ValueDriftRow> kept;
    for (const ValueDriftRow &row : m_rows) {
        if (rules.isIgnored(row.secretName))
            continue;
        ValueDriftRow marked = row;
        const auto rule = rules.findRule(row.secretName);
        // No rule, or a rule that does not say differs, leaves the row unmarked.
        marked.expectedToDiffer = rule && rule->differs;
        kept.append(std::move(marked));
    }
    return ValueDriftReport(m_vaults, std::move(kept), m_errors);
}

} // namespace Corvane::Vault
