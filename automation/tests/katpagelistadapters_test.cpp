// Tab widgets, tab bars, list views, list widgets, labels and radio buttons driven through their
// adapters: each case with what the widget shows afterwards, the message a refusal carries, or
// where its click landed.
#include "katfailure_test.h"
#include "katinterfaces.h"
#include "katregistry.h"
#include "kattestapp.h"

#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace katpagelistadapters_test {

namespace {

// Every mouse press the application delivers, with its receiver and screen point; a press that
// a widget passes on to its parent counts once.
struct Presses : QObject {
    QList<QPair<QObject *, QPoint>> seen;
    Presses() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
        if (!seen.isEmpty() && seen.last().second == global && watched->isWidgetType() && seen.last().first->isWidgetType()
            && static_cast<QWidget *>(watched)->isAncestorOf(static_cast<QWidget *>(seen.last().first)))
            return false;
        seen.append({watched, global});
        return false;
    }
};

struct Application {
    Application() { kattest::initApplication(); }
};

struct Fixture : Application {
    Fixture()
    {
        window.setGeometry(100, 50, 500, 400);
        letters = new QListWidget(&window);
        letters->setGeometry(10, 10, 120, 120);
        for (const char *text : {"a", "b", "c"}) {
            auto *item = new QListWidgetItem(QString::fromLatin1(text), letters);
            item->setCheckState(Qt::Unchecked);
        }
        letters->item(1)->setHidden(true);
        letters->item(0)->setCheckState(Qt::Checked);
        letters->item(2)->setCheckState(Qt::PartiallyChecked);
        model = new QStandardItemModel(&window);
        for (const char *text : {"x", "y", "z"}) {
            auto *item = new QStandardItem(QString::fromLatin1(text));
            item->setCheckable(true);
            model->appendRow(item);
        }
        model->item(2)->setCheckState(Qt::PartiallyChecked);
        view = new QListView(&window);
        view->setGeometry(140, 10, 120, 120);
        view->setModel(model);
        view->setRowHidden(0, true);
        pages = new QTabWidget(&window);
        pages->setGeometry(10, 140, 300, 100);
        for (const char *text : {"A", "B", "A"})
            pages->addTab(new QLabel(QString::fromLatin1(text)), QString::fromLatin1(text));
        bar = new QTabBar(&window);
        bar->setGeometry(10, 250, 300, 30);
        for (const char *text : {"P", "Q"})
            bar->addTab(QString::fromLatin1(text));
        label = new QLabel(QStringLiteral("Label text"), &window);
        label->setGeometry(320, 10, 160, 20);
        radio = new QRadioButton(QStringLiteral("Radio"), &window);
        radio->setGeometry(320, 40, 100, 20);
        window.show();
    }
    QWidget window;
    QListWidget *letters;
    QStandardItemModel *model;
    QListView *view;
    QTabWidget *pages;
    QTabBar *bar;
    QLabel *label;
    QRadioButton *radio;
};

template <class Interface>
Interface *as(const std::unique_ptr<IControlAdapter> &adapter)
{
    return qobject_cast<Interface *>(adapter.get());
}

struct Case {
    const char *name;
    std::function<QString(Fixture &, Presses &)> run;
    const char *expected;
};

QString text(int value)
{
    return QString::number(value);
}

std::unique_ptr<IControlAdapter> adapterOf(QObject *object)
{
    return std::unique_ptr<IControlAdapter>(kat::createControlAdapter(object));
}

