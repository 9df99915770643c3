/*
 * Implements expression values that carry model objects instead of plain numbers or text. A value
 * keeps a counted reference to what it holds, and its null flag follows that reference: setting
 * null drops the object, and setting an object clears the flag. Interface-holding values check the
 * interface on entry, while field and data values forward each read to the held object through the
 * gate in readable. Table values also convert to and from text, which needs the functions given to
 * ktbSetTableTextServices first. Assignment between values requires matching kinds and shares the
 * held objects.
 */
#include "ktbmodeldata.h"
#include "kconvert.h"
#include "kdomhelpers.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "kzlibdevice.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbmessages.h"
#include "ktbmodeldatahooks.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kxpexception.h"
#include <QDomDocument>

namespace {

constexpr int DataValueInvalidCode = 81;

// The functions that turn tables into XML and back. Either may be unset, so asString and
// setAsString test the one they need and raise an error if it is missing.
KTBTableTextServices g_tableText;

[[noreturn]] void reject(const char *message, int code) { ktbError(getKTBi18nStr(message), code); }

bool offers(IUnknown *value, REFIID iid)
{
    // A successful QueryInterface hands back a counted reference. Only the answer matters here, so
    // it is given back at once and the count ends where it began.
    IUnknown *part = nullptr;
    if (value->QueryInterface(iid, reinterpret_cast<void **>(&part)) != S_OK || !part)
        return false;
    part->Release();
    return true;
}

} // namespace

void ktbRaiseResultTypeInvalid() { ktbError(getKTBi18nStr(KTBMsg::ExprResultTypeInvalid), KTBCode::ExprResultTypeInvalid); }

void ktbSetTableTextServices(const KTBTableTextServices &services) { g_tableText = services; }

// ---- interface-holding values ----------------------------------------------------------------

CKXPCustomIntfData::~CKXPCustomIntfData() { kSafeRelease(m_object); }

void CKXPCustomIntfData::setAsInterface(IUnknown *value)
{
    // The check comes before any change, so a rejected object leaves the value holding what it
    // held before.
    if (value)
        checkObject(value);
    // The new reference is taken before the old one is given back. Setting the object already
    // held, with a count of 1, goes 1, 2, 1; the other order would reach 0 and destroy it.
    if (value)
        value->AddRef();
    IUnknown *old = m_object;
    m_object = value;
    if (old)
        old->Release();
    // For null, m_object is already empty here, so setIsNull only sets the flag.
    setIsNull(!value);
}

void CKXPCustomIntfData::setIsNull(bool value)
{
    CKXPCustomData::setIsNull(value);
    if (value)
        kSafeRelease(m_object);
}

void CKXPCustomIntfData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    // Models, databases, tables, records and views share this C++ base, so the cast alone would
    // let a record into a table value. Comparing dataType as well keeps the kinds apart.
    auto *other = source ? dynamic_cast<CKXPCustomIntfData *>(source) : nullptr;
    if (!other || other->dataType() != dataType())
        ktbRaiseResultTypeInvalid();
    setAsInterface(other->m_object);
}

// This and the other checkObject overrides are reached only with a non-null object, since
// setAsInterface skips the check for null. They go by the interface the object answers to, not by
// its C++ class.
void CKXPModelData::checkObject(IUnknown *value)
{
    if (!offers(value, IID_IKTBModel))
        reject("Parameter must be IKXPModel type", 86);
}

void CKXPDatabaseData::checkObject(IUnknown *value)
{
    if (!offers(value, IID_IKTBDatabase))
        reject("Parameter must be IKXPDatabase type", 87);
}

void CKXPTableData::checkObject(IUnknown *value)
{
    if (!offers(value, IID_IKTBTable))
        reject("Parameter must be IKTBTable type", 88);
}

void CKXPRecordData::checkObject(IUnknown *value)
{
    if (!offers(value, IID_IKTBRecord))
        reject("Parameter must be IKTBRecord type", 89);
}

void CKXPViewData::checkObject(IUnknown *value)
{
    if (!offers(value, IID_IKTBView))
        reject("Parameter must be IKTBView type", 91);
}

// ---- table text ------------------------------------------------------------------------------

QString CKXPTableData::asString()
{
    IUnknown *held = object();
    if (!held)
        return QString();
    IKTBTable *table = nullptr;
    if (held->QueryInterface(IID_IKTBTable, reinterpret_cast<void **>(&table)) != S_OK || !table)
        return QString();
    QDomDocument document = createXMLDocument();
    try {
        IKTBTable *source = table;
        // A table of kind 3 is written as it stands.
        if (table->tableKind() != 3) {
            // A model table is shown through a query of all its rows.
            source = table->executeSQL(QStringLiteral("select *"), false);
            // The model table is given back only once the query has returned. If the query throws,
            // table still names the original and the handler releases it; afterwards it names the
            // result, so one release covers both cases.
            table->Release();
            table = source;
        }
        if (!g_tableText.writeTable)
            kxpError(getKTBi18nStr("The XML form of tables is not installed"), -1);
        g_tableText.writeTable(document, table);
    } catch (...) {
        kSafeRelease(table);
        throw;
    }
    kSafeRelease(table);
    return document.toString(1);
}

