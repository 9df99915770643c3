#pragma once
// The settings dialogs on the offscreen platform: one application with the kit's Blue theme, the
// fixture settings copied into a temporary folder (the shared settings folder inside it too),
// and an answerer in the modal seam that records prompts and hands unit configuration dialogs
// to the test.
#include "../../widgetkit/tests/kitfixturethemes.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include "kuvunitconfigdlg.h"
#include "modal/kmodal.h"
#include "kvncommon/kvncommonfuncs.h"
#include "styles/kvnbasestyle.h"
#include "themeengine/kvnthemeengine.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kuvdialogfixture {

inline QApplication &app()
{
    static QApplication *instance = [] {
        QApplication *made = &ktest::application<QApplication>("kuv_dialog_tests");
        initRegistStyleFactory();
        setCurrentTheme(QStringLiteral("Blue"));
        return made;
    }();
    return *instance;
}

inline QString fixture(const QString &name) { return QStringLiteral(KUV_FIXTURES "/") + name; }

inline QString xpath(const QString &path, const QString &expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path});
    p.waitForFinished(ktest::kEventWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline bool wellFormed(const QString &path)
{
    return QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}) == 0;
}

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DialogSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        setDataHome(path(QStringLiteral("data")));
        resetManager();
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                prompts << box->text();
                return QMessageBox::Ok;
            }
            if (auto *dlg = qobject_cast<KUV::KUVUnitConfigDlg *>(window)) {
                ++configRuns;
                if (configAnswer)
                    configAnswer(dlg);
                else
                    dlg->done(QDialog::Rejected);
                return dlg->result();
            }
            return 0;
        });
    }

    void TearDown() override
    {
        // The kit frees the styles of gone widgets from the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        kmodal::setModalAnswerer({});
        resetManager();
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    static void setDataHome(const QString &folder) { qputenv("XDG_DATA_HOME", folder.toLocal8Bit()); }

    static void resetManager()
    {
        qDeleteAll(*KUV::KUVMgr::m_curUseUnitConfigContainer);
        KUV::KUVMgr::m_curUseUnitConfigContainer->clear();
        KUV::KUVMgr::clearUseDigitGroupContainer();
        KUV::KUVMgr::m_curConfigIndex = 0;
        KUV::KUVMgr::m_curDigitFormatStyleIndex = 0;
        KUV::KUVMgr::m_curDigitGroupIndex = 0;
        KUV::KUVMgr::m_unitConfigFile.clear();
        KUV::KUVMgr::m_configFileBack->clearData();
        KUV::KUVMgr::m_configFileBack->seek(0);
        KUV::KUVMgr::settingsChanged();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The fixture copied as UnitConfig.xml with the given text replacements, then read. The
    // digit format "." with "," is current unless a replacement says otherwise.
    QString load(const QString &name = QStringLiteral("UnitConfig.xml"),
                 const QList<QPair<QString, QString>> &replacements = {})
    {
        QString text = QString::fromUtf8(bytesOf(fixture(name)));
        text.replace(QStringLiteral("CurDigitFormatStyleIndex=\"2\""), QStringLiteral("CurDigitFormatStyleIndex=\"0\""));
        for (const auto &r : replacements)
            text.replace(r.first, r.second);
        const QString target = path(QStringLiteral("UnitConfig.xml"));
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        KUV::KUVMgr::parseUnitConfigXMLFile(target, false);
        KUV::KUVMgr::updateDisplayValue();
        return target;
    }

    QString sysUnitFile() const { return KUV::KUVMgr::sysUnitFolder() + QStringLiteral("SysUnit.xml"); }

    // The held settings as the file writer puts them, for comparing two states.
    QString heldState()
    {
        const QString out = path(QStringLiteral("held-%1.xml").arg(++m_dumps));
        KUV::KUVMgr::saveConfigFile(out);
        return QString::fromUtf8(bytesOf(out));
    }

    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    bool m_hadDataHome = false;
    int m_dumps = 0;
    QStringList prompts;
    int configRuns = 0;
    std::function<void(KUV::KUVUnitConfigDlg *)> configAnswer;
};

} // namespace kuvdialogfixture
