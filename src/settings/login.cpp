/*
 * Reads the connection settings from the registry through registry::QueryValue, builds one
 * connection string from them and opens both connections with it. readLoginSettings fills
 * LoginSettings in the order of loginValueNames and decodes the password only once all five values
 * are read. login calls it first and touches no connection when a value is missing.
 */
#include "settings/login.h"

#include "platform/connection.h"
#include "platform/connection_string.h"
#include "settings/password.h"
#include "settings/registry_reader.h"

namespace quotas {

QString loginKeyPath()
{
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nortavel\\Sindicato");
}

QStringList loginValueNames()
{
    return {QStringLiteral("dtSecurityInfo"), QStringLiteral("dtUser"), QStringLiteral("dtPassword"),
            QStringLiteral("dtInitialCatalog"), QStringLiteral("dtDataSource")};
}

QString sslModeValueName()
{
    return QStringLiteral("dtSslMode");
}

QString defaultSslMode()
{
    return QStringLiteral("prefer");
}

QString connectionString(const LoginSettings& s)
{
    // The default mode adds nothing: the string stays the one of the five values.
    const QString mode = s.sslMode.trimmed();
    // An empty mode, or prefer in any letter case once trimmed, adds no piece; any other mode,
    // e.g. require, adds one quoted SSL Mode piece.
    const QString ssl = mode.isEmpty() || mode.compare(defaultSslMode(), Qt::CaseInsensitive) == 0
                            ? QString()
                            : QStringLiteral("SSL Mode=") + quoteConnectionValue(mode) + QStringLiteral(";");
    return QStringLiteral("Provider=MSDataShape.1;") + QStringLiteral("Persist Security Info=")
           + quoteConnectionValue(s.securityInfo) + QStringLiteral(";") + QStringLiteral("Connect Timeout=15;")
           + QStringLiteral("Data Source=") + quoteConnectionValue(s.dataSource) + QStringLiteral(";")
           + QStringLiteral("User ID=") + quoteConnectionValue(s.user) + QStringLiteral(";")
           + QStringLiteral("Password=") + quoteConnectionValue(s.password) + QStringLiteral(";")
           + QStringLiteral("Initial Catalog=") + quoteConnectionValue(s.catalog) + QStringLiteral(";") + ssl
           + QStringLiteral("Data Provider=SQLOLEDB.1");
}

bool readLoginSettings(LoginSettings& settings, QString* missing)
{
    // The pointers follow the order of loginValueNames, so names[i] fills targets[i]; a change to
    // either list must be made in both.
    QString* targets[] = {&settings.securityInfo, &settings.user, &settings.password, &settings.catalog,
                          &settings.dataSource};
    const QStringList names = loginValueNames();
    for (int i = 0; i < names.size(); ++i) {
        // The reader rewrites the path it is given.
        QString keyPath = loginKeyPath();
        QString valueName = names[i];
        const QVariant value = registry::QueryValue(keyPath, valueName);
        // A null marker or an empty value counts as missing: its name goes to missing when a
        // pointer is given, and the fields read before it stay filled.
        if (registry::isNullMarker(value) || registry::isEmptyVariant(value)) {
            if (missing)
                *missing = names[i];
            return false;
        }
        *targets[i] = value.toString();
    }
    // Decoded once, after the loop, so an early return leaves password in its stored form.
    settings.password = decodePassword(settings.password);
    QString keyPath = loginKeyPath();
    QString valueName = sslModeValueName();
    const QVariant mode = registry::QueryValue(keyPath, valueName);
    // The TLS mode is optional: when absent, sslMode is empty, which connectionString treats as
    // the default.
    settings.sslMode = registry::isNullMarker(mode) || registry::isEmptyVariant(mode) ? QString() : mode.toString();
    return true;
}

LoginOutcome login(Connection& sqlServer, Connection& sqlServerPrints)
{
    LoginOutcome outcome;
    LoginSettings settings;
    if (!readLoginSettings(settings, &outcome.missing))
        return outcome;
    // Both connections get the same string; a connection in state 1 is closed first, so the new
    // string takes effect.
    for (Connection* connection : {&sqlServer, &sqlServerPrints}) {
        if (connection->state() == 1)
            connection->close();
        connection->setConnectionString(connectionString(settings));
        connection->open();
    }
    // Reached only when both open calls return without throwing.
    outcome.ok = true;
    return outcome;
}

}  // namespace quotas
