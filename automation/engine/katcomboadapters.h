#pragma once
// Combo boxes and check boxes: a locator step into one finds the widget itself first.
#include "katfindadapters.h"
#include "katvirtualadapters.h"

class QComboBox;

class KATQComboBoxFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQComboBoxFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString caption() override;
    int children(ILocator *list) override;
};

class KATQComboBoxAdapter : public IComboBox {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQComboBoxAdapter(QObject *pControl) : IComboBox(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IComboBox::staticMetaObject; }
    void select(QString strAName) override;
    void selectbyIndex(int nAIndex) override;
    QString selected() override;
    int getCount() override;
    QString getText() override;
    void setText(QString strText) override;
    bool readOnly() override;
    void dbClick() override;
    void active() override;

Q_SIGNALS:
    // Forwarded to the combo box's own signals, as if a user had picked the item.
    void selectItem(const QString &text);
    void selectItemByIndex(int index);

protected:
    QComboBox *comboBox() const;
    void refuseWhenReadOnly();
    void selectRow(int row);
    void selectLabelRow(int row, const QString &label);
    QString rowLabel(int row) const;
};

class KATKZWAutoIdentifyWaterPipeComboBoxAdapter : public KATQComboBoxAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKZWAutoIdentifyWaterPipeComboBoxAdapter(QObject *pControl) : KATQComboBoxAdapter(pControl) {}
    void setText(QString strText) override;
};

class KATQCheckBoxFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQCheckBoxFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

class KATQCheckBoxAdapter : public KATVirtualCheckBoxAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQCheckBoxAdapter(QObject *pControl) : KATVirtualCheckBoxAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return ICheckBox::staticMetaObject; }
};
