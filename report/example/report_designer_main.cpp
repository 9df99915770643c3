// The report example program: a template (or a new report) over JSON report data, shown in the
// report widget with the designer window over it; the tool bar exports the pages.
//   report-designer [--new] [TEMPLATE.xml] [DATA.json]
// Without files it takes the demo template and data beside the program.
#include "krtdesignerexample.h"
#include "kdialoglocale.h"
#include "kqttranslator.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ktb::installQtTranslator(app);
    ktb::showFileDialogsInTheProgramLocale(app);
    bool fresh = false;
    QString templateFile;
    QString dataFile;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--new"))
            fresh = true;
        else if (QFileInfo(argument).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
            dataFile = argument;
        else if (!argument.startsWith(QLatin1Char('-')))
            templateFile = argument;
        else {
            std::fprintf(stderr, "usage: report-designer [--new] [TEMPLATE.xml] [DATA.json]\n");
            return 2;
        }
    }
    KRTDesignerExample window;
    window.show();
    // A file it cannot show is said in a box; the window stays for the user to choose another.
    window.start(templateFile, dataFile, fresh);
    return app.exec();
}
