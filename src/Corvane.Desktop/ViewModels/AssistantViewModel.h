#pragma once

#include "AssistantActions.h"
#include "AssistantMessageViewModel.h"
#include "AsyncRelayCommand.h"
#include "ObjectListModel.h"
#include "RelayCommand.h"
#include "ViewModelBase.h"

#include <Corvane.Assistant/AssistantContext.h>
#include <Corvane.Assistant/AssistantMessage.h>

#include <QCoroTask>
#include <QList>
#include <QSharedPointer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Corvane::Assistant {
class AssistantService;
}

namespace Corvane::Desktop::ViewModels {

// One conversation with the assistant: the bubbles, the question box, and the
// ask, which runs the model's tool calls for at most 7 rounds per question and
// waits for the user's Run or Skip on each call that changes something. A
// stopped or failed ask takes its bubbles away and puts the question back.
// Everything runs on the UI thread.
class AssistantViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The assistant is made by the application.")
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *messages READ messages CONSTANT)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AssistantMessageViewModel *pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool isSetUp READ isSetUp NOTIFY isSetUpChanged)
    Q_PROPERTY(QString using READ usingText NOTIFY usingChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *askCommand READ askCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *askCancelCommand READ askCancelCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *sendCommand READ sendCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *clearCommand READ clearCommand CONSTANT)
    // Parameter: the bubble (AssistantMessageViewModel) to copy.
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *copyCommand READ copyCommand CONSTANT)
    // Parameter: the text to copy.
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *copyTextCommand READ copyTextCommand CONSTANT)

public:
    // Describes the host's current screen; called once per request.
    using ContextProvider = std::function<Assistant::AssistantContext()>;
    // Puts a text on the clipboard.
    using Clipboard = std::function<void(const QString &)>;
    using Bubble = QSharedPointer<AssistantMessageViewModel>;

    // The most requests one question makes; a reply to the last that still asks
    // for actions fails the question (so at most 7 rounds of actions run).
    static constexpr int maxRequests = 8;

    // The service outlives no ask: every ask holds it. clipboard and actions may be empty.
    AssistantViewModel(std::shared_ptr<Assistant::AssistantService> service, ContextProvider contextProvider,
                       Clipboard clipboard = {}, std::optional<AssistantActions> actions = std::nullopt,
                       QObject *parent = nullptr);
    ~AssistantViewModel() override;

    const std::shared_ptr<Assistant::AssistantService> &service() const noexcept { return m_service; }
    const Clipboard &clipboard() const noexcept { return m_clipboard; }
    void setClipboard(Clipboard clipboard) { m_clipboard = std::move(clipboard); }

    ObjectListModel *messages() const noexcept { return m_messages; }
    const QString &input() const noexcept { return m_input; }
    void setInput(QString value);
    bool isBusy() const noexcept { return m_isBusy; }
    AssistantMessageViewModel *pending() const noexcept { return m_pending.data(); }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    bool isSetUp() const noexcept { return m_isSetUp; }
    const QString &usingText() const noexcept { return m_using; }
    bool isEmpty() const { return m_messages->count() == 0; }

    AsyncRelayCommand *askCommand() const noexcept { return m_askCommand; }
    RelayCommand *askCancelCommand() const noexcept { return m_askCommand->cancelCommand(); }
    RelayCommand *sendCommand() const noexcept { return m_sendCommand; }
    RelayCommand *clearCommand() const noexcept { return m_clearCommand; }
    RelayCommand *copyCommand() const noexcept { return m_copyCommand; }
    RelayCommand *copyTextCommand() const noexcept { return m_copyTextCommand; }

    // Re-reads the settings and the key's presence (after the settings dialog).
    Q_INVOKABLE void refresh();
    // The ask of askCommand. Never fails: the failure shows in `error`.
    QCoro::Task<void> askAsync(std::stop_token cancel = {});
    // Runs one action bubble's call: asks the user first when it changes
    // something. Its failure becomes the result; a stop propagates.
    QCoro::Task<void> runAsync(Bubble bubble, std::stop_token cancel = {});
    // The send button and key: with an action waiting, skips it and hands the
    // typed text to the model; otherwise asks.
    Q_INVOKABLE void send();
    Q_INVOKABLE void clear();
    void copy(const AssistantMessageViewModel *bubble) const;
    void copyText(const QString &text) const;
    // The bubbles as the conversation's history, oldest first.
    QList<Assistant::AssistantMessage> history() const;
    // Takes the bubbles away and puts the question back into the question box.
    void undo(const QList<Bubble> &bubbles, const QString &question);

Q_SIGNALS:
    void inputChanged();
    void isBusyChanged();
    void pendingChanged();
    void errorChanged();
    void isSetUpChanged();
    void usingChanged();
    void isEmptyChanged();

private:
    void setIsBusy(bool value);
    void setPending(Bubble value);
    void setError(std::optional<QString> value);
    void setIsSetUp(bool value);
    void setUsing(QString value);
    bool hasQuestion() const;

    std::shared_ptr<Assistant::AssistantService> m_service;
    ContextProvider m_contextProvider;
    Clipboard m_clipboard;
    std::optional<AssistantActions> m_actions;

    ObjectListModel *m_messages;
    QString m_input;
    bool m_isBusy = false;
    Bubble m_pending;
    std::optional<QString> m_error;
    bool m_isSetUp = false;
    QString m_using;

    AsyncRelayCommand *m_askCommand = nullptr;
    RelayCommand *m_sendCommand = nullptr;
    RelayCommand *m_clearCommand = nullptr;
    RelayCommand *m_copyCommand = nullptr;
    RelayCommand *m_copyTextCommand = nullptr;
};

} // namespace Corvane::Desktop::ViewModels
