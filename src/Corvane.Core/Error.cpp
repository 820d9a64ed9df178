/*
 * Gives exceptions their log name and user message: type names are demangled through the C++ ABI,
 * falling back to the raw name when that fails, and cancellation is detected by rethrowing the
 * stored exception and catching it by type.
 */
#include "Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Corvane::Core {

Error::Error(QString message, std::exception_ptr inner)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_inner(std::move(inner))
{
}

QString Error::typeName() const
{
    return fullTypeName(typeid(*this));
}

QString fullTypeName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

QString fullTypeName(const std::exception &error)
{
    return fullTypeName(typeid(error));
}

QString messageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

bool isCanceled(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Corvane::Core
