#include "ktbrecordtext.h"
#include "ktbexprrewrite.h"
#include "ktbexprtransfers.h"
#include "ktbfileforms.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktextfuncs.h"
#include "kzlibdevice.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbvaluetexts.h"
#include "ktbrecordproxy.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <QVariant>
#include <memory>

namespace {

const QLatin1String kNullExprPrefix("1:");

[[noreturn]] void badExprStorage(CKTBTable *table, CKTBFieldSchema *fs)
{
    // Both names filled in one pass; the simple data form's value field of an expression field
    // (_Name_Value) is named as the file names it, as every other road names it.
    QString name = fs->fieldName();
    if (name.startsWith(QLatin1Char('_')) && name.endsWith(QLatin1String("_Value")) &&
        fs->extPropDefsObject()->find(QStringLiteral("_OriginFieldKind")))
        name = name.mid(1, name.size() - 7);
    ktbError(format(getKTBi18nStr(KTBRecordTextMsg::BadExprStorage), QList<QVariant>{table->name(), name}),
             KTBCode::Unnumbered);
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''));
}

} // namespace

// ---- blocks ----

void ktbReadTableBlockText(const QString &text, CKTBTable *table, int32_t version, bool simpleDataIntf)
{
    if (text.isEmpty() || !table)
        return;
    QByteArray packed = base64Decode(text.toLatin1());
    QBuffer packedDevice(&packed);
    packedDevice.open(QIODevice::ReadOnly);
    std::unique_ptr<QIODevice> plain(uncompressStream(&packedDevice));
    CKTBTableStreamBuilder(true).loadRecords(plain.get(), table, version > 0 ? version : -1, simpleDataIntf);
}

// ---- key provider ----

KTBKeyProviderPause::KTBKeyProviderPause(CKTBTable *table) : m_table(table), m_generator(table->idGenerator())
{
    if (m_generator)
        m_table->setIDGenerator(nullptr);
}

KTBKeyProviderPause::~KTBKeyProviderPause()
{
    if (!m_generator)
        return;
    m_table->setIDGenerator(m_generator);
    m_generator->Release();
}

// ---- reading ----

KTBRecordTextReader::KTBRecordTextReader(CKTBTable *table, int32_t version, bool simpleDataIntf)
    : m_table(table), m_proxy(new CKTBRecordProxy(table->schema())), m_version(version),
      m_simpleDataIntf(simpleDataIntf), m_map(CKTBTableStreamBuilder::buildFieldMap(table, simpleDataIntf))
{
    m_proxy->AddRef();
}

KTBRecordTextReader::~KTBRecordTextReader()
{
    m_proxy->setCurrentRecord(nullptr);
    m_proxy->Release();
}

void KTBRecordTextReader::readRecordText(const QString &text)
{
    if (m_table->tableKind() == tkPropTable) {
        CKTBRecord *record = m_table->recordCount() > 0 ? m_table->recordAt(0) : nullptr;
        if (!record) {
            record = m_table->newRecordChecked();
            try {
                m_table->insertAt(-1, record);
            } catch (...) {
                record->Release();
                throw;
            }
            record->Release();
        }
        fillRecord(record, text);
        return;
    }
    CKTBRecord *record = m_table->newRecordChecked();
    try {
        fillRecord(record, text);
        m_table->insertAt(-1, record);
    } catch (...) {
        m_proxy->setCurrentRecord(nullptr);
        record->Release();
        throw;
    }
    m_proxy->setCurrentRecord(nullptr);
    record->Release();
}

void KTBRecordTextReader::fillRecord(CKTBRecord *record, const QString &text)
{
    // An empty text is the one empty value of a record of one field (or the record of a table
    // without fields), and no record of more.
    const int stored = m_simpleDataIntf ? m_map.indexes.size() : m_table->schema()->fieldCount();
    if (text.isEmpty() && stored == 0)
        return;
    const QStringList pieces = text.isEmpty() ? QStringList{QString()} : splitOutsideBrackets(text, QLatin1Char(','));
    m_proxy->setCurrentRecord(record);
    if (!m_simpleDataIntf) {
        if (pieces.size() != m_table->schema()->fieldCount())
            ktbErrorFmt(getKTBi18nStr(KTBRecordTextMsg::FieldCountMismatch), m_table->name(), KTBCode::Unnumbered);
        for (int i = 0; i < pieces.size(); ++i)
            applyPiece(i, m_table->schema()->fieldSchemaAt(i)->fieldKind(), pieces.at(i));
        return;
    }
    // One piece per stored field, as without the flag: a line of more or fewer is no record of
    // this table.
    if (pieces.size() != m_map.indexes.size())
        ktbErrorFmt(getKTBi18nStr(KTBRecordTextMsg::FieldCountMismatch), m_table->name(), KTBCode::Unnumbered);
    const int count = pieces.size();
    for (int j = 0; j < count; ++j)
        applyPiece(m_map.indexes.at(j), m_map.kinds.at(j), pieces.at(j));
}

