#pragma once

// What the assistant's service and conversation tests share: an in-memory key
// store, settings in a folder of the test's own, and a provider that answers
// from a script and records what it was asked.

#include <Corvane.Assistant/AssistantService.h>
#include <Corvane.Assistant/AssistantSettingsStore.h>
#include <Corvane.Assistant/IAssistantProvider.h>
#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Identity/ISecretStore.h>
#include <support/Gate.h>

#include <QHash>
#include <QTemporaryDir>

#include <deque>
#include <exception>
#include <memory>

namespace CorvaneTest {

using namespace Corvane::Assistant;

// Keeps secrets in memory, as the secret service would.
class MemorySecretStore final : public Corvane::Core::Identity::ISecretStore
{
public:
    std::optional<QString> get(const QString &name) override
    {
        return m_values.contains(name) ? std::optional<QString>(m_values.value(name)) : std::nullopt;
    }
    void set(const QString &name, const QString &value) override { m_values.insert(name, value); }
    bool remove(const QString &name) override { return m_values.remove(name) > 0; }

private:
    QHash<QString, QString> m_values;
};

// Answers each request with the next scripted step: a reply (its text handed
// over in the given pieces first), a failure, or a wait that only a stop ends.
// Without a script it answers "OK".
class ScriptedProvider final : public IAssistantProvider
{
public:
    struct Asked
    {
        AssistantSettings settings;
        QString key;
        QString system;
        QList<AssistantMessage> messages;
        QList<AssistantAction> actions;
    };

    QList<Asked> asked;
    int modelListings = 0;
    // What a model listing answers, once the gate (when set) lets it on.
    QList<AssistantModel> models;
    CorvaneTest::Gate *listingGate = nullptr;

    void reply(AssistantReply reply, QStringList pieces = {})
    {
        m_steps.push_back(Step{std::move(reply), {}, false, std::move(pieces)});
    }
    void fail(std::exception_ptr failure) { m_steps.push_back(Step{std::nullopt, std::move(failure), false, {}}); }
    void waitForStop() { m_steps.push_back(Step{std::nullopt, {}, true, {}}); }

    QCoro::Task<AssistantReply> askAsync(AssistantSettings settings, QString key, QString system,
                                         QList<AssistantMessage> messages, QList<AssistantAction> actions,
                                         TextCallback onText, std::stop_token cancel = {}) override;

    QCoro::Task<QList<AssistantModel>> listModelsAsync(AssistantSettings, QString, std::stop_token cancel) override;

private:
    struct Step
    {
        std::optional<AssistantReply> reply;
        std::exception_ptr failure;
        bool waitsForStop = false;
        QStringList pieces;
    };
    std::deque<Step> m_steps;
};

// Who speaks in each message, in order.
inline QList<AssistantRole> roles(const QList<AssistantMessage> &messages)
{
    QList<AssistantRole> out;
    for (const AssistantMessage &message : messages)
        out.append(message.role);
    return out;
}

// A plain answer, and an answer that asks for the calls.
inline AssistantReply answered(const QString &text, const QString &stopReason = QStringLiteral("end_turn"),
                               bool refused = false)
{
    return AssistantReply{text, QStringLiteral("scripted-model"), 1, 1, stopReason, refused, std::nullopt};
}

inline AssistantReply calling(const QString &text, QList<AssistantCall> calls)
{
    return AssistantReply{text, QStringLiteral("scripted-model"), 1, 1, QStringLiteral("tool_use"), false,
                          std::move(calls)};
}

// A service over settings in a folder of its own and keys in memory.
class AssistantBench
{
public:
    AssistantBench();

    // Saves settings for the vendor (and its key, when given).
    void setUp(const AssistantSettings &settings, const std::optional<QString> &key = QStringLiteral("sk-test-key"));

    // Saved settings and key, with every question going to a scripted provider.
    std::shared_ptr<ScriptedProvider> scripted();

    // Every question and listing goes to one scripted provider; nothing is saved.
    std::shared_ptr<ScriptedProvider> provider();

    MemorySecretStore keys;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedProvider> m_provider;

public:
    std::shared_ptr<AssistantService> service;
};

} // namespace CorvaneTest
