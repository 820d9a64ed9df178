#pragma once

#include <Corvane.Vault/ValueCell.h>

#include <QList>
#include <QObject>
#include <QString>

namespace Corvane::Vault {

// One secret's values across the compared vaults. The computed members are
// not part of equality.
struct ValueDriftRow
{
    Q_GADGET
    Q_PROPERTY(QString secretName MEMBER secretName CONSTANT)
    Q_PROPERTY(QList<ValueCell> cells MEMBER cells CONSTANT)
    Q_PROPERTY(bool isMissingSomewhere READ isMissingSomewhere CONSTANT)
    Q_PROPERTY(bool isUnreadableSomewhere READ isUnreadableSomewhere CONSTANT)
    Q_PROPERTY(bool valuesDiffer READ valuesDiffer CONSTANT)
    Q_PROPERTY(bool expectedToDiffer MEMBER expectedToDiffer CONSTANT)
    Q_PROPERTY(bool hasDrift READ hasDrift CONSTANT)

public:
    QString secretName;    // spelled as first met
    QList<ValueCell> cells; // per vault, in the report's vault order
    // The rules say the values are expected to differ; set only by applying rules.
    bool expectedToDiffer = false;

    bool isMissingSomewhere() const;
    bool isUnreadableSomewhere() const;
    // More than one distinct (state, group) among the present and disabled
    // cells: two values differ, and a disabled value differs from a present
    // one. Missing and unreadable cells never count.
    bool valuesDiffer() const;
    // Missing somewhere, or differing values that are not expected to differ.
    // Unreadable values alone are no drift.
    bool hasDrift() const { return isMissingSomewhere() || (valuesDiffer() && !expectedToDiffer); }

    bool operator==(const ValueDriftRow &) const = default;
    QString toString() const;
};

} // namespace Corvane::Vault
