// Picture kinds from the first bytes, and the OLE-style loader fed with
// pictures that Qt writes in the test (GIF, which Qt cannot write, is built
// byte by byte).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <sstream>

#include "TestSupport.h"
#include "app/UnitOlePictures.h"
#include "app/UnitOlePicturesQt.h"
#include "platform/Files.h"

namespace {

// Writes into memory through a buffer. A failed save is reported with EXPECT because ASSERT cannot
// be used in a function that returns a value, so the caller still runs on with whatever bytes were
// written.
std::string Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// 3 x 2: red over blue, so that an upside-down picture shows.
QImage TwoRows() {
    QImage image(3, 2, QImage::Format_RGB32);
    for (int x = 0; x < 3; ++x) {
        image.setPixelColor(x, 0, QColor(255, 0, 0));
        image.setPixelColor(x, 1, QColor(0, 0, 255));
    }
    return image;
}

// 2 x 1: pixel 0 red, pixel 1 the GIF's transparent index.
std::string TransparentGif() {
    return Bytes(
        "474946383961 0200 0100 80 00 00"  // header, 2 x 1, two-colour table
        "ff0000 00ff00"                    // red, green
        "21f9 04 01 0000 01 00"            // transparency: index 1
        "2c 0000 0000 0200 0100 00"        // image 2 x 1
        "02 02 440a 00"                    // LZW: clear, 0, 1, end
        "3b");
}

// Hands back the loader's own result, the type of the picture it took or picTypeNone, so that
// tests can check the answer and the bitmap separately.
int Load(TBitmap& bitmap, const std::string& bytes) {
    std::istringstream stream(bytes);
    return LoadOlePicture(bitmap, stream);
}

// JPEG is lossy, so colours that have been through it are compared channel by channel. With a
// tolerance of 6 a red of 40 may come back as 34 to 46. Alpha is left out.
bool SameColour(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Expected wherever a picture is transparent and the bitmap brings no colour of its own. It is the
// same value as kOleTransparentColour with red in the low byte: 127 + 1 * 256 + 253 * 65536 =
// 16580991.
const QColor kFill(127, 1, 253);

}  // namespace

// Near misses sit beside the matches to show how much of the header counts. For a Windows bitmap
// the first two bytes are enough, whatever follows, while a cursor also depends on its image count
// and size bytes.
TEST(PictureKind, MagicNumbers) {
    struct Case {
        const char* Head;
        int Kind;
    } cases[] = {
        {"ffd8ffe0 00104a46", pkJpegJfif},
        {"ffd8ffe1 1c224578", pkJpegExif},
        {"47494638 39610100", pkGif},
        {"47494638 37610100", pkGif},
        {"01000000 6c000000", pkEnhMetafile},
        {"d7cdc69a 00000000", pkPlaceableMetafile},
        {"00000100 01002020", pkIcon},
        {"00000200 01002020", pkCursor},
        {"00000200 01001010", pkOther},  // a cursor of another size
        {"00000200 02002020", pkOther},  // more than one image
        {"00010100 00000000", pkOther},
        {"00000300 01000000", pkOther},
        {"52494646 24080000", pkRiff},
        {"3c737667 20786d6c", pkSvg},
        {"46575309 10000000", pkFlash},
        {"424d3600 00000000", pkBmp},
        {"424dffff ffffffff", pkBmp},
        {"78da0000 00000000", pkCompressed},
        {"89504e47 0d0a1a0a", pkUnknown},  // PNG
        {"ffd8ffdb 00430000", pkUnknown},  // JPEG without an APP0/APP1 header
        {"3c535647 00000000", pkUnknown},  // "<SVG": case counts
        {"00000000 00000000", pkUnknown},
    };
    for (const Case& c : cases) {
        uint32_t a = 0, b = 0;
        ASSERT_TRUE(ReadPictureHeader(Bytes(c.Head), a, b));
        EXPECT_EQ(GetPictureKind(a, b), c.Kind) << c.Head;
    }
    uint32_t a = 0, b = 0;
    // The first two bytes already say bitmap here, but a header shorter than eight bytes is
    // refused before any kind is looked for.
    EXPECT_FALSE(ReadPictureHeader(Bytes("424d3600 000000"), a, b));  // seven bytes
}

// The mapping names the type a kind belongs to and does not promise that it can be decoded: an
// enhanced metafile maps to picTypeEnhMetafile here, yet loading one in
// RefusedStreamsLeaveTheBitmapAlone ends in picTypeNone.
TEST(PictureKind, WhatTheLoaderMakesOfEachKind) {
    struct Case {
        int Kind, Type;
    } cases[] = {{pkJpegJfif, picTypeBitmap},         {pkJpegExif, picTypeBitmap}, {pkGif, picTypeBitmap},
                 {pkBmp, picTypeBitmap},              {pkEnhMetafile, picTypeEnhMetafile},
                 {pkPlaceableMetafile, picTypeMetafile}, {pkIcon, picTypeIcon},     {pkCursor, picTypeIcon},
                 {pkRiff, picTypeNone},               {pkOther, picTypeNone},      {pkSvg, picTypeNone},
                 {pkFlash, picTypeNone},              {pkCompressed, picTypeNone}, {pkUnknown, picTypeNone}};
    for (const Case& c : cases) EXPECT_EQ(OlePictureTypeOf(c.Kind), c.Type) << c.Kind;
    EXPECT_EQ(kOleTransparentColour, 16580991u);
}

TEST(OlePicture, BitmapLoadsUprightInTwentyFourBits) {
    // The format the bitmap had before must make no difference for this kind, unlike for JPEG,
    // where the next test expects some formats to be kept.
    for (QImage::Format before : {QImage::Format_Invalid, QImage::Format_RGB32, QImage::Format_Mono}) {
        TOleBITMAP bitmap;
        bitmap.PixelFormat = before;
        EXPECT_EQ(Load(bitmap, Encode(TwoRows(), "BMP")), picTypeBitmap);
        EXPECT_EQ(bitmap.PixelFormat, QImage::Format_RGB888);
        EXPECT_EQ(bitmap.Image.format(), QImage::Format_RGB888);
        ASSERT_EQ(bitmap.Image.size(), QSize(3, 2));
        // Windows bitmaps usually store the bottom row first, so red at the top and blue at the
        // bottom prove that the rows were put in the right order.
        EXPECT_EQ(bitmap.Image.pixelColor(0, 0), QColor(255, 0, 0));
        EXPECT_EQ(bitmap.Image.pixelColor(2, 1), QColor(0, 0, 255));
        EXPECT_FALSE(bitmap.Transparent);
    }
}

TEST(OlePicture, JpegKeepsOneTwentyFourOrThirtyTwoBitsAndWidensTheRest) {
    QImage source(16, 8, QImage::Format_RGB32);
    source.fill(QColor(40, 160, 90));
    const std::string jpeg = Encode(source, "JPG");
    struct Case {
        QImage::Format Before, After;
    } cases[] = {
        {QImage::Format_RGB32, QImage::Format_RGB32},     {QImage::Format_RGB888, QImage::Format_RGB888},
        {QImage::Format_Mono, QImage::Format_Mono},       {QImage::Format_Indexed8, QImage::Format_RGB888},
        {QImage::Format_RGB16, QImage::Format_RGB888},    {QImage::Format_Invalid, QImage::Format_RGB888},
    };
    for (const Case& c : cases) {
        TOleBITMAP bitmap;
        bitmap.PixelFormat = c.Before;
        TBitmap& asBase = bitmap;  // loading goes through the override
        std::istringstream stream(jpeg);
        asBase.LoadFromStream(stream);
        EXPECT_EQ(bitmap.Image.size(), QSize(16, 8)) << c.Before;
        EXPECT_EQ(bitmap.Image.format(), c.After) << c.Before;
        EXPECT_EQ(bitmap.PixelFormat, c.After) << c.Before;
        // One bit per pixel cannot hold this green, so for the mono case size and format are all
        // that is compared.
        if (c.After != QImage::Format_Mono) {
            EXPECT_TRUE(SameColour(bitmap.Image.pixelColor(8, 4), QColor(40, 160, 90), 6));
        }
    }
}

TEST(OlePicture, GifIsDrawnOnTheTransparentColour) {
    // Preset is the bitmap's TransparentColor before loading. Fill is what the transparent pixel
    // must show, and also what TransparentColor must hold afterwards.
    struct Case {
        QColor Preset, Fill;
    } cases[] = {
        {QColor(), kFill},                      // none
        {QColor(255, 255, 255), kFill},         // white counts as none
        {QColor(0, 0, 0), QColor(0, 0, 0)},     // the bitmap's own colour is kept
        {QColor(10, 20, 30), QColor(10, 20, 30)},
    };
    for (const Case& c : cases) {
        TOleBITMAP bitmap;
        bitmap.TransparentColor = c.Preset;
        ASSERT_EQ(Load(bitmap, TransparentGif()), picTypeBitmap);
        ASSERT_EQ(bitmap.Image.size(), QSize(2, 1));
        EXPECT_EQ(bitmap.Image.pixelColor(0, 0), QColor(255, 0, 0));
        EXPECT_EQ(bitmap.Image.pixelColor(1, 0), c.Fill);
        EXPECT_TRUE(bitmap.Transparent);
        // Comparing rgb() looks at the colour values alone and leaves out alpha and the way QColor
        // stores the colour internally.
        EXPECT_EQ(bitmap.TransparentColor.rgb(), c.Fill.rgb());
    }
    TOleBITMAP bitmap;
    Load(bitmap, TransparentGif());
    // The image itself holds the opaque fill colour at pixel 1. ToPixmap has to turn that colour
    // back into real transparency, so the alpha there must be 0 while the red pixel stays solid.
    const QImage painted = bitmap.ToPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(painted.pixelColor(0, 0).alpha(), 255);
    EXPECT_EQ(painted.pixelColor(1, 0).alpha(), 0);
}

TEST(OlePicture, IconAndCursorLoadAsIcons) {
    // The size matters: MagicNumbers shows that a cursor header with other size bytes is pkOther,
    // so a smaller source would be refused in the cursor round. The clear border around the green
    // square gives the fill colour a place to show.
    QImage source(32, 32, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) source.setPixelColor(x, y, QColor(0, 128, 0));
    std::string icon = Encode(source, "ICO");
    std::string cursor = icon;
    // The resource type is a 16-bit number with its low byte first, so changing this one byte from
    // 1 to 2 is enough to turn the icon into a cursor.
    cursor[2] = 2;  // same layout, resource type cursor
    for (const std::string& bytes : {icon, cursor}) {
        TOleBITMAP bitmap;
        bitmap.PixelFormat = QImage::Format_RGB32;
        ASSERT_EQ(Load(bitmap, bytes), picTypeIcon);
        // The bitmap asked for 32 bits, which a JPEG would have kept. Icons come out in 24 bits
        // all the same.
        EXPECT_EQ(bitmap.Image.format(), QImage::Format_RGB888);
        EXPECT_EQ(bitmap.Image.size(), QSize(32, 32));
        EXPECT_EQ(bitmap.Image.pixelColor(16, 16), QColor(0, 128, 0));
        EXPECT_EQ(bitmap.Image.pixelColor(0, 0), kFill);
        EXPECT_TRUE(bitmap.Transparent);
    }
}

// Whatever the loader does not take leaves the bitmap exactly as it was.
TEST(OlePicture, RefusedStreamsLeaveTheBitmapAlone) {
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::yellow);
    const std::string jpeg = Encode(png, "JPG");
    // The PNG is a sound picture that Qt itself can read. It is refused because its header is not
    // one of the kinds this loader takes.
    const std::string refused[] = {
        Encode(png, "PNG"),
        Bytes("424d3600 000000"),                   // shorter than eight bytes
        "",                                         // empty
        Bytes("01000000 6c000000 00000000"),        // enhanced metafile: no decoder here
        jpeg.substr(0, 4) + std::string(60, 'x'),   // JPEG header, broken body
        Bytes("52494646 24080000 41434f4e"),        // animated cursor
    };
    for (const std::string& bytes : refused) {
        TOleBITMAP bitmap;
        // An indexed bitmap with an odd size and its own colour table makes a half-finished load
        // visible, since size, format or pixels would then differ from the copy taken below.
        bitmap.PixelFormat = QImage::Format_Indexed8;
        bitmap.Image = QImage(5, 5, QImage::Format_Indexed8);
        bitmap.Image.setColorCount(1);
        bitmap.Image.setColor(0, qRgb(1, 2, 3));
        bitmap.Image.fill(0);
        // QImage shares its data until one side is written to, so this copy costs little and still
        // keeps the old pixels if the loader changes bitmap.Image.
        const QImage before = bitmap.Image;
        EXPECT_EQ(Load(bitmap, bytes), picTypeNone);
        EXPECT_EQ(bitmap.Image, before);
        EXPECT_EQ(bitmap.PixelFormat, QImage::Format_Indexed8);
        EXPECT_FALSE(bitmap.Transparent);
    }
}

