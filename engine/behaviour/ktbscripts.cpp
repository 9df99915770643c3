/*
 * Keeps named scripts in an ordered collection that holds a reference to its members, and edits
 * that collection by position. Insertion accepts any position, while delete, move and read check
 * the range first and raise. Methods returning the interface add a reference for the caller;
 * insertScript and scriptAt return a bare pointer, valid just as long as something else holds the
 * script.
 */
#include "ktbscripts.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbnames.h"
#include "ktextfuncs.h"

void CKTBScript::setName(const QString &name)
{
    // Length is checked on the trimmed text, so surrounding blanks don't count. If the check
    // raises, the old name stays.
    const QString trimmed = trim(name);
    checkStringLength(trimmed);
    m_name = trimmed;
}

HRESULT CKTBScript::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBScript) {
        AddRef();
        *out = static_cast<IKTBScript *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKTBScripts::CKTBScripts() : m_items(true) {}

void CKTBScripts::checkPosition(int32_t position) const
{
    // The collection reports its range errors without a number of their own.
    if (position < 0 || position >= m_items.count())
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::Unnumbered);
}

CKTBScript *CKTBScripts::insertScript(int32_t position)
{
    CKTBScript *script = new CKTBScript();
    // With 3 scripts, positions 0 to 2 insert before the script there, while -1, 3 or 7 append.
    if (position < 0 || position >= m_items.count())
        m_items.append(script);
    else
        m_items.insert(position, script);
    return script;
}

IKTBScript *CKTBScripts::add() { return insert(-1); }

IKTBScript *CKTBScripts::insert(int32_t position)
{
    CKTBScript *script = insertScript(position);
    script->AddRef();
    return script;
}

void CKTBScripts::Delete(int32_t position)
{
    checkPosition(position);
    m_items.Delete(position);
}

void CKTBScripts::move(int32_t from, int32_t to)
{
    checkPosition(from);
    checkPosition(to);
    m_items.move(from, to);
}

int32_t CKTBScripts::indexOf(const QString &name)
{
    // Duplicate names are not refused by setName, so the lowest position wins.
    for (int i = 0; i < m_items.count(); ++i)
        if (sameText(m_items[i]->name(), name))
            return i;
    return -1;
}

void CKTBScripts::clear() { m_items.clear(); }

CKTBScript *CKTBScripts::scriptAt(int32_t position)
{
    checkPosition(position);
    return m_items[position];
}

IKTBScript *CKTBScripts::items(int32_t position)
{
    CKTBScript *script = scriptAt(position);
    script->AddRef();
    return script;
}

HRESULT CKTBScripts::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBScripts) {
        AddRef();
        *out = static_cast<IKTBScripts *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}
