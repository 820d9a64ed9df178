#include "AssistantSettingsViewModel.h"

#include "../Errors/ErrorText.h"

#include <Corvane.Assistant/AssistantService.h>
#include <Corvane.Assistant/AssistantSettings.h>

#include <QPointer>

#include <array>

using namespace Qt::StringLiterals;

namespace Corvane::Desktop::ViewModels {

using Assistant::AssistantModel;
using Assistant::AssistantProvider;
using Assistant::AssistantReply;
using Assistant::AssistantService;
using Assistant::AssistantSettings;

namespace {

constexpr std::array ProviderOrder{AssistantProvider::Anthropic, AssistantProvider::OpenAI};

bool inRange(int index)
{
    return index >= 0 && index < int(ProviderOrder.size());
}

AssistantProvider providerAt(int index)
{
    return inRange(index) ? ProviderOrder[index] : AssistantProvider::Anthropic;
}

// The model a provider starts with: OpenAI has no single obvious one.
QString defaultModel(AssistantProvider provider)
{
    return provider == AssistantProvider::OpenAI ? QString() : AssistantSettings::defaultAnthropicModel;
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

AssistantSettingsViewModel::AssistantSettingsViewModel(std::shared_ptr<AssistantService> service, QObject *parent)
    : ViewModelBase(parent)
    , m_service(std::move(service))
{
    std::optional<AssistantSettings> loaded;
    try {
        loaded = m_service->store().load();
        m_endpoints = m_service->store().endpoints();
    } catch (...) {
        // Unreadable (not merely invalid): start from the defaults and say why,
        // rather than refuse to open the dialog that can put it right.
        m_error = Errors::ErrorText::assistantText(std::current_exception());
    }
    m_model = loaded ? loaded->model : AssistantSettings::defaultAnthropicModel;
    // The box starts with the first provider's endpoint; choosing the saved
    // provider below puts its own in.
    m_endpoint = m_endpoints.value(providerAt(m_providerIndex));
    if (loaded)
        setProviderIndex(loaded->provider == AssistantProvider::OpenAI ? 1 : 0);
    refreshKey();
}

AssistantSettingsViewModel::~AssistantSettingsViewModel() = default;

QStringList AssistantSettingsViewModel::providerNames()
{
    QStringList names;
    for (const AssistantProvider provider : ProviderOrder)
        names.append(AssistantSettings::nameOf(provider));
    return names;
}

AssistantProvider AssistantSettingsViewModel::provider() const
{
    return providerAt(m_providerIndex);
}

QString AssistantSettingsViewModel::providerName() const
{
    return AssistantSettings::nameOf(provider());
}

void AssistantSettingsViewModel::setProviderIndex(int value)
{
    const int old = m_providerIndex;
    assign(m_providerIndex, value, &AssistantSettingsViewModel::providerIndexChanged,
           [this, old, value] { onProviderIndexChanged(old, value); });
}

void AssistantSettingsViewModel::onProviderIndexChanged(int oldIndex, int newIndex)
{
    const QString oldDefault = inRange(oldIndex) ? defaultModel(ProviderOrder[oldIndex]) : QString();
    // A model the user chose or typed stays; only the old provider's default follows the switch.
    if (m_model.trimmed() == oldDefault)
        setModel(defaultModel(providerAt(newIndex)));
    // The endpoint is each provider's own, so that a key never follows the box
    // to the other provider's gateway.
    m_endpoints.insert(providerAt(oldIndex), m_endpoint);
    setEndpoint(m_endpoints.value(providerAt(newIndex)));
    setModels({});
    setModelsNote(QString());
    refreshKey();
}

QString AssistantSettingsViewModel::file() const
{
    return m_service->store().path();
}

void AssistantSettingsViewModel::refreshKey()
{
    const QString name = providerName();
    const bool has = m_service->secrets().has(provider());
    setHasKey(has);
    setKeyNote(has ? QString(u"A "_s + name + u" key is saved in the system's secure store. Leave this empty to keep it."_s)
                   : QString(u"Your "_s + name + u" key. It goes only to the system's secure store, and only ever to "_s
                             + name + u"."_s));
}

AsyncRelayCommand *AssistantSettingsViewModel::listModelsCommand()
{
    if (!m_listModelsCommand)
        m_listModelsCommand =
            new AsyncRelayCommand([this] { return listModelsAsync(); }, {}, u"Listing the models"_s, this);
    return m_listModelsCommand;
}

AsyncRelayCommand *AssistantSettingsViewModel::testCommand()
{
    if (!m_testCommand)
        m_testCommand = new AsyncRelayCommand([this] { return testAsync(); }, {}, u"Testing the assistant"_s, this);
    return m_testCommand;
}

RelayCommand *AssistantSettingsViewModel::saveCommand()
{
    if (!m_saveCommand)
        m_saveCommand = new RelayCommand([this] { save(); }, {}, u"Saving the assistant settings"_s, this);
    return m_saveCommand;
}

RelayCommand *AssistantSettingsViewModel::forgetKeyCommand()
{
    if (!m_forgetKeyCommand)
        m_forgetKeyCommand = new RelayCommand([this] { forgetKey(); }, {}, u"Forgetting the key"_s, this);
    return m_forgetKeyCommand;
}

QCoro::Task<void> AssistantSettingsViewModel::listModelsAsync()
{
    // The dialog may close while the provider answers: the service is held, and
    // this object is checked after the wait.
    QPointer<AssistantSettingsViewModel> self(this);
    std::shared_ptr<AssistantService> service = m_service;
    setError(std::nullopt);
    setIsBusy(true);
    const AssistantProvider listed = provider();
    const QString name = providerName();
    QList<AssistantModel> models;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<AssistantModel>> listing =
            service->modelsAsync(listed, trimmedOrNone(m_endpoint), trimmedOrNone(m_key));
        models = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(Errors::ErrorText::assistantText(failure));
    } else {
        QStringList ids;
        for (const AssistantModel &model : std::as_const(models))
            ids.append(model.id);
        setModels(ids);
        if (m_model.trimmed().isEmpty() && !ids.isEmpty())
            setModel(ids.first());
        setModelsNote(ids.isEmpty() ? QString(name + u" listed no models for this key."_s)
                                    : QString(QString::number(ids.size()) + u" models, newest first."_s));
    }
    setIsBusy(false);
}

bool AssistantSettingsViewModel::saveCore()
{
    setError(std::nullopt);
    try {
        const AssistantSettings settings =
            AssistantSettings{provider(), trimmedOrNone(m_endpoint), m_model}.checked();
        const std::optional<QString> typed = trimmedOrNone(m_key);
        if (!typed && !m_hasKey) {
            setError(u"Give your "_s + providerName() + u" key."_s);
            return false;
        }
        m_service->store().save(settings);
        if (typed) {
            m_service->secrets().set(provider(), typed);
            setKey(QString());
            refreshKey();
        }
        return true;
    } catch (...) {
        setError(Errors::ErrorText::assistantText(std::current_exception()));
        return false;
    }
}

void AssistantSettingsViewModel::save()
{
    if (saveCore())
        Q_EMIT saved();
}

QCoro::Task<void> AssistantSettingsViewModel::testAsync()
{
    QPointer<AssistantSettingsViewModel> self(this);
    std::shared_ptr<AssistantService> service = m_service;
    setTestResult(std::nullopt);
    if (!saveCore())
        co_return;
    setIsBusy(true);
    std::optional<AssistantReply> reply;
    std::exception_ptr failure;
    try {
        QCoro::Task<AssistantReply> asking = service->testAsync();
        reply = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        setError(Errors::ErrorText::assistantText(failure));
    else
        setTestResult(reply->model + u" answered. The settings and the key work."_s);
    setIsBusy(false);
}

void AssistantSettingsViewModel::forgetKey()
{
    m_service->secrets().remove(provider());
    setKey(QString());
    refreshKey();
}

} // namespace Corvane::Desktop::ViewModels
