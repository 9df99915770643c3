/*
 * Builds the expression editor window and runs its text insertion, completion and colouring. A
 * toolbar button, combo box or list slot turns the chosen entry into expression text and hands it
 * to setEditText, which splices it in at the caret. Typing takes another path through KTextEdit: a
 * dot key sets a flag, the caret move it causes opens the completion list, and later caret moves
 * filter that list by the text since the dot. Functions are fetched once in the constructor, while
 * initialize supplies the tables, parameters, starting text and the model index that OK writes to.
 */
#include "krtexprdesignwindow.h"
#include "kvnwidget/kvnpickers.h"
#include "ktb/ktbengine.h"
#include "kxpengine/kxpwrappers.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalMapper>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QToolBar>
#include <QVBoxLayout>

namespace krtexprwindow_detail {

// Shared by every editor: only one is open at a time.
QString g_typedPrefix;
// Document position just after the dot that opened the list; the typed prefix runs from here to
// the caret.
int g_prefixStart = 0;

struct Macro {
    const char *display;
    const char *ident;
};
// The view shows display and the expression receives ident. A row number in the macro view is used
// directly as an index into this table, so the view's model has to keep this order.
const Macro kMacros[] = {
    {"当前值", "Value"},          {"显示值", "DisplayValue"},    {"行号", "Row"},
    {"列号", "Col"},              {"可见行号", "VisibleRow"},    {"行可见", "RowVisible"},
    {"列可见", "ColVisible"},     {"设计行", "DRow"},            {"设计列", "DCol"},
    {"自动行级别", "AutoRowLevel"}, {"主格行级别", "MasterRowLevel"}, {"序号", "Number"},
    {"列表序号", "TableNumber"},  {"是最后单元格", "IsLastCell"}, {"树型汇总", "TreeTotal"},
    {"总页数", "PageCount"},      {"页码", "PageIndex"},
};

// The first entry stands for no filtering and is recognised by its position. The others are
// compared with a function's catalog string as shown in the combo box, so spelling and case count.
const char *const kCategories[] = {"All", "Platform function", "Report function", "List function",
                                   "logic function", "String function", "Math function", "Datetime function",
                                   "Other function", "Statistics function"};

// Recovers the bare name from a list entry of the form name[display name]: "Qty[Quantity]" gives
// "Qty". Text without a bracket comes back whole.
QString upToBracket(const QString &text)
{
    const int at = text.indexOf(QLatin1Char('['));
    return at < 0 ? text : text.left(at);
}

// Installs the box's layout, so it is to be called once per box; the optional widget goes above
// the view.
QListView *listIn(QGroupBox *box, QWidget *above = nullptr)
{
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 5, 3, 4);
    if (above)
        layout->addWidget(above);
    auto *view = new QListView(box);
    // Double clicks insert the entry into the expression, so they must not open an in-place editor
    // on the string list.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(view);
    return view;
}

} // namespace krtexprwindow_detail

// ---- KTextEdit

KTextEdit::KTextEdit(QWidget *parent) : QTextEdit(parent)
{
    // The list belongs to the editor's parent, not to the editor itself.
    m_list = new QListWidget(parent);
    // A tool tip window floats over the other widgets without taking the keyboard focus, so typing
    // goes on in the editor while the list is open.
    m_list->setWindowFlags(Qt::ToolTip);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->hide();
    // Typing, deleting and clicking all move the caret, so this one signal is enough to open,
    // filter and close the list.
    connect(this, &QTextEdit::cursorPositionChanged, this, &KTextEdit::textCursorChanged);
    connect(m_list, &QListWidget::itemActivated, this, &KTextEdit::doClickListWidget);
}

KTextEdit::~KTextEdit() = default;

// Removes each run of non-blanks together with the blank after it, so "Field Qty" gives "Qty" and
// "Math function Abs" gives "Abs". An entry without a blank is returned unchanged.
QString KTextEdit::namePart(const QString &entry)
{
    QString name = entry;
    name.remove(QRegularExpression(QStringLiteral("[^\\s]*\\s")));
    return name;
}

void KTextEdit::closeList()
{
    m_listShown = false;
    refresh();
}

