#pragma once
// The bitmap of the windows and its OLE-style loader: a picture stream of a
// kind UnitOlePictures.h accepts becomes an ordinary bitmap; transparent
// kinds are drawn on a fill colour that then marks the see-through pixels.
#include <QColor>
#include <QImage>
#include <istream>
#include <string>

class QPixmap;

class TBitmap {
public:
    virtual ~TBitmap() = default;

    QImage Image;  // null while the bitmap is empty
    // The pixel format the bitmap keeps; Format_Invalid is the device's own.
    QImage::Format PixelFormat = QImage::Format_Invalid;
    bool Transparent = false;
    QColor TransparentColor;  // invalid: none

    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    bool Empty() const { return Image.isNull(); }
    // Converts the pixels, if any, to the new format.
    void SetPixelFormat(QImage::Format format);
    // The picture for painting, with TransparentColor see-through when
    // Transparent.
    QPixmap ToPixmap() const;

    // A Windows bitmap stream; anything else leaves the bitmap unchanged.
    virtual void LoadFromStream(std::istream& stream);
};

class TOleBITMAP : public TBitmap {
public:
    // The picture when its kind is one the loader takes, otherwise the
    // bitmap stays as it was.
    void LoadFromStream(std::istream& stream) override;
};

// Reads the picture from the start of the stream into the bitmap. Result:
// the OLE picture type (picTypeBitmap, picTypeMetafile, picTypeIcon,
// picTypeEnhMetafile) when loaded, 0 when not (the bitmap is then unchanged).
int LoadOlePicture(TBitmap& bitmap, std::istream& stream);

// Loads a picture file by name: ".jpg" files go through the OLE loader, other
// files through the decoder of their kind. False when nothing was loaded.
bool LoadPictureFile(TBitmap& bitmap, const std::string& fileName);
