#pragma once

#include "ViewModelBase.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Corvane::Desktop::ViewModels {

// What the crash window shows and does: the report (already scrubbed), the
// texts around it, and the buttons' actions but "Open logs folder" (the window
// asks LogsFolder itself) and "Close".
class CrashViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the crash handler.")
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString report READ report CONSTANT)
    Q_PROPERTY(bool lastRun READ lastRun CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(QString emailToolTip READ emailToolTip CONSTANT)
    Q_PROPERTY(QString emailSubject READ emailSubject CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // When the error happened: while the app ran on, in the run before this one
    // (it closed the app), or while the app was starting (it cannot go on).
    enum class Moment { Running, LastRun, Start };

    // `lastRun`: the report is of a crash that closed the previous run.
    CrashViewModel(QString appName, QString report, bool lastRun, QObject *parent = nullptr);
    CrashViewModel(QString appName, QString report, Moment moment, QObject *parent = nullptr);
    ~CrashViewModel() override;

    const QString &appName() const { return m_appName; }
    const QString &report() const { return m_report; }
    bool lastRun() const { return m_moment == Moment::LastRun; }
    Moment moment() const { return m_moment; }
    QString heading() const;
    QString note() const;
    QString emailToolTip() const;
    // The name, the three-part version and "crash".
    QString emailSubject() const;
    const QString &status() const { return m_status; }

    // Puts the report on the desktop's clipboard and says so.
    Q_INVOKABLE void copyDetails();
    // Opens the "mailto:" link to support with the subject in the mail program.
    Q_INVOKABLE void emailSupport();

Q_SIGNALS:
    void statusChanged();

private:
    QString m_appName;
    QString m_report;
    Moment m_moment;
    QString m_status;
};

} // namespace Corvane::Desktop::ViewModels
