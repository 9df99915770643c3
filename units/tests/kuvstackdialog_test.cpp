// "Manage Units" made on the stack, the usual modal use: cancelled, it is destroyed once, by
// its owner; a dialog that asks for deletion on close goes once too.
#include "kuvdialogfixture.h"
#include "kuvunitsmgrdlg.h"

#include <QPointer>

namespace kuvstackdialog_test {

using kuvdialogfixture::DialogSettings;

class KuvStackDialogCancel : public DialogSettings {};

TEST_F(KuvStackDialogCancel, DestroyedExactlyOnce)
{
    QString file = load();
    int destroyed = 0;
    {
        KUV::KUVUnitsMgrDlg dialog(file);
        QObject::connect(&dialog, &QObject::destroyed, [&] { ++destroyed; });
        dialog.show();
        dialog.onBtnClicked(QStringLiteral("Cancel"));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(destroyed, 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 1);

    // Closing the window is a Cancel too.
    {
        KUV::KUVUnitsMgrDlg dialog(file);
        QObject::connect(&dialog, &QObject::destroyed, [&] { ++destroyed; });
        dialog.show();
        dialog.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);

    QPointer<KUV::KUVUnitsMgrDlg> heap = new KUV::KUVUnitsMgrDlg(file);
    heap->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(heap.data(), &QObject::destroyed, [&] { ++destroyed; });
    heap->show();
    heap->onBtnClicked(QStringLiteral("Cancel"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(heap.isNull());
    EXPECT_EQ(destroyed, 3);
}

} // namespace kuvstackdialog_test
