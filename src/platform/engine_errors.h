#pragma once

#include <QLoggingCategory>
#include <QString>

namespace quotas {

struct ConnectionTarget;

// A failure as the database engine reported it: SQLite's result code
// (extended where known) or PostgreSQL's SQLSTATE, empty when there is none
// (libpq's own connection failures), and the engine's or driver's text. That
// text is in English and names neither the file nor what to do: it is never
// shown as it stands, only logged for whoever runs with QUOTAS_DEBUG.
struct EngineError {
    QString code;
    QString text;
};

// The failure of a statement, in Portuguese: what happened, the file or the
// server it happened on, and what to do next; the code for the
// administrator where no sentence of its own fits. A message the database
// raises on purpose (a trigger's RAISE, SQLSTATE P0001) keeps its own text.
// Starts in lower case, to follow "...: ".
QString explainEngineError(const ConnectionTarget& target, const EngineError& error);

// Why a connection could not be opened, likewise: the file that cannot be
// read or written and the commands that make it the clerks' group's; the
// server that refuses the login, cannot be found, does not answer, or whose
// certificate is not for its name.
QString explainOpenFailure(const ConnectionTarget& target, const EngineError& error);

// A path or a word as the administrator types it in a shell: as it is when
// nothing in it needs quoting, else between single quotes.
QString shellWord(const QString& text);

// An SQLite file that is not there, with the command that creates it.
QString missingDatabaseFile(const QString& file);

// Whether a statement failed because the server went away (its SQLSTATE says
// the server is stopping, or the connection failed).
bool meansConnectionLost(const QString& sqlstate);

// The engine's own texts, logged (at debug level) for the administrator.
Q_DECLARE_LOGGING_CATEGORY(engineLog)

// For the two programs' main: Qt's and libpq's own warnings (English, and
// meaningless to a clerk) stay off standard error unless QUOTAS_DEBUG is
// set, which also shows the engine's texts above.
void keepInternalMessagesQuiet();

}  // namespace quotas
