/*
 * Declares interfaces on top of IControl whose commands are pure virtual slots, so that a command
 * can be invoked through the Qt meta-object without knowing the class that carries it out. Kinds
 * that share commands share a base: lists and combo boxes go through IList, grids through IMatrix,
 * edits and trees through IEdit. Method indexes of a derived class start after those of its bases,
 * so a slot added to a base moves the indexes of the classes below it. The two functions in kat
 * search a fixed catalogue that holds only part of these interfaces.
 */
#pragma once
// The command vocabulary of the automation protocol: one abstract interface per kind of control,
// whose slots are the commands. Everything the meta-object records is protocol: class names,
// bases, the order of the slots, parameter types and names, and the extra entries that default
// arguments add (a shorter argument list reaches them). Spellings such as SetSimlateData are
// protocol too.
#include "katadapters.h"

// Radio buttons, check boxes and menus derive from it, so code that holds an IButton can click and
// read them alike.
class IButton : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    // The default adds a second meta-object entry: both click(bool) and click() can be invoked,
    // and the short one passes true.
    virtual void click(bool centerclick = true) = 0;
    virtual bool checked() = 0;
};

class IRadioButton : public IButton {
    Q_OBJECT
public:
    using IButton::IButton;
public Q_SLOTS:
    // Declared again although IButton has it: moc records the slot in this class too, so it gets
    // an index of its own here. Removing the line would change the meta-object, though not the C++
    // behaviour.
    bool checked() override = 0;
};

class ICheckBox : public IButton {
    Q_OBJECT
public:
    using IButton::IButton;
public Q_SLOTS:
    // The default argument of a virtual method is taken from the static type of the call, so it
    // has to stay equal to the one in IButton.
    void click(bool centerclick = true) override = 0;
    virtual void setChecked(bool bAValue) = 0;
    virtual void mouseDown() = 0;
    bool checked() override = 0;
};

class IMenu : public IButton {
    Q_OBJECT
public:
    using IButton::IButton;
public Q_SLOTS:
    bool checked() override = 0;
    virtual void close() = 0;
};

// Adds no command to IMenu; the separate class gives popup menus a class name of their own, which
// findCommandInterface can return.
class IPopupMenu : public IMenu {
    Q_OBJECT
public:
    using IMenu::IMenu;
};

// Offers click and checked as a button does, but stands outside the IButton branch, so a
// qobject_cast to IButton gives null for a group box.
class IGroupBox : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void setChecked(bool checked) = 0;
    virtual bool checked() = 0;
    virtual void click(bool centerclick = true) = 0;
};

class IEdit : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual QString getText() = 0;
    virtual void setText(QString strText, bool enter = false) = 0;
    virtual bool readOnly() = 0;
};

// A tree is an IEdit whose commands mostly take a node name or an index. Names overloaded here
// hide those of IEdit in C++ lookup, while the meta-object still lists both.
class ITreeView : public IEdit {
    Q_OBJECT
public:
    using IEdit::IEdit;
public Q_SLOTS:
    virtual QString getText(QString strANameArr) = 0;
    // Without this line getText(QString) would hide the inherited getText() for callers that hold
    // an ITreeView.
    QString getText() override = 0;
    virtual QString selected() = 0;
    virtual void dblClick(QString strANameArr) = 0;
    virtual void click(QString strANameArr, bool value = false) = 0;
    virtual void saveTreeData(QString strAFileName) = 0;
    virtual void selectNodes(QString strAFileName) = 0;
    virtual void select(QString strANameArr) = 0;
    // Takes a node and its value, so it is another command than IEdit's setText(QString, bool),
    // which stays reachable through an IEdit pointer or by its signature.
    virtual void setText(QString strANameArr, QString strAValue) = 0;
    virtual void setChecked(QString strANameArr, bool bAValue) = 0;
    virtual void setChecked(QString strANameArr, QString direction, bool bAValue) = 0;
    virtual void setExpand(QString strANameArr) = 0;
    virtual int getCount() = 0;
    virtual int getLevel(QString strANameArr) = 0;
    virtual bool getExpanded(QString strANameArr) = 0;
    virtual bool findTreeNode(QString strANameArr) = 0;
    // Spelling differs between commands, as in getTextbyIndex here and getTextByIndex of
    // IStatusBar. Lookup by name is case-sensitive, so neither can be tidied without losing its
    // callers.
    virtual QString getTextbyIndex(int nAIndex) = 0;
    virtual void selectbyIndex(int nAIndex) = 0;
    virtual void dbClickbyIndex(int nAIndex) = 0;
    virtual int getIndexbyText(QString strANameArr) = 0;
    virtual void setCheckedbyIndex(int nAIndex, bool bAValue) = 0;
    virtual bool isLeaf(QString strANameArr) = 0;
    virtual QString getNodeValues(QString strNodeName) = 0;
    virtual QString getNodeValuesByIndex(int nIndex) = 0;
    virtual void mouseDrag(QString strNodeName) = 0;
    virtual bool getchecked(QString strNodeName) = 0;
    virtual bool getchecked(QString strNodeName, QString direction) = 0;
    virtual void setSelected(QString strANameArr, bool bAValue) = 0;
    virtual void setCurNodeChecked(bool bAValue, int col) = 0;
};

