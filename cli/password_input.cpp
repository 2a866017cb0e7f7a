#include "cli/password_input.h"

#include "cli/commands.h"
#include "cli/options.h"

#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace quotas::cli {

namespace {

QString firstLineOfInput()
{
    QTextStream in(stdin);
    return in.readLine();
}

// Asks on the terminal with its echo off, and puts the echo back whatever
// happens to the reading.
QString askWithoutEcho(const QString& prompt)
{
    // The echo goes off before the prompt shows, so that nothing typed
    // after it is seen; what was typed before it is dropped.
    termios before{};
    const bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    QString typed = firstLineOfInput();
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &before);
    std::fputs("\n", stderr);
    return typed;
}

}  // namespace

QString passwordOption(const Options& options, const QString& command, bool ask)
{
    const bool given = options.isSet(QStringLiteral("password"));
    const bool fromInput = options.isSet(QStringLiteral("password-stdin"));
    if (given && fromInput)
        throw UsageError(QStringLiteral("%1: use --password ou --password-stdin, não as duas.").arg(command));
    if (given)
        return options.value(QStringLiteral("password"));
    if (fromInput)
        return firstLineOfInput();
    if (ask && isatty(STDIN_FILENO))
        return askWithoutEcho(QStringLiteral("Palavra-passe da base de dados: "));
    return QString();
}

}  // namespace quotas::cli