// Files named ".jpg" go through the OLE loader whatever they hold; other
// names through the decoder of their content.
TEST(OlePicture, PictureFilesByName) {
    TTempDir dir;
    QImage image = TwoRows();
    WriteFileBytes(dir.Path() / "a.JPG", Encode(image, "JPG"));
    // The same PNG bytes go into b.jpg and c.png. The first must fail and the second load, so the
    // name alone decides which loader gets them.
    WriteFileBytes(dir.Path() / "b.jpg", Encode(image, "PNG"));
    WriteFileBytes(dir.Path() / "c.png", Encode(image, "PNG"));
    TBitmap bitmap;
    EXPECT_TRUE(LoadPictureFile(bitmap, dir.Dir() + "a.JPG"));
    EXPECT_EQ(bitmap.Image.size(), QSize(3, 2));
    TBitmap refused;
    EXPECT_FALSE(LoadPictureFile(refused, dir.Dir() + "b.jpg"));
    EXPECT_TRUE(refused.Empty());
    TBitmap png;
    EXPECT_TRUE(LoadPictureFile(png, dir.Dir() + "c.png"));
    EXPECT_EQ(png.Image.pixelColor(0, 1), QColor(0, 0, 255));
    EXPECT_FALSE(LoadPictureFile(png, dir.Dir() + "missing.png"));
}

