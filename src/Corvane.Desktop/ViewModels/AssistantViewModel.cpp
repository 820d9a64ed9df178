/*
 * Holds one assistant conversation as a list of message bubbles and drives each question through
 * the assistant service. The constructor wires commands whose enablement follows the busy flag,
 * the trimmed input, the waiting action and the bubble count. askAsync adds a question bubble and
 * an answer bubble, then sends requests in a loop, streaming text into the answer; each reply that
 * asks for actions turns into action bubbles run one by one through runAsync, and their calls and
 * results are added to the history for the next request. history() rebuilds the messages from the
 * bubbles, and undo() removes an ask's bubbles when the ask fails or is stopped.
 */
#include "AssistantViewModel.h"

#include "../Errors/ErrorText.h"

#include <Corvane.Assistant/AssistantException.h>
#include <Corvane.Assistant/AssistantRequest.h>
#include <Corvane.Assistant/AssistantService.h>
#include <Corvane.Assistant/AssistantSettings.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Error.h>

#include <QPointer>

namespace Corvane::Desktop::ViewModels {

using Assistant::AssistantAction;
using Assistant::AssistantCall;
using Assistant::AssistantException;
using Assistant::AssistantMessage;
using Assistant::AssistantReply;
using Assistant::AssistantRequest;
using Assistant::AssistantRole;
using Assistant::AssistantService;
using Assistant::AssistantSettings;
using Core::OperationCanceledException;

namespace {

// Shown as the error when the ask was cancelled rather than failing.
const QString Stopped = QStringLiteral("Stopped.");

// The text callback has to return a task; this one has already finished.
QCoro::Task<void> done()
{
    co_return;
}

// The service's text callback: each piece goes onto the answer bubble at once.
AssistantService::TextCallback appendTo(const AssistantViewModel::Bubble &answer)
{
    // Holds only a QPointer, so a piece that arrives after the bubble is gone is dropped and the
    // callback does not keep the bubble alive.
    return [bubble = QPointer<AssistantMessageViewModel>(answer.data())](QString piece) {
        if (bubble)
            bubble->appendText(piece);
        return done();
    };
}

AssistantMessage spoken(AssistantRole role, const QString &text)
{
    // Plain words with no call id, name or arguments.
    return AssistantMessage{role, text, std::nullopt, std::nullopt, std::nullopt};
}

// The bubble must hold a call. One action bubble becomes two entries sharing the call id: the
// action with the model's words, then its result, or an empty string if it has none.
void appendCall(QList<AssistantMessage> &history, const AssistantMessageViewModel &bubble)
{
    const AssistantCall &call = *bubble.call();
    history.append(AssistantMessage{AssistantRole::Action, bubble.text(), call.id, call.name, call.arguments});
    history.append(AssistantMessage{AssistantRole::Result, bubble.resultValue().value_or(QString()), call.id,
                                    std::nullopt, std::nullopt});
}

QString failureText(const std::exception_ptr &failure)
{
    return Errors::ErrorText::assistantText(failure);
}

} // namespace

AssistantViewModel::AssistantViewModel(std::shared_ptr<AssistantService> service, ContextProvider contextProvider,
                                       Clipboard clipboard, std::optional<AssistantActions> actions, QObject *parent)
    : ViewModelBase(parent)
    , m_service(std::move(service))
    , m_contextProvider(std::move(contextProvider))
    , m_clipboard(std::move(clipboard))
    , m_actions(std::move(actions))
    , m_messages(new ObjectListModel(this))
{
    // Ask only when idle and the trimmed input is not empty.
    m_askCommand = new AsyncRelayCommand([this](std::stop_token cancel) { return askAsync(std::move(cancel)); },
                                         [this] { return !m_isBusy && hasQuestion(); },
                                         QStringLiteral("Asking the assistant"), this);
    // While busy, send is still enabled when an action waits for a decision, because send then
    // skips that action.
    m_sendCommand = new RelayCommand([this] { send(); }, [this] { return (m_pending || !m_isBusy) && hasQuestion(); },
                                     QStringLiteral("Sending to the assistant"), this);
    m_clearCommand = new RelayCommand([this] { clear(); }, [this] { return !m_isBusy && !isEmpty(); },
                                      QStringLiteral("Clearing the conversation"), this);
    m_copyCommand = new RelayCommand(
        [this](const QVariant &bubble) { copy(qobject_cast<AssistantMessageViewModel *>(bubble.value<QObject *>())); },
        {}, QStringLiteral("Copying the message"), this);
    m_copyTextCommand = new RelayCommand([this](const QVariant &text) { copyText(text.toString()); }, {},
                                         QStringLiteral("Copying the text"), this);
    // Adding or removing bubbles does not pass through setIsBusy, so clear's enablement is checked
    // again here.
    connect(m_messages, &ObjectListModel::countChanged, this, [this] { m_clearCommand->notifyCanExecuteChanged(); });
    // Sets isSetUp and the using text before the view first reads them.
    refresh();
}

AssistantViewModel::~AssistantViewModel() = default;

void AssistantViewModel::setInput(QString value)
{
    // Both ask and send depend on hasQuestion, so both are checked again.
    assign(m_input, std::move(value), &AssistantViewModel::inputChanged, [this] {
        m_askCommand->notifyCanExecuteChanged();
        m_sendCommand->notifyCanExecuteChanged();
    });
}

void AssistantViewModel::setIsBusy(bool value)
{
    assign(m_isBusy, value, &AssistantViewModel::isBusyChanged, [this] {
        m_askCommand->notifyCanExecuteChanged();
        m_sendCommand->notifyCanExecuteChanged();
        m_clearCommand->notifyCanExecuteChanged();
    });
}

// Compares pointers; only send depends on the waiting bubble.
void AssistantViewModel::setPending(Bubble value)
{
    if (m_pending == value)
        return;
    m_pending = std::move(value);
    m_sendCommand->notifyCanExecuteChanged();
    Q_EMIT pendingChanged();
}

void AssistantViewModel::setError(std::optional<QString> value)
{
    assign(m_error, std::move(value), &AssistantViewModel::errorChanged);
}

void AssistantViewModel::setIsSetUp(bool value)
{
    assign(m_isSetUp, value, &AssistantViewModel::isSetUpChanged);
}

void AssistantViewModel::setUsing(QString value)
{
    assign(m_using, std::move(value), &AssistantViewModel::usingChanged);
}

bool AssistantViewModel::hasQuestion() const
{
    // For example, "   " trims to empty and is not a question.
    return !m_input.trimmed().isEmpty();
}

void AssistantViewModel::refresh()
{
    std::optional<AssistantSettings> settings;
    try {
        settings = m_service->store().load();
    } catch (...) {
        // A settings file that cannot be read leaves the assistant not set up,
        // and says why, rather than failing whoever refreshes.
        setError(Errors::ErrorText::shortText(std::current_exception()));
    }
    // Set up needs readable settings and a stored key for their provider; a failed load gives
    // false and an empty using text.
    setIsSetUp(settings && m_service->secrets().has(settings->provider));
    setUsing(settings ? settings->providerName() + QStringLiteral(", ") + settings->model : QString());
}

QCoro::Task<void> AssistantViewModel::askAsync(std::stop_token cancel)
{
    // The view model may go while the ask waits: it is looked at again after
    // every wait, and what the ask needs meanwhile is held by the ask itself.
    QPointer<AssistantViewModel> self(this);
    // Copying the shared pointer keeps the service alive across the waits below.
    const std::shared_ptr<AssistantService> service = m_service;

    const QString question = m_input.trimmed();
    // Taken before the new bubbles are added, so the question itself is not in the history; it
    // goes as the task instead.
    QList<AssistantMessage> history = this->history();
    const Bubble user = ObjectListModel::makeRow<AssistantMessageViewModel>(true, question);
    const Bubble answer = ObjectListModel::makeRow<AssistantMessageViewModel>(false, QString());
    m_messages->append(user);
    m_messages->append(answer);
    Q_EMIT isEmptyChanged();
    setInput(QString());
    setError(std::nullopt);
    setIsBusy(true);
    // Every bubble this ask adds, so undo can take them all away.
    QList<Bubble> added{user, answer};

    std::exception_ptr failure;
    try {
        QString task = question;
        for (int rounds = 0;; ++rounds) {
            AssistantRequest request;
            // Read for every request, so each round sees the screen as it is now.
            request.context = m_contextProvider ? m_contextProvider() : Assistant::AssistantContext();
            request.history = history;
            request.task = task;
            if (m_actions)
                request.actions = m_actions->offered;
            QCoro::Task<AssistantReply> asking = service->askAsync(std::move(request), appendTo(answer), cancel);
            const AssistantReply reply = co_await std::move(asking);
            if (!self)
                co_return;
            // Turns a stop into an exception so the catch below undoes the ask.
            Core::Async::throwIfCanceled(cancel);

            if (!reply.needsActions()) {
                // Replaces the streamed pieces with the reply's full text.
                answer->setText(reply.text);
                if (reply.refused)
                    answer->setNote(reply.model + QStringLiteral(" would not answer this."));
                else if (reply.wasCut())
                    answer->setNote(QStringLiteral("Cut short at the model's limit. Ask for the rest."));
                else
                    answer->setNote(std::nullopt);
                break;
            }
            // With maxRequests 8, rounds 0 to 6 may run actions; at round 7, 7 + 1 >= 8 throws
            // instead.
            if (rounds + 1 >= maxRequests)
                throw AssistantException(QStringLiteral("The assistant asked for ") + QString::number(maxRequests)
                                         + QStringLiteral(" rounds of actions without answering. Ask again, more "
                                                          "narrowly."));

            // The question travels as the task of the first request only; from
            // then on it is history.
            if (rounds == 0)
                history.append(spoken(AssistantRole::User, question));
            // Taken out so the action bubbles come before the answer; it returns, emptied, once
            // the calls have run.
            m_messages->remove(answer.data());
            // From the second round on, the model's words beside its calls are
            // neither shown nor sent back.
            const QList<AssistantCall> calls = *reply.calls;
            for (qsizetype i = 0; i < calls.size(); ++i) {
                // Only the first call of the first round carries the model's words.
                const QString text = rounds == 0 && i == 0 ? reply.text : QString();
                const Bubble action = ObjectListModel::makeRow<AssistantMessageViewModel>(calls[i], text);
                m_messages->append(action);
                added.append(action);
                // Calls run one after another, each possibly waiting for the user's decision.
                QCoro::Task<void> running = runAsync(action, cancel);
                co_await std::move(running);
                if (!self)
                    co_return;
                Core::Async::throwIfCanceled(cancel);
                appendCall(history, *action);
            }
            answer->setText(QString());
            m_messages->append(answer);
            // Later requests carry no task; everything is already in the history.
            task = QString();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the view model gone there is nothing left to update.
    if (!self)
        co_return;
    if (failure) {
        // Removes every bubble added, including action bubbles, and puts the question back.
        undo(added, question);
        setError(Core::isCanceled(failure) ? Stopped : failureText(failure));
    }
    // Reached after both success and failure, so the commands are enabled again.
    setIsBusy(false);
}

QCoro::Task<void> AssistantViewModel::runAsync(Bubble bubble, std::stop_token cancel)
{
    QPointer<AssistantViewModel> self(this);
    const AssistantCall call = *bubble->call();
    std::optional<AssistantAction> action;
    if (m_actions) {
        // The first offered action with the call's name is used.
        for (const AssistantAction &offered : std::as_const(m_actions->offered)) {
            if (offered.name == call.name) {
                action = offered;
                break;
            }
        }
    }
    // An unknown name is reported to the model as the result, and the ask goes on.
    if (!action) {
        bubble->setResult(QStringLiteral("There is no action called ") + call.name + u'.');
        co_return;
    }

    if (action->changes) {
        // Marks the bubble as waiting, so send can skip it while the ask is busy.
        setPending(bubble);
        std::optional<AssistantDecision> decision;
        std::exception_ptr stopped;
        try {
            QCoro::Task<AssistantDecision> deciding = bubble->decisionAsync(cancel);
            decision = co_await std::move(deciding);
        } catch (...) {
            stopped = std::current_exception();
        }
        // The view model going away counts as a stop.
        if (!self)
            throw OperationCanceledException();
        // Cleared before any rethrow, so a stop does not leave a waiting bubble behind.
        setPending(nullptr);
        if (stopped)
            std::rethrow_exception(stopped);
        // decision is set here: stopped was empty, so the await returned a value.
        if (!decision->run) {
            const QString &note = decision->note;
            // The result goes to the model; the note below is what the user sees.
            bubble->setResult(note.isEmpty()
                                  ? QStringLiteral("The user said no, so this did not run.")
                                  : QStringLiteral("The user did not run this and said: ") + note);
            bubble->setNote(note.isEmpty() ? QStringLiteral("Skipped.") : QStringLiteral("Skipped. You said: ") + note);
            co_return;
        }
    }

    // The host's function is held by this run: the view model may go meanwhile.
    const AssistantActions::Run run = m_actions->run;
    std::exception_ptr failure;
    try {
        // An empty run function is an ordinary failure, so it becomes the result like any other.
        if (!run)
            throw Core::InvalidOperationException(QStringLiteral("The tool cannot be run here."));
        QCoro::Task<QString> running = run(call, cancel);
        QString result = co_await std::move(running);
        bubble->setResult(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A stop is rethrown so the ask undoes itself; other failures are handed to the model.
    if (Core::isCanceled(failure))
        std::rethrow_exception(failure);
    // The model is told what went wrong and carries on.
    bubble->setResult(QStringLiteral("The action failed: ") + failureText(failure));
    bubble->setNote(QStringLiteral("Failed."));
}

void AssistantViewModel::send()
{
    if (m_pending) {
        const QString note = m_input.trimmed();
        setInput(QString());
        // Decide on a copy: the decision may clear m_pending.
        const Bubble pending = m_pending;
        // runAsync receives this as a skip, with the typed text as the user's reason.
        pending->decide(false, note);
        return;
    }
    // Otherwise send only asks when the ask command allows it.
    if (m_askCommand->canExecute())
        m_askCommand->execute();
}

void AssistantViewModel::clear()
{
    m_messages->clear();
    setError(std::nullopt);
    // The count has changed to zero.
    Q_EMIT isEmptyChanged();
}

void AssistantViewModel::copy(const AssistantMessageViewModel *bubble) const
{
    if (!bubble || !m_clipboard)
        return;
    // An action bubble copies its result, any other bubble its text; an empty text copies nothing.
    const QString text = bubble->isAction() ? bubble->result() : bubble->text();
    if (!text.isEmpty())
        m_clipboard(text);
}

void AssistantViewModel::copyText(const QString &text) const
{
    if (!text.isEmpty() && m_clipboard)
        m_clipboard(text);
}

QList<AssistantMessage> AssistantViewModel::history() const
{
    QList<AssistantMessage> history;
    for (const QSharedPointer<AssistantMessageViewModel> &bubble : m_messages->rowsAs<AssistantMessageViewModel>()) {
        // Action bubbles become call and result pairs; empty-text bubbles, such as the answer
        // still being streamed, are left out.
        if (bubble->isAction())
            appendCall(history, *bubble);
        else if (!bubble->text().isEmpty())
            history.append(spoken(bubble->isUser() ? AssistantRole::User : AssistantRole::Assistant, bubble->text()));
    }
    return history;
}

void AssistantViewModel::undo(const QList<Bubble> &bubbles, const QString &question)
{
    // Also removes bubbles that runAsync added through askAsync's list; removing a bubble that is
    // absent is passed to the list model as it stands.
    for (const Bubble &bubble : bubbles)
        m_messages->remove(bubble.data());
    setPending(nullptr);
    Q_EMIT isEmptyChanged();
    // Sets the input through setInput, so ask and send are checked again.
    setInput(question);
}

} // namespace Corvane::Desktop::ViewModels
