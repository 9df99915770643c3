#pragma once
// The kit's themed table view over the table-view library's view, and its model, which colours
// cells by three rules: cells that cannot be edited, a uniform grid background, and the text of
// cells whose value an edit changed.
#include "kwbuiextendsexport.h"

#include "kvntableview/korvantableview.h"

#include <QColor>
#include <QStandardItemModel>

#include <memory>

class KVNCustomTableViewModelPrivate;
class KWBUIEXTENDS_EXPORT KVNCustomTableViewModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit KVNCustomTableViewModel(QObject *parent = nullptr);
    ~KVNCustomTableViewModel() override;

    void setIsChangedNonEditableBackColor(bool on);
    bool isChangedNonEditableBackColor() const;
    void setNonEditableBackColor(const QColor &colour);
    QColor nonEditableBackColor() const;
    void setIsGridBackColor(bool on);
    bool isGridBackColor() const;
    // Also switches the grid background on.
    void setGridBackColor(const QColor &colour);
    QColor gridBackColor() const;
    void setIsChangedEditedTextColor(bool on);
    bool isChangedEditedTextColor() const;
    void setEditedTextColor(const QColor &colour);
    QColor editedTextColor() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    std::unique_ptr<KVNCustomTableViewModelPrivate> d;
};

class KVNCustomTableViewPrivate;
class KWBUIEXTENDS_EXPORT KVNCustomTableView : public KorvanTableView {
    Q_OBJECT
public:
    explicit KVNCustomTableView(QWidget *parent = nullptr);
    ~KVNCustomTableView() override;

    QColor alternateBackColor() const;
    bool isAlternateBackColor() const;
    QColor headerSelectedBackColor() const;
    void setAlternateBackColor(const QColor &colour);
    // Stays off while the model's grid background is on.
    void setIsAlternateBackColor(bool on);
    void setHeaderSelectedBackColor(const QColor &colour);

    // The model's rules, when the model is a KVNCustomTableViewModel; otherwise nothing is set
    // and the getters answer false or an invalid colour.
    void setIsChangedNotEditableBackColor(bool on);
    bool isChangedNotEditableBackColor() const;
    void setNotEditableBackColor(const QColor &colour);
    QColor notEditableBackColor() const;
    void setIsChangedEditedTextColor(bool on);
    bool isChangedEditedTextColor() const;
    void setEditedTextColor(const QColor &colour);
    QColor editedTextColor() const;
    // Turns the alternate background off and, with the kit's model, its grid background on.
    void setGridBackColor(const QColor &colour);
    QColor gridBackColor() const;

    // A colour as the sheet takes it: #rrggbb when opaque, else rgb(r, g, b, a).
    static QString colourText(const QColor &colour);

public Q_SLOTS:
    void onThemeChanged();

private:
    KVNCustomTableViewModel *customModel() const;
    void applySheet();
    std::unique_ptr<KVNCustomTableViewPrivate> d;
};
