// A print-support plugin standing in for the system's printers in tests: the printers named in
// $KRT_TEST_PRINTERS (comma-separated, the first the default; none when unset), each printing
// into the PDF file $KRT_TEST_PRINTER_SPOOL, so a test reads what reached "the printer".
#include <QtPrintSupport/private/qprintengine_pdf_p.h>
#include <qpa/qplatformprintdevice.h>
#include <qpa/qplatformprintersupport.h>
#include <qpa/qplatformprintplugin.h>
#include <QPageSize>
#include <QStringList>

namespace {

QStringList testPrinters()
{
    // Reads the variable on each call, so names set or unset by a test count from the next
    // question on. "A,,B" gives A and B, and an unset or empty variable gives an empty list.
    return qEnvironmentVariable("KRT_TEST_PRINTERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
}

class TestPrintDevice : public QPlatformPrintDevice {
public:
    explicit TestPrintDevice(const QString &id) : QPlatformPrintDevice(id) {}
    QString name() const override { return m_id; }
    // Checked against the present names, so a device made earlier turns invalid once its name
    // leaves the variable.
    bool isValid() const override { return testPrinters().contains(m_id); }
    bool isDefault() const override { return testPrinters().value(0) == m_id; }
    QPrint::DeviceState state() const override { return QPrint::Idle; }
    QPageSize defaultPageSize() const override { return QPageSize(QPageSize::A4); }
    int defaultResolution() const override { return 600; }

protected:
    void loadPageSizes() const override
    {
        // The base class caches these lists and calls the loader while the flag is false, so each
        // loader sets its list and its flag together.
        m_pageSizes = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A3), QPageSize(QPageSize::Letter)};
        m_havePageSizes = true;
    }
    void loadResolutions() const override
    {
        m_resolutions = {300, 600};
        m_haveResolutions = true;
    }
};

// A PDF engine whose output always goes to the spool file, whatever file name it is handed.
class TestPrintEngine : public QPdfPrintEngine {
public:
    explicit TestPrintEngine(QPrinter::PrinterMode mode, const QString &printer) : QPdfPrintEngine(mode)
    {
        QPdfPrintEngine::setProperty(PPK_PrinterName, printer);
    }
    bool begin(QPaintDevice *device) override
    {
        // Set through the base class, since the override below drops this key. It has to come
        // before the base begin(), which opens the output file.
        QPdfPrintEngine::setProperty(PPK_OutputFileName, qEnvironmentVariable("KRT_TEST_PRINTER_SPOOL"));
        return QPdfPrintEngine::begin(device);
    }
    void setProperty(PrintEnginePropertyKey key, const QVariant &value) override
    {
        if (key != PPK_OutputFileName)
            QPdfPrintEngine::setProperty(key, value);
    }
};

class TestPrinterSupport : public QPlatformPrinterSupport {
public:
    QPrintEngine *createNativePrintEngine(QPrinter::PrinterMode mode, const QString &deviceId) override
    {
        // An empty id means the default printer, the first name listed.
        return new TestPrintEngine(mode, deviceId.isEmpty() ? defaultPrintDeviceId() : deviceId);
    }
    QPaintEngine *createPaintEngine(QPrintEngine *engine, QPrinter::PrinterMode) override
    {
        // The object made by createNativePrintEngine is print engine and paint engine in one. The
        // cast goes down to the full class first, because the two bases are not related to each
        // other.
        return static_cast<TestPrintEngine *>(engine);
    }
    QPrintDevice createPrintDevice(const QString &id) override
    {
        // The base wraps the device in a QPrintDevice, which shares its ownership. Any id gets a
        // device, and isValid() tells whether it is a named printer.
        return QPlatformPrinterSupport::createPrintDevice(new TestPrintDevice(id));
    }
    QStringList availablePrintDeviceIds() const override { return testPrinters(); }
    QString defaultPrintDeviceId() const override { return testPrinters().value(0); }
};

} // namespace

class KrtTestPrinterPlugin : public QPlatformPrinterSupportPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformPrinterSupportFactoryInterface_iid FILE "krttestprinter.json")
public:
    QPlatformPrinterSupport *create(const QString &) override { return new TestPrinterSupport; }
};

#include "krttestprinter.moc"
