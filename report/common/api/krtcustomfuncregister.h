#pragma once
// Registers the custom functions of the plug-in libraries listed in "KRTKXPExtension.xml" in the
// program's folder with an expression engine, and unregisters them when it goes.
#include "krtcommonexport.h"
#include "kxpengine/kxpengine.h"
#include <QString>
#include <QStringList>

class KRTCOMMON_EXPORT CKRTCustomFuncRegister {
public:
    // The folder is the program's when empty.
    explicit CKRTCustomFuncRegister(const KXPEngine &engine, const QString &folder = QString());
    virtual ~CKRTCustomFuncRegister();
    // A copy would unregister a second time.
    CKRTCustomFuncRegister(const CKRTCustomFuncRegister &) = delete;
    CKRTCustomFuncRegister &operator=(const CKRTCustomFuncRegister &) = delete;

    // The listed libraries that exist, in list order.
    const QStringList &libraryPaths() const { return m_libraryPaths; }

    // The libraries a list document names inside the folder (the list file's reader).
    static QStringList readFuncNameFromXml(const QByteArray &document, const QString &folder,
                                           QString *error = nullptr);

private:
    void readFuncNameFromXml();
    void loadExtendFunction();
    void unLoadExtendFunction();
    void callEach(const char *exportName);
    static void *getFuncFromDll(const QString &path, const char *exportName);

    KXPEngine m_engine;
    QStringList m_libraryPaths;
    QString m_folder;
};
