/*
 * Sends prepared statements to a PostgreSQL server in libpq's pipeline mode, so that several
 * batches go out before any answer is read. The caller prepares statements outside pipeline mode
 * and sends them with their parameters as text. Each batch is closed with endBatch, which adds a
 * sync point, and next reads one Answer per batch; m_due counts the batches not yet read. The
 * destructor reads what is still due, leaves pipeline mode and deallocates the prepared
 * statements, so ordinary statements can run again. Failures are reported through the Connection,
 * which words them.
 */
#include "platform/pipeline.h"

#include "platform/connection.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QVarLengthArray>
#include <libpq-fe.h>

namespace quotas {

// Nothing means SQL NULL. Doubles use the shortest text that reads back the same: 0.1 is sent as
// "0.1", not "0.10000000000000001". Bools are sent as true or false, and other types through
// toString in UTF-8.
std::optional<QByteArray> serverText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    // The shortest text that reads back as the same number.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime: return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::Bool: return QByteArray(value.toBool() ? "true" : "false");
    default: return value.toString().toUtf8();
    }
}

// Numbers each ? outside single quotes in order, as libpq expects: "a = ? and b = '?'" becomes "a
// = $1 and b = '?'". A doubled quote toggles twice, so the text stays quoted.
QString numberedParameters(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 32);
    int n = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u'?' && !quoted)
            out += u'$' + QString::number(++n);
        else
            out += c;
    }
    return out;
}

namespace {

// No SQLSTATE: the failure belongs to the connection, so only libpq's message remains.
EngineError connectionError(PGconn* pg)
{
    return {QString(), QString::fromUtf8(PQerrorMessage(pg))};
}

EngineError resultError(PGconn* pg, const PGresult* r)
{
    // A null result falls back to the connection's own message.
    if (!r)
        return connectionError(pg);
    return {QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)), QString::fromUtf8(PQresultErrorMessage(r))};
}

}  // namespace

bool Pipeline::available(Connection& connection, Batches batches)
{
    // The transaction depth must match the mode: OwnTransactions only at depth 0, the other mode
    // only inside a transaction. For example, depth 0 with OwnTransactions gives true == true, so
    // the pipeline is available.
    return connection.isOpen() && connection.engine() == Engine::PostgreSQL
           && (connection.transactionDepth() == 0) == (batches == Batches::OwnTransactions)
           && connection.serverConnection() != nullptr;
}

Pipeline::Pipeline(Connection& connection, Batches batches) : m_connection(connection), m_pg(connection.serverConnection())
{
    if (!available(connection, batches))
        throw DbError(QStringLiteral("O envio de instruções em série só é possível numa ligação ao servidor."));
}

Pipeline::~Pipeline()
{
    // Whatever ended the pipeline's use (an answer that failed, the caller's
    // own failure), the answers still due are read and the connection leaves
    // pipeline mode, or the next ordinary statement would fail. A connection
    // lost meanwhile cannot leave it: it refuses every statement from then
    // on, and is closed without one.
    try {
        while (m_due > 0)
            next();
    } catch (...) {
        m_due = 0;
    }
    // Over a broken connection nothing more can be sent, DEALLOCATE included.
    if (PQstatus(m_pg) != CONNECTION_OK)
        return;
    if (PQpipelineStatus(m_pg) != PQ_PIPELINE_OFF) {
        // Answers read in part: the rest are dropped up to the last sync.
        for (int idle = 0; PQexitPipelineMode(m_pg) != 1 && idle < 2 && PQstatus(m_pg) == CONNECTION_OK;) {
            PGresult* r = PQgetResult(m_pg);
            idle = r ? 0 : idle + 1;
            PQclear(r);
        }
    }
    // Still in pipeline mode, PQexec cannot run, so the prepared statements are left on the
    // server.
    if (PQpipelineStatus(m_pg) != PQ_PIPELINE_OFF)
        return;
    for (const QByteArray& name : std::as_const(m_names))
        PQclear(PQexec(m_pg, QByteArray("DEALLOCATE " + name).constData()));
}

