#pragma once

#include <Corvane.Desktop/ViewModels/AssistantViewModel.h>

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace CorvaneTest {
class AssistantBench;
class ScriptedProvider;
} // namespace CorvaneTest

// What the QML-level assistant tests need from C++: a conversation over a
// scripted provider (set up or not), the provider's script, a clipboard that
// only records, and the dock's width file.
class AssistantTestBench : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(int questions READ questions)

public:
    explicit AssistantTestBench(QObject *parent = nullptr);
    ~AssistantTestBench() override;

    // A new conversation; the earlier ones stay alive until the bench goes.
    Q_INVOKABLE Corvane::Desktop::ViewModels::AssistantViewModel *assistant(bool setUp);
    // The provider's next answer; holdAnswer: one that waits until stopped.
    Q_INVOKABLE void reply(const QString &text);
    Q_INVOKABLE void holdAnswer();
    // Questions the provider was asked since the last assistant().
    int questions() const;
    const QStringList &copied() const { return m_copied; }

    // The dock's width file: its text, or null when it is missing; a null text
    // removes it.
    Q_INVOKABLE QVariant dockFile() const;
    Q_INVOKABLE void setDockFile(const QVariant &text);

Q_SIGNALS:
    void copiedChanged();

private:
    // Every conversation made, each with the bench its service reads keys from.
    std::vector<std::unique_ptr<CorvaneTest::AssistantBench>> m_benches;
    QList<Corvane::Desktop::ViewModels::AssistantViewModel *> m_assistants;
    std::shared_ptr<CorvaneTest::ScriptedProvider> m_provider;
    QStringList m_copied;
};
