#include <Corvane.Core/Diagnostics/SecretScrubber.h>
#include <support/TestMain.h>

#include <QRandomGenerator>

using Corvane::Core::Diagnostics::SecretScrubber;
using namespace Qt::StringLiterals;

// The scrubber over large inputs: many generated texts, and one the pattern
// engine gives up on. A program of its own, so the table of single forms in
// SecretScrubberTest stays quick to run while it is worked on.
class SecretScrubberLargeInputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Texts pieced together from secrets of every shape the patterns know, the
    // words they need in any case (or with a unit the engine folds onto an ASCII
    // letter), the units around them, and noise, then now and then cut anywhere:
    // the quick search must never miss a match the engine's own walk finds.
    void quickSearchFindsWhatEveryPositionFinds()
    {
        static const QStringList names = {
            u"password"_s, u"PassWord"_s, u"pa\u017F\u017Fword"_s, u"pwd"_s, u"account key"_s, u"AccountKey"_s,
            u"account\u00A0key"_s, u"api\u212Aey"_s, u"api_key"_s, u"shared access signature"_s,
            u"Shared Access Key"_s, u"client_secret"_s, u"clientSecret"_s, u"refresh token"_s, u"id_token"_s,
            u"accessToken"_s, u"token"_s, u"TOKEN"_s, u"secret"_s, u"\u017Fecret"_s, u"\u017FIG"_s, u"code"_s,
            u"value"_s, u"mypassword"_s, u"x-api-key"_s, u"api-key"_s, u"AccessKey"_s, u"design"_s,
        };
        static const QStringList spaces = {u""_s, u" "_s, u"  "_s, u"\u00A0"_s, u"\u2003"_s, u"\u0085"_s,
                                           u"\u180E"_s, u"\t"_s, u"\r\n"_s};
        static const QStringList values = {u"abc"_s, u"hunter2"_s, u"\"a b\""_s, u"'x y'"_s, u""_s,
                                           u"eyJhbGciOiJ.eyJzdWIiOi.c2ln"_s, u"a\\\"b"_s, QString(QChar(0xD800)),
                                           u"\"never closed"_s, u"'never closed"_s, u"ends in\\"_s,
                                           u"a\\'b"_s};
        static const QStringList headers = {u"Authorization"_s, u"aUTHORIZATION"_s, u"xAuthorization"_s,
                                            u"\"Authorization\""_s, u"'authorization'"_s};
        static const QStringList schemes = {u"Bearer "_s, u"bearer\u00A0"_s, u"Basic "_s, u"Ba\u017Fic "_s, u""_s,
                                            u"Token "_s, u"'Bearer "_s, u"\""_s};
        static const QStringList quotes = {u"\""_s, u"'"_s};
        static const QStringList noise = {
            u"."_s, u"://"_s, u"@"_s, u"/"_s, u":"_s, u"="_s, u"\""_s, u"'"_s, u","_s, u";"_s, u"&"_s, u"{"_s,
            u"}"_s, u"x"_s, u"123"_s, u"_"_s, u"\u200D"_s, u"\u0301"_s, u"\u00E9"_s, u"\u65E5\u672C"_s,
            u"eyJ"_s, u"Bearer"_s, u"The duplicate key value is ("_s, u")"_s, u")."_s, u"Truncated value: '"_s,
            u"'."_s, u"converting the int value '"_s, u"' to"_s, u"\\"_s, u"\n"_s,
        };
        QRandomGenerator random(20240501);
        const auto any = [&random](const QStringList &list) { return list.at(random.bounded(list.size())); };
        int changed = 0;
        constexpr int texts = 20000;
        for (int i = 0; i < texts; ++i) {
            QString text;
            const int count = 1 + random.bounded(6);
            for (int p = 0; p < count; ++p) {
                switch (random.bounded(6)) {
                case 0:
                    text += any(names) + any(spaces) + (random.bounded(2) ? u'=' : u':') + any(spaces) + any(values);
                    break;
                case 1:
                    text += any(headers) + any(spaces) + (random.bounded(2) ? u':' : u'=') + any(spaces)
                        + any(schemes) + any(values);
                    break;
                case 2: {
                    const QString nameQuote = any(quotes);
                    text += nameQuote + any(names) + nameQuote + any(spaces) + u':' + any(spaces) + any(quotes)
                        + any(values) + any(quotes);
                    break;
                }
                case 3:
                    text += (random.bounded(2) ? u"https://user"_s : u"https://"_s) + any(noise) + u"pw@host/"_s;
                    break;
                default:
                    text += any(noise) + any(spaces);
                    break;
                }
            }
            if (random.bounded(3) == 0) {
                const qsizetype from = random.bounded(text.size() + 1);
                text = text.mid(from, random.bounded(text.size() - from + 1));
            }
            const QString quick = SecretScrubber::scrub(text);
            QCOMPARE(quick, SecretScrubber::scrubTryingEveryPosition(text));
            if (quick != text)
                ++changed;
        }
        // Most texts hold something to hide, so the comparison above means something.
        QVERIFY2(changed > texts / 2, qPrintable(QString::number(changed)));
    }

    // A greedy ".*" that has to give back more characters than the engine's
    // match limit allows: the text is hidden whole, secret and all.
    void aTextTheEngineGivesUpOnIsHiddenWhole()
    {
        const QString text = u"password=hunter2 Truncated value: '"_s + QString(16'000'000, u'x');
        QCOMPARE(SecretScrubber::scrub(text), SecretScrubber::unscrubbableText());
        QCOMPARE(SecretScrubber::scrubTryingEveryPosition(text), SecretScrubber::unscrubbableText());
        QCOMPARE(SecretScrubber::withoutSqlValues(text), SecretScrubber::unscrubbableText());
    }
};

CORVANE_TEST_MAIN(SecretScrubberLargeInputTest)
#include "SecretScrubberLargeInputTest.moc"
