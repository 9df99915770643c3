#pragma once
// The last page of the conversion: the five result tabs behind a navigation column, the project
// name and floor area above them, and the analysis tables the caller gets back.
#include "core/ygzproject.h"
#include <QJsonObject>
#include <QStringList>
#include <QWidget>
class QLabel;
class QStackedLayout;
class TabBKDK;
class TabGCXX;
class TabZJBF;
class TabZJHZ;
class TabZJZC;

class ViewYGZResult : public QWidget, public YGZProjectManagerBase {
public:
    explicit ViewYGZResult(QWidget *parent = nullptr);
    ~ViewYGZResult() override;
    // Fills the tabs and the labels; the project must not be null.
    void setProject(YGZProject *project) override;
    // Indices outside 0 to 4 keep the page and mark no entry.
    void selectPage(int index);
    void writeAnalysisTables(QJsonObject &json);
    // What the result lacks (a heading, then one line per file, unit or table), shown under the
    // banner; none hides it.
    void showLacking(const QStringList &lines);
    QLabel *lackingLabel() const;
    void getUnitAmount(double &yys, double &zzs) const;

    int currentPage() const;
    QLabel *markerLabel(int index) const;
    QLabel *textLabel(int index) const;
    QLabel *nameLabel() const;
    QLabel *areaLabel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Form;
    Form *m_ui;
    QStackedLayout *m_stack;
    TabGCXX *m_gcxx;
    TabZJHZ *m_zjhz;
    TabZJZC *m_zjzc;
    TabZJBF *m_zjbf;
    TabBKDK *m_bkdk;
    QLabel *m_lacking = nullptr;
};
