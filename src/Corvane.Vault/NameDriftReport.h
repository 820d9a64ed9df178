#pragma once

#include <Corvane.Vault/NameDriftRow.h>
#include <Corvane.Vault/VaultReference.h>

#include <QList>
#include <QStringList>

namespace Corvane::Vault {

namespace Rules {
class VaultRules;
}

// Which vault lacks which secret, by name.
class NameDriftReport
{
public:
    NameDriftReport() = default;
    NameDriftReport(QList<VaultReference> vaults, QList<NameDriftRow> rows);

    // One row per name found in any vault, sorted ordinal ignoring case, each
    // spelled as first met (vault by vault, in order). Throws
    // Core::ArgumentException unless there is one list of names per vault.
    static NameDriftReport build(const QList<VaultReference> &vaults, const QList<QStringList> &namesPerVault);

    // The same report without the rows whose names the rules ignore.
    NameDriftReport applyRules(const Rules::VaultRules &rules) const;

    const QList<VaultReference> &vaults() const noexcept { return m_vaults; }
    const QList<NameDriftRow> &rows() const noexcept { return m_rows; }
    // The number of rows with drift.
    int driftCount() const;

private:
    QList<VaultReference> m_vaults;
    QList<NameDriftRow> m_rows;
};

} // namespace Corvane::Vault
