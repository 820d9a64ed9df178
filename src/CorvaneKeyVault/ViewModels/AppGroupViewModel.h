#pragma once

#include "RestartTargetViewModel.h"

#include <Corvane.Core/Apps/WebAppInfo.h>
#include <Corvane.Desktop/ViewModels/ObjectListModel.h>
#include <Corvane.Desktop/ViewModels/ViewModelBase.h>

#include <QEnableSharedFromThis>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace CorvaneKeyVault::ViewModels {

class AppsViewModel;

// One web app in the Apps tab: the site with its slots, a restart button for
// each, and the outcome of the last restart of any of them.
class AppGroupViewModel : public Corvane::Desktop::ViewModels::ViewModelBase,
                          public QEnableSharedFromThis<AppGroupViewModel>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("App entries are made by the Apps tab.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString placement READ placement CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(Corvane::Desktop::ViewModels::ObjectListModel *targets READ targets CONSTANT)
    Q_PROPERTY(bool isRestarting READ isRestarting NOTIFY isRestartingChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(bool resultIsError READ resultIsError NOTIFY resultIsErrorChanged)

public:
    // The members in display order: the site first when it is listed, then its
    // slots. There is at least one.
    AppGroupViewModel(QList<Corvane::Core::Apps::WebAppInfo> members, AppsViewModel *owner);
    ~AppGroupViewModel() override;

    const QString &name() const noexcept { return m_name; }
    const QString &kindLabel() const noexcept { return m_kindLabel; }
    const QString &state() const noexcept { return m_state; }
    const QString &regionLabel() const noexcept { return m_regionLabel; }
    const QString &placement() const noexcept { return m_placement; }
    const QString &description() const noexcept { return m_description; }
    // Rows: RestartTargetViewModel, one per member in member order.
    Corvane::Desktop::ViewModels::ObjectListModel *targets() const noexcept { return m_targets; }
    // What the tab's filter looks at: the name, placement, region and target labels.
    QString searchText() const;

    bool isRestarting() const noexcept { return m_isRestarting; }
    QString result() const { return textOf(m_result); }
    bool hasResult() const noexcept { return m_result.has_value(); }
    const std::optional<QString> &resultValue() const noexcept { return m_result; }
    bool resultIsError() const noexcept { return m_resultIsError; }

    // Set by the owner's restart only.
    void setIsRestarting(bool value);
    void setResult(std::optional<QString> value);
    void setResultIsError(bool value);

Q_SIGNALS:
    void isRestartingChanged();
    void resultChanged();
    void resultIsErrorChanged();

private:
    QString m_name;
    QString m_kindLabel;
    QString m_state;
    QString m_regionLabel;
    QString m_placement;
    QString m_description;
    Corvane::Desktop::ViewModels::ObjectListModel *m_targets;
    bool m_isRestarting = false;
    std::optional<QString> m_result;
    bool m_resultIsError = false;
};

} // namespace CorvaneKeyVault::ViewModels
