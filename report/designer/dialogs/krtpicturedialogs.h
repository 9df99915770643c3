#pragma once
// The designer's picture dialogs: the background picture of a design cell and the template's
// watermark. Both show without blocking and write into the cell or watermark on "ok".
#include "krtcommonexport.h"
#include "krtwrappers.h"

#include <QDialog>
#include <QImage>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class KColorList;
class KFontList;

namespace krt {
// Decodes the picture of a stored picture text (header checked and size capped before the
// pixels are decoded); a null image for an empty text; raises the report error when the
// bytes do not decode.
KRTCOMMON_EXPORT QImage storedPicture(const QString &storedText);
// Reads a picture file the dialogs may store: an extension they can name and bytes that
// decode; raises the report error otherwise.
KRTCOMMON_EXPORT QImage pictureFile(const QString &fileName);
// The stored picture text of a file's picture; raises for an extension without a class name.
KRTCOMMON_EXPORT QString storedPictureText(const QString &fileName, const QImage &image);
} // namespace krt

class KRTCOMMON_EXPORT KRTCellImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRTCellImageDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTCellImageDialog() override;

    void loadCell(KRTDesignCell cell);
    bool confirmed() const { return m_confirmed; }

private Q_SLOTS:
    void doSelectFie();
    void doClearPic();
    void doConfirm();
    void doCancel();

private:
    KRTDesignCell m_cell;
    QImage m_picture;
    bool m_confirmed = false;
    QLineEdit *m_path = nullptr;
    QComboBox *m_placement = nullptr;
    QSpinBox *m_opacity = nullptr;
    QLabel *m_preview = nullptr;
};

class KRTCOMMON_EXPORT KRTBackgroundImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRTBackgroundImageDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTBackgroundImageDialog() override;

    void loadWaterMark(KRTWaterMark waterMark);
    bool doSubmitted() const { return m_submitted; }

private Q_SLOTS:
    void doLoadPicture();
    void doClearPicture();
    void doClearText();
    void doSubmit();
    void doCancel();
    void doShowText();

private:
    KRTWaterMark m_waterMark;
    QImage m_picture;
    bool m_submitted = false;
    // The user chose a size since the last load.
    bool m_sizePicked = false;
    QLineEdit *m_path = nullptr;
    QPushButton *m_clearPicture = nullptr;
    QComboBox *m_placement = nullptr;
    QSpinBox *m_pictureOpacity = nullptr;
    QLabel *m_preview = nullptr;
    QLineEdit *m_text = nullptr;
    KFontList *m_font = nullptr;
    QComboBox *m_size = nullptr;
    KColorList *m_colour = nullptr;
    QSpinBox *m_inclination = nullptr;
    QSpinBox *m_textOpacity = nullptr;
    QLabel *m_textPreview = nullptr;
};
