#include "ktbdefrecords.h"
#include "kbinaryio.h"
#include "ki18n.h"
#include "ktbconstants.h"
#include "ktbextprops.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbscripts.h"
#include <QIODevice>

namespace {
const char *const DamagedRecordMsg = "Binary schema record is damaged or truncated";
} // namespace

[[noreturn]] void ktbDamagedRecord()
{
    ktbError(getKTBi18nStr(DamagedRecordMsg), KTBCode::Unnumbered);
}

quint8 ktbReadRecordByte(QIODevice *device)
{
    char c = 0;
    if (device->read(&c, 1) != 1)
        ktbDamagedRecord();
    return quint8(c);
}

int32_t ktbReadRecordInt(QIODevice *device)
{
    int value = 0;
    if (readFromStream(device, value) != 4)
        ktbDamagedRecord();
    return value;
}

// ---- section framing ----

KTBSectionWriter::KTBSectionWriter(QIODevice *device, quint8 tag) : m_device(device)
{
    writeToStream(device, char(tag));
    writeIntToStream(device, 0);
    m_start = device->pos();
}

void KTBSectionWriter::close()
{
    if (!m_open)
        return;
    m_open = false;
    const qint64 end = m_device->pos();
    m_device->seek(m_start - 4);
    writeIntToStream(m_device, int(end - m_start));
    m_device->seek(end);
}

KTBSectionWriter::~KTBSectionWriter()
{
    // An exception between open and close leaves the placeholder; nothing to patch then.
}

void ktbWriteSectionEnd(QIODevice *device) { writeToStream(device, char(kKTBSectionEnd)); }

quint8 ktbReadSectionTag(QIODevice *device)
{
    char tag = 0;
    if (device->read(&tag, 1) != 1)
        ktbDamagedRecord();
    return quint8(tag);
}

qint32 ktbReadSectionLength(QIODevice *device)
{
    int length = 0;
    if (readIntFromStream(device, length) != 4)
        ktbDamagedRecord();
    checkStreamLength(device, length);
    return length;
}

void ktbSkipSection(QIODevice *device, qint32 length)
{
    if (length < 0)
        ktbDamagedRecord();
    if (!device->isSequential()) {
        if (length > device->size() - device->pos() || !device->seek(device->pos() + length))
            ktbDamagedRecord();
        return;
    }
    char buffer[4096];
    qint64 left = length;
    while (left > 0) {
        const qint64 got = device->read(buffer, std::min<qint64>(left, sizeof(buffer)));
        if (got <= 0)
            ktbDamagedRecord();
        left -= got;
    }
}

qint32 ktbReadRecordCount(QIODevice *device, int minEntryBytes)
{
    int count = 0;
    if (readIntFromStream(device, count) != 4 || count < 0)
        ktbDamagedRecord();
    if (!device->isSequential() && qint64(count) * std::max(minEntryBytes, 1) > device->size() - device->pos())
        ktbDamagedRecord();
    return count;
}

namespace {
// Smallest stored size of a string: its count prefix.
int shortMin(bool unicode) { return unicode ? 4 : 1; }

// Tagged item record: section 2 with the fields, then the end byte; other sections skipped.
template <class Write> void writeItemRecord(QIODevice *device, Write write)
{
    KTBSectionWriter section(device, 2);
    write();
    section.close();
    ktbWriteSectionEnd(device);
}

template <class Read> void readItemRecord(QIODevice *device, Read read)
{
    for (;;) {
        const quint8 tag = ktbReadSectionTag(device);
        if (tag == kKTBSectionEnd)
            return;
        const qint32 length = ktbReadSectionLength(device);
        if (tag == 2)
            read();
        else
            ktbSkipSection(device, length);
    }
}

// Tagged list: section 1 with the count and the item records, then the end byte.
template <class WriteItem> void writeTaggedList(QIODevice *device, int count, WriteItem writeItem)
{
    KTBSectionWriter section(device, 1);
    writeIntToStream(device, count);
    for (int i = 0; i < count; ++i)
        writeItem(i);
    section.close();
    ktbWriteSectionEnd(device);
}

// dropSection: the list section is skipped whole (simple data option).
template <class ReadItem> void readTaggedList(QIODevice *device, bool dropSection, ReadItem readItem)
{
    for (;;) {
        const quint8 tag = ktbReadSectionTag(device);
        if (tag == kKTBSectionEnd)
            return;
        const qint32 length = ktbReadSectionLength(device);
        if (tag != 1 || dropSection) {
            ktbSkipSection(device, length);
            continue;
        }
        // An item record takes at least its tag, length and end byte.
        const qint32 count = ktbReadRecordCount(device, 6);
        for (qint32 i = 0; i < count; ++i)
            readItem();
    }
}
} // namespace

