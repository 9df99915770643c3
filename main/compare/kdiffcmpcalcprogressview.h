#pragma once
// The page that runs the calculation of every project (query data, template, indices, upload)
// and shows one progress card per project. It marks finished projects in BidNode and hands back
// to the window through its finished callback once every project has ended; Cancel and the
// window's close request both ask with the end dialog and cancel every controller.
#include "compare/kcompareprogress.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class KCompareController;
class KDiffDataSource;
class KDiffEditProjViewKtbData;
class ProjEditView;

namespace Ui {
class KDiffCmpCalcProgressView;
}

class KDiffCmpCalcProgressView : public QWidget, public ICompareProgressObserver {
    Q_OBJECT
public:
    explicit KDiffCmpCalcProgressView(QWidget *parent = nullptr);
    ~KDiffCmpCalcProgressView() override;

    void setDataSource(KDiffDataSource *source) { m_source = source; }
    void setFinishedCallback(std::function<void()> callback) { m_onFinished = std::move(callback); }
    void reload();
    void startCalc();
    bool isCalculating() const { return m_calculating; }
    bool isCancelled() const { return m_cancelled; }
    // True when the window may close.
    bool confirmClose();

    void onProgress(const QString &projectId, int value);
    void onProgressValueChanged(const QString &projectId, int value) override { onProgress(projectId, value); }

    // Project id to the non-zero code its calculation ended with.
    QMap<QString, int> failures() const { return m_failures; }
    // Every project of the last start failed: nothing to compare.
    bool allFailed() const;
    // The service did not answer the last start, and the user asked for it again (重试).
    bool retryAsked() const { return m_retryAsked; }
    // The code a step ends with when the service did not answer.
    static constexpr int kServiceAwayError = 12;
    // The code a step ends with when a model of the project could not be read.
    static constexpr int kUnreadableDataError = 3;
    ProjEditView *projEditView() const { return m_view; }
    KDiffEditProjViewKtbData *projData() const { return m_data; }

Q_SIGNALS:
    void sig_calcEnd();

public Q_SLOTS:
    void slot_doCompreEnd(int nErr);
    void slot_doCancel();
    // A failed query step ends the project as well: it reports only as a failed open.
    void slot_onQueryFinished(int nErr);

private:
    void startController(KCompareController *controller);
    void projectEnded(QObject *sender, int error);
    void cancelAll();
    void showFailure(int proj);

    Ui::KDiffCmpCalcProgressView *m_ui;
    ProjEditView *m_view;
    KDiffDataSource *m_source = nullptr;
    KDiffEditProjViewKtbData *m_data;
    std::function<void()> m_onFinished;
    bool m_calculating = false;
    bool m_closeConfirmed = false;
    bool m_cancelled = false;
    // The callback runs once per start, whatever arrives after.
    bool m_finishReported = false;
    bool m_retryAsked = false;
    QMap<QString, int> m_failures;
};
