#pragma once

#include "SecretValueView.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>
#include <Corvane.Vault/History/SecretVersionEntry.h>

#include <QCoroTask>
#include <QString>
#include <QWeakPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace CorvaneKeyVault::ViewModels {

class HistoryViewModel;

// One version of a secret in its history window: when it was made, whether it
// is enabled, a letter shared by the versions that hold the same value, who
// made it (when asked), and, on request, its value. The value lives here only
// while shown.
class VersionRowViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Version rows are made by their history window.")
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString created READ created CONSTANT)
    Q_PROPERTY(bool isCurrent READ isCurrent CONSTANT)
    Q_PROPERTY(QString stateText READ stateText CONSTANT)
    Q_PROPERTY(QString letter READ letter CONSTANT)
    Q_PROPERTY(QString who READ who CONSTANT)
    Q_PROPERTY(bool canRollBack READ canRollBack CONSTANT)
    // A SecretValueView; it and the five below change together.
    Q_PROPERTY(int view READ viewNumber NOTIFY viewChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY viewChanged)
    Q_PROPERTY(bool isHidden READ isHidden NOTIFY viewChanged)
    Q_PROPERTY(bool isUnavailable READ isUnavailable NOTIFY viewChanged)
    Q_PROPERTY(bool isReading READ isReading NOTIFY viewChanged)
    Q_PROPERTY(QString eyeText READ eyeText NOTIFY viewChanged)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY valueChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY unavailableTextChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *toggleValueCommand READ toggleValueCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *rollBackCommand READ rollBackCommand CONSTANT)

public:
    VersionRowViewModel(const Corvane::Vault::History::SecretVersionEntry &entry, QWeakPointer<HistoryViewModel> owner);
    ~VersionRowViewModel() override;

    const QString &version() const noexcept { return m_version; }
    const QString &created() const noexcept { return m_created; }
    bool isCurrent() const noexcept { return m_isCurrent; }
    const QString &stateText() const noexcept { return m_stateText; }
    const QString &letter() const noexcept { return m_letter; }
    const QString &who() const noexcept { return m_who; }
    bool canRollBack() const noexcept { return m_canRollBack; }

    SecretValueView view() const noexcept { return m_view; }
    int viewNumber() const noexcept { return int(m_view); }
    bool isHidden() const noexcept { return m_view == SecretValueView::Hidden; }
    bool isReading() const noexcept { return m_view == SecretValueView::Reading; }
    bool isShown() const noexcept { return m_view == SecretValueView::Shown; }
    bool isUnavailable() const noexcept { return m_view == SecretValueView::Unavailable; }
    QString eyeText() const;
    QString value() const { return textOf(m_value); }
    bool hasValue() const noexcept { return m_value.has_value(); }
    const std::optional<QString> &valueText() const noexcept { return m_value; }
    QString unavailableText() const { return textOf(m_unavailableText); }
    const std::optional<QString> &unavailableTextValue() const noexcept { return m_unavailableText; }

    // One read (or roll back) of this row at a time; other rows may act meanwhile.
    Corvane::Desktop::ViewModels::AsyncRelayCommand *toggleValueCommand() const noexcept { return m_toggleValueCommand; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *rollBackCommand() const noexcept { return m_rollBackCommand; }

    // Hand this row to its window's operation of the same name; nothing when
    // the window is gone.
    QCoro::Task<void> toggleValueAsync();
    QCoro::Task<void> rollBackAsync();

    // Drops the value and hides the row.
    void forget();

    // Set by the window's reveal only.
    void setView(SecretValueView value);
    void setValue(std::optional<QString> value);
    void setUnavailableText(std::optional<QString> value);

Q_SIGNALS:
    void viewChanged();
    void valueChanged();
    void unavailableTextChanged();

private:
    QString m_version;
    QString m_created;
    bool m_isCurrent;
    QString m_stateText;
    QString m_letter;
    QString m_who;
    bool m_canRollBack;
    SecretValueView m_view = SecretValueView::Hidden;
    std::optional<QString> m_value;
    std::optional<QString> m_unavailableText;
    QWeakPointer<HistoryViewModel> m_owner;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_toggleValueCommand;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_rollBackCommand;
};

} // namespace CorvaneKeyVault::ViewModels
