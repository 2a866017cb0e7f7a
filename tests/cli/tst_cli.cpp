// The command line as scripts use it: settings, schema, login, exit statuses.

#include "cli/commands.h"
#include "platform/connection_string.h"
#include "settings/login.h"
#include "settings/settings_location.h"
#include "support/cli_process.h"
#include "support/rows_text.h"
#include "support/test_database.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quotas;
using namespace quotas::test;
using Run = CliRun;

class CliTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    QString registry;

    Run quotas(const QStringList& args) { return runQuotas(registry, args); }

    Run configure() { return quotas({"config", "--data-source", db->dataSource(), "--catalog", db->catalog(), "--user", db->user(), "--password", db->password()}); }

    // What the settings file holds now.
    LoginSettings stored() const
    {
        setRegistryPath(registry);
        LoginSettings read;
        readLoginSettings(read);
        return read;
    }

    // The quotas program run as "nobody" (without any group) when the tests
    // run as root, else as this account.
    Run asClerk(const QStringList& args) const
    {
        QProcess clerk;
        const QStringList all = QStringList{"--registry", registry} + args;
        if (::geteuid() == 0)
            clerk.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", QUOTAS_CLI_BINARY} + all);
        else
            clerk.start(QStringLiteral(QUOTAS_CLI_BINARY), all);
        return finishQuotas(&clerk);
    }

    // The lines of a program's standard error that are not its own
    // Portuguese: Qt's warnings, libpq's notices, the server's words.
    static QStringList englishLines(const QString& err)
    {
        static const QRegularExpression english(
            QStringLiteral("\\b(the|not|unable|failed|error|server|connection|database|statement|query|while|arrived|message|"
                           "warning|fatal|terminating|pipeline|permissions|instead|directory|free)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression qtClass(QStringLiteral("\\bQ[A-Z][A-Za-z]+\\b"));
        QStringList found;
        for (const QString& line : err.split(u'\n')) {
            if (english.match(line).hasMatch() || qtClass.match(line).hasMatch())
                found << line;
        }
        return found;
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>(false);
        registry = db->scratch(QStringLiteral("etc/quotas.reg"));
    }
    void cleanup() { db.reset(); }

    // The password three ways, and login showing it only where Persist
    // Security Info says it may.
    void configWritesAHiddenFileThatLoginReads_data()
    {
        QTest::addColumn<bool>("fromInput");
        QTest::addColumn<QString>("securityInfo");
        QTest::newRow("--password, hidden") << false << "False";
        QTest::newRow("--password-stdin, shown") << true << "True";
    }
    void configWritesAHiddenFileThatLoginReads()
    {
        QFETCH(bool, fromInput);
        QFETCH(QString, securityInfo);
        const QStringList args{"config", "--data-source", db->dataSource(), "--catalog", db->catalog(), "--user", db->user(),
                               "--security-info", securityInfo};
        const Run config = fromInput ? runQuotas(registry, args + QStringList{"--password-stdin"},
                                                 QProcessEnvironment::systemEnvironment(), db->password().toUtf8() + "\n")
                                     : quotas(args + QStringList{"--password", db->password()});
        QCOMPARE(config.status, 0);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(registry).constData(), &info), 0);
        // Written by the administrator where the clerks' group exists, it is theirs to read too.
        const group* clerks = ::geteuid() == 0 ? ::getgrnam("quotas") : nullptr;
        QCOMPARE(info.st_mode & 0777, clerks ? 0640u : 0600u);
        if (clerks)
            QCOMPARE(info.st_gid, clerks->gr_gid);
        const QByteArray text = readBytes(registry);
        QVERIFY(text.startsWith("Windows Registry Editor Version 5.00"));
        QVERIFY(text.contains("\"dtPassword\"=\"b64:"));
        if (!db->password().isEmpty())
            QVERIFY(!text.contains(db->password().toUtf8()));
        const Run login = quotas({"login", "--print-connection-string"});
        QString expected = db->connectionString();
        expected.replace(QStringLiteral("Persist Security Info=False"), QStringLiteral("Persist Security Info=") + securityInfo);
        if (securityInfo == QLatin1String("False"))
            expected.replace(QStringLiteral("Password=") + quoteConnectionValue(db->password()) + u';',
                             QStringLiteral("Password=********;"));
        QCOMPARE(login.out.trimmed() + QString::number(login.status), expected + u'0');
    }

    // At a terminal, without a password option, config asks for it for a
    // server and does not show what is typed.
    void configAsksAtATerminal()
    {
        QProcess terminal;
        terminal.start(QStringLiteral("script"),
                       {"-qec",
                        QStringLiteral("'%1' --registry '%2' config --data-source db.example.org --user quotas")
                            .arg(QStringLiteral(QUOTAS_CLI_BINARY), registry),
                        "/dev/null"});
        QVERIFY(terminal.waitForStarted());
        QVERIFY(terminal.waitForReadyRead(10000));
        terminal.write("s3gredo\n");
        QVERIFY(terminal.waitForFinished(10000));
        const QByteArray seen = terminal.readAll();
        QVERIFY2(seen.contains("Palavra-passe da base de dados: ") && !seen.contains("s3gredo"), seen.constData());
        QCOMPARE(stored().password, QStringLiteral("s3gredo"));
    }

    // Settings missing exit with 2, naming the value and the file; a
    // database that cannot be reached with 1, saying what to do.
    void missingSettingsAndAnUnreachableDatabase()
    {
        const Run login = quotas({"login"});
        QVERIFY2(login.status == 2 && login.err.contains("dtSecurityInfo") && login.err.contains(registry), qPrintable(login.err));
        QCOMPARE(quotas({"init-db"}).status, 2);
        QCOMPARE(quotas({"config", "--data-source", db->scratch("nowhere/none.db")}).status, 0);
        const Run unreachable = quotas({"login"});
        QVERIFY2(unreachable.status == 1 && unreachable.err.contains(db->scratch("nowhere/none.db") + " não existe")
                     && unreachable.err.contains("crie-a com \"quotas init-db\""),
                 qPrintable(unreachable.err));
    }

    void initDbCreatesOnceAndAddsDemoMembers()
    {
        QCOMPARE(configure().status, 0);
        const Run first = quotas({"init-db", "--demo", "25"}), second = quotas({"init-db"});
        QVERIFY2(first.status == 0 && first.out.contains("tbQuotas_Movimentos"), qPrintable(first.err));
        QVERIFY2(second.status == 0 && second.out.contains("já tinha todas as tabelas"), qPrintable(second.err));
        QCOMPARE(db->connection().scalar(QStringLiteral("SELECT COUNT(*) FROM tbSocios")).toInt(), 25);
    }

    // Exit 2 with a message on stderr that names what is wrong; config
    // writes nothing then.
    void usageProblemsExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("no command") << QStringList{} << "quotas --help";
        QTest::newRow("unknown command") << QStringList{"voar"} << "voar";
        QTest::newRow("unknown option") << QStringList{"login", "--depressa"} << "Opção desconhecida 'depressa'";
        QTest::newRow("config without source") << QStringList{"config", "--user", "x"} << "--data-source";
        QTest::newRow("demo not a number") << QStringList{"init-db", "--demo", "muitos"} << "--demo";
        // Regression: these were written into a file that no later run could read.
        QTest::newRow("line break") << QStringList{"config", "--data-source", "q.db", "--user", "a\nb"} << "--user";
        QTest::newRow("control character") << QStringList{"config", "--data-source", "q.db", "--catalog", "a\x01"} << "--catalog";
        QTest::newRow("tab") << QStringList{"config", "--data-source", "q.db", "--security-info", "a\tb"} << "--security-info";
        // Regression: read back as "dados/?ód?/q.db".
        QTest::newRow("outside Windows-1252") << QStringList{"config", "--data-source", "dados/Łódź/q.db"} << "--data-source";
        // Regression: these read back otherwise, or not at all.
        QTest::newRow("255 characters") << QStringList{"config", "--data-source", "q.db", "--catalog", QString(255, u'c')} << "--catalog tem 255 caracteres; a configuração só guarda valores até 254";
        QTest::newRow("leading spaces") << QStringList{"config", "--data-source", "  q.db"} << "--data-source começa por espaços";
        QTest::newRow("unknown TLS mode") << QStringList{"config", "--data-source", "q.db", "--ssl-mode", "sempre"} << "--ssl-mode deve ser disable, allow, prefer, require, verify-ca ou verify-full";
        QTest::newRow("password too long once stored") << QStringList{"config", "--data-source", "q.db", "--password", QString(187, u'p')} << "--password é longa demais";
    }
    void usageProblemsExitWithTwo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const Run run = quotas(args);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        QVERIFY(!QFile::exists(registry));
    }

    // A file rewritten keeps whom it was for; one this account may not read
    // is named as such, with what to ask the administrator.
    void configKeepsTheFilesOwnerGroupAndMode()
    {
        QCOMPARE(quotas({"config", "--data-source", "q.db"}).status, 0);
        const QByteArray path = QFile::encodeName(registry);
        QCOMPARE(::chmod(path.constData(), 0604), 0);
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(path.constData(), 1, 1), 0);
        QCOMPARE(quotas({"config", "--data-source", "outra.db"}).status, 0);
        struct stat info {};
        QCOMPARE(::stat(path.constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0604u);
        QCOMPARE(info.st_uid, root ? 1u : ::geteuid());
        if (!root)
            return;
        // Another account, outside the group, cannot read it.
        QCOMPARE(::chmod(path.constData(), 0600), 0);
        const Run clerk = asClerk({"login"});
        QVERIFY2(clerk.status == 2 && clerk.err.contains(QStringLiteral("A configuração da base de dados existe em %1, mas a conta \"nobody\" não a pode ler").arg(registry))
                     && clerk.err.contains("sudo adduser nobody quotas"),
                 qPrintable(clerk.err));
    }

    // Regression: a malformed file was reported as a missing dtSecurityInfo.
    void aMalformedSettingsFileIsNamedWithItsLine()
    {
        QCOMPARE(configure().status, 0);
        const QByteArray text = readBytes(registry);
        writeBytes(registry, text + "\"dtUser\" sa\r\n");
        const QString line = QStringLiteral("linha %1").arg(text.count('\n') + 1);
        for (const QStringList& args : {QStringList{"login"}, QStringList{"init-db"}, QStringList{"config", "--data-source", "q.db"}}) {
            const Run run = quotas(args);
            QVERIFY2(run.status == 2 && run.err.contains(registry) && run.err.contains(line), qPrintable(run.err));
        }
    }

    // Every command of the table is listed and reachable, with a help of its
    // own (written from the same table as the parser, so its options are not
    // checked one by one here).
    void helpListsEveryCommand()
    {
        const Run general = quotas({"--help"});
        QCOMPARE(general.status, 0);
        for (const cli::Command& command : cli::commands()) {
            QVERIFY2(general.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command.name))), command.name);
            const Run help = quotas({QLatin1String(command.name), QStringLiteral("--help")});
            QVERIFY2(help.status == 0 && help.out.startsWith(QStringLiteral("Utilização: quotas")), command.name);
        }
        const Run version = quotas({"--version"});
        QCOMPARE(version.out + QString::number(version.status), QStringLiteral("quotas " QUOTAS_VERSION "\n0"));
    }

    // The longest values config takes read back whole. The TLS mode is a
    // value of its own beside the five: the connection string gains a piece
    // only for a mode other than prefer, and a later config without the
    // option (a new password) does not loosen it.
    void whatConfigStoresIsReadBackAndKept()
    {
        QCOMPARE(quotas({"config", "--data-source", "q.db", "--catalog", QString(254, u'c'), "--password", QString(186, u'p')}).status, 0);
        QCOMPARE(stored().catalog + stored().password, QString(254, u'c') + QString(186, u'p'));
        const QStringList server{"config", "--data-source", "db.example.org", "--user", "quotas", "--password", "p"};
        QCOMPARE(quotas(server + QStringList{"--ssl-mode", "Verify-Full"}).status, 0);
        QCOMPARE(stored().sslMode, QStringLiteral("verify-full"));
        QVERIFY(connectionString(stored()).endsWith(";Initial Catalog=;SSL Mode=verify-full;Data Provider=SQLOLEDB.1"));
        QCOMPARE(quotas(server).status, 0);
        QCOMPARE(stored().sslMode, QStringLiteral("verify-full"));
        QCOMPARE(quotas(server + QStringList{"--ssl-mode", "prefer"}).status, 0);
        QVERIFY(connectionString(stored()).endsWith(";Initial Catalog=;Data Provider=SQLOLEDB.1"));
    }

    // A database file init-db makes is the group's to write, log files too.
    // Regression: a database file the clerk may not write failed with
    // SQLite's "attempt to write a readonly database", without the file or
    // what to do.
    void aDatabaseTheAccountMayNotWriteIsToldWithItsOwner()
    {
        const QString file = db->scratch(QStringLiteral("var/quotas.db"));
        QCOMPARE(quotas({"config", "--data-source", file}).status, 0);
        QCOMPARE(quotas({"init-db"}).status, 0);
        QVERIFY((QFile::permissions(file) & (QFile::ReadGroup | QFile::WriteGroup)) == (QFile::ReadGroup | QFile::WriteGroup));
        const bool root = ::geteuid() == 0;
        // As an administrator left it: the clerk may read the file, not write it or its folder.
        for (const QString& folder : {db->scratch(QString()), db->scratch("var"), db->scratch("etc")})
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), root ? 0755 : 0555), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), root ? 0644 : 0444), 0);
        QCOMPARE(::chmod(QFile::encodeName(registry).constData(), 0644), 0);
        const Run clerk = asClerk({"gerar", "--ano", "2024", "--mes", "3"});
        const QString& err = clerk.err;
        for (const QString& folder : {db->scratch(QString()), db->scratch("var"), db->scratch("etc")})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(clerk.status, 1);
        QVERIFY2(err.contains(QStringLiteral("não pode escrever na base de dados %1 (o ficheiro é de ").arg(file))
                     && err.contains(root ? QStringLiteral(" com o modo 0644; a pasta %1 é de ").arg(db->scratch("var"))
                                          : QStringLiteral(" com o modo 0444"))
                     && err.contains(QStringLiteral("sudo chgrp quotas %1 %2 && sudo chmod g+rwxs %1 && sudo chmod g+rw %2").arg(db->scratch("var"), file))
                     && englishLines(err).isEmpty(),
                 qPrintable(err));
    }

    // Regression: a server lost in the middle of a run sent ahead printed the
    // Portuguese message followed by 3 to 47 lines of Qt's and libpq's. Here
    // the server warns and then ends the run's own session at one member; Qt
    // also finds a runtime folder it would warn about.
    void aServerLostInARunLeavesOnlyPortugueseOnStandardError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("trigger");  // the write that ends the session
        QTest::newRow("importar") << QStringList{"importar", "--ano", "2024", "--mes", "3", "--tipo", "1"} << "BEFORE UPDATE ON tbQuotas_Movimentos";
        QTest::newRow("gerar") << QStringList{"gerar", "--ano", "2024", "--mes", "4"} << "BEFORE INSERT ON tbQuotas_Movimentos";
        QTest::newRow("manutencao") << QStringList{"manutencao"} << "BEFORE UPDATE ON tbQuotas_Socios";
    }
    void aServerLostInARunLeavesOnlyPortugueseOnStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, trigger);
        if (engineUnderTest() == Engine::SQLite)
            QSKIP("an embedded database has no server to lose");
        QCOMPARE(configure().status, 0);
        QCOMPARE(quotas({"init-db", "--demo", "40"}).status, 0);
        QCOMPARE(quotas({"gerar", "--ano", "2024", "--mes", "3"}).status, 0);
        Connection& c = db->connection();
        // The month's union dues, each deducted in full.
        const QStringList dues = rowsText(c, QStringLiteral("SELECT s.no_tap, m.quota FROM tbQuotas_Movimentos m JOIN tbSocios s ON s.socio_id = m.socio_id WHERE m.tipo = 1 ORDER BY m.socio_id"));
        const QString csv = writeBytes(db->scratch(QStringLiteral("lista.csv")), QString("no_tap|quota\n" + dues.join(u'\n')).replace(u'|', u';').toUtf8());
        // The server's warning first, which libpq would print itself.
        c.execute(QStringLiteral("CREATE FUNCTION perde() RETURNS trigger AS $$ BEGIN RAISE WARNING 'a sessão vai terminar'; PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(1); RETURN NEW; END $$ LANGUAGE plpgsql"));
        c.execute(QStringLiteral("CREATE TRIGGER perde %1 FOR EACH ROW WHEN (NEW.socio_id = 20) EXECUTE FUNCTION perde()").arg(trigger));
        QTemporaryDir runtime;
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.remove(QStringLiteral("QUOTAS_DEBUG"));
        const Run run = runQuotas(registry, args.first() == QLatin1String("importar") ? args + QStringList{csv} : args, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("perdeu-se a ligação à base de dados")) && englishLines(run.err).isEmpty(),
                 qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
