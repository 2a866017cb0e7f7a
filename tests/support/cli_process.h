#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

class QObject;
class QProcess;

namespace quotas::test {

// What the quotas program did.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

// Starts the quotas program built with the tests, reading the settings file
// at registry, with input, when given, as its whole standard input; the
// caller waits with finishQuotas (two runs may overlap).
QProcess* startQuotas(QObject* parent, const QString& registry, const QStringList& args,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                      const std::optional<QByteArray>& input = std::nullopt);
CliRun finishQuotas(QProcess* process, int timeoutMs = 300000);

// Runs it to the end, with input on its standard input.
CliRun runQuotas(const QString& registry, const QStringList& args,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                 const QByteArray& input = {});

}  // namespace quotas::test
