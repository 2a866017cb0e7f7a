#include "cli/commands.h"
#include "cli/options.h"
#include "common/shared_objects.h"
#include "settings/login.h"
#include "settings/settings_location.h"

#include <cstdio>

namespace quotas::cli {

void missingSetting(const QString& name)
{
    // A value the reader cannot find may be in a file this account may not
    // read, or one it cannot parse: say which file and what to do (or which
    // line), not which value.
    const SettingsProblem problem = settingsProblem(registryPath());
    if (!problem.missing && !problem.text.isEmpty())
        throw UsageError(problem.text);
    throw UsageError(QStringLiteral("falta a configuração \"%1\" em %2 (use \"quotas config\").").arg(name, registryPath()));
}

void connectOrFail()
{
    DataEnvironment& data = Data();
    // What General::Login does, keeping the name of a missing setting.
    const LoginOutcome outcome = quotas::login(data.SqlServer, data.SqlServer_Prints);
    if (!outcome.ok)
        missingSetting(outcome.missing);
}

int login(const QStringList& args)
{
    const Options options(QStringLiteral("login"), args);
    connectOrFail();
    if (options.isSet(QStringLiteral("print-connection-string"))) {
        // Persist Security Info says whether the password may be shown with
        // the rest of the connection's settings.
        LoginSettings settings;
        readLoginSettings(settings);
        if (settings.securityInfo.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) != 0)
            settings.password = QStringLiteral("********");
        std::fputs((connectionString(settings) + u'\n').toUtf8().constData(), stdout);
    } else
        std::fputs("Ligação à base de dados estabelecida.\n", stdout);
    return 0;
}

}  // namespace quotas::cli
