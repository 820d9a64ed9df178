#pragma once

#include <Corvane.Vault/VaultEnums.h>

#include <QObject>
#include <QString>

namespace Corvane::Vault {

// One cell of a value comparison. Equal groups among the cells compared
// together (one row of a report, or one secret's versions) mean equal values;
// groups of different rows have nothing to do with each other.
struct ValueCell
{
    Q_GADGET
    Q_PROPERTY(ValueState state MEMBER state CONSTANT)
    Q_PROPERTY(int group MEMBER group CONSTANT)

public:
    ValueState state = ValueState::Missing;
    // 0-based number of the value among the distinct values, in order of first
    // appearance; -1 when the cell holds no value.
    qint32 group = -1;

    bool operator==(const ValueCell &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