// Brings the list widget in line with m_listShown. It also drops any filtering and returns to the
// first row, so the next opening starts from the full list, and puts the focus back in the editor.
void KTextEdit::refresh()
{
    m_list->setVisible(m_listShown);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setHidden(false);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    setFocus();
}

int KTextEdit::visibleCount() const
{
    int n = 0;
    for (int i = 0; i < m_list->count(); ++i)
        n += m_list->item(i)->isHidden() ? 0 : 1;
    return n;
}

// Keeps the rows whose whole entry or name part starts with the prefix, ignoring case. With "q"
// the row "Field Qty" stays because of its name; with "f" it stays because of its leading word.
void KTextEdit::filter(const QString &prefix)
{
    if (prefix.isEmpty()) {
        refresh();
        return;
    }
    const QString p = prefix.toLower();
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool keep = item->text().toLower().startsWith(p) || namePart(item->text()).toLower().startsWith(p);
        item->setHidden(!keep);
        if (keep && !first)
            first = item;
    }
    // Without a match the current row stays where it was, although hidden. That is why Space and
    // Enter check visibleCount before they accept an entry.
    if (first)
        m_list->setCurrentItem(first);
}

// Moves to the nearest row in the given direction that the filter left visible; at either end the
// current row stays as it is.
void KTextEdit::stepCurrent(int direction)
{
    int row = m_list->currentRow();
    for (int r = row + direction; r >= 0 && r < m_list->count(); r += direction) {
        if (!m_list->item(r)->isHidden()) {
            m_list->setCurrentRow(r);
            return;
        }
    }
}

// Replaces what was typed since the last dot with the entry's name. With "Orders.Q" and the caret
// at 8, the Q is deleted, the loop stops at the dot in position 6, and "Qty" gives "Orders.Qty". A
// null item only closes the list.
void KTextEdit::complete(QListWidgetItem *item)
{
    if (item) {
        QTextCursor cursor = textCursor();
        // This copy is not updated by the deletions below. Its indexes stay right because the loop
        // only removes characters to the right of the ones it still has to look at.
        const QString all = toPlainText();
        while (cursor.position() > 0 && all.at(cursor.position() - 1) != QLatin1Char('.'))
            cursor.deletePreviousChar();
        const QString name = namePart(item->text());
        if (!name.isEmpty())
            cursor.insertText(name);
        setTextCursor(cursor);
    }
    closeList();
}

void KTextEdit::doClickListWidget(QListWidgetItem *item)
{
    complete(item);
}

void KTextEdit::mousePressEvent(QMouseEvent *event)
{
    // A click ends completion before the base class moves the caret, so the resulting caret signal
    // finds the list closed and does not filter by the text at the new position.
    m_listShown = false;
    m_dotTyped = false;
    refresh();
    QTextEdit::mousePressEvent(event);
}

void KTextEdit::keyPressEvent(QKeyEvent *event)
{
    // The flag describes this key press only, so any key other than a dot clears it before the
    // caret can move.
    m_dotTyped = false;
    const int key = event->key();
    // While the list is open these keys walk through its rows, and returning early keeps the caret
    // in place.
    if (m_listShown && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        stepCurrent(key == Qt::Key_Up ? -1 : 1);
        return;
    }
    // The accepting key is swallowed, so no blank or line break follows the inserted name. If the
    // filter has hidden every row, the list closes and the key is typed as usual.
    if (m_listShown && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (visibleCount() > 0) {
            complete(m_list->currentItem());
            return;
        }
        closeList();
    }
    if (key == Qt::Key_Period && !(event->modifiers() & Qt::ShiftModifier)) {
        // A dot accepts the current entry first and is then typed after it: "Orders.Q" with Qty
        // current becomes "Orders.Qty.".
        if (m_listShown && m_list->currentItem())
            complete(m_list->currentItem());
        // Set after complete, whose own caret moves must not open the list, and before the base
        // class inserts the dot, whose caret move must.
        m_dotTyped = true;
    }
    QTextEdit::keyPressEvent(event);
}

