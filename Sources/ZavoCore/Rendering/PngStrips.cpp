/*
 * Splits the image into row ranges, filters and deflates each range by itself, then glues the
 * results under one zlib header and checksum and wraps them in PNG chunks. encodePngInStrips
 * drives it: compressStrip reads rows through RowSource, picks a filter for each with filterRow
 * and feeds them to its own Deflater. The strips share the read-only image and a mutex-guarded map
 * that restores their order. Joining works because a strip holds raw deflate data ending on a byte
 * boundary, starts with the preceding rows as its dictionary, and carries a checksum that can be
 * combined with its neighbours'.
 */
#include "Rendering/PngStrips.h"

#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace zavo {

namespace {

// 32768 bytes, the furthest back a deflate match can reach, so priming a strip with more would
// gain nothing.
constexpr qsizetype deflateWindow = qsizetype(1) << MAX_WBITS;
constexpr qsizetype largestDataChunk = qsizetype(1) << 20;

// The pixels of one row in the file's byte order: RGB, or RGBA with straight alpha.
class RowSource {
public:
    // Keeps a reference, so the image must outlive this object. read() takes pixels as 32-bit
    // words, which holds for the three formats encodePngInStrips lets through.
    explicit RowSource(const QImage& image)
        : image_(image), alpha_(image.hasAlphaChannel()),
          premultiplied_(image.format() == QImage::Format_ARGB32_Premultiplied) {}

    int bytesPerPixel() const { return alpha_ ? 4 : 3; }
    int rowBytes() const { return image_.width() * bytesPerPixel(); }

    // `straight` has room for one row of 32-bit pixels.
    void read(int y, unsigned char* out, std::vector<QRgb>& straight) const {
        const int width = image_.width();
        const auto* from = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        if (!alpha_) {
            for (int x = 0; x < width; ++x, out += 3) {
                out[0] = static_cast<unsigned char>(qRed(from[x]));
                out[1] = static_cast<unsigned char>(qGreen(from[x]));
                out[2] = static_cast<unsigned char>(qBlue(from[x]));
            }
            return;
        }
        // Declared outside the branch because `from` may point into its pixels until the loop
        // below ends. It wraps the caller's scratch row instead of the image, so the conversion
        // cannot alter pixels that other strips read.
        QImage row;
        if (premultiplied_) {
            // Qt's own conversion, whose rounding differs from qUnpremultiply's: the file holds what
            // Qt's writer would write.
            std::copy(from, from + width, straight.begin());
            row = QImage(reinterpret_cast<uchar*>(straight.data()), width, 1, width * 4,
                         QImage::Format_ARGB32_Premultiplied);
            row.convertTo(QImage::Format_ARGB32);
            from = reinterpret_cast<const QRgb*>(row.constScanLine(0));
        }
        // Rotating ARGB left by one byte gives RGBA, and storing it big-endian fixes the byte
        // order on any machine: 0x80FF2010 becomes 0xFF201080, written as FF 20 10 80.
        for (int x = 0; x < width; ++x, out += 4)
            qToBigEndian<quint32>((from[x] << 8) | (from[x] >> 24), out);
    }

private:
    const QImage& image_;
    bool alpha_;
    bool premultiplied_;
};

// Magnitude of a filtered byte read as signed: 5 counts 5, and 251, which stands for -5, also
// counts 5. Small differences in either direction thus look equally cheap.
unsigned weight(unsigned char byte) {
    return byte < 128 ? byte : 256u - byte;
}

// Returns the neighbour closest to left + above - aboveLeft. The distances are taken without
// forming that sum: its distance from left is |above - aboveLeft|, and so on. With left 10, above
// 20 and aboveLeft 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20. Ties
// must go to left, then above, since a decoder repeats the same choice to undo the filter.
int paethPredictor(int left, int above, int aboveLeft) {
    const int towardsAbove = above - aboveLeft;
    const int towardsLeft = left - aboveLeft;
    const int fromLeft = std::abs(towardsAbove);
    const int fromAbove = std::abs(towardsLeft);
    const int fromAboveLeft = std::abs(towardsAbove + towardsLeft);
    if (fromLeft <= fromAbove && fromLeft <= fromAboveLeft)
        return left;
    return fromAbove <= fromAboveLeft ? above : aboveLeft;
}

// Chooses the row's filter as the reference PNG library does: the least sum of the filtered bytes taken
// as signed, the earlier filter on a tie. `candidates` has room for four rows; `out` gets the filter's
// type byte and the filtered row.
void filterRow(const unsigned char* row, const unsigned char* above, int bytes, int bpp,
               unsigned char* candidates, unsigned char* out) {
    unsigned char* const sub = candidates;
    unsigned char* const up = candidates + bytes;
    unsigned char* const average = candidates + 2 * bytes;
    unsigned char* const paeth = candidates + 3 * bytes;
    // The first pixel has no left neighbour and PNG counts the missing bytes as 0. Sub then leaves
    // the byte alone, Average halves only the byte above, and Paeth always predicts the byte
    // above.
    for (int i = 0; i < bpp; ++i) {
        sub[i] = row[i];
        up[i] = static_cast<unsigned char>(row[i] - above[i]);
        average[i] = static_cast<unsigned char>(row[i] - (above[i] >> 1));
        paeth[i] = static_cast<unsigned char>(row[i] - above[i]);
    }
    for (int i = bpp; i < bytes; ++i) {
        sub[i] = static_cast<unsigned char>(row[i] - row[i - bpp]);
        up[i] = static_cast<unsigned char>(row[i] - above[i]);
        // The sum is formed as int, so 200 + 100 halves to 150; PNG requires that the ninth bit is
        // not lost before halving.
        average[i] = static_cast<unsigned char>(row[i] - ((row[i - bpp] + above[i]) >> 1));
        paeth[i] =
            static_cast<unsigned char>(row[i] - paethPredictor(row[i - bpp], above[i], above[i - bpp]));
    }
    // A byte adds at most 128, so a sum cannot wrap for rows shorter than 32 MiB.
    unsigned sums[5] = {};
    for (int i = 0; i < bytes; ++i) {
        sums[0] += weight(row[i]);
        sums[1] += weight(sub[i]);
        sums[2] += weight(up[i]);
        sums[3] += weight(average[i]);
        sums[4] += weight(paeth[i]);
    }
    // Indices are PNG's filter types: 0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth. Type 0 has no
    // candidate row, hence the copy from `row` itself and the offset of one for the others.
    int chosen = 0;
    for (int type = 1; type < 5; ++type)
        if (sums[type] < sums[chosen])
            chosen = type;
    out[0] = static_cast<unsigned char>(chosen);
    std::memcpy(out + 1, chosen == 0 ? row : candidates + (chosen - 1) * bytes, static_cast<size_t>(bytes));
}

// One raw deflate stream with a growing output buffer. Negative window bits leave out zlib's
// header and trailer, which may appear only once in the joined stream. Call prime() at most once
// before the first push(), and take() once after the last. Copying is barred because zlib's
// internal state is tied to this stream_ object.
class Deflater {
public:
    explicit Deflater(int level) {
        // The reference library's settings for filtered rows.
        if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_FILTERED) != Z_OK)
            throw CoreError::encoding();
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Makes earlier bytes available for matches without writing them to the output. The decoder
    // will already have them from the strips before. A count of 0, as for the top strip, does
    // nothing.
    void prime(const unsigned char* bytes, qsizetype count) {
        if (count > 0 && deflateSetDictionary(&stream_, bytes, static_cast<uInt>(count)) != Z_OK)
            throw CoreError::encoding();
    }

