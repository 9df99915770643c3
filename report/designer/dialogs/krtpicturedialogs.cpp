/*
 * Holds helpers that read, check and write picture texts, and two dialogs that edit a cell's
 * background picture and a watermark. In each dialog the load method fills the controls from the
 * target, the other slots change only the controls and m_picture, and the ok slot writes the
 * result into the target. The path field decides whether there is a picture: when it is empty, ok
 * stores an empty text whatever m_picture holds. Path and m_picture must therefore be set
 * together. Failures arrive as exceptions, which the dialogs show in a message box.
 */
#include "krtpicturedialogs.h"

#include "krterrors.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnwidget/kvnpickers.h"
#include "modal/kmodal.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace krt {

// A text without a path counts as having no picture and also gives the null image. A decode
// failure becomes one fixed message; krtError() raises, so nothing is returned after it.
QImage storedPicture(const QString &storedText)
{
    if (storedText.isEmpty() || imagePath(storedText).isEmpty())
        return QImage();
    try {
        return pictureFromData(imageData(storedText));
    } catch (const KVNException &) {
        krtError(QStringLiteral("picture coding error"));
    }
}

// Checks the extension before opening the file. It compares the lower-cased part after the last
// dot, so Logo.PNG passes and logo.png.gif is refused.
QImage pictureFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp") && suffix != QLatin1String("jpg")
        && suffix != QLatin1String("jpeg"))
        krtError(QStringLiteral("图片格式不正确"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        krtError(QStringLiteral("无法打开图片文件: %1").arg(fileName));
    return pictureFromData(file.readAll());
}

// Joins the parts as class;path=data. The path travels inside the text, and the load methods show
// it again through imagePath().
QString storedPictureText(const QString &fileName, const QImage &image)
{
    return imageClassName(fileName) + QLatin1Char(';') + fileName + QLatin1Char('=') + graphicText(image, fileName);
}

} // namespace krt

