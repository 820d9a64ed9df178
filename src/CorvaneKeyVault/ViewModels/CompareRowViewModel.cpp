/*
 * Holds a compare row's fixed name, drift flags and cells, and turns the cells into variants for
 * the view. It reports every tick change back to the comparison that built it.
 */
#include "CompareRowViewModel.h"

#include "CompareViewModel.h"

#include <QVariant>

namespace CorvaneKeyVault::ViewModels {

CompareRowViewModel::CompareRowViewModel(QString name, const QStringList &cellTexts, bool hasDrift,
                                         bool expectedToDiffer, CompareViewModel *owner, QObject *parent)
    : ViewModelBase(parent)
    , m_name(std::move(name))
    , m_hasDrift(hasDrift)
    , m_expectedToDiffer(expectedToDiffer)
    , m_owner(owner)
{
    // One cell per text, kept in the order given, which is the compared vaults' column order.
    m_cells.reserve(cellTexts.size());
    for (const QString &text : cellTexts)
        m_cells.append(CompareCellViewModel(text));
}

CompareRowViewModel::~CompareRowViewModel() = default;

QVariantList CompareRowViewModel::cellValues() const
{
    QVariantList values;
    values.reserve(m_cells.size());
    for (const auto &cell : m_cells)
        values.append(QVariant::fromValue(cell));
    return values;
}

void CompareRowViewModel::setIsTicked(bool value)
{
    // The owner is held by a QPointer, so once the comparison is destroyed the callback skips it
    // instead of calling through a dangling pointer.
    assign(m_isTicked, value, &CompareRowViewModel::isTickedChanged, [this] {
        if (m_owner)
            m_owner->tickChanged();
    });
}

} // namespace CorvaneKeyVault::ViewModels
