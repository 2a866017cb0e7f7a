#include "cli/commands.h"
#include "cli/options.h"
#include "cli/password_input.h"
#include "platform/connection.h"
#include "platform/connection_string.h"
#include "settings/code_page.h"
#include "settings/login.h"
#include "settings/password.h"
#include "settings/registry_file.h"
#include "settings/settings_location.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <cstdio>

namespace quotas::cli {

namespace {

// The longest value the settings reader takes whole: its buffer holds 255
// single-byte characters, the terminator included.
constexpr int kLongestValue = 254;

// Refuses what the settings file would not give back as it was written.
void requireStorable(const QString& option, const QString& value)
{
    // The reader takes one line per value and Windows-1252 text.
    if (std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw UsageError(QStringLiteral("config: o valor de --%1 tem caracteres de controlo (mudança de linha, "
                                        "tabulação...), que o ficheiro de configuração não guarda.")
                             .arg(option));
    if (fromCodePage1252(toCodePage1252(value)) != value)
        throw UsageError(QStringLiteral("config: o valor de --%1 tem caracteres que o ficheiro de configuração não guarda "
                                        "(só os do alfabeto da Europa Ocidental, Windows-1252).")
                             .arg(option));
    // The reader drops the spaces a value starts with (not those it ends with).
    if (value.startsWith(u' '))
        throw UsageError(QStringLiteral("config: o valor de --%1 começa por espaços, que a leitura da configuração "
                                        "retira: escreva-o sem eles.")
                             .arg(option));
    if (value.size() > kLongestValue)
        throw UsageError(QStringLiteral("config: o valor de --%1 tem %2 caracteres; a configuração só guarda valores "
                                        "até %3 caracteres.")
                             .arg(option)
                             .arg(value.size())
                             .arg(kLongestValue));
}

// The TLS mode a file already holds (a password changed later must not
// loosen it), else the default.
QString storedSslMode(const RegistryFile& file)
{
    if (const std::optional<QByteArray> stored = file.data(loginKeyPath(), sslModeValueName())) {
        QByteArray text = *stored;
        if (text.endsWith('\0'))
            text.chop(1);
        QString mode = fromCodePage1252(text).trimmed().toLower();
        if (ConnectionTarget::sslModes().contains(mode))
            return mode;
    }
    return defaultSslMode();
}

}  // namespace

int config(const QStringList& args)
{
    const Options options(QStringLiteral("config"), args);
    if (!options.isSet(QStringLiteral("data-source")) || options.value(QStringLiteral("data-source")).trimmed().isEmpty())
        throw UsageError(QStringLiteral("config: falta --data-source."));
    for (const char* option : {"data-source", "catalog", "user", "security-info"})
        requireStorable(QLatin1String(option), options.value(QString::fromLatin1(option)));
    const std::optional<QString> sslMode = sslModeOption(options, QStringLiteral("config"));
    // The password is stored in Base64, so any character of it passes, but
    // the stored form is longer than the password.
    // An SQLite file has no password to ask for.
    const bool server = ConnectionTarget::fromConnectionString(
                            QStringLiteral("Data Source=") + quoteConnectionValue(options.value(QStringLiteral("data-source"))))
                            .engine
                        == Engine::PostgreSQL;
    const QString password = encodePassword(passwordOption(options, QStringLiteral("config"), server));
    if (password.size() > kLongestValue)
        throw UsageError(QStringLiteral("config: a palavra-passe de --password é longa demais: guardada (em Base64) "
                                        "ficaria com %1 caracteres, e a configuração só guarda valores até %2 caracteres "
                                        "(uma palavra-passe de até 186 letras sem acentos).")
                             .arg(password.size())
                             .arg(kLongestValue));
    const QString path = registryPath();
    // An existing file keeps its other keys; one we cannot read is not overwritten.
    RegistryFile file;
    try {
        if (QFileInfo::exists(path))
            file = RegistryFile::load(path);
    } catch (const QuotasError& e) {
        throw UsageError(e.message());
    }
    const QString key = loginKeyPath();
    const QString securityInfo =
        options.isSet(QStringLiteral("security-info")) ? options.value(QStringLiteral("security-info")) : QStringLiteral("False");
    file.setString(key, QStringLiteral("dtSecurityInfo"), securityInfo);
    file.setString(key, QStringLiteral("dtUser"), options.value(QStringLiteral("user")));
    file.setString(key, QStringLiteral("dtPassword"), password);
    file.setString(key, QStringLiteral("dtInitialCatalog"), options.value(QStringLiteral("catalog")));
    file.setString(key, QStringLiteral("dtDataSource"), options.value(QStringLiteral("data-source")));
    file.setString(key, sslModeValueName(), sslMode.value_or(storedSslMode(file)));
    file.save(path);
    std::fputs(QStringLiteral("Configuração gravada em %1.\n").arg(path).toUtf8().constData(), stdout);
    return 0;
}

}  // namespace quotas::cli
