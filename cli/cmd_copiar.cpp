/*
 * Copies the installation the saved settings reach into a PostgreSQL database named by the
 * options. The target's login is built into a LoginSettings, and its connection string is checked
 * to name a server before either side is opened. copyInstallation streams its progress lines to
 * stderr. Its verification, and the config command that would switch the settings over, go to
 * stdout. A non-empty target comes back as a usage error.
 */
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/password_input.h"
#include "common/shared_objects.h"
#include "platform/connection.h"
#include "platform/engine_errors.h"
#include "schema/copy_installation.h"
#include "schema/schema.h"
#include "settings/login.h"

#include <cstdio>

namespace quotas::cli {

// Copies the installation in use to a PostgreSQL database; the settings are
// left pointing where they were until the printed command is run.
int copiar(const QStringList& args)
{
    const Options options(QStringLiteral("copiar"), args);
    LoginSettings to;
    to.securityInfo = QStringLiteral("False");
    to.dataSource = options.value(QStringLiteral("data-source")).trimmed();
    to.catalog = options.value(QStringLiteral("catalog")).trimmed();
    to.user = options.value(QStringLiteral("user"));
    // true marks the target as a server, which has a password to ask for, as config passes when
    // its data source names PostgreSQL.
    to.password = passwordOption(options, QStringLiteral("copiar"), true);
    const std::optional<QString> sslMode = sslModeOption(options, QStringLiteral("copiar"));
    // An empty mode when --ssl-mode is absent; the printed command adds the option only when it
    // was given.
    to.sslMode = sslMode.value_or(QString());
    if (to.dataSource.isEmpty() || to.catalog.isEmpty())
        throw UsageError(QStringLiteral("copiar: faltam --data-source ou --catalog."));
    Connection target(QStringLiteral("copiar"));
    target.setConnectionString(connectionString(to));
    // The engine is read back from the connection string just built, so a data source that names a
    // file is refused before anything is opened.
    if (ConnectionTarget::fromConnectionString(target.connectionString()).engine != Engine::PostgreSQL)
        throw UsageError(QStringLiteral("copiar: o destino tem de ser um servidor PostgreSQL (HOST ou HOST,PORTA), não um "
                                        "ficheiro."));
    connectOrFail();
    target.open();
    try {
        const CopyVerification verification = copyInstallation(Data().SqlServer, target, [](const QString& line) {
            std::fputs((line + u'\n').toUtf8().constData(), stderr);
        });
        // The password is not printed: the command reads it as config asks.
        const QString command = QStringLiteral("quotas config --data-source %1 --catalog %2 --user %3%4 --password-stdin")
                                    .arg(shellWord(to.dataSource), shellWord(to.catalog), shellWord(to.user),
                                         sslMode ? QStringLiteral(" --ssl-mode ") + *sslMode : QString());
        std::fputs((verification.text() + u'\n' + verification.indexes
                    + QStringLiteral("Cópia concluída e verificada. Para passar a usar o servidor:\n  ")
                    + command + u'\n')
                       .toUtf8()
                       .constData(),
                   stdout);
    } catch (const TargetNotEmpty& e) {
        throw UsageError(QStringLiteral("copiar: ") + e.message());
    }
    return 0;
}

}  // namespace quotas::cli
