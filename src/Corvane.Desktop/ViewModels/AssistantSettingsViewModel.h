#pragma once

#include "AsyncRelayCommand.h"
#include "RelayCommand.h"
#include "ViewModelBase.h"

#include <Corvane.Assistant/AssistantEnums.h>

#include <QCoroTask>
#include <QMap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace Corvane::Assistant {
class AssistantService;
}

namespace Corvane::Desktop::Dialogs {
class IDialogService;
}

namespace Corvane::Desktop::ViewModels {

// The assistant's set-up dialog: the provider, a key typed but not yet saved
// and an optional endpoint, both each provider's own, and the model (typed, or
// picked from the provider's own list). It lists models before anything is
// saved, saves, and saves and then asks the provider one short test question.
// Nothing is written before "Save" or "Test"; "Forget key" removes the selected
// provider's key at once. Saving an endpoint that is the other provider's asks
// first.
class AssistantSettingsViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the assistant panel.")
    Q_PROPERTY(QStringList providerNames READ providerNames CONSTANT)
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY providerIndexChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY hasKeyChanged)
    Q_PROPERTY(QString keyNote READ keyNote NOTIFY keyNoteChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QStringList models READ models NOTIFY modelsChanged)
    Q_PROPERTY(QString modelsNote READ modelsNote NOTIFY modelsNoteChanged)
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY endpointChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString testResult READ testResult NOTIFY testResultChanged)
    Q_PROPERTY(bool hasTestResult READ hasTestResult NOTIFY testResultChanged)
    Q_PROPERTY(QString file READ file CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *listModelsCommand READ listModelsCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *testCommand READ testCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *saveCommand READ saveCommand CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::RelayCommand *forgetKeyCommand READ forgetKeyCommand CONSTANT)

public:
    // Starts from the saved settings and the saved provider's key state. A
    // settings file that cannot be read starts from the defaults, with the
    // reason shown in `error`. Without a dialog service every question is
    // answered no.
    explicit AssistantSettingsViewModel(std::shared_ptr<Assistant::AssistantService> service,
                                        std::shared_ptr<Dialogs::IDialogService> dialogs = nullptr,
                                        QObject *parent = nullptr);
    ~AssistantSettingsViewModel() override;

    // "Anthropic", "OpenAI": the order of providerIndex.
    static QStringList providerNames();

    int providerIndex() const noexcept { return m_providerIndex; }
    void setProviderIndex(int value);
    // The provider at providerIndex; Anthropic for any index outside the list.
    Assistant::AssistantProvider provider() const;
    const QString &key() const noexcept { return m_key; }
    void setKey(QString value) { assign(m_key, std::move(value), &AssistantSettingsViewModel::keyChanged); }
    bool hasKey() const noexcept { return m_hasKey; }
    const QString &keyNote() const noexcept { return m_keyNote; }
    const QString &model() const noexcept { return m_model; }
    void setModel(QString value) { assign(m_model, std::move(value), &AssistantSettingsViewModel::modelChanged); }
    const QStringList &models() const noexcept { return m_models; }
    const QString &modelsNote() const noexcept { return m_modelsNote; }
    const QString &endpoint() const noexcept { return m_endpoint; }
    void setEndpoint(QString value)
    {
        assign(m_endpoint, std::move(value), &AssistantSettingsViewModel::endpointChanged);
    }
    bool isBusy() const noexcept { return m_isBusy; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    QString testResult() const { return textOf(m_testResult); }
    bool hasTestResult() const noexcept { return m_testResult.has_value(); }
    QString file() const;

    AsyncRelayCommand *listModelsCommand();
    AsyncRelayCommand *testCommand();
    AsyncRelayCommand *saveCommand();
    RelayCommand *forgetKeyCommand();

    // Fill `models` with what the provider lists for the typed key (or the
    // saved one). A failure keeps the list and its note as they were.
    QCoro::Task<void> listModelsAsync();
    // Saves, then asks the saved provider and model the test question. It does
    // not raise `saved`: the dialog stays open to show the result.
    QCoro::Task<void> testAsync();
    // Saves; `saved` once something was.
    QCoro::Task<void> saveAsync();
    // Removes the selected provider's key; the settings file is not touched.
    void forgetKey();
    void refreshKey();
    // True when the settings (and a typed key) were saved. An endpoint that is
    // the other provider's is saved only once the user said yes to it.
    QCoro::Task<bool> saveCoreAsync();

Q_SIGNALS:
    void providerIndexChanged();
    void keyChanged();
    void hasKeyChanged();
    void keyNoteChanged();
    void modelChanged();
    void modelsChanged();
    void modelsNoteChanged();
    void endpointChanged();
    void isBusyChanged();
    void errorChanged();
    void testResultChanged();
    // After a good save: the dialog closes.
    void saved();

private:
    void onProviderIndexChanged(int oldIndex, int newIndex);
    void setHasKey(bool value) { assign(m_hasKey, value, &AssistantSettingsViewModel::hasKeyChanged); }
    void setKeyNote(QString value) { assign(m_keyNote, std::move(value), &AssistantSettingsViewModel::keyNoteChanged); }
    void setModels(QStringList value) { assign(m_models, std::move(value), &AssistantSettingsViewModel::modelsChanged); }
    void setModelsNote(QString value)
    {
        assign(m_modelsNote, std::move(value), &AssistantSettingsViewModel::modelsNoteChanged);
    }
    void setIsBusy(bool value) { assign(m_isBusy, value, &AssistantSettingsViewModel::isBusyChanged); }
    void setError(std::optional<QString> value)
    {
        assign(m_error, std::move(value), &AssistantSettingsViewModel::errorChanged);
    }
    void setTestResult(std::optional<QString> value)
    {
        assign(m_testResult, std::move(value), &AssistantSettingsViewModel::testResultChanged);
    }
    QString providerName() const;

    std::shared_ptr<Assistant::AssistantService> m_service;
    std::shared_ptr<Dialogs::IDialogService> m_dialogs;
    int m_providerIndex = 0;
    QString m_key;
    // What the key box holds for each provider while another is selected: what
    // was typed for it and not saved. A key is typed for one provider only.
    QMap<Assistant::AssistantProvider, QString> m_keys;
    bool m_hasKey = false;
    QString m_keyNote;
    QString m_model;
    QStringList m_models;
    QString m_modelsNote;
    QString m_endpoint;
    // What the endpoint box holds for each provider while another is selected:
    // its saved endpoint, or what was typed for it since the dialog opened.
    QMap<Assistant::AssistantProvider, QString> m_endpoints;
    bool m_isBusy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_testResult;
    AsyncRelayCommand *m_listModelsCommand = nullptr;
    AsyncRelayCommand *m_testCommand = nullptr;
    AsyncRelayCommand *m_saveCommand = nullptr;
    RelayCommand *m_forgetKeyCommand = nullptr;
};

} // namespace Corvane::Desktop::ViewModels