// Decides from the caret position whether the list opens, is filtered or closes. keyPressEvent and
// mousePressEvent have to set the flags before they call the base class, because this slot runs
// while that call inserts text or moves the caret.
void KTextEdit::textCursorChanged()
{
    using namespace krtexprwindow_detail;
    const int p = textCursor().position();
    if (p == 0) {
        m_listShown = false;
        g_typedPrefix.clear();
        refresh();
        return;
    }
    // First caret move after a dot key: the list is placed under the caret before refresh shows
    // it, and the prefix starts out empty.
    if (m_dotTyped) {
        const QRect caret = cursorRect();
        m_list->move(viewport()->mapToGlobal(QPoint(caret.left(), caret.top() + 20)));
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
        m_listShown = true;
        g_typedPrefix.clear();
        g_prefixStart = p;
        refresh();
        return;
    }
    if (!m_listShown)
        return;
    g_typedPrefix.clear();
    // The caret has moved left of the prefix, for example by deleting the dot: after "Orders." the
    // start is 7, and a backspace puts the caret at 6.
    if (p < g_prefixStart) {
        closeList();
        return;
    }
    // For "Orders.Qt" the start is 7 and the caret 9, which gives the prefix "Qt". Moving the
    // caret left inside the word shortens the prefix and widens the choice again.
    g_typedPrefix = toPlainText().mid(g_prefixStart, p - g_prefixStart);
    filter(g_typedPrefix);
}

// ---- KHighLighter

KHighLighter::KHighLighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    // Order matters, since a later rule repaints what an earlier one coloured. Quoted text comes
    // last so that names and numbers inside it take the string colour. The digits rule needs a
    // word boundary, so the 1 in "Row1" stays in the name colour.
    const struct {
        const char *pattern;
        QColor colour;
    } rules[] = {
        {"\\b\\d+", QColor(0xFF, 0, 0)},
        {"[A-Za-z_]+[A-Za-z0-9_]*", QColor(0, 0, 0xFF)},
        {"[\\= \\+ \\- \\* \\/ \\^ \\! \\> \\< \\%]", QColor(0, 0, 0xFF)},
        {"[\\&]", QColor(0xFF, 0, 0xFF)},
        {"'[^\"]*'", QColor(0xFF, 0, 0)},
    };
    for (const auto &r : rules) {
        Rule rule;
        rule.pattern = QRegularExpression(QString::fromLatin1(r.pattern));
        rule.format.setForeground(r.colour);
        m_rules.append(rule);
    }
}

// Applies the rules to one text block at a time and carries no state over, so a quoted string is
// coloured only if it opens and closes in the same block.
void KHighLighter::highlightBlock(const QString &text)
{
    for (const Rule &rule : qAsConst(m_rules)) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                setFormat(m.capturedStart(), m.capturedLength(), rule.format);
        }
    }
}

// ---- KRTExprDesignWindow