void KTBRecordTextReader::applyPiece(int fieldIndex, int kind, const QString &piece)
{
    CKTBTableSchema *schema = m_table->schema();
    CKTBFieldSchema *fs = schema->fieldSchemaAt(fieldIndex);
    CKTBRecord *record = m_proxy->currentRecord();
    // In the simple data form the stored kind may differ from the field's: the value goes to
    // the data field and the expression text or null-expression mark to its companion after it.
    const bool split = fs->fieldKind() != kind;
    CKTBFieldSchema *companion = split && fieldIndex + 1 < schema->fieldCount() ? schema->fieldSchemaAt(fieldIndex + 1)
                                                                               : nullptr;
    switch (kind) {
    case fkNullExprData: {
        const bool marked = piece.startsWith(kNullExprPrefix);
        applyValue(fieldIndex, marked ? piece.mid(2) : piece);
        if (!split) {
            // After the value, which clears the mark.
            if (marked)
                record->setNullFlag(fs, true);
        } else if (companion) {
            m_proxy->fieldAt(fieldIndex + 1)->setAsBoolean(marked);
        }
        return;
    }
    case fkExpr: {
        QStringList parts = splitOutsideBrackets(piece, QLatin1Char(':'));
        QString value;
        QString expression;
        // The writers write the expression in quotes after the last colon; a value text may hold
        // colons of its own (a date and time) before it.
        if (parts.size() >= 2 && isQuoted(parts.last())) {
            expression = dequotedStr(parts.takeLast(), '\'');
            value = parts.join(QLatin1Char(':'));
        } else if (!parts.isEmpty()) {
            badExprStorage(m_table, fs);
        }
        applyValue(fieldIndex, value);
        if (!split)
            record->storeExpressionText(fs, expression);
        else if (companion)
            m_proxy->fieldAt(fieldIndex + 1)->setAsString(expression);
        return;
    }
    default:
        break;
    }
    if (fs->fieldKind() == fkNestedTable) {
        // An empty piece leaves the nested table as it is.
        const QString block = stripOuterBrackets(piece);
        if (!block.isEmpty())
            ktbReadTableBlockText(block, record->nestedTable(fs), m_version, m_simpleDataIntf);
        return;
    }
    if (piece.isEmpty()) {
        m_proxy->fieldAt(fieldIndex)->setIsNull(true);
        return;
    }
    if (kind == fkEnum) {
        m_proxy->fieldAt(fieldIndex)->setAsInteger(strToInt(piece));
        return;
    }
    applyValue(fieldIndex, piece);
}

void KTBRecordTextReader::applyValue(int fieldIndex, const QString &value)
{
    const KTBDecimalsAsRead asRead;
    CKTBField *field = m_proxy->fieldAt(fieldIndex);
    if (value.isEmpty()) {
        field->setIsNull(true);
        return;
    }
    ktbCheckLineValue(field->schema(), value);
    switch (field->schema()->dataType()) {
    case dtString:
    case dtText: field->setAsString(dequotedStr(value, '\'')); break;
    case dtBlob: field->setBlob(base64Decode(value.toLatin1())); break;
    case dtBoolean:
        // Its truth value was checked with the others' values above.
        field->setAsBoolean(value == QLatin1String("1"));
        break;
    default: field->setAsString(value); break;
    }
}

namespace {
void convertOldRecordExpressions(CKTBTable *table, int32_t version, IKXPEngine *engine, int depth)
{
    const KTBFormatVersions &v = ktbFormatVersions();
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    for (int r = 0; r < table->recordCount(); ++r) {
        CKTBRecord *record = table->recordAt(r);
        for (int f = 0; f < fields->count(); ++f) {
            CKTBFieldSchema *fs = fields->fieldAt(f);
            if (fs->fieldKind() == fkNestedTable && depth == 0) {
                if (CKTBTable *nested = record->nestedTable(fs))
                    convertOldRecordExpressions(nested, version, engine, 1);
                continue;
            }
            if (fs->fieldKind() != fkExpr)
                continue;
            QString text = record->expressionText(fs);
            if (version < v.v1_2_7)
                text = rewriteAggregateSuffixes(text);
            if (version < v.v1_3_8)
                text = convertInListToBrackets(text);
            // Old row references are variables written with "[...]"; texts without one come
            // back from the rewrite as they went in, so they are not parsed.
            if (version < v.v1_7_14 && text.contains(QLatin1Char('[')))
                text = convertRowRefMacroText(engine, text);
            record->storeExpressionText(fs, text);
        }
    }
}
} // namespace

void ktbConvertOldRecordExpressions(CKTBTable *table, int32_t version, IKXPEngine *engine)
{
    convertOldRecordExpressions(table, version, engine, 0);
}
