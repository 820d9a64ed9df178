#pragma once

// Reads back what the real diagnostics log wrote to its file since this object
// was made: the texts of one category's entries, in order.

#include <Corvane.Core/Diagnostics/DiagnosticLog.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace CorvaneTest {

class LogLines
{
public:
    LogLines()
        : m_path(Corvane::Core::Diagnostics::DiagnosticLog::path().value_or(QString()))
        , m_start(m_path.isEmpty() ? 0 : QFileInfo(m_path).size())
    {
    }

    // The text after "[category] " of each entry of the category written since.
    QStringList entries(const QString &category) const
    {
        QFile file(m_path);
        if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_start);
        const QString marker = QStringLiteral("Z [") + category + QStringLiteral("] ");
        QStringList out;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(marker);
            if (at == 23) // after "yyyy-MM-dd HH:mm:ss.zzz"
                out.append(line.mid(at + marker.size()));
        }
        return out;
    }

private:
    QString m_path;
    qint64 m_start;
};

} // namespace CorvaneTest