    // Compresses `count` bytes; Z_SYNC_FLUSH ends the output on a byte boundary, where the next strip's
    // output can follow it.
    void push(const unsigned char* bytes, qsizetype count, int flush) {
        stream_.next_in = const_cast<unsigned char*>(bytes);
        stream_.avail_in = static_cast<uInt>(count);
        // Without Z_FINISH, the input is done only when it is used up and output space remains; a
        // full buffer may mean that zlib still holds output, so the loop grows it and asks again.
        // If nothing was pending after all, that extra call returns Z_BUF_ERROR, which is
        // therefore accepted. With Z_FINISH, only Z_STREAM_END counts as done.
        for (;;) {
            if (stream_.avail_out == 0)
                grow();
            const int result = deflate(&stream_, flush);
            if (flush == Z_FINISH && result == Z_STREAM_END)
                return;
            if (result != Z_OK && result != Z_BUF_ERROR)
                throw CoreError::encoding();
            if (flush != Z_FINISH && stream_.avail_in == 0 && stream_.avail_out != 0)
                return;
            // No progress despite free output space would repeat forever, so it is treated as a
            // failure.
            if (result == Z_BUF_ERROR && stream_.avail_out != 0)
                throw CoreError::encoding();
        }
    }

    // Cuts the buffer to the bytes zlib really wrote. The buffer moves to the caller, so nothing
    // may be pushed afterwards.
    QByteArray take() {
        output_.resize(static_cast<qsizetype>(stream_.total_out));
        return std::move(output_);
    }

private:
    // Called when avail_out is 0. The first call makes 64 KiB, later ones double it. Resizing may
    // move the data, so next_out is worked out again from the new start plus the bytes already
    // written.
    void grow() {
        const auto written = static_cast<qsizetype>(stream_.total_out);
        output_.resize(std::max<qsizetype>(output_.size() * 2, 64 * 1024));
        stream_.next_out = reinterpret_cast<Bytef*>(output_.data()) + written;
        stream_.avail_out = static_cast<uInt>(std::min<qsizetype>(output_.size() - written, UINT_MAX));
    }

