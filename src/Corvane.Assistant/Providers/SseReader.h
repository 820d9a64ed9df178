#pragma once

#include "SseEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroAsyncGenerator>
#include <QList>
#include <QStringConverter>

#include <memory>
#include <optional>
#include <stop_token>

class QIODevice;

namespace Corvane::Assistant::Providers {

// Reads a "text/event-stream" body into events. The text is UTF-8 unless a
// byte-order mark at its start names another Unicode encoding; a line ends at
// "\n", "\r\n" or "\r", also when a "\r\n" arrives split over two reads. An event
// ends at an empty line or at the end of the stream. Lines are found in the
// bytes and each is decoded whole, so bytes that are no valid text turn into
// replacement characters within their own line, wherever a read ends.
//
// As a value it decodes a stream fed to it piece by piece; readAsync() drives it
// over a whole stream.
class SseReader
{
public:
    // The stream is read this many bytes at a time.
    static constexpr qint64 bufferSize = 1024;

    SseReader() = default;

    // Takes the next piece of the stream; answers the events it completed.
    QList<SseEvent> feed(QByteArrayView bytes);
    // The end of the stream: answers the last event, which needs no empty line after it.
    QList<SseEvent> finish();

    // The events of the stream, read as the consumer asks for them. The sequence
    // owns the stream and closes it when it ends, fails or is dropped. A stream
    // that cannot be read throws Core::Http::HttpRequestException; a stop
    // requested through the token throws OperationCanceledException.
    static QCoro::AsyncGenerator<SseEvent> readAsync(std::unique_ptr<QIODevice> stream,
                                                     std::stop_token cancel = {});
    // The same over a body already in memory.
    static QCoro::AsyncGenerator<SseEvent> readAsync(QByteArray body, std::stop_token cancel = {});

private:
    void startDecoding(QList<SseEvent> &events);
    void splitLines(QByteArrayView bytes, QList<SseEvent> &events);
    QString decodeLine(QByteArrayView bytes);
    void endLine(const QString &line, QList<SseEvent> &events);
    std::optional<SseEvent> takeEvent();

    QByteArray m_head;           // the first bytes, until the encoding is known
    std::optional<QStringConverter::Encoding> m_encoding;
    qsizetype m_unitSize = 1;    // the bytes of one of the encoding's code units
    bool m_bigEndian = false;    // a unit's first byte is its most significant one
    QStringConverter::Flags m_lineFlags = QStringConverter::Flag::Stateless;
    QByteArray m_line;           // the bytes of the line read so far
    bool m_afterCarriageReturn = false; // a "\n" right now belongs to the last line's end
    std::optional<QString> m_name;
    QStringList m_data;
};

} // namespace Corvane::Assistant::Providers
