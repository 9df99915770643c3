#include "tallyextensions.h"
#include "ktbfacade.h"
#include "ktbengineutils.h"
#include "kxpengineinterfaces.h"
#include "tallyglobal.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoxmlintf.h"
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<QLibrary>> g_plugins;

KIntfPtr<IKXPEngine> expressionEngine()
{
    KIntfPtr<IKTBEngine> engine = adoptIntf(LoadKTBEngine(WorkEnginePath()));
    return adoptIntf(engine->defaultKXPEngine());
}

// The entry's library path: relative ones below the work folder, and never outside it.
QString pluginPath(const QString &workFolder, const QString &fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    const QString path = QDir::cleanPath(workFolder + name);
    if (!path.startsWith(QDir::cleanPath(workFolder) + QLatin1Char('/')))
        throw ELedgerTally(QStringLiteral("扩展文件 %1 不在工作文件夹内").arg(fileName));
    return path;
}

} // namespace

QString WorkEnginePath() { return TGlobalInfo::Instance()->WorkFolder() + QStringLiteral("KTBEngine.dll"); }

int LoadedExtensionCount() { return int(g_plugins.size()); }

bool LoadExtensions(const QString &listName, QString *error)
{
    const QString workFolder = TGlobalInfo::Instance()->WorkFolder();
    const QString listPath = workFolder + listName;
    try {
        if (!QFileInfo::exists(listPath))
            return true;
        KIntfPtr<IXMLDocument> doc = LoadXMLDocument(listPath);
        KIntfPtr<IXMLNode> root = doc->GetDocumentElement();
        if (!root)
            throw ELedgerTally(QStringLiteral("扩展列表 %1 没有根节点").arg(listPath));
        KIntfPtr<IXMLNodeList> children = root->GetChildNodes();
        for (int i = 0; i < children->GetCount(); ++i) {
            KIntfPtr<IXMLNode> entry = children->GetNode(i);
            if (entry->GetNodeName().compare("Extension", Qt::CaseInsensitive) != 0 || !entry->HasAttribute("FileName"))
                continue;
            const QString fileName = kgbk::decode(entry->GetAttributes()->GetAttribute("FileName")->GetText());
            const QString path = pluginPath(workFolder, fileName);
            if (!QFileInfo(path).isFile())
                continue;
            std::unique_ptr<QLibrary> library(new QLibrary(path));
            if (!library->load())
                throw ELedgerTally(QStringLiteral("加载扩展 %1 失败：%2").arg(path, library->errorString()));
            auto reg = reinterpret_cast<KXPLibraryRegisterProc>(library->resolve("Register"));
            QLibrary *kept = library.get();
            g_plugins.push_back(std::move(library));
            if (reg) {
                try {
                    reg(expressionEngine().get());
                } catch (const std::exception &e) {
                    throw ELedgerTally(QStringLiteral("扩展 %1 注册失败：%2").arg(kept->fileName(), ktbf::errorText(e)));
                } catch (...) {
                    throw ELedgerTally(QStringLiteral("扩展 %1 注册失败").arg(kept->fileName()));
                }
            }
        }
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = ktbf::errorText(e);
    } catch (...) {
        if (error)
            *error = QStringLiteral("扩展列表 %1 无法读取").arg(listPath);
    }
    return false;
}

void UnloadExtensions()
{
    for (std::unique_ptr<QLibrary> &library : g_plugins) {
        auto unreg = reinterpret_cast<KXPLibraryRegisterProc>(library->resolve("UnRegister"));
        if (unreg) {
            try {
                unreg(expressionEngine().get());
            } catch (...) {
                // The library is freed all the same; nothing else can be done at the end.
            }
        }
        library->unload();
    }
    g_plugins.clear();
    TGlobalInfo::Free();
}
