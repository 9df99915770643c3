#pragma once
// The page on which the user reshapes the opened projects before the calculation: rename a
// project, give it a floor area, add an empty one, rename, move or remove a unit-project file,
// remove a project. Every change goes to BidNode of the comparison model at once; the page
// checks the structure after each and offers its start button only when it can be compared.
// It never changes pages: its two buttons run the window's callbacks.
#include "iprojdatasource.h"

#include "ktb/ktbhandles.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <functional>

class KCompareProjView;
class KDiffDataSource;

namespace Ui {
class KDiffEditProjView;
}

// The projects of BidNode (NodeType 1, in table order) and their files (the records whose pid
// is the project's BidNodeID). Without the table every read is empty and every write nothing.
class KDiffEditProjViewKtbData : public QObject, public IProjDataSource {
    Q_OBJECT
public:
    explicit KDiffEditProjViewKtbData(QObject *parent = nullptr);

    QString sourceName() override;
    int projCount() override;
    QString projName(int proj) override;
    QString projTitle(int proj) override;
    double projFloorArea(int proj) override;
    int projPercent(int proj) override;
    int itemCount(int proj) override;
    QString itemName(int proj, int item) override;

    void setModel(KDiffDataSource *source);

    void addProj();
    // The project's files first, then the project.
    void deleteProj(int proj);
    void renameProj(int proj, QString name);
    // The project and all its files; a value that is not finite counts as 0.
    void setProjFloorArea(int proj, double floorArea);
    void deleteItem(int proj, int item);
    // A new record under toProj with the file's name, path and floor area; the old one goes.
    void moveItem(int proj, int item, int toProj);
    void renameItem(int proj, int item, QString name);

    QString projCtrlUUID(int proj);
    // The first project whose CtrlUUID is exactly uuid; -1 when none.
    int indexOfCtrlUUID(QString uuid);
    void setProjPercent(int proj, int percent);
    void setProjFinished(int proj, bool finished);
    // True when no project is left unfinished (also without projects).
    bool allProjsFinished();

    // The BidNodeID of the project; -1 when the index has none.
    int projBidNodeId(int proj) const;
    int nextProjNumber();

private:
    KTBRecord findProjRecord(int bidNodeId);
    KTBRecord projRecord(int proj);
    QStringList itemNames(int parentId);
    int itemBidNodeId(int proj, int item);
    KTBTable run(const QString &statement);

    KTBTable m_table;
    QMap<int, int> m_projects;
    KDiffDataSource *m_source = nullptr;
};

class KDiffEditProjView : public QWidget, public IProjEditViewDelegate {
    Q_OBJECT
public:
    explicit KDiffEditProjView(QWidget *parent = nullptr);
    ~KDiffEditProjView() override;

    void setDataSource(KDiffDataSource *source) { m_source = source; }
    void setRunHandler(std::function<void()> handler) { m_onRun = std::move(handler); }
    void setAddHandler(std::function<void()> handler) { m_onAdd = std::move(handler); }
    void refresh();

    KCompareProjView *projView() const { return m_list; }
    KDiffEditProjViewKtbData *pageData() const { return m_data; }
    Ui::KDiffEditProjView *form() const { return m_ui; }
    // Whether the last check found the structure ready to compare.
    bool isReady() const { return m_ready; }

    void onItemDeleted(int proj, int item, bool &accepted) override;
    void onItemMoved(int proj, int item, bool &accepted) override;
    void onItemTextChanged(int proj, int item, QString text) override;
    void onNewProj(bool &accepted) override;
    void onProjDeleted(int proj, bool &accepted) override;
    void onProjFloorAreaChanged(int proj, bool &accepted, double floorArea) override;
    void onProjNameChanged(int proj, bool &accepted, QString name) override;

public Q_SLOTS:
    void slot_onRun();
    void slot_onAdd();

private:
    void reload();
    void validate();

    Ui::KDiffEditProjView *m_ui;
    KCompareProjView *m_list;
    KDiffDataSource *m_source = nullptr;
    KDiffEditProjViewKtbData *m_data;
    std::function<void()> m_onRun;
    std::function<void()> m_onAdd;
    bool m_ready = false;
};
