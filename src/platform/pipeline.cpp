#include "platform/pipeline.h"

#include "platform/connection.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QVarLengthArray>
#include <libpq-fe.h>

namespace quotas {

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

bool Pipeline::available(Connection& connection, Batches batches)
{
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
    try {
        while (m_due > 0)
            next();
        leave();
        for (const QByteArray& name : std::as_const(m_names))
            PQclear(PQexec(m_pg, QByteArray("DEALLOCATE " + name).constData()));
    } catch (...) {
        // A connection that failed meanwhile reports it on its next use.
    }
}

int Pipeline::prepare(const QString& sql)
{
    leave();
    // Unique in the session, and apart from the names Qt's driver gives.
    static int made = 0;
    const QByteArray name = "quotas_pipeline_" + QByteArray::number(++made);
    PGresult* r = PQprepare(m_pg, name.constData(), sql.toUtf8().constData(), 0, nullptr);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString error = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
        m_connection.failStatement(QStringLiteral("preparar uma instrução"), sql, error);
    m_names << name;
    return int(m_names.size() - 1);
}

void Pipeline::send(int statement, const QVariantList& params)
{
    if (PQpipelineStatus(m_pg) == PQ_PIPELINE_OFF && PQenterPipelineMode(m_pg) != 1)
        m_connection.failStatement(QStringLiteral("enviar instruções em série"), QString(), QString::fromUtf8(PQerrorMessage(m_pg)));
    QList<QByteArray> texts;
    QVarLengthArray<const char*, 32> values;
    texts.reserve(params.size());
    for (const QVariant& param : params) {
        const std::optional<QByteArray> text = serverText(param);
        texts << text.value_or(QByteArray());
        values.append(text ? texts.constLast().constData() : nullptr);
    }
    if (PQsendQueryPrepared(m_pg, m_names.at(statement).constData(), int(values.size()), values.constData(), nullptr,
                            nullptr, 0)
        != 1)
        m_connection.failStatement(QStringLiteral("enviar instruções em série"), QString(), QString::fromUtf8(PQerrorMessage(m_pg)));
}

void Pipeline::endBatch()
{
    if (PQpipelineSync(m_pg) != 1)
        m_connection.failStatement(QStringLiteral("enviar instruções em série"), QString(), QString::fromUtf8(PQerrorMessage(m_pg)));
    ++m_due;
}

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
                                           QString::fromUtf8(PQerrorMessage(m_pg)));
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
        } else if (status == PGRES_FATAL_ERROR && answer.error.isEmpty())
            answer.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (status == PGRES_PIPELINE_SYNC)
            break;
    }
    --m_due;
    return answer;
}

void Pipeline::leave()
{
    if (m_due > 0)
        throw DbError(QStringLiteral("Há respostas do servidor por ler."));
    if (PQpipelineStatus(m_pg) != PQ_PIPELINE_OFF && PQexitPipelineMode(m_pg) != 1)
        m_connection.failStatement(QStringLiteral("terminar as instruções em série"), QString(),
                                   QString::fromUtf8(PQerrorMessage(m_pg)));
}

}  // namespace quotas