KRTExprDesignWindow::KRTExprDesignWindow(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    using namespace krtexprwindow_detail;
    setUnifiedTitleAndToolBarOnMac(true);
    auto *funcBar = new QToolBar(tr("FunctionToolBar"), this);
    auto *colorBar = new QToolBar(tr("ColorFontToolBar"), this);
    auto *opBar = new QToolBar(tr("OperationToolBar"), this);
    for (QToolBar *bar : {funcBar, colorBar, opBar})
        bar->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, funcBar);
    addToolBar(Qt::TopToolBarArea, colorBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, opBar);

    // One mapper serves both button bars and passes the button's label to doClicked as the text to
    // insert.
    auto *mapper = new QSignalMapper(this);
    // The label is also the object name and the inserted text, so changing a label changes the
    // expression it produces. Only the tool tip is translated.
    auto addAction = [this, mapper](QToolBar *bar, const QString &text, const QString &tip) {
        QAction *action = bar->addAction(text);
        action->setObjectName(text);
        if (!tip.isEmpty())
            action->setToolTip(tr(tip.toUtf8().constData()));
        connect(action, &QAction::triggered, mapper, QOverload<>::of(&QSignalMapper::map));
        mapper->setMapping(action, text);
    };
    // Pairs of label and tool tip; a null label stands for a separator.
    const char *const funcs[][2] = {
        {"[]", "Set or array"},
        {"IN", ""},
        {"TO", "From an integer to another integer range"},
        {"?", "Filtering a statement to calculate the relative to the written expression cell"},
        {"|", "Delimiter of filter and sort string in set"},
        {"ASC", "Sort data set in order"},
        {"DESC", "Sort data set in reverse order"},
        {nullptr, nullptr},
        {"{}", "Cell level coordinate operator"},
        {"&&&", "Index after expanded relative to all extension cell"},
        {"Group", "Group(Table.Field[Filter | Sort string])"},
        {nullptr, nullptr},
        {"()", "Function brackets"},
        {"''", "String"},
        {"\"--\"", "Time type expression"},
        {".", "Operator between tables and fields"},
        {":", "Operator between cell and coordinate values in Hierarchy coordinates"},
    };
    for (const auto &f : funcs) {
        if (!f[0])
            funcBar->addSeparator();
        else
            addAction(funcBar, QString::fromLatin1(f[0]), QString::fromLatin1(f[1]));
    }
    const char *const ops[] = {"+", "-", "*", "/", "Mod", nullptr, "<", ">", "=", ">=", "<=", "<>",
                               "AND", "OR", "NOT", "XOR"};
    for (const char *op : ops) {
        if (!op)
            opBar->addSeparator();
        else
            addAction(opBar, QString::fromLatin1(op), QString());
    }
    connect(mapper, &QSignalMapper::mappedString, this, &KRTExprDesignWindow::doClicked);

    colorBar->addWidget(new QLabel(tr("Color"), colorBar));
    m_colorList = new KColorList(this);
    m_colorList->setFixedSize(100, 20);
    colorBar->addWidget(m_colorList);
    colorBar->addWidget(new QLabel(tr("Font"), colorBar));
    m_fontList = new KFontList(this);
    m_fontList->setFixedSize(100, 20);
    colorBar->addWidget(m_fontList);
    // activated fires on a user's choice even when the entry is already current, so the same
    // colour or font can be inserted twice in a row.
    connect(m_colorList, QOverload<int>::of(&QComboBox::activated), this, &KRTExprDesignWindow::onColorListChanged);
    connect(m_fontList, QOverload<int>::of(&QComboBox::activated), this, &KRTExprDesignWindow::onFontListChanged);

    auto *central = new QWidget(this);
    auto *paraBox = new QGroupBox(tr("Parameter"), central);
    auto *dataSetBox = new QGroupBox(tr("Dataset"), central);
    auto *fieldBox = new QGroupBox(tr("Field"), central);
    auto *macroBox = new QGroupBox(tr("Sysmacro"), central);
    auto *funcBox = new QGroupBox(tr("Function"), central);
    m_paraView = listIn(paraBox);
    m_dataSetView = listIn(dataSetBox);
    m_fieldView = listIn(fieldBox);
    m_macroView = listIn(macroBox);
    auto *categoryRow = new QWidget(funcBox);
    auto *categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->addWidget(new QLabel(tr("category:"), categoryRow));
    m_category = new QComboBox(categoryRow);
    for (const char *c : kCategories)
        m_category->addItem(tr(c));
    categoryLayout->addWidget(m_category, 1);
    m_funcView = listIn(funcBox, categoryRow);
    // Connected after the items are in, because adding the first one already changes the current
    // text. The function list is filled by the explicit call further down.
    connect(m_category, &QComboBox::currentTextChanged, this, &KRTExprDesignWindow::onComboBoxIndexChanged);

    QStringList macros;
    for (const Macro &m : kMacros)
        macros << QString::fromUtf8(m.display);
    m_macroView->setModel(new QStringListModel(macros, m_macroView));
    connect(m_macroView, &QListView::doubleClicked, this, &KRTExprDesignWindow::onMarcoListDoubleClicked);
    connect(m_macroView, &QListView::clicked, this, &KRTExprDesignWindow::onViewListClicked);
    connect(m_paraView, &QListView::doubleClicked, this, &KRTExprDesignWindow::onParaViewClicked);
    connect(m_dataSetView, &QListView::doubleClicked, this, &KRTExprDesignWindow::onDataSetViewDoubleClicked);
    connect(m_dataSetView, &QListView::clicked, this, &KRTExprDesignWindow::onDataSetViewClicked);
    connect(m_fieldView, &QListView::doubleClicked, this, &KRTExprDesignWindow::onFieldViewDoubleClicked);
    connect(m_fieldView, &QListView::clicked, this, &KRTExprDesignWindow::onViewListClicked);
    connect(m_funcView, &QListView::doubleClicked, this, &KRTExprDesignWindow::onFuncViewDoubleClicked);
    connect(m_funcView, &QListView::clicked, this, &KRTExprDesignWindow::onViewListClicked);

    // Has to come before the category slot runs, which reads the functions fetched here.
    fetchFunctions();
    onComboBoxIndexChanged(m_category->itemText(0));

    auto *lists = new QSplitter(Qt::Horizontal, central);
    // Matched by position with the boxes below.
    const int stretch[] = {3, 4, 5, 3, 4};
    QGroupBox *boxes[] = {paraBox, dataSetBox, fieldBox, macroBox, funcBox};
    for (int i = 0; i < 5; ++i) {
        lists->addWidget(boxes[i]);
        lists->setStretchFactor(i, stretch[i]);
    }
    auto *editorBox = new QGroupBox(central);
    auto *editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(3, 3, 3, 3);
    m_editor = new KTextEdit(editorBox);
    m_editor->setFont(QFont(QStringLiteral("Calibri"), 14));
    editorLayout->addWidget(m_editor);
    auto *vertical = new QSplitter(Qt::Vertical, central);
    vertical->addWidget(lists);
    vertical->addWidget(editorBox);
    vertical->setStretchFactor(0, 8);
    vertical->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    m_status = new QLabel(tr("Current selected text：") , central);
    m_ok = new QPushButton(tr("ok"), central);
    m_cancel = new QPushButton(tr("cancel"), central);
    buttons->addWidget(m_status);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &KRTExprDesignWindow::onOkBtnClicked);
    connect(m_cancel, &QPushButton::clicked, this, &KRTExprDesignWindow::onCancelBtnClicked);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(vertical);
    layout->addLayout(buttons);
    setCentralWidget(central);
    setWindowTitle(tr("Expression editor"));
    // The document becomes the highlighter's parent and deletes it.
    new KHighLighter(m_editor->document());
}

