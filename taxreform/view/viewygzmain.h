#pragma once
// The window that carries one conversion: the opening progress, the province's confirmation
// page, the calculation progress and the result page in one stack, with the workflow manager on
// a worker thread of its own.
#include "core/ygzprogress.h"
#include "view/ygzdelegate.h"
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <functional>
class QStackedLayout;
class ViewYGZConfirm;
class ViewYGZConfirmCQ;
class ViewYGZConfirmYN;
class ViewYGZConfirmLN;
class ViewYGZConfirmCommon;
class ViewYGZConfirm_HLJ;
class ViewYGZConfirmXJ;
class ViewYGZConfirmSD;
class ViewYGZConfirmGD;
class ViewYGZConfirmGS;
class ViewYGZConfirmHB;
class ViewYGZConfirmSX;
class ViewYGZConfirmHUB;
class ViewYGZResult;
class YGZProject;
class YGZWorkFlowManager;

class YGZ_EXPORT ViewYGZMain : public QWidget {
    Q_OBJECT
public:
    enum eViewIndex {
        OpenProgress = 0,
        ConfirmBeijing = 1,
        CalcProgress = 2,
        Result = 3,
        ConfirmChongqing = 4,
        ConfirmYunnan = 5,
        ConfirmLiaoning = 6,
        ConfirmCommon = 7,
        ConfirmHeilongjiang = 8,
        ConfirmXinjiang = 9,
        ConfirmShandong = 10,
        ConfirmGuangdong = 11,
        ConfirmGansu = 12,
        ConfirmHebei = 13,
        ConfirmShanxi = 14,
        ConfirmHubei = 15,
    };
    Q_ENUM(eViewIndex)

    // With delayed false the files open at once; with true the view waits for openFiles and
    // doOpenProgress.
    explicit ViewYGZMain(QWidget *parent = nullptr, const QString &files = QString(), bool delayed = false);
    ~ViewYGZMain() override;

    void setYGZDelegate(IYGZDelegate *delegate) { m_delegate = delegate; }
    // How the view tells the user that something failed or went missing: a title and lines, the
    // first saying what, the next where. Without one, the library's message box. A host sets its
    // own, so that the user sees the program's message box.
    using FailureHandler = std::function<void(const QString &title, const QStringList &lines)>;
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }
    // Whether the last failure was that the chosen files give nothing to convert: the user's
    // next step is to choose other files.
    bool filesUnreadable() const { return m_filesUnreadable; }
    // What "重新选择文件" on a stopped page does; without one, chooseFilesHere. A host that opens
    // files its own way sets its own.
    void setChooseFilesHandler(std::function<void()> handler) { m_chooseFilesHandler = std::move(handler); }
    // The view's own file dialog: the chosen files replace the project and open at once; a
    // cancelled dialog leaves everything as it was.
    void chooseFilesHere();
    // Called whenever the result page is shown, with whether the result is whole: a result that
    // lacks units, files or tables is not handed to the delegate, which uploads what it gets.
    void setResultShownHandler(std::function<void(bool whole)> handler) { m_resultShownHandler = std::move(handler); }
    // Called once the files an opening read are judged: true when they go on (to the confirmation
    // page, or to the choice of going on without what could not be read), false when the opening
    // stopped with nothing to convert, after its box. A host that keeps what it showed before
    // until new files are read takes it back then.
    void setOpenEndedHandler(std::function<void(bool goesOn)> handler) { m_openEndedHandler = std::move(handler); }
    // What the shown result lacks, as its page says it; empty for a whole result.
    QStringList resultLacks() const { return m_resultLacks; }
    // The worker thread the conversion's steps run on.
    QThread *workerThread() { return &m_thread; }
    IYGZDelegate *ygzDelegate() const { return m_delegate; }
    QString getUUID() const;
    void getProjectInfo(QString &name, double &floorArea, QString &province) const;
    void getUnitAmount(double &yys, double &zzs) const;
    // Replaces the current project (clearing its folders) by one on these files.
    void openFiles(QString files);
    ViewYGZResult *resultPage() const { return m_result; }

public Q_SLOTS:
    void setViewIndex(ViewYGZMain::eViewIndex index);
    ViewYGZMain::eViewIndex viewIndex() const;
    void onOpenProgressFinished();
    void onConfirmFinished();
    void onCalcFinished();
    void doOpenProgress();
    void doConfirm();
    void doCalcProgress();
    void doShowResult();
    void doShowFileExtractorPercent(int nPercent);
    void doShowProjAnalysisPercent(int nPercent);
    static QString createUuid();

protected:
    YGZProject *project() const { return m_project; }
    // Takes the pages' messages for the user (YGZUserMessageEvent).
    bool event(QEvent *event) override;

private Q_SLOTS:
    void onWorkerEnded();

private:
    enum class Step { None, Opening, Calculating };
    void replaceProject(const QString &files);
    // Shows the failure; a failed step also ends its progress page.
    void reportFailure(const QStringList &lines);
    void stopStep(const QStringList &lines, const QVector<ViewYGZProgress::StopAction> &actions = {});
    ViewYGZProgress::StopAction chooseFilesAction();
    // Whether the opened files can go to the confirmation page; otherwise the step stops.
    bool openedFilesCanBeConfirmed();
    // The lines of what the opening could not take when other units could be read: the files and
    // the units, and what going on without them means.
    QStringList partlyReadLines() const;
    // One line per failed unit, with its name when the unit is still known.
    QStringList failedUnitLines() const;
    // The opening's end for the host, once per opening.
    void endOpening(bool goesOn);

    IYGZDelegate *m_delegate = nullptr;
    FailureHandler m_failureHandler;
    std::function<void()> m_chooseFilesHandler;
    std::function<void(bool)> m_resultShownHandler;
    std::function<void(bool)> m_openEndedHandler;
    bool m_openingJudged = true;
    // The files the user chose to convert without, each "file：reason"; the result lists them.
    QStringList m_lackingFiles;
    QStringList m_resultLacks;
    Step m_step = Step::None;
    bool m_closing = false;
    bool m_filesUnreadable = false;
    ViewYGZProgress *m_openProgress = nullptr;
    ViewYGZProgress *m_calcProgress = nullptr;
    ViewYGZResult *m_result = nullptr;
    ViewYGZConfirm *m_confirmBJ = nullptr;
    ViewYGZConfirmCQ *m_confirmCQ = nullptr;
    ViewYGZConfirmYN *m_confirmYN = nullptr;
    ViewYGZConfirmLN *m_confirmLN = nullptr;
    ViewYGZConfirmCommon *m_confirmCommon = nullptr;
    ViewYGZConfirm_HLJ *m_confirmHLJ = nullptr;
    ViewYGZConfirmXJ *m_confirmXJ = nullptr;
    ViewYGZConfirmSD *m_confirmSD = nullptr;
    ViewYGZConfirmGD *m_confirmGD = nullptr;
    ViewYGZConfirmGS *m_confirmGS = nullptr;
    ViewYGZConfirmHB *m_confirmHB = nullptr;
    ViewYGZConfirmSX *m_confirmSX = nullptr;
    ViewYGZConfirmHUB *m_confirmHUB = nullptr;
    QStackedLayout *m_pages = nullptr;
    YGZWorkFlowManager *m_workFlow = nullptr;
    YGZProject *m_project = nullptr;
    QThread m_thread;
    struct Form;
    Form *m_ui = nullptr;
};