namespace {

const KRTFormatType kBackImageStyle = ftBackImageStyle;

// The entry order is part of the stored data: the index is written as text for a cell and cast to
// KRTPictureStyle for a watermark. Reordering would change the meaning of saved templates, and a
// new entry needs a case in both load methods.
void fillPlacements(QComboBox *box)
{
    box->addItems({QObject::tr("center"), QObject::tr("stretch"), QObject::tr("tile")});
}

// Fits the picture into the label's current size without distortion: 800 x 400 in a 200 x 200
// label becomes 200 x 100. Smaller pictures are enlarged.
void showScaled(QLabel *preview, const QImage &picture)
{
    preview->setPixmap(QPixmap::fromImage(
        picture.scaled(preview->width(), preview->height(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Makes the 0 to 99 boxes. The watermark's inclination uses it too, where the range means degrees.
QSpinBox *percentBox(int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(0, 99);
    box->setValue(value);
    return box;
}

// Asks for a picture file and reads it into picture and the preview. False, with the picture
// untouched, when the user cancels or the file does not read (the message box says why).
bool choosePicture(QWidget *dialog, const QString &caption, const QString &filter, QImage &picture, QLabel *preview,
                   QLineEdit *path)
{
    const QString file = kmodal::getOpenFileName(dialog, caption, QString(), filter);
    if (file.isEmpty())
        return false;
    try {
        // An exception skips the assignment and so keeps the old picture. Preview and path follow
        // only after success, so that the three belong to the same file.
        picture = krt::pictureFile(file);
    } catch (const KVNException &e) {
        showError(e.message(), dialog);
        return false;
    }
    showScaled(preview, picture);
    path->setText(file);
    return true;
}

} // namespace

// ---- the cell picture

KRTCellImageDialog::KRTCellImageDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(tr("Set background picture"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(407, 471);
    setSizeGripEnabled(false);

    auto *select = new QGroupBox(tr("select picture"), this);
    auto *selectRow = new QHBoxLayout(select);
    selectRow->addWidget(new QLabel(tr("file:"), select));
    m_path = new QLineEdit(select);
    // A typed path would no longer match m_picture, from which doConfirm() builds the stored text.
    m_path->setReadOnly(true);
    selectRow->addWidget(m_path);
    auto *browse = new QPushButton(QStringLiteral("..."), select);
    browse->setMaximumWidth(30);
    selectRow->addWidget(browse);

    auto *placementRow = new QHBoxLayout;
    placementRow->addWidget(new QLabel(tr("figure pattern:"), this));
    m_placement = new QComboBox(this);
    fillPlacements(m_placement);
    placementRow->addWidget(m_placement);
    placementRow->addWidget(new QLabel(tr(" transparence:"), this));
    m_opacity = percentBox(0, this);
    placementRow->addWidget(m_opacity);
    placementRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *previewGroup = new QGroupBox(tr("background preview"), this);
    auto *previewLayout = new QVBoxLayout(previewGroup);
    m_preview = new QLabel(previewGroup);
    m_preview->setAlignment(Qt::AlignCenter);
    // Ignored keeps the pixmap's size out of the layout, so a picture cannot change the space
    // given to the label.
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewLayout->addWidget(m_preview);

    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *clear = new QPushButton(tr("clear picture"), this);
    auto *ok = new QPushButton(tr("ok"), this);
    auto *cancel = new QPushButton(tr("cancel"), this);
    buttons->addWidget(clear);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(select, 1);
    layout->addLayout(placementRow, 1);
    layout->addWidget(previewGroup, 6);
    layout->addLayout(buttons, 1);

    connect(browse, &QPushButton::clicked, this, &KRTCellImageDialog::doSelectFie);
    connect(clear, &QPushButton::clicked, this, &KRTCellImageDialog::doClearPic);
    connect(ok, &QPushButton::clicked, this, &KRTCellImageDialog::doConfirm);
    connect(cancel, &QPushButton::clicked, this, &KRTCellImageDialog::doCancel);
}

KRTCellImageDialog::~KRTCellImageDialog() = default;

// Starts each use from an empty form, then shows the cell's picture and placement. With a null
// cell the form stays empty and doConfirm() writes nothing.
void KRTCellImageDialog::loadCell(KRTDesignCell cell)
{
    m_cell = cell;
    // A picture that does not decode must not leave the previous use's picture to be stored.
    doClearPic();
    // doClearPic() empties the controls but not m_picture, so it is reset here.
    m_picture = QImage();
    if (!m_cell)
        return;
    const QString stored = m_cell.backImage();
    const QString path = krt::imagePath(stored);
    if (!path.isEmpty()) {
        try {
            m_picture = krt::storedPicture(stored);
        } catch (const KVNException &e) {
            showError(e.message(), this);
            return;
        }
        showScaled(m_preview, m_picture);
        m_path->setText(path);
    }
    bool number = false;
    // An expression that is empty or not a number gives center. Otherwise 0 is center, 1 is
    // stretch and every other number is tile, so 2 and 5 both select the last entry.
    const int placement = m_cell.exprFormat().expr(kBackImageStyle).toInt(&number);
    m_placement->setCurrentIndex(!number || placement == 0 ? 0 : placement == 1 ? 1 : 2);
}

void KRTCellImageDialog::doSelectFie()
{
    choosePicture(this, tr("select picture"), QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg)"), m_picture, m_preview,
                  m_path);
}

// Empties the form, not the cell. m_picture stays, but the empty path makes a following
// doConfirm() store no picture.
void KRTCellImageDialog::doClearPic()
{
    m_preview->clear();
    m_path->clear();
    m_placement->setCurrentIndex(0);
}

// Writes the form into the cell and closes. An error is shown and leaves the dialog open with its
// content, so the user can choose another picture or cancel.
void KRTCellImageDialog::doConfirm()
{
    m_confirmed = true;
    if (m_cell) {
        const QString path = m_path->text();
        try {
            if (path.isEmpty()) {
                m_cell.setBackImage(QString());
            } else {
                // Built before the cell is touched: an extension without a class name raises here,
                // and the cell keeps its old picture and placement.
                const QString text = krt::storedPictureText(path, m_picture);
                m_cell.setBackImage(text);
                m_cell.exprFormat().setExpr(kBackImageStyle, QString::number(m_placement->currentIndex()));
            }
        } catch (const KVNException &e) {
            showError(e.message(), this);
            return;
        }
    }
    // Has to follow the writes, which read the path and placement cleared here.
    doClearPic();
    close();
}

void KRTCellImageDialog::doCancel()
{
    doClearPic();
    close();
}

// ---- the watermark

KRTBackgroundImageDialog::KRTBackgroundImageDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(tr("Set watermark"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(680, 480);
    setSizeGripEnabled(false);

    auto *left = new QVBoxLayout;
    auto *pictureTitle = new QLabel(tr("picture watermark"), this);
    pictureTitle->setAlignment(Qt::AlignCenter);
    left->addWidget(pictureTitle);
    auto *select = new QGroupBox(tr("select picture"), this);
    auto *selectRow = new QHBoxLayout(select);
    selectRow->addWidget(new QLabel(tr("file:"), select));
    m_path = new QLineEdit(select);
    m_path->setEnabled(false);
    m_path->setFixedWidth(315);
    selectRow->addWidget(m_path);
    auto *browse = new QPushButton(QStringLiteral("..."), select);
    browse->setFixedWidth(25);
    selectRow->addWidget(browse);
    left->addWidget(select, 1);
    auto *placementRow = new QHBoxLayout;
    placementRow->addWidget(new QLabel(tr("picture pattern:"), this));
    m_placement = new QComboBox(this);
    fillPlacements(m_placement);
    placementRow->addWidget(m_placement);
    placementRow->addWidget(new QLabel(tr("transparence:"), this));
    m_pictureOpacity = percentBox(50, this);
    placementRow->addWidget(m_pictureOpacity);
    placementRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    left->addLayout(placementRow);
    auto *previewGroup = new QGroupBox(tr("background preview"), this);
    previewGroup->setFixedWidth(400);
    auto *previewLayout = new QVBoxLayout(previewGroup);
    m_preview = new QLabel(previewGroup);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewLayout->addWidget(m_preview);
    left->addWidget(previewGroup, 6);

    auto *right = new QVBoxLayout;
    auto *textTitle = new QLabel(tr("text watermark"), this);
    textTitle->setAlignment(Qt::AlignCenter);
    right->addWidget(textTitle);
    // Adds a line of caption, control and stretch to the right column and returns its layout, so
    // that a caller can insert more.
    auto row = [&](const QString &caption, QWidget *control) {
        auto *r = new QHBoxLayout;
        r->addWidget(new QLabel(caption, this));
        r->addWidget(control);
        r->addStretch(1);
        right->addLayout(r);
        return r;
    };
    m_text = new QLineEdit(this);
    m_text->setFixedSize(180, 20);
    row(tr("text:"), m_text);
    m_font = new KFontList(this);
    m_font->setFixedSize(180, 20);
    row(tr("font:"), m_font);
    m_size = new QComboBox(this);
    // Gives 36, 40, 44 and so on up to 144, 28 entries in all. A stored size in between, such as
    // 50, has no entry, and doSubmit() handles that case.
    for (int size = 36; size <= 144; size += 4)
        m_size->addItem(QString::number(size));
    m_size->setFixedSize(180, 20);
    row(tr("font size:"), m_size);
    m_colour = new KColorList(this);
    m_colour->setFixedSize(180, 20);
    row(tr("color:"), m_colour);
    m_inclination = percentBox(45, this);
    // Index 0 is the caption, 1 the box and 2 the stretch, so the unit lands right behind the box.
    row(tr("inclination:"), m_inclination)->insertWidget(2, new QLabel(tr("degree"), this));
    m_textOpacity = percentBox(40, this);
    row(tr(" transparence:"), m_textOpacity);
    right->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_textPreview = new QLabel(this);
    m_textPreview->setMaximumWidth(210);
    right->addWidget(m_textPreview);
    right->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));

    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    columns->addLayout(right);
    columns->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_clearPicture = new QPushButton(tr("clear picture"), this);
    m_clearPicture->setEnabled(false);
    auto *clearText = new QPushButton(tr("clear text"), this);
    auto *ok = new QPushButton(tr("ok"), this);
    auto *cancel = new QPushButton(tr("cancel"), this);
    for (QPushButton *b : {m_clearPicture, clearText, ok, cancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &KRTBackgroundImageDialog::doLoadPicture);
    connect(m_clearPicture, &QPushButton::clicked, this, &KRTBackgroundImageDialog::doClearPicture);
    connect(clearText, &QPushButton::clicked, this, &KRTBackgroundImageDialog::doClearText);
    connect(ok, &QPushButton::clicked, this, &KRTBackgroundImageDialog::doSubmit);
    connect(cancel, &QPushButton::clicked, this, &KRTBackgroundImageDialog::doCancel);
    // Connected last: filling the boxes already changes their index, and doShowText() needs all
    // the text controls to exist.
    connect(m_text, &QLineEdit::textChanged, this, &KRTBackgroundImageDialog::doShowText);
    // activated comes only from the user, while currentIndexChanged also follows setCurrentIndex()
    // in loadWaterMark(). This lets doSubmit() tell a picked size from one that is merely shown.
    connect(m_size, QOverload<int>::of(&QComboBox::activated), this, [this] { m_sizePicked = true; });
    for (QComboBox *box : {static_cast<QComboBox *>(m_font), static_cast<QComboBox *>(m_colour), m_size})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &KRTBackgroundImageDialog::doShowText);
}

KRTBackgroundImageDialog::~KRTBackgroundImageDialog() = default;

// Fills the form from the watermark. With a null watermark the form keeps its content, and
// doSubmit() then writes nothing.
void KRTBackgroundImageDialog::loadWaterMark(KRTWaterMark waterMark)
{
    m_waterMark = waterMark;
    if (!m_waterMark)
        return;
    const QString stored = m_waterMark.backImage();
    // Cleared first, so a picture that does not decode leaves nothing of the previous use.
    m_preview->clear();
    m_path->clear();
    m_clearPicture->setEnabled(false);
    m_picture = QImage();
    if (!stored.isEmpty()) {
        try {
            m_picture = krt::storedPicture(stored);
        } catch (const KVNException &e) {
            // The text settings below still load: OK must not write the previous use's.
            m_picture = QImage();
            showError(e.message(), this);
        }
        // storedPicture() also gives a null image for a text without a path, so that case and a
        // decode error both leave the path empty and the clear button disabled.
        if (!m_picture.isNull()) {
            showScaled(m_preview, m_picture);
            m_path->setText(krt::imagePath(stored));
            m_clearPicture->setEnabled(true);
        }
    }
    m_pictureOpacity->setValue(m_waterMark.backImageOpacity());
    const int style = m_waterMark.backImagePictureStyle();
    m_placement->setCurrentIndex(style == psStretch ? 1 : style == psTile ? 2 : 0);
    // The colour is 0xAARRGGBB.
    m_colour->selectColor(QColor::fromRgba(m_waterMark.fontColor()));
    m_font->setCurrentText(m_waterMark.fontName());
    m_inclination->setValue(m_waterMark.fontOrientation());
    m_sizePicked = false;
    // For an unlisted size such as 50, findText() gives -1 and the box keeps its present entry.
    const int size = m_size->findText(QString::number(m_waterMark.fontSize()));
    if (size >= 0)
        m_size->setCurrentIndex(size);
    m_textOpacity->setValue(m_waterMark.textOpacity());
    m_text->setText(m_waterMark.text());
    // The setters above signal only real changes, so the preview is brought up to date here in any
    // case.
    doShowText();
}

void KRTBackgroundImageDialog::doLoadPicture()
{
    if (choosePicture(this, tr("select picture"), QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg )"), m_picture,
                      m_preview, m_path))
        m_clearPicture->setEnabled(true);
}

// The empty path is what removes the picture on ok; m_picture keeps its pixels.
void KRTBackgroundImageDialog::doClearPicture()
{
    m_preview->clear();
    m_path->clear();
    m_clearPicture->setEnabled(false);
}

void KRTBackgroundImageDialog::doClearText()
{
    m_text->clear();
}

// Writes the picture first, as the guarded step: if it raises, the method returns with the dialog
// open, the later settings unwritten and m_submitted unchanged.
void KRTBackgroundImageDialog::doSubmit()
{
    if (m_waterMark) {
        const QString path = m_path->text();
        try {
            const QString text = path.isEmpty() ? QString() : krt::storedPictureText(path, m_picture);
            m_waterMark.setBackImage(text);
        } catch (const KVNException &e) {
            showError(e.message(), this);
            return;
        }
        m_waterMark.setBackImageOpacity(m_pictureOpacity->value());
        m_waterMark.setBackImagePictureStyle(KRTPictureStyle(m_placement->currentIndex()));
        m_waterMark.setText(m_text->text());
        m_waterMark.setFontColor(m_colour->currentColor().rgba());
        m_waterMark.setFontName(m_font->currentText());
        m_waterMark.setFontOrientation(m_inclination->value());
        // A stored size that is not listed stays unless the user picked another.
        const int loaded = m_waterMark.fontSize();
        // A stored 40 is listed, so the box's value is written. A stored 50 is not: it stays 50
        // without a pick and becomes 60 once the user picks 60.
        const bool listed = m_size->findText(QString::number(loaded)) >= 0;
        if (listed || m_sizePicked)
            m_waterMark.setFontSize(m_size->currentText().toInt());
        m_waterMark.setTextOpacity(m_textOpacity->value());
    }
    m_submitted = true;
    close();
}

// Empties the form only; the watermark is written in doSubmit() alone.
void KRTBackgroundImageDialog::doCancel()
{
    doClearPicture();
    m_text->clear();
    close();
}

// Shows the text in the chosen font, size and colour; QLabel paints its text in the palette's
// WindowText colour. Opacity and inclination have no effect on this preview.
void KRTBackgroundImageDialog::doShowText()
{
    QFont font = m_font->currentFont();
    font.setPointSize(m_size->currentText().toInt());
    m_textPreview->setFont(font);
    QPalette palette = m_textPreview->palette();
    palette.setColor(QPalette::WindowText, m_colour->currentColor());
    m_textPreview->setPalette(palette);
    m_textPreview->setText(m_text->text());
}