void CKXPTableData::setAsString(const QString &value)
{
    // Empty text means no table, not an error. Text that is not empty but decodes to no bytes is
    // rejected below.
    if (value.isEmpty()) {
        setIsNull(true);
        return;
    }
    const QByteArray packed = base64Decode(value.toLocal8Bit());
    QByteArray *packedCopy = new QByteArray(packed);
    KMemoryStream source(packedCopy, true, QIODevice::ReadWrite);
    KBlockMemoryStream expanded;
    if (packed.isEmpty() || !CKVNZlib::uncompress(&source, &expanded)) // bounded by the expansion limit
        kxpError(getKTBi18nStr("Internal Error: uncompress failed!"), -1);
    // Unpacking wrote to this stream, so it is rewound for readAll to start at the first byte.
    expanded.seek(0);
    // The text is read as every road reads a temporary-table document, references beyond the
    // basic plane included.
    if (!g_tableText.readTempTableText)
        kxpError(getKTBi18nStr("The XML form of tables is not installed"), -1);
    IKTBTable *table = g_tableText.readTempTableText(expanded.readAll(), QStringLiteral("2.5.12"));
    if (!table)
        kxpError(getKTBi18nStr("Table text does not hold a table"), -1);
    // setAsInterface takes a reference of its own, so the one received from the reader is given
    // back whether it succeeds or throws.
    try {
        setAsInterface(table);
    } catch (...) {
        table->Release();
        throw;
    }
    table->Release();
}

// ---- field and data-interface values -------------------------------------------------------

bool CKXPObjectReadData::isInvalid() { return CKXPCustomData::isInvalid() || (holds() && objectInvalid()); }

bool CKXPObjectReadData::isNull()
{
    // Holding nothing never claims a value, whatever a caller did to the flag.
    if (CKXPCustomData::isNull() || !holds())
        return true;
    return objectNull();
}

// Gate for the typed reads. Invalid is tested before null, so an invalid value raises code 81 even
// when it is also null. A null one answers false, and the reads then give an empty string, 0,
// false or an empty variant.
bool CKXPObjectReadData::readable()
{
    if (isInvalid())
        ktbError(getKTBi18nStr("Data value invalid"), DataValueInvalidCode);
    return !isNull();
}

QString CKXPObjectReadData::asString() { return readable() ? objectString() : QString(); }
double CKXPObjectReadData::asFloat() { return readable() ? objectFloat() : 0.0; }
int32_t CKXPObjectReadData::asInteger() { return readable() ? objectInteger() : 0; }
bool CKXPObjectReadData::asBoolean() { return readable() ? objectBoolean() : false; }
QVariant CKXPObjectReadData::asVariant() { return readable() ? objectVariant() : QVariant(); }

CKXPFieldData::~CKXPFieldData() { release(); }

void CKXPFieldData::release()
{
    // The member is cleared before Release, so code run by the field's destruction finds nothing
    // held here.
    CKTBField *old = m_field;
    m_field = nullptr;
    if (old)
        static_cast<KInterfaceObject *>(old)->Release();
}

void CKXPFieldData::setAsInterface(IUnknown *value)
{
    release();
    CKTBField *field = nullptr;
    if (value) {
        field = dynamic_cast<CKTBField *>(value);
        if (!field) {
            // The previous field is already released at this point, so a rejected object leaves
            // the value null, unlike in CKXPCustomIntfData.
            CKXPCustomData::setIsNull(true);
            reject("Parameter must be IKXPData type", 92);
        }
        static_cast<KInterfaceObject *>(field)->AddRef();
    }
    m_field = field;
    setIsNull(!field);
}

void CKXPFieldData::setIsNull(bool value)
{
    CKXPCustomData::setIsNull(value);
    if (value)
        release();
}

IUnknown *CKXPFieldData::asInterfaceObj() { return m_field ? static_cast<IKTBField *>(m_field) : nullptr; }

void CKXPFieldData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    auto *other = source ? dynamic_cast<CKXPFieldData *>(source) : nullptr;
    if (!other)
        ktbRaiseResultTypeInvalid();
    // Both values end up on the same field with one reference each. Reads go to the field at each
    // access, so a later change to it shows in both.
    setAsInterface(other->m_field ? static_cast<IKTBField *>(other->m_field) : nullptr);
}

