/*
 * Obtains the course picture of a race and shows it twice: scaled to the race window's label, and
 * full size in a borderless pop-up while the mouse is over that label. A request first asks the
 * link control that serves the course, then falls back to the stored pictures, and LoadPicture
 * puts the result into both places. The hover handlers only place, show and hide the pop-up, so
 * the picture must have been loaded before. Without a capable link control at construction there
 * is no pop-up, and hovering does nothing.
 */
#include "screens/FormCourse.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

#include "app/ClassConfig.h"
#include "app/UnitGeneralFiles.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "import/UnitLinkVersion.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"

TfrmCourse::TfrmCourse(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmCourse"));
    setWindowTitle(Cp932ToQString("当該コース図"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("TfrmCourse { background: black; }"));
    setAttribute(Qt::WA_StyledBackground);
    imgCourse = new QLabel(this);
    imgCourse->setObjectName(QStringLiteral("imgCourse"));
    imgCourse->move(1, 1);
    move(0, 0);
}

// The label sits in no layout, so it is resized by hand; imgCourseMouseEnter derives the window's
// size from it.
void TfrmCourse::SetPicture(const QPixmap& picture) {
    imgCourse->setPixmap(picture);
    imgCourse->resize(picture.size());
}

namespace {

bool JVLinkGivesCourse() {
    return gConfig && gConfig->JVLinkEnabled && frmJVLink &&
           LinkVersionAtLeast(frmJVLink->GetVersionText(), kJVCourseImageVersion);
}

bool NVLinkGivesCourse() {
    return gConfig && gConfig->NVLinkEnabled && frmNVLink &&
           LinkVersionAtLeast(frmNVLink->GetVersionText(), kNVCourseImageVersion);
}

}  // namespace

bool CourseImageLinkPresent() { return JVLinkGivesCourse() || NVLinkGivesCourse(); }

// The link controls are asked once, here: a control that appears later still delivers pictures to
// ShowRace but brings no pop-up.
TCoursePicture::TCoursePicture(QLabel* imgCourse, QWidget* owner) : QObject(owner), img_(imgCourse) {
    if (CourseImageLinkPresent()) popup_ = new TfrmCourse(owner);
    img_->installEventFilter(this);
}

bool TCoursePicture::LoadPicture(const std::string& path) {
    QPixmap picture;
    // By the file's content (the stored pictures are GIF).
    if (path.empty() || !picture.load(Cp932ToQString(path))) return false;
    img_->setPixmap(picture);
    img_->resize(picture.size());
    img_->show();
    if (popup_) popup_->SetPicture(picture);
    return true;
}

bool TCoursePicture::ShowRace(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate) {
    TfrmLinkImport* link = nullptr;
    // "05" gives 5 and goes to JV-Link, "42" gives 42 and goes to NV-Link; text without a leading
    // number gives 0 and so takes the JV-Link branch.
    if (std::atoi(keibajoCode.c_str()) > 10) {
        if (NVLinkGivesCourse()) link = frmNVLink;
    } else if (JVLinkGivesCourse() && !gConfig->JVLinkUnavailable) {
        link = frmJVLink;
    }
    if (link) {
        std::string path, explanation;
        const int r = link->GetCourseImage(keibajoCode, static_cast<uint16_t>(kyori), raceDate,
                                           static_cast<uint16_t>(trackCode), path, explanation);
        // A non-zero result and a delivered file that does not load both end at the stored
        // picture.
        if (r == 0 && LoadPicture(path)) return true;
    }
    return ShowStoredImage(keibajoCode, kyori, trackCode, raceDate);
}

bool TCoursePicture::ShowStoredImage(const std::string& keibajoCode, int kyori, int trackCode, TDateTime raceDate) {
    if (LoadPicture(LatestCourseImage(keibajoCode, kyori, trackCode, raceDate))) return true;
    // Nothing for this race: no picture of an earlier race stays.
    img_->clear();
    img_->hide();
    return false;
}

void TCoursePicture::imgCourseMouseEnter() {
    if (!popup_) return;
    const QSize size = popup_->imgCourse->size() + QSize(2, 2);
    popup_->resize(size);
    const QPoint at = img_->mapToGlobal(QPoint(0, 0));
    // With the label at x 500 and a picture 300 wide, the pop-up is 302 wide and starts at 204, so
    // it ends at 506.
    QPoint pos(at.x() - size.width() + 6, at.y());
    if (const QScreen* screen = img_->screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. The std::max keeps the upper
        // bound from falling below the lower one, which std::clamp forbids, when the pop-up is
        // wider than the screen.
        pos.setX(std::clamp(pos.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        pos.setY(std::clamp(pos.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    popup_->move(pos);
    popup_->show();
    UiServices().ProcessMessages();
}

void TCoursePicture::imgCourseMouseLeave() {
    if (!popup_) return;
    popup_->hide();
    UiServices().ProcessMessages();
}

bool TCoursePicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == img_) {
        if (event->type() == QEvent::Enter) imgCourseMouseEnter();
        if (event->type() == QEvent::Leave) imgCourseMouseLeave();
    }
    // The event is only observed, so the label still gets its own Enter and Leave.
    return QObject::eventFilter(watched, event);
}
