/*
 * Paints the program's picture in code and shows it in a frameless window during start-up. SetInfo
 * starts the timer, whose timeout sets TimerDone; the start-up code sets StartupDone and calls
 * TryClose, and whichever comes second closes the window. Closing enables the main window and
 * schedules the splash's own deletion, so a splash must be created with new. The picture is drawn
 * once and shared by reference.
 */
#include "app/FormSplash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "app/FormModal.h"
#include "platform/TextQt.h"

TfrmSplash* frmSplash = nullptr;

namespace {

constexpr int kPictureWidth = 360;
constexpr int kPictureHeight = 240;
// The strip under the picture's scene where the version text stands.
constexpr int kFooterTop = 204;

// Halves rounding down, also below zero, where plain division rounds towards zero: -5 gives -3,
// not -2. Negative values arise when the splash is larger than the screen.
int FloorHalf(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

QFont PictureFont(int pixelSize, int weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    // Sized in pixels, since the picture's layout is in fixed pixels and must not follow the
    // screen's resolution setting.
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Evening sky over a curved home stretch with rails, a finish post and a
// horseshoe emblem under the program name.
QImage DrawSplashPicture() {
    // A new QImage is uninitialised, so sky, turf and footer together must cover every pixel.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0.0, QColor(12, 28, 66));
    sky.setColorAt(0.65, QColor(44, 72, 128));
    sky.setColorAt(1.0, QColor(236, 150, 84));
    p.fillRect(0, 0, kPictureWidth, 150, sky);

    // Floodlight glow behind the name.
    QRadialGradient glow(180, 78, 150);
    glow.setColorAt(0.0, QColor(255, 236, 180, 110));
    glow.setColorAt(1.0, QColor(255, 236, 180, 0));
    p.fillRect(0, 0, kPictureWidth, 150, glow);

    // Grandstand roofline on the horizon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 26, 44));
    QPainterPath stand;
    stand.moveTo(0, 150);
    stand.lineTo(0, 132);
    stand.lineTo(70, 124);
    stand.lineTo(150, 128);
    stand.lineTo(150, 150);
    stand.closeSubpath();
    p.drawPath(stand);
    // Twelve lit windows, x from 8 to 140, just below the roofline.
    for (int x = 8; x < 146; x += 12) p.fillRect(x, 134, 6, 3, QColor(255, 214, 120));

    // Turf course sweeping towards the viewer, with a dirt course inside.
    QPainterPath turf;
    turf.moveTo(0, 150);
    turf.lineTo(kPictureWidth, 138);
    turf.lineTo(kPictureWidth, kFooterTop);
    turf.lineTo(0, kFooterTop);
    turf.closeSubpath();
    QLinearGradient grass(0, 138, 0, kFooterTop);
    grass.setColorAt(0.0, QColor(38, 120, 62));
    grass.setColorAt(1.0, QColor(18, 84, 40));
    p.fillPath(turf, grass);
    for (int i = 0; i < 7; ++i) {  // mowing stripes
        QPainterPath stripe;
        // Stripes start 64 pixels apart and narrow from 32 pixels at the bottom to 16 at the top
        // for depth. Their top at y 140 can lie above the sloping turf edge (about 148 at x 64),
        // hence the intersection with the turf.
        const double x0 = -40 + i * 64;
        stripe.moveTo(x0, kFooterTop);
        stripe.lineTo(x0 + 32, kFooterTop);
        stripe.lineTo(x0 + 120, 140);
        stripe.lineTo(x0 + 104, 140);
        stripe.closeSubpath();
        p.fillPath(stripe.intersected(turf), QColor(255, 255, 255, 14));
    }
    QPainterPath dirt;
    dirt.moveTo(0, 196);
    dirt.cubicTo(120, 176, 250, 168, kPictureWidth, 170);
    dirt.lineTo(kPictureWidth, 186);
    dirt.cubicTo(250, 186, 130, 196, 0, kFooterTop);
    dirt.closeSubpath();
    p.fillPath(dirt, QColor(176, 122, 72));

    // Rails.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(250, 250, 250), 2.2));
    QPainterPath rail;
    rail.moveTo(0, 166);
    rail.cubicTo(120, 150, 250, 144, kPictureWidth, 146);
    p.drawPath(rail);
    QPainterPath innerRail;
    innerRail.moveTo(0, 193);
    innerRail.cubicTo(120, 173, 250, 166, kPictureWidth, 168);
    p.drawPath(innerRail);
    p.setPen(QPen(QColor(250, 250, 250), 1.4));
    // Thirteen posts 30 pixels apart, shortening from 7 pixels at the left to 5 at the right.
    for (int i = 0; i <= 12; ++i) {
        const double t = i / 12.0;
        const double x = t * kPictureWidth;
        const double y = 166 - 20 * t + 2 * t * t;
        p.drawLine(QPointF(x, y), QPointF(x, y + 7 - 2 * t));
    }

    // Finish post.
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(318, 112, 5, 40), QColor(245, 245, 245));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.fillRect(QRectF(308 + c * 6.5, 100 + r * 4, 6.5, 4), (r + c) % 2 ? Qt::black : Qt::white);

    // Horseshoe emblem, open side up.
    const QPointF shoe(180, 28);
    const double rx = 16, ry = 18;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(222, 178, 72), 7, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 160 and spanning 220 ends at 20, which leaves the gap from 20 to 160 at the top.
    p.drawArc(QRectF(shoe.x() - rx, shoe.y() - ry, 2 * rx, 2 * ry), 160 * 16, 220 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 46, 12));
    // Six nail holes, at 185 to 355 degrees, all on the arc. The sine is subtracted because y
    // grows downwards.
    for (int deg = 185; deg <= 355; deg += 34) {
        const double rad = deg * 3.14159265358979 / 180.0;
        p.drawEllipse(QPointF(shoe.x() + rx * std::cos(rad), shoe.y() - ry * std::sin(rad)), 1.4, 1.4);
    }

    // Speed lines and the name.
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(14 + i * 6, 70 + i * 8), QPointF(60 + i * 4, 70 + i * 8));
    const QString name = Cp932ToQString("QV☆VALMOR!");
    QFont title = PictureFont(46, QFont::Black);
    title.setItalic(true);
    QFontMetrics fm(title);
    // Shrinks the name until it fits 300 pixels, whichever font was found, but not below 20. The
    // metrics belong to the old size and must be rebuilt at each step.
    while (fm.horizontalAdvance(name) > 300 && title.pixelSize() > 20) {
        title.setPixelSize(title.pixelSize() - 2);
        fm = QFontMetrics(title);
    }
    const QRect nameRect(0, 52, kPictureWidth, 60);
    p.setFont(title);
    // The shadow goes first so that the gold text covers it.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(nameRect.translated(2, 3), Qt::AlignCenter, name);
    // Gradient positions are picture coordinates, so 60 to 104 must stay within the name's
    // rectangle, y 52 to 112.
    QLinearGradient gold(0, 60, 0, 104);
    gold.setColorAt(0.0, QColor(255, 246, 200));
    gold.setColorAt(0.5, QColor(255, 210, 90));
    gold.setColorAt(1.0, QColor(214, 150, 40));
    p.setPen(QPen(QBrush(gold), 1));
    p.drawText(nameRect, Qt::AlignCenter, name);

