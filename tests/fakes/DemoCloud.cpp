/*
 * Builds a demo cloud of three fake key vaults, filled from fixed tables of secrets, earlier
 * versions and per-vault twists, together with the resource rows, audit logs and web apps that go
 * with them. The constructor takes one timestamp and dates every version and audit row relative to
 * it. Values come from patterns whose placeholders are filled from SHA-256 hashes of the secret
 * name, environment and version, so the values, unlike the dates, are the same on every run. Each
 * vault is registered with the graph, the resource manager and a log workspace of its own; vault()
 * finds one by name afterwards.
 */
#include "DemoCloud.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Corvane::Fakes {

namespace {

// The enumerators index environments, each DemoSecret's values and people, so the orders of all
// three must stay in step.
enum DemoVault { Dev, Test, Prod };
const std::array<const char *, 3> environments = {"dev", "test", "prod"};

// One secret of the demo vaults: its current value in kv-demo-dev, kv-demo-test
// and kv-demo-prod (none: not in that vault), set that many days ago. In a value
// "{env}" stands for dev, test or prod; "{key}" for a random-looking text of the
// secret, the vault and the version; "{shared}" for one of the secret alone (the
// same in every vault); "{uuid}" for a GUID of the secret and the vault.
struct DemoSecret
{
    const char *name;
    // A null entry leaves the secret out of that vault entirely: addVaults skips the row before
    // writing earlier versions, twists or audit rows for it.
    std::array<const char *, 3> values;
    int daysAgo;
};

// Rows that share a pattern still get a distinct value per vault and per version, because {env}
// and {key} differ.
const char *const sql = "Server=tcp:sql-demo-{env}.database.windows.net,1433;Initial Catalog=orders;"
                        "User ID=orders_app;Password={key};Encrypt=True";
const char *const redis = "redis-demo-{env}.redis.cache.windows.net:6380,password={key},ssl=True,abortConnect=False";
const char *const serviceBus = "Endpoint=sb://sb-demo-{env}.servicebus.windows.net/;SharedAccessKeyName=app;"
                               "SharedAccessKey={key}";
const char *const storage = "DefaultEndpointsProtocol=https;AccountName=stdemo{env};AccountKey={key};"
                            "EndpointSuffix=core.windows.net";
const char *const cosmos = "AccountEndpoint=https://cosmos-demo-{env}.documents.azure.com:443/;AccountKey={key};";
const char *const insights = "InstrumentationKey={uuid};"
                             "IngestionEndpoint=https://westeurope-5.in.applicationinsights.azure.com/";

// A row's position matters: addVaults shifts its times back ten minutes per row and picks the
// person of its audit rows by row, so reordering rows changes both.
const DemoSecret secrets[] = {
    {"ConnectionStrings--Sql", {sql, sql, sql}, 3},
    {"ConnectionStrings--Redis", {redis, redis, redis}, 21},
    {"ConnectionStrings--ServiceBus", {serviceBus, serviceBus, serviceBus}, 60},
    {"ConnectionStrings--Storage", {storage, storage, storage}, 33},
    {"ConnectionStrings--Cosmos", {cosmos, nullptr, cosmos}, 14},
    {"AzureAd--TenantId", {"7c1e2f4a-93d5-4b8e-a6f1-2d0c9b3e5a71", "7c1e2f4a-93d5-4b8e-a6f1-2d0c9b3e5a71",
                           "7c1e2f4a-93d5-4b8e-a6f1-2d0c9b3e5a71"}, 300},
    {"AzureAd--ClientId", {"{uuid}", "{uuid}", "{uuid}"}, 300},
    {"AzureAd--ClientSecret", {"{key}", "{key}", "{key}"}, 80},
    {"Api--Stripe--SecretKey", {"sk_test_{shared}", "sk_test_{shared}", "sk_live_{key}"}, 45},
    {"Api--Stripe--WebhookSecret", {"whsec_{key}", "whsec_{key}", "whsec_{key}"}, 45},
    {"Api--SendGrid--Key", {"SG.{shared}", "SG.{shared}", "SG.{shared}"}, 120},
    {"Api--Maps--Key", {"{shared}", "{shared}", "{shared}"}, 200},
    {"Api--Partner--ClientSecret", {"{key}", "{key}", "{key}"}, 150},
    {"Api--LegacyBilling--Token", {nullptr, "lbt_{key}", "lbt_{key}"}, 500},
    {"Auth--Jwt--SigningKey", {"{key}", "{key}", "{key}"}, 6},
    {"Auth--Cookie--EncryptionKey", {"{key}", "{shared}", "{shared}"}, 64},
    {"FeatureFlags--NewCheckout", {"on", "on", "off"}, 2},
    {"FeatureFlags--DarkMode", {"on", "on", "on"}, 90},
    {"FeatureFlags--Recommendations", {"on", "off", "off"}, 16},
    {"FeatureFlags--BetaReports", {"true", "on", nullptr}, 5},
    {"Certificates--Tls--PfxPassword", {"{key}", "{key}", "{key}"}, 150},
    {"Certificates--Signing--PfxPassword", {"{shared}", "{shared}", "{shared}"}, 240},
    {"Smtp--Host", {"smtp.sendgrid.net", "smtp.sendgrid.net", "smtp.sendgrid.net"}, 230},
    {"Smtp--Password", {"{shared}", "{shared}", "{key}"}, 420},
    {"Urls--PublicSite", {"https://dev.demo.contoso.example", "http://test.demo.contoso.example",
                          "https://www.demo.contoso.example"}, 230},
    {"Urls--PaymentsCallback", {"https://dev-api.demo.contoso.example/payments/callback",
                                "https://test-api.demo.contoso.example/payments/callback",
                                "https://api.demo.contoso.example/payments/callback"}, 60},
    {"Monitoring--AppInsights--ConnectionString", {insights, insights, insights}, 100},
    {"Temp--Migration--Token", {"{key}", nullptr, nullptr}, 12},
};

// Earlier versions of a secret in one vault, oldest first, before the current
// value of the table above: rotations, and a flag switched on and back off.
struct DemoVersion
{
    DemoVault vault;
    const char *name;
    const char *value;
    int daysAgo;
};

// Entries for one secret and vault must be oldest first, as they are written in table order and
// each takes the count of versions before it as its version number; Dev's ConnectionStrings--Sql
// gets versions 0 (95 days ago), 1 (40) and then its current value as 2 (3 days ago).
const DemoVersion earlierVersions[] = {
    {Dev, "ConnectionStrings--Sql", sql, 95},
    {Dev, "ConnectionStrings--Sql", sql, 40},
    {Dev, "FeatureFlags--BetaReports", "off", 30},
    {Dev, "FeatureFlags--BetaReports", "on", 12},
    {Test, "ConnectionStrings--Redis", redis, 140},
    {Prod, "Auth--Jwt--SigningKey", "{key}", 97},
    {Prod, "Auth--Jwt--SigningKey", "{key}", 37},
    {Prod, "FeatureFlags--NewCheckout", "off", 20},
    {Prod, "FeatureFlags--NewCheckout", "on", 4},
};

// What sets a secret of one vault apart beyond its value.
enum class Twist { Disabled, Forbidden, ExpiresSoon, Expired };
struct DemoTwist
{
    DemoVault vault;
    const char *name;
    Twist twist;
};

// twistOf returns the first match, so a secret and vault pair should appear at most once.
const DemoTwist twists[] = {
    {Prod, "Api--LegacyBilling--Token", Twist::Disabled},
    {Prod, "Api--Stripe--WebhookSecret", Twist::Forbidden},
    {Dev, "Api--Partner--ClientSecret", Twist::ExpiresSoon},
    {Dev, "AzureAd--ClientSecret", Twist::Expired},
};

// Who set the secrets of each vault, as its audit logs name them.
const std::array<QStringList, 3> people = {
    QStringList{QStringLiteral("dana.whitfield@contoso.example"), QStringLiteral("li.wei@contoso.example")},
    QStringList{QStringLiteral("li.wei@contoso.example"), QStringLiteral("sam.okafor@contoso.example")},
    QStringList{QStringLiteral("sam.okafor@contoso.example")},
};

// The 32-byte hash feeds keyOf whole and value's {uuid}, which takes its first 16 bytes.
QByteArray digest(const QString &seed)
{
    return QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256);
}

