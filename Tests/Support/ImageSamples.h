#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <array>
#include <cstdint>

// Small generated images. Big ones are only headers: they describe an image without carrying its
// pixels, which is all the layout checks read.
namespace zavo::test {

inline std::uint32_t crc32(const QByteArray& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char byte : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void appendBigEndian(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

inline void appendPngChunk(QByteArray& out, const char* type, const QByteArray& body) {
    appendBigEndian(out, static_cast<std::uint32_t>(body.size()));
    const QByteArray typed = QByteArray(type) + body;
    out.append(typed);
    appendBigEndian(out, crc32(typed));
}

// A PNG that declares `width` x `height` at `bitDepth` bits per component (colour type 6: RGBA) and
// carries no usable pixel data: its header reads, its decoding fails.
inline QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth = 8) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(static_cast<char>(bitDepth));
    header.append(QByteArray("\x06\x00\x00\x00", 4));
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", QByteArray("not zlib"));
    appendPngChunk(png, "IEND", {});
    return png;
}

// A GIF of `frames` frames of one pixel each.
inline QByteArray gifWithFrames(int frames) {
    QByteArray gif("GIF89a", 6);
    gif.append(QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7)); // 1x1, global table of 2 colours
    gif.append(QByteArray("\xff\x00\x00\x00\x00\xff", 6));
    for (int i = 0; i < frames; ++i) {
        gif.append(QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10));
        gif.append(QByteArray("\x02\x02\x44\x01\x00", 5)); // LZW: clear, index 0, end
    }
    gif.append('\x3b');
    return gif;
}

inline QByteArray
encoded(const QImage& image, const char* format = "png",
        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return data;
}

// Each pixel a different opaque colour, so that moved pixels can be traced.
inline QImage tracedImage(int width, int height, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 20 % 256, y * 20 % 256, (x + y) * 7 % 256, 255));
    return image;
}

} // namespace zavo::test