TEST(KatPageListAdapters, CommandsAnswerAndLandAsTheWidgetsShow)
{
    const Case cases[] = {
        {"list counts shown rows", [](Fixture &f, Presses &) { return text(as<IList>(adapterOf(f.letters))->getCount()); }, "2"},
        {"second shown row is the third item",
         [](Fixture &f, Presses &) {
             as<IList>(adapterOf(f.letters))->selectbyIndex(2);
             return f.letters->currentItem()->text();
         },
         "c"},
        {"list view likewise",
         [](Fixture &f, Presses &) {
             as<IList>(adapterOf(f.view))->selectbyIndex(2);
             return f.view->currentIndex().data().toString();
         },
         "z"},
        // Position 0 would otherwise take the hidden first row.
        {"list position 0 is refused",
         [](Fixture &f, Presses &) { return kattest::failure([&] { as<IList>(adapterOf(f.view))->selectbyIndex(0); }); },
         "没有找到相应的节点"},
        {"list position past the shown rows",
         [](Fixture &f, Presses &) { return kattest::failure([&] { as<IList>(adapterOf(f.letters))->selectbyIndex(3); }); },
         "没有找到相应的节点"},
        {"page position 0 names the page count",
         [](Fixture &f, Presses &) { return kattest::failure([&] { as<IList>(adapterOf(f.pages))->selectbyIndex(0); }); },
         "超出范围，只能选择1到3的项"},
        {"page caption of two pages leaves the later",
         [](Fixture &f, Presses &) {
             as<IList>(adapterOf(f.pages))->select(QStringLiteral("A"));
             return text(f.pages->currentIndex());
         },
         "2"},
        {"unknown caption fails and keeps the page",
         [](Fixture &f, Presses &) {
             f.pages->setCurrentIndex(1);
             const QString message = kattest::failure([&] { as<IList>(adapterOf(f.pages))->select(QStringLiteral("Z")); });
             return message + QLatin1Char(' ') + text(f.pages->currentIndex());
         },
         "PageControl中没有找到:Z 1"},
        {"setChecked to the state it has sends no click",
         [](Fixture &f, Presses &p) {
             as<IListView>(adapterOf(f.letters))->setChecked(QStringLiteral("a"), true);
             as<IListView>(adapterOf(f.view))->setChecked(QStringLiteral("z"), true);
             return text(p.seen.size());
         },
         "0"},
        {"partly checked row set to false is clicked once",
         [](Fixture &f, Presses &p) {
             as<IListView>(adapterOf(f.view))->setChecked(QStringLiteral("z"), false);
             as<IListView>(adapterOf(f.letters))->setChecked(QStringLiteral("c"), false);
             return text(p.seen.size());
         },
         "2"},
        {"clickByIndex with coordinates clicks there, outside the list too",
         [](Fixture &f, Presses &p) {
             as<IListView>(adapterOf(f.letters))->clickByIndex(1, 450.9, 380.2);
             return p.seen.size() == 1 ? QStringLiteral("%1,%2").arg(p.seen.at(0).second.x()).arg(p.seen.at(0).second.y())
                                       : text(p.seen.size());
         },
         "450,380"},
        {"label left clicks left of the centre",
         [](Fixture &f, Presses &p) {
             as<ILabel>(adapterOf(f.label))->click(QStringLiteral("left"));
             const QPoint centre = f.label->mapToGlobal(f.label->rect().center());
             return p.seen.size() == 1 ? text(centre.x() - p.seen.at(0).second.x()) : text(p.seen.size());
         },
         "40"},
        {"radio click with false still clicks",
         [](Fixture &f, Presses &) {
             QMetaObject::invokeMethod(adapterOf(f.radio).get(), "click", Q_ARG(bool, false));
             return QString::fromLatin1(f.radio->isChecked() ? "checked" : "unchecked");
         },
         "checked"},
        {"tab bar page change moves the cursor to the bar's middle",
         [](Fixture &f, Presses &) {
             QCursor::setPos(0, 0);
             as<IList>(adapterOf(f.bar))->selectbyIndex(2);
             const QPoint middle = f.bar->mapToGlobal(f.bar->rect().center());
             return QString::fromLatin1(QCursor::pos() == middle && f.bar->currentIndex() == 1 ? "moved" : "not moved");
         },
         "moved"},
        {"tab widget page change leaves the cursor",
         [](Fixture &f, Presses &) {
             QCursor::setPos(0, 0);
             as<IList>(adapterOf(f.pages))->selectbyIndex(2);
             return QString::fromLatin1(QCursor::pos() == QPoint(0, 0) && f.pages->currentIndex() == 1 ? "left" : "moved");
         },
         "left"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        Presses presses;
        EXPECT_EQ(c.run(fixture, presses), QString::fromUtf8(c.expected));
    }
}

} // namespace

} // namespace katpagelistadapters_test
