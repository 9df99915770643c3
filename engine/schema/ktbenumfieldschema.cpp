/*
 * Keeps an enumeration field's item list as text and compiles it into two parallel lists, names
 * and values. setEnumNames() stores the text with one separator, and compile() runs the base
 * compile and then compileEnumItems(), which parses the text and fills m_names and m_values.
 * enumNameList() and enumValue() answer from those compiled lists, so a new text shows there only
 * after the next compile.
 */
#include "ktbenumfieldschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbliststrings.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"

namespace {
constexpr const char *kValueInvalid =
    "Enumeration value[%s] valid; it must be an integer equal to  or greater than 0";
constexpr const char *kValueExists = "Enumeration value[%d] has existed";
constexpr const char *kNoValue = "No value has be defined for Enumeration name[%s]";
constexpr const char *kValueSeparately = "Enumeration value cannot be defined separately";
constexpr const char *kRepeatedName = "Repeated Enumeration name[%s]";
constexpr const char *kCannotBeNull = "Cannot be null";
constexpr const char *kListNull = "List of Enumeration name cannot be null";
const QString kS = QStringLiteral("%s");
} // namespace

CKTBEnumFieldSchema::CKTBEnumFieldSchema(CKTBSchemaDefs *list)
    : KTBFieldSchemaFacet<IKTBEnumFieldSchema, CKTBNormalDataFieldSchema>(list)
{
    // Inside the constructor the virtual typeCode() already resolves to this class, so the storage
    // size is derived from code 6.
    storeDataType(dtLongInt);
    m_precision = 0;
}

HRESULT CKTBEnumFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBEnumFieldSchema) {
        *out = static_cast<IKTBEnumFieldSchema *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBNormalDataFieldSchema::_QueryInterface(iid, out);
}

void CKTBEnumFieldSchema::setEnumNames(const QString &value)
{
    checkDesignPeriod();
    // Both separators end up as a carriage return: "Red|Green" and "Red\r\nGreen" are each stored
    // as "Red\rGreen".
    QString text = value;
    text.replace(QLatin1Char('|'), QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    m_enumNames = text;
    changed();
}

IKTBStringList *CKTBEnumFieldSchema::enumNameList()
{
    CKTBStringList *list = new CKTBStringList(m_names);
    // The reference added here belongs to the caller, who must release it.
    list->AddRef();
    return list;
}

// Matches the name with its case and answers -1 when it is unknown. Compiled values are never
// negative, so -1 cannot be mistaken for one.
int32_t CKTBEnumFieldSchema::enumValue(const QString &name)
{
    const int i = m_names.indexOf(name);
    return i < 0 || i >= m_values.size() ? -1 : m_values.at(i);
}

void CKTBEnumFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    // The base copy takes over the other field's type and precision, so both are set back
    // afterwards.
    CKTBNormalDataFieldSchema::assignFrom(other);
    if (auto *e = dynamic_cast<CKTBEnumFieldSchema *>(other))
        if (e != this)
            m_enumNames = e->m_enumNames;
    // The kind keeps its type whatever the other schema had.
    storeDataType(dtLongInt);
    m_precision = 0;
}

void CKTBEnumFieldSchema::compile()
{
    CKTBNormalDataFieldSchema::compile();
    compileEnumItems();
}

// The first item decides the form for the whole list. "Red|Green" numbers the items by position, 0
// and 1; "1=Red|5=Green" gives the names Red and Green the values 1 and 5. Mixing the forms is an
// error in either direction.
void CKTBEnumFieldSchema::compileEnumItems()
{
    CKTBFieldSchema *me = self();
    if (m_enumNames.isEmpty())
        ktbFieldSchemaError(getKTBi18nStr(kListNull), me, 8012);
    m_names.clear();
    m_values.clear();
    QString text = m_enumNames;
    // With a final separator guaranteed, the split always ends in one empty piece, which can be
    // dropped without losing an item.
    if (!text.endsWith(QLatin1Char('\r')))
        text += QLatin1Char('\r');
    QStringList items = text.split(QLatin1Char('\r'));
    items.removeLast(); // behind the final separator
    for (QString &item : items) {
        item = item.trimmed();
        if (item.isEmpty())
            ktbFieldSchemaError(getKTBi18nStr(kCannotBeNull), me, 8011);
        if (m_names.contains(item))
            ktbFieldSchemaError(format(getKTBi18nStr(kRepeatedName), item, kS), me, 8010);
        m_names.append(item);
        m_values.append(0);
    }
    if (!items.first().contains(QLatin1Char('='))) {
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).contains(QLatin1Char('=')))
                ktbFieldSchemaError(getKTBi18nStr(kValueSeparately), me, 8009);
            m_values[i] = i;
        }
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        // Only the first equals sign splits, so "1=a=b" has the value 1 and the name "a=b".
        const int p = item.indexOf(QLatin1Char('='));
        if (p < 0)
            ktbFieldSchemaError(format(getKTBi18nStr(kNoValue), item, kS), me, 8008);
        const QString valueText = item.left(p).trimmed();
        bool ok = false;
        const int value = valueText.toInt(&ok);
        if (!ok || value < 0)
            ktbFieldSchemaError(format(getKTBi18nStr(kValueInvalid), valueText, kS), me, 8006);
        // Only earlier entries are compared, because the later ones still hold the placeholder 0.
        for (int j = 0; j < i; ++j)
            if (m_values.at(j) == value)
                ktbFieldSchemaError(format(getKTBi18nStr(kValueExists), value), me, 8007);
        const QString name = item.mid(p + 1).trimmed();
        // Entries from i on still hold the raw "value=name" text, so the search stops before them.
        for (int j = 0; j < i; ++j)
            if (m_names.at(j).compare(name, Qt::CaseInsensitive) == 0)
                ktbFieldSchemaError(format(getKTBi18nStr(kRepeatedName), name, kS), me, 8010);
        m_names[i] = name;
        m_values[i] = value;
    }
}

CKTBFieldSchema *createEnumFieldSchema(CKTBSchemaDefs *list) { return new CKTBEnumFieldSchema(list); }
