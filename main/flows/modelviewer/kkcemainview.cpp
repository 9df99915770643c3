/*
 * Builds the viewer's window, a button bar above an area that holds one page at a time, and lets
 * its buttons put new pages there. The two file buttons run a dialog, load the first chosen file
 * into a page not yet shown and pass that page on with its error text, so the old page goes only
 * once the new one has loaded. The memory button runs a saver with this view as its source, then
 * shows a data page that reads from this view too. The model behind both is made on demand by
 * getModel and kept.
 */
#include "kkcemainview.h"

#include "kkcedataview.h"
#include "kkcetemplateview.h"

#include "flows/kmxdatafolder.h"
#include "shell/kshellwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kreasons.h"
#include "ktb/ktbengine.h"
#include "ktb/ktbexceptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QTime>
#include <QVBoxLayout>

namespace {
const QString kBarStyle = QStringLiteral("background-color: rgb(170, 255, 255);");

// The chosen files of a multi-file dialog; empty when it was not accepted.
QStringList chooseFiles(QWidget *parent, const QString &filter)
{
    // The dialog runs its own event loop, in which its parent may be destroyed and take the dialog
    // along. The QPointer then turns null, so no files are read from it and the delete below does
    // nothing.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QString(), QString(), filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The products' suffixes come in any letter case.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    const int answer = kshell::runModal(dialog);
    const QStringList files = dialog && answer == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return files;
}
} // namespace

KKCEMainView::KKCEMainView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KKCEMainView"));
    setWindowTitle(objectName());
    resize(576, 414);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("widgetTitle"));
    title->setFixedHeight(50);
    title->setStyleSheet(kBarStyle);
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(11, 11, 11, 11);
    m_openFileButton = new QPushButton(tr("打开文件"), title);
    m_openFileButton->setObjectName(QStringLiteral("pushButton"));
    titleLayout->addWidget(m_openFileButton);
    m_templateButton = new QPushButton(tr("查看模板"), title);
    m_templateButton->setObjectName(QStringLiteral("pushButtonCheckTemplate"));
    titleLayout->addWidget(m_templateButton);
    titleLayout->addItem(new QSpacerItem(562, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_memoryButton = new QPushButton(tr("获取内存数据"), title);
    m_memoryButton->setObjectName(QStringLiteral("pushButton_Memory"));
    titleLayout->addWidget(m_memoryButton);
    m_quitButton = new QPushButton(tr("退出"), title);
    m_quitButton->setObjectName(QStringLiteral("pushButton_2"));
    titleLayout->addWidget(m_quitButton);
    layout->addWidget(title);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("widgetClient"));
    // The only widget with a stretch factor, so it takes the height that the two 50-pixel bars
    // leave: at the initial 414 pixels, at most 314.
    layout->addWidget(client, 1);
    m_pPageLayout = new QStackedLayout(client);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget"));
    bottom->setFixedHeight(50);
    bottom->setStyleSheet(kBarStyle);
    layout->addWidget(bottom);

    connect(m_quitButton, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    connect(m_openFileButton, &QPushButton::clicked, this, &KKCEMainView::slot_onOpenKCEFile);
    connect(m_templateButton, &QPushButton::clicked, this, &KKCEMainView::slot_onOpenKCETemplate);
    connect(m_memoryButton, &QPushButton::clicked, this, &KKCEMainView::slot_onMemory);
}

// Left to QWidget's destructor, the page would go only after m_model and m_strCopyPath are
// destroyed. Deleting it here also detaches it from its parent, so it is not deleted a second
// time.
KKCEMainView::~KKCEMainView()
{
    // The data view reads this view's model while it goes.
    delete m_pCurrentPage;
}

KTBModel KKCEMainView::getModel(const QString &)
{
    // Once there is a model, later calls return it without copying or loading again.
    if (m_model.isNull()) {
        const QString copy = kflows::modelCopyPath(QTime::currentTime());
        // An existing target is kept as it is.
        QFile::copy(kflows::programModelFile(), copy);
        // An empty model from the engine stands in when the copy does not load. If creating that
        // throws as well, the message is only logged and m_model is returned as it stands.
        if (!getKTBModel1(m_model, copy, false)) {
            try {
                m_model = ktbEngine().createModel(false);
            } catch (const KVNException &error) {
                qDebug().noquote() << error.message();
            }
        }
        // Set whether or not the load worked: slot_onMemory names this path in its box when the
        // saving fails.
        m_strCopyPath = copy;
    }
    return m_model;
}

QString KKCEMainView::getModelPath(const QString &) { return m_strCopyPath; }

void KKCEMainView::slot_onQuit() { QCoreApplication::quit(); }

void KKCEMainView::slot_onOpenKCEFile()
{
    // The first file chosen, as the template view takes it: the project elements it holds.
    const QStringList files = chooseFiles(this, QStringLiteral("*.KCE4 *.KHN4 *.KFJ4 *.KCE5"));
    if (files.isEmpty())
        return;
    // The page has no parent yet, so it is this function's to pass on: showOrRefuse either puts it
    // in the layout or deletes it. The page in turn owns the data source it is given.
    auto *page = new KKCETemplateView;
    page->setDataSource(new KKCETemplateDataSource(files.first()));
    const QString error = page->loadPricingFile();
    // Copied out now, because showOrRefuse deletes the page when there is an error.
    const QString warning = page->warning();
    showOrRefuse(page, error);
    // Shown with what it holds; the units that cannot be read are named.
    if (error.isEmpty() && !warning.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("造价罗盘"), warning, QMessageBox::Ok, this);
        kshell::runModal(&box);
    }
}

