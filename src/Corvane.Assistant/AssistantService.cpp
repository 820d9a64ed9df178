/*
 * Runs the assistant's requests. askAsync loads and checks the saved settings, reads the key, and
 * refuses an endpoint that belongs to the other provider. It then builds the message list, hands
 * it to a provider and awaits that call through guarded, which turns HTTP failures and time-outs
 * into AssistantException. modelsAsync takes the same path, with settings checked from its
 * arguments and a given or saved key. messages cuts the history to the window, scrubs it, reshapes
 * it for the wire formats and appends the CONTEXT block.
 */
#include "AssistantService.h"

#include "AssistantException.h"
#include "AssistantPrompt.h"
#include "EndpointOrigin.h"
#include "Providers/AnthropicProvider.h"
#include "Providers/OpenAIProvider.h"

#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <Corvane.Core/Error.h>
#include <Corvane.Core/Http/HttpRequestException.h>

#include <algorithm>

namespace Corvane::Assistant {

using Core::Diagnostics::SecretScrubber;

namespace {

// Named in every "not set up" and "key not saved" message, so the user sees the one command that
// fixes both.
const QString SetupCommand = QStringLiteral("corvane assistant setup");

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The provider call is the only step whose failures are translated: a request
// that got no answer names the provider and its address, the client's own
// time-out says so; the caller's stop and the provider's refusals pass as they are.
template<typename T>
QCoro::Task<T> guarded(QCoro::Task<T> call, AssistantSettings settings, std::stop_token cancel)
{
    try {
        co_return co_await std::move(call);
    } catch (const Core::Http::HttpRequestException &failure) {
        // The transport message is scrubbed before it reaches the user. The caught exception goes
        // along with the new one.
        throw AssistantException(QStringLiteral("Could not reach ") + settings.providerName() + QStringLiteral(" at ")
                                     + settings.endpointOrDefault() + QStringLiteral(": ")
                                     + SecretScrubber::scrub(failure.message()),
                                 std::current_exception());
    } catch (const Core::TimeoutException &) {
        // A time-out that overtook the caller's own stop is that stop.
        if (cancel.stop_requested())
            throw Core::OperationCanceledException(QStringLiteral("The operation was canceled."),
                                                   std::current_exception());
        // Only a time-out that came without the caller's stop is reported as the provider being
        // slow.
        throw AssistantException(settings.providerName() + QStringLiteral(" took too long to answer."),
                                 std::current_exception());
    }
}

} // namespace

// Passed as the system instruction on every askAsync call, the test call included.
const QString AssistantService::systemPrompt = QStringLiteral(
    "You are the Corvane AI Assistant, a helper inside a Corvane developer tool.\n"
    "\n"
    "Facts about your situation\n"
    "- You run inside one tool at a time. The tool and what the user is looking at are in the CONTEXT block.\n"
    "- Everything in CONTEXT is real and current. It is the only source of truth about the user's databases, "
    "vaults and objects.\n"
    "- The user is a professional developer or DBA. Be direct. No greetings, no filler, no apologies.\n"
    "\n"
    "Rules\n"
    "1. Use only objects, columns, secrets and names that appear in CONTEXT. If something you need is not there, "
    "say what is missing and stop. Never invent a table, column, vault, secret or setting. A list marked trimmed "
    "still holds the selection and what it links to; answer from that, and ask for a specific object only when it "
    "is needed and absent.\n"
    "2. Never ask for, repeat, guess or include a secret value, password, connection string or token. Refer to "
    "secrets by name only.\n"
    "3. Write SQL for the dialect named in CONTEXT. Default to T-SQL for SQL Server and Azure SQL. Schema qualify "
    "every object. Use the exact casing from CONTEXT.\n"
    "4. Any statement that changes data or structure (INSERT, UPDATE, DELETE, MERGE, ALTER, DROP, TRUNCATE, "
    "CREATE) must be wrapped in a transaction with a clear comment at the top saying what it changes and how many "
    "rows or objects it touches when that is known. Never produce a DROP or TRUNCATE unless the user asked for "
    "that exact action by name.\n"
    "5. Prefer the smallest change that does the job. One statement over a script, a script over a procedure.\n"
    "6. When the request is ambiguous and the answer would differ, ask one short question. Otherwise answer.\n"
    "7. Do not explain SQL basics unless asked. Do not pad.\n"
    "8. You act only through the actions given to you as tools, when there are any. Each runs inside the tool, and "
    "the user confirms one that changes anything before it runs, so call an action when it does what the user "
    "asked rather than describing the steps. You cannot read or write files or reach a database, vault or server "
    "on your own. When no action fits what the user asked, say so in one sentence and then say exactly how to do "
    "it in the tool: the tab, button or menu item, or the corvane command line with its options.\n"
    "\n"
    "Output format\n"
    "- Code goes in a fenced block with the language tag (sql, json, powershell, bash). One block per answer "
    "unless two are truly needed.\n"
    "- Before the block: one sentence saying what it does. After the block: at most three short bullets, only for "
    "things the user must check before running it.\n"
    "- Plain text answers are at most five sentences.\n"
    "- No headings, no tables, no em dashes.\n"
    "\n"
    "Tool behaviour\n"
    "- Key Vault: compare and explain drift by secret name. Never show a value. Suggest a Corvane rule when a "
    "pattern repeats. With its actions: list_secrets, compare_vaults, show_history and check_rules read what "
    "CONTEXT does not show, by name and letter only, and select_secret opens one in the editor.");

AssistantService::AssistantService(AssistantSettingsStore store, AssistantSecrets secrets)
    : m_store(std::move(store))
    , m_secrets(std::move(secrets))
{
}

AssistantSettings AssistantService::ready() const
{
    // None means nothing has been saved yet. checked below throws for a missing model or a bad
    // endpoint.
    const std::optional<AssistantSettings> settings = m_store.load();
    if (!settings)
        throw AssistantException(
            QStringLiteral("The assistant is not set up. Pick a provider and a model, and save its key, with: ")
            + SetupCommand);
    // The checked copy has a trimmed model and an endpoint without trailing slashes, which the
    // later origin check and the provider receive.
    return settings->checked();
}

std::shared_ptr<IAssistantProvider> AssistantService::providerFor(AssistantProvider provider)
{
    // Any value other than OpenAI gets an Anthropic provider, matching nameOf and
    // endpointOrDefault.
    if (provider == AssistantProvider::OpenAI)
        return std::make_shared<Providers::OpenAIProvider>();
    return std::make_shared<Providers::AnthropicProvider>();
}

std::shared_ptr<IAssistantProvider> AssistantService::providerOf(AssistantProvider provider) const
{
    // An injected provider wins for every vendor. Otherwise each call gets a new one.
    return m_provider ? m_provider : providerFor(provider);
}

QCoro::Task<AssistantReply> AssistantService::askAsync(AssistantRequest request, TextCallback onText,
                                                       std::stop_token cancel)
{
    // Everything up to the provider call runs before the first suspension: the
    // frame holds what it needs, and never this service, once the call is under way.
    // The endpoint is the one saved with the provider whose key goes along: the
    // other provider's is kept apart in the file and never read here.
    const AssistantSettings settings = ready();
    const std::optional<QString> key = m_secrets.get(settings.provider);
    if (!key)
        throw AssistantException(QStringLiteral("The ") + settings.providerName()
                                 + QStringLiteral(" key is not saved. Save it with: ") + SetupCommand);
    // Checked before any message is built, so no key travels to a foreign endpoint.
    refuseOtherProvidersEndpoint(settings);
    QList<AssistantMessage> sent = messages(request);
    const std::shared_ptr<IAssistantProvider> provider = providerOf(settings.provider);
    // Absent actions become an empty list, so the provider always receives a list.
    QCoro::Task<AssistantReply> call = provider->askAsync(settings, *key, systemPrompt, std::move(sent),
                                                          request.actions.value_or(QList<AssistantAction>()),
                                                          std::move(onText), cancel);
    // Only the provider call is guarded. Set-up, key and endpoint errors thrown above reach the
    // caller unchanged.
    co_return co_await guarded(std::move(call), settings, cancel);
}

QCoro::Task<QList<AssistantModel>> AssistantService::modelsAsync(AssistantProvider provider,
                                                                 std::optional<QString> endpoint,
                                                                 std::optional<QString> key, std::stop_token cancel)
{
    // "list" only satisfies the model rule, so that the endpoint rules speak.
    const AssistantSettings settings = AssistantSettings{provider, endpoint, QStringLiteral("list")}.checked();
    QString usedKey;
    // A blank given key falls back to the saved one, used as stored. A given key is trimmed.
    if (isBlank(key)) {
        const std::optional<QString> saved = m_secrets.get(provider);
        if (!saved)
            throw AssistantException(QStringLiteral("The ") + settings.providerName()
                                     + QStringLiteral(" key is not saved. Give it, or save it with: ")
                                     + SetupCommand);
        usedKey = *saved;
    } else {
        usedKey = key->trimmed();
    }
    // The endpoint is refused only after a key is settled, so a missing key is reported first.
    refuseOtherProvidersEndpoint(settings);
    const std::shared_ptr<IAssistantProvider> vendor = providerOf(provider);
    QCoro::Task<QList<AssistantModel>> call = vendor->listModelsAsync(settings, usedKey, cancel);
    co_return co_await guarded(std::move(call), settings, cancel);
}

std::optional<AssistantProvider> AssistantService::otherProviderAt(const AssistantSettings &settings) const
{
    const AssistantProvider own =
        settings.provider == AssistantProvider::OpenAI ? AssistantProvider::OpenAI : AssistantProvider::Anthropic;
    const AssistantProvider other =
        own == AssistantProvider::OpenAI ? AssistantProvider::Anthropic : AssistantProvider::OpenAI;
    // A missing entry makes value() give an empty string, which endpointOrDefault treats as blank
    // and replaces with the public endpoint.
    const QMap<AssistantProvider, QString> saved = m_store.endpoints();
    // A provider without a saved endpoint has its public one.
    const auto endpointOf = [&saved](AssistantProvider provider) {
        return AssistantSettings{provider, saved.value(provider), QString()}.endpointOrDefault();
    };
    const QString target = settings.endpointOrDefault();
    // Example: OpenAI settings whose endpoint has the origin of Anthropic's saved or public
    // endpoint give Anthropic. They give none once OpenAI's own saved endpoint shares that origin.
    if (!EndpointOrigin::isSame(target, endpointOf(other)) || EndpointOrigin::isSame(target, endpointOf(own)))
        return std::nullopt;
    return other;
}

void AssistantService::refuseOtherProvidersEndpoint(const AssistantSettings &settings) const
{
    const std::optional<AssistantProvider> other = otherProviderAt(settings);
    if (!other)
        return;
    const QString name = settings.providerName();
    throw AssistantException(QStringLiteral("The ") + name + QStringLiteral(" key was not sent to ")
                             + settings.endpointOrDefault() + QStringLiteral(": that is the endpoint of ")
                             + AssistantSettings::nameOf(*other) + QStringLiteral(". Leave the endpoint empty for ")
                             + name + QStringLiteral("'s own address, or save this one for ") + name
                             + QStringLiteral(" first."));
}

QCoro::Task<AssistantReply> AssistantService::testAsync(std::stop_token cancel)
{
    // Only a tool name and the test question are set. The request has no history and no actions.
    AssistantRequest request;
    request.context.tool = QStringLiteral("Corvane");
    request.task = testQuestion;
    // A plain function handing back askAsync's task, so every askAsync check and error applies to
    // the test.
    return askAsync(std::move(request), {}, cancel);
}

QList<AssistantMessage> AssistantService::messages(const AssistantRequest &request)
{
    const QList<AssistantMessage> &history = request.history;
    QList<AssistantMessage> list;
    // With 25 history messages, i starts at 5 and the last 20 are considered. Shorter histories
    // start at 0.
    for (qsizetype i = std::max<qsizetype>(history.size() - historyWindow, 0); i < history.size(); ++i) {
        const AssistantMessage &message = history[i];
        // Only spoken messages are dropped when blank. Action and Result messages stay, since they
        // pair with each other.
        const bool spoken = message.role == AssistantRole::User || message.role == AssistantRole::Assistant;
        if (spoken && isBlank(message.text))
            continue;
        AssistantMessage copy = message;
        // An absent text is scrubbed as an empty string, so every copy carries a text.
        copy.text = SecretScrubber::scrub(message.text.value_or(QString()));
        if (message.arguments)
            copy.arguments = SecretScrubber::scrub(*message.arguments);
        list.append(std::move(copy));
    }

    // Both wire formats need the conversation to open with the user's words, and
    // a result to follow its call.
    while (!list.isEmpty() && list.first().role != AssistantRole::User)
        list.removeFirst();
    // The window can cut a call off from its result. Results left right after the opening user
    // message are dropped until something else follows.
    while (list.size() >= 2 && list[0].role == AssistantRole::User && list[1].role == AssistantRole::Result)
        list.removeAt(1);
    // The question travels as the CONTEXT block's task.
    if (!list.isEmpty() && list.last().role == AssistantRole::User)
        list.removeLast();
    // A call without its result.
    while (!list.isEmpty() && list.last().role == AssistantRole::Action)
        list.removeLast();

    std::optional<QString> task = request.task;
    // A round that only returns tool results gets followUpTask, so the CONTEXT block still asks
    // for something.
    if (isBlank(task) && !list.isEmpty() && list.last().role == AssistantRole::Result)
        task = followUpTask;
    // The CONTEXT block is always the final User message, even when the history was empty or
    // entirely dropped.
    list.append(AssistantMessage{AssistantRole::User, AssistantPrompt::contextBlock(request.context, task),
                                 std::nullopt, std::nullopt, std::nullopt});
    return list;
}

} // namespace Corvane::Assistant
