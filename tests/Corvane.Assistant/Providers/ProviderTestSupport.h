#pragma once

// What the two providers' tests share: the loopback vendors with a provider
// client of the test's own, a text callback that records what it is handed,
// and one conversation with every kind of message.

#include <Corvane.Assistant/AssistantException.h>
#include <Corvane.Assistant/IAssistantProvider.h>
#include <Corvane.Assistant/Providers/ProviderHttp.h>
#include <Corvane.Core/AzureEndpoints.h>
#include <Corvane.Core/Error.h>
#include <fakes/FakeProviders.h>
#include <support/Wait.h>

#include <QNetworkAccessManager>

#include <memory>

namespace ProviderTest {

using namespace Corvane::Assistant;
using Corvane::Fakes::FakeProviders;
using Vendor = FakeProviders::Vendor;

inline const QString Key = QStringLiteral("sk-test-Abc123_secret");

// The vendors on the test cloud, reached over plain http to loopback (allowed
// only while the test cloud is named in the environment).
class Cloud
{
public:
    Cloud()
    {
        qputenv(Corvane::Core::AzureEndpoints::testCloudVariable, "http://127.0.0.1:1");
        Corvane::Core::Http::HttpClient::configure(m_network);
        Providers::ProviderHttp::setClient(Corvane::Core::Http::HttpClient(&m_network, std::chrono::seconds(10)));
    }
    ~Cloud() { Providers::ProviderHttp::setClient(std::nullopt); }

    FakeProviders &providers() { return m_providers; }

    AssistantSettings settings(Vendor vendor, const QString &model) const
    {
        const AssistantProvider provider =
            vendor == Vendor::OpenAI ? AssistantProvider::OpenAI : AssistantProvider::Anthropic;
        return AssistantSettings{provider, m_providers.url(vendor).toString(), model};
    }

private:
    QNetworkAccessManager m_network;
    Corvane::Fakes::FakeCloud m_cloud;
    FakeProviders m_providers{m_cloud};
};

inline QCoro::Task<void> record(QStringList *into, QString piece)
{
    into->append(std::move(piece));
    co_return;
}

// Appends each piece of answer text to the list.
inline IAssistantProvider::TextCallback recorder(QStringList *into)
{
    return [into](QString piece) { return record(into, std::move(piece)); };
}

inline QCoro::Task<void> fail(int *calls, QString)
{
    ++*calls;
    throw Corvane::Core::InvalidOperationException(QStringLiteral("The view is gone."));
    co_return;
}

// Counts its calls and fails each.
inline IAssistantProvider::TextCallback failingCallback(int *calls)
{
    return [calls](QString piece) { return fail(calls, std::move(piece)); };
}

// The message of the AssistantException the work fails with; empty when it does not fail.
template<typename Work>
QString failureOf(Work work)
{
    try {
        work();
    } catch (const AssistantException &error) {
        return error.message();
    }
    return QString();
}

inline AssistantReply ask(IAssistantProvider &provider, const AssistantSettings &settings,
                          QList<AssistantMessage> messages, QList<AssistantAction> actions = {},
                          QStringList *pieces = nullptr, const QString &key = Key)
{
    return CorvaneTest::wait(provider.askAsync(settings, key, QStringLiteral("You are Corvane."), std::move(messages),
                                               std::move(actions), pieces ? recorder(pieces) : nullptr));
}

inline QList<AssistantModel> listModels(IAssistantProvider &provider, const AssistantSettings &settings,
                                        const QString &key = Key)
{
    return CorvaneTest::wait(provider.listModelsAsync(settings, key));
}

inline AssistantMessage said(AssistantRole role, const QString &text)
{
    return AssistantMessage{role, text, std::nullopt, std::nullopt, std::nullopt};
}

inline AssistantMessage call(const QString &text, const QString &id, const QString &action,
                             const std::optional<QString> &arguments)
{
    return AssistantMessage{AssistantRole::Action, text, id, action, arguments};
}

inline AssistantMessage result(const QString &text, const QString &id)
{
    return AssistantMessage{AssistantRole::Result, text, id, std::nullopt, std::nullopt};
}

// User, Assistant, two calls (the first with text, the second with blank text and
// arguments that are not JSON), their two results, and the CONTEXT message.
inline QList<AssistantMessage> wholeConversation()
{
    return {said(AssistantRole::User, QStringLiteral("Which secrets differ?")),
            said(AssistantRole::Assistant, QStringLiteral("Let me look.")),
            call(QStringLiteral("Comparing the vaults."), QStringLiteral("call_1"), QStringLiteral("compare_vaults"),
                 QStringLiteral("{\"vaults\": [\"kv-a\", \"kv-b\"]}")),
            call(QStringLiteral("  "), QStringLiteral("call_2"), QStringLiteral("list_secrets"),
                 QStringLiteral("not json")),
            result(QStringLiteral("3 differ"), QStringLiteral("call_1")),
            result(QStringLiteral("12 secrets"), QStringLiteral("call_2")),
            said(AssistantRole::User, QStringLiteral("CONTEXT\nTool: Key Vault\nTask: Grüße\nEND CONTEXT"))};
}

// Two tools: one with a schema, one whose schema is blank.
inline QList<AssistantAction> twoActions()
{
    return {AssistantAction{QStringLiteral("list_secrets"), QStringLiteral("Lists the secrets of a vault."),
                            QStringLiteral("{ \"type\": \"object\", \"properties\": {\"vault\": {\"type\": "
                                           "\"string\"}} }"),
                            false},
            AssistantAction{QStringLiteral("select_secret"), QStringLiteral("Opens a secret."), QString(), true}};
}

// Scripted events one after the other.
inline std::vector<nlohmann::ordered_json> joined(std::initializer_list<std::vector<nlohmann::ordered_json>> parts)
{
    std::vector<nlohmann::ordered_json> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A model as one line: id, name and release time in UTC ("-" when none).
inline QString describe(const AssistantModel &model)
{
    return model.id + QStringLiteral(" | ") + model.name + QStringLiteral(" | ")
           + (model.released ? model.released->toUTC().toString(Qt::ISODate) : QStringLiteral("-"));
}

inline QStringList describe(const QList<AssistantModel> &models)
{
    QStringList lines;
    for (const AssistantModel &model : models)
        lines.append(describe(model));
    return lines;
}

} // namespace ProviderTest
