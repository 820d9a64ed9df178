/*
 * Writes and reads the remembered account as a small JSON object. toJson writes the five fields
 * and the current version in a fixed order. fromJson accepts any member order and extra members,
 * and treats malformed input as no record. It refuses only a record stamped with another version,
 * so a file from a newer program is never quietly taken for no record.
 */
#include "AuthenticationRecord.h"

#include <Corvane.Core/Error.h>
#include <Corvane.Core/Json.h>

namespace Corvane::Core::Identity {

namespace {

// The only format version written and the only one accepted; a record without "version" is read as
// this one.
const QString Version = QStringLiteral("1.0");

} // namespace

QByteArray AuthenticationRecord::toJson() const
{
    Json::ordered_json object = Json::ordered_json::object();
    object["username"] = username;
    object["authority"] = authority;
    object["homeAccountId"] = homeAccountId;
    object["tenantId"] = tenantId;
    object["clientId"] = clientId;
    object["version"] = Version;
    return Json::dump(object);
}

std::optional<AuthenticationRecord> AuthenticationRecord::fromJson(const QByteArray &utf8)
{
    Json::json object;
    try {
        object = Json::parse(utf8);
    } catch (const Json::json::exception &) { // a syntax error, or a number too large to hold
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;
    // A present member of another type makes the whole record unusable, while an absent member
    // only becomes an empty text below.
    for (const char *name : {"username", "authority", "homeAccountId", "tenantId", "clientId", "version"}) {
        const auto member = object.find(name);
        if (member != object.end() && !member->is_string())
            return std::nullopt;
    }
    const QString version = Json::stringMember(object, "version").value_or(Version);
    if (version != Version)
        throw Error(QStringLiteral("The remembered sign-in has version \"%1\", which this version of Corvane cannot "
                                   "read. Sign out, then sign in again.")
                        .arg(version));
    return AuthenticationRecord{
        Json::stringMember(object, "username").value_or(QString()),
        Json::stringMember(object, "authority").value_or(QString()),
        Json::stringMember(object, "homeAccountId").value_or(QString()),
        Json::stringMember(object, "tenantId").value_or(QString()),
        Json::stringMember(object, "clientId").value_or(QString()),
    };
}

} // namespace Corvane::Core::Identity
