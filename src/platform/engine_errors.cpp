/*
 * Turns a database engine's error, a code plus a text, into a Portuguese sentence for clerks that
 * says what went wrong and what to do. SQLite errors are sorted by the low byte of the extended
 * result code. For access failures the file and its folder are inspected through POSIX account,
 * group and stat calls, and the message carries ready-to-run commands. PostgreSQL errors are
 * sorted by SQLSTATE. Before a session exists, libpq's English failure text is matched word by
 * word, often mapping back onto a SQLSTATE case. shellWord quotes every path placed in a suggested
 * command, and the two explain functions log the raw error to a debug category first.
 * keepInternalMessagesQuiet decides at start-up whether that category is shown or all messages
 * except fatal ones are dropped.
 */
#include "platform/engine_errors.h"

#include "platform/connection.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quotas {

// The category defaults to warnings, so its qCDebug lines stay off unless
// keepInternalMessagesQuiet's QUOTAS_DEBUG rule turns them on.
Q_LOGGING_CATEGORY(engineLog, "quotas.engine", QtWarningMsg)

namespace {

// SQLite's primary result codes (the low byte of an extended one).
enum SqliteCode {
    Error = 1,
    Perm = 3,
    Busy = 5,
    Locked = 6,
    NoMem = 7,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    Constraint = 19,
    Auth = 23,
    NotADb = 26,
};
// A trigger's RAISE(ABORT, '...'): the database's own words.
constexpr int kConstraintTrigger = Constraint | (7 << 8);

QString accountName(uid_t uid)
{
    // Falls back to the numeric id when the system has no entry for it; groupName below does the
    // same for groups.
    const passwd* account = ::getpwuid(uid);
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group* found = ::getgrgid(gid);
    return found ? QString::fromLocal8Bit(found->gr_name) : QString::number(gid);
}

// "é de root:root com o modo 0644", or that it is not there.
QString ownership(const QString& path)
{
    // Zero-initialised so no field is read uninitialised; stat follows a symbolic link to the file
    // it names.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("não existe ou não se consegue ver");
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type: st_mode 0100644 prints as 0644, and a setgid folder as 2775.
    return QStringLiteral("é de %1:%2 com o modo %3")
        .arg(accountName(info.st_uid), groupName(info.st_gid))
        .arg(QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
}

// Tests the effective group first, then the supplementary list. When no group named quotas exists
// the result is false, and sqliteAccess adds the adduser hint.
bool inClerksGroup()
{
    const group* clerks = ::getgrnam("quotas");
    if (!clerks)
        return false;
    if (::getegid() == clerks->gr_gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    // getgroups returns -1 on failure, so the size is clamped to zero rather than turned into a
    // huge unsigned count.
    std::vector<gid_t> groups(size_t(std::max(count, 0)));
    // The second call must return the same count as the first; otherwise the list is not searched
    // and the answer is false.
    if (count > 0 && ::getgroups(count, groups.data()) == count) {
        for (const gid_t gid : groups) {
            if (gid == clerks->gr_gid)
                return true;
        }
    }
    return false;
}

// The file this account may not read or write, who it belongs to, and the
// commands that make it, its folder and its log files the clerks' group's.
QString sqliteAccess(const QString& path, const QString& code)
{
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    const QString account = accountName(::geteuid());
    // A missing folder is reported before anything else, since no access test on the file means
    // anything without it. Mode 2775 makes new files in it take the folder's group.
    if (!QFileInfo::exists(folder))
        return QStringLiteral("a pasta %1 não existe. O administrador cria-a para o grupo quotas com: sudo install -d -g "
                              "quotas -m 2775 %2.")
            .arg(folder, shellWord(folder));
    const bool reads = ::access(QFile::encodeName(file).constData(), R_OK) == 0;
    // SQLite writes the file and, beside it, its -wal and -shm files.
    if (reads && ::access(QFile::encodeName(file).constData(), W_OK) == 0
        && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return QStringLiteral("a base de dados %1 não pôde ser escrita (código SQLite %2), embora a conta \"%3\" possa "
                              "escrever no ficheiro e na pasta: o disco pode estar montado só para leitura. Comunique-o "
                              "ao administrador.")
            .arg(file, code, account);
    // The -wal and -shm files are listed only when they exist, so the suggested chgrp and chmod do
    // not stop on a missing file.
    QStringList files{shellWord(file)};
    for (const char* suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(file + QLatin1String(suffix)))
            files << shellWord(file + QLatin1String(suffix));
    }
    // The verb depends on the read test: a readable file gets "escrever na", an unreadable one
    // "ler a". %7 is the quoted folder and %8 the quoted file list. The folder's g+s makes the
    // -wal and -shm files SQLite creates later take the group.
    QString text = QStringLiteral("a conta \"%1\" não pode %2 base de dados %3 (o ficheiro %4; a pasta %5 %6). O "
                                  "administrador torna-a do grupo quotas, o dos funcionários, com: sudo chgrp quotas %7 %8 "
                                  "&& sudo chmod g+rwxs %7 && sudo chmod g+rw %8")
                       .arg(account, reads ? QStringLiteral("escrever na") : QStringLiteral("ler a"), file, ownership(file),
                            folder, ownership(folder), shellWord(folder), files.join(u' '));
    // The hint to join the group, and to log in again, is added only when this account is not yet
    // in it.
    if (!inClerksGroup())
        text += QStringLiteral("; e junta a conta ao grupo com: sudo adduser %1 quotas (a conta volta depois a entrar na sessão)")
                    .arg(account);
    return text + u'.';
}

// The code arrives as the extended result code in decimal text. An empty or non-numeric code
// leaves ok false, and the switch takes -1, which falls through to the generic message.
QString sqliteError(const ConnectionTarget& target, const EngineError& error)
{
    bool ok = false;
    const int code = error.code.toInt(&ok);
    const QString file = QFileInfo(target.file).absoluteFilePath();
    const QString folder = QFileInfo(target.file).absolutePath();
    // A trigger's own text is shown as it stands, trimmed. With an empty text it falls to the
    // Constraint case below through its low byte.
    if (ok && code == kConstraintTrigger && !error.text.trimmed().isEmpty())
        return error.text.trimmed();
    // Extended codes share their low byte with the primary one: any 10 | (n << 8) lands on IoErr.
    switch (ok ? code & 0xff : -1) {
    case Perm:
    case ReadOnly:
    case CantOpen:
    case Auth:
        // The code is passed on as the original text, so the message shows the full extended code.
        return sqliteAccess(target.file, error.code);
    case Busy:
        // The seconds shown are the target's timeout, the wait that ran out before this error.
        return QStringLiteral("a base de dados %1 está ocupada: outro utilizador está a gravar nela há mais de %2 segundos "
                              "(talvez uma geração, importação ou manutenção noutro posto). Espere que essa operação termine "
                              "e tente de novo.")
            .arg(file)
            .arg(target.timeoutSeconds);
    case Locked:
        return QStringLiteral("uma tabela da base de dados %1 está bloqueada por outra operação deste programa. Tente de novo "
                              "quando ela terminar.")
            .arg(file);
    case NoMem:
        return QStringLiteral("faltou memória para trabalhar na base de dados %1. Feche outros programas e tente de novo.").arg(file);
    case Full:
        return QStringLiteral("o disco da base de dados %1 está cheio (ou a base de dados chegou ao tamanho máximo) e nada "
                              "desta operação foi gravado. Liberte espaço em %2 (\"df -h %3\" mostra o espaço livre) e tente de "
                              "novo.")
            .arg(file, folder, shellWord(folder));
    case Corrupt:
    case NotADb:
        return QStringLiteral("o ficheiro %1 está danificado ou não é uma base de dados SQLite (código SQLite %2). Não o "
                              "altere: peça ao administrador que o verifique (sqlite3 %3 \"PRAGMA integrity_check\") ou que "
                              "reponha a última cópia de segurança.")
            .arg(file, error.code, shellWord(file));
    case IoErr:
        return QStringLiteral("o disco falhou ao ler ou escrever a base de dados %1 (código SQLite %2). Verifique o disco e o "
                              "espaço livre em %3 e tente de novo.")
            .arg(file, error.code, folder);
    case Error: {
        // The message is matched only at its start, and the name runs to the first space: "no such
        // table: members extra" gives members. Other Error texts break to the generic message.
        static const QRegularExpression missing(QStringLiteral("^no such (table|column): ([^ ]+)"));
        const QRegularExpressionMatch found = missing.match(error.text.trimmed());
        if (found.hasMatch() && found.captured(1) == QLatin1String("table"))
            return QStringLiteral("falta a tabela %1 na base de dados %2: crie as tabelas que faltam com \"quotas init-db\".")
                .arg(found.captured(2), file);
        if (found.hasMatch())
            return QStringLiteral("falta a coluna %1 numa tabela da base de dados %2, que não tem a forma esperada. Comunique-o "
                                  "ao administrador.")
                .arg(found.captured(2), file);
        break;
    }
    case Constraint:
        return QStringLiteral("a base de dados %1 recusou um valor por uma das suas regras (código SQLite %2). Comunique-o ao "
                              "administrador.")
            .arg(file, error.code);
    default:
        break;
    }
    // An empty code is shown as "sem código" rather than leaving the sentence with a gap.
    return QStringLiteral("a base de dados %1 devolveu o erro SQLite %2. Comunique este código ao administrador.")
        .arg(file, error.code.isEmpty() ? QStringLiteral("sem código") : error.code);
}

QString serverName(const ConnectionTarget& target)
{
    return QStringLiteral("%1 (porta %2)").arg(target.host).arg(target.port);
}

// The primary message of a server's error as libpq prints it
// ("ERROR:  text\nCONTEXT: ..."), without its severity and the rest.
QString primaryMessage(const QString& text)
{
    // Only the first line is kept. A severity prefix is cut when ":  " appears within the first 16
    // characters: in "ERROR:  x" it sits at 5, so the text from 8 on remains. A line without such
    // a prefix is kept whole.
    QString first = text.trimmed().section(u'\n', 0, 0);
    const qsizetype severity = first.indexOf(QStringLiteral(":  "));
    if (severity > 0 && severity < 16)
        first = first.mid(severity + 3);
    return first.trimmed();
}

QString quotedName(const QString& text)
{
    // The first double-quoted run in the text; an empty string when there is none.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    return quoted.match(text).captured(1);
}

QString serverError(const ConnectionTarget& target, const EngineError& error)
{
    const QString server = serverName(target);
    const QString state = error.code;
    // P0001 is PL/pgSQL's raised exception. As with the SQLite trigger case, the database's own
    // words are shown as they stand.
    if (state == QLatin1String("P0001"))
        return primaryMessage(error.text);
    // Connection loss is tested before the other classes, so a dropped session never reads as a
    // refused value.
    if (meansConnectionLost(state))
        return QStringLiteral("perdeu-se a ligação à base de dados (o servidor %1 parou ou reiniciou, ou a rede falhou).").arg(server);
    if (state.startsWith(QLatin1String("28")))
        return QStringLiteral("o servidor %1 recusou o utilizador \"%2\" ou a palavra-passe. Confirme-os e grave-os de novo com "
                              "\"quotas config\".")
            .arg(server, target.user);
    if (state == QLatin1String("3D000"))
        return QStringLiteral("a base de dados \"%1\" não existe no servidor %2. Crie-a no servidor (createdb) e as tabelas com "
                              "\"quotas init-db\", ou corrija o nome com \"quotas config --catalog\".")
            .arg(target.database, server);
    // The missing name is the first double-quoted name in the primary message; if there is none,
    // the sentence carries an empty name.
    if (state == QLatin1String("42P01"))
        return QStringLiteral("falta a tabela %1 na base de dados \"%2\" do servidor %3: crie as tabelas que faltam com \"quotas "
                              "init-db\".")
            .arg(quotedName(primaryMessage(error.text)), target.database, server);
    if (state == QLatin1String("42703"))
        return QStringLiteral("falta a coluna %1 numa tabela da base de dados \"%2\" do servidor %3, que não tem a forma esperada. "
                              "Comunique-o ao administrador.")
            .arg(quotedName(primaryMessage(error.text)), target.database, server);
    if (state == QLatin1String("42501"))
        return QStringLiteral("o utilizador \"%1\" não tem permissão para esta operação na base de dados \"%2\" do servidor %3 "
                              "(SQLSTATE 42501). Peça ao administrador da base de dados que lha dê.")
            .arg(target.user, target.database, server);
    if (state == QLatin1String("53100"))
        return QStringLiteral("o disco do servidor %1 está cheio e nada desta operação foi gravado. Peça ao administrador do "
                              "servidor que liberte espaço.")
            .arg(server);
    if (state == QLatin1String("53200"))
        return QStringLiteral("faltou memória ao servidor %1 (SQLSTATE 53200). Tente de novo; se voltar a acontecer, comunique-o "
                              "ao administrador do servidor.")
            .arg(server);
    if (state == QLatin1String("53300"))
        return QStringLiteral("o servidor %1 já tem todas as ligações que aceita. Tente de novo dentro de momentos, ou peça ao "
                              "administrador que aumente max_connections.")
            .arg(server);
    // Serialization failure, deadlock and lock-not-available share one message, because the
    // transaction was undone and a retry may succeed.
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03"))
        return QStringLiteral("a operação cruzou-se com a de outro utilizador e foi desfeita (SQLSTATE %1). Tente de novo.")
            .arg(state);
    if (state == QLatin1String("57014"))
        return QStringLiteral("a operação foi cancelada no servidor %1 (tempo esgotado, ou a pedido do administrador). Tente de "
                              "novo.")
            .arg(server);
    if (state.startsWith(QLatin1String("XX")) || state == QLatin1String("58030"))
        return QStringLiteral("o servidor %1 falhou ao ler ou escrever os seus dados (SQLSTATE %2). Peça ao administrador do "
                              "servidor que o verifique.")
            .arg(server, state);
    if (state.startsWith(QLatin1String("22")))
        return QStringLiteral("a base de dados do servidor %1 não aceitou um valor (SQLSTATE %2). Comunique-o ao administrador.")
            .arg(server, state);
    if (state.startsWith(QLatin1String("23")))
        return QStringLiteral("a base de dados do servidor %1 recusou um valor por uma das suas regras (SQLSTATE %2). Comunique-o "
                              "ao administrador.")
            .arg(server, state);
    // Reached only after every named state, when the driver reported no SQLSTATE at all.
    if (state.isEmpty())
        return QStringLiteral("a ligação ao servidor %1 falhou a meio de uma operação. Tente de novo; se voltar a acontecer, "
                              "comunique-o ao administrador.")
            .arg(server);
    return QStringLiteral("o servidor %1 recusou a operação (SQLSTATE %2). Comunique este código ao administrador da base de dados.")
        .arg(server, state);
}

// libpq says why a connection failed only in words (there is no SQLSTATE
// before the session starts); they are read here, in the English that
// Connection::open asks libpq for.
QString serverOpenFailure(const ConnectionTarget& target, const EngineError& error)
{
    const QString server = serverName(target);
    const QString& text = error.text;
    // Case-insensitive substring tests against the whole libpq text. Order matters below: specific
    // phrases come before broader ones such as "SSL".
    const auto says = [&](const char* words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); };
    const QString tlsChoice = QStringLiteral("escolha outro modo com \"quotas config --ssl-mode\"");
    if (says("does not match host name")) {
        static const QRegularExpression names(QStringLiteral("certificate for \"([^\"]*)\""));
        // An empty capture is shown as "outro nome", so the sentence still reads.
        const QString certified = names.match(text).captured(1);
        // The first arg call fills %1, both times, then %2 and %3; the second call fills the
        // lowest marker left, %4, with the port.
        return QStringLiteral("o certificado TLS do servidor é para \"%1\", não para \"%2\", o nome na configuração. Com o modo "
                              "TLS %3 o nome tem de ser o do certificado: grave-o com \"quotas config --data-source %1,%4\", "
                              "ou peça ao administrador um certificado para \"%2\".")
            .arg(certified.isEmpty() ? QStringLiteral("outro nome") : certified, target.host, target.sslMode)
            .arg(target.port);
    }
    if (says("root certificate file")) {
        return QStringLiteral("falta o certificado da autoridade que assina o do servidor %1 (o modo TLS %2 verifica-o): "
                              "ponha-o em %3, ou indique-o na variável PGSSLROOTCERT, ou %4.")
            .arg(server, target.sslMode, quotedName(text), tlsChoice);
    }
    if (says("certificate verify failed") || says("self-signed certificate") || says("unable to get local issuer")
        || says("certificate has expired")) {
        return QStringLiteral("o certificado TLS do servidor %1 não é de uma autoridade em que este posto confie, ou já não vale. "
                              "Ponha o certificado da autoridade em ~/.postgresql/root.crt (ou na variável PGSSLROOTCERT), ou "
                              "peça-o ao administrador.")
            .arg(server);
    }
    if (says("does not support SSL")) {
        return QStringLiteral("o servidor %1 não aceita ligações cifradas (TLS) e a configuração exige-as (modo %2). Peça ao "
                              "administrador do servidor que ligue o TLS, ou %3.")
            .arg(server, target.sslMode, tlsChoice);
    }
    if (says("password authentication failed") || says("authentication failed") || says("no password supplied")
        || (says("role \"") && says("does not exist"))) {
        // Authentication failures are relabelled 28P01 so that serverError's class-28 message is
        // used, with the original text kept.
        return serverError(target, {QStringLiteral("28P01"), text});
    }
    if (says("no pg_hba.conf entry")) {
        return QStringLiteral("o servidor %1 não aceita ligações deste posto para o utilizador \"%2\" na base de dados \"%3\"%4. "
                              "Peça ao administrador do servidor que as autorize (pg_hba.conf).")
            .arg(server, target.user, target.database,
                 says("no encryption") ? QStringLiteral(" sem TLS (pode também experimentar \"quotas config --ssl-mode require\")")
                                       : QString());
    }
    // Checked after the role test, so a message about a missing role is not taken for a missing
    // database.
    if (says("database \"") && says("does not exist"))
        return serverError(target, {QStringLiteral("3D000"), text});
    if (says("too many clients") || says("connection slots are reserved"))
        return serverError(target, {QStringLiteral("53300"), text});
    if (says("starting up") || says("shutting down") || says("recovery mode") || says("not yet accepting connections"))
        return QStringLiteral("o servidor %1 está a arrancar ou a parar. Tente de novo dentro de momentos.").arg(server);
    if (says("Connection refused")) {
        return QStringLiteral("o servidor %1 não aceita ligações (ligação recusada). Confirme que o PostgreSQL está a correr "
                              "nessa máquina e que a máquina e a porta da configuração estão certas (quotas config "
                              "--data-source máquina,porta).")
            .arg(server);
    }
    if (says("could not translate host name") || says("Name or service not known") || says("name resolution")) {
        return QStringLiteral("a máquina \"%1\" não foi encontrada na rede (nome desconhecido). Confirme o nome com \"quotas "
                              "config --data-source\".")
            .arg(target.host);
    }
    if (says("timeout expired") || says("timed out")) {
        // The three arg calls fill %1, %2 and %3 in turn: server, timeout and port.
        return QStringLiteral("o servidor %1 não respondeu em %2 segundos. Confirme que a máquina está ligada e que a rede (e a "
                              "firewall) deixa chegar à porta %3.")
            .arg(server)
            .arg(target.timeoutSeconds)
            .arg(target.port);
    }
    if (says("No route to host") || says("Network is unreachable") || says("Host is unreachable"))
        return QStringLiteral("não há caminho na rede até ao servidor %1. Verifique a ligação deste posto à rede.").arg(server);
    if (says("server closed the connection") || says("terminating connection"))
        return QStringLiteral("o servidor %1 fechou a ligação sem aviso (parou ou reiniciou). Tente de novo dentro de momentos.")
            .arg(server);
    // A catch-all for any other TLS failure, reached only after the specific certificate and
    // support cases above.
    if (says("SSL")) {
        return QStringLiteral("a ligação cifrada (TLS) ao servidor %1 falhou. Confirme o modo TLS da configuração (%2) e os "
                              "certificados, ou %3.")
            .arg(server, target.sslMode, tlsChoice);
    }
    // Setting QUOTAS_DEBUG enables the debug line that explainOpenFailure logs with libpq's raw
    // text.
    return QStringLiteral("o servidor %1 recusou a ligação por uma razão que este programa não conhece. O administrador vê-a "
                          "no registo do servidor, ou correndo o comando com QUOTAS_DEBUG=1.")
        .arg(server);
}

}  // namespace

QString shellWord(const QString& text)
{
    // The pattern needs at least one character, so an empty text is quoted and comes out as ''.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:,@%=-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's dir becomes
    // 'it'\''s dir'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

bool meansConnectionLost(const QString& sqlstate)
{
    // Any class-08 state, plus 57P01, 57P02 and 57P03, means the session is gone; serverError
    // tests this before the other states.
    return sqlstate.startsWith(QLatin1String("08")) || sqlstate == QLatin1String("57P01")
           || sqlstate == QLatin1String("57P02") || sqlstate == QLatin1String("57P03");
}

QString missingDatabaseFile(const QString& file)
{
    // The path is made absolute so the clerk sees which file was looked for, whatever the working
    // folder.
    return QStringLiteral("A base de dados %1 não existe. Se é a primeira vez, crie-a com \"quotas init-db\"; senão, confirme "
                          "o caminho na configuração (quotas config --data-source).")
        .arg(QFileInfo(file).absoluteFilePath());
}

QString explainEngineError(const ConnectionTarget& target, const EngineError& error)
{
    // The raw code and trimmed text are logged before translation; the line appears only when the
    // category's debug level is on.
    qCDebug(engineLog, "%s", qUtf8Printable(QStringLiteral("%1 %2").arg(error.code, error.text.trimmed())));
    return target.engine == Engine::SQLite ? sqliteError(target, error) : serverError(target, error);
}

QString explainOpenFailure(const ConnectionTarget& target, const EngineError& error)
{
    qCDebug(engineLog, "%s", qUtf8Printable(QStringLiteral("%1 %2").arg(error.code, error.text.trimmed())));
    // SQLite open failures go through the same code-based sorting as any other SQLite error.
    if (target.engine == Engine::SQLite)
        return sqliteError(target, error);
    return serverOpenFailure(target, error);
}

namespace {

// Every other message is dropped. A fatal one is printed to stderr, since Qt then ends the
// program.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // A fatal message ends the program: it is the one thing left to say.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

}  // namespace

void keepInternalMessagesQuiet()
{
    // When the variable is set at all, even to an empty value, debug output of every quotas
    // category is turned on and Qt's default handler stays in place. Otherwise the quiet handler
    // replaces it for the rest of the run.
    if (qEnvironmentVariableIsSet("QUOTAS_DEBUG")) {
        QLoggingCategory::setFilterRules(QStringLiteral("quotas.*.debug=true"));
        return;
    }
    qInstallMessageHandler(quietHandler);
}

}  // namespace quotas
