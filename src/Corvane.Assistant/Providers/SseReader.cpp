#include "SseReader.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Http/HttpRequestException.h>

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>
#include <QSysInfo>

namespace Corvane::Assistant::Providers {

namespace {

// A byte-order mark is at most four bytes long (UTF-32).
constexpr qsizetype longestByteOrderMark = 4;

QString withoutLeadingSpace(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start).toString();
}

// The size of the encoding's code units, and their byte order.
struct CodeUnits
{
    qsizetype size = 1;
    bool bigEndian = false;
};

CodeUnits codeUnitsOf(QStringConverter::Encoding encoding)
{
    constexpr bool hostBigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
    switch (encoding) {
    case QStringConverter::Utf16:
        return {2, hostBigEndian};
    case QStringConverter::Utf16LE:
        return {2, false};
    case QStringConverter::Utf16BE:
        return {2, true};
    case QStringConverter::Utf32:
        return {4, hostBigEndian};
    case QStringConverter::Utf32LE:
        return {4, false};
    case QStringConverter::Utf32BE:
        return {4, true};
    default:
        return {1, false};
    }
}

char32_t unitAt(const QByteArray &bytes, qsizetype at, qsizetype size, bool bigEndian)
{
    char32_t value = 0;
    for (qsizetype i = 0; i < size; ++i)
        value = (value << 8) | uchar(bytes[at + (bigEndian ? i : size - 1 - i)]);
    return value;
}

} // namespace

QList<SseEvent> SseReader::feed(QByteArrayView bytes)
{
    QList<SseEvent> events;
    if (m_encoding) {
        splitLines(bytes, events);
        return events;
    }
    m_head.append(bytes.data(), bytes.size());
    if (m_head.size() >= longestByteOrderMark)
        startDecoding(events);
    return events;
}

QList<SseEvent> SseReader::finish()
{
    QList<SseEvent> events;
    if (!m_encoding)
        startDecoding(events);
    if (!m_line.isEmpty())
        endLine(decodeLine(std::exchange(m_line, QByteArray())), events);
    if (!m_data.isEmpty())
        events.append(*takeEvent());
    return events;
}

void SseReader::startDecoding(QList<SseEvent> &events)
{
    const QByteArray head = std::exchange(m_head, QByteArray());
    m_encoding = QStringConverter::encodingForData(head).value_or(QStringConverter::Utf8);
    const CodeUnits units = codeUnitsOf(*m_encoding);
    m_unitSize = units.size;
    m_bigEndian = units.bigEndian;
    splitLines(head, events);
}

// A line end is a code unit of its own ("\r" or "\n"), never part of a longer
// sequence, so lines are found before anything is decoded. A decoder that
// carried a broken character over from one read to the next could take the
// byte after it (Qt 6.4's UTF-8 decoder drops it), and with it a line end or
// a quote.
void SseReader::splitLines(QByteArrayView bytes, QList<SseEvent> &events)
{
    const qsizetype unit = m_unitSize;
    // Every whole unit already held is known to be no line end.
    qsizetype at = m_line.size() / unit * unit;
    m_line.append(bytes.data(), bytes.size());
    qsizetype lineStart = 0;
    for (; at + unit <= m_line.size(); at += unit) {
        const char32_t c = unitAt(m_line, at, unit, m_bigEndian);
        if (std::exchange(m_afterCarriageReturn, false) && c == U'\n') {
            lineStart = at + unit;
            continue;
        }
        if (c == U'\r' || c == U'\n') {
            endLine(decodeLine(QByteArrayView(m_line).sliced(lineStart, at - lineStart)), events);
            lineStart = at + unit;
            m_afterCarriageReturn = c == U'\r';
        }
    }
    m_line.remove(0, lineStart);
}

QString SseReader::decodeLine(QByteArrayView bytes)
{
    // Stateless: a character cut off at the line's end decodes to replacement
    // characters. Only the stream's first line may start with its byte-order
    // mark; later ones keep a U+FEFF of their own.
    QStringDecoder decoder(*m_encoding, m_lineFlags);
    m_lineFlags |= QStringConverter::Flag::ConvertInitialBom;
    return decoder.decode(bytes);
}

void SseReader::endLine(const QString &line, QList<SseEvent> &events)
{
    if (line.isEmpty()) {
        if (!m_data.isEmpty())
            events.append(*takeEvent());
        m_name.reset();
        m_data.clear();
    } else if (line.startsWith(QLatin1Char(':'))) {
        // a comment, such as a keep-alive
    } else if (line.startsWith(QLatin1String("event:"))) {
        m_name = line.mid(6).trimmed();
    } else if (line.startsWith(QLatin1String("data:"))) {
        m_data.append(withoutLeadingSpace(QStringView(line).mid(5)));
    }
    // Other fields (id, retry, unknown ones) carry nothing the providers use.
}

std::optional<SseEvent> SseReader::takeEvent()
{
    SseEvent event{std::exchange(m_name, std::nullopt), m_data.join(QLatin1Char('\n'))};
    m_data.clear();
    return event;
}

QCoro::AsyncGenerator<SseEvent> SseReader::readAsync(std::unique_ptr<QIODevice> stream, std::stop_token cancel)
{
    const auto unreadable = [&stream] {
        return Core::Http::HttpRequestException(QStringLiteral("The event stream could not be read: ")
                                                + stream->errorString());
    };
    if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
        throw unreadable();
    SseReader reader;
    char buffer[bufferSize];
    for (;;) {
        Core::Async::throwIfCanceled(cancel);
        const qint64 read = stream->read(buffer, bufferSize);
        if (read < 0)
            throw unreadable();
        // Every body here is whole in memory before it is read, so a read of
        // nothing is the end of the stream, never a wait for more.
        QList<SseEvent> events = read == 0 ? reader.finish() : reader.feed(QByteArrayView(buffer, read));
        for (SseEvent &event : events) {
            Core::Async::throwIfCanceled(cancel);
            co_yield event;
        }
        if (read == 0)
            break;
    }
    stream->close();
}

QCoro::AsyncGenerator<SseEvent> SseReader::readAsync(QByteArray body, std::stop_token cancel)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(body);
    // The inner sequence lives in this frame, so it is dropped together with this one.
    auto inner = readAsync(std::unique_ptr<QIODevice>(std::move(buffer)), std::move(cancel));
    QCORO_FOREACH(SseEvent event, inner) {
        co_yield event;
    }
}

} // namespace Corvane::Assistant::Providers
