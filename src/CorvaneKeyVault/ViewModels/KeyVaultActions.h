#pragma once

#include <Corvane.Assistant/AssistantAction.h>
#include <Corvane.Assistant/AssistantCall.h>
#include <Corvane.Core/Json.h>
#include <Corvane.Desktop/ViewModels/AssistantActions.h>
#include <Corvane.Vault/VaultEnums.h>
#include <Corvane.Vault/VaultInfo.h>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

class MainViewModel;

// The assistant's five tools over the user's vaults: list a vault's secrets,
// compare vaults, read a secret's versions, check vaults against the rules file,
// and open a secret in the editor. None changes a vault and none ever answers a
// secret value: listings carry names, dates and tags; comparisons and versions
// carry value letters, which tell only which values are equal.
//
// Every tool reads the main view model (the vault list, the open editor, the
// Compare tab's ticks) and the settings at the moment it runs, on the UI thread.
// The answers are plain text for the model; a problem the model can act on (an
// unknown vault, a missing argument) is an answer too, not a failure.
class KeyVaultActions
{
public:
    KeyVaultActions() = delete;

    using Arguments = nlohmann::json;

    // The most vaults one tool call reaches; further names are left out.
    static constexpr int maxVaults = 8;
    // The most characters of the rules file the assistant's context carries.
    static constexpr qsizetype maxRulesText = 4000;

    // The five tools, in the order offered; the same list for every create().
    static const QList<Corvane::Assistant::AssistantAction> &offered();

    // The tools for the assistant of this main view model. The main view model
    // owns the assistant and so outlives every call.
    static Corvane::Desktop::ViewModels::AssistantActions create(MainViewModel *main,
                                                                  std::shared_ptr<Services::KeyVaultServices> services);

    // Runs one call. Arguments that are not JSON fail the run; a cancel
    // propagates; every other failure of a tool becomes its answer.
    static QCoro::Task<QString> runAsync(QPointer<MainViewModel> main,
                                         std::shared_ptr<Services::KeyVaultServices> services,
                                         Corvane::Assistant::AssistantCall call, std::stop_token cancel = {});

    // The tools themselves; they may fail, runAsync turns that into the answer.
    static QCoro::Task<QString> listSecretsAsync(QPointer<MainViewModel> main,
                                                 std::shared_ptr<Services::KeyVaultServices> services,
                                                 Arguments arguments, std::stop_token cancel = {});
    static QCoro::Task<QString> compareAsync(QPointer<MainViewModel> main,
                                             std::shared_ptr<Services::KeyVaultServices> services,
                                             Arguments arguments, std::stop_token cancel = {});
    static QCoro::Task<QString> historyAsync(QPointer<MainViewModel> main,
                                             std::shared_ptr<Services::KeyVaultServices> services,
                                             Arguments arguments, std::stop_token cancel = {});
    static QCoro::Task<QString> checkRulesAsync(QPointer<MainViewModel> main,
                                                std::shared_ptr<Services::KeyVaultServices> services,
                                                Arguments arguments, std::stop_token cancel = {});
    static QString select(MainViewModel &main, const Arguments &arguments);

    // The rules file as the assistant's context shows it: "From <file name>:"
    // and its trimmed text, cut after maxRulesText characters; none when no
    // readable file is set.
    static std::optional<QString> rulesText(const Services::KeyVaultServices &services);

    // A string argument, trimmed; none when missing, not a string or blank.
    static std::optional<QString> text(const Arguments &arguments, const char *name);
    // The non-blank strings of an array argument, trimmed, in order.
    static QStringList strings(const Arguments &arguments, const char *name);
    // "yyyy-MM-dd" in the value's own offset; "unknown" for none.
    static QString day(const std::optional<QDateTime> &value);
    // A version id's first 8 characters.
    static QString shortVersion(const QString &version);
    static QString attention(Corvane::Vault::SecretAttention attention);

    // A vault by name (ignoring case), or with none the vault open in the
    // editor; else the text that says what is wrong.
    struct Resolved
    {
        std::optional<Corvane::Vault::VaultInfo> vault;
        QString problem;
    };
    static Resolved vaultFor(const MainViewModel &main, const std::optional<QString> &name);
    // Several vaults by name, or with none the fallback (when not empty) or every
    // listed vault; at most maxVaults. Any name not found fails the whole list.
    struct ResolvedList
    {
        std::optional<std::vector<Corvane::Vault::VaultInfo>> vaults;
        QString problem;
    };
    static ResolvedList vaultsFor(const MainViewModel &main, const QStringList &names,
                                  const std::vector<Corvane::Vault::VaultInfo> &fallback);
};

} // namespace CorvaneKeyVault::ViewModels