    // Zeroed on purpose: null allocator fields select zlib's own, and an avail_out of 0 makes the
    // first push() call grow().
    z_stream stream_{};
    QByteArray output_;
};

// `adler` and `length` describe the filtered bytes before compression, filter type bytes included,
// because zlib's checksum covers those. An empty checksum starts at 1, not 0.
struct Strip {
    QByteArray compressed;
    uLong adler = adler32(0, nullptr, 0);
    z_off_t length = 0;
};

// Compresses rows top to bottom - 1. Its buffers and compressor are local and the source is only
// read, so several calls can run at once.
Strip compressStrip(const RowSource& source, int top, int bottom, bool last, int level) {
    const int bytes = source.rowBytes();
    const int bpp = source.bytesPerPixel();
    const qsizetype stride = qsizetype(bytes) + 1;
    std::vector<unsigned char> above(static_cast<size_t>(bytes), 0), row(static_cast<size_t>(bytes));
    std::vector<unsigned char> candidates(static_cast<size_t>(bytes) * 4);
    std::vector<QRgb> straight(static_cast<size_t>(bytes / bpp));
    Deflater deflater(level);

    // The rows before the strip fill the compressor's window as they would in one stream, so the strip
    // finds its matches there and the file is as small as a one-core encode's.
    const int priming =
        top == 0 ? 0 : static_cast<int>(std::min<qsizetype>(top, (deflateWindow + stride - 1) / stride));
    // The first primed row is filtered against the row above it, so its bytes match those the
    // strip before produced. At the top of the image `above` stays zero, as PNG prescribes for the
    // first row.
    if (top - priming > 0)
        source.read(top - priming - 1, above.data(), straight);
    // Room for one row even without priming, since the main loop reuses the start of this buffer
    // for its output.
    std::vector<unsigned char> filtered(static_cast<size_t>(stride * std::max(priming, 1)));
    for (int y = top - priming; y < top; ++y) {
        source.read(y, row.data(), straight);
        filterRow(row.data(), above.data(), bytes, bpp, candidates.data(),
                  filtered.data() + (y - top + priming) * stride);
        std::swap(row, above);
    }
    // Whole rows were filtered, so the oldest bytes may exceed the window. With a stride of 3001,
    // 11 rows give 33011 bytes, and the first 243 are skipped. Near the top there may be fewer
    // bytes than the window holds.
    const qsizetype primed = std::min(priming * stride, deflateWindow);
    deflater.prime(filtered.data() + priming * stride - primed, primed);

    Strip strip;
    for (int y = top; y < bottom; ++y) {
        source.read(y, row.data(), straight);
        filterRow(row.data(), above.data(), bytes, bpp, candidates.data(), filtered.data());
        std::swap(row, above);
        strip.adler = adler32_z(strip.adler, filtered.data(), static_cast<size_t>(stride));
        // Only the last row of the image may set deflate's final-block mark; earlier in the joined
        // stream it would make a decoder stop there.
        const int flush = y + 1 < bottom ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        deflater.push(filtered.data(), stride, flush);
    }
    strip.compressed = deflater.take();
    strip.length = static_cast<z_off_t>(stride) * (bottom - top);
    return strip;
}

// Whether the reference library would write `name` as given: 1 to 79 printable Latin-1 characters,
// no leading, trailing or doubled space.
bool isKeyword(const QByteArray& name) {
    if (name.isEmpty() || name.size() > 79 || name.startsWith(' ') || name.endsWith(' ') ||
        name.contains("  "))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 32 && byte <= 126) || byte >= 161;
    });
}

// The length field counts the data alone, while the CRC covers the type and the data.
void appendChunk(QByteArray& png, const char* type, const char* data, qsizetype size) {
    uchar header[8];
    qToBigEndian<quint32>(static_cast<quint32>(size), header);
    std::memcpy(header + 4, type, 4);
    png.append(reinterpret_cast<const char*>(header), 8);
    uLong crc = crc32(0, header + 4, 4);
    // IEND passes null data; crc32_z would answer null with its initial value and so discard the
    // CRC of the type.
    if (size > 0) {
        png.append(data, size);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), static_cast<size_t>(size));
    }
    uchar tail[4];
    qToBigEndian<quint32>(static_cast<quint32>(crc), tail);
    png.append(reinterpret_cast<const char*>(tail), 4);
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    appendChunk(png, type, data.constData(), data.size());
}

