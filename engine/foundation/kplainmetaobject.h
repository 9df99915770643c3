#pragma once
// Meta-object support for device classes that have no signals, slots or properties, written
// out by hand so that such classes need no meta-object compiler run: className() and
// qobject_cast answer the class's own name.
#include <QMetaObject>
#include <QObject>
#include <cstddef>
#include <cstring>

#define K_PLAIN_META_OBJECT                                                                        \
public:                                                                                            \
    static const QMetaObject staticMetaObject;                                                     \
    const QMetaObject *metaObject() const override;                                                \
    void *qt_metacast(const char *className) override;                                             \
    int qt_metacall(QMetaObject::Call call, int id, void **args) override;                         \
                                                                                                   \
private:

#define K_DEFINE_PLAIN_META_OBJECT(Class, Base)                                                    \
    namespace {                                                                                    \
    struct Class##_metaStrings {                                                                   \
        QByteArrayData data[1];                                                                    \
        char text[sizeof(#Class)];                                                                 \
    };                                                                                             \
    const Class##_metaStrings Class##_metaStringData = {                                           \
        {Q_STATIC_BYTE_ARRAY_DATA_HEADER_INITIALIZER_WITH_OFFSET(                                  \
            sizeof(#Class) - 1, qptrdiff(offsetof(Class##_metaStrings, text)))},                   \
        #Class};                                                                                   \
    const uint Class##_metaData[] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};                 \
    void Class##_staticMetacall(QObject *, QMetaObject::Call, int, void **) {}                     \
    }                                                                                              \
    QT_INIT_METAOBJECT const QMetaObject Class::staticMetaObject = {                               \
        {QMetaObject::SuperData::link<Base::staticMetaObject>(), Class##_metaStringData.data,      \
         Class##_metaData, Class##_staticMetacall, nullptr, nullptr}};                             \
    const QMetaObject *Class::metaObject() const { return &staticMetaObject; }                     \
    void *Class::qt_metacast(const char *className)                                                \
    {                                                                                              \
        if (!className)                                                                            \
            return nullptr;                                                                        \
        if (!std::strcmp(className, Class##_metaStringData.text))                                  \
            return static_cast<void *>(this);                                                      \
        return Base::qt_metacast(className);                                                       \
    }                                                                                              \
    int Class::qt_metacall(QMetaObject::Call call, int id, void **args)                            \
    {                                                                                              \
        return Base::qt_metacall(call, id, args);                                                  \
    }
