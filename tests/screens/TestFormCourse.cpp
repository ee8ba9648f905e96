// The course picture of a loaded race and its pop-up, with the replay link
// controls serving course pictures and the demo races from the databases.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <memory>
#include <optional>

#include "ScreensTestSupport.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/LinkReplay.h"
#include "screens/FormCourse.h"

namespace {

struct TLinkSetup {
    std::optional<std::string> Version;  // property 16 ("0310"); none: the control is absent
};

// Runs the course picture against replayed link controls. Pictures to be delivered go into
// Replay's course folder, stored ones into CourseImage under the application folder, and each is
// given its own width so that a test can tell from the label which one was shown.
class CourseTest : public TScreensFixture {
protected:
    CourseTest() {
        ForceDirectories(Replay.Dir() + "course");
        // The versions are read when a control is created, not when the factory is installed, so a
        // test can choose them afterwards through OpenLinks.
        SetLinkControlFactory([this](TLinkKind kind) {
            TLinkReplaySettings s;
            s.Folder = Replay.Dir();
            s.SavePath = Replay.Dir() + "save";
            s.Version = kind == TLinkKind::JV ? JvVersion : NvVersion;
            // The raw pointer is noted before ownership moves to the caller; the tests use it to
            // read the last key requested.
            auto c = std::make_unique<TLinkReplay>(kind, s);
            (kind == TLinkKind::JV ? JvLink : NvLink) = c.get();
            return std::unique_ptr<TLinkControl>(std::move(c));
        });
        Window.resize(800, 600);
        Img = new QLabel(&Window);
        Img->move(400, 200);
    }
    ~CourseTest() override {
        Window.hide();
        Jv.reset();
        Nv.reset();
        // The factory captures this fixture, so it must not outlive it.
        SetLinkControlFactory({});
    }
    // The link windows as start-up leaves them.
    void OpenLinks(const std::string& jvVersion, const std::string& nvVersion) {
        // Set before the windows are made, because the factory reads them. An empty version means
        // that link is disabled and gets no window.
        JvVersion = jvVersion;
        NvVersion = nvVersion;
        Config->JVLinkEnabled = !jvVersion.empty();
        Config->NVLinkEnabled = !nvVersion.empty();
        if (Config->JVLinkEnabled) {
            Jv = std::make_unique<TfrmJVLink>();
            frmJVLink = Jv.get();
        }
        if (Config->NVLinkEnabled) {
            Nv = std::make_unique<TfrmNVLink>();
            frmNVLink = Nv.get();
        }
    }
    // The race's course, distance and track as the race card reads them.
    void ReadRace(const std::string& course, TDateTime day, int raceNo) {
        auto race = NewRace();
        race->SetRace(course, raceNo, day, 1);
        ASSERT_EQ(race->ReadRaceInfo(), 0);
        // Copied out because the race object ends with this method. If the assertion above fails,
        // only this helper returns and the earlier values stay.
        Course = race->KeibajoCode;
        Kyori = race->Kyori;
        Track = race->TrackCode;
        Day = day;
    }
    // Course code, distance in four digits and track in two: "05", 1200 and 7 give "05120007".
    std::string CourseName() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%04d%02d", Course.c_str(), Kyori, Track);
        return buf;
    }
    void ServePicture(int w, int h) { WriteFileBytes(Replay.Path() / "course" / (CourseName() + ".gif"), SolidGif(w, h)); }
    // The date goes at the end of the name: course "05", 2400, track 11 and "20240501" give
    // "0524001120240501.gif".
    void StorePicture(const std::string& date, int w, int h) {
        ForceDirectories(Config->AppDir + "/CourseImage");
        WriteFileBytes(Config->AppDir + "/CourseImage/" + Course + std::to_string(Kyori) + std::to_string(Track) +
                           date + ".gif",
                       SolidGif(w, h));
    }

    TTempDir Replay;
    std::string JvVersion, NvVersion;
    // Not owned, and valid only while the control it points to exists.
    TLinkReplay* JvLink = nullptr;
    TLinkReplay* NvLink = nullptr;
    std::unique_ptr<TfrmJVLink> Jv;
    std::unique_ptr<TfrmNVLink> Nv;
    QWidget Window;  // the race window
    // A child of Window, which deletes it.
    QLabel* Img = nullptr;
    std::string Course;
    int Kyori = 0, Track = 0;
    TDateTime Day;
};

