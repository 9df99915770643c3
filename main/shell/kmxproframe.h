#pragma once
// Project names as a three-column grid of clickable labels; a click reports the name with the
// frame's project uuid and parent name.
#include <QFrame>
#include <QStringList>

class KMXProFrame : public QFrame {
    Q_OBJECT
public:
    KMXProFrame(const QString &uuid, const QStringList &names, const QString &parentName, QWidget *parent = nullptr);

Q_SIGNALS:
    void sig_selectProName(const QString &uuid, const QString &name, const QString &parentName);

public Q_SLOTS:
    void slot_getClickProname(const QString &name);

protected:
    // The narrower variant's looks.
    struct Looks {
        int width;
        int firstRowY;
        int columns[3];
        QString frameObjectName;
        QString frameStyle;
        QString labelStyle;
        bool fixedLabels;
    };
    KMXProFrame(const QString &uuid, const QStringList &names, const QString &parentName, QWidget *parent, const Looks &looks);

private:
    void build(const Looks &looks);

    QString m_strUuid;
    QStringList m_lstNames;
    QString m_strParentName;
};

class KMXNProFrame : public KMXProFrame {
    Q_OBJECT
public:
    KMXNProFrame(const QString &uuid, const QStringList &names, const QString &parentName, QWidget *parent = nullptr);
};