KRTExprDesignWindow::~KRTExprDesignWindow() = default;

// Copies name, catalog and type of each engine function into m_functions. If the engine offers no
// function center or list, m_functions stays empty and the window opens with an empty function
// list.
void KRTExprDesignWindow::fetchFunctions()
{
    const KXPEngine engine = ktbEngine().defaultKXPEngine();
    IKXPFunctionCenter *center = engine.functionCenter().intf();
    IKXPFunctionList *list = center ? center->functions() : nullptr;
    if (!list)
        return;
    for (int32_t i = 0; i < list->count(); ++i) {
        IKXPFunction *f = list->items(i);
        if (!f)
            continue;
        // The values are taken before Release, after which f must not be used. The list itself is
        // released once the loop is done.
        m_functions.append({f->name(), f->catalog(), int(f->funcType())});
        f->Release();
    }
    list->Release();
}

// Fills the window for one edited value. An invalid index is accepted; OK then closes without
// writing anywhere.
void KRTExprDesignWindow::initialize(const QString &text, const KRTDataStore &dataStore,
                                     const KRTParameters &parameters, const QModelIndex &index)
{
    setDataStore(dataStore);
    setParameters(parameters);
    m_editor->setPlainText(text);
    m_index = index;
}

void KRTExprDesignWindow::setDataStore(const KRTDataStore &dataStore)
{
    m_dataStore = dataStore;
    QStringList tables;
    KRTDataStore store = dataStore;
    const int count = store.isNull() ? 0 : store.count();
    for (int i = 0; i < count; ++i) {
        KRTTable table = store.items(i);
        tables << QStringLiteral("%1[%2]").arg(table.name(), table.displayName());
    }
    // Deferred deletion keeps the old model alive until the view has been given the new one.
    if (QAbstractItemModel *old = m_dataSetView->model())
        old->deleteLater();
    m_dataSetView->setModel(new QStringListModel(tables, m_dataSetView));
    // Starts with no fields, because the call below returns early for an empty store and would
    // otherwise leave the previous store's fields on show.
    m_fieldView->setModel(new QStringListModel(m_fieldView));
    // Acts as a click on the first table, so its fields are listed at once. With no tables the
    // index is invalid and the field list stays empty.
    onDataSetViewClicked(m_dataSetView->model()->index(0, 0));
    registerDataStoreIdent();
    registerFunction();
}

