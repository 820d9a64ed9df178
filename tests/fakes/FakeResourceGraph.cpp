/*
 * Answers Resource Graph queries from an in-memory list of rows. Each request is checked for a
 * token and a JSON body with a string query, the resource types quoted in the query filter the
 * rows, and the filtered rows are sliced into one page. Paging state lives only in the skip token,
 * which encodes the next row's offset, so each request stands alone and rows changed between pages
 * shift what later pages contain.
 */
#include "FakeResourceGraph.h"

#include <QRegularExpression>
#include <QSet>

namespace Corvane::Fakes {

namespace {

// The skip token is opaque to clients; here it carries the next row's offset.
QString tokenFor(qsizetype offset)
{
    return QString::fromLatin1(QByteArray("offset:" + QByteArray::number(offset)).toBase64());
}

std::optional<qsizetype> offsetOf(const QString &token)
{
    // After base64 decoding, the text must start with "offset:" and the seven characters are
    // followed by a non-negative integer; anything else gives nullopt, which handle refuses as
    // InvalidSkipToken.
    const QByteArray text = QByteArray::fromBase64(token.toLatin1());
    if (!text.startsWith("offset:"))
        return std::nullopt;
    bool ok = false;
    const qsizetype offset = text.mid(7).toLongLong(&ok);
    return ok && offset >= 0 ? std::optional(offset) : std::nullopt;
}

QSet<QString> typesNamedIn(const QString &query)
{
    // The backreference makes the closing quote match the opening one, and a slash is required, so
    // 'Microsoft.KeyVault/vaults' in a query yields "microsoft.keyvault/vaults" while other quoted
    // words are ignored.
    static const QRegularExpression quoted(QStringLiteral("(['\"])([A-Za-z0-9.]+/[A-Za-z0-9./]+)\\1"));
    QSet<QString> types;
    for (const auto &found : quoted.globalMatch(query))
        types.insert(found.captured(2).toLower());
    return types;
}

} // namespace

FakeResourceGraph::FakeResourceGraph(FakeCloud &cloud, const QString &origin)
{
    cloud.route("POST", path, [this](const FakeRequest &request) { return handle(request); }, origin);
}

FakeResponse FakeResourceGraph::handle(const FakeRequest &request) const
{
    if (auto refusal = FakeResponse::refuseUnauthorized(request))
        return *refusal;
    nlohmann::ordered_json body;
    try {
        body = request.json();
    } catch (const std::exception &) {
        return FakeResponse::azureError(400, QStringLiteral("InvalidRequestContent"),
                                        QStringLiteral("The request content was invalid and could not be deserialized."));
    }
    if (!body.is_object() || !body.contains("query") || !body["query"].is_string())
        return FakeResponse::azureError(400, QStringLiteral("BadRequest"), QStringLiteral("Please provide a query."));

    qsizetype offset = 0;
    // The page size caps "$top": "$top" can only shrink a page, never enlarge it.
    int top = m_pageSize;
    if (const auto options = body.find("options"); options != body.end() && options->is_object()) {
        if (const auto skip = options->find("$skipToken"); skip != options->end() && skip->is_string()) {
            const auto decoded = offsetOf(QString::fromStdString(skip->get<std::string>()));
            if (!decoded)
                return FakeResponse::azureError(400, QStringLiteral("InvalidSkipToken"),
                                                QStringLiteral("The skip token is not valid."));
            offset = *decoded;
        }
        if (const auto wanted = options->find("$top"); wanted != options->end() && wanted->is_number_integer())
            top = std::min(top, wanted->get<int>());
    }

    const QSet<QString> types = typesNamedIn(QString::fromStdString(body["query"].get<std::string>()));
    std::vector<nlohmann::ordered_json> rows;
    for (const auto &row : m_rows) {
        const auto type = row.is_object() && row.contains("type") && row["type"].is_string()
                              ? QString::fromStdString(row["type"].get<std::string>()).toLower()
                              : QString();
        // A row without a type is a test's bare fixture: every query sees it.
        if (types.isEmpty() || type.isEmpty() || types.contains(type))
            rows.push_back(row);
    }

    nlohmann::ordered_json page = nlohmann::ordered_json::array();
    // At least one row per page, even for a "$top" of zero or less. Example with five rows and a
    // page size of 2: offset 0 gets rows 0 and 1 and a token for 2; offset 2 gets rows 2 and 3 and
    // a token for 4; offset 4 gets row 4, end reaches 5 and no token is sent.
    const qsizetype end = std::min<qsizetype>(qsizetype(rows.size()), offset + std::max(top, 1));
    for (qsizetype i = offset; i < end; ++i)
        page.push_back(rows[size_t(i)]);
    nlohmann::ordered_json answer;
    // Counts every row that passed the type filter, not only this page.
    answer["totalRecords"] = rows.size();
    answer["count"] = page.size();
    answer["data"] = std::move(page);
    answer["facets"] = nlohmann::ordered_json::array();
    answer["resultTruncated"] = "false";
    if (end < qsizetype(rows.size()))
        answer["$skipToken"] = tokenFor(end).toStdString();
    return FakeResponse::json(200, answer);
}

} // namespace Corvane::Fakes
