/*
 * Classifies a picture by its first eight bytes and tells how the OLE bitmap loader treats that
 * class. ReadPictureHeader packs the bytes into two words, GetPictureKind maps these to a kind
 * code, and the remaining functions answer from that code alone. Nothing here keeps state or
 * decodes pixels.
 */
#include "app/UnitOlePictures.h"

namespace {

constexpr uint32_t Le(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

}  // namespace

int GetPictureKind(uint32_t a, uint32_t b) {
    switch (a) {
        case Le(0xff, 0xd8, 0xff, 0xe0): return pkJpegJfif;
        case Le(0xff, 0xd8, 0xff, 0xe1): return pkJpegExif;
        case Le('G', 'I', 'F', '8'): return pkGif;
        case Le(0x01, 0x00, 0x00, 0x00): return pkEnhMetafile;
        case Le(0xd7, 0xcd, 0xc6, 0x9a): return pkPlaceableMetafile;
        case Le(0x00, 0x00, 0x01, 0x00): return pkIcon;
        // This header is a cursor only when the second word says one image of 32 by 32 (bytes 01
        // 00 20 20); otherwise it counts as pkOther, which the loader refuses.
        case Le(0x00, 0x00, 0x02, 0x00): return b == Le(0x01, 0x00, 0x20, 0x20) ? pkCursor : pkOther;
        case Le(0x00, 0x01, 0x01, 0x00):
        case Le(0x00, 0x00, 0x03, 0x00): return pkOther;
        case Le('R', 'I', 'F', 'F'): return pkRiff;
        case Le('<', 's', 'v', 'g'): return pkSvg;
        default: break;
    }
    // Shorter signatures are compared under a mask, so "BM" matches 0x4D42 in the low half
    // whatever bytes follow.
    if ((a & 0x00ffffffu) == Le('F', 'W', 'S', 0)) return pkFlash;
    if ((a & 0x0000ffffu) == Le('B', 'M', 0, 0)) return pkBmp;
    if ((a & 0x0000ffffu) == Le(0x78, 0xda, 0, 0)) return pkCompressed;
    return pkUnknown;
}

bool ReadPictureHeader(std::string_view bytes, uint32_t& a, uint32_t& b) {
    if (bytes.size() < 8) return false;
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    a = Le(at(0), at(1), at(2), at(3));
    b = Le(at(4), at(5), at(6), at(7));
    return true;
}

bool IsOlePictureKind(int kind) { return OlePictureTypeOf(kind) != picTypeNone; }

int OlePictureTypeOf(int kind) {
    switch (kind) {
        case pkJpegJfif:
        case pkJpegExif:
        case pkGif:
        case pkBmp: return picTypeBitmap;
        case pkEnhMetafile: return picTypeEnhMetafile;
        case pkPlaceableMetafile: return picTypeMetafile;
        case pkIcon:
        case pkCursor: return picTypeIcon;
        default: return picTypeNone;
    }
}

// Relies on the enum's order: 34 to 37, without pkBmp (33).
bool IsTransparentPictureKind(int kind) { return kind == pkGif || (kind >= pkEnhMetafile && kind <= pkCursor); }

bool ForcesTrueColour(int kind) { return kind >= pkBmp && kind <= pkCursor; }
