#pragma once

#include <Corvane.Vault/SecretFingerprint.h>
#include <Corvane.Vault/ValueDriftRow.h>
#include <Corvane.Vault/VaultReference.h>

#include <QList>
#include <QString>

#include <optional>

namespace Corvane::Vault {

namespace Rules {
class VaultRules;
}

// Which vaults hold the same value of each secret, told by group numbers so
// that no value is ever held beside another.
class ValueDriftReport
{
public:
    ValueDriftReport() = default;
    ValueDriftReport(QList<VaultReference> vaults, QList<ValueDriftRow> rows, QList<std::optional<QString>> errors);

    // One row per name found in any vault, sorted ordinal ignoring case, each
    // spelled as first met. Throws Core::ArgumentException unless there is one
    // set of fingerprints and one error entry per vault.
    static ValueDriftReport build(const QList<VaultReference> &vaults,
                                  const QList<SecretFingerprints> &fingerprintsPerVault,
                                  const QList<std::optional<QString>> &errors);

    // One secret's cells: its fingerprints grouped in order of first appearance.
    static ValueDriftRow buildRow(const QString &name, const QList<SecretFingerprints> &fingerprintsPerVault);

    // The report without the rows whose names the rules ignore, each row kept
    // marked as expected to differ exactly when its governing rule says so.
    ValueDriftReport applyRules(const Rules::VaultRules &rules) const;

    const QList<VaultReference> &vaults() const noexcept { return m_vaults; }
    const QList<ValueDriftRow> &rows() const noexcept { return m_rows; }
    // Per vault, in vault order: a note about that vault's values, or none.
    const QList<std::optional<QString>> &errors() const noexcept { return m_errors; }

private:
    QList<VaultReference> m_vaults;
    QList<ValueDriftRow> m_rows;
    QList<std::optional<QString>> m_errors;
};

} // namespace Corvane::Vault
