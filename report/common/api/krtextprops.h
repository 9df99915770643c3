#pragma once
// Extended properties: free code-value pairs of a design cell or a field schema, in an owning
// list with its XML form.
#include "ikrtextprops.h"
#include "kinterfaceobject.h"
#include "krtcommonexport.h"
#include <QDomElement>
#include <QList>
#include <QString>

class KRTCOMMON_EXPORT CKRTExtProp : public KNoRefInterfaceObject, public IKRTExtPropDef {
public:
    CKRTExtProp();
    CKRTExtProp(const CKRTExtProp &other);
    CKRTExtProp &operator=(const CKRTExtProp &other);
    ~CKRTExtProp() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    QString code() override;
    int32_t tag() override;
    QString value() override;
    // Stored without the white space around it.
    void setCode(const QString &code) override;
    void setTag(int32_t tag) override;
    void setValue(const QString &value) override;

    void loadFromXMLNode(const QDomElement &element);
    void saveToXMLNode(QDomElement &element) const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    int32_t m_tag = 0;
    QString m_code;
    QString m_value;
};

class KRTCOMMON_EXPORT CKRTExtProps : public KNoRefInterfaceObject, public IKRTExtPropDefs {
public:
    CKRTExtProps();
    CKRTExtProps(const CKRTExtProps &other);
    CKRTExtProps &operator=(const CKRTExtProps &other);
    ~CKRTExtProps() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    IKRTExtPropDef *find(const QString &code) override;
    // The last item whose code equals the text, ignoring case; -1 when none does.
    int32_t indexOf(const QString &code) override;
    IKRTExtPropDef *insert(int32_t index) override;
    void clear() override;
    void Delete(int32_t index) override;
    void move(int32_t from, int32_t to) override;
    void remove(const QString &code) override;
    int32_t count() override;
    IKRTExtPropDef *extPropByName(const QString &code) override;
    IKRTExtPropDef *items(int32_t index) override;
    int32_t tag() override;
    void setTag(int32_t tag) override;

    CKRTExtProp *add();
    CKRTExtProp *insertObj(int index);
    CKRTExtProp *itemObjs(int index) const;
    CKRTExtProp *operator[](int index) const { return itemObjs(index); }
    // "code=value" of every item, joined by " | ".
    QString text() const;
    void saveToXMLNode(QDomElement &element) const;
    void loadFromXMLNode(const QDomElement &element);
    // Takes the other list's items through their XML form; the tag stays.
    void assign(const CKRTExtProps &other);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void checkIndex(int index) const;

    int32_t m_tag = 0;
    QList<CKRTExtProp *> m_items;
};
