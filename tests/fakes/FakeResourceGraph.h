#pragma once

#include "FakeCloud.h"

#include <vector>

namespace Corvane::Fakes {

// Azure Resource Graph on the test cloud:
// POST /providers/Microsoft.ResourceGraph/resources?api-version=... with
// {"query", "options": {"$skipToken", "$top", "resultFormat"}}, answered a page
// at a time with "data" and, while more rows remain, "$skipToken".
//
// The query language is not interpreted beyond one thing: when the query names
// resource types in quotes ('microsoft.keyvault/vaults', "microsoft.web/sites"),
// only rows of those types ("type" member, ignoring case) are answered;
// otherwise every row is.
class FakeResourceGraph
{
public:
    static inline const QString path = QStringLiteral("/providers/Microsoft.ResourceGraph/resources");

    explicit FakeResourceGraph(FakeCloud &cloud, const QString &origin = FakeCloud::mainOrigin);

    void setRows(std::vector<nlohmann::ordered_json> rows) { m_rows = std::move(rows); }
    void addRow(nlohmann::ordered_json row) { m_rows.push_back(std::move(row)); }
    // The rows answered, in order; a test may change them in place.
    std::vector<nlohmann::ordered_json> &rows() { return m_rows; }
    // The most rows the service puts in a page, whatever "$top" asks for.
    void setPageSize(int rows) { m_pageSize = rows; }

    FakeResponse handle(const FakeRequest &request) const;

private:
    std::vector<nlohmann::ordered_json> m_rows;
    int m_pageSize = 1000;
};

} // namespace Corvane::Fakes
