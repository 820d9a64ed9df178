#include <Corvane.Assistant/Providers/SseReader.h>
#include <Corvane.Core/Error.h>
#include <support/TestMain.h>

#include <QBuffer>
#include <QStringEncoder>

using namespace Corvane::Assistant::Providers;
using Corvane::Core::OperationCanceledException;

Q_DECLARE_METATYPE(SseEvent)

namespace {

using Events = QList<SseEvent>;

SseEvent sse(std::optional<QString> name, QString data)
{
    return SseEvent{std::move(name), std::move(data)};
}

// Feeds the stream in pieces of the given size (0: all at once).
Events readInPieces(const QByteArray &stream, qsizetype piece)
{
    SseReader reader;
    Events events;
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(stream.size(), 1);
    for (qsizetype at = 0; at < stream.size(); at += step)
        events += reader.feed(QByteArrayView(stream).sliced(at, std::min(step, stream.size() - at)));
    events += reader.finish();
    return events;
}

using Row = std::tuple<const char *, QByteArray, Events>;

const QList<std::pair<const char *, QByteArray>> &lineEnds()
{
    static const QList<std::pair<const char *, QByteArray>> ends{{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
    return ends;
}

// Streams written with LF line ends, and their events.
const QList<Row> &validStreams()
{
    static const QList<Row> rows{
        {"named event with two data lines", "event: a\ndata: 1\ndata:2\n\n", {sse("a", "1\n2")}},
        {"leading blanks removed, trailing kept, no blank line at the end", "data:  x ",
         {sse(std::nullopt, "x ")}},
        {"comment and name only give nothing; the name is forgotten", ": ping\n\nevent: a\n\ndata: b\n\n",
         {sse(std::nullopt, "b")}},
        {"capital Data and id lines are ignored", "Data: no\nid: 7\nretry: 10\ndata: yes\n\n",
         {sse(std::nullopt, "yes")}},
        {"a later event line replaces the name, trimmed", "event: a\nevent:  b \ndata: 1\n\n",
         {sse("b", "1")}},
        {"several events, empty data and empty lines between", "data:\n\n\n\nevent: e\ndata: 2\n\ndata: 3\n",
         {sse(std::nullopt, ""), sse("e", "2"), sse(std::nullopt, "3")}},
        {"a field without a colon is ignored", "data\nevent\ndata: d\n\n", {sse(std::nullopt, "d")}},
        {"text in several languages", "data: Grüße ✓ 日本\n\n", {sse(std::nullopt, "Grüße ✓ 日本")}},
        {"the last line ends the stream with an event", "event: last\ndata: {\"a\":1}\n",
         {sse("last", "{\"a\":1}")}},
        // Only the stream's first bytes can be a byte-order mark.
        {"a U+FEFF starting a later line stays", "data: a\n\xEF\xBB\xBF" "data: b\n\n", {sse(std::nullopt, "a")}},
    };
    return rows;
}

// The stream with the bytes put at the end of every line that is not empty
// and before every double quote: where a read ends right after them, the next
// byte is a line end or a quote.
QByteArray withBytesBeforeEachLineEnd(const QByteArray &lf, const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype at = 0; at < lf.size(); ++at) {
        const char c = lf[at];
        if ((c == '\n' && at > 0 && lf[at - 1] != '\n') || c == '"')
            out += bytes;
        out += c;
    }
    if (!lf.isEmpty() && !lf.endsWith('\n'))
        out += bytes;
    return out;
}

Events readAll(QCoro::AsyncGenerator<SseEvent> events)
{
    return CorvaneTest::wait([](QCoro::AsyncGenerator<SseEvent> sequence) -> QCoro::Task<Events> {
        Events out;
        QCORO_FOREACH(const SseEvent &one, sequence) {
            out.append(one);
        }
        co_return out;
    }(std::move(events)));
}

// A stream whose every read hands out at most a few bytes, as a network
// stream does.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(QByteArray data, qint64 piece, bool *closed)
        : m_data(std::move(data)), m_piece(piece), m_closed(closed) {}
    ~TrickleDevice() override { *m_closed = true; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min({max, m_piece, qint64(m_data.size() - m_at)});
        std::memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_piece;
    qint64 m_at = 0;
    bool *m_closed;
};

} // namespace

class SseReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every stream is read whole, in pieces of every size from one byte up, and
    // with each of the three line ends: the events never depend on where a read ends.
    void readsTheSameWhateverThePiecesAndLineEnds_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Events>("expected");

