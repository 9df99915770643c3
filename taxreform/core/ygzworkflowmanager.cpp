/*
 * Runs the two long steps of a conversion, reading the pricing files and calculating the unit
 * projects, and turns what they throw into entries the caller can read afterwards. Each step first
 * resets its own results, then works on the shared project through a handler that lives only for
 * that call. The end signal comes last, with or without a project, so the results are complete
 * when a receiver reads them.
 */
#include "ygzworkflowmanager.h"
#include "yfilehandler.h"
#include "ygzprogress.h"
#include "ygzproject.h"
#include "yprojecthandler.h"
#include "ktb/ktbexceptions.h"
#include <QDebug>
#include <exception>

namespace {
QString calcFailure() { return QStringLiteral("营改增计算中出错（详情已写入日志）：请确认计价文件完整后重新计算"); }
} // namespace

YGZWorkFlowManager::YGZWorkFlowManager(QObject *parent, YGZProject *project) : QObject(parent), m_project(project) {}

void YGZWorkFlowManager::doUnzip()
{
    m_unreadable.clear();
    m_unreadableUnits.clear();
    m_readableUnits = 0;
    if (m_project) {
        // Nothing may escape into the thread's event loop: the view waits for the end signal.
        try {
            YFileHandler handler(m_project);
            connect(handler.progressDelegate(), &YGZProgressDelegate::valueChanged, this,
                    &YGZWorkFlowManager::fileExtractorProgressChanged);
            handler.handleFiles(m_project->files());
            for (const YFileHandler::UnreadableFile &file : handler.unreadableFiles())
                m_unreadable.append(qMakePair(file.file, file.reason));
            m_readableUnits = handler.readableUnitCount();
            if (!handler.unreadableUnits().isEmpty())
                m_unreadableUnits = YFileHandler::unreadableUnitLines(handler.unreadableUnits(), m_readableUnits > 0);
        } catch (const KVNException &e) {
            qDebug() << "YGZWorkFlowManager::doUnzip failed:" << e.message();
            // The empty file name marks a failure of the whole step. When handleFiles() itself
            // throws, the handler's own list is not copied, so this entry is the only one.
            m_unreadable.append(qMakePair(QString(), YFileHandler::unreadableProjectData()));
        } catch (const std::exception &e) {
            qDebug() << "YGZWorkFlowManager::doUnzip failed:" << e.what();
            m_unreadable.append(qMakePair(QString(), YFileHandler::unreadableProjectData()));
        } catch (...) {
            qDebug() << "YGZWorkFlowManager::doUnzip failed";
            m_unreadable.append(qMakePair(QString(), YFileHandler::unreadableProjectData()));
        }
    }
    Q_EMIT sig_unzip_finished();
}

void YGZWorkFlowManager::doYGZCalc()
{
    m_failedUnits.clear();
    if (m_project) {
        // The project's list may hold messages from before this run, so its size marks where the
        // new ones begin: with 2 before and 5 after, mid(2) takes the last 3. This relies on the
        // calculation changing or adding messages but not removing any.
        const int before = m_project->unitMessages().size();
        try {
            YProjectHandler handler(m_project->ygzModel());
            connect(handler.progressDelegate(), &YGZProgressDelegate::valueChanged, this,
                    &YGZWorkFlowManager::projAnalysisProgressChanged);
            handler.setProject(m_project);
            handler.calcUnitProjects();
        } catch (const KVNException &e) {
            qDebug() << "YGZWorkFlowManager::doYGZCalc failed:" << e.message();
            m_project->addUnitMessage(-1, calcFailure());
        } catch (const std::exception &e) {
            qDebug() << "YGZWorkFlowManager::doYGZCalc failed:" << e.what();
            m_project->addUnitMessage(-1, calcFailure());
        } catch (...) {
            qDebug() << "YGZWorkFlowManager::doYGZCalc failed";
            m_project->addUnitMessage(-1, calcFailure());
        }
        m_failedUnits = m_project->unitMessages().mid(before);
    }
    Q_EMIT sig_calc_finished();
}