// ---- constants ----

static void writeConstFields(QIODevice *device, CKTBConstDef *def, bool unicode)
{
    writeShortStrToStream(device, def->code(), unicode);
    writeStrToStream(device, def->description(), unicode);
    writeStrToStream(device, def->value(), unicode);
}

static void readConstFields(QIODevice *device, CKTBConstDef *def, bool unicode)
{
    def->setCode(readShortStrFromStream(device, unicode));
    def->setDescription(readStrFromStream(device, unicode));
    def->setValue(readStrFromStream(device, unicode));
}

void CKTBConstDefStreamBuilder::saveToDevice(QIODevice *device, CKTBConstDef *def)
{
    writeConstFields(device, def, unicode());
}

void CKTBConstDefStreamBuilder::loadFromDevice(QIODevice *device, CKTBConstDef *def)
{
    readConstFields(device, def, unicode());
}

void CKTBConstDefStreamBuilder2::saveToDevice(QIODevice *device, CKTBConstDef *def)
{
    writeItemRecord(device, [&] { writeConstFields(device, def, unicode()); });
}

void CKTBConstDefStreamBuilder2::loadFromDevice(QIODevice *device, CKTBConstDef *def)
{
    readItemRecord(device, [&] { readConstFields(device, def, unicode()); });
}

void CKTBConstDefsStreamBuilder::saveToDevice(QIODevice *device, CKTBTableConstDefs *list)
{
    const int count = list ? list->count() : 0;
    writeIntToStream(device, count);
    CKTBConstDefStreamBuilder item(unicode());
    for (int i = 0; i < count; ++i)
        item.saveToDevice(device, list->constAt(i));
}

void CKTBConstDefsStreamBuilder::loadFromDevice(QIODevice *device, CKTBTableConstDefs *list)
{
    const qint32 count = ktbReadRecordCount(device, shortMin(unicode()) + 8);
    CKTBConstDefStreamBuilder item(unicode());
    for (qint32 i = 0; i < count; ++i)
        item.loadFromDevice(device, list->insertConst(-1));
}

void CKTBConstDefsStreamBuilder2::saveToDevice(QIODevice *device, CKTBTableConstDefs *list)
{
    CKTBConstDefStreamBuilder2 item(unicode());
    writeTaggedList(device, list ? list->count() : 0, [&](int i) { item.saveToDevice(device, list->constAt(i)); });
}

void CKTBConstDefsStreamBuilder2::loadFromDevice(QIODevice *device, CKTBTableConstDefs *list)
{
    CKTBConstDefStreamBuilder2 item(unicode());
    readTaggedList(device, false, [&] { item.loadFromDevice(device, list->insertConst(-1)); });
}

// ---- extended properties ----

void CKTBExtPropDefStreamBuilder::saveToDevice(QIODevice *device, CKVNExtPropDef *def)
{
    writeShortStrToStream(device, def->code(), unicode());
    writeStrToStream(device, def->value(), unicode());
}

void CKTBExtPropDefStreamBuilder::loadFromDevice(QIODevice *device, CKVNExtPropDef *def)
{
    def->setCode(readShortStrFromStream(device, unicode()));
    def->setValue(readStrFromStream(device, unicode()));
}

void CKTBExtPropDefStreamBuilder2::saveToDevice(QIODevice *device, CKVNExtPropDef *def)
{
    CKTBExtPropDefStreamBuilder plain(unicode());
    writeItemRecord(device, [&] { plain.saveToDevice(device, def); });
}

void CKTBExtPropDefStreamBuilder2::loadFromDevice(QIODevice *device, CKVNExtPropDef *def)
{
    CKTBExtPropDefStreamBuilder plain(unicode());
    readItemRecord(device, [&] { plain.loadFromDevice(device, def); });
}

