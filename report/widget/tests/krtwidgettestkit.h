#pragma once
// What the report widget tests share: the application at 96 dpi with the project's CJK font, the
// Orders/Lines report of any length, answers for the file and print dialogs, the widget's
// signals in the order they came, PDF page counts and pixel probes.
#include "krtengineloader.h"
#include "ktestsupport.h"
#include "krtorderslinesreport.h"
#include "krtreportwidget.h"
#include "krtwidgettestapp.h"
#include "modal/kmodal.h"
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <ostream>

namespace krtwidgettestkit {

// Pages are measured at 96 dpi. The system's printers are the test print support's, before any
// printer is asked for: none unless a test names them (SystemPrinters).
inline QApplication &app()
{
    QApplication &made = krtwidgettestapp::app("krtwidget_tests", {{"QT_FONT_DPI", "96"}});
    static const bool printers = [] {
        QCoreApplication::addLibraryPath(QStringLiteral(KRT_TEST_PLUGINS));
        return true;
    }();
    (void)printers;
    return made;
}

// The system's printers while it lives: the named ones, the first the default, each printing
// into the spool file.
struct SystemPrinters {
    SystemPrinters(const QString &names, const QString &spool)
    {
        qputenv("KRT_TEST_PRINTERS", names.toUtf8());
        qputenv("KRT_TEST_PRINTER_SPOOL", spool.toUtf8());
    }
    ~SystemPrinters()
    {
        qunsetenv("KRT_TEST_PRINTERS");
        qunsetenv("KRT_TEST_PRINTER_SPOOL");
    }
    SystemPrinters(const SystemPrinters &) = delete;
    SystemPrinters &operator=(const SystemPrinters &) = delete;
};

using krtwidgettestapp::saveShot;

// Orders and lines: about 25 orders to a page.
inline KRTDataStore orders(int count, bool withLines = true)
{
    KRTDataStore store = krtEngine().createDataStore();
    krtfixture::fillOrdersLines(static_cast<IKRTDataStore *>(store), count, withLines);
    return store;
}

// The order counts that give three and five pages of the Orders/Lines report.
constexpr int threePages = 60;
constexpr int fivePages = 110;

// Answers every modal window the widget opens: file dialogs with the next path of the list ("" to
// cancel), print dialogs through the hook, message boxes by recording their text.
struct Answers {
    Answers()
    {
        kmodal::setModalAnswerer([this](QWidget *window) {
            if (auto *files = qobject_cast<QFileDialog *>(window)) {
                fileTitles << files->windowTitle() + QLatin1Char('|') + files->nameFilters().join(QLatin1Char(';'));
                const QString path = paths.isEmpty() ? QString() : paths.takeFirst();
                if (path.isEmpty())
                    return int(QDialog::Rejected);
                files->selectFile(path);
                return int(QDialog::Accepted);
            }
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            if (auto *print = qobject_cast<QPrintDialog *>(window))
                return printAnswer ? printAnswer(print) : int(QDialog::Rejected);
            return 0;
        });
    }
    ~Answers() { kmodal::setModalAnswerer(nullptr); }
    Answers(const Answers &) = delete;
    Answers &operator=(const Answers &) = delete;

    QStringList paths;
    QStringList fileTitles;
    QStringList messages;
    std::function<int(QPrintDialog *)> printAnswer;
};

} // namespace krtwidgettestkit

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace krtwidgettestkit {

// The widget's four signals as "pre:1", "next:0", "page:3", "zoom:100", in order. The preview
// also reports the page it settles on and its scale through the widget's slots, so a call's
// own signals are the last ones.
struct SignalLog {
    explicit SignalLog(KRTReportWidget &w)
    {
        QObject::connect(&w, &KRTReportWidget::canPrePage, &context, [this](bool ok) { calls << QStringLiteral("pre:%1").arg(int(ok)); });
        QObject::connect(&w, &KRTReportWidget::canNextPage, &context, [this](bool ok) { calls << QStringLiteral("next:%1").arg(int(ok)); });
        QObject::connect(&w, &KRTReportWidget::currentPageIndex, &context, [this](const QString &i) { calls << QStringLiteral("page:") + i; });
        QObject::connect(&w, &KRTReportWidget::zoomScale, &context, [this](const QString &s) { calls << QStringLiteral("zoom:") + s; });
    }
    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }
    // The last n signals (of one kind: "zoom", ...); forgets all.
    QStringList last(int n, const QString &kind)
    {
        QStringList of;
        for (const QString &c : calls)
            if (c.startsWith(kind + QLatin1Char(':')))
                of << c;
        calls.clear();
        return of.mid(qMax(0, of.size() - n));
    }
    // The last n signals; forgets all.
    QStringList last(int n)
    {
        const QStringList out = calls.mid(qMax(0, calls.size() - n));
        calls.clear();
        return out;
    }
    QObject context;
    QStringList calls;
};

// pdfinfo's page count, -1 when it cannot read the file.
inline int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(ktest::kEventWaitMs) || info.exitCode() != 0)
        return -1;
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// One page of a PDF rendered small in grey (pdftoppm), to compare pages of two files.
inline QByteArray pdfPicture(const QString &path, int page)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), QStringLiteral("-r"), QStringLiteral("20"),
                                              QStringLiteral("-gray"), path});
    if (!render.waitForFinished(ktest::kEventWaitMs) || render.exitCode() != 0)
        return QByteArray();
    return render.readAllStandardOutput();
}

// The first page of a PDF as a reader renders it (pdftoppm at 96 dpi), written to base + ".png".
inline bool pdfFirstPagePng(const QString &path, const QString &base)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), QStringLiteral("-singlefile"), path, base});
    return render.waitForFinished(ktest::kEventWaitMs) && render.exitCode() == 0;
}

// The pictures placed on one page of a PDF (pdfimages -list), -1 when it cannot read the file.
inline int pdfPictureCount(const QString &path, int page)
{
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-list"), path});
    if (!list.waitForFinished(ktest::kEventWaitMs) || list.exitCode() != 0)
        return -1;
    // Two heading lines, then one line per picture.
    return qMax(0, QString::fromUtf8(list.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size() - 2);
}

// Pixels of the picture that are clearly red (red well above green and blue), clearly blue,
// dark (text) or white (paper).
struct Tint {
    int red = 0;
    int blue = 0;
    int dark = 0;
    int white = 0;
};
inline Tint tintOf(const QImage &picture)
{
    Tint t;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            if (c.red() - c.blue() > 60 && c.red() - c.green() > 60)
                ++t.red;
            if (c.blue() - c.red() > 60 && c.blue() - c.green() > 60)
                ++t.blue;
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                ++t.dark;
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                ++t.white;
        }
    return t;
}

// The designer saves a template the program does not own into the user's documents: a home of
// the test's own, given back afterwards.
class OwnHome {
public:
    OwnHome()
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_documents(qgetenv("XDG_DOCUMENTS_DIR"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    ~OwnHome()
    {
        qputenv("HOME", m_home);
        m_config.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", m_config);
        if (!m_documents.isEmpty())
            qputenv("XDG_DOCUMENTS_DIR", m_documents);
    }
    OwnHome(const OwnHome &) = delete;
    OwnHome &operator=(const OwnHome &) = delete;
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home, m_config, m_documents;
};

} // namespace krtwidgettestkit
