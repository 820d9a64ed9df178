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
    // `lastRun`: the report is of a crash that closed the previous run.
    CrashViewModel(QString appName, QString report, bool lastRun, QObject *parent = nullptr);
    ~CrashViewModel() override;

    const QString &appName() const { return m_appName; }
    const QString &report() const { return m_report; }
    bool lastRun() const { return m_lastRun; }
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
    bool m_lastRun;
    QString m_status;
};

} // namespace Corvane::Desktop::ViewModels