// Letters and digits only, about 40 of them.
QString keyOf(const QString &seed)
{
    // Base64 of 32 bytes is 44 characters; dropping '+', '/' and the '=' pad leaves at most 43.
    QString key = QString::fromLatin1(digest(seed).toBase64());
    key.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    return key;
}

// {key} hashes name, environment and version, so each rotation changes it; {shared} hashes the
// name alone, so it is equal across vaults; {uuid} hashes name and environment, so it stays the
// same across versions.
QString value(const char *pattern, const QString &name, DemoVault vault, int version)
{
    const QString env = QLatin1String(environments[vault]);
    const QString seed = name + u'|' + env;
    return QString::fromUtf8(pattern)
        .replace(QLatin1String("{env}"), env)
        .replace(QLatin1String("{key}"), keyOf(seed + u'|' + QString::number(version)))
        .replace(QLatin1String("{shared}"), keyOf(name))
        .replace(QLatin1String("{uuid}"), QUuid::fromRfc4122(digest(seed).left(16)).toString(QUuid::WithoutBraces));
}

// Linear scan of twists; nullopt means an ordinary secret.
std::optional<Twist> twistOf(DemoVault vault, const QString &name)
{
    for (const auto &twist : twists)
        if (twist.vault == vault && name == QLatin1String(twist.name))
            return twist.twist;
    return std::nullopt;
}