int Pipeline::prepare(const QString& sql)
{
    // PQprepare waits for its own answer, which pipeline mode does not allow. Preparing therefore
    // needs every batch read, and leaves pipeline mode first.
    leave();
    // Unique in the session, and apart from the names Qt's driver gives.
    static int made = 0;
    const QByteArray name = "quotas_pipeline_" + QByteArray::number(++made);
    PGresult* r = PQprepare(m_pg, name.constData(), sql.toUtf8().constData(), 0, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const EngineError error = ok ? EngineError{} : resultError(m_pg, r);
    PQclear(r);
    if (!ok)
        m_connection.failStatement(QStringLiteral("preparar uma instrução"), sql, error);
    m_names << name;
    // The index into m_names, which send takes as its statement.
    return int(m_names.size() - 1);
}

void Pipeline::send(int statement, const QVariantList& params)
{
    // Pipeline mode starts with the first send after construction, prepare or leave.
    if (PQpipelineStatus(m_pg) == PQ_PIPELINE_OFF && PQenterPipelineMode(m_pg) != 1)
        m_connection.failStatement(QStringLiteral("enviar instruções em série"), QString(), connectionError(m_pg));
    QList<QByteArray> texts;
    QVarLengthArray<const char*, 32> values;
    texts.reserve(params.size());
    for (const QVariant& param : params) {
        const std::optional<QByteArray> text = serverText(param);
        texts << text.value_or(QByteArray());
        // A null pointer sends SQL NULL.
        values.append(text ? texts.constLast().constData() : nullptr);
    }
    // With no types or lengths, every parameter goes as text and the server takes the types from
    // the prepared statement; the final 0 asks for text results.
    if (PQsendQueryPrepared(m_pg, m_names.at(statement).constData(), int(values.size()), values.constData(), nullptr,
                            nullptr, 0)
        != 1)
        m_connection.failStatement(QStringLiteral("enviar instruções em série"), QString(), connectionError(m_pg));
}

void Pipeline::endBatch()
{
    // The sync closes the batch. The server answers everything up to it with a PGRES_PIPELINE_SYNC
    // result, and after an error it skips the rest of the batch until that point.
    if (PQpipelineSync(m_pg) != 1)
        m_connection.failStatement(QStringLiteral("enviar instruções em série"), QString(), connectionError(m_pg));
    ++m_due;
}

// Reads one batch's results up to its sync. rows is the last statement's count, values holds the
// first row of the last statement that returned rows, and error and sqlstate hold the batch's
// first failure. For example, an INSERT and then a SELECT of 3 rows give rows 3 and the first
// selected row.
Pipeline::Answer Pipeline::next()
{
    if (m_due == 0)
        throw DbError(QStringLiteral("Não há respostas do servidor por ler."));
    Answer answer;
    int idle = 0;
    for (;;) {
        PGresult* r = PQgetResult(m_pg);
        if (!r) {
            // One empty read ends each statement's answers; two in a row
            // mean the server has nothing more to say.
            if (++idle > 1)
                m_connection.failStatement(QStringLiteral("ler as respostas do servidor"), QString(),
                                           connectionError(m_pg));
            continue;
        }
        idle = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK)
            answer.rows = QByteArray(PQcmdTuples(r)).toInt();
        if (status == PGRES_TUPLES_OK) {
            answer.rows = PQntuples(r);
            answer.values.clear();
            for (int c = 0; answer.rows > 0 && c < PQnfields(r); ++c)
                answer.values << (PQgetisnull(r, 0, c) ? QVariant(QMetaType::fromType<QString>())
                                                       : QVariant(QString::fromUtf8(PQgetvalue(r, 0, c))));
        } else if (status == PGRES_FATAL_ERROR && answer.error.isEmpty()) {
            const EngineError error = resultError(m_pg, r);
            answer.sqlstate = error.code;
            answer.error = m_connection.explain(error);
        }
        PQclear(r);
        if (status == PGRES_PIPELINE_SYNC)
            break;
    }
    // Decremented only once the sync has been read. If a read fails first, the batch stays due,
    // and the destructor goes on draining.
    --m_due;
    return answer;
}

void Pipeline::leave()
{
    // Pipeline mode cannot be left while answers are still due, so this refuses instead.
    if (m_due > 0)
        throw DbError(QStringLiteral("Há respostas do servidor por ler."));
    if (PQpipelineStatus(m_pg) != PQ_PIPELINE_OFF && PQexitPipelineMode(m_pg) != 1)
        m_connection.failStatement(QStringLiteral("terminar as instruções em série"), QString(),
                                   connectionError(m_pg));
}

}  // namespace quotas