        for (const auto &[name, lf, expected] : validStreams()) {
            for (const auto &[endName, end] : lineEnds()) {
                QByteArray stream = lf;
                stream.replace("\n", end);
                QTest::addRow("%s, %s", name, endName) << stream << expected;
            }
        }
        // A CR line end right before an empty line written as LF is two line ends.
        QTest::newRow("CR then LF LF") << QByteArray("data: a\r\n\ndata: b\r\r\n") << Events{sse(std::nullopt, "a"), sse(std::nullopt, "b")};
        QTest::newRow("CR CR is an empty line") << QByteArray("data: a\r\rdata: b") << Events{sse(std::nullopt, "a"), sse(std::nullopt, "b")};
    }

    void readsTheSameWhateverThePiecesAndLineEnds()
    {
        QFETCH(QByteArray, stream);
        QFETCH(Events, expected);
        for (qsizetype piece = 0; piece <= stream.size(); ++piece)
            QCOMPARE(readInPieces(stream, piece), expected);
    }

    // Bytes that are no UTF-8 (a character cut short, a lone continuation byte,
    // a byte UTF-8 never uses) at the end of lines and before quotes: each
    // decodes to replacement characters, and the line end or quote after them
    // stays, wherever a read ends.
    void invalidUtf8ReadsTheSameWhateverThePieces_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("sameAsWritten");

        const QList<std::tuple<const char *, QByteArray, QString>> invalid{
            {"lead byte of two", "\xC3", QStringLiteral("\uFFFD")},
            {"two bytes of three", "\xE2\x9C", QStringLiteral("\uFFFD\uFFFD")},
            {"three bytes of four", "\xF0\x9F\x98", QStringLiteral("\uFFFD\uFFFD\uFFFD")},
            {"lone continuation byte", "\x80", QStringLiteral("\uFFFD")},
            {"byte FF", "\xFF", QStringLiteral("\uFFFD")},
        };
        for (const auto &[name, lf, expected] : validStreams()) {
            for (const auto &[invalidName, bytes, replacement] : invalid) {
                for (const auto &[endName, end] : lineEnds()) {
                    QByteArray stream = withBytesBeforeEachLineEnd(lf, bytes);
                    QByteArray sameAsWritten = withBytesBeforeEachLineEnd(lf, replacement.toUtf8());
                    stream.replace("\n", end);
                    sameAsWritten.replace("\n", end);
                    QTest::addRow("%s, %s, %s", name, invalidName, endName) << stream << sameAsWritten;
                }
            }
        }
    }

    void invalidUtf8ReadsTheSameWhateverThePieces()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, sameAsWritten);
        // The stream with the replacement characters written out as valid UTF-8.
        const Events expected = readInPieces(sameAsWritten, 0);
        for (qsizetype piece = 0; piece <= stream.size(); ++piece)
            QCOMPARE(readInPieces(stream, piece), expected);
    }

    // A read of the stream's whole buffer that ends with the start of a
    // character that never completes.
    void aReadEndingInACharacterThatNeverCompletes_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Events>("expected");

        // "data: ", 1,017 letters and a lead byte fill the first read.
        const QByteArray filled = "data: " + QByteArray(1017, 'a') + "\xC3";
        const Events two{sse(std::nullopt, QString(1017, u'a') + QChar(0xFFFD)), sse(std::nullopt, "b")};
        QTest::newRow("then the empty line") << filled + "\n\ndata: b\n" << two;
        QTest::newRow("then the empty line, CRLF") << filled + "\r\n\r\ndata: b\r\n" << two;
        QTest::newRow("then the empty line, CR") << filled + "\r\rdata: b\r" << two;
        QTest::newRow("then a quote")
            << "data:{\"" + QByteArray(1016, 'a') + "\xC3" + "\":1}\n\n"
            << Events{sse(std::nullopt, "{\"" + QString(1016, u'a') + QChar(0xFFFD) + "\":1}")};
    }

    void aReadEndingInACharacterThatNeverCompletes()
    {
        QFETCH(QByteArray, stream);
        QFETCH(Events, expected);
        QCOMPARE(stream.indexOf('\xC3'), SseReader::bufferSize - 1);
        QCOMPARE(readInPieces(stream, 0), expected);
        QCOMPARE(readInPieces(stream, SseReader::bufferSize), expected);
        QCOMPARE(readAll(SseReader::readAsync(stream)), expected);
    }

    void aLineEndSplitBetweenReadsIsOneLineEnd()
    {
        SseReader reader;
        QCOMPARE(reader.feed("data: a\r"), Events{});
        // The "\n" after a "\r" that ended the last read belongs to that line end,
        // and is no empty line of its own.
        QCOMPARE(reader.feed("\ndata: b\r"), Events{});
        QCOMPARE(reader.feed("\n\r\n"), (Events{sse(std::nullopt, "a\nb")}));
        QCOMPARE(reader.finish(), Events{});
    }

    void aCharacterSplitBetweenReadsIsOneCharacter()
    {
        const QByteArray stream = "data: \xE2\x9C\x93\n\n";
        SseReader reader;
        QCOMPARE(reader.feed(stream.left(7)), Events{});
        QCOMPARE(reader.feed(stream.mid(7)), (Events{sse(std::nullopt, "✓")}));
    }

    void aByteOrderMarkNamesTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("stream");
        const QString text = QStringLiteral("event: é\r\ndata: ✓\r\n\r\n");
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::WriteBom);
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QStringEncoder utf16be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-8 with mark") << QByteArray(utf8.encode(text));
        QTest::newRow("UTF-16 LE") << QByteArray(utf16.encode(text));
        QTest::newRow("UTF-16 BE") << QByteArray(utf16be.encode(text));
        QStringEncoder utf32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
        QStringEncoder utf32be(QStringConverter::Utf32BE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-32 LE") << QByteArray(utf32.encode(text));
        QTest::newRow("UTF-32 BE") << QByteArray(utf32be.encode(text));
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
    }

    void aByteOrderMarkNamesTheEncoding()
    {
        QFETCH(QByteArray, stream);
        for (qsizetype piece : {0, 1, 3})
            QCOMPARE(readInPieces(stream, piece), (Events{sse(QStringLiteral("é"), QStringLiteral("✓"))}));
    }

    void aStreamShorterThanAByteOrderMarkIsRead()
    {
        QCOMPARE(readInPieces("da", 1), Events{});
        QCOMPARE(readInPieces("\n\n", 0), Events{});
        QCOMPARE(readInPieces("", 0), Events{});
    }

    void readsAStreamAsTheConsumerAsks()
    {
        QByteArray stream;
        for (int i = 0; i < 300; ++i)
            stream += "event: e\r\ndata: " + QByteArray::number(i) + "\r\n\r\n";
        bool closed = false;
        const Events events =
            readAll(SseReader::readAsync(std::make_unique<TrickleDevice>(stream, 5, &closed)));
        QCOMPARE(events.size(), 300);
        QCOMPARE(events.first(), sse("e", "0"));
        QCOMPARE(events.last(), sse("e", "299"));
        QVERIFY(closed);
    }

    void readsABodyInMemory()
    {
        QCOMPARE(readAll(SseReader::readAsync(QByteArray("data: a\n\ndata: b"))),
                 (Events{sse(std::nullopt, "a"), sse(std::nullopt, "b")}));
    }

    void aDroppedSequenceClosesItsStream()
    {
        bool closed = false;
        bool closedWhileReading = true;
        const SseEvent first = CorvaneTest::wait([](bool *closed, bool *closedWhileReading) -> QCoro::Task<SseEvent> {
            auto sequence = SseReader::readAsync(
                std::make_unique<TrickleDevice>(QByteArray("data: 1\n\ndata: 2\n\n"), 4, closed));
            auto it = co_await sequence.begin();
            *closedWhileReading = *closed;
            co_return *it;
        }(&closed, &closedWhileReading));
        QCOMPARE(first, sse(std::nullopt, "1"));
        QVERIFY(!closedWhileReading);
        QVERIFY(closed);
    }

    void aStopEndsTheReading()
    {
        std::stop_source stop;
        bool closed = false;
        try {
            CorvaneTest::wait([](std::stop_source *stop, bool *closed) -> QCoro::Task<void> {
                auto sequence = SseReader::readAsync(
                    std::make_unique<TrickleDevice>(QByteArray("data: 1\n\ndata: 2\n\n"), 64, closed),
                    stop->get_token());
                auto it = co_await sequence.begin();
                stop->request_stop();
                co_await ++it;
            }(&stop, &closed));
            QFAIL("no failure");
        } catch (const OperationCanceledException &) {
        }
        QVERIFY(closed);
    }
};

CORVANE_TEST_MAIN(SseReaderTest)
#include "SseReaderTest.moc"