void KRTExprDesignWindow::setParameters(const KRTParameters &parameters)
{
    m_parameters = parameters;
    QStringList names;
    KRTParameters ps = parameters;
    const int count = ps.isNull() ? 0 : ps.count();
    for (int i = 0; i < count; ++i)
        names << ps.item(i).name();
    if (QAbstractItemModel *old = m_paraView->model())
        old->deleteLater();
    m_paraView->setModel(new QStringListModel(names, m_paraView));
}

// Adds each table followed by its fields. The leading word tells the user the kind of entry and is
// cut off by namePart on insertion. Fields of every table are offered, whichever name stands
// before the dot.
void KRTExprDesignWindow::registerDataStoreIdent()
{
    KRTDataStore store = m_dataStore;
    const int count = store.isNull() ? 0 : store.count();
    for (int i = 0; i < count; ++i) {
        KRTTable table = store.items(i);
        m_editor->completionList()->addItem(QStringLiteral("Table ") + table.name());
        KRTDataSource source = table.dataSource();
        const int fields = source.isNull() ? 0 : source.fieldSchemaCount();
        for (int f = 0; f < fields; ++f)
            m_editor->completionList()->addItem(QStringLiteral("Field ") + source.fieldSchemas(f).fieldName());
    }
}

// Adds the functions of type 3, the same choice as in the function view, as catalog and name. They
// are grouped by the first word of the catalog, with names ascending inside a group.
void KRTExprDesignWindow::registerFunction()
{
    QStringList entries;
    for (const Function &f : qAsConst(m_functions))
        if (f.type == 3)
            entries << f.catalog + QLatin1Char(' ') + f.name;
    entries.sort(Qt::CaseSensitive);
    QMap<QString, QStringList> groups;
    for (const QString &e : qAsConst(entries))
        groups[e.section(QLatin1Char(' '), 0, 0)] << e;
    // Walks the map backwards, so groups appear in descending order: "String" before "Math". The
    // iterator starts past the end and must be decremented before it is read.
    for (auto it = groups.constEnd(); it != groups.constBegin();) {
        --it;
        m_editor->completionList()->addItems(it.value());
    }
}

// Inserts text at the caret and leaves the caret behind it. With "A+B", the caret at 2 and "@Row "
// inserted, the result is "A+@Row B" with the caret at 7.
void KRTExprDesignWindow::setEditText(const QString &text)
{
    const QString all = m_editor->toPlainText();
    QTextCursor cursor = m_editor->textCursor();
    const int p = qBound(0, cursor.position(), all.size());
    const QString result = all.isEmpty() ? text : all.left(p) + text + all.mid(p);
    m_editor->setPlainText(result);
    // setPlainText puts the caret back at the start, so a fresh cursor is taken and moved to the
    // end of the insertion.
    cursor = m_editor->textCursor();
    cursor.setPosition(qMin(p + text.size(), result.size()));
    m_editor->setTextCursor(cursor);
}

QString KRTExprDesignWindow::editText() const
{
    return m_editor->toPlainText();
}

void KRTExprDesignWindow::doClicked(const QString &text)
{
    // In a button label an ampersand marks the shortcut letter and has to be doubled to be shown,
    // so this label differs from the single "&" that belongs in the expression.
    setEditText(text == QLatin1String("&&&") ? QStringLiteral("& ") : text + QLatin1Char(' '));
}

// If the index is invalid, for example because its row was removed meanwhile, the text is dropped.
// The result of setData is not looked at: the window closes even when the model refuses the value.
void KRTExprDesignWindow::onOkBtnClicked()
{
    if (m_index.isValid()) {
        // An index only gives out a const model, while setData needs a modifiable one.
        auto *model = const_cast<QAbstractItemModel *>(m_index.model());
        model->setData(m_index, editText(), Qt::EditRole);
    }
    close();
}

void KRTExprDesignWindow::onCancelBtnClicked()
{
    close();
}

void KRTExprDesignWindow::onViewListClicked(const QModelIndex &index)
{
    m_status->setText(tr("Current selected text:") + index.data().toString());
}

void KRTExprDesignWindow::onViewListDoubleClicked(const QModelIndex &index)
{
    setEditText(index.data().toString() + QLatin1Char(' '));
}