void CKTBExtPropDefsStreamBuilder::saveToDevice(QIODevice *device, CKVNExtPropDefs *list)
{
    const int count = list ? list->count() : 0;
    writeIntToStream(device, count);
    CKTBExtPropDefStreamBuilder item(unicode());
    for (int i = 0; i < count; ++i)
        item.saveToDevice(device, list->itemAt(i));
}

void CKTBExtPropDefsStreamBuilder::loadFromDevice(QIODevice *device, CKVNExtPropDefs *list)
{
    list->clear();
    const qint32 count = ktbReadRecordCount(device, shortMin(unicode()) + 4);
    CKTBExtPropDefStreamBuilder item(unicode());
    for (qint32 i = 0; i < count; ++i)
        item.loadFromDevice(device, list->insert(-1));
}

void CKTBExtPropDefsStreamBuilder2::saveToDevice(QIODevice *device, CKVNExtPropDefs *list)
{
    CKTBExtPropDefStreamBuilder2 item(unicode());
    writeTaggedList(device, list ? list->count() : 0, [&](int i) { item.saveToDevice(device, list->itemAt(i)); });
}

void CKTBExtPropDefsStreamBuilder2::loadFromDevice(QIODevice *device, CKVNExtPropDefs *list)
{
    CKTBExtPropDefStreamBuilder2 item(unicode());
    readTaggedList(device, false, [&] { item.loadFromDevice(device, list->insert(-1)); });
}

// ---- scripts ----

void CKTBScriptStreamBuilder::saveToDevice(QIODevice *device, CKTBScript *def)
{
    writeShortStrToStream(device, def->name(), unicode());
    writeStrToStream(device, def->text(), unicode());
}

void CKTBScriptStreamBuilder::loadFromDevice(QIODevice *device, CKTBScript *def)
{
    def->setName(readShortStrFromStream(device, unicode()));
    def->setText(readStrFromStream(device, unicode()));
}

void CKTBScriptStreamBuilder2::saveToDevice(QIODevice *device, CKTBScript *def)
{
    CKTBScriptStreamBuilder plain(unicode());
    writeItemRecord(device, [&] { plain.saveToDevice(device, def); });
}

void CKTBScriptStreamBuilder2::loadFromDevice(QIODevice *device, CKTBScript *def)
{
    CKTBScriptStreamBuilder plain(unicode());
    readItemRecord(device, [&] { plain.loadFromDevice(device, def); });
}

void CKTBScriptsStreamBuilder::saveToDevice(QIODevice *device, CKTBScripts *list)
{
    const int count = list ? list->count() : 0;
    writeIntToStream(device, count);
    CKTBScriptStreamBuilder item(unicode());
    for (int i = 0; i < count; ++i)
        item.saveToDevice(device, list->scriptAt(i));
}

void CKTBScriptsStreamBuilder::loadFromDevice(QIODevice *device, CKTBScripts *list)
{
    list->clear();
    const qint32 count = ktbReadRecordCount(device, shortMin(unicode()) + 4);
    CKTBScriptStreamBuilder item(unicode());
    for (qint32 i = 0; i < count; ++i)
        item.loadFromDevice(device, list->insertScript(-1));
}

void CKTBScriptsStreamBuilder2::saveToDevice(QIODevice *device, CKTBScripts *list)
{
    CKTBScriptStreamBuilder2 item(unicode());
    writeTaggedList(device, list ? list->count() : 0, [&](int i) { item.saveToDevice(device, list->scriptAt(i)); });
}

void CKTBScriptsStreamBuilder2::loadFromDevice(QIODevice *device, CKTBScripts *list)
{
    list->clear();
    CKTBScriptStreamBuilder2 item(unicode());
    readTaggedList(device, false, [&] { item.loadFromDevice(device, list->insertScript(-1)); });
}

// ---- custom macros ----

static void writeMacroFields(QIODevice *device, CKTBCustomMacroDef *def, bool unicode)
{
    writeShortStrToStream(device, def->code(), unicode);
    writeShortStrToStream(device, def->alias(), unicode);
    writeStrToStream(device, def->description(), unicode);
    writeStrToStream(device, def->expression(), unicode);
    writeStrToStream(device, def->extData(), unicode);
    writeStrToStream(device, def->remark(), unicode);
}

