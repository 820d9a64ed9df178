/*
 * Backs one conversation bubble. Its text is split into block view models that are kept and
 * updated as the text grows, and its copy state follows the text or the action's result. For an
 * action it holds the user's Run or Skip: decide() stores the first decision and wakes
 * decisionAsync(), which waits on the waitEnded signal. A stop token raises the same signal, and
 * the waiter tells the two apart by whether a decision was stored.
 */
#include "AssistantMessageViewModel.h"

#include "AssistantBlockViewModel.h"
#include "AssistantBlocks.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Error.h>

#include <QCoroSignal>

namespace Corvane::Desktop::ViewModels {

using Assistant::AssistantCall;

AssistantMessageViewModel::AssistantMessageViewModel(bool isUser, const QString &text, QObject *parent)
    : ViewModelBase(parent)
    , m_isUser(isUser)
    , m_blocks(new ObjectListModel(this))
    , m_runCommand(new RelayCommand([this] { run(); }, {}, QStringLiteral("Running the action"), this))
    , m_skipCommand(new RelayCommand([this] { skip(); }, {}, QStringLiteral("Skipping the action"), this))
{
    // Going through setText lets the block list be built from the starting text.
    setText(text);
}

AssistantMessageViewModel::AssistantMessageViewModel(AssistantCall call, const QString &text, QObject *parent)
    : AssistantMessageViewModel(false, QString(), parent)
{
    // The delegated constructor supplies the commands and the block list; the call is set before
    // the text so that canCopy already answers as an action when the text is announced.
    m_call = std::move(call);
    setText(text);
}

AssistantMessageViewModel::~AssistantMessageViewModel() = default;

QString AssistantMessageViewModel::who() const
{
    if (m_call)
        return QStringLiteral("Action: ") + m_call->name;
    return m_isUser ? QStringLiteral("You") : QStringLiteral("Assistant");
}

QString AssistantMessageViewModel::arguments() const
{
    return m_call ? AssistantBlocks::argumentLines(m_call->arguments) : QString();
}

void AssistantMessageViewModel::setText(QString value)
{
    assign(m_text, std::move(value), &AssistantMessageViewModel::textChanged, [this] {
        Q_EMIT canCopyChanged();
        showBlocks();
    });
}

void AssistantMessageViewModel::appendText(const QString &piece)
{
    setText(m_text + piece);
}

void AssistantMessageViewModel::setResult(std::optional<QString> value)
{
    assign(m_result, std::move(value), &AssistantMessageViewModel::resultChanged,
           [this] { Q_EMIT canCopyChanged(); });
}

void AssistantMessageViewModel::setNote(std::optional<QString> value)
{
    assign(m_note, std::move(value), &AssistantMessageViewModel::noteChanged);
}

void AssistantMessageViewModel::setIsPending(bool value)
{
    assign(m_isPending, value, &AssistantMessageViewModel::isPendingChanged);
}

bool AssistantMessageViewModel::canCopy() const
{
    // An action is copied by its result, and only when that is non-empty; a user's question never,
    // an answer only once it has text.
    if (m_call)
        return m_result && !m_result->isEmpty();
    return !m_isUser && !m_text.isEmpty();
}

void AssistantMessageViewModel::showBlocks()
{
    // The block objects stay while the answer grows: a view keeps their delegates.
    const QList<AssistantBlock> blocks = AssistantBlocks::split(m_text);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Rows are updated by position and extra ones appended: "Hi\n```" gives a prose and an
        // empty code block, and later text only refreshes the code row.
        if (i < m_blocks->count())
            m_blocks->rowAt<AssistantBlockViewModel>(int(i))->update(blocks[i]);
        else
            m_blocks->append(ObjectListModel::makeRow<AssistantBlockViewModel>(blocks[i]));
    }
    // Rows past the new count go from the end, for a text that now splits into fewer blocks.
    while (m_blocks->count() > blocks.size())
        m_blocks->removeAt(m_blocks->count() - 1);
}

QCoro::Task<AssistantDecision> AssistantMessageViewModel::decisionAsync(std::stop_token cancel)
{
    // A decision made before anyone waited is returned at once, without showing pending.
    if (!m_decision) {
        Core::Async::throwIfCanceled(cancel);
        setIsPending(true);
        // A stop wakes the waiter too; the wake-up always comes on a later turn
        // of the event loop, so whoever decided or stopped has finished first.
        std::optional<Core::Async::StopCallback> wake;
        wake.emplace(cancel, [this] { Q_EMIT waitEnded(); });
        co_await qCoro(this, &AssistantMessageViewModel::waitEnded);
        // Dropped first, so a stop after the wake-up can no longer emit waitEnded.
        wake.reset();
        setIsPending(false);
        // Woken with no decision stored means the stop token fired.
        if (!m_decision)
            throw Core::OperationCanceledException();
    }
    const AssistantDecision decision = *m_decision;
    co_return decision;
}

void AssistantMessageViewModel::decide(bool run, const QString &note)
{
    if (m_decision)
        return;
    // The note is trimmed here, so "  " arrives as "".
    m_decision = AssistantDecision{note.trimmed(), run};
    // Wakes a waiting decisionAsync; with nobody waiting, the stored decision is returned by a
    // later call.
    Q_EMIT waitEnded();
}

} // namespace Corvane::Desktop::ViewModels
