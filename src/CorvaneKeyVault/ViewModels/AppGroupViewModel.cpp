/*
 * Builds one Apps-tab entry from the apps sharing a site. The name, kind, region and placement
 * come from the first member, and the state comes from the site itself when it is listed. Each
 * member becomes a RestartTargetViewModel row that points back at the owning AppsViewModel. The
 * owner later drives the restart state, result and error flag through the setters.
 */
#include "AppGroupViewModel.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>
#include <Corvane.Desktop/Regions/RegionNames.h>

#include <algorithm>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Core::OrdinalIgnoreCase;
using Corvane::Core::Apps::WebAppInfo;
using Corvane::Desktop::ViewModels::ObjectListModel;

AppGroupViewModel::AppGroupViewModel(QList<WebAppInfo> members, AppsViewModel *owner)
    : m_targets(new ObjectListModel(this))
{
    Q_ASSERT(!members.isEmpty());
    const WebAppInfo &first = members.first();
    m_name = first.name;
    // The upper-cased kind is searched for "FUNCTIONAPP", so "functionapp,linux" reads "function
    // app". Any other kind reads "web app".
    m_kindLabel = OrdinalIgnoreCase::upper(first.kind).contains(QStringLiteral("FUNCTIONAPP"))
                      ? QStringLiteral("function app")
                      : QStringLiteral("web app");
    // The site is the member without a slot name. When only slots are listed, the first member's
    // state stands in.
    const auto site = std::find_if(members.cbegin(), members.cend(), [](const auto &app) { return !app.slotName; });
    m_state = site != members.cend() ? site->state : first.state;
    m_regionLabel = Corvane::Desktop::Regions::RegionNames::label(first.location);
    m_placement = first.subscriptionName + QStringLiteral(" / ") + first.resourceGroup;

    QStringList slotNames;
    for (const auto &app : std::as_const(members))
        if (app.slotName)
            slotNames.append(*app.slotName);
    QStringList parts;
    // Empty parts are dropped so that no separator doubles up: a site with state "Running", no
    // region label and no slots reads "web app · Running".
    for (const QString &part : {m_kindLabel, m_state, m_regionLabel,
                                slotNames.isEmpty() ? QString() : QStringLiteral("slots: ") + slotNames.join(QStringLiteral(", "))})
        if (!part.isEmpty())
            parts.append(part);
    m_description = parts.join(QStringLiteral(" \u00B7 "));

    QList<QSharedPointer<RestartTargetViewModel>> targets;
    // The members are moved into rows only after every field above has been read from them.
    for (auto &app : members)
        targets.append(ObjectListModel::makeRow<RestartTargetViewModel>(this, owner, std::move(app)));
    m_targets->reset(targets);
}

AppGroupViewModel::~AppGroupViewModel() = default;

QString AppGroupViewModel::searchText() const
{
    QStringList labels;
    // Rebuilt on each call from the rows' labels, so it follows whatever the rows currently
    // report.
    for (const auto &target : m_targets->rowsAs<RestartTargetViewModel>())
        labels.append(target->label());
    return m_name + QLatin1Char(' ') + m_placement + QLatin1Char(' ') + m_regionLabel + QLatin1Char(' ')
           + labels.join(QLatin1Char(' '));
}

void AppGroupViewModel::setIsRestarting(bool value)
{
    assign(m_isRestarting, value, &AppGroupViewModel::isRestartingChanged);
}

void AppGroupViewModel::setResult(std::optional<QString> value)
{
    assign(m_result, std::move(value), &AppGroupViewModel::resultChanged);
}

void AppGroupViewModel::setResultIsError(bool value)
{
    assign(m_resultIsError, value, &AppGroupViewModel::resultIsErrorChanged);
}

} // namespace CorvaneKeyVault::ViewModels
