/*
 * Only constructs and destroys the QObject base. The property helpers are inline.
 */
#include "ViewModelBase.h"

namespace Corvane::Desktop::ViewModels {

ViewModelBase::ViewModelBase(QObject *parent)
    : QObject(parent)
{
}

ViewModelBase::~ViewModelBase() = default;

} // namespace Corvane::Desktop::ViewModels
