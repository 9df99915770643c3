#pragma once
// The process-wide grid theme services: one instance at most, made on demand and freed at the
// unit's end.
#include <QImage>
#include <QStringList>
#include <memory>

class TVastoGridThemeServices {
public:
    // The existing instance when there is one.
    static TVastoGridThemeServices *NewInstance();
    static TVastoGridThemeServices *Instance();
    // Frees the instance and clears the process-wide reference.
    static void Free();

    // The graphics object drawn last, cached for the next paint.
    QImage *CachedImage() const { return m_cached.get(); }
    void SetCachedImage(const QImage &image) { m_cached = std::make_unique<QImage>(image); }

private:
    TVastoGridThemeServices();
    ~TVastoGridThemeServices();
    std::unique_ptr<QImage> m_cached;
    std::unique_ptr<QStringList> m_themeNames;
    std::unique_ptr<QStringList> m_partNames;
};

void GridThemeStartup();
void GridThemeFinish();