TEST_F(CourseTest, LinkGatesAndStoredFallback) {
    struct Row {
        const char* Name;
        bool Nar;
        std::string JvVersion, NvVersion;
        bool Maintenance;
        bool Served;        // the control has the picture
        bool Stored;        // a stored GIF exists
        bool Asks;          // the control was asked
        int ShownWidth;     // 0: hidden; 30 served, 20 stored
    };
    // The version rows sit on either side of each limit: 0310 and 0309 for JV, 0115 and 0114 for
    // NV. Rows stopped by version, maintenance or a missing link still have a picture to serve
    // unless they test the stored one, so a hidden label there proves the gate and not an empty
    // folder. A failed request counts as asked and then falls back to a stored GIF.
    const std::vector<Row> rows = {
        {"JRA 3.1.0", false, "0310", "", false, true, false, true, 30},
        {"JRA 3.0.9", false, "0309", "", false, true, false, false, 0},
        {"JRA maintenance", false, "0310", "", true, true, false, false, 0},
        {"JRA without JV-Link", false, "", "0115", false, true, false, false, 0},
        {"NAR 1.1.5", true, "", "0115", false, true, false, true, 30},
        {"NAR 1.1.4", true, "", "0114", false, true, false, false, 0},
        {"failed request", false, "0490", "", false, false, false, true, 0},
        {"failed request, stored", false, "0490", "", false, false, true, true, 20},
        {"old JV-Link, stored", false, "0300", "", false, false, true, false, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        OpenLinks(r.JvVersion, r.NvVersion);
        Config->JVLinkUnavailable = r.Maintenance;
        if (r.Nar)
            ReadRace("44", EncodeDate(2024, 6, 3), 11);
        else
            ReadRace("05", EncodeDate(2024, 6, 2), 11);
        // Both folders are emptied for each row, because a delivered picture is also stored and
        // would otherwise answer for a later row.
        std::filesystem::remove_all(Replay.Path() / "course");
        ForceDirectories(Replay.Dir() + "course");
        std::filesystem::remove_all(Home.Path() / "CourseImage");
        if (r.Served) ServePicture(30, 24);
        if (r.Stored) StorePicture("20240501", 20, 16);

        TCoursePicture picture(Img, &Window);
        EXPECT_EQ(picture.ShowRace(Course, Kyori, Track, Day), r.ShownWidth > 0);
        // Null when the row opens no link of this kind, which counts as not asked.
        TLinkReplay* asked = r.Nar ? NvLink : JvLink;
        EXPECT_EQ(asked != nullptr && !asked->LastKey().empty(), r.Asks);
        // Window is never shown in this test, so isVisible would be false in every row; isHidden
        // tells the label's own state.
        EXPECT_EQ(!Img->isHidden(), r.ShownWidth > 0);
        if (r.ShownWidth > 0) {
            EXPECT_EQ(Img->pixmap().width(), r.ShownWidth);
        }
        if (r.Asks) {
            // The request key is the race day followed by the course name, so it starts with
            // "20240602" for the JRA rows.
            EXPECT_EQ(asked->LastKey(), FormatDateTime("yyyymmdd", Day) + CourseName());
        }
        if (r.ShownWidth == 30) {  // the delivered picture is kept with the stored ones
            EXPECT_TRUE(FileExists(Config->AppDir + "/CourseImage/" + CourseName() + ".gif"));
        }
        Jv.reset();
        Nv.reset();
        // The controls went with their windows; without this, a row that opens no link would read
        // a dangling pointer.
        JvLink = NvLink = nullptr;
    }
}

TEST_F(CourseTest, StoredPictureNotDatedAfterTheRace) {
    OpenLinks("", "");
    ReadRace("05", EncodeDate(2024, 6, 2), 11);
    // One GIF is dated the day before the race and one the day after. Width 20 shows that the
    // earlier was taken, although the other is newer.
    StorePicture("20240601", 20, 16);
    StorePicture("20240603", 40, 16);
    TCoursePicture picture(Img, &Window);
    ASSERT_TRUE(picture.ShowRace(Course, Kyori, Track, Day));
    EXPECT_EQ(Img->pixmap().width(), 20);
    // A race with nothing stored hides the picture of the one before.
    EXPECT_FALSE(picture.ShowRace(Course, Kyori, Track, EncodeDate(2024, 5, 1)));
    EXPECT_TRUE(Img->isHidden());
}

TEST_F(CourseTest, PopupOnlyWithALinkThatDeliversPictures) {
    OpenLinks("0309", "");
    ReadRace("05", EncodeDate(2024, 6, 2), 11);
    StorePicture("20240601", 20, 16);
    {
        // With 0309 the stored picture still shows, but no pop-up is made. The block ends this
        // picture before another takes over the same label.
        TCoursePicture picture(Img, &Window);
        EXPECT_EQ(picture.Popup(), nullptr);
        EXPECT_EQ(Window.findChild<TfrmCourse*>(), nullptr);
        ASSERT_TRUE(picture.ShowRace(Course, Kyori, Track, Day));
        picture.imgCourseMouseEnter();  // nothing happens
        picture.imgCourseMouseLeave();
    }
    // Released first, so that two JV windows never exist at once.
    Jv.reset();
    OpenLinks("0310", "");
    // The small stored GIF is still there; the pop-up's size below shows that the delivered one is
    // used instead.
    ServePicture(120, 80);
    TCoursePicture picture(Img, &Window);
    TfrmCourse* popup = picture.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), QStringLiteral("frmCourse"));
    EXPECT_EQ(popup->parentWidget(), &Window);  // goes with its window
    ASSERT_TRUE(picture.ShowRace(Course, Kyori, Track, Day));
    Window.show();
    QEvent enter(QEvent::Enter);
    // Sent to the label as Qt would send it, which also tests the way from the label to the
    // pop-up; the block above called the handlers directly.
    QApplication::sendEvent(Img, &enter);
    ASSERT_TRUE(popup->isVisible());
    // One pixel of border on each side: 120 + 2 by 80 + 2, with the picture at (1, 1).
    EXPECT_EQ(popup->size(), QSize(122, 82));
    EXPECT_EQ(popup->imgCourse->pos(), QPoint(1, 1));
    const QPoint at = Img->mapToGlobal(QPoint(0, 0));
    // QRect::right() is the last pixel inside, hence the + 1. The pop-up lies to the left of the
    // label and overlaps it by 6 pixels, so at 122 wide it starts 116 pixels left of the label.
    EXPECT_EQ(popup->geometry().right() + 1, at.x() + 6);
    EXPECT_EQ(popup->y(), at.y());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Img, &leave);
    EXPECT_FALSE(popup->isVisible());
}

}  // namespace
