#pragma once
// Picture kinds told apart by the first bytes of a stream, and what the OLE
// bitmap loader makes of each. The decoding itself lives in
// UnitOlePicturesQt.h.
#include <cstdint>
#include <string_view>

// Kind codes as the loader numbers them.
enum : int {
    pkUnknown = 0,
    pkJpegJfif = 17,
    pkJpegExif = 18,
    pkGif = 19,
    pkBmp = 33,
    pkEnhMetafile = 34,
    pkPlaceableMetafile = 35,
    pkIcon = 36,
    pkCursor = 37,
    pkRiff = 38,
    pkOther = 49,
    pkSvg = 50,
    pkFlash = 51,
    pkCompressed = 81,
};

// OLE picture types.
enum : int { picTypeNone = 0, picTypeBitmap = 1, picTypeMetafile = 2, picTypeIcon = 3, picTypeEnhMetafile = 4 };

// a and b: the first and the next four bytes of the stream, little-endian.
int GetPictureKind(uint32_t a, uint32_t b);

// The two header words of a picture; false when fewer than eight bytes.
bool ReadPictureHeader(std::string_view bytes, uint32_t& a, uint32_t& b);

// True for the kinds the bitmap loader takes.
bool IsOlePictureKind(int kind);
// The OLE picture type a kind loads as; picTypeNone for kinds it refuses.
int OlePictureTypeOf(int kind);
// Kinds that are drawn on a filled, transparent background.
bool IsTransparentPictureKind(int kind);
// Kinds after which the bitmap is always 24 bits per pixel.
bool ForcesTrueColour(int kind);

// The fill colour of transparent pictures when the bitmap has none of its
// own: red 127, green 1, blue 253 (as a 0x00BBGGRR colour value, 16580991).
constexpr uint32_t kOleTransparentColour = 0x00FD017F;
