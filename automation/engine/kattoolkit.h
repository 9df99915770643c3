#pragma once
// Commands that address the program as a whole rather than one widget.
#include "katinterfaces.h"

#include <QStringList>

class KATToolKit : public QObject {
    Q_OBJECT
};

class KATToolKitAdapter : public IToolKit {
    Q_OBJECT
public:
    explicit KATToolKitAdapter(QObject *toolKit);
    QMetaObject interfaceMetaObject() const override { return IToolKit::staticMetaObject; }

    void setMousePos(int nX, int nY) override;
    void killProcess(QString strAName) override;
    void closeWindow(QString strACaption) override;
    QString canUseControlInfos() override;
    QString getExePath() override;
    QString getVersion(QString strAFileName = QString()) override;
    void deleteFolder(QString strADir) override;
    void createFolder(QString strADir) override;
    void chDir(QString strADir) override;
    void closePopupmenu() override;
    void refreshActionList() override;
    void shortCutKey(QString strAKey, QString strAACKey) override;
    void setMainformFront() override;
    void executeCmd(QString strACmdLine) override;
    QString getWindowName() override;
};

namespace kat {

// The folders below which the tool kit may create and delete: KAT_FOLDER_ROOTS (separated like
// PATH), else the program's folder and the temporary folder.
QStringList folderRoots();
// Whether the path lies strictly below one of the roots once links in its existing part are
// resolved.
bool isBelowFolderRoot(const QString &path);
// Removes the tree; links are removed as links. True when everything went.
bool deleteFolderTree(const QString &path);
// Ends the user's own processes of that executable name; stops when an end fails or the same
// process is found again.
void killProcessByName(const QString &name);
// The commands of each kind's interface and of its bases, with their parameters and types.
QString controlInfoListing(const QStringList &kinds);
QString topWindowNames();

} // namespace kat
