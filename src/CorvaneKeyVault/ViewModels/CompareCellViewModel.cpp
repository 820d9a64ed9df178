/*
 * Wraps one cell's display text and leaves the marker test to the shared labels service.
 */
#include "CompareCellViewModel.h"

#include "../Services/Labels.h"

namespace CorvaneKeyVault::ViewModels {

CompareCellViewModel::CompareCellViewModel(QString text)
    : m_text(std::move(text))
{
}

bool CompareCellViewModel::isMarker() const
{
    return Services::Labels::isMarker(m_text);
}

} // namespace CorvaneKeyVault::ViewModels
