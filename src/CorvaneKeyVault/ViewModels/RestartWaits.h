#pragma once

#include <chrono>
#include <optional>

namespace CorvaneKeyVault::ViewModels {

// How long the Apps tab waits on a restarted app's health check; none keeps the
// tab's own default. Only a test shortens them, so that an app that never gets
// healthy is reported in seconds rather than minutes.
struct RestartWaits
{
    using Duration = std::chrono::milliseconds;

    // Between the restart and the first health request.
    std::optional<Duration> firstWait;
    // Between two health requests.
    std::optional<Duration> pollInterval;
    // From the restart until the app counts as not healthy.
    std::optional<Duration> healthTimeout;
};

} // namespace CorvaneKeyVault::ViewModels