// Looks up the identifier by row, since the view holds only the display text: row 2 inserts "@Row
// ".
void KRTExprDesignWindow::onMarcoListDoubleClicked(const QModelIndex &index)
{
    using namespace krtexprwindow_detail;
    const int row = index.row();
    if (row < 0 || row >= int(sizeof(kMacros) / sizeof(kMacros[0])))
        return;
    setEditText(QStringLiteral("@") + QString::fromLatin1(kMacros[row].ident) + QLatin1Char(' '));
}

// Rebuilds the function view for one category, leaving out unnamed functions and types other than
// 3. A name found in several catalogs is listed once.
void KRTExprDesignWindow::onComboBoxIndexChanged(const QString &category)
{
    QStringList names;
    // Compared with the item's own text and not with a literal, so it also holds when the entry is
    // translated.
    const bool all = category == m_category->itemText(0);
    for (const Function &f : qAsConst(m_functions)) {
        if (names.contains(f.name) || f.type != 3 || (!all && f.catalog != category) || f.name.isEmpty())
            continue;
        names << f.name;
    }
    names.sort(Qt::CaseSensitive);
    if (QAbstractItemModel *old = m_funcView->model())
        old->deleteLater();
    m_funcView->setModel(new QStringListModel(names, m_funcView));
}

// Connected to the double click. The parameter goes in as "%name" without a trailing blank.
void KRTExprDesignWindow::onParaViewClicked(const QModelIndex &index)
{
    setEditText(QStringLiteral("%") + index.data().toString());
}

// Lists the fields of the clicked table. The row is used as the table's index in the store, which
// holds because setDataStore lists the tables in store order.
void KRTExprDesignWindow::onDataSetViewClicked(const QModelIndex &index)
{
    onViewListClicked(index);
    KRTDataStore store = m_dataStore;
    if (store.isNull() || store.count() == 0 || !index.isValid())
        return;
    KRTDataSource source = store.items(index.row()).dataSource();
    QStringList fields;
    const int count = source.isNull() ? 0 : source.fieldSchemaCount();
    for (int i = 0; i < count; ++i) {
        KRTFieldSchema schema = source.fieldSchemas(i);
        const QString display = schema.displayName();
        fields << (display.isEmpty() ? schema.fieldName() : schema.fieldName() + QStringLiteral("[%1]").arg(display));
    }
    if (QAbstractItemModel *old = m_fieldView->model())
        old->deleteLater();
    m_fieldView->setModel(new QStringListModel(fields, m_fieldView));
}

void KRTExprDesignWindow::onFontListChanged()
{
    setEditText(QStringLiteral("'") + m_fontList->currentText() + QStringLiteral("' "));
}

void KRTExprDesignWindow::onColorListChanged()
{
    const QColor c = m_colorList->currentColor();
    // Packs the colour as red, green, blue from the high byte down and ignores alpha: (255, 128,
    // 0) gives 16711680 + 32768 + 0 = 16744448.
    const qint64 value = qint64(c.red()) * 65536 + c.green() * 256 + c.blue();
    setEditText(QString::number(value) + QLatin1Char(' '));
}

void KRTExprDesignWindow::onFieldViewDoubleClicked(const QModelIndex &index)
{
    setEditText(krtexprwindow_detail::upToBracket(index.data().toString()) + QLatin1Char(' '));
}

// The caret ends up behind the closing bracket and its blank, not between the brackets.
void KRTExprDesignWindow::onFuncViewDoubleClicked(const QModelIndex &index)
{
    setEditText(index.data().toString() + QStringLiteral("( ) "));
}

// Ends in a dot instead of a blank, so that a field double-clicked next completes the reference:
// "Orders." and then "Qty ".
void KRTExprDesignWindow::onDataSetViewDoubleClicked(const QModelIndex &index)
{
    setEditText(krtexprwindow_detail::upToBracket(index.data().toString()) + QLatin1Char('.'));
}

// Receives the keys that the focused child leaves unhandled. Escape closes without writing to the
// index, like the cancel button.
void KRTExprDesignWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
}

// The completion list is a window of its own, so it is hidden here and does not stay on screen
// after the editor has gone.
void KRTExprDesignWindow::closeEvent(QCloseEvent *event)
{
    m_editor->closeList();
    QMainWindow::closeEvent(event);
}
