/*
 * Works out which settings file to use and explains why one cannot be used. The path comes from
 * one set at run time, else from the QUOTAS_REGISTRY environment variable, else from a fixed
 * system path. The set path lives in a function-local static, so setRegistryPath must run before
 * registryPath is read. settingsProblem checks existence, then readability, then parsing through
 * RegistryFile::load, and stops at the first failure.
 */
#include "settings/settings_location.h"

#include "platform/errors.h"
#include "settings/registry_file.h"

#include <QFile>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace quotas {

namespace {

QString& givenPath()
{
    // An empty string means no path was set, so registryPath falls through to the environment.
    static QString path;
    return path;
}

}  // namespace

QString systemRegistryPath()
{
    return QStringLiteral("/etc/quotas/registry.reg");
}

void setRegistryPath(const QString& path)
{
    givenPath() = path;
}

QString registryPath()
{
    if (!givenPath().isEmpty())
        return givenPath();
    const QString fromEnvironment = qEnvironmentVariable("QUOTAS_REGISTRY");
    return fromEnvironment.isEmpty() ? systemRegistryPath() : fromEnvironment;
}

SettingsProblem settingsProblem(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const bool there = ::access(name.constData(), F_OK) == 0;
    // errno is read only after access failed. EACCES means a parent folder blocked the check, so
    // the file may exist; that case falls to the unreadable branch below, with missing false.
    if (!there && errno != EACCES)
        return {true, QStringLiteral("Não foi encontrada a configuração da base de dados em %1.\n\nEscreva-a com \"quotas "
                                     "config\".")
                          .arg(path)};
    // A folder this account may not enter hides the file as well as its mode.
    if (!there || ::access(name.constData(), R_OK) != 0) {
        const passwd* account = ::getpwuid(::getuid());
        // getpwuid can return null for an account with no password entry, and then a placeholder
        // name is shown instead.
        const QString user = account ? QString::fromLocal8Bit(account->pw_name) : QStringLiteral("NOME");
        return {false, QStringLiteral("A configuração da base de dados existe em %1, mas a conta \"%2\" não a pode ler.\n\n"
                                      "Peça ao administrador que junte a conta ao grupo quotas (sudo adduser %2 quotas) e "
                                      "volte a entrar na sessão.")
                           .arg(path, user)};
    }
    try {
        // Only a QuotasError becomes a problem, with its message as the text and missing false.
        RegistryFile::load(path);
    } catch (const QuotasError& e) {
        return {false, e.message()};
    }
    return {};
}

}  // namespace quotas
