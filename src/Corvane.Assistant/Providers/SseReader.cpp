#include "SseReader.h"

#include <Corvane.Core/Async/Cancellation.h>
#include <Corvane.Core/Http/HttpRequestException.h>

#include <QBuffer>
#include <QIODevice>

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

} // namespace

QList<SseEvent> SseReader::feed(QByteArrayView bytes)
{
    QList<SseEvent> events;
    if (m_decoder) {
        decode(bytes, events);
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
    if (!m_decoder)
        startDecoding(events);
    // A byte sequence cut off at the very end decodes to a replacement character.
    m_line += m_decoder->decode(QByteArrayView());
    if (!m_line.isEmpty())
        endLine(events);
    if (!m_data.isEmpty())
        events.append(*takeEvent());
    return events;
}

void SseReader::startDecoding(QList<SseEvent> &events)
{
    const QByteArray head = std::exchange(m_head, QByteArray());
    m_decoder.emplace(QStringConverter::encodingForData(head).value_or(QStringConverter::Utf8));
    decode(head, events);
}

void SseReader::decode(QByteArrayView bytes, QList<SseEvent> &events)
{
    const QString text = m_decoder->decode(bytes);
    for (const QChar c : text) {
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (c == QLatin1Char('\n'))
                continue;
        }
        if (c == QLatin1Char('\r')) {
            m_afterCarriageReturn = true;
            endLine(events);
        } else if (c == QLatin1Char('\n')) {
            endLine(events);
        } else {
            m_line.append(c);
        }
    }
}

void SseReader::endLine(QList<SseEvent> &events)
{
    const QString line = std::exchange(m_line, QString());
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