    // Footer for the version text.
    p.fillRect(0, kFooterTop, kPictureWidth, kPictureHeight - kFooterTop, QColor(248, 248, 246));
    p.fillRect(0, kFooterTop, kPictureWidth, 2, QColor(222, 178, 72));
    // The painter is still in scope at the return, so it is ended before the pixels are read.
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

// The drawing uses fonts, so the first call must come after the QGuiApplication exists.
const QImage& SplashBitmap() {
    static const QImage picture = DrawSplashPicture();
    return picture;
}

// Created without a parent, so the main window does not own the splash. The QPointer becomes null
// if that window is destroyed first.
TfrmSplash::TfrmSplash(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(360, 246);

    pnlSplash = new QFrame(this);
    pnlSplash->setObjectName(QStringLiteral("pnlSplash"));
    pnlSplash->setFrameStyle(QFrame::Box | QFrame::Plain);
    pnlSplash->setLineWidth(1);
    pnlSplash->setGeometry(0, 0, 360, 246);
    // Without this the panel would not paint its white background, visible in the 6 pixels below
    // the 240-pixel picture.
    pnlSplash->setAutoFillBackground(true);
    QPalette pal = pnlSplash->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    pnlSplash->setPalette(pal);

    imgSplash = new QLabel(pnlSplash);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, 0, 360, 240);
    imgSplash->setPixmap(QPixmap::fromImage(SplashBitmap()));

    // Created after the picture label, so it is stacked above it. Its right edge is at 352, 8
    // pixels from the border, and y 225 lies in the picture's footer.
    lblVersion = new QLabel(pnlSplash);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblVersion->setGeometry(352 - 200, 225, 200, 15);

    timSplash = new QTimer(this);
    timSplash->setObjectName(QStringLiteral("timSplash"));
    timSplash->setInterval(2000);
    connect(timSplash, &QTimer::timeout, this, &TfrmSplash::timSplashTimer);

    // Needs the fixed size set above, since centring uses width and height.
    FormCreate();
}

TfrmSplash::~TfrmSplash() {
    if (frmSplash == this) frmSplash = nullptr;
}

// Centres on the primary screen, whose origin need not be 0,0. On 1920 x 1080 at the origin this
// gives 780, 417. Without a screen the position is left alone.
void TfrmSplash::FormCreate() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(area.left() + FloorHalf(area.width() - width()), area.top() + FloorHalf(area.height() - height()));
}

void TfrmSplash::SetInfo(const std::string& versionText) {
    lblVersion->setText(Cp932ToQString(versionText));
    // Calling SetInfo again while the timer runs starts the 2 seconds afresh.
    timSplash->start();
}

void TfrmSplash::timSplashTimer() {
    // The timer repeats by default; one timeout is enough.
    timSplash->stop();
    TimerDone = true;
    TryClose();
}

void TfrmSplash::TryClose() {
    // Setting StartupDone alone closes nothing if the timer has already fired; TryClose must be
    // called after it.
    if (StartupDone && TimerDone) CloseSplash();
}

void TfrmSplash::CloseSplash() {
    // The object lives on until the event loop deletes it, so a second call can arrive and must
    // not enable the main window again.
    if (closing_) return;
    closing_ = true;
    // CloseSplash can also be called directly, before the timeout.
    timSplash->stop();
    close();
    if (QWidget* main = mainWindow_ ? mainWindow_.data() : FindMainForm()) main->setEnabled(true);
    // Deferred because this can run inside the timeout signal of timSplash, a child that an
    // immediate delete would destroy while it is still emitting.
    deleteLater();
}
