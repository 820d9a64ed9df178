#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

namespace Corvane::Desktop::ViewModels {

// The base of every view model. Properties follow one pattern, written once here
// so that every view model notifies the same way:
//
//     Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
//     void setFilter(QString value) { assign(m_filter, std::move(value), &MyViewModel::filterChanged,
//                                            [this] { applyFilter(); }); }
//
// `assign` stores only when the value differs (texts compare ordinally, objects by
// pointer), runs the property's hook, and only then notifies: a hook sees the new
// value and finishes its own work before any listener (a binding, a follower) runs.
//
// Where "none" and "" mean different things, the field is std::optional<QString>
// and QML reads it as two properties sharing one notify signal:
//
//     Q_PROPERTY(QString error READ error NOTIFY errorChanged)
//     Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
//     QString error() const { return textOf(m_error); }
//     bool hasError() const { return m_error.has_value(); }
//
// Commands are RelayCommand / AsyncRelayCommand members exposed as CONSTANT
// properties whose names end in "Command".
class ViewModelBase : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models are made by C++.")

public:
    explicit ViewModelBase(QObject *parent = nullptr);
    ~ViewModelBase() override;

    // The text of an optional text, "" for none (QML reads hasX beside it).
    static QString textOf(const std::optional<QString> &text) { return text.value_or(QString()); }

protected:
    template<typename Owner, typename T, typename V>
    bool assign(T &field, V &&value, void (Owner::*notify)())
    {
        return assign(field, std::forward<V>(value), notify, [] {});
    }

    template<typename Owner, typename T, typename V, std::invocable Hook>
    bool assign(T &field, V &&value, void (Owner::*notify)(), Hook &&hook)
    {
        static_assert(std::is_base_of_v<ViewModelBase, Owner>);
        if (field == value)
            return false;
        field = std::forward<V>(value);
        std::invoke(std::forward<Hook>(hook));
        Q_EMIT(static_cast<Owner *>(this)->*notify)();
        return true;
    }
};

} // namespace Corvane::Desktop::ViewModels
