#pragma once

// The confirmation dialog of the application's view-model tests: notes every
// question with its detail and answers from a script, without a window.

#include "Gate.h"

#include <Corvane.Desktop/Dialogs/IDialogService.h>

#include <QList>
#include <QString>

namespace CorvaneTest {

class RecordingDialogService final : public Corvane::Desktop::Dialogs::IDialogService
{
public:
    struct Question
    {
        QString question;
        QString detail;
    };

    // Every question asked, in order.
    QList<Question> asked;
    // The answers to give, in order; once used up, `answer`.
    QList<bool> answers;
    bool answer = true;
    // When set, each question stays open until the gate lets it go: a user taking
    // their time (the window may close meanwhile).
    Gate *hold = nullptr;

    QCoro::Task<bool> confirmAsync(QString question, QString detail) override
    {
        asked.append({question, detail});
        const bool reply = answers.isEmpty() ? answer : answers.takeFirst();
        if (hold)
            co_await hold->pass();
        co_return reply;
    }

    QString lastQuestion() const { return asked.isEmpty() ? QString() : asked.last().question; }
    QString lastDetail() const { return asked.isEmpty() ? QString() : asked.last().detail; }
};

} // namespace CorvaneTest
