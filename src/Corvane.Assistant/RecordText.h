#pragma once

#include <Corvane.Core/RecordText.h>

namespace Corvane::Assistant {

using Corvane::Core::RecordText;

} // namespace Corvane::Assistant