// A null definition reads the fields and keeps nothing.
static void readMacroFields(QIODevice *device, CKTBCustomMacroDef *def, bool unicode)
{
    const QString code = readShortStrFromStream(device, unicode);
    const QString alias = readShortStrFromStream(device, unicode);
    const QString description = readStrFromStream(device, unicode);
    const QString expression = readStrFromStream(device, unicode);
    const QString extData = readStrFromStream(device, unicode);
    const QString remark = readStrFromStream(device, unicode);
    if (!def)
        return;
    def->setCode(code);
    def->setAlias(alias);
    def->setDescription(description);
    def->setExpression(expression);
    def->setExtData(extData);
    def->setRemark(remark);
}

static CKTBCustomMacroDef *appendMacro(CKTBCustomMacroDefs *list)
{
    if (!list)
        return nullptr;
    IKTBCustomMacroDef *def = list->insert(-1);
    def->Release(); // the list holds its own reference
    return list->macroAt(list->count() - 1);
}

void CKTBCustomMacroDefStreamBuilder::saveToDevice(QIODevice *device, CKTBCustomMacroDef *def)
{
    writeMacroFields(device, def, unicode());
}

void CKTBCustomMacroDefStreamBuilder::loadFromDevice(QIODevice *device, CKTBCustomMacroDef *def, bool simpleDataIntf)
{
    readMacroFields(device, simpleDataIntf ? nullptr : def, unicode());
}

void CKTBCustomMacroDefStreamBuilder2::saveToDevice(QIODevice *device, CKTBCustomMacroDef *def)
{
    writeItemRecord(device, [&] { writeMacroFields(device, def, unicode()); });
}

void CKTBCustomMacroDefStreamBuilder2::loadFromDevice(QIODevice *device, CKTBCustomMacroDef *def)
{
    readItemRecord(device, [&] { readMacroFields(device, def, unicode()); });
}

void CKTBCustomMacroDefsStreamBuilder::saveToDevice(QIODevice *device, CKTBCustomMacroDefs *list)
{
    const int count = list ? list->count() : 0;
    writeIntToStream(device, count);
    CKTBCustomMacroDefStreamBuilder item(unicode());
    for (int i = 0; i < count; ++i)
        item.saveToDevice(device, list->macroAt(i));
}

void CKTBCustomMacroDefsStreamBuilder::loadFromDevice(QIODevice *device, CKTBCustomMacroDefs *list,
                                                      bool simpleDataIntf)
{
    const qint32 count = ktbReadRecordCount(device, 2 * shortMin(unicode()) + 16);
    CKTBCustomMacroDefStreamBuilder item(unicode());
    for (qint32 i = 0; i < count; ++i)
        item.loadFromDevice(device, simpleDataIntf ? nullptr : appendMacro(list), simpleDataIntf);
}

void CKTBCustomMacroDefsStreamBuilder2::saveToDevice(QIODevice *device, CKTBCustomMacroDefs *list)
{
    CKTBCustomMacroDefStreamBuilder2 item(unicode());
    writeTaggedList(device, list ? list->count() : 0, [&](int i) { item.saveToDevice(device, list->macroAt(i)); });
}

void CKTBCustomMacroDefsStreamBuilder2::loadFromDevice(QIODevice *device, CKTBCustomMacroDefs *list,
                                                       bool simpleDataIntf)
{
    if (list)
        list->clear();
    CKTBCustomMacroDefStreamBuilder2 item(unicode());
    readTaggedList(device, simpleDataIntf, [&] { item.loadFromDevice(device, appendMacro(list)); });
}

// ---- key-value macro ----

static void writeKeyValueFields(QIODevice *device, CKTBKeyValueMacroSchema *def, bool unicode)
{
    writeShortStrToStream(device, def ? def->codeFieldName() : QString(), unicode);
    writeShortStrToStream(device, def ? def->descriptionFieldName() : QString(), unicode);
    writeShortStrToStream(device, def ? def->valueFieldName() : QString(), unicode);
}

static void readKeyValueFields(QIODevice *device, CKTBKeyValueMacroSchema *def, bool unicode)
{
    const QString code = readShortStrFromStream(device, unicode);
    const QString description = readShortStrFromStream(device, unicode);
    const QString value = readShortStrFromStream(device, unicode);
    if (!def)
        return;
    def->setCodeFieldName(code);
    def->setDescriptionFieldName(description);
    def->setValueFieldName(value);
}

void CKTBKeyValueMacroDefStreamBuilder::saveToDevice(QIODevice *device, CKTBKeyValueMacroSchema *def)
{
    writeKeyValueFields(device, def, unicode());
}

