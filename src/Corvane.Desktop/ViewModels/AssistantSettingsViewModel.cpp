/*
 * Backs the assistant settings dialog. It loads the saved provider, model and endpoints, and lets
 * the user switch provider while keeping each provider's typed key and endpoint apart. Through the
 * assistant service it lists models, saves and tests. saveCoreAsync is the one path that writes:
 * it checks the settings, asks before sending a key to the other provider's endpoint, then saves
 * settings and key, and testAsync runs it before asking the service. The asynchronous steps hold
 * the services in shared pointers and check a QPointer to this object after each wait, returning
 * without touching it when the dialog is gone.
 */
#include "AssistantSettingsViewModel.h"

#include "../Dialogs/IDialogService.h"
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

// The provider box's order: index 0 is Anthropic and 1 is OpenAI, as the constructor's
// setProviderIndex call also assumes.
constexpr std::array ProviderOrder{AssistantProvider::Anthropic, AssistantProvider::OpenAI};

bool inRange(int index)
{
    return index >= 0 && index < int(ProviderOrder.size());
}

AssistantProvider providerAt(int index)
{
    // An index outside the list, such as -1 for no selection, is treated as Anthropic.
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
    // "  " becomes none, so a blank box sends and saves nothing rather than an empty text.
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

AssistantSettingsViewModel::AssistantSettingsViewModel(std::shared_ptr<AssistantService> service,
                                                       std::shared_ptr<Dialogs::IDialogService> dialogs,
                                                       QObject *parent)
    : ViewModelBase(parent)
    , m_service(std::move(service))
    , m_dialogs(std::move(dialogs))
{
    std::optional<AssistantSettings> loaded;
    try {
        loaded = m_service->store().load();
        // Read in the same try, so when loading fails the endpoints stay empty too.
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
    // Switching stores the box's endpoint under the old provider and brings in the saved
    // provider's own, with the model and key handling of onProviderIndexChanged.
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
    // An out-of-range old index has no default, so only an empty model field would then be
    // replaced.
    const QString oldDefault = inRange(oldIndex) ? defaultModel(ProviderOrder[oldIndex]) : QString();
    // A model the user chose or typed stays; only the old provider's default follows the switch.
    if (m_model.trimmed() == oldDefault)
        setModel(defaultModel(providerAt(newIndex)));
    // The key and the endpoint are each provider's own, so that a key typed for
    // one provider never goes to the other, nor to its gateway.
    m_keys.insert(providerAt(oldIndex), m_key);
    // take removes the new provider's key from the map, so a typed key is held either in the box
    // or in the map.
    setKey(m_keys.take(providerAt(newIndex)));
    m_endpoints.insert(providerAt(oldIndex), m_endpoint);
    setEndpoint(m_endpoints.value(providerAt(newIndex)));
    // The listed models and their note belonged to the old provider.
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
    // hasKey comes from the secure store, not from the box: a typed but unsaved key does not
    // count.
    const bool has = m_service->secrets().has(provider());
    setHasKey(has);
    setKeyNote(has ? QString(u"A "_s + name + u" key is saved in the system's secure store. Leave this empty to keep it."_s)
                   : QString(u"Your "_s + name + u" key. It goes only to the system's secure store, and only ever to "_s
                             + name + u"."_s));
}

AsyncRelayCommand *AssistantSettingsViewModel::listModelsCommand()
{
    // Made on first read and parented to this object, which deletes it.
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

AsyncRelayCommand *AssistantSettingsViewModel::saveCommand()
{
    if (!m_saveCommand)
        m_saveCommand =
            new AsyncRelayCommand([this] { return saveAsync(); }, {}, u"Saving the assistant settings"_s, this);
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
    // Provider and name are fixed before the wait, so the request and the note name the provider
    // chosen at the click.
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
        // An empty model field takes the first listed id; a model already chosen is kept.
        if (m_model.trimmed().isEmpty() && !ids.isEmpty())
            setModel(ids.first());
        setModelsNote(ids.isEmpty() ? QString(name + u" listed no models for this key."_s)
                                    : QString(QString::number(ids.size()) + u" models, newest first."_s));
    }
    // Reached on both the failure and the success path, but not when the object is gone.
    setIsBusy(false);
}

QCoro::Task<bool> AssistantSettingsViewModel::saveCoreAsync()
{
    // The dialog may close while the question is open: the service and the
    // dialog service are held, and this object is checked after the wait.
    QPointer<AssistantSettingsViewModel> self(this);
    std::shared_ptr<AssistantService> service = m_service;
    std::shared_ptr<Dialogs::IDialogService> dialogs = m_dialogs;
    setError(std::nullopt);
    // What is saved is fixed now: the key typed while this provider was chosen.
    const AssistantProvider chosen = provider();
    const QString name = providerName();
    const std::optional<QString> typed = trimmedOrNone(m_key);
    AssistantSettings settings;
    std::optional<AssistantProvider> other;
    try {
        // checked() throws for settings that cannot be saved; its message, like any other failure
        // in this block, becomes the error text.
        settings = AssistantSettings{chosen, trimmedOrNone(m_endpoint), m_model}.checked();
        // With nothing typed, a key already in the secure store is kept; with neither, nothing is
        // saved.
        if (!typed && !m_hasKey) {
            setError(u"Give your "_s + name + u" key."_s);
            co_return false;
        }
        // A provider here means the endpoint belongs to the other provider, so the key would go
        // there; the user is asked first.
        other = service->otherProviderAt(settings);
    } catch (...) {
        setError(Errors::ErrorText::assistantText(std::current_exception()));
        co_return false;
    }
    if (other) {
        const QString otherName = AssistantSettings::nameOf(*other);
        const QString question = u"Send the "_s + name + u" key to "_s + otherName + u"'s endpoint?"_s;
        const QString detail = settings.endpointOrDefault() + u" is where the "_s + otherName
                               + u" key goes. Say yes only for a gateway that serves both providers; otherwise "
                                 "leave the endpoint empty for "_s
                               + name + u"'s own address."_s;
        bool yes = false;
        std::exception_ptr failure;
        setIsBusy(true);
        try {
            // Without a dialog service yes stays false, so nothing is saved.
            if (dialogs) {
                QCoro::Task<bool> asking = dialogs->confirmAsync(question, detail);
                yes = co_await std::move(asking);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Once the object is gone, nothing is saved either.
        if (!self)
            co_return false;
        setIsBusy(false);
        if (failure)
            setError(Errors::ErrorText::assistantText(failure));
        // A refusal or a failed question both end without saving; only the failure shows an error.
        if (!yes)
            co_return false;
    }
    try {
        // Settings are written before the key, and a failure of either ends with the error text
        // and false.
        service->store().save(settings);
        if (typed) {
            service->secrets().set(chosen, typed);
            // If the user switched provider during the question, the typed key now sits in the map
            // under the chosen provider and is dropped there instead of clearing the box.
            if (provider() == chosen)
                setKey(QString());
            else
                m_keys.remove(chosen);
            // Turns the key note into the one saying a key is saved.
            refreshKey();
        }
        co_return true;
    } catch (...) {
        setError(Errors::ErrorText::assistantText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<void> AssistantSettingsViewModel::saveAsync()
{
    QPointer<AssistantSettingsViewModel> self(this);
    QCoro::Task<bool> saving = saveCoreAsync();
    const bool done = co_await std::move(saving);
    // saved is announced only for a finished save and a living object.
    if (self && done)
        Q_EMIT self->saved();
}

QCoro::Task<void> AssistantSettingsViewModel::testAsync()
{
    QPointer<AssistantSettingsViewModel> self(this);
    std::shared_ptr<AssistantService> service = m_service;
    // Cleared first so that a stale success is not shown beside a new error.
    setTestResult(std::nullopt);
    // The service's test takes no settings, so it runs only after this save succeeds; a failed or
    // refused save leaves the error that save set.
    QCoro::Task<bool> saving = saveCoreAsync();
    if (!co_await std::move(saving) || !self)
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
    // Only the current provider's saved key is removed; the other provider's stays.
    m_service->secrets().remove(provider());
    setKey(QString());
    // Brings the note back to asking for a key.
    refreshKey();
}

} // namespace Corvane::Desktop::ViewModels
