#pragma once
// The pop-up's save veil: the shell's veil with the pricing-program web frame.
#include "web/kmxsavecomfirmdlg.h"

class KCE5WebFrame;

class KMXKCE5SaveComfirmDlg : public KMXSaveComfirmDlg {
    Q_OBJECT
public:
    explicit KMXKCE5SaveComfirmDlg(QWidget *parent = nullptr);
    ~KMXKCE5SaveComfirmDlg() override;

    KCE5WebFrame *webFrame() const;
};