// type is split at its first slash: "Microsoft.KeyVault/vaults" gives provider
// "Microsoft.KeyVault" and kind "vaults". The id keeps the given case while the type field is
// lowered.
nlohmann::ordered_json resourceRow(const QString &type, const QString &resourceGroup, const QString &name,
                                   nlohmann::ordered_json properties)
{
    const QString provider = type.section(QLatin1Char('/'), 0, 0);
    const QString kind = type.section(QLatin1Char('/'), 1);
    nlohmann::ordered_json row;
    row["id"] = QStringLiteral("/subscriptions/%1/resourceGroups/%2/providers/%3/%4/%5")
                    .arg(FakeWebApps::subscriptionId, resourceGroup, provider, kind, name);
    row["name"] = name;
    row["type"] = type.toLower();
    row["tenantId"] = FakeKeyVault::tenantId;
    row["location"] = "westeurope";
    row["resourceGroup"] = resourceGroup;
    row["subscriptionId"] = FakeWebApps::subscriptionId;
    row["properties"] = std::move(properties);
    return row;
}

} // namespace

// cloud is built from the port before the vaults and web apps that are added to it.
DemoCloud::DemoCloud(quint16 port)
    : cloud(port)
{
    addVaults(QDateTime::currentDateTimeUtc());
    addWebApps();
}

// Linear search by exact name; the reference points into a unique_ptr held by m_vaults, so later
// additions do not move it.
FakeKeyVault &DemoCloud::vault(const QString &name)
{
    for (const auto &vault : m_vaults)
        if (vault->name() == name)
            return *vault;
    throw std::out_of_range("The demo cloud has no vault " + name.toStdString());
}

