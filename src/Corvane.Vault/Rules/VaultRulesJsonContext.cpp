/*
 * Turns a parsed JSON tree into the rules document from the top down: read checks the root,
 * readSection the vault object, readRules each secret's entry and readRule its fields. Each level
 * builds its child's path from its own, such as $.vault.secrets.db.allowed[2], so a type error
 * names the exact value. Keys of the fixed shape match ignoring case, while keys under secrets are
 * kept as written. Errors surface as JsonReadException, from JsonNode::parse or from wrongType.
 */
#include "VaultRulesJsonContext.h"

#include "JsonNode.h"
#include "JsonReadException.h"

#include <Corvane.Core/OrdinalIgnoreCase.h>

#include <QHash>

#include <functional>

namespace Corvane::Vault::Rules {

using namespace Qt::StringLiterals;

namespace {

using Kind = JsonNode::Kind;
using Core::OrdinalIgnoreCase;

// Every type error goes through here, carrying the node's zero-based line and the path built so
// far.
[[noreturn]] void wrongType(const JsonNode &node, const QString &path, const char *expected)
{
    throw JsonReadException(QStringLiteral("The value must be %1.").arg(QLatin1StringView(expected)), node.line,
                            path);
}

void expectObject(const JsonNode &node, const QString &path)
{
    // Every caller handles null before calling this, which is why the message allows null.
    if (node.kind != Kind::Object)
        wrongType(node, path, "an object or null");
}

bool readBoolean(const JsonNode &node, const QString &path)
{
    // There is no null escape: required or differs given as null is an error, not false.
    if (node.kind != Kind::Boolean)
        wrongType(node, path, "true or false");
    return node.boolean;
}

std::optional<QString> readText(const JsonNode &node, const QString &path)
{
    if (node.isNull())
        return std::nullopt;
    if (node.kind != Kind::String)
        wrongType(node, path, "a string or null");
    return node.text;
}

// A null entry inside the array becomes a null text. Rules then treat it as allowing nothing, and
// ignore lists drop it.
std::optional<QStringList> readTexts(const JsonNode &node, const QString &path)
{
    if (node.isNull())
        return std::nullopt;
    if (node.kind != Kind::Array)
        wrongType(node, path, "an array of strings or null");
    QStringList texts;
    texts.reserve(qsizetype(node.items.size()));
    for (size_t i = 0; i < node.items.size(); ++i)
        texts.append(readText(node.items[i], path + QStringLiteral("[%1]").arg(i)).value_or(QString()));
    return texts;
}

// Walks an object's members in file order and hands each whose key is one of
// ours (ignoring case) to its reader; unknown keys are skipped. A key written
// twice reads twice, so the later value wins.
using MemberReader = std::function<void(const JsonNode &value, const QString &path)>;

// The path segment uses the member name as written in the file, not the reader's key.
void readMembers(const JsonNode &object, const QString &path,
                 std::initializer_list<std::pair<QLatin1StringView, MemberReader>> readers)
{
    for (const auto &[name, value] : object.members) {
        for (const auto &[key, read] : readers) {
            if (OrdinalIgnoreCase::equals(name, key)) {
                read(value, path + JsonNode::pathSegment(name));
                break;
            }
        }
    }
}

// Only the four known fields are read; a missing field keeps its default. Null gives none, which
// parse rejects with its own message.
std::optional<SecretRule> readRule(const JsonNode &node, const QString &path)
{
    if (node.isNull())
        return std::nullopt;
    expectObject(node, path);
    SecretRule rule;
    readMembers(node, path,
                {
                    {"allowed"_L1, [&](const JsonNode &v, const QString &p) { rule.allowed = readTexts(v, p); }},
                    {"pattern"_L1, [&](const JsonNode &v, const QString &p) { rule.pattern = readText(v, p); }},
                    {"required"_L1, [&](const JsonNode &v, const QString &p) { rule.required = readBoolean(v, p); }},
                    {"differs"_L1, [&](const JsonNode &v, const QString &p) { rule.differs = readBoolean(v, p); }},
                });
    return rule;
}

// Keys here are case-sensitive. The hash merges only exact repeats, keeping the first place and
// the last rule, and leaves keys that differ in case for parse to merge.
QList<std::pair<QString, std::optional<SecretRule>>> readRules(const JsonNode &node, const QString &path)
{
    QList<std::pair<QString, std::optional<SecretRule>>> rules;
    // A null secrets value reads as no rules.
    if (node.isNull())
        return rules;
    expectObject(node, path);
    QHash<QString, qsizetype> places;
    for (const auto &[name, value] : node.members) {
        // Read before the duplicate check, so an error in a value that is later replaced still
        // stops the read.
        std::optional<SecretRule> rule = readRule(value, path + JsonNode::pathSegment(name));
        const auto place = places.constFind(name);
        if (place != places.cend()) {
            rules[*place].second = std::move(rule);
        } else {
            places.insert(name, rules.size());
            rules.append({name, std::move(rule)});
        }
    }
    return rules;
}

VaultRulesSection readSection(const JsonNode &node, const QString &path)
{
    expectObject(node, path);
    VaultRulesSection section;
    readMembers(node, path,
                {
                    {"secrets"_L1, [&](const JsonNode &v, const QString &p) { section.secrets = readRules(v, p); }},
                    {"ignore"_L1,
                     [&](const JsonNode &v, const QString &p) {
                         // A null ignore list reads as an empty list.
                         section.ignore = readTexts(v, p).value_or(QStringList());
                     }},
                });
    return section;
}

} // namespace

VaultRulesDocument VaultRulesJsonContext::read(QStringView text)
{
    // Bad syntax throws here, before any shape is checked.
    const JsonNode root = JsonNode::parse(text);
    const QString rootPath = QStringLiteral("$");
    VaultRulesDocument document;
    // A file that is only null reads as a document without a section.
    if (root.isNull())
        return document;
    expectObject(root, rootPath);
    readMembers(root, rootPath,
                {
                    {"vault"_L1,
                     [&](const JsonNode &v, const QString &p) {
                         // Reset first so that a later null vault, written after an object, clears
                         // it: the last value wins.
                         document.vault.reset();
                         if (!v.isNull())
                             document.vault = readSection(v, p);
                     }},
                });
    return document;
}

} // namespace Corvane::Vault::Rules