namespace {
IKTBProvider *providerOf(CKTBField *field) { return static_cast<IKTBProvider *>(field); }
} // namespace

// The object reads use m_field unchecked. Their callers in CKXPObjectReadData test holds first, or
// pass through readable, which does; a direct call on an empty value would dereference null.
bool CKXPFieldData::objectInvalid() { return providerOf(m_field)->isIllegal(); }
bool CKXPFieldData::objectNull() { return providerOf(m_field)->isNull(); }
QString CKXPFieldData::objectString() { return providerOf(m_field)->asString(); }
double CKXPFieldData::objectFloat() { return providerOf(m_field)->asFloat(); }
int32_t CKXPFieldData::objectInteger() { return providerOf(m_field)->asInteger(); }
bool CKXPFieldData::objectBoolean() { return providerOf(m_field)->asBoolean(); }
QVariant CKXPFieldData::objectVariant() { return providerOf(m_field)->asVariant(); }

CKXPDataIntfData::~CKXPDataIntfData() { release(); }

void CKXPDataIntfData::release()
{
    CKXPCustomData *old = m_value;
    m_value = nullptr;
    if (old)
        old->Release();
}

void CKXPDataIntfData::setAsInterface(IUnknown *value)
{
    release();
    CKXPCustomData *data = nullptr;
    if (value) {
        // The cast asks for the C++ class, so an object that merely offers a data interface
        // without deriving from CKXPCustomData is rejected.
        data = dynamic_cast<CKXPCustomData *>(value);
        // A value never holds itself: its reads would recurse.
        if (!data || data == this) {
            CKXPCustomData::setIsNull(true);
            reject("Parameter must be IKXPData type", 92);
        }
        data->AddRef();
    }
    m_value = data;
    setIsNull(!data);
}

void CKXPDataIntfData::setIsNull(bool value)
{
    CKXPCustomData::setIsNull(value);
    if (value)
        release();
}

IUnknown *CKXPDataIntfData::asInterfaceObj() { return m_value ? static_cast<IKXPData *>(m_value) : nullptr; }

void CKXPDataIntfData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    auto *other = source ? dynamic_cast<CKXPDataIntfData *>(source) : nullptr;
    if (!other)
        ktbRaiseResultTypeInvalid();
    setAsInterface(other->m_value ? static_cast<IKXPData *>(other->m_value) : nullptr);
}

// These reads go through the held value's own public reads, so nesting works: a value holding a
// value that holds a field reads that field, and null or invalid passes outward.
bool CKXPDataIntfData::objectInvalid() { return m_value->isInvalid(); }
bool CKXPDataIntfData::objectNull() { return m_value->isNull(); }
QString CKXPDataIntfData::objectString() { return m_value->asString(); }
double CKXPDataIntfData::objectFloat() { return m_value->asFloat(); }
int32_t CKXPDataIntfData::objectInteger() { return m_value->asInteger(); }
bool CKXPDataIntfData::objectBoolean() { return m_value->asBoolean(); }
QVariant CKXPDataIntfData::objectVariant() { return m_value->asVariant(); }

// ---- arrays --------------------------------------------------------------------------------

void ktbReleaseArrayEntry(CKTBTable *table)
{
    if (table)
        static_cast<IKTBTable *>(table)->Release();
}

void ktbReleaseArrayEntry(CKTBRecord *record)
{
    if (record)
        static_cast<IKTBRecord *>(record)->Release();
}

CKXPDatabaseDynArrayData::~CKXPDatabaseDynArrayData() { dropList(); }

void CKXPDatabaseDynArrayData::dropList()
{
    delete m_list;
    m_list = nullptr;
}

void CKXPDatabaseDynArrayData::setAsPointer(void *value)
{
    dropList();
    // The list given is not kept: the array starts empty and is filled through asPointer.
    m_list = new CKTBDatabaseArray(value != nullptr);
    // With a null argument this drops the list just created, so asPointer then answers null.
    setIsNull(!value);
}

void CKXPDatabaseDynArrayData::setIsNull(bool value)
{
    CKXPCustomData::setIsNull(value);
    if (value)
        dropList();
}

void CKXPDatabaseDynArrayData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (!source || source->dataType() != edtDatabaseDynArray)
        ktbRaiseResultTypeInvalid();
    // Without this return, setAsPointer would delete the very list that the loop below reads.
    if (source == this)
        return;
    // The cast from void pointer rests on the type code checked above.
    auto *from = static_cast<CKTBDatabaseArray *>(source->asPointer());
    // Only whether from is null matters to this call. The loop then copies the entries, so each
    // value has its own list: adding a database to one later does not add it to the other.
    setAsPointer(from);
    if (from && m_list)
        for (CKTBDatabase *database : *from)
            m_list->append(database);
}
