#pragma once

#include "ObjectListModel.h"
#include "RelayCommand.h"
#include "ViewModelBase.h"

#include <Corvane.Assistant/AssistantCall.h>

#include <QCoroTask>

#include <optional>
#include <stop_token>

namespace Corvane::Desktop::ViewModels {

// The user's answer to an action that changes something: run it or not, and
// what they typed instead (trimmed, "" when nothing).
struct AssistantDecision
{
    QString note;
    bool run = false;

    bool operator==(const AssistantDecision &) const = default;
};

// One bubble of the conversation: the user's question, the assistant's answer
// (growing while it streams), or one action the model asked for, with its
// arguments, its result, a short note and, for an action that changes
// something, the user's Run or Skip.
class AssistantMessageViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Bubbles are made by the conversation.")
    Q_PROPERTY(bool isUser READ isUser CONSTANT)
    Q_PROPERTY(bool isAnswer READ isAnswer CONSTANT)
    Q_PROPERTY(bool isAction READ isAction CONSTANT)
    Q_PROPERTY(QString who READ who CONSTANT)
    Q_PROPERTY(QString arguments READ arguments CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY noteChanged)
    Q_PROPERTY(bool isPending READ isPending NOTIFY isPendingChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY canCopyChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *blocks READ blocks CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *runCommand READ runCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *skipCommand READ skipCommand CONSTANT)

public:
    // A user bubble (isUser) or an answer bubble.
    AssistantMessageViewModel(bool isUser, const QString &text, QObject *parent = nullptr);
    // An action bubble for one tool call, with the model's text that came with it.
    AssistantMessageViewModel(Assistant::AssistantCall call, const QString &text, QObject *parent = nullptr);
    ~AssistantMessageViewModel() override;

    bool isUser() const noexcept { return m_isUser; }
    const std::optional<Assistant::AssistantCall> &call() const noexcept { return m_call; }
    bool isAnswer() const noexcept { return !m_isUser && !m_call; }
    bool isAction() const noexcept { return m_call.has_value(); }
    // "You", "Assistant", or "Action: " and the call's name.
    QString who() const;
    // The call's arguments as lines; "" without a call.
    QString arguments() const;

    const QString &text() const noexcept { return m_text; }
    void setText(QString value);
    void appendText(const QString &piece);
    QString result() const { return textOf(m_result); }
    bool hasResult() const noexcept { return m_result.has_value(); }
    const std::optional<QString> &resultValue() const noexcept { return m_result; }
    void setResult(std::optional<QString> value);
    QString note() const { return textOf(m_note); }
    bool hasNote() const noexcept { return m_note.has_value(); }
    const std::optional<QString> &noteValue() const noexcept { return m_note; }
    void setNote(std::optional<QString> value);
    bool isPending() const noexcept { return m_isPending; }
    bool canCopy() const;

    ObjectListModel *blocks() const noexcept { return m_blocks; }
    RelayCommand *runCommand() const noexcept { return m_runCommand; }
    RelayCommand *skipCommand() const noexcept { return m_skipCommand; }

    // Waits for the user's decision; resumes on a later turn of the event loop,
    // never inside the click that decided. OperationCanceledException on stop.
    // isPending is true while it waits.
    QCoro::Task<AssistantDecision> decisionAsync(std::stop_token cancel = {});
    // The first decision counts; later ones change nothing.
    void decide(bool run, const QString &note);
    Q_INVOKABLE void run() { decide(true, QString()); }
    Q_INVOKABLE void skip() { decide(false, QString()); }

Q_SIGNALS:
    void textChanged();
    void resultChanged();
    void noteChanged();
    void isPendingChanged();
    void canCopyChanged();
    // The waiter's wake-up: a decision was made, or the wait was stopped.
    void waitEnded();

private:
    void setIsPending(bool value);
    void showBlocks();

    bool m_isUser = false;
    std::optional<Assistant::AssistantCall> m_call;
    QString m_text;
    std::optional<QString> m_result;
    std::optional<QString> m_note;
    bool m_isPending = false;
    std::optional<AssistantDecision> m_decision;
    ObjectListModel *m_blocks;
    RelayCommand *m_runCommand;
    RelayCommand *m_skipCommand;
};

} // namespace Corvane::Desktop::ViewModels
