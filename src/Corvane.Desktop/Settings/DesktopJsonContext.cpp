/*
 * Writes the settings as JSON text built by hand and reads them back through the JSON library.
 * serialize joins the text that quoted, optionalText and boolean make for each member. deserialize
 * runs decode, rejects a leftover byte-order mark, parses, and reads each member with a helper.
 * That helper keeps the default when the member is missing and throws through wrongKind when its
 * kind is wrong.
 */
#include "DesktopJsonContext.h"

#include <Corvane.Core/Json.h>

#include <QStringDecoder>

namespace Corvane::Desktop::Settings {

namespace {

using Core::Json::json;

void appendEscape(QString &out, char16_t unit)
{
    out += QStringLiteral("\\u") + QString::number(unit, 16).toUpper().rightJustified(4, u'0');
}

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        switch (unit) {
        // Here continue moves to the next unit of the for loop and skips the range tests below;
        // only the default case falls through to them.
        case u'"': out += QStringLiteral("\\\""); continue;
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\b': out += QStringLiteral("\\b"); continue;
        case u'\f': out += QStringLiteral("\\f"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        default: break;
        }
        // Printable ASCII, from space to tilde, goes out as it is; DEL and the other control
        // characters are escaped.
        if (unit >= 0x20 && unit < 0x7F) {
            out += QChar(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            appendEscape(out, unit);
            appendEscape(out, text.at(++i).unicode());
        } else if (QChar::isSurrogate(unit)) {
            // A lone half of a pair is no character: written as is, the file
            // would not read back, and every setting in it would be lost.
            appendEscape(out, 0xFFFD);
        } else {
            appendEscape(out, unit);
        }
    }
    return out + u'"';
}

QString optionalText(const std::optional<QString> &text)
{
    // An empty string is written as "" and not as null, so it reads back as empty text.
    return text ? quoted(*text) : QStringLiteral("null");
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

[[noreturn]] void wrongKind(const char *member, const char *expected)
{
    throw DesktopJsonException(QStringLiteral("The member \"%1\" of the settings must be %2.")
                                   .arg(QLatin1String(member), QLatin1String(expected)));
}

// An explicit null clears the setting even where the default holds text; only a missing member
// keeps the fallback.
std::optional<QString> readOptionalText(const json &object, const char *member, std::optional<QString> fallback)
{
    const auto it = object.find(member);
    if (it == object.end())
        return fallback;
    if (it->is_null())
        return std::nullopt;
    if (!it->is_string())
        wrongKind(member, "a string or null");
    return QString::fromStdString(it->get<std::string>());
}

// Only a JSON boolean is accepted; the string "true" or the number 1 throws.
bool readBoolean(const json &object, const char *member, bool fallback)
{
    const auto it = object.find(member);
    if (it == object.end())
        return fallback;
    if (!it->is_boolean())
        wrongKind(member, "true or false");
    return it->get<bool>();
}

ThemeChoice readTheme(const json &object, const char *member, ThemeChoice fallback)
{
    const auto it = object.find(member);
    if (it == object.end())
        return fallback;
    std::optional<ThemeChoice> theme;
    if (it->is_string())
        theme = themeChoiceFromName(QString::fromStdString(it->get<std::string>()));
    else if (it->is_number_integer())
        // An unsigned number beyond the signed range names no choice either.
        theme = it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
            ? std::nullopt
            : themeChoiceFromNumber(it->get<std::int64_t>());
    // A number with a fraction, a boolean or null is neither a string nor an integer, so theme
    // stays empty and this throws.
    if (!theme)
        wrongKind(member, "\"System\", \"Light\", \"Dark\" or the number 0, 1 or 2");
    return *theme;
}

} // namespace

QString DesktopJsonContext::serialize(const DesktopSettings &settings)
{
    // The members are joined in a fixed order, which keeps the file's layout the same from one
    // save to the next.
    return QStringLiteral("{\n  \"tenantId\": ") + optionalText(settings.tenantId)
        + QStringLiteral(",\n  \"rulesFile\": ") + optionalText(settings.rulesFile)
        + QStringLiteral(",\n  \"useAzureCli\": ") + boolean(settings.useAzureCli)
        + QStringLiteral(",\n  \"theme\": ") + quoted(themeChoiceName(settings.theme))
        + QStringLiteral(",\n  \"diagnostics\": ") + boolean(settings.diagnostics) + QStringLiteral("\n}");
}

std::optional<DesktopSettings> DesktopJsonContext::deserialize(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    // The JSON reader would skip a byte-order mark of its own; one left after the
    // encoding's mark is a stray character, and strict JSON has none.
    if (text.startsWith(QChar(0xFEFF)))
        throw DesktopJsonException(QStringLiteral("The settings are not JSON: a stray byte-order mark."));
    // The parser is given UTF-8, so a file that was UTF-16 or UTF-32 reaches it in the same form
    // as a UTF-8 one.
    const QByteArray utf8 = text.toUtf8();
    json document;
    try {
        document = json::parse(utf8.cbegin(), utf8.cend());
    } catch (const json::exception &error) {
        throw DesktopJsonException(QStringLiteral("The settings are not JSON: %1").arg(QString::fromUtf8(error.what())));
    }
    if (document.is_null())
        return std::nullopt;
    if (!document.is_object())
        throw DesktopJsonException(QStringLiteral("The settings must be one JSON object."));
    // Each member the file lacks takes its value from a default-constructed DesktopSettings;
    // members beyond these five are never read.
    const DesktopSettings defaults;
    DesktopSettings settings;
    settings.tenantId = readOptionalText(document, "tenantId", defaults.tenantId);
    settings.rulesFile = readOptionalText(document, "rulesFile", defaults.rulesFile);
    settings.useAzureCli = readBoolean(document, "useAzureCli", defaults.useAzureCli);
    settings.theme = readTheme(document, "theme", defaults.theme);
    settings.diagnostics = readBoolean(document, "diagnostics", defaults.diagnostics);
    return settings;
}

QString DesktopJsonContext::decode(const QByteArray &bytes)
{
    struct Mark
    {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
    };
    // UTF-32 LE first: its mark begins with the UTF-16 LE mark.
    static const Mark marks[] = {
        {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE},
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE},
    };
    // Only the one mark is dropped: a second one is a character of the text.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            // ConvertInitialBom keeps a mark at the start of the decoded bytes as U+FEFF. The mark
            // found here is already sliced off, so only a second mark survives, and deserialize
            // rejects it.
            QStringDecoder decoder(mark.encoding, flags);
            return decoder.decode(QByteArrayView(bytes).sliced(mark.bytes.size()));
        }
    }
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    return decoder.decode(bytes);
}

} // namespace Corvane::Desktop::Settings
