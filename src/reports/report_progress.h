#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QObject;

namespace quotas {

// The progress of a long piece of report work (the pages printed or written
// to a file): nothing while it takes less than about a second, then the
// progress display "Velumo.General" with the count done of the total and,
// where the display offers it, Cancelar. Meanwhile the windows keep
// painting. The display goes when the object does.
class ReportProgress {
public:
    ReportProgress(const QString& title, const QString& message, int total);
    ~ReportProgress();
    ReportProgress(const ReportProgress&) = delete;
    ReportProgress& operator=(const ReportProgress&) = delete;

    // One more done; false once the user has asked to stop.
    bool advance();

    // How long the work goes on before the display shows, in milliseconds.
    static void setDelay(int milliseconds);

private:
    QString m_title;
    QString m_message;
    int m_total;
    int m_done = 0;
    bool m_cancelled = false;
    bool m_noDisplay = false;
    QElapsedTimer m_clock;
    qint64 m_lastPump = 0;
    std::unique_ptr<QObject> m_display;
};

}  // namespace quotas
