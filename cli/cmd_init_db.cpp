#include "cli/commands.h"
#include "cli/options.h"
#include "generation/dues_counter.h"
#include "platform/connection.h"
#include "schema/demo_data.h"
#include "schema/schema.h"
#include "settings/login.h"
#include "settings/settings_location.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace quotas::cli {

int initDb(const QStringList& args)
{
    const Options options(QStringLiteral("init-db"), args);
    const int demo = options.isSet(QStringLiteral("demo")) ? options.number(QStringLiteral("demo"), 0, 10000000) : 0;
    LoginSettings settings;
    QString missing;
    if (!readLoginSettings(settings, &missing))
        missingSetting(missing);
    Connection connection(QStringLiteral("init-db"));
    connection.setConnectionString(connectionString(settings));
    const ConnectionTarget target = ConnectionTarget::fromConnectionString(connection.connectionString());
    const bool newFile = target.engine == Engine::SQLite && !QFileInfo::exists(target.file);
    if (target.engine == Engine::SQLite)
        QDir().mkpath(QFileInfo(target.file).absolutePath());
    connection.open(Connection::OpenMode::CreateIfMissing);
    const QStringList created = createSchema(connection);
    // Every clerk writes the database a new file becomes: the group (quotas,
    // in a folder that passes its group on, as /var/lib/quotas does) may
    // write it and its log files, which SQLite makes as the database is.
    if (newFile) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile file(target.file + QLatin1String(suffix));
            if (file.exists())
                file.setPermissions(file.permissions() | QFile::ReadGroup | QFile::WriteGroup);
        }
    }
    // Members the host numbered itself must not meet the demo's. Without
    // demo members the host's sequences are none of init-db's business.
    if (demo > 0)
        moveSequencesPastKeys(connection);
    QString report = created.isEmpty() ? QStringLiteral("A base de dados já tinha todas as tabelas.\n")
                                       : QStringLiteral("Tabelas criadas: %1.\n").arg(created.join(QStringLiteral(", ")));
    if (demo > 0)
        report += QStringLiteral("%1 associados de demonstração adicionados.\n").arg(addDemoMembers(connection, demo));
    // A separate step: the tables are there whatever it finds.
    report += addIndexes(connection).text();
    // What would stop a generation run is told here too; the rows are the
    // administrator's to mend, never init-db's.
    const QString counter = counterProblem(connection);
    if (!counter.isEmpty())
        report += counter + QStringLiteral("\nNenhuma linha de tbcontadores foi alterada; a geração de quotas não corre "
                                           "enquanto a tabela estiver assim.\n");
    std::fputs(report.toUtf8().constData(), stdout);
    return 0;
}

}  // namespace quotas::cli
