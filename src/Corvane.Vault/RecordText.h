#pragma once

#include <Corvane.Core/RecordText.h>

namespace Corvane::Vault {

using Corvane::Core::RecordText;

} // namespace Corvane::Vault
