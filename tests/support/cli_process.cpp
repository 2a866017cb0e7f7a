/*
 * Launches the quotas program under test against a given settings file and collects its exit
 * status and both output streams; startQuotas and finishQuotas split a run so two processes can
 * overlap, and runQuotas joins them.
 */
#include "support/cli_process.h"

#include <QProcess>

namespace quotas::test {

QProcess* startQuotas(QObject* parent, const QString& registry, const QStringList& args,
                      const QProcessEnvironment& environment, const std::optional<QByteArray>& input)
{
    auto* p = new QProcess(parent);
    p->setProcessEnvironment(environment);
    p->start(QStringLiteral(QUOTAS_CLI_BINARY), QStringList{QStringLiteral("--registry"), registry} + args);
    if (input) {
        p->write(*input);
        p->closeWriteChannel();
    }
    return p;
}

CliRun finishQuotas(QProcess* p, int timeoutMs)
{
    // A run past the timeout is killed, and any abnormal exit reports status -1.
    if (!p->waitForFinished(timeoutMs))
        p->kill();
    return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, QString::fromUtf8(p->readAllStandardOutput()),
            QString::fromUtf8(p->readAllStandardError())};
}

CliRun runQuotas(const QString& registry, const QStringList& args, const QProcessEnvironment& environment,
                 const QByteArray& input)
{
    QObject owner;
    return finishQuotas(startQuotas(&owner, registry, args, environment, input));
}

}  // namespace quotas::test
