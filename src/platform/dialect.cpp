/*
 * Builds the SQL fragments and statements that differ between SQLite and PostgreSQL, each chosen
 * by the engine the Dialect was constructed with. translate passes a shared SQL text through a
 * small tokenizer that splits it into literals, plus signs, spacing and comments, and everything
 * else. It then rewrites string joins and row addresses for the target engine and caches the
 * result under the input text. The other methods return fixed texts, or wrap a column or alias,
 * for callers to compose into statements.
 */
#include "platform/dialect.h"

#include <vector>

namespace quotas {

namespace {

// Only the distinctions translate acts on: whether a literal sits beside a plus, and what spacing
// to skip when looking for that neighbour.
enum class TokenKind {
    Literal,
    Plus,
    Space,
    Other
};

struct Token {
    TokenKind kind;
    QString text;
};

// Every character lands in exactly one token, so joining the token texts in order gives the input
// back; translate relies on this to copy untouched parts verbatim.
std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype start = i;
        if (c == u'\'' || c == u'"') {
            // Literals and quoted names, with the quote doubled inside.
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    // A doubled quote stays inside the token, so 'it''s' is one literal; a quote
                    // that is never closed makes the token run to the end of the text.
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // Only single quotes make a Literal; a double-quoted name counts as Other, so a plus
            // beside it stays arithmetic.
            tokens.push_back({c == u'\'' ? TokenKind::Literal : TokenKind::Other, sql.mid(start, i - start)});
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A line comment runs up to the newline, not including it, and counts as spacing. A
            // plus inside it never becomes a token, and a plus before it looks past it.
            while (i < n && sql[i] != u'\n')
                ++i;
            tokens.push_back({TokenKind::Space, sql.mid(start, i - start)});
        } else if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            tokens.push_back({TokenKind::Space, sql.mid(start, i - start)});
        } else if (c == u'+') {
            ++i;
            tokens.push_back({TokenKind::Plus, QStringLiteral("+")});
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'.') {
            // Dots belong to names, so t.rowid arrives as one token that the rowid rewrite can
            // match whole.
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'.'))
                ++i;
            tokens.push_back({TokenKind::Other, sql.mid(start, i - start)});
        } else {
            // Any other character, such as a parenthesis or a comma, is a token of its own.
            ++i;
            tokens.push_back({TokenKind::Other, sql.mid(start, 1)});
        }
    }
    return tokens;
}

// Returns the nearest non-spacing token before (step -1) or after (step +1) position at, or null
// past either end. The signed index lets the backward search step below zero and stop.
const Token* neighbour(const std::vector<Token>& tokens, size_t at, int step)
{
    for (long j = long(at) + step; j >= 0 && j < long(tokens.size()); j += step) {
        if (tokens[size_t(j)].kind != TokenKind::Space)
            return &tokens[size_t(j)];
    }
    return nullptr;
}

}  // namespace

