#pragma once

#include "FakeCloud.h"
#include "FakeResourceManager.h"

#include <QStringList>

#include <map>
#include <vector>

namespace Corvane::Fakes {

// Where a vault's audit logs live, on the test cloud:
// - GET <resource id>/providers/Microsoft.Insights/diagnosticSettings answers
//   {"value": [settings]} in the order they were added ([] for a resource without
//   any); every other Resource Manager request goes on to the given manager,
//   which also holds the workspaces;
// - POST /v1/workspaces/{customerId}/query with {"query": text} records the text
//   and answers the workspace's one table, whatever the query asks (the query
//   language is not interpreted). An unknown customer id is 404, a request
//   without a bearer token 401.
class FakeLogAnalytics
{
public:
    FakeLogAnalytics(FakeCloud &cloud, FakeResourceManager &manager, const QString &origin = FakeCloud::mainOrigin);

    void addDiagnosticSetting(const QString &resourceId, const QString &name, nlohmann::ordered_json properties);
    // A workspace with this customer id (a string, or null for none), whose
    // table starts with the four audit columns and no rows.
    void addWorkspace(const QString &workspaceId, nlohmann::ordered_json customerId);
    // The table that queries of the workspace answer; `columns` as Log Analytics
    // sends them ([{"name": ..., "type": ...}, ...]), `rows` an array of arrays.
    void setTable(const QString &customerId, nlohmann::ordered_json columns, nlohmann::ordered_json rows);
    // One column of type "string" per name.
    static nlohmann::ordered_json columns(const QStringList &names);

    // Every query text received, in order.
    const QStringList &queries() const { return m_queries; }

    FakeResponse handleSettings(const FakeRequest &request);
    FakeResponse handleQuery(const FakeRequest &request);

private:
    struct Table
    {
        nlohmann::ordered_json columns;
        nlohmann::ordered_json rows;
    };

    FakeResourceManager &m_manager;
    std::map<QString, std::vector<nlohmann::ordered_json>> m_settings; // by resource id in lower case
    std::map<QString, Table> m_tables;                                  // by customer id in lower case
    QStringList m_queries;
};

} // namespace Corvane::Fakes
