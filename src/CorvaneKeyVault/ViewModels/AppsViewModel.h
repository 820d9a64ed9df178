#pragma once

#include "AppGroupViewModel.h"
#include "RestartTargetViewModel.h"

#include <Corvane.Desktop/ViewModels/AsyncRelayCommand.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>

#include <QCoroTask>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace CorvaneKeyVault::Services {
class KeyVaultServices;
}

namespace CorvaneKeyVault::ViewModels {

// The Apps tab: every web and function app the signed-in identity can see, one
// entry per site with its slots, a filter and a count line, and a restart of
// the site or one slot after a yes, followed by a wait for the app's own health
// check whose outcome shows in the app's entry.
//
// Each load and each clear takes a new generation number; a load applies its
// list, its error and the end of its busy state only while its number is still
// the newest. Loads are never cancelled.
class AppsViewModel : public Corvane::Desktop::ViewModels::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Apps tab is made by the main view model.")
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *apps READ apps CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand READ refreshCommand CONSTANT)

public:
    using Duration = std::chrono::milliseconds;

    static constexpr Duration defaultFirstWait = std::chrono::seconds(15);
    static constexpr Duration defaultPollInterval = std::chrono::seconds(5);
    // How long a restarted app has to answer its health check; the questions
    // and texts speak of "3 minutes".
    static constexpr Duration defaultHealthTimeout = std::chrono::minutes(3);

    // None takes the default. The first wait is the pause between the restart
    // and the first health request, the interval the pause between requests.
    explicit AppsViewModel(std::shared_ptr<Services::KeyVaultServices> services,
                           std::optional<Duration> firstWait = std::nullopt,
                           std::optional<Duration> pollInterval = std::nullopt,
                           std::optional<Duration> healthTimeout = std::nullopt, QObject *parent = nullptr);
    ~AppsViewModel() override;

    const QString &filter() const noexcept { return m_filter; }
    void setFilter(QString value);
    bool isLoading() const noexcept { return m_isLoading; }
    QString error() const { return textOf(m_error); }
    bool hasError() const noexcept { return m_error.has_value(); }
    const std::optional<QString> &errorValue() const noexcept { return m_error; }
    const QString &summary() const noexcept { return m_summary; }
    // The entries on show (rows: AppGroupViewModel), in display order.
    Corvane::Desktop::ViewModels::ObjectListModel *apps() const noexcept { return m_apps; }
    // Every entry of the last applied load, whatever the filter.
    const QList<QSharedPointer<AppGroupViewModel>> &allGroups() const noexcept { return m_all; }
    // A load has applied its list since the last clear.
    bool isLoaded() const noexcept { return m_isLoaded; }
    Corvane::Desktop::ViewModels::AsyncRelayCommand *refreshCommand() const noexcept { return m_refreshCommand; }

    // Never fail: an error shows in `error` and leaves the list as it was.
    QCoro::Task<void> loadAsync(std::stop_token cancel = {});
    QCoro::Task<void> refreshAsync();
    // Forgets the list (sign-out, settings saved): a load under way drops its
    // result, the busy state ends and the error goes, so the tab loads afresh on
    // its next visit.
    void clear();
    void applyFilter();
    // Asks, restarts the target and waits for its health; the outcome shows in
    // the group. Never fails.
    QCoro::Task<void> restartAsync(QSharedPointer<AppGroupViewModel> group,
                                   QSharedPointer<RestartTargetViewModel> target);

Q_SIGNALS:
    void filterChanged();
    void isLoadingChanged();
    void errorChanged();
    void summaryChanged();

private:
    void setIsLoading(bool value);
    void setError(std::optional<QString> value);
    void setSummary(QString value);

    std::shared_ptr<Services::KeyVaultServices> m_services;
    Duration m_firstWait;
    Duration m_pollInterval;
    Duration m_healthTimeout;
    QString m_filter;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    QString m_summary;
    Corvane::Desktop::ViewModels::ObjectListModel *m_apps;
    QList<QSharedPointer<AppGroupViewModel>> m_all;
    bool m_isLoaded = false;
    quint32 m_generation = 0;
    Corvane::Desktop::ViewModels::AsyncRelayCommand *m_refreshCommand;
};

} // namespace CorvaneKeyVault::ViewModels
