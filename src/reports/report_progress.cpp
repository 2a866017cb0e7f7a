#include "reports/report_progress.h"

#include "platform/components.h"
#include "platform/errors.h"
#include "platform/late_binding.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

namespace quotas {

namespace {

int& delay()
{
    static int milliseconds = 1000;
    return milliseconds;
}

}  // namespace

void ReportProgress::setDelay(int milliseconds)
{
    delay() = milliseconds;
}

ReportProgress::ReportProgress(const QString& title, const QString& message, int total)
    : m_title(title), m_message(message), m_total(total)
{
    m_clock.start();
}

ReportProgress::~ReportProgress()
{
    if (m_display)
        tryCallByName(m_display.get(), "terminar");
}

bool ReportProgress::advance()
{
    ++m_done;
    if (m_cancelled)
        return false;
    const qint64 now = m_clock.elapsed();
    if (!m_display && !m_noDisplay && now >= delay()) {
        try {
            m_display = createComponent(QStringLiteral("Velumo.General"));
        } catch (const QuotasError&) {
            // The work goes on without one, as it would have before a second.
            m_noDisplay = true;
            return true;
        }
        tryCallByName(m_display.get(), "Cancelavel");
        callByName(m_display.get(), "Iniciar", {m_total, m_message, m_title});
        callByName(m_display.get(), "setvalor", {m_done});
        return true;
    }
    if (m_display) {
        // The display repaints itself and lets the other windows paint.
        callByName(m_display.get(), "setvalor", {1});
        QVariant cancelled;
        if (tryCallByName(m_display.get(), "Cancelado", {}, &cancelled) && cancelled.toBool())
            m_cancelled = true;
        return !m_cancelled;
    }
    // Before the display shows, the windows still get their paint events.
    if (now - m_lastPump >= 40) {
        m_lastPump = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

}  // namespace quotas
