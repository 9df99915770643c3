#pragma once
// What the civil-works and rebar flow windows and their confirmation pages share: the message
// boxes, the user-setting post, the category code of a pick, the start request's floor list and
// the error pop-ups' looks.
#include <QHash>
#include <QJsonArray>
#include <QPoint>
#include <QString>
#include <QStringList>

class KMXBrokenNetWidget;
class QNetworkReply;
class QWidget;

namespace kflows {

// Where a 354 x 220 pop-up sits over its owner: the owner's centre less half the pop-up.
QPoint popupPosition(const QWidget *owner);
// The look of an image button: normal image, hover image (both under ":/images/Resources/").
QString imageButtonStyle(const QString &normal, const QString &hover);

// A message box over owner (not its child: a pop-up deletes itself when closed) with the title
// and lines; buttons 2 adds the second button, 1 hides it. Placed, not yet shown.
KMXBrokenNetWidget *makeFlowMessageBox(QWidget *owner, const QString &title, const QStringList &lines, int buttons);

// Posts the account's pop-up style and the auto-save choice to "api/ndb!KMXUserSetting.do" as a
// form. The request has a time-out and outlives the window that made it; the reply and its
// manager delete themselves after finished(), a failure is logged; a manager still waiting goes
// with the application, so its HTTP thread never runs into the program's exit. Null when the
// address is not usable.
QNetworkReply *postAutoSaveSetting(bool autoSave);
// How many of those posts have not finished yet.
int autoSaveSettingPostsInFlight();

// The level-2 name of a category chooser's text ("<level-1>-<level-2>") given the level-1 name
// the chooser kept from the pick; empty when the text does not begin with it and "-" (names
// may hold "-" themselves, so the text is never split).
QString chosenLevel2Name(const QString &selectedText, const QString &level1Name);
// The code of a level-2 name in g_mapProjCategoryLevel2, or empty: the one under the level-1
// category of that name when there is one, else the first of the name.
QString level2CategoryCode(const QString &name, const QString &level1Name = QString());

// The floors of a start request: one object per table area (floor ID to area text), with "ID"
// (integer), "area" and, when known, "pos" (the floor's kind as text).
QJsonArray startRequestFloors(const QHash<int, QString> &areas, const QHash<int, QString> &kindById);

// The text of a fact field without its unit: everything before its first "m".
QString withoutUnit(const QString &text);
// An area as the pages show it: below 0.01 (or no number) "0.000m2" and missing, else three
// decimals and "m2".
QString areaDisplayText(const QString &area, bool *missing);

// The look of an extraction error pop-up's button and the reason the cancel statistics record.
struct ExtractorErrorLook {
    QString normal; // button images
    QString hover;
    bool support = false; // the button also opens the support contact
    QString reason;
    // A file the road cannot take: the button chooses another file, a second one contacts support.
    bool chooseAgain = false;
};
ExtractorErrorLook civilErrorLook(int code);
ExtractorErrorLook rebarErrorLook(int code);

// The cause an error report of the extraction library gave for a project, in the library's own
// words; an empty cause forgets an earlier one. Main thread only.
void setExtractorErrorCause(const QString &uuid, const QString &cause);
// The lines of an extraction error's message box: the code's text, or, when the project's
// report gave a cause, that text on one line and the cause under it. A file the road cannot take
// (chooseAgain) names the job's file before the cause, and the code's advice follows it. The
// cause is forgotten.
QStringList extractorErrorLines(const QString &uuid, int code);

} // namespace kflows