// The plain bitmap reads Windows bitmaps only.
TEST(OlePicture, PlainBitmapStream) {
    TBitmap bitmap;
    std::istringstream jpeg(Encode(TwoRows(), "JPG"));
    bitmap.LoadFromStream(jpeg);
    EXPECT_TRUE(bitmap.Empty());
    std::istringstream bmp(Encode(TwoRows(), "BMP"));
    // The same object is used again after the JPEG was turned away, so a refused stream must not
    // keep it from loading a good one.
    bitmap.LoadFromStream(bmp);
    EXPECT_EQ(bitmap.Image.pixelColor(1, 0), QColor(255, 0, 0));
}

// Corrupted copies of every fixture: the loader either takes a picture or
// leaves the bitmap alone, and never reads outside the stream.
TEST(OlePicture, CorruptedStreams) {
    // Damaged pictures make Qt's decoders log warnings. Filter rules hold for the whole process,
    // so they are reset after the loop.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0, 0, 200, 180));
    const std::string fixtures[] = {Encode(TwoRows(), "BMP"), Encode(TwoRows(), "JPG"), TransparentGif(),
                                    Encode(icon, "ICO")};
    // A fixed seed makes a failing round come back on the next run of the same build. The
    // multiplication wraps around, which is well defined for unsigned numbers.
    uint32_t seed = 20240601;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, the lowest one after two, so
        // they are dropped before the callers take small remainders.
        return seed >> 8;
    };
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = fixtures[round % 4];
        const int edits = 1 + next() % 6;
        for (int e = 0; e < edits; ++e) {
            // Gives a position from 8 to the last byte. The size must be above 8 or the remainder
            // would divide by zero. Cutting at position 8 leaves just eight bytes, which is why
            // the loop stops after such an edit.
            const size_t at = 8 + next() % (bytes.size() - 8);  // keep the kind, spoil the body
            switch (next() % 3) {
                case 0: bytes[at] = static_cast<char>(next()); break;
                case 1: bytes.resize(at); break;
                default: bytes.insert(at, 1 + next() % 16, static_cast<char>(next())); break;
            }
            if (bytes.size() <= 8) break;
        }
        TOleBITMAP bitmap;
        const int type = Load(bitmap, bytes);
        // The return value and the bitmap must agree in both directions: no type means nothing was
        // stored, and a type means there is a picture.
        if (type == picTypeNone) {
            EXPECT_TRUE(bitmap.Empty());
        } else {
            EXPECT_FALSE(bitmap.Empty());
            ++loaded;
        }
    }
    QLoggingCategory::setFilterRules(QString());
    // If each round ended in a refusal, the branch for accepted pictures would go untested, so at
    // least one load has to succeed.
    EXPECT_GT(loaded, 0);
}