class ILabel : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void click(QString strAName) = 0;
    virtual QString getText() = 0;
};

class IForm : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void close() = 0;
    virtual QString getInfo() = 0;
    virtual void winState(QString strANameArr) = 0;
};

class IToolBar : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void select(QString strANameArr) = 0;
    virtual void popup(QString strANameArr) = 0;
};

// Common base of combo boxes, page controls and list views. It is not in the catalogue itself, so
// findCommandInterface returns null for its name.
class IList : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void select(QString strAName) = 0;
    virtual void selectbyIndex(int nAIndex) = 0;
    virtual QString selected() = 0;
    virtual int getCount() = 0;
};

// Joins the list commands with the text commands of an edit. It does not derive from IEdit, so
// setText has no enter flag and a cast to IEdit fails.
class IComboControl : public IList {
    Q_OBJECT
public:
    using IList::IList;
public Q_SLOTS:
    virtual QString getText() = 0;
    virtual void setText(QString strText) = 0;
    virtual bool readOnly() = 0;
};

class IComboBox : public IComboControl {
    Q_OBJECT
public:
    using IComboControl::IComboControl;
};

class IPageControl : public IList {
    Q_OBJECT
public:
    using IList::IList;
public Q_SLOTS:
    virtual void close(QString strAName) = 0;
};

class IListView : public IList {
    Q_OBJECT
public:
    using IList::IList;
public Q_SLOTS:
    virtual void dblClick(QString strAName) = 0;
    virtual QString checked() = 0;
    virtual void setChecked(QString strANameArr, bool bAValue) = 0;
    virtual void click(QString strAName) = 0;
    virtual void clickByIndex(int nAIndex) = 0;
    // Needs all three arguments: without defaults there is no entry for two, and a single argument
    // selects the overload above.
    virtual void clickByIndex(int nAIndex, double x, double y) = 0;
};

// Most commands address rows and columns by strings, and those for one cell take the column before
// the row. IGrid extends this class and is the one in the catalogue.
class IMatrix : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual int getColCount() = 0;
    virtual int getRowCount() = 0;
    virtual void selectRows(QString strAStartRow, QString strAEndRow, QString strANewFlag) = 0;
    virtual void selectRow(QString strARow) = 0;
    virtual void dblClickRow(QString strARow) = 0;
    virtual void clickButton(QString strACol, QString strARow) = 0;
    virtual void selectCell(QString strACol, QString strARow) = 0;
    // The two defaults give three entries, for four, three and two arguments; clickCell(col, row,
    // 10) runs with x = 10 and y = 50.
    virtual void clickCell(QString strACol, QString strARow, int x = 50, int y = 50) = 0;
    virtual void dbclickCell(QString strACol, QString strARow, int x = 50, int y = 50) = 0;
    virtual QString getCellValue(QString strACol, QString strARow) = 0;
    virtual bool getCellReadonly(QString strACol, QString strARow) = 0;
    // Both columns come first, then both rows, whereas selectRegion of IGrid takes column and row
    // of the start, then of the end. All four are strings, so the compiler does not notice a swap.
    virtual QString getCellValues(QString strAStartCol, QString strAEndCol, QString strAStartRow,
                                  QString strAEndRow) = 0;
    virtual QString getCellAllValue() = 0;
    virtual void setCellValue(QString strACol, QString strARow, QString strAValue) = 0;
    virtual int getCurrow() = 0;
    virtual int getCurcol() = 0;
    virtual QString getCellDropdownList(QString strACol, QString strARow) = 0;
    virtual QString getRows(QString strExpr) = 0;
    virtual int getRowbyNo(QString strANo) = 0;
    virtual QString findCell(QString strACell) = 0;
    virtual bool existCell(QString strACol, QString strARow) = 0;
};

class IGrid : public IMatrix {
    Q_OBJECT
public:
    using IMatrix::IMatrix;
public Q_SLOTS:
    virtual void setRowExpand(QString strARow, bool bAValue) = 0;
    virtual int getRowLevel(QString strARow) = 0;
    virtual bool getRowExpand(QString strARow) = 0;
    virtual void sendCellText(QString strACol, QString strARow, QString strAValue) = 0;
    virtual void setRowValue(QString strARow, QString strAValues, bool bAIsExist = true) = 0;
    // The role overload hides the two-argument getCellValue of IMatrix for C++ callers that hold
    // an IGrid; by signature both can be invoked.
    virtual QString getCellValue(QString strACol, QString strARow, int nRole) = 0;
    virtual void selectRegion(QString strStartCol, QString strStartRow, QString strEndCol, QString strEndRow) = 0;
    virtual void clickLayoutItem(int col, int row) = 0;
    virtual void ClickLayoutItemMagnifierButton(int col, int row) = 0;
    virtual QString getCellAttributes(QString strACol, QString strARow, QString attr) = 0;
};

