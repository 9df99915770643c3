/*
 * Opens one project's file and leaves the model's location and facts in the data source. An XML
 * document is converted and anything else is unpacked; both routes then meet at the same reading
 * and unit check. A non-zero result skips the stages after it, and sig_finished is emitted on
 * every path.
 */
#include "compare/kcompareextractor.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareopen.h"
#include "compare/kcompareprogress.h"
#include "process/kxmlconverter.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include <QDebug>
#include <QThread>

KCompareExtractor::KCompareExtractor(KCompareDataSource *dataSource)
    : QObject(nullptr)
    , m_pDataSource(dataSource)
    , m_pDelegate(new KCompareProgressDelegate)
{
}

KCompareExtractor::~KCompareExtractor()
{
    delete m_pDelegate;
}

void KCompareExtractor::openCurCompareFile()
{
    m_pDelegate->setValue(0);
    qDebug() << QThread::currentThreadId() << "--"
             << "KCompareExtractor::openCurCompareFile()";
    if (!m_pDataSource) {
        // The controller moves on only when it hears sig_finished, so this early exit has to emit
        // it too.
        m_nResult = 20;
        Q_EMIT sig_finished();
        return;
    }
    // The trailing slash matters, as file names are appended directly. The folder is registered
    // before the outcome is known, so that of a failed open is recorded as well.
    m_strWorkFolder = kcompareopen::workRoot() + m_pDataSource->getProjID() + QLatin1Char('/');
    g_mapTempDir.insert(m_pDataSource->getProjID(), m_strWorkFolder);
    KKCEFileData *file = m_pDataSource->getFileData();
    const QString path = m_pDataSource->getFileName();
    if (path.endsWith(QLatin1String(".xml"))) {
        // A bid XML document becomes the model files of the work folder; its main model is Bid.KTB.
        {
            kce5::KXmlConverter converter;
            m_nResult = converter.convert(path, m_strWorkFolder);
        }
        m_strUnzipFolder = m_strWorkFolder;
        m_strMainModel = m_strWorkFolder + QStringLiteral("Bid.KTB");
        if (file) {
            // "a/b.xml" gives "b.xml"; without a slash lastIndexOf returns -1, and -1 + 1 keeps
            // the whole path.
            file->fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            file->valid = true;
            file->fileKind = 2;
        }
    } else {
        const kcompareopen::Unpacked unpacked = kcompareopen::unpack(path, m_strWorkFolder, file);
        m_nResult = unpacked.result;
        m_pDataSource->setFaultDetail(unpacked.detail);
        m_strUnzipFolder = unpacked.unzipFolder;
        m_strMainModel = unpacked.mainModel;
        // Unpacking can succeed without finding a main model; result 2 then keeps the empty path
        // from being read.
        if (m_nResult == 0 && m_strMainModel.isEmpty())
            m_nResult = 2;
    }
    if (m_nResult == 0) {
        m_pDataSource->setUnzipDirectory(m_strUnzipFolder);
        m_pDataSource->setKTBFile(m_strMainModel);
        m_pDelegate->setValue(10);
        QString detail;
        m_nResult = kcompareopen::readMainModel(m_strMainModel, m_strUnzipFolder, file, 100,
                                                [this](int v) { m_pDelegate->setValue(v); }, true, &detail);
        // A unit that cannot be read fails its file here, as one that does not open: named before
        // the projects' page, never dropped from its project's figures later.
        if (m_nResult == 0)
            m_nResult = kcompareopen::checkUnits(file, &detail);
        m_pDataSource->setFaultDetail(detail);
        // Also reached when reading or the unit check failed, so 100 means finished and result()
        // tells whether it worked.
        m_pDelegate->setValue(100);
    }
    Q_EMIT sig_finished();
}
