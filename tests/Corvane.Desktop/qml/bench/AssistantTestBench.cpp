/*
 * A QML singleton that gives the assistant QML tests a conversation over a scripted provider. Each
 * assistant() call builds a new AssistantBench and a view model over its service, keeps both until
 * the singleton goes, and makes that bench's provider the one that reply, holdAnswer and questions
 * act on. dockFile and setDockFile read and write the dock's width file directly.
 */
#include "AssistantTestBench.h"

#include <Corvane.Desktop/Views/AssistantDockBase.h>
#include <support/FakeAssistant.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

using Corvane::Desktop::ViewModels::AssistantViewModel;
using Corvane::Desktop::Views::AssistantDockBase;

AssistantTestBench::AssistantTestBench(QObject *parent)
    : QObject(parent)
{
}

// Members are destroyed after this body runs, so the view models are deleted before m_benches.
AssistantTestBench::~AssistantTestBench()
{
    // The conversations go before the keys their services read.
    qDeleteAll(m_assistants);
}

AssistantViewModel *AssistantTestBench::assistant(bool setUp)
{
    auto bench = std::make_unique<CorvaneTest::AssistantBench>();
    // setUp chooses between the bench's scripted provider and its plain one.
    m_provider = setUp ? bench->scripted() : bench->provider();
    auto *vm = new AssistantViewModel(
        bench->service, [] { return Corvane::Assistant::AssistantContext{QStringLiteral("Tests")}; },
        [this](const QString &text) {
            // The clipboard only records: each copy is appended and announced, so QML's copied
            // property updates.
            m_copied.append(text);
            Q_EMIT copiedChanged();
        },
        std::nullopt);
    // Returned to QML, the view model would otherwise be open to garbage collection; the bench
    // deletes it instead.
    QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
    m_assistants.append(vm);
    m_benches.push_back(std::move(bench));
    return vm;
}

void AssistantTestBench::reply(const QString &text)
{
    m_provider->reply(CorvaneTest::answered(text));
}

void AssistantTestBench::holdAnswer()
{
    m_provider->waitForStop();
}

int AssistantTestBench::questions() const
{
    // Zero before the first assistant() call.
    return m_provider ? int(m_provider->asked.size()) : 0;
}

QVariant AssistantTestBench::dockFile() const
{
    QFile file(AssistantDockBase::widthFile());
    if (!file.open(QIODevice::ReadOnly))
        return QVariant::fromValue(nullptr);
    return QString::fromUtf8(file.readAll());
}

void AssistantTestBench::setDockFile(const QVariant &text)
{
    const QString path = AssistantDockBase::widthFile();
    if (text.isNull()) {
        QFile::remove(path);
        return;
    }
    // Creates the folder first, so a write works even when the file was never saved before.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toString().toUtf8());
}