class IStatusBar : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual int getCount() = 0;
    virtual QString getTextByIndex(int index) = 0;
};

class IToolKit : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void setMousePos(int nX, int nY) = 0;
    virtual void killProcess(QString strAName) = 0;
    virtual void closeWindow(QString strACaption) = 0;
    virtual QString canUseControlInfos() = 0;
    virtual QString getExePath() = 0;
    virtual QString getVersion(QString strAFileName = QString()) = 0;
    virtual void deleteFolder(QString strADir) = 0;
    virtual void createFolder(QString strADir) = 0;
    virtual void chDir(QString strADir) = 0;
    virtual void closePopupmenu() = 0;
    virtual void refreshActionList() = 0;
    virtual void shortCutKey(QString strAKey, QString strAACKey) = 0;
    virtual void setMainformFront() = 0;
    virtual void executeCmd(QString strACmdLine) = 0;
    virtual QString getWindowName() = 0;
};

class IVdeditor : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual void firstedit(int editIndex = 0) = 0;
    virtual int firstlistview() = 0;
};

class IChart : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
public Q_SLOTS:
    virtual QString GetYLabel() = 0;
    virtual QString GetXLabel() = 0;
    virtual QString GetNote() = 0;
};

// Declares no commands of its own, yet is in the catalogue, so its name resolves and it offers
// what IControl has.
class ICell : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
};

class IPaper : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
};

// The viewer interfaces declare their commands protected; they are invoked by name all the same.
class IK2DViewer : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
protected Q_SLOTS:
    virtual void mouseUp(double xPos, double yPos, QString btnType, QString keyCode) = 0;
    virtual void mouseDown(double xPos, double yPos, QString btnType, QString keyCode) = 0;
    virtual void click(double xPos, double yPos, QString btnType, QString keyCode) = 0;
    virtual void dblClick(double xPos, double yPos, QString btnType, QString keyCode) = 0;
    virtual void mouseMove(double xPos, double yPos) = 0;
    virtual void keyDown(QString keyCode) = 0;
    virtual void keyUp(QString keyCode) = 0;
    virtual QString getAttributes(QString indexText) = 0;
    virtual void loadEdit(int editIndex = 0) = 0;
    virtual void close() = 0;
    virtual void loadFirstArragementText() = 0;
    // The button comes first here; the other mouse commands of this class that take one put it
    // after the position.
    virtual void autoTestClick(QString sButton, double dPosX, double dPosY) = 0;
    virtual bool editCurrentSelectedBar() = 0;
    virtual bool jumpNext() = 0;
    virtual QString getCurrentBarInfo() = 0;
    virtual void loadButton(int editIndex = 0) = 0;
};

class IK3DViewer : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
protected Q_SLOTS:
    virtual void mouseUp(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void mouseDown(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void wheelRoll(int delta) = 0;
    virtual void click(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void rightclick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void dblClick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void mouseMove(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void keyDown(QString keyCode) = 0;
    virtual void keyUp(QString keyCode) = 0;
    virtual QString getAttributes(QString indexText) = 0;
};

// Repeats the first nine slots of IK3DViewer, from mouseUp to keyUp, with the same signatures but
// without a common base for them. A change to one class has to be repeated in the other if they
// are to stay alike.
class IK5DViewer : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
protected Q_SLOTS:
    virtual void mouseUp(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void mouseDown(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void wheelRoll(int delta) = 0;
    virtual void click(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void rightclick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void dblClick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void mouseMove(double xPos, double yPos, double zPos, QString btnType, QString keyCode) = 0;
    virtual void keyDown(QString keyCode) = 0;
    virtual void keyUp(QString keyCode) = 0;
    virtual void SaveImage(QString strFileName) = 0;
    virtual int CompImage(QString strFileNameOrg, QString strFileNameAim) = 0;
    virtual void SetMouseState(QString strCommand) = 0;
    virtual QString GetScenceScreenPos() = 0;
    virtual void SetRenderClear(bool bOpenRendState) = 0;
};

// Not in the catalogue, so findCommandInterface returns null for its name.
class ITimeLiner : public IControl {
    Q_OBJECT
public:
    using IControl::IControl;
protected Q_SLOTS:
    virtual void SetSimlateData(QString strDataStart, QString strDataEnd) = 0;
    virtual QString GetSimlateData() = 0;
    virtual void SetSimlateDataIndicator(QString strNow) = 0;
    virtual void SetSimlateTimeIndicator(QString strNow) = 0;
};

namespace kat {

// The interfaces the engine knows by name, in the catalogue's order.
const QList<const QMetaObject *> &commandInterfaceList();
// The entry whose class name equals the name exactly; null when none.
const QMetaObject *findCommandInterface(const QString &name);

} // namespace kat
