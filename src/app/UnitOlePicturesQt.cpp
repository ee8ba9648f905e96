/*
 * Turns picture streams and files into a TBitmap. LoadPictureFile sends .jpg names to
 * LoadOlePicture and leaves the rest to Qt's own format detection; LoadOlePicture picks a decoder
 * from the header bytes, paints the picture on an RGB32 canvas and converts that once to the final
 * format. TBitmap carries the pixel format and the transparent colour between these steps, and
 * ToPixmap later turns that colour into a mask.
 */
#include "app/UnitOlePicturesQt.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>
#include <iterator>
#include <sstream>

#include "app/UnitOlePictures.h"
#include "platform/Files.h"

namespace {

bool IsOneBit(QImage::Format f) { return f == QImage::Format_Mono || f == QImage::Format_MonoLSB; }
bool IsTrueColour(QImage::Format f) { return f == QImage::Format_RGB888 || f == QImage::Format_BGR888; }
bool IsFourBytes(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

const char* DecoderOf(int kind) {
    switch (kind) {
        case pkJpegJfif:
        case pkJpegExif: return "JPG";
        case pkGif: return "GIF";
        case pkBmp: return "BMP";
        case pkIcon:
        case pkCursor: return "ICO";
        default: return nullptr;  // metafiles: no decoder on this platform
    }
}

QColor FromColourValue(uint32_t bgr) { return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); }

bool IsJpgName(const std::string& fileName) {
    std::string ext = ExtractFileExt(fileName);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == ".JPG";
}

// Rewinds first, since the header has already been read; clear() comes before seekg because a
// stream in a failed state refuses to seek. A stream that cannot seek gives an empty string, which
// then fails to decode.
std::string ReadAll(std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (!stream) return {};
    std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return data;
}

}  // namespace

void TBitmap::SetPixelFormat(QImage::Format format) {
    PixelFormat = format;
    if (!Image.isNull() && format != QImage::Format_Invalid && Image.format() != format)
        Image = Image.convertToFormat(format);
}

QPixmap TBitmap::ToPixmap() const {
    QPixmap pixmap = QPixmap::fromImage(Image);
    // RGB32 pixels are opaque, as is rgb(), so alpha does not upset the comparison. A picture
    // pixel that happens to have the fill colour becomes see-through as well.
    if (Transparent && TransparentColor.isValid() && !Image.isNull())
        pixmap.setMask(QBitmap::fromImage(
            Image.convertToFormat(QImage::Format_RGB32).createMaskFromColor(TransparentColor.rgb(), Qt::MaskInColor)));
    return pixmap;
}

void TBitmap::LoadFromStream(std::istream& stream) {
    std::string data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "BMP"))
        return;
    Image = PixelFormat == QImage::Format_Invalid ? picture : picture.convertToFormat(PixelFormat);
}

void TOleBITMAP::LoadFromStream(std::istream& stream) { LoadOlePicture(*this, stream); }

int LoadOlePicture(TBitmap& bitmap, std::istream& stream) {
    char head[8];
    if (!stream.read(head, 4) || !stream.read(head + 4, 4)) return picTypeNone;
    uint32_t a = 0, b = 0;
    ReadPictureHeader(std::string_view(head, 8), a, b);
    const int kind = GetPictureKind(a, b);
    if (!IsOlePictureKind(kind)) return picTypeNone;
    const char* decoder = DecoderOf(kind);
    if (!decoder) return picTypeNone;

    const std::string data = ReadAll(stream);
    if (data.size() > static_cast<size_t>(INT32_MAX)) return picTypeNone;
    // The bitmap is written only after decoding has succeeded, so a failed return leaves it as it
    // was.
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), decoder))
        return picTypeNone;

    QImage::Format format = ForcesTrueColour(kind) ? QImage::Format_RGB888 : bitmap.PixelFormat;
    // A bitmap still on Format_Invalid, or on a format outside the three groups, falls back to
    // RGB888; otherwise a GIF or JPEG keeps the bitmap's own format.
    if (!IsOneBit(format) && !IsTrueColour(format) && !IsFourBytes(format)) format = QImage::Format_RGB888;

    // Decoders give pixels, so the size needs no conversion from picture
    // units. Painting needs a format the raster engine draws on; the
    // bitmap's own format is reached by one conversion at the end.
    QImage canvas(picture.size(), QImage::Format_RGB32);
    if (IsTransparentPictureKind(kind)) {
        QColor colour = bitmap.TransparentColor;
        // Plain white is replaced like a missing colour; masking off alpha makes 0xffffffff
        // compare as 0xffffff.
        if (!colour.isValid() || (colour.rgb() & 0xffffffu) == 0xffffffu) colour = FromColourValue(kOleTransparentColour);
        bitmap.TransparentColor = colour;
        bitmap.Transparent = true;
        canvas.fill(colour);
    } else {
        canvas.fill(Qt::white);
    }
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, picture);
    }
    bitmap.PixelFormat = format;
    bitmap.Image = canvas.convertToFormat(format);
    return OlePictureTypeOf(kind);
}

bool LoadPictureFile(TBitmap& bitmap, const std::string& fileName) {
    std::string data;
    if (!ReadFileBytes(fileName, data)) return false;
    // The name only chooses the route: past this test the header bytes decide, so a GIF named
    // x.jpg loads as a GIF, while ".jpeg" goes to the branch below.
    if (IsJpgName(fileName)) {
        std::istringstream stream(data);
        return LoadOlePicture(bitmap, stream) != picTypeNone;
    }
    QImage picture;
    if (data.size() > static_cast<size_t>(INT32_MAX) ||
        !picture.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size())))
        return false;
    bitmap.Image = bitmap.PixelFormat == QImage::Format_Invalid ? picture : picture.convertToFormat(bitmap.PixelFormat);
    return true;
}
