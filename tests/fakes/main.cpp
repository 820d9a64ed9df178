// corvane-fake-cloud [--port N]: the demo cloud (DemoCloud.h) as a program of its
// own, for trying the application without Azure. Prints its origin, then serves
// until killed.

#include "DemoCloud.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Corvane::Fakes;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-fake-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The loopback test cloud of Corvane Key Vault."));
    parser.addHelpOption();
    // Defaults to 0, which lets the system choose a free port; the port actually used shows in the
    // printed origin.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.process(app);
    bool ok = false;
    // toUInt fails on signs and other non-digits, leaving ok false. The range check then rejects
    // values such as 70000 before the quint16 cast could cut them down.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "corvane-fake-cloud: --port wants a number from 0 to 65535.\n");
        return 2;
    }

    try {
        DemoCloud demo{quint16(port)};
        // Only the origin goes to stdout, flushed at once, so a launching script can read that one
        // line; the vendor endpoints go to stderr.
        std::printf("%s\n", demo.cloud.url().toString().toUtf8().constData());
        std::fprintf(stderr, "Anthropic endpoint: %s\nOpenAI endpoint: %s\n",
                     demo.providers.url(FakeProviders::Vendor::Anthropic).toString().toUtf8().constData(),
                     demo.providers.url(FakeProviders::Vendor::OpenAI).toString().toUtf8().constData());
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "corvane-fake-cloud: %s\n", error.what());
        return 1;
    }
}
