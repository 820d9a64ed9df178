/*
 * Drives OpenAIProvider against a fake OpenAI vendor on loopback. Each test scripts the streamed
 * chunks or the model list the vendor answers with, then runs one askAsync or listModelsAsync
 * through the ProviderTest helpers. It then compares the reply, the recorded text pieces, the
 * failure message or the request as sent. init builds a new Cloud before every test and cleanup
 * destroys it, so scripts, keys and recorded requests never carry over from one test to the next.
 * The chat tests cover how chunks fold into one reply, what ends or breaks the stream and the
 * exact request body; the model tests cover filtering by isChatModel and the order of the list.
 */
#include "ProviderTestSupport.h"

#include <Corvane.Assistant/AssistantException.h>
#include <Corvane.Assistant/Providers/OpenAIProvider.h>
#include <support/TestMain.h>

using namespace Corvane::Assistant;
using namespace Corvane::Assistant::Providers;
using namespace Corvane::Fakes;
using namespace ProviderTest;
using json = nlohmann::ordered_json;

namespace {

// The model the settings ask for; a stream that names no model leaves the reply with this one, as
// aStreamWithoutTheEndMarker shows.
const QString Gpt = QStringLiteral("gpt-5");

// A chunk whose first choice's delta holds only the given text.
json content(const QString &text)
{
    return FakeProviders::openAIChunk({{"content", text}});
}

// A chunk with an empty delta, carrying just the finish reason.
json finish(const QString &reason)
{
    return FakeProviders::openAIChunk(json::object(), reason);
}

// A chunk whose delta holds the given tool_calls array unchanged, so a test can leave out or null
// any member of a call.
json toolCalls(json calls)
{
    return FakeProviders::openAIChunk({{"tool_calls", std::move(calls)}});
}

// Unnamed events with the data as written, without the "[DONE]" marker.
FakeResponse frames(const QList<QByteArray> &data)
{
    // Each event has no event name and its data exactly as given, so malformed or oversized values
    // reach the provider's reader untouched.
    QList<FakeEvent> events;
    for (const QByteArray &one : data)
        events.append(FakeEvent{std::nullopt, one});
    return FakeProviders::stream(FakeProviders::eventStream(events));
}

} // namespace

// Each private slot is one Qt Test case, and the _data slots feed their rows to the slot of the
// same name.
class OpenAIProviderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Cloud> m_cloud;
    OpenAIProvider m_provider;

    FakeProviders &vendor() { return m_cloud->providers(); }
    // Settings that point at the fake OpenAI vendor's loopback URL, with gpt-5 unless a test names
    // another model.
    AssistantSettings settings(const QString &model = Gpt) const { return m_cloud->settings(Vendor::OpenAI, model); }

    // The chunks become the vendor's next streamed answer, closed by the end marker, since data
    // appended after openAIChunks is never read (nothingAfterTheEndMarkerIsRead).
    void script(const std::vector<json> &chunks) { vendor().scriptAnswer(Vendor::OpenAI, FakeProviders::openAIChunks(chunks)); }

    // Sends one user turn "Hi" with no actions; when pieces is given, it collects each text piece
    // the provider hands to the callback.
    AssistantReply askOnce(QStringList *pieces = nullptr)
    {
        return ask(m_provider, settings(), {said(AssistantRole::User, QStringLiteral("Hi"))}, {}, pieces);
    }

    // With anything but exactly one chat request, the result is a text such as "2 requests", so
    // the body comparison fails and shows the count.
    QString sentBody()
    {
        const QList<FakeRequest> sent = vendor().answerRequests(Vendor::OpenAI);
        return sent.size() == 1 ? QString::fromUtf8(sent[0].body) : QStringLiteral("%1 requests").arg(sent.size());
    }

