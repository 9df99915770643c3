/*
 * Builds one row from its generated form, registering the images first, and frees the form object
 * with the row.
 */
#include "kcompareprogressitem.h"

#include "kcompareresources.h"
#include "ui_kcompareprogressitem.h"

KCompareProgressItem::KCompareProgressItem(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KCompareProgressItem)
{
    kcompare::initResources();
    m_ui->setupUi(this);
}

KCompareProgressItem::~KCompareProgressItem() { delete m_ui; }
