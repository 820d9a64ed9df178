// Placeholder until the diagnostics log lands: the log is always off.
#include "DiagnosticLog.h"

namespace Corvane::Core::Diagnostics {

bool DiagnosticLog::isOn() { return false; }
std::optional<QString> DiagnosticLog::path() { return std::nullopt; }
std::optional<QString> DiagnosticLog::turnOn(const std::optional<QString> &) { return std::nullopt; }
void DiagnosticLog::turnOff() {}
void DiagnosticLog::write(const QString &, const QString &) {}
void DiagnosticLog::error(const QString &, const QString &, const std::exception_ptr &) {}
void DiagnosticLog::error(const QString &, const QString &, const std::exception &) {}
QString DiagnosticLog::describe(const std::exception_ptr &) { return {}; }
QString DiagnosticLog::describe(const std::exception &) { return {}; }
std::optional<QString> DiagnosticLog::saveCrash(const QString &, const std::optional<QString> &) { return std::nullopt; }
bool DiagnosticLog::isAskedFor(const std::optional<QString> &) { return false; }
QString DiagnosticLog::appName() { return QStringLiteral("corvane"); }
void DiagnosticLog::prune(const QString &, const QString &, int) {}

} // namespace Corvane::Core::Diagnostics