// For each vault, every secret row is written version by version, then the vault's resource row
// and log workspace are registered.
void DemoCloud::addVaults(const QDateTime &now)
{
    for (const DemoVault which : {Dev, Test, Prod}) {
        const QString name = vaultNames[which];
        const QString env = QLatin1String(environments[which]);
        auto &vault = *m_vaults.emplace_back(std::make_unique<FakeKeyVault>(cloud, name));
        nlohmann::ordered_json audit = nlohmann::ordered_json::array();

        for (int row = 0; row < int(std::size(secrets)); ++row) {
            const DemoSecret &secret = secrets[row];
            const QString secretName = QLatin1String(secret.name);
            if (!secret.values[which])
                continue;
            // Ten minutes apart per row, so that no two changes of a vault fall
            // within the minutes that tie an audit row to a version.
            const auto at = [&](int daysAgo) { return now.addSecs(-qint64(daysAgo) * 24 * 3600 - row * 600); };
            // The version number is the count of versions already stored, so calls for a secret
            // must come oldest first. Only changes no older than auditDays yield an audit row, so
            // older versions exist in the vault with no log entry.
            const auto set = [&](const char *pattern, int daysAgo, FakeSecretAttributes attributes) {
                const int version = int(vault.versions(secretName).size());
                attributes.created = attributes.updated = at(daysAgo);
                vault.setSecret(secretName, value(pattern, secretName, which, version), attributes);
                if (at(daysAgo) >= now.addDays(-auditDays))
                    audit.push_back({at(daysAgo).toString(Qt::ISODateWithMs), people[which][row % people[which].size()],
                                     "SecretSet", secretName});
            };
            // Earlier versions go in first so that the table's current value ends up as the newest
            // version.
            for (const auto &earlier : earlierVersions)
                if (earlier.vault == which && secretName == QLatin1String(earlier.name))
                    set(earlier.value, earlier.daysAgo, {});
            FakeSecretAttributes current;
            const auto twist = twistOf(which, secretName);
            // Twists apply to the current version only; earlier versions keep default attributes.
            if (twist == Twist::Disabled)
                current.enabled = false;
            if (twist == Twist::ExpiresSoon)
                current.expires = now.addDays(12);
            if (twist == Twist::Expired)
                current.expires = now.addDays(-4);
            set(secret.values[which], secret.daysAgo, current);
            // The secret is forbidden only after all of its versions are written.
            if (twist == Twist::Forbidden)
                vault.forbid(secretName);
        }

        // Prod sits in a resource group of its own; dev and test share one.
        const QString group = which == Prod ? QStringLiteral("rg-demo-prod") : QStringLiteral("rg-demo");
        auto row = resourceRow(QStringLiteral("Microsoft.KeyVault/vaults"), group, name,
                               {{"vaultUri", vault.vaultUri().toString()}});
        // The columns the application's vault query projects out of the resource.
        row["vaultUri"] = vault.vaultUri().toString();
        row["subscriptionName"] = "Demo subscription";
        // The id is read back from the row, so the graph, the manager and the diagnostic setting
        // all use the same string.
        const QString id = QString::fromStdString(row["id"].get<std::string>());
        graph.addRow(row);
        manager.put(id, row);

        // Each vault sends its audit logs to a workspace of its own, newest first.
        const QString workspace = QStringLiteral("/subscriptions/%1/resourceGroups/%2/providers/"
                                                 "Microsoft.OperationalInsights/workspaces/log-demo-%3")
                                      .arg(FakeWebApps::subscriptionId, group, env);
        // The vault's index 0, 1 or 2 is appended, so each workspace gets a distinct customer id.
        const QString customerId = QStringLiteral("00000000-0000-0000-0000-00000000d0d%1").arg(int(which));
        logs.addDiagnosticSetting(id, QStringLiteral("audit-to-workspace"), {{"workspaceId", workspace}});
        logs.addWorkspace(workspace, customerId);
        // Column 0 is a UTC ISO timestamp with milliseconds, whose text order is time order, so
        // comparing with > puts the newest first.
        std::sort(audit.begin(), audit.end(), [](const auto &a, const auto &b) { return a[0] > b[0]; });
        logs.setTable(customerId,
                      FakeLogAnalytics::columns({QStringLiteral("TimeGenerated"), QStringLiteral("Who"),
                                                 QStringLiteral("OperationName"), QStringLiteral("SecretName")}),
                      std::move(audit));
    }
}

// Adds two web apps in different resource groups, one of them also with a staging slot, and gives
// app-demo-web a failing health answer.
void DemoCloud::addWebApps()
{
    // Their health endpoints answer on loopback ports of their own.
    webApps.add(QStringLiteral("rg-demo-prod"), QStringLiteral("app-demo-api"));
    webApps.add(QStringLiteral("rg-demo"), QStringLiteral("app-demo-web"));
    // A 503 with a reason, so the demo shows an unhealthy app beside healthy ones.
    webApps.setHealth(QStringLiteral("app-demo-web"), {FakeResponse::text(503, "Unhealthy: the database is unreachable")});
    webApps.add(QStringLiteral("rg-demo"), QStringLiteral("app-demo-web"), QStringLiteral("staging"), std::nullopt);
}

} // namespace Corvane::Fakes