// Takes over the page in both cases; after an error the caller's pointer is dangling. An empty
// error means that the load succeeded.
void KKCEMainView::showOrRefuse(QWidget *page, const QString &error)
{
    if (error.isEmpty()) {
        replacePage(page);
        return;
    }
    // A file that cannot be read takes nothing away: the file shown before stays, and the box
    // says why the new one failed.
    delete page;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("造价罗盘"), error, QMessageBox::Ok, this);
    kshell::runModal(&box);
}

void KKCEMainView::slot_onOpenKCETemplate()
{
    const QStringList files = chooseFiles(this, QStringLiteral("*.KTB"));
    if (files.isEmpty())
        return;
    auto *page = new KKCETemplateView;
    page->setDataSource(new KKCETemplateDataSource(files.first()));
    // load() runs while the arguments are evaluated, so the outcome is known before the shown page
    // is touched.
    showOrRefuse(page, page->load());
}

void KKCEMainView::slot_onMemory()
{
    KSaveThreadData saver(this, this);
    try {
        saver.saveThreadData();
    } catch (const KVNException &error) {
        // Not done: the box says which file and why, and the page shown before stays.
        qDebug().noquote() << error.message();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("造价罗盘"),
                        QStringLiteral("获取内存数据失败：工作副本 %1 未能写入：%2")
                            .arg(QDir::toNativeSeparators(getModelPath(QString())), kreason::engineReason(error)),
                        QMessageBox::Ok, this);
        kshell::runModal(&box);
        return;
    }
    {
        QMessageBox box(QMessageBox::NoIcon, QString(), tr("获取数据完成!"), QMessageBox::Ok);
        kshell::runModal(&box);
    }

    auto *page = new KKCEDataView;
    // The page reads from this view and must not outlive it; replacePage or the destructor deletes
    // it in time.
    page->setDataSource(this);
    page->loadTemplateTree();
    replacePage(page);
}

// The old page leaves first, so the stack is empty when the new one is added. QStackedLayout makes
// the first widget of an empty stack current by itself, which is why no setCurrentWidget call is
// needed. Adding the page also gives it a parent.
void KKCEMainView::replacePage(QWidget *page)
{
    if (m_pCurrentPage) {
        m_pPageLayout->removeWidget(m_pCurrentPage);
        delete m_pCurrentPage;
    }
    m_pPageLayout->addWidget(page);
    m_pCurrentPage = page;
}

// Closing the window asks the whole application to quit, as the 退出 button does, rather than just
// hiding the viewer.
void KKCEMainView::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::quit();
}