// The Qt SQL driver names for SQLite and PostgreSQL.
QString Dialect::driverName() const
{
    return m_engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

QString Dialect::translate(const QString& sql) const
{
    // Results are cached under the exact input text, so each distinct statement is tokenized once
    // per Dialect; the mutable cache lets translate stay const.
    const auto cached = m_translated.constFind(sql);
    if (cached != m_translated.constEnd())
        return *cached;
    QString out;
    // The collation is handled first. The recursive call receives a text that no longer contains
    // the searched phrase, so it goes through the plus and rowid pass once. Both the rewritten
    // text and the original end up in the cache.
    if (m_engine == Engine::PostgreSQL && sql.contains(QStringLiteral("COLLATE portugues"))) {
        // The server's ICU collation for Portuguese (Portugal), whatever the
        // database's own locale.
        QString withCollation = sql;
        withCollation.replace(QStringLiteral("COLLATE portugues"), QStringLiteral("COLLATE \"pt-PT-x-icu\""));
        out = translate(withCollation);
        m_translated.insert(sql, out);
        return out;
    }
    // A row's address is written rowid, SQLite's name; the server's is ctid.
    const bool rowid = m_engine == Engine::PostgreSQL && sql.contains(QStringLiteral("rowid"), Qt::CaseInsensitive);
    // Fast path: when there is no plus, and on PostgreSQL no rowid anywhere, the text is returned
    // as it is. The rowid test matches any case-insensitive substring, but in the slow path only
    // whole-token matches are rewritten.
    if (!sql.contains(u'+') && !rowid) {
        out = sql;
    } else {
        const auto tokens = tokenize(sql);
        // Slightly more room than the input, since each rewritten plus grows by one character.
        out.reserve(sql.size() + 8);
        for (size_t t = 0; t < tokens.size(); ++t) {
            const QString& text = tokens[t].text;
            if (tokens[t].kind == TokenKind::Plus) {
                const Token* before = neighbour(tokens, t, -1);
                const Token* after = neighbour(tokens, t, +1);
                // In name + ' ' + surname both pluses sit beside the literal ' ' and become ||; in
                // total + 1 neither does, and it stays +.
                const bool joinsText = (before && before->kind == TokenKind::Literal)
                                       || (after && after->kind == TokenKind::Literal);
                out += joinsText ? QStringLiteral("||") : QStringLiteral("+");
            } else if (rowid && tokens[t].kind == TokenKind::Other
                       && (text.compare(QStringLiteral("rowid"), Qt::CaseInsensitive) == 0
                           || text.endsWith(QStringLiteral(".rowid"), Qt::CaseInsensitive))) {
                // chopped(5) removes the five letters of rowid and keeps any prefix: t.rowid
                // becomes t.ctid, and ROWID becomes ctid.
                out += text.chopped(5) + QStringLiteral("ctid");
            } else {
                out += text;
            }
        }
    }
    m_translated.insert(sql, out);
    return out;
}

QString Dialect::beginTransaction() const
{
    // SQLite: take the writer lock at once, so two writers queue on the busy
    // timeout instead of failing when a reader tries to become a writer.
    return m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString Dialect::lazyCommits(bool on) const
{
    // SQLite in WAL mode with synchronous=NORMAL already commits without
    // waiting for the disk: the log reaches it at each checkpoint.
    if (m_engine == Engine::SQLite)
        return QString();
    return on ? QStringLiteral("SET synchronous_commit TO OFF") : QStringLiteral("RESET synchronous_commit");
}

QString Dialect::durableMark() const
{
    return m_engine == Engine::SQLite ? QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)") : QStringLiteral("SELECT txid_current()");
}

QString Dialect::nullSafeEquals(const QString& column) const
{
    return m_engine == Engine::SQLite ? column + QStringLiteral(" IS ?")
                                      : column + QStringLiteral(" IS NOT DISTINCT FROM ?");
}

// The column text appears several times in the SQLite expression. A stored text "1000,50" is
// trimmed, its comma becomes a point, and it is cast to 1000.5; a stored number passes unchanged.
QString Dialect::storedAmount(const QString& column) const
{
    // PostgreSQL's NUMERIC holds no text.
    return m_engine == Engine::SQLite
               ? QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN CAST(REPLACE(TRIM(%1), ',', '.') AS REAL) ELSE %1 END")
                     .arg(column)
               : column;
}

QString Dialect::storedCents(const QString& column) const
{
    // On SQLite, 12.34 * 100 may come out just off 1234 in floating point; ROUND brings it back to
    // whole cents.
    return m_engine == Engine::SQLite ? QStringLiteral("ROUND(%1 * 100)").arg(storedAmount(column))
                                      : QStringLiteral("ROUND(CAST(%1 AS NUMERIC) * 100)").arg(column);
}

// On SQLite the sum is rounded to two decimals in SQL, so 0.1 + 0.2 is stored as 0.3 without a
// floating tail.
QString Dialect::addToColumn(const QString& column) const
{
    // PostgreSQL keeps money in NUMERIC(12,2), which holds whole cents by itself.
    return m_engine == Engine::SQLite ? QStringLiteral("ROUND(COALESCE(%1, 0) + ?, 2)").arg(storedAmount(column))
                                      : QStringLiteral("COALESCE(%1, 0) + ?").arg(column);
}

QString Dialect::forUpdate() const
{
    return m_engine == Engine::SQLite ? QString() : QStringLiteral(" FOR UPDATE");
}

QString Dialect::transactionLock() const
{
    // The two placeholders take the two numbers; the empty text on SQLite means there is no
    // statement to run.
    return m_engine == Engine::SQLite ? QString() : QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)");
}

QString Dialect::rowAddress() const
{
    return m_engine == Engine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

QString Dialect::selectRowAddress(const QString& alias) const
{
    // With alias m the column is m.rowid or m.ctid; without an alias it is the bare name.
    const QString column = alias.isEmpty() ? rowAddress() : alias + u'.' + rowAddress();
    // PostgreSQL's ctid is read as text, and rowAddressIs casts the bound text back to tid, so the
    // address round-trips as a string.
    return m_engine == Engine::SQLite ? column : column + QStringLiteral("::text");
}

QString Dialect::rowAddressIs(const QString& alias) const
{
    const QString column = alias.isEmpty() ? rowAddress() : alias + u'.' + rowAddress();
    return m_engine == Engine::SQLite ? column + QStringLiteral(" = ?") : column + QStringLiteral(" = CAST(? AS tid)");
}

QString Dialect::keyThenAddress(const QString& key, const QString& alias) const
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    // With key number and alias m this gives "m.number NULLS LAST, m.rowid" on SQLite and the same
    // text ending in m.ctid on PostgreSQL.
    return prefix + key + QStringLiteral(" NULLS LAST, ") + prefix + rowAddress();
}

QString Dialect::catalogName(const QString& table) const
{
    // PostgreSQL folds unquoted names to lower case, so Members appears in its catalogue as
    // members; SQLite keeps the spelling as written.
    return m_engine == Engine::PostgreSQL ? table.toLower() : table;
}

}  // namespace quotas
