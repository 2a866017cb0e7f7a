/*
 * Records progress calls into one shared log, because the component registry builds a fresh
 * RecordingProgress each time; install empties it.
 */
#include "support/recording_progress.h"

#include "platform/components.h"

namespace quotas::test {

ProgressLog& RecordingProgress::log()
{
    static ProgressLog l;
    return l;
}

void RecordingProgress::install()
{
    log() = ProgressLog();
    registerComponent(QStringLiteral("Velumo.General"), [] { return std::make_unique<RecordingProgress>(); });
}

void RecordingProgress::Iniciar(int maximum, const QString& message, const QString& title)
{
    log().calls << QStringLiteral("Iniciar(%1, %2, %3)").arg(maximum).arg(message, title);
    log().value = 0;
    log().showing = true;
}

void RecordingProgress::setvalor(int done)
{
    log().calls << QStringLiteral("setvalor(%1)").arg(done);
    // Adds done rather than setting it, so value counts steps: after Iniciar, setvalor(1) twice
    // gives 2.
    log().value += done;
    if (log().afterStep)
        log().afterStep();
}

void RecordingProgress::terminar()
{
    log().calls << QStringLiteral("terminar()");
    log().showing = false;
}

}  // namespace quotas::test
