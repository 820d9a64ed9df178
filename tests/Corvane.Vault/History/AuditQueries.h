/*
 * Holds the two Kusto query texts that must reach the Log Analytics workspace, with @@VAULT@@,
 * @@SECRET@@ and @@DAYS@@ placeholders that the tests fill in before comparing. Both queries join
 * the two tables Key Vault logs can land in, reading the request URI and caller from whichever
 * columns exist and taking the first caller value that coalesce finds. The vault query keeps
 * successful secret operations inside the day window, treating a row with no status column as
 * status 200, pulls the secret name out of the URI and returns at most 1000 rows, newest first.
 * The secret query keeps only SecretSet calls for one secret and returns their time and caller, at
 * most 500 rows.
 */
#pragma once

#include <QString>

// The queries as the workspace must receive them, character for character.
inline const QString vaultQuery = QStringLiteral(R"kql(let vaultName = "@@VAULT@@";
let operations = dynamic(["SecretSet", "SecretUpdate", "SecretDelete", "SecretRecover", "SecretPurge", "SecretRestore"]);
union isfuzzy=true
(
    AzureDiagnostics
    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName in (operations) and Resource =~ vaultName
    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),
             Status = toint(column_ifexists("httpStatusCode_d", 200)),
             Who = coalesce(
                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),
                 tostring(column_ifexists("identity_claim_upn_s", "")),
                 tostring(column_ifexists("identity_claim_appid_g", "")),
                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", "")))
),
(
    AZKVAuditLogs
    | where OperationName in (operations) and _ResourceId endswith strcat("/", vaultName)
    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),
             Status = toint(column_ifexists("HttpStatusCode", 200)),
             Who = coalesce(
                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),
                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))))
)
| where TimeGenerated > ago(@@DAYS@@d) and Status between (200 .. 299)
| extend SecretName = extract("(?i)/(deleted)?secrets/([0-9a-z-]+)", 2, RequestUri)
| where isnotempty(SecretName)
| project TimeGenerated, Who, OperationName, SecretName
| order by TimeGenerated desc
| take 1000)kql");
// The pattern requires "/", "?" or the end of the URI right after the name, so a lookup for
// db-password does not also match db-password-old.
inline const QString secretQuery = QStringLiteral(R"kql(let vaultName = "@@VAULT@@";
let secretPattern = "(?i)/secrets/@@SECRET@@([/?]|$)";
union isfuzzy=true
(
    AzureDiagnostics
    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName == "SecretSet" and Resource =~ vaultName
    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),
             Who = coalesce(
                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),
                 tostring(column_ifexists("identity_claim_upn_s", "")),
                 tostring(column_ifexists("identity_claim_appid_g", "")),
                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", "")))
),
(
    AZKVAuditLogs
    | where OperationName == "SecretSet" and _ResourceId endswith strcat("/", vaultName)
    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),
             Who = coalesce(
                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),
                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))))
)
| where RequestUri matches regex secretPattern
| where TimeGenerated > ago(@@DAYS@@d)
| project TimeGenerated, Who
| order by TimeGenerated desc
| take 500)kql");
