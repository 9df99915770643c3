#pragma once
// The first-use guides: a picture laid over a horizontal-comparison host window the first time a
// chart of that host paints, once per installation (a first-use file) and once per run.
#include <QString>
#include <QWidget>

class KMXCompareMaskDataSource {
public:
    virtual ~KMXCompareMaskDataSource() = default;
    // The resource path of the guide picture.
    virtual QString imagePath() = 0;
};

// The price guide.
class KMXCompareMaskZBDBDataSource : public KMXCompareMaskDataSource {
public:
    QString imagePath() override;
};

// The quantity guide.
class KMXCompareMaskLZBDataSource : public KMXCompareMaskDataSource {
public:
    QString imagePath() override;
};

class KMXCompareMask : public QWidget {
    Q_OBJECT
public:
    // A child of the host.
    explicit KMXCompareMask(QWidget *host);
    ~KMXCompareMask() override;

    // Owned; the previous one is deleted.
    void setDataSource(KMXCompareMaskDataSource *source);
    QString imagePath() const { return m_strImagePath; }
    QWidget *host() const { return m_pHost; }

    // Whether the first-use file still says "first=1" in its first seven characters. Reads only:
    // a missing file, a folder of that name or an unreadable file is not a first use, and
    // nothing is created.
    static bool isFirstUse(const QString &fileName);
    // The guides over the host windows whose comparison id is compareWinId. A guide's first-use
    // file is spent only when its mask is really shown.
    static void showPriceGuide(const QString &compareWinId);
    static void showQuantityGuide(const QString &compareWinId);
    // The folder of the first-use files: the setting Compare/FirstUseFolder of the configuration
    // file, else "KMX" in the program's folder.
    static QString firstUseFolder();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_pHost;
    KMXCompareMaskDataSource *m_pDataSource = nullptr;
    QString m_strImagePath;
};
