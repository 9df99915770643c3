#include "krtdesignerexample.h"

#include "global/kreasons.h"
#include "krtdesignermainwindowex.h"
#include "krtreportwidget.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvncommon/kvnexception.h"
#include "modal/kmodal.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <exception>

namespace {

// A template the program does not own (the demo beside it, a new one) is saved in the user's
// documents, never over the program's files.
QString exampleDocumentsFile(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

// Whether the file's first character, after a byte-order mark and blanks, opens an XML element
// or declaration.
bool startsAsXml(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // the reader says why it cannot read it
    QByteArray head = file.read(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true; // UTF-16: the reader decides
    for (const char c : qAsConst(head)) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    return false;
}

QString exampleExportText(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString provider = suffix == QLatin1String("pdf") ? QStringLiteral("PdfWriter") : QStringLiteral("excelwriter");
    return QStringLiteral("provider=%1;type=new;path=%2").arg(provider, path);
}

} // namespace

// The line under the pages that names the files: as a whole when it fits, else each path shortened
// in its middle (its folders) so that the line fits and every file name stays whole; the tip
// holds the whole paths.
class KRTFilesLine : public QLabel {
public:
    using Entry = QPair<QString, QString>; // what it is, its path
    explicit KRTFilesLine(QWidget *parent) : QLabel(parent)
    {
        // The status bar gives the line its room; a long path never widens the window.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
    void setEntries(const QList<Entry> &entries)
    {
        m_entries = entries;
        QStringList tip;
        for (const Entry &e : entries)
            tip << e.first.trimmed() + QLatin1Char(' ') + e.second;
        setToolTip(tip.join(QLatin1Char('\n')));
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Widths for texts that need these widths within room: the narrowest first take what they
    // need, the others share what is left alike.
    static QVector<int> shares(const QVector<int> &needs, int room)
    {
        const int n = needs.size();
        QVector<int> order(n), out(n, 0);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return needs[a] < needs[b]; });
        for (int k = 0; k < n; ++k) {
            const int i = order[k];
            out[i] = qMax(0, qMin(needs[i], room / (n - k)));
            room -= out[i];
        }
        return out;
    }

    void fit()
    {
        const QFontMetrics metrics(font());
        const int room = contentsRect().width() - 2 * margin() - 2;
        QString whole;
        for (const Entry &e : qAsConst(m_entries))
            whole += e.first + e.second;
        if (metrics.horizontalAdvance(whole) <= room) {
            setText(whole);
            return;
        }
        // The folders share what the labels and the file names leave.
        QStringList folders, names;
        QVector<int> folderNeeds, pathNeeds;
        int labels = 0, fileNames = 0;
        for (const Entry &e : qAsConst(m_entries)) {
            const int cut = e.second.lastIndexOf(QDir::separator()) + 1;
            folders << e.second.left(cut);
            names << e.second.mid(cut);
            folderNeeds << metrics.horizontalAdvance(folders.last());
            pathNeeds << metrics.horizontalAdvance(e.second);
            labels += metrics.horizontalAdvance(e.first);
            fileNames += metrics.horizontalAdvance(names.last());
        }
        const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
        QString line;
        if (labels + fileNames + ellipsis * m_entries.size() <= room) {
            const QVector<int> widths = shares(folderNeeds, room - labels - fileNames);
            for (int i = 0; i < m_entries.size(); ++i)
                line += m_entries.at(i).first + metrics.elidedText(folders.at(i), Qt::ElideMiddle, widths[i]) + names.at(i);
        } else {
            // Too narrow for the names: each path shortened in its middle, its end kept.
            const QVector<int> widths = shares(pathNeeds, room - labels);
            for (int i = 0; i < m_entries.size(); ++i)
                line += m_entries.at(i).first + metrics.elidedText(m_entries.at(i).second, Qt::ElideMiddle, widths[i]);
        }
        // A room too narrow even for the labels: the line ends in an ellipsis.
        setText(metrics.horizontalAdvance(line) <= room ? line : metrics.elidedText(line, Qt::ElideRight, room));
    }

    QList<Entry> m_entries;
};

KRTDesignerExample::KRTDesignerExample(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(tr("Report designer example"));
    m_report = new KRTReportWidget(QString(), this);
    setCentralWidget(m_report);

    QToolBar *bar = addToolBar(tr("Report"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(tr("New report"), this, [this] {
        if (newReport())
            design();
    });
    bar->addAction(tr("Open template..."), this, [this] {
        const QString path = kmodal::getOpenFileName(this, tr("Open template"), QString(), tr("Report templates (*.xml *.krt)"));
        if (!path.isEmpty())
            openTemplate(path);
    });
    bar->addAction(tr("Open data..."), this, [this] {
        const QString path = kmodal::getOpenFileName(this, tr("Open data"), QString(), tr("JSON report data (*.json *.Json)"));
        if (!path.isEmpty())
            openData(path);
    });
    bar->addSeparator();
    m_design = bar->addAction(tr("Design..."), this, [this] { design(); });
    m_export = bar->addAction(tr("Export..."), this, [this] {
        const QString path = kmodal::getSaveFileName(this, tr("Export"), exampleDocumentsFile(QStringLiteral("report.pdf")),
                                                     tr("PDF (*.pdf);;Excel workbook (*.xlsx);;Excel 97-2003 workbook (*.xls)"));
        if (!path.isEmpty())
            exportTo(path);
    });
    bar->addSeparator();
    m_previous = bar->addAction(tr("Previous"), this, [this] { guarded([this] { m_report->prePage(); }); });
    m_page = new QLineEdit(this);
    m_page->setFixedWidth(48);
    m_page->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_page);
    m_next = bar->addAction(tr("Next"), this, [this] { guarded([this] { m_report->nextPage(); }); });
    connect(m_page, &QLineEdit::returnPressed, this, [this] { guarded([this] { m_report->setPageIndex(m_page->text()); }); });
    connect(m_report, &KRTReportWidget::canPrePage, m_previous, &QAction::setEnabled);
    connect(m_report, &KRTReportWidget::canNextPage, m_next, &QAction::setEnabled);
    connect(m_report, &KRTReportWidget::currentPageIndex, m_page, &QLineEdit::setText);

    m_files = new KRTFilesLine(this);
    statusBar()->addWidget(m_files, 1);
    resize(1100, 760);
}

KRTDesignerExample::~KRTDesignerExample()
{
    // The designer holds the report's template: it goes first, without telling this window.
    if (m_designer) {
        disconnect(m_designer, nullptr, this, nullptr);
        delete m_designer.data();
    }
}

bool KRTDesignerExample::guarded(const std::function<void()> &run)
{
    const QString why = attempt(run);
    if (why.isEmpty())
        return true;
    showError(why, this);
    return false;
}

QString KRTDesignerExample::attempt(const std::function<void()> &run)
{
    try {
        run();
        return QString();
    } catch (const KVNException &e) {
        return kreason::engineReason(e);
    } catch (const std::exception &e) {
        return kreason::engineReason(QString::fromLocal8Bit(e.what()));
    }
}

KRTDesignerExample::Held KRTDesignerExample::held() const
{
    KRTPreview preview = m_report->preview();
    const int page = preview.isNull() ? 1 : preview.pageIndex() + 1;
    return {m_report->metaData(), m_report->dataStore(), m_templateFile, m_shownFrom, m_dataFile, page};
}

void KRTDesignerExample::refuse(const Held &before, bool pagesTouched, const QString &what)
{
    // The template and data the window held come back, and with them its pages; a rebuild that
    // fails again (nothing was held yet) shows nothing, as before.
    m_report->setMetaData(before.metaData);
    m_report->setDataStore(before.dataStore);
    m_templateFile = before.templateFile;
    m_shownFrom = before.shownFrom;
    m_dataFile = before.dataFile;
    if (pagesTouched && attempt([this] { rebuild(); }).isEmpty() && before.page > 1)
        attempt([&] { m_report->setPageIndex(QString::number(before.page)); });
    showFiles();
    QString text = what;
    if (!before.metaData.isNull() && !before.dataStore.isNull())
        text += QStringLiteral("\n窗口仍显示原来的报表：模板 %1，数据 %2。")
                    .arg(QFileInfo(before.templateFile).fileName(), QFileInfo(before.dataFile).fileName());
    showError(text, this);
}

void KRTDesignerExample::rebuild()
{
    // The line names what is loaded also when its pages cannot be built: the template and data
    // it names are the ones the designer and the export work on.
    showFiles();
    m_report->previewReport();
    m_report->firstPage();
}

void KRTDesignerExample::showFiles()
{
    // A message of an earlier step (an export) would cover the line.
    statusBar()->clearMessage();
    // The template shown comes from a file that is there (the one read, or the one the designer
    // wrote); where the designer saves next is another entry.
    m_files->setEntries({{tr("Template: "), m_shownFrom.isEmpty() ? tr("new, not saved") : QDir::toNativeSeparators(m_shownFrom)},
                         {tr("    Data: "), QDir::toNativeSeparators(m_dataFile)},
                         {tr("    The designer saves to "), QDir::toNativeSeparators(m_templateFile)}});
}

bool KRTDesignerExample::openTemplate(const QString &path)
{
    // The widget leaves an empty template for a path naming no file: the user hears of it.
    if (!path.isEmpty() && !QFileInfo(path).isFile()) {
        showError(QStringLiteral("模板文件 %1 不存在。").arg(QDir::toNativeSeparators(path)), this);
        return false;
    }
    const Held before = held();
    const QString shown = path.isEmpty() ? QStringLiteral("JsonDemo.xml") : QDir::toNativeSeparators(path);
    // An empty file would give an empty template without a word.
    if (!path.isEmpty() && QFileInfo(path).size() == 0) {
        refuse(before, false, QStringLiteral("模板文件 %1 是空的，其中没有报表模板。").arg(shown));
        return false;
    }
    // A template is XML text: another kind of file is not a damaged template.
    if (!path.isEmpty() && !startsAsXml(path)) {
        refuse(before, false, QStringLiteral("模板文件 %1 不是报表模板文件（不是 XML 文本）。").arg(shown));
        return false;
    }
    QString why = attempt([&] {
        if (path.isEmpty())
            m_report->loadMetaData(QString());
        else
            m_report->createMetaData(path);
        if (m_report->dataStore().isNull())
            m_report->loadJsonDataStore(QString());
    });
    if (!why.isEmpty()) {
        refuse(before, false, QStringLiteral("模板文件 %1 未能打开：%2").arg(shown, why));
        return false;
    }
    m_templateFile = path.isEmpty() ? exampleDocumentsFile(QStringLiteral("JsonDemo.xml")) : QFileInfo(path).absoluteFilePath();
    m_shownFrom = path.isEmpty() ? QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.xml")).absoluteFilePath()
                                 : m_templateFile;
    if (m_dataFile.isEmpty())
        m_dataFile = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.Json")).absoluteFilePath();
    why = attempt([this] { rebuild(); });
    if (!why.isEmpty()) {
        refuse(before, true, QStringLiteral("模板文件 %1 已读出，但不能用数据 %2 生成报表：%3")
                                 .arg(shown, QFileInfo(m_dataFile).fileName(), why));
        return false;
    }
    return true;
}

bool KRTDesignerExample::newReport()
{
    const Held before = held();
    QString why = attempt([this] {
        m_report->newReport();
        if (m_dataFile.isEmpty())
            m_report->loadJsonDataStore(QString());
        else
            m_report->createJsonDataStore(m_dataFile);
    });
    if (!why.isEmpty()) {
        refuse(before, true, QStringLiteral("新报表未能建立：%1").arg(why));
        return false;
    }
    m_templateFile = exampleDocumentsFile(QStringLiteral("report.xml"));
    m_shownFrom.clear();
    if (m_dataFile.isEmpty())
        m_dataFile = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.Json")).absoluteFilePath();
    why = attempt([this] { rebuild(); });
    if (!why.isEmpty()) {
        refuse(before, true, QStringLiteral("新报表未能建立：%1").arg(why));
        return false;
    }
    return true;
}

bool KRTDesignerExample::openData(const QString &path)
{
    const Held before = held();
    const QString file = path.isEmpty() ? QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.Json")).absoluteFilePath()
                                        : QFileInfo(path).absoluteFilePath();
    // An empty file, or one without report tables, reads as data without any table.
    if (!path.isEmpty() && QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        refuse(before, false, QStringLiteral("数据文件 %1 是空的，其中没有报表数据。").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    QString why = attempt([&] {
        if (path.isEmpty())
            m_report->loadJsonDataStore(QString());
        else
            m_report->createJsonDataStore(path);
    });
    if (!why.isEmpty()) {
        refuse(before, false, QStringLiteral("数据文件 %1 未能打开：%2").arg(QDir::toNativeSeparators(file), why));
        return false;
    }
    if (m_report->dataStore().count() == 0) {
        refuse(before, false, QStringLiteral("数据文件 %1 中没有报表数据表（KRTDataStore）。").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    m_dataFile = file;
    why = attempt([this] { rebuild(); });
    if (!why.isEmpty()) {
        refuse(before, true, QStringLiteral("数据文件 %1 已读出，但当前模板不能用它生成报表：%2").arg(QDir::toNativeSeparators(file), why));
        return false;
    }
    return true;
}

bool KRTDesignerExample::start(const QString &templateFile, const QString &dataFile, bool fresh)
{
    if (!dataFile.isEmpty())
        openData(dataFile);
    if (!(fresh ? newReport() : openTemplate(templateFile)))
        return false;
    return design() != nullptr;
}

KRTDesignerMainWindowEx *KRTDesignerExample::design()
{
    if (m_designer) {
        m_designer->raise();
        m_designer->activateWindow();
        return m_designer;
    }
    auto *designer = new KRTDesignerMainWindowEx;
    designer->setAttribute(Qt::WA_DeleteOnClose);
    QString file = m_templateFile;
    if (!guarded([&] { designer->passMetaData(m_report, file); })) {
        delete designer;
        return nullptr;
    }
    m_designer = designer;
    // The template handed back is the one in the file the designer wrote, which a save under
    // another name has changed.
    designer->setTemplateHandedBack([this](const QString &written) {
        m_templateFile = QFileInfo(written).absoluteFilePath();
        m_shownFrom = m_templateFile;
    });
    // Save and exit hands the template back and rebuilds the pages; the page box follows.
    connect(designer, &QObject::destroyed, this, [this] {
        m_report->firstPage();
        showFiles();
    });
    designer->show();
    return designer;
}

bool KRTDesignerExample::exportTo(const QString &path)
{
    QFile::remove(path);
    bool written = false;
    if (!guarded([&] { written = m_report->exportReport(exampleExportText(path)); }))
        return false;
    if (!written || !QFileInfo(path).isFile()) {
        showError(QStringLiteral("报表无法导出到 %1。").arg(QDir::toNativeSeparators(path)), this);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("报表已导出到 %1").arg(QDir::toNativeSeparators(path)));
    return true;
}
