/*
 * Builds a table of which vaults hold which secret names. build folds each vault's names into a
 * case-insensitive set and merges them all into one union set, then makes one row per union name
 * with a presence flag per vault, in vault order. applyRules and driftCount work on a built
 * report: the first returns a filtered copy that shares the vault list, and the second counts the
 * rows.
 */
#include "NameDriftReport.h"

#include "Rules/VaultRules.h"

#include <Corvane.Core/ArgumentException.h>
#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <algorithm>
#include <set>
#include <vector>

namespace Corvane::Vault {

using NameSet = std::set<QString, Core::OrdinalIgnoreCase::Less>;

NameDriftReport::NameDriftReport(QList<VaultReference> vaults, QList<NameDriftRow> rows)
    : m_vaults(std::move(vaults))
    , m_rows(std::move(rows))
{
}

NameDriftReport NameDriftReport::build(const QList<VaultReference> &vaults, const QList<QStringList> &namesPerVault)
{
    // Rows record presence by position, so the vault list and the name lists must line up one to
    // one.
    if (vaults.size() != namesPerVault.size())
        throw Core::ArgumentException(QStringLiteral("There must be one list of names per vault."),
                                      QStringLiteral("NamesPerVault"));

    // Within one vault, names that differ only in case count once.
    std::vector<NameSet> perVault;
    perVault.reserve(size_t(namesPerVault.size()));
    NameSet all; // a set keeps the first spelling inserted
    for (const QStringList &names : namesPerVault) {
        perVault.emplace_back(names.cbegin(), names.cend());
        all.insert(names.cbegin(), names.cend());
    }

    QList<NameDriftRow> rows;
    rows.reserve(qsizetype(all.size()));
    // The set is ordered ordinal ignoring case, so rows come out sorted. For example, vault A
    // {"Api"} and vault B {"api", "Db"} give the rows "Api" [true, true] and "Db" [false, true].
    for (const QString &name : all) {
        NameDriftRow row{name, {}};
        row.present.reserve(vaults.size());
        for (const NameSet &names : perVault)
            row.present.append(names.contains(name));
        rows.append(std::move(row));
    }
    return NameDriftReport(vaults, std::move(rows));
}

NameDriftReport NameDriftReport::applyRules(const Rules::VaultRules &rules) const
{
    QList<NameDriftRow> kept;
    std::copy_if(m_rows.cbegin(), m_rows.cend(), std::back_inserter(kept),
                 [&](const NameDriftRow &row) { return !rules.isIgnored(row.secretName); });
    return NameDriftReport(m_vaults, std::move(kept));
}

int NameDriftReport::driftCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const NameDriftRow &row) { return row.hasDrift(); }));
}

} // namespace Corvane::Vault