private Q_SLOTS:
    void init() { m_cloud = std::make_unique<Cloud>(); }
    void cleanup() { m_cloud.reset(); }

    // The last chunk has usage but no choices: the token counts (120 in, 8 out) and the dated
    // model name are taken from the stream, not from the settings.
    void aTextAnswerWithAUsageChunkWithoutChoices()
    {
        script(FakeProviders::openAIText({QStringLiteral("Two "), QStringLiteral("vaults differ.")},
                                         QStringLiteral("gpt-5-2026-08-07"), QStringLiteral("stop"), 120, 8));
        QStringList pieces;
        const AssistantReply reply = askOnce(&pieces);
        QCOMPARE(reply, (AssistantReply{QStringLiteral("Two vaults differ."), QStringLiteral("gpt-5-2026-08-07"), 120,
                                        8, QStringLiteral("stop"), false, std::nullopt}));
        // The first chunk's empty content is not handed on.
        QCOMPARE(pieces, (QStringList{QStringLiteral("Two "), QStringLiteral("vaults differ.")}));
    }

    // The stream's gpt-5-mini replaces the requested gpt-5, and the null usage on the first chunk
    // does not stop the usage-only last chunk from setting 5 and 2.
    void usageWithoutAnyChoicesMember()
    {
        json usage{{"id", "chatcmpl-fake"}, {"model", "gpt-5-mini"}, {"usage", {{"prompt_tokens", 5}, {"completion_tokens", 2}}}};
        json nullUsage = content(QStringLiteral("ok"));
        nullUsage["usage"] = nullptr; // every chunk but the last says so
        script({nullUsage, finish(QStringLiteral("stop")), usage});
        QCOMPARE(askOnce(), (AssistantReply{QStringLiteral("ok"), QStringLiteral("gpt-5-mini"), 5, 2,
                                            QStringLiteral("stop"), false, std::nullopt}));
    }

    // Fixes the chat request: its path, the bearer header, the event-stream accept header, and no
    // Anthropic-style headers. The body is compared as text, so the order of its members is part
    // of the contract.
    void theRequestAsSentWithActions()
    {
        ask(m_provider, settings(), wholeConversation(), twoActions());
        const QList<FakeRequest> sent = vendor().answerRequests(Vendor::OpenAI);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].path, QStringLiteral("/v1/chat/completions"));
        QCOMPARE(sent[0].query, QString());
        QCOMPARE(sent[0].header("Authorization"), "Bearer " + Key.toUtf8());
        QCOMPARE(sent[0].header("accept"), QByteArray("text/event-stream"));
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent[0].header("x-api-key"), std::nullopt);
        QCOMPARE(sent[0].header("anthropic-version"), std::nullopt);
        // Both Action messages join one assistant message whose content is the first call's text;
        // the second call's blank text adds nothing. Arguments go as JSON strings even when they
        // are "not json". A tool's schema text is parsed into an object, a blank schema becomes
        // {}, and non-ASCII text is sent as raw UTF-8.
        QCOMPARE(sentBody(),
                 QStringLiteral(
                     R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},"max_completion_tokens":16000,)"
                     R"("messages":[{"role":"system","content":"You are Corvane."},)"
                     R"({"role":"user","content":"Which secrets differ?"},)"
                     R"({"role":"assistant","content":"Let me look."},)"
                     R"({"role":"assistant","content":"Comparing the vaults.","tool_calls":[)"
                     R"({"id":"call_1","type":"function","function":{"name":"compare_vaults","arguments":)"
                     "\"{\\\"vaults\\\": [\\\"kv-a\\\", \\\"kv-b\\\"]}\"}},"
                     R"({"id":"call_2","type":"function","function":{"name":"list_secrets","arguments":"not json"}}]},)"
                     R"({"role":"tool","tool_call_id":"call_1","content":"3 differ"},)"
                     R"({"role":"tool","tool_call_id":"call_2","content":"12 secrets"},)"
                     R"({"role":"user","content":"CONTEXT\nTool: Key Vault\nTask: Grüße\nEND CONTEXT"}],)"
                     R"("tools":[{"type":"function","function":{"name":"list_secrets","description":"Lists the secrets of a vault.",)"
                     R"("parameters":{"type":"object","properties":{"vault":{"type":"string"}}}}},)"
                     R"({"type":"function","function":{"name":"select_secret","description":"Opens a secret.","parameters":{}}}]})"));
    }

    // Calls with empty or blank text give a null content, missing or blank arguments become "{}",
    // and an empty result is still sent, as an empty string.
    void callsWithoutTextOrArguments()
    {
        ask(m_provider, settings(),
            {said(AssistantRole::User, QStringLiteral("q")),
             call(QString(), QStringLiteral("a"), QStringLiteral("list_secrets"), std::nullopt),
             call(QStringLiteral(" "), QStringLiteral("b"), QStringLiteral("check_rules"), QStringLiteral("  ")),
             result(QStringLiteral("r"), QStringLiteral("a")), result(QString(), QStringLiteral("b")),
             said(AssistantRole::User, QStringLiteral("ctx"))});
        // No offered actions: no "tools" member.
        QCOMPARE(sentBody(),
                 QStringLiteral(
                     R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},"max_completion_tokens":16000,)"
                     R"("messages":[{"role":"system","content":"You are Corvane."},{"role":"user","content":"q"},)"
                     R"({"role":"assistant","content":null,"tool_calls":[)"
                     R"({"id":"a","type":"function","function":{"name":"list_secrets","arguments":"{}"}},)"
                     R"({"id":"b","type":"function","function":{"name":"check_rules","arguments":"{}"}}]},)"
                     R"({"role":"tool","tool_call_id":"a","content":"r"},{"role":"tool","tool_call_id":"b","content":""},)"
                     R"({"role":"user","content":"ctx"}]})"));
    }

    // The three argument fragments for index 0 are joined in arrival order, with their spaces
    // kept, into one arguments string.
    void aToolCallWhoseArgumentsArriveInPieces()
    {
        script(joined({{content(QStringLiteral("Looking."))},
                       FakeProviders::openAIToolCall(0, QStringLiteral("call_a"), QStringLiteral("show_history"),
                                                     {QStringLiteral("{\"vault\":"), QStringLiteral(" \"kv-a\", "),
                                                      QStringLiteral("\"name\":\"db\"}")}),
                       {finish(QStringLiteral("tool_calls"))}}));
        const AssistantReply reply = askOnce();
        QCOMPARE(reply.text, QStringLiteral("Looking."));
        QCOMPARE(reply.stopReason, QStringLiteral("tool_calls"));
        QCOMPARE(reply.calls, (QList<AssistantCall>{{QStringLiteral("call_a"), QStringLiteral("show_history"),
                                                     QStringLiteral("{\"vault\": \"kv-a\", \"name\":\"db\"}")}}));
        QVERIFY(reply.needsActions());
    }

    void twoToolCallsComeInIndexOrder()
    {
        // The call at index 1 is announced first; the one at 0 gets no arguments at all.
        script(joined({FakeProviders::openAIToolCall(1, QStringLiteral("call_b"), QStringLiteral("check_rules"),
                                                     {QStringLiteral("{\"vault\":"), QStringLiteral("\"kv-b\"}")}),
                       FakeProviders::openAIToolCall(0, QStringLiteral("call_a"), QStringLiteral("list_secrets"), {}),
                       {finish(QStringLiteral("tool_calls"))}}));
        // Calls come back sorted by index, not in the order they were announced, and a call that
        // got no fragments has arguments "{}".
        QCOMPARE(askOnce().calls, (QList<AssistantCall>{
                                      {QStringLiteral("call_a"), QStringLiteral("list_secrets"), QStringLiteral("{}")},
                                      {QStringLiteral("call_b"), QStringLiteral("check_rules"),
                                       QStringLiteral("{\"vault\":\"kv-b\"}")}}));
    }

    // A call without an index takes the next index after those seen so far: "x" becomes 0, and its
    // "{" plus the later "}" for index 0 make "{}". "y" then becomes 1, and the last chunk's nulls
    // for index 1 keep its id and name.
    void aCallWithoutAnIndexFollowsThoseSoFar()
    {
        script({toolCalls(json::array({{{"id", "x"}, {"function", {{"name", "first"}, {"arguments", "{"}}}}})),
                toolCalls(json::array({{{"index", 0}, {"function", {{"arguments", "}"}}}}})),
                toolCalls(json::array({{{"id", "y"}, {"function", {{"name", "second"}}}}})),
                // Null members change nothing.
                toolCalls(json::array({{{"index", 1}, {"id", nullptr}, {"function", {{"name", nullptr}}}}}))});
        QCOMPARE(askOnce().calls,
                 (QList<AssistantCall>{{QStringLiteral("x"), QStringLiteral("first"), QStringLiteral("{}")},
                                       {QStringLiteral("y"), QStringLiteral("second"), QStringLiteral("{}")}}));
    }

    // An error object in the stream fails the answer with an AssistantException that names the
    // vendor and shows the key as ***. Text streamed before the error has already been handed on,
    // and later chunks are not read.
    void anErrorChunkMidStream()
    {
        script({content(QStringLiteral("Partial ")),
                json{{"error", {{"message", "The server had an error; key " + Key.toStdString()}, {"type", "server_error"}}}},
                content(QStringLiteral("never read"))});
        QStringList pieces;
        QCOMPARE(failureOf([&] { askOnce(&pieces); }),
                 QStringLiteral("OpenAI stopped the answer: The server had an error; key ***"));
        QCOMPARE(pieces, QStringList{QStringLiteral("Partial ")});
    }

    // content_filter marks the reply refused, length makes wasCut true, and stop does neither.
    void theFinishReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("cut");
        QTest::newRow("content filter") << QStringLiteral("content_filter") << true << false;
        QTest::newRow("length") << QStringLiteral("length") << false << true;
        QTest::newRow("stop") << QStringLiteral("stop") << false << false;
    }

    void theFinishReason()
    {
        QFETCH(QString, reason);
        QFETCH(bool, refused);
        QFETCH(bool, cut);
        // A later null finish reason keeps the one before.
        script({content(QStringLiteral("x")), finish(reason), FakeProviders::openAIChunk(json::object())});
        const AssistantReply reply = askOnce();
        QCOMPARE(reply.stopReason, reason);
        QCOMPARE(reply.refused, refused);
        QCOMPARE(reply.wasCut(), cut);
    }

    // Only choices[0] is read, so the second choice's text and its finish reason are both ignored
    // and stopReason stays unset.
    void onlyTheFirstChoiceCounts()
    {
        json two = content(QStringLiteral("first"));
        two["choices"].push_back({{"index", 1}, {"delta", {{"content", "second"}}}, {"finish_reason", "stop"}});
        script({two});
        const AssistantReply reply = askOnce();
        QCOMPARE(reply.text, QStringLiteral("first"));
        QCOMPARE(reply.stopReason, std::nullopt);
    }

    // Bad JSON after the end marker is never parsed, so the answer ends with "done" and does not
    // throw.
    void nothingAfterTheEndMarkerIsRead()
    {
        FakeResponse answer = FakeProviders::openAIChunks({content(QStringLiteral("done"))});
        answer.body += "data: {not json\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"more\"}}]}\n\n";
        vendor().scriptAnswer(Vendor::OpenAI, answer);
        QCOMPARE(askOnce().text, QStringLiteral("done"));
    }

    // A stream that just stops still gives a reply: the text so far, the requested model, zero
    // token counts and no stop reason.
    void aStreamWithoutTheEndMarker()
    {
        vendor().scriptAnswer(Vendor::OpenAI, frames({Corvane::Core::Json::dump(content(QStringLiteral("cut short")))}));
        QCOMPARE(askOnce(), (AssistantReply{QStringLiteral("cut short"), Gpt, 0, 0, std::nullopt, false, std::nullopt}));
    }

    // The reader must reject each row with a JSON exception instead of guessing a value: malformed
    // JSON, a fractional token count, a count that does not fit 32 bits, an index given as text,
    // and an index past 32 bits.
    void aStreamTheReaderCannotTake_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not JSON") << QByteArray("{\"choices\": [");
        QTest::newRow("prompt tokens with a fraction") << QByteArray(R"({"usage":{"prompt_tokens":1.5}})");
        QTest::newRow("completion tokens beyond 32 bits")
            << QByteArray(R"({"usage":{"completion_tokens":-2147483649}})");
        QTest::newRow("a call index as text")
            << QByteArray(R"({"choices":[{"delta":{"tool_calls":[{"index":"0","id":"a"}]}}]})");
        QTest::newRow("a call index beyond 32 bits")
            << QByteArray(R"({"choices":[{"delta":{"tool_calls":[{"index":4294967296}]}}]})");
    }

    void aStreamTheReaderCannotTake()
    {
        QFETCH(QByteArray, data);
        vendor().scriptAnswer(Vendor::OpenAI, frames({data}));
        // The failure reaches the caller as a nlohmann::json::exception.
        QVERIFY_THROWS_EXCEPTION(nlohmann::json::exception, askOnce());
    }

    // The vendor now expects sk-right, so the test key is refused. The chat request and the model
    // request fail with the same message, which names the vendor, masks the key as *** and asks
    // the user to check and save it again.
    void aRefusedKeyIsNamedAndMasked()
    {
        vendor().setKey(Vendor::OpenAI, QStringLiteral("sk-right"));
        const QString expected = QStringLiteral("OpenAI refused the key: Incorrect API key provided: ***. You can find "
                                                "your API key in your account settings. Check it, and save it again.");
        QCOMPARE(failureOf([this] { askOnce(); }), expected);
        QCOMPARE(failureOf([this] { listModels(m_provider, settings()); }), expected);
    }

    // An id is a chat model when it starts with "gpt-" or with "o" and a digit, in either case.
    // "gpt-" later in the id does not count, and neither does "o" followed by a letter or a dash.
    void isChatModel_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("chat");
        QTest::newRow("gpt-") << QStringLiteral("gpt-5") << true;
        QTest::newRow("GPT- in capitals") << QStringLiteral("GPT-4o") << true;
        QTest::newRow("o and a digit") << QStringLiteral("o3") << true;
        QTest::newRow("O and a digit, more after") << QStringLiteral("O4-mini") << true;
        QTest::newRow("o alone") << QStringLiteral("o") << false;
        QTest::newRow("o and a letter") << QStringLiteral("omni-latest") << false;
        QTest::newRow("o and a dash") << QStringLiteral("o-3") << false;
        QTest::newRow("gpt without the dash") << QStringLiteral("gpt5") << false;
        QTest::newRow("gpt- inside") << QStringLiteral("chatgpt-4o-latest") << false;
        QTest::newRow("nothing") << QString() << false;
        const QStringList excluded{
            QStringLiteral("gpt-4o-audio-preview"),   QStringLiteral("gpt-4o-realtime-preview"),
            QStringLiteral("gpt-4o-mini-transcribe"), QStringLiteral("gpt-4o-mini-tts"),
            QStringLiteral("gpt-embedding-x"),        QStringLiteral("gpt-image-1"),
            QStringLiteral("o1-moderation"),          QStringLiteral("gpt-4o-search-preview"),
            QStringLiteral("o3-deep-research"),       QStringLiteral("gpt-3.5-turbo-INSTRUCT"),
            QStringLiteral("gpt-whisper"),            QStringLiteral("gpt-dall-e"),
            QStringLiteral("gpt-sora-2"),             QStringLiteral("gpt-5-codex"),
            QStringLiteral("o4-computer-use")};
        // Each of these ids has a chat prefix but also a word marking another kind of model, such
        // as audio, realtime, tts, embedding, image, moderation, search, deep-research, instruct
        // or codex, in any case, so each must be rejected.
        for (const QString &id : excluded)
            QTest::addRow("%s", qPrintable(id)) << id << false;
    }

    void isChatModel()
    {
        QFETCH(QString, id);
        QFETCH(bool, chat);
        QCOMPARE(OpenAIProvider::isChatModel(id), chat);
    }

    // The fake vendor's own list has three models: the embedding model is dropped, and the two
    // chat models come newest first, each with its id as its name.
    void theModelListRequest()
    {
        // The test cloud's own list: two chat models and an embedding model.
        QCOMPARE(describe(listModels(m_provider, settings())),
                 (QStringList{QStringLiteral("gpt-5 | gpt-5 | 2025-08-07T00:00:00Z"),
                              QStringLiteral("o4-mini | o4-mini | 2025-04-16T00:00:00Z")}));
        const QList<FakeRequest> sent = vendor().modelRequests(Vendor::OpenAI);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].path, QStringLiteral("/v1/models"));
        QCOMPARE(sent[0].query, QString());
        QCOMPARE(sent[0].header("Authorization"), "Bearer " + Key.toUtf8());
        // The model request sends the bearer key, no event-stream accept header and an empty body.
        QCOMPARE(sent[0].header("accept"), std::nullopt);
        QCOMPARE(sent[0].body, QByteArray());
    }

    void theModelList_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // Non-chat ids are dropped however new they are. The rest sort newest first by created,
        // read as Unix seconds and shown in UTC.
        QTest::newRow("chat models only, newest first")
            << QByteArray(R"([{"id":"o3","created":1744000000},{"id":"gpt-4o-realtime-preview","created":1800000000},
                             {"id":"dall-e-3","created":1800000000},{"id":"GPT-5","created":1754524800},
                             {"id":"whisper-1","created":1},{"id":"omni-moderation-latest","created":1800000000}])")
            << QStringList{QStringLiteral("GPT-5 | GPT-5 | 2025-08-07T00:00:00Z"),
                           QStringLiteral("o3 | o3 | 2025-04-07T04:26:40Z")};
        // A created that is missing, null or a string counts as no date. Dated models, even at 0,
        // come before undated ones, and the undated ones sort by id.
        QTest::newRow("undated models come last, by id")
            << QByteArray(R"([{"id":"gpt-z"},{"id":"gpt-b","created":"1744000000"},{"id":"gpt-a","created":null},
                             {"id":"o1","created":0}])")
            << QStringList{QStringLiteral("o1 | o1 | 1970-01-01T00:00:00Z"), QStringLiteral("gpt-a | gpt-a | -"),
                           QStringLiteral("gpt-b | gpt-b | -"), QStringLiteral("gpt-z | gpt-z | -")};
        // An element that is not an object, or whose id is missing, null or empty, is skipped
        // without failing the list.
        QTest::newRow("elements without an id are skipped")
            << QByteArray(R"([{"created":5},{"id":""},{"id":null},7,{"id":"gpt-kept"}])")
            << QStringList{QStringLiteral("gpt-kept | gpt-kept | -")};
        // Equal creation times fall back to id order, so gpt-5 comes before o3.
        QTest::newRow("equal dates by id")
            << QByteArray(R"([{"id":"o3","created":100},{"id":"gpt-5","created":100}])")
            << QStringList{QStringLiteral("gpt-5 | gpt-5 | 1970-01-01T00:01:40Z"),
                           QStringLiteral("o3 | o3 | 1970-01-01T00:01:40Z")};
        // A created too large for a date time gives no date and sorts with the undated models,
        // while -1 is one second before the epoch and still counts as a date.
        QTest::newRow("a time no date can hold is no date")
            << QByteArray(R"([{"id":"gpt-far","created":9223372036854775807},{"id":"gpt-near","created":-1}])")
            << QStringList{QStringLiteral("gpt-near | gpt-near | 1969-12-31T23:59:59Z"),
                           QStringLiteral("gpt-far | gpt-far | -")};
    }

    void theModelList()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        // The row's array becomes the fake vendor's model list, wrapped by FakeProviders into its
        // answer.
        vendor().setModels(Vendor::OpenAI, json::parse(data.toStdString()));
        QCOMPARE(describe(listModels(m_provider, settings())), expected);
    }

    // These bodies are whole responses: a body that is not JSON, and a created value that is
    // fractional or too large for a signed 64-bit integer, must throw.
    void aModelListTheReaderCannotTake_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("a fractional creation time") << QByteArray(R"({"data":[{"id":"gpt-5","created":1.5}]})");
        QTest::newRow("a creation time beyond 64 bits")
            << QByteArray(R"({"data":[{"id":"gpt-5","created":18446744073709551615}]})");
    }

    void aModelListTheReaderCannotTake()
    {
        QFETCH(QByteArray, body);
        // The status is 200, so the failure comes from reading the body and not from the status.
        vendor().scriptModels(Vendor::OpenAI, FakeResponse::text(200, body, "application/json"));
        QVERIFY_THROWS_EXCEPTION(nlohmann::json::exception, listModels(m_provider, settings()));
    }
};

CORVANE_TEST_MAIN(OpenAIProviderTest)
#include "OpenAIProviderTest.moc"
