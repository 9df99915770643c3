#include "compare/kcompareprogress.h"

#include <QDebug>
#include <QThread>

KCompareProgressDelegate::KCompareProgressDelegate(QObject *parent)
    : QObject(parent)
{
}

KCompareProgressDelegate::~KCompareProgressDelegate() = default;

void KCompareProgressDelegate::setValue(int v)
{
    m_nValue = v;
    Q_EMIT valueChanged(v);
}

ICompareProgressObserver::~ICompareProgressObserver() = default;

void KCETest::onProgressValueChanged(const QString &projectId, int value)
{
    qDebug() << QThread::currentThreadId() << projectId << "--" << value;
}

extern "C" void gTestCompare()
{
}
