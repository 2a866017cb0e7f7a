/*
 * Finds the letterhead file for the letters and reads its nome and morada from key=value lines.
 */
#include "reports/letterhead.h"

#include "common/installation.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quotas {

QString letterheadPath()
{
    const QString name = QStringLiteral("letterhead.txt");
    // The administrator's copy in /etc/quotas is edited in place and kept by
    // upgrades; a data folder named in the environment (tests, trials) wins.
    if (qEnvironmentVariableIsEmpty("QUOTAS_DATA_DIR")) {
        QString edited = QStringLiteral("/etc/quotas/") + name;
        if (QFileInfo::exists(edited))
            return edited;
    }
    // qEnvironmentVariableIsEmpty is also true for an unset variable, so only a non-empty
    // QUOTAS_DATA_DIR skips /etc/quotas. This line is also reached when that copy does not exist.
    return QDir(installationDataDir()).filePath(name);
}

Letterhead readLetterhead(const QString& path)
{
    Letterhead letterhead;
    QFile file(path);
    // A missing file is not an error; the letterhead just stays empty. Only a file that exists but
    // cannot be opened throws.
    if (!file.exists())
        return letterhead;
    if (!file.open(QIODevice::ReadOnly))
        throw QuotasError(QStringLiteral("Não foi possível ler o timbre das cartas em \"%1\": %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Each line is split at its first '=', so a value may itself contain '='. Keys ignore
        // case, other keys are skipped, and a repeated key keeps its last value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("nome"))
            letterhead.name = value;
        else if (key == QStringLiteral("morada"))
            letterhead.address = value;
    }
    return letterhead;
}

}  // namespace quotas
