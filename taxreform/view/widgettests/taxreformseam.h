#pragma once
// The workbench tests' modal seam: message boxes as their texts; file dialogs take the next
// choice (several files quoted).
#include "modal/kmodal.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace taxreformseam {

struct Seam {
    QStringList boxes;
    QStringList choices;
    Seam()
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                boxes << box->text();
                return QMessageBox::Ok;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                if (choices.isEmpty())
                    return QDialog::Rejected;
                dialog->selectFile(choices.takeFirst());
                return QDialog::Accepted;
            }
            return 0;
        });
    }
    ~Seam() { kmodal::setModalAnswerer({}); }
    Seam(const Seam &) = delete;
    Seam &operator=(const Seam &) = delete;
};

} // namespace taxreformseam