void CKTBKeyValueMacroDefStreamBuilder::loadFromDevice(QIODevice *device, CKTBKeyValueMacroSchema *def)
{
    readKeyValueFields(device, def, unicode());
}

void CKTBKeyValueMacroDefStreamBuilder2::saveToDevice(QIODevice *device, CKTBKeyValueMacroSchema *def)
{
    writeItemRecord(device, [&] { writeKeyValueFields(device, def, unicode()); });
}

void CKTBKeyValueMacroDefStreamBuilder2::loadFromDevice(QIODevice *device, CKTBKeyValueMacroSchema *def)
{
    readItemRecord(device, [&] { readKeyValueFields(device, def, unicode()); });
}

// ---- rules ----

static void writeRuleFields(QIODevice *device, const KTBRuleTexts &rule, bool readonlyRule, bool unicode)
{
    writeShortStrToStream(device, rule.name, unicode);
    writeStrToStream(device, rule.constraint, unicode);
    if (readonlyRule)
        writeStrToStream(device, rule.fieldConstraint, unicode);
    writeStrToStream(device, rule.constraintErrMsg, unicode);
    writeStrToStream(device, rule.remark, unicode);
}

static void readRuleFields(QIODevice *device, KTBRuleTexts &rule, bool readonlyRule, bool unicode)
{
    rule.name = readShortStrFromStream(device, unicode);
    rule.constraint = readStrFromStream(device, unicode);
    if (readonlyRule)
        rule.fieldConstraint = readStrFromStream(device, unicode);
    rule.constraintErrMsg = readStrFromStream(device, unicode);
    rule.remark = readStrFromStream(device, unicode);
}

void CKTBRuleDefStreamBuilder::saveToDevice(QIODevice *device, const KTBRuleTexts &rule)
{
    writeRuleFields(device, rule, m_readonly, unicode());
}

KTBRuleTexts CKTBRuleDefStreamBuilder::loadFromDevice(QIODevice *device)
{
    KTBRuleTexts rule;
    readRuleFields(device, rule, m_readonly, unicode());
    return rule;
}

void CKTBRuleDefStreamBuilder2::saveToDevice(QIODevice *device, const KTBRuleTexts &rule)
{
    writeItemRecord(device, [&] { writeRuleFields(device, rule, m_readonly, unicode()); });
}

KTBRuleTexts CKTBRuleDefStreamBuilder2::loadFromDevice(QIODevice *device)
{
    KTBRuleTexts rule;
    readItemRecord(device, [&] { readRuleFields(device, rule, m_readonly, unicode()); });
    return rule;
}

void CKTBRuleDefsStreamBuilder::saveToDevice(QIODevice *device, KTBRuleListAccess *list)
{
    const int count = list ? list->count() : 0;
    writeIntToStream(device, count);
    CKTBRuleDefStreamBuilder item(unicode(), m_readonly);
    for (int i = 0; i < count; ++i)
        item.saveToDevice(device, list->item(i));
}

void CKTBRuleDefsStreamBuilder::loadFromDevice(QIODevice *device, KTBRuleListAccess *list, bool simpleDataIntf)
{
    const qint32 count = ktbReadRecordCount(device, shortMin(unicode()) + (m_readonly ? 16 : 12));
    CKTBRuleDefStreamBuilder item(unicode(), m_readonly);
    for (qint32 i = 0; i < count; ++i) {
        const KTBRuleTexts rule = item.loadFromDevice(device);
        if (list && !simpleDataIntf)
            list->append(rule);
    }
}

void CKTBRuleDefsStreamBuilder2::saveToDevice(QIODevice *device, KTBRuleListAccess *list)
{
    CKTBRuleDefStreamBuilder2 item(unicode(), m_readonly);
    writeTaggedList(device, list ? list->count() : 0, [&](int i) { item.saveToDevice(device, list->item(i)); });
}

void CKTBRuleDefsStreamBuilder2::loadFromDevice(QIODevice *device, KTBRuleListAccess *list, bool simpleDataIntf)
{
    if (list)
        list->clear();
    CKTBRuleDefStreamBuilder2 item(unicode(), m_readonly);
    readTaggedList(device, simpleDataIntf, [&] {
        const KTBRuleTexts rule = item.loadFromDevice(device);
        if (list)
            list->append(rule);
    });
}
