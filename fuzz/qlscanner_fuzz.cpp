// Query scripts from arbitrary bytes: scanning and parsing must finish, never crash, and fail
// only with the engine's exceptions.
#include "ktbqlscanner.h"
#include "ktbqlstatement.h"
#include "kvnexception.h"
#include <QString>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    stripSQLComments(text);
    const QStringList statements = splitSQLStatements(text);
    for (const QString &statement : statements)
        sqlStatementKind(statement);
    try {
        std::unique_ptr<CSQLInfoList> list(parseSQLScript(text));
        // Reading the printed form back exercises the printers too.
        std::unique_ptr<CSQLInfoList> again(parseSQLScript(list->toString(0)));
    } catch (const KVNException &) {
    }
    return 0;
}
