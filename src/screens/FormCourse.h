#pragma once
// The course pop-up "frmCourse" (当該コース図): a borderless black window with
// one picture, shown enlarged while the mouse rests on a race window's small
// course picture. TCoursePicture is that small picture's side: it obtains the
// course picture of a loaded race (from the link controls, else the newest
// stored one) and shows and hides the pop-up on hover. The race card and the
// results window each own one; its pop-up goes with the window.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/DateTime.h"

class QLabel;
class QPixmap;

class TfrmCourse : public QWidget {
    Q_OBJECT
public:
    // A tool window of the owner, destroyed with it.
    explicit TfrmCourse(QWidget* owner);

    // Shows the picture at (1, 1) in its own size.
    void SetPicture(const QPixmap& picture);

    QLabel* imgCourse;
};

// Whether a link control able to deliver course pictures is present: JV-Link
// (available, its window open) at "3.1.0" or later, or NV-Link at "1.1.5" or
// later. The race windows create the hidden link windows before asking.
bool CourseImageLinkPresent();

class TCoursePicture : public QObject {
    Q_OBJECT
public:
    // imgCourse: the window's small picture (not owned). The pop-up is made,
    // owned by owner, when CourseImageLinkPresent().
    TCoursePicture(QLabel* imgCourse, QWidget* owner);

    TfrmCourse* Popup() const { return popup_; }

    // The course picture of a loaded race into imgCourse and the pop-up:
    // NAR races (course code above 10) ask NV-Link at "1.1.5" or later, JRA
    // races JV-Link at "3.1.0" or later outside its maintenance; without a
    // delivered picture the newest stored one not dated after the race. True
    // when a picture is shown; else imgCourse is hidden.
    bool ShowRace(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate);
    // The newest stored picture of the course, distance and track not dated
    // after the race, into imgCourse and the pop-up; false (and imgCourse
    // hidden) when there is none.
    bool ShowStoredImage(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate);

    // The hover handlers (also called by the filter on imgCourse): the pop-up
    // at the picture's size + 2, its right edge 6 px past the picture's left
    // edge and its top at the picture's top, kept on the screen.
    void imgCourseMouseEnter();
    void imgCourseMouseLeave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool LoadPicture(const std::string& path);

    QLabel* img_;
    QPointer<TfrmCourse> popup_;
};
