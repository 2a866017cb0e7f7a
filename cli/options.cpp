/*
 * Builds a command-line parser for one command from that command's entry in the command table and
 * parses the given arguments strictly. It then checks that the number of file operands is the one
 * the entry asks for. number() and sslModeOption() read single options and check them against a
 * range or a fixed set. Every failure throws a UsageError whose text begins with the command's
 * name.
 */
#include "cli/options.h"

#include "cli/commands.h"
#include "platform/connection.h"

namespace quotas::cli {

Options::Options(const QString& command, const QStringList& args)
    : m_command(command)
{
    // The command must be one the table lists; the assert checks this only in debug builds.
    const Command* entry = findCommand(command);
    Q_ASSERT(entry);
    // An option with a value name takes an argument; one without it is a plain flag.
    for (const OptionHelp& option : entry->options)
        m_parser.addOption(option.value ? QCommandLineOption(QString::fromUtf8(option.name), QString::fromUtf8(option.text),
                                                             QString::fromUtf8(option.value))
                                        : QCommandLineOption(QString::fromUtf8(option.name), QString::fromUtf8(option.text)));
    // A single-dash word such as -password is read as one long option rather than as a cluster of
    // one-letter options.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser takes the first element as the program name, so the command goes in front and
    // every real argument is parsed.
    if (!m_parser.parse(QStringList{command} + args))
        throw UsageError(QStringLiteral("%1: %2").arg(command, m_parser.errorText()));
    // An entry with an operand wants exactly one file, and one without it wants none: two files
    // given to a command with an operand fail with "indique 1 ficheiro(s)".
    const int positional = entry->operand ? 1 : 0;
    if (m_parser.positionalArguments().size() != positional)
        throw UsageError(positional == 0
                             ? QStringLiteral("%1: argumentos a mais: %2").arg(command, m_parser.positionalArguments().join(u' '))
                             : QStringLiteral("%1: indique %2 ficheiro(s).").arg(command).arg(positional));
}

int Options::number(const QString& name, int low, int high) const
{
    if (!m_parser.isSet(name))
        throw UsageError(QStringLiteral("%1: falta --%2.").arg(m_command, name));
    bool ok = false;
    // Text that is not a whole number fails here; with low 1 and high 12, "13" fails as well.
    const int n = m_parser.value(name).toInt(&ok);
    if (!ok || n < low || n > high)
        throw UsageError(QStringLiteral("%1: --%2 deve ser um número entre %3 e %4.").arg(m_command, name).arg(low).arg(high));
    return n;
}

std::optional<QString> sslModeOption(const Options& options, const QString& command)
{
    if (!options.isSet(QStringLiteral("ssl-mode")))
        return std::nullopt;
    // The mode is trimmed and lowercased, so " Require " is accepted as "require"; the error
    // quotes the value as it was typed.
    const QString mode = options.value(QStringLiteral("ssl-mode")).trimmed().toLower();
    if (!ConnectionTarget::sslModes().contains(mode))
        throw UsageError(QStringLiteral("%1: --ssl-mode deve ser disable, allow, prefer, require, verify-ca ou "
                                        "verify-full, não \"%2\".")
                             .arg(command, options.value(QStringLiteral("ssl-mode"))));
    return mode;
}

}  // namespace quotas::cli
