#pragma once
// The main program's configuration: read once into the process-wide settings, then single values
// written back by the windows that change them.
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class ReadConfigFile : public QObject {
    Q_OBJECT
public:
    // Made (and the file read) on the first call; never deleted.
    static ReadConfigFile *getInstance();
    // A reader of its own: reads the file named by g_strConfigFileName into the process-wide
    // settings as it is made.
    ReadConfigFile();

    // False when the file could not be written.
    bool setValue(const QString &group, const QString &key, const QVariant &value);
    void setKCEPath(const QString &path);
    void setKVQPath(const QString &path);
    void setKRBPath(const QString &path);
    void setYGZPath(const QString &path);
    QString kcePath() const { return m_strKCEPath; }
    QString kvqPath() const { return m_strKVQPath; }
    QString krbPath() const { return m_strKRBPath; }
    QString ygzPath() const { return m_strYGZPath; }
    quint32 isUsed() const { return m_nUsed; }
    void markUsed();
    bool isWebDebug() const { return m_bWebDebug; }

    // type, address, port
    void saveProxy(const QStringList &proxy);
    QStringList readProxy();

    // Replaces the line after the first line holding pair.first by pair.second and rewrites the
    // file; false when no line matched or nothing could be written.
    bool replaceLine(const QPair<QString, QString> &pair);
    void applyWebSettings();


    QStringList m_lstLines;
    QString m_strKCEPath;
    QString m_strKVQPath;
    QString m_strKRBPath;
    QString m_strYGZPath;
    quint32 m_nUsed = 0;
    bool m_bWebDebug = false;

private:
    void readAll();
};
