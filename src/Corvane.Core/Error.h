#pragma once

#include <QString>

#include <exception>
#include <typeinfo>

namespace Corvane::Core {

// The one base of every error this system raises. The message is a sentence fit
// to show a user; the inner error keeps the cause for the diagnostics log.
class Error : public std::exception
{
public:
    explicit Error(QString message, std::exception_ptr inner = {});

    const QString &message() const noexcept { return m_message; }
    std::exception_ptr inner() const noexcept { return m_inner; }

    // The full, namespace-qualified type name of the most derived type, for logs.
    QString typeName() const;

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    std::exception_ptr m_inner;
};

// The caller asked the operation to stop.
class OperationCanceledException : public Error
{
public:
    explicit OperationCanceledException(QString message = QStringLiteral("The operation was canceled."),
                                        std::exception_ptr inner = {})
        : Error(std::move(message), inner) {}
};

// The operation ran out of time. Kept apart from OperationCanceledException on
// purpose: a time-out is a failure worth reporting, a cancel is the user's wish.
class TimeoutException : public Error
{
public:
    explicit TimeoutException(QString message = QStringLiteral("The request timed out."),
                              std::exception_ptr inner = {})
        : Error(std::move(message), inner) {}
};

// The object is not in a state, or the environment not in a shape, in which the
// operation can be done (for example no clipboard tool could take a text).
class InvalidOperationException : public Error
{
public:
    explicit InvalidOperationException(QString message, std::exception_ptr inner = {})
        : Error(std::move(message), inner) {}
};

// Full type name of any exception object: demangled, namespace-qualified.
QString fullTypeName(const std::type_info &type);
QString fullTypeName(const std::exception &error);

// The message of an exception: Error::message(), else what() as UTF-8.
QString messageOf(const std::exception &error);

// True when the pointer holds an OperationCanceledException (or a subclass).
bool isCanceled(const std::exception_ptr &error);

} // namespace Corvane::Core
