// A bank statement as bytes: it reads as a statement whose entries keep
// their promises, or is refused with StatementError; nothing else may happen
// (the files come from outside: a bank, a clerk's download folder).
#include "bank/statement_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QStringList profiles{QStringLiteral(QUOTAS_SOURCE_DIR "/data/bank-profiles")};
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const quotas::Statement statement = quotas::readStatementData(bytes, QStringLiteral("fuzz"), profiles);
        for (const quotas::BankEntry& entry : statement.entries) {
            if (entry.cents < 0 || !entry.booked.isValid())
                std::abort();  // the reconciliation takes both as given
        }
    } catch (const quotas::StatementError&) {
    }
    return 0;
}
