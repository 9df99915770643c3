#include "ygzworkbench.h"
#include "core/ygzwindowplace.h"
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include "modal/kmodal.h"
#include "tools/ygzviewanalysis.h"
#include "tools/ygzviewktbtable.h"
#include "tools/ygzviewreport.h"
#include "view/viewygzmain.h"
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QString benchTr(const char *text) { return QCoreApplication::translate("YGZWorkbench", text); }
QString g_rateCheckFolder;
} // namespace

// The main view keeps its project protected; the workbench reads it only to link tool windows.
class ViewYGZMainAccess : public ViewYGZMain {
public:
    static YGZProject *projectOf(const ViewYGZMain *view) { return static_cast<const ViewYGZMainAccess *>(view)->project(); }
};

struct YGZWorkbench::Form {
    QWidget *widget = nullptr;
    QPushButton *openFile = nullptr;
    QPushButton *editTemplate = nullptr;
    QPushButton *zzs = nullptr;
    QPushButton *editReport = nullptr;
    QPushButton *analysis = nullptr;
    QPushButton *rateCheck = nullptr;
    QPushButton *recalc = nullptr;
};

YGZWorkbench::YGZWorkbench(QWidget *parent)
    : QWidget(parent), m_ui(new Form)
{
    setWindowTitle(QStringLiteral("YGZWorkbench"));
    resize(896, 760);
    setMinimumSize(0, 200);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_ui->widget = new QWidget(this);
    m_ui->widget->setObjectName(QStringLiteral("widget"));
    layout->addWidget(m_ui->widget, 1);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    bar->setFixedHeight(100);
    bar->setStyleSheet(QStringLiteral("\nbackground-color: rgb(170, 255, 255);"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setSpacing(6);
    buttons->setContentsMargins(11, 11, 11, 11);
    auto button = [&](const char *name, const char *text) {
        auto *b = new QPushButton(benchTr(text), bar);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    m_ui->openFile = button("pushButton_openFile", "打开文件");
    auto *gap = new QLabel(bar);
    gap->setObjectName(QStringLiteral("label"));
    gap->setFixedWidth(10);
    buttons->addWidget(gap);
    m_ui->editTemplate = button("pushButton_editTemplate", "查看营业税模板");
    m_ui->zzs = button("pushButton_zzs", "查看增值税模板");
    m_ui->editReport = button("pushButton_editReport", "编辑报表");
    m_ui->analysis = button("pushButton_Analysis", "数据分析");
    buttons->addItem(new QSpacerItem(445, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ui->rateCheck = button("pushButton_rate_check", "税率检查");
    // Shown but never enabled: a click would rewrite the rate file in place.
    m_ui->rateCheck->setEnabled(false);
    m_ui->recalc = button("pushButton_recalc", "重新计算");
    layout->addWidget(bar);

    connect(m_ui->openFile, &QPushButton::clicked, this, &YGZWorkbench::onOpenFile);
    connect(m_ui->editTemplate, &QPushButton::clicked, this, &YGZWorkbench::onShowTemplate);
    connect(m_ui->zzs, &QPushButton::clicked, this, &YGZWorkbench::onShowTemplateZZS);
    connect(m_ui->editReport, &QPushButton::clicked, this, &YGZWorkbench::onEditReport);
    connect(m_ui->analysis, &QPushButton::clicked, this, &YGZWorkbench::onAnalysis);
    connect(m_ui->rateCheck, &QPushButton::clicked, this, &YGZWorkbench::onRateCheck);
    connect(m_ui->recalc, &QPushButton::clicked, this, &YGZWorkbench::onRecalc);

    m_content = new QVBoxLayout(m_ui->widget);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_mainView = new ViewYGZMain(nullptr, QString(), true);
    m_mainView->setYGZDelegate(this);
    linkMainView();
    m_content->addWidget(m_mainView);
    m_mainView->setViewIndex(ViewYGZMain::Result);
    setAttribute(Qt::WA_DeleteOnClose);
}

YGZWorkbench::~YGZWorkbench()
{
    delete m_ui;
    // The hosted view (a child) goes with the widget; the tool windows are top-level.
    QWidget *windows[] = {m_yysTable, m_zzsTable, m_report, m_analysis};
    m_yysTable = m_zzsTable = nullptr;
    m_report = nullptr;
    m_analysis = nullptr;
    for (QWidget *window : windows)
        if (window) {
            window->removeEventFilter(this);
            window->close();
            delete window;
        }
}

void YGZWorkbench::setRateCheckFolder(const QString &folder) { g_rateCheckFolder = folder; }

QString YGZWorkbench::rateCheckFolder()
{
    return g_rateCheckFolder.isEmpty() ? YGZProject::applicationFolder() : g_rateCheckFolder;
}

// A new tool window opens over the middle of the workbench, whole on the workbench's screen.
void YGZWorkbench::placeToolWindow(QWidget *window) const { ygzPlaceWindowOver(window, this); }

YGZProject *YGZWorkbench::currentProject() const
{
    // While new files are read there is no project for the tools: the held one may come back.
    if (!m_mainView || m_heldView)
        return nullptr;
    // While a step runs the worker owns the model; the tool windows wait for its end.
    const ViewYGZMain::eViewIndex index = m_mainView->viewIndex();
    if (index == ViewYGZMain::OpenProgress || index == ViewYGZMain::CalcProgress)
        return nullptr;
    return ViewYGZMainAccess::projectOf(m_mainView);
}

void YGZWorkbench::onOpenFile()
{
    const QStringList files =
        kmodal::getOpenFileNames(this, QString(), QString(), QStringLiteral("*.KCE4 *.KHN4 *.KFJ4 *.KCE5"));
    if (files.isEmpty())
        return;
    openProject(files);
}

void YGZWorkbench::dropView(ViewYGZMain *view)
{
    if (!view)
        return;
    m_content->removeWidget(view);
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    view->close();
    delete view;
}

void YGZWorkbench::openProject(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // While the files are read the tool windows wait; they get the project back if the files
    // are refused.
    relinkToolWindows(nullptr);
    if (m_heldView) {
        // Files chosen again while others are read: those being read go, the held view stays.
        ViewYGZMain *reading = m_mainView;
        m_mainView = nullptr;
        dropView(reading);
    } else if (m_mainView && ViewYGZMainAccess::projectOf(m_mainView) && m_mainView->viewIndex() != ViewYGZMain::OpenProgress) {
        // The open project, its page and its results stay until the new files are read.
        m_heldView = m_mainView;
        m_heldFiles = m_files;
        m_heldView->hide();
    } else if (m_mainView) {
        // A view without a project, or one still reading (or stopped reading) its files, holds
        // nothing to keep.
        ViewYGZMain *empty = m_mainView;
        m_mainView = nullptr;
        dropView(empty);
    }
    m_files = files;
    auto *view = new ViewYGZMain(nullptr, QString(), true);
    m_mainView = view;
    m_mainView->setYGZDelegate(this);
    linkMainView();
    QPointer<ViewYGZMain> guard(view);
    m_mainView->setOpenEndedHandler([this, guard](bool goesOn) {
        // Files that go on drop the held view at once; refused ones drop the view that calls, so
        // that happens once its step has returned.
        if (goesOn)
            onOpenEnded(guard.data(), true);
        else
            QMetaObject::invokeMethod(
                this, [this, guard] { onOpenEnded(guard.data(), false); }, Qt::QueuedConnection);
    });
    m_content->addWidget(m_mainView);
    m_mainView->setViewIndex(ViewYGZMain::OpenProgress);
    m_mainView->show();
    m_mainView->openFiles(files.join(QLatin1Char('|')));
    m_mainView->doOpenProgress();
}

void YGZWorkbench::onOpenEnded(ViewYGZMain *view, bool goesOn)
{
    if (!view || view != m_mainView || !m_heldView)
        return;
    if (goesOn) {
        ViewYGZMain *held = m_heldView;
        m_heldView = nullptr;
        m_heldFiles.clear();
        dropView(held);
        return;
    }
    // Refused: the box has said why; what was open before comes back as it was.
    m_mainView = m_heldView;
    m_heldView = nullptr;
    m_files = m_heldFiles;
    m_heldFiles.clear();
    dropView(view);
    m_mainView->show();
    relinkToolWindows(currentProject());
}

void YGZWorkbench::onRecalc()
{
    if (!m_files.isEmpty()) {
        openProject(m_files);
        return;
    }
    kmodal::messageBox(nullptr, QMessageBox::Warning, QString(), benchTr("亲，没有打开的文件"), QMessageBox::Ok);
}

void YGZWorkbench::onNext()
{
    if (!m_mainView)
        return;
    m_lastIndex = m_mainView->viewIndex();
    if (m_lastIndex < 15)
        m_mainView->setViewIndex(ViewYGZMain::eViewIndex(m_lastIndex + 1));
}

void YGZWorkbench::onPre()
{
    if (!m_mainView)
        return;
    m_lastIndex = m_mainView->viewIndex();
    if (m_lastIndex > 0)
        m_mainView->setViewIndex(ViewYGZMain::eViewIndex(m_lastIndex - 1));
}

void YGZWorkbench::showTemplateWindow(YGZViewKTBTable *&window, int rateType, const QString &title)
{
    const bool existed = window != nullptr;
    if (!window) {
        window = new YGZViewKTBTable(nullptr);
        window->setWindowTitle(title);
        window->installEventFilter(this);
        placeToolWindow(window);
    }
    if (YGZProject *project = currentProject()) {
        window->setProject(project);
        window->showTemplate(rateType);
    }
    window->show();
    if (existed)
        window->activateWindow();
}

void YGZWorkbench::onShowTemplate() { showTemplateWindow(m_yysTable, 0, benchTr("营业税")); }

void YGZWorkbench::onShowTemplateZZS() { showTemplateWindow(m_zzsTable, 1, benchTr("增值税")); }

void YGZWorkbench::onEditReport()
{
    if (!m_report) {
        m_report = new YGZViewReport(nullptr);
        m_report->setWindowTitle(benchTr("报表编辑"));
        m_report->installEventFilter(this);
        // Wide enough for a report's columns and the file's path beside the buttons.
        m_report->resize(qMax(m_report->width(), width()), qMax(m_report->height(), 600));
        placeToolWindow(m_report);
    }
    m_report->setProject(currentProject());
    m_report->show();
    m_report->activateWindow();
}

void YGZWorkbench::onAnalysis()
{
    if (!m_analysis) {
        m_analysis = new YGZViewAnalysis(nullptr);
        m_analysis->installEventFilter(this);
        placeToolWindow(m_analysis);
    }
    m_analysis->setProject(currentProject());
    m_analysis->show();
}

QString YGZWorkbench::rateCheckFile() { return rateCheckFolder() + QStringLiteral("/Heilongjiang/CostRate.KTB"); }

void YGZWorkbench::onRateCheck()
{
    const QString path = rateCheckFile();
    if (!QFileInfo::exists(path))
        return;
    KTBModel model;
    if (!loadModelFile(model, path, false))
        return;
    bool saved = true;
    try {
        const KTBTable rates = model.findTable(QStringLiteral("DB"), QStringLiteral("CostRate"));
        for (int i = 0; !rates.isNull() && i < rates.recordCount(); ++i) {
            const KTBRecord record = rates.records(i);
            record.setAsFloat(QStringLiteral("RatePercent"), record.asString(QStringLiteral("SRSL")).toDouble() * 100.0);
        }
        KTBModelPersistent(model).saveAs(path, 4);
    } catch (const KVNException &) {
        saved = false;
    }
    if (saved && !QFileInfo(path).isWritable())
        saved = false;
    kmodal::messageBox(nullptr, saved ? QMessageBox::Information : QMessageBox::Warning, QString(),
                       saved ? QStringLiteral("done!") : benchTr("保存失败"), QMessageBox::Ok);
}

bool YGZWorkbench::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        QWidget **windows[] = {reinterpret_cast<QWidget **>(&m_yysTable), reinterpret_cast<QWidget **>(&m_zzsTable),
                               reinterpret_cast<QWidget **>(&m_report), reinterpret_cast<QWidget **>(&m_analysis)};
        for (QWidget **window : windows)
            if (*window && watched == *window) {
                *window = nullptr;
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void YGZWorkbench::relinkToolWindows(YGZProject *project)
{
    if (m_yysTable) {
        m_yysTable->setProject(project);
        if (project)
            m_yysTable->showTemplate(0);
    }
    if (m_zzsTable) {
        m_zzsTable->setProject(project);
        if (project)
            m_zzsTable->showTemplate(1);
    }
    if (m_report)
        m_report->setProject(project);
    if (m_analysis)
        m_analysis->setProject(project);
}

// Files chosen again from a stopped page open as the workbench's own; every result shown, whole
// or not, ends the conversion for the tool windows (a partial one is not handed to the delegate).
void YGZWorkbench::linkMainView()
{
    m_mainView->setChooseFilesHandler([this] { QMetaObject::invokeMethod(this, "onOpenFile", Qt::QueuedConnection); });
    m_mainView->setResultShownHandler([this](bool whole) {
        if (!whole)
            onConversionShown();
    });
}

void YGZWorkbench::onResultReady(const QString &) { onConversionShown(); }

void YGZWorkbench::onConversionShown()
{
    m_ui->recalc->setEnabled(true);
    m_ui->editReport->setEnabled(true);
    m_ui->zzs->setEnabled(true);
    m_ui->editTemplate->setEnabled(true);
    // The conversion has ended: the tool windows now show the new project.
    relinkToolWindows(currentProject());
}