// An empty result makes encodePngInStrips decline the whole image, so a profile is not silently
// dropped.
std::optional<QByteArray> profileChunk(const QColorSpace& space) {
    QByteArray name = space.description().toLatin1();
    if (name.isEmpty())
        name = QByteArrayLiteral("Custom");
    const QByteArray profile = space.iccProfile();
    if (!isKeyword(name) || profile.isEmpty())
        return std::nullopt;
    // The bound covers the worst case, so incompressible profiles fit too. compress2 then replaces
    // packedSize with the size actually used.
    uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
    QByteArray packed(static_cast<qsizetype>(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(profile.constData()), static_cast<uLong>(profile.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw CoreError::encoding();
    packed.resize(static_cast<qsizetype>(packedSize));
    // The name, its terminator and the compression method (deflate).
    return name + QByteArray(2, '\0') + packed;
}

} // namespace

std::optional<QByteArray> encodePngInStrips(const QImage& image, int zlibLevel, int strips) {
    const QImage::Format format = image.format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        image.isNull() || !image.textKeys().isEmpty() || !image.offset().isNull())
        return std::nullopt;
    std::optional<QByteArray> profile;
    if (image.colorSpace().isValid()) {
        profile = profileChunk(image.colorSpace());
        if (!profile)
            return std::nullopt;
    }

    const RowSource source(image);
    const int height = image.height();
    // Strips can finish in any order; keying them by their top row makes the later loop run from
    // top to bottom. The lock covers the insertion only, so compression itself stays parallel.
    std::mutex lock;
    std::map<int, Strip> compressed;
    const auto compress = [&](int top, int bottom) {
        Strip strip = compressStrip(source, top, bottom, bottom == height, zlibLevel);
        std::lock_guard guard(lock);
        compressed.emplace(top, std::move(strip));
    };
    if (strips <= 0) {
        SceneRenderer::forEachBand(height, compress);
    } else {
        // No more strips than rows, so none is empty. A height of 10 in 3 strips gives rows 0-3,
        // 3-6 and 6-10, each end exclusive. The 64-bit product keeps height times strip from
        // overflowing.
        const int count = std::min(strips, height);
        for (int strip = 0; strip < count; ++strip)
            compress(static_cast<int>(std::int64_t(height) * strip / count),
                     static_cast<int>(std::int64_t(height) * (strip + 1) / count));
    }

    // zlib's header for a 32 KiB window, with the level's hint as zlib itself would set it.
    const int level = zlibLevel == Z_DEFAULT_COMPRESSION ? 6 : zlibLevel;
    const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    // The two header bytes, read as one number, must be a multiple of 31. At level 6 the value
    // 0x7880 leaves 3, so 28 is added, giving 0x789C. The addition is at most 31 and stays within
    // the five low check bits.
    unsigned header = (0x78u << 8) | (hint << 6);
    header += 31 - header % 31;
    QByteArray stream;
    stream.append(static_cast<char>(header >> 8)).append(static_cast<char>(header & 0xFF));
    uLong adler = adler32(0, nullptr, 0);
    // Combining needs each strip's uncompressed length, and gives the checksum of all filtered
    // rows without reading them again. Each strip's buffer is freed once copied, to limit peak
    // memory.
    for (auto& [top, strip] : compressed) {
        stream.append(strip.compressed);
        strip.compressed = QByteArray();
        adler = adler32_combine(adler, strip.adler, strip.length);
    }
    uchar checksum[4];
    qToBigEndian<quint32>(static_cast<quint32>(adler), checksum);
    stream.append(reinterpret_cast<const char*>(checksum), 4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    uchar size[13] = {};
    qToBigEndian<quint32>(static_cast<quint32>(image.width()), size);
    qToBigEndian<quint32>(static_cast<quint32>(height), size + 4);
    size[8] = 8;                               // bits per channel
    size[9] = image.hasAlphaChannel() ? 6 : 2; // RGBA or RGB; deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", reinterpret_cast<const char*>(size), 13);
    // The profile and the resolution must both come before the first IDAT chunk.
    if (profile)
        appendChunk(png, "iCCP", *profile);
    // One known axis is enough to write the chunk; the other is then stored as 0 if it is not
    // positive.
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        uchar resolution[9];
        qToBigEndian<quint32>(static_cast<quint32>(std::max(image.dotsPerMeterX(), 0)), resolution);
        qToBigEndian<quint32>(static_cast<quint32>(std::max(image.dotsPerMeterY(), 0)), resolution + 4);
        resolution[8] = 1; // per metre
        appendChunk(png, "pHYs", reinterpret_cast<const char*>(resolution), 9);
    }
    // Decoders join the IDAT data, so the cuts may fall anywhere, even inside a strip. A stream of
    // 2.5 MiB becomes chunks of 1, 1 and 0.5 MiB.
    for (qsizetype at = 0; at < stream.size(); at += largestDataChunk)
        appendChunk(png, "IDAT", stream.constData() + at, std::min(largestDataChunk, stream.size() - at));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace zavo
