#include "platform/render/ImageCodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include <png.h>
#include <turbojpeg.h>

#include "platform/render/ImageOrientation.h"

namespace pm {

namespace fs = std::filesystem;

namespace {

// A null `error` means the caller does not want the reason, so callers here need not check it
// themselves.
void SetError(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

std::string SizeText(long long w, long long h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// Takes a long long so that a PNG side, which is unsigned 32-bit, is compared by its real value
// and cannot turn negative on the way in.
bool SideOk(long long side) {
    return side >= 1 && side <= kMaxImageSide;
}

void SetTooLarge(std::optional<ImageSizeLimit>* out, ImageSizeLimit limit) {
    if (out != nullptr) {
        *out = limit;
    }
}

// A side outside 1..kMaxImageSide: too large only when it is long (a side of 0 is a broken header).
void SetTooLarge(std::optional<ImageSizeLimit>* out, long long w, long long h) {
    if (w >= 1 && h >= 1) {
        SetTooLarge(out, ImageSizeLimit{ImageSizeLimit::Kind::Side, kMaxImageSide});
    }
}

std::string TooManyPixels(const char* format, long long w, long long h, long long cap) {
    return std::string(format) + " of " + SizeText(w, h) + " is " + std::to_string(w * h) +
           " pixels, more than the " + std::to_string(cap) + " that can be decoded";
}

// How many pixels each way one block of a reduction averages: the most that keeps the longer side
// at least `minLongerSide` (then it is also less than twice that). 1: no reduction.
int BlockFor(long long longerSide, int minLongerSide) {
    if (minLongerSide <= 0 || longerSide < 2LL * minLongerSide) {
        return 1;
    }
    return static_cast<int>(longerSide / minLongerSide);
}

int ReducedSide(int side, int block) {
    return (side + block - 1) / block;
}

// Averages a picture of 8-bit RGB or RGBA rows by blocks of `block` x `block` pixels as the rows
// arrive; the last block of a row or column holds what is left. RGBA is weighted by alpha, so the
// colour of a transparent pixel never shows. Output row r (in arrival order) goes to `out` at row
// r, or at row height - 1 - r when `flip` (PNG rows arrive top-down, textures are bottom-up).
class BlockReducer {
public:
    BlockReducer(int width, int height, int channels, int block, std::uint8_t* out, bool flip)
        : width_(width),
          channels_(channels),
          block_(block),
          outWidth_(ReducedSide(width, block)),
          outHeight_(ReducedSide(height, block)),
          out_(out),
          flip_(flip),
          sums_(static_cast<std::size_t>(outWidth_) * channels, 0) {}

    void AddRow(const std::uint8_t* row) {
        std::uint64_t* sum = sums_.data();
        int inBlock = 0;
        for (int x = 0; x < width_; ++x, row += channels_) {
            if (channels_ == 4) {
                const std::uint64_t a = row[3];
                sum[0] += row[0] * a;
                sum[1] += row[1] * a;
                sum[2] += row[2] * a;
                sum[3] += a;
            } else {
                sum[0] += row[0];
                sum[1] += row[1];
                sum[2] += row[2];
            }
            if (++inBlock == block_) {
                inBlock = 0;
                sum += channels_;
            }
        }
        if (++rows_ == block_) {
            Emit();
        }
    }

    // Writes the last, partial row of blocks.
    void Finish() {
        if (rows_ > 0) {
            Emit();
        }
    }

    int outWidth() const { return outWidth_; }
    int outHeight() const { return outHeight_; }

private:
    void Emit() {
        const int target = flip_ ? outHeight_ - 1 - emitted_ : emitted_;
        std::uint8_t* out = out_ + static_cast<std::size_t>(target) * outWidth_ * channels_;
        for (int bx = 0; bx < outWidth_; ++bx) {
            std::uint64_t* sum = sums_.data() + static_cast<std::size_t>(bx) * channels_;
            const std::uint64_t count = static_cast<std::uint64_t>(std::min(block_, width_ - bx * block_)) *
                                        static_cast<unsigned>(rows_);
            if (channels_ == 4) {
                const std::uint64_t a = sum[3];
                for (int c = 0; c < 3; ++c) {
                    out[c] = static_cast<std::uint8_t>(a == 0 ? 0 : (sum[c] + a / 2) / a);
                }
                out[3] = static_cast<std::uint8_t>((a + count / 2) / count);
            } else {
                for (int c = 0; c < 3; ++c) {
                    out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
                }
            }
            std::fill(sum, sum + channels_, 0);
            out += channels_;
        }
        rows_ = 0;
        ++emitted_;
    }

    int width_;
    int channels_;
    int block_;
    int outWidth_;
    int outHeight_;
    std::uint8_t* out_;
    bool flip_;
    std::vector<std::uint64_t> sums_;
    int rows_ = 0;
    int emitted_ = 0;
};

// A whole texture averaged by blocks (an interlaced PNG, a JPEG still twice too large after the
// decoder's scaling). Rows are fed from the top, so the blocks fall as they do for a PNG read row
// by row (a partial block at the bottom).
Texture ReducedByBlocks(const Texture& t, int block) {
    const int channels = t.bytesPerPixel();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(ReducedSide(t.width(), block)) *
                                     ReducedSide(t.height(), block) * channels);
    BlockReducer reducer(t.width(), t.height(), channels, block, pixels.data(), true);
    for (int y = t.height() - 1; y >= 0; --y) {
        reducer.AddRow(t.data().data() + static_cast<std::size_t>(y) * t.rowBytes());
    }
    reducer.Finish();
    return Texture(reducer.outWidth(), reducer.outHeight(), t.format(), std::move(pixels));
}

// ---------------------------------------------------------------------------------------------
// PNG
//
// libpng reports errors by calling our error function, which longjmps back to the setjmp in
// DecodePngSteps / EncodePngSteps. Everything with a destructor lives in the state struct owned by
// the caller's frame, and the callbacks hold no C++ objects when they jump, so the jump skips no
// destructor. (A C++ exception must not cross libpng's C frames, so the write callback catches.)

struct PngState {
    // reading
    std::span<const std::uint8_t> input;
    std::size_t offset = 0;
    int block = 1;                  // > 1: rows are averaged as they arrive
    std::vector<std::uint8_t> row;  // one row at full size, while reducing
    std::optional<BlockReducer> reducer;
    // writing
    std::vector<std::uint8_t>* output = nullptr;

    // Both stay null until created, so the destroy calls in DecodePng and EncodePng can run after
    // a failure at any step.
    png_structp png = nullptr;
    png_infop info = nullptr;
    // A fixed array, so that storing a message inside a libpng callback cannot allocate and
    // therefore cannot throw.
    char message[200] = {};

    std::vector<std::uint8_t> pixels;
    // One pointer per picture row, top row first. They point into `pixels` when decoding and into
    // the texture's own data when encoding, so neither buffer may be resized once they are set.
    std::vector<png_bytep> rows;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// Copies the text before jumping, cut to fit `message`, because the code after the jump has only
// the state struct to read it from. It must not return: libpng expects its error function to leave
// by a jump.
void PngErrorFn(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message != nullptr ? message : "PNG error");
    png_longjmp(png, 1);
}

// Warnings are dropped; with no function given, libpng would print them to stderr.
void PngWarningFn(png_structp, png_const_charp) {}

void PngReadFn(png_structp png, png_bytep out, std::size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to `offset`, so a huge `length` cannot wrap the
    // sum. With 100 bytes of input and 90 read, a request for 11 fails and one for 10 passes.
    if (length > state->input.size() - state->offset) {
        png_error(png, "PNG data is truncated");
    }
    std::memcpy(out, state->input.data() + state->offset, length);
    state->offset += length;
}

void PngWriteFn(png_structp png, png_bytep data, std::size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // The failure is carried out of the handler in a flag, because png_error jumps away and must
    // not do so from inside a catch block, where the exception is still being handled.
    bool ok = true;
    try {
        state->output->insert(state->output->end(), data, data + length);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        png_error(png, "out of memory while encoding PNG");
    }
}

// The vector holds each byte as soon as it is written, so there is nothing to flush. An empty
// function is passed because libpng would replace a null one with its stdio flush.
void PngFlushFn(png_structp) {}

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The fields of a PNG's IHDR chunk, read before libpng sees the file, so that a bad header is
// refused with what is wrong in it (libpng only says "Invalid IHDR data").
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool interlaced = false;
};

const char* PngColourName(int colorType) {
    switch (colorType) {
        case 0:
            return "grey";
        case 2:
            return "RGB";
        case 3:
            return "palette";
        case 4:
            return "grey with alpha";
        case 6:
            return "RGBA";
        default:
            return nullptr;
    }
}

// Empty when the header is a valid PNG header, else what is wrong with it.
std::optional<std::string> ReadPngHeader(std::span<const std::uint8_t> b, PngHeader& header) {
    // Signature (8), chunk length and type (8), IHDR body (13), CRC (4).
    if (b.size() < 33) {
        return "the file ends inside its header (" + std::to_string(b.size()) + " bytes)";
    }
    if (std::memcmp(&b[12], "IHDR", 4) != 0) {
        return "the first chunk is not the IHDR header";
    }
    if (const std::uint32_t length = Be32(&b[8]); length != 13) {
        return "the IHDR header is " + std::to_string(length) + " bytes long, not 13";
    }
    header.width = Be32(&b[16]);
    header.height = Be32(&b[20]);
    header.bitDepth = b[24];
    header.colorType = b[25];
    const std::string size = std::to_string(header.width) + "x" + std::to_string(header.height);
    if (header.width == 0 || header.height == 0) {
        return "bad IHDR dimensions: " + size + " (a side of 0)";
    }
    if (header.width > 0x7FFFFFFFu || header.height > 0x7FFFFFFFu) {
        return "bad IHDR dimensions: " + size + " (PNG allows up to 2147483647)";
    }
    const char* colour = PngColourName(header.colorType);
    if (colour == nullptr) {
        return "unknown colour type " + std::to_string(header.colorType) + " in IHDR";
    }
    const int d = header.bitDepth;
    const bool depthOk = header.colorType == 0   ? d == 1 || d == 2 || d == 4 || d == 8 || d == 16
                         : header.colorType == 3 ? d == 1 || d == 2 || d == 4 || d == 8
                                                 : d == 8 || d == 16;
    if (!depthOk) {
        const char* allowed = header.colorType == 0   ? "1, 2, 4, 8 or 16"
                              : header.colorType == 3 ? "1, 2, 4 or 8"
                                                      : "8 or 16";
        return "unsupported bit depth " + std::to_string(d) + " for " + colour + " (it takes " + allowed +
               ")";
    }
    if (b[26] != 0) {
        return "unknown compression method " + std::to_string(b[26]) + " in IHDR";
    }
    if (b[27] != 0) {
        return "unknown filter method " + std::to_string(b[27]) + " in IHDR";
    }
    if (b[28] > 1) {
        return "unknown interlace method " + std::to_string(b[28]) + " in IHDR";
    }
    header.interlaced = b[28] == 1;
    return std::nullopt;
}

bool DecodePngSteps(PngState& s) {
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, PngErrorFn, PngWarningFn);
    if (s.png == nullptr) {
        std::snprintf(s.message, sizeof s.message, "out of memory");
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) {
        std::snprintf(s.message, sizeof s.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_set_read_fn(s.png, &s, PngReadFn);
    png_set_user_limits(s.png, kMaxImageSide, kMaxImageSide);
    // Ancillary chunks (ICC profiles, text) may not make libpng allocate without bound.
    png_set_chunk_malloc_max(s.png, 8u * 1024u * 1024u);
    png_read_info(s.png, s.info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Everything becomes 8-bit RGB or RGBA: palettes and low-bit grey expand, a tRNS chunk
    // becomes an alpha channel, 16-bit samples are scaled (not truncated), grey is copied to RGB.
    png_set_expand(s.png);
    if (bitDepth == 16) {
        png_set_scale_16(s.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(s.png);
    }
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);

    s.channels = png_get_channels(s.png, s.info);
    if ((s.channels != 3 && s.channels != 4) || png_get_rowbytes(s.png, s.info) != w * s.channels) {
        std::snprintf(s.message, sizeof s.message, "unsupported PNG layout");
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * s.channels;
    if (s.block > 1 && interlace == PNG_INTERLACE_NONE) {
        // Row by row: only one row is ever held at full size.
        s.width = ReducedSide(static_cast<int>(w), s.block);
        s.height = ReducedSide(static_cast<int>(h), s.block);
        s.pixels.resize(static_cast<std::size_t>(s.width) * s.height * s.channels);  // bad_alloc: caller
        s.row.resize(rowBytes);
        s.reducer.emplace(static_cast<int>(w), static_cast<int>(h), s.channels, s.block, s.pixels.data(),
                          true);
        for (png_uint_32 i = 0; i < h; ++i) {
            png_read_row(s.png, s.row.data(), nullptr);
            s.reducer->AddRow(s.row.data());
        }
        s.reducer->Finish();
        s.block = 1;  // done
    } else {
        // Whole (interlaced pictures need every row for each pass); reduced afterwards.
        s.width = static_cast<int>(w);
        s.height = static_cast<int>(h);
        s.pixels.resize(rowBytes * h);  // bad_alloc is caught by the caller
        s.rows.resize(h);
        for (png_uint_32 i = 0; i < h; ++i) {
            // PNG rows run top-down; textures store them bottom-up.
            s.rows[i] = s.pixels.data() + (h - 1 - i) * rowBytes;
        }
        png_read_image(s.png, s.rows.data());
    }
    png_read_end(s.png, nullptr);
    return true;
}

std::optional<ReducedImage> DecodePng(std::span<const std::uint8_t> bytes, int minLongerSide,
                                      std::string* error, std::optional<ImageSizeLimit>* tooLarge) {
    PngHeader header;
    if (const std::optional<std::string> problem = ReadPngHeader(bytes, header)) {
        SetError(error, "bad PNG header: " + *problem);
        return std::nullopt;
    }
    const long long w = header.width;
    const long long h = header.height;
    if (!SideOk(w) || !SideOk(h)) {
        SetError(error, "PNG size " + SizeText(w, h) + " is outside 1.." + std::to_string(kMaxImageSide));
        SetTooLarge(tooLarge, w, h);
        return std::nullopt;
    }
    const int block = BlockFor(std::max(w, h), minLongerSide);
    // Checked before libpng allocates anything: a picture held whole at full size, or read row by
    // row into a reduced one.
    const long long cap = block == 1 || header.interlaced ? kMaxDecodedPixels : kMaxReducedSourcePixels;
    if (w * h > cap) {
        SetError(error, TooManyPixels(header.interlaced ? "interlaced PNG" : "PNG", w, h, cap));
        SetTooLarge(tooLarge, ImageSizeLimit{ImageSizeLimit::Kind::Pixels, cap});
        return std::nullopt;
    }
    PngState s;
    s.input = bytes;
    s.block = block;
    bool ok = false;
    try {
        ok = DecodePngSteps(s);
    } catch (const std::bad_alloc&) {
        std::snprintf(s.message, sizeof s.message, "out of memory");
    }
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    if (!ok) {
        SetError(error, std::string("bad PNG: ") + s.message);
        return std::nullopt;
    }
    Texture texture(s.width, s.height, s.channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24,
                    std::move(s.pixels));
    if (s.block > 1) {
        texture = ReducedByBlocks(texture, s.block);
    }
    return ReducedImage{std::move(texture), static_cast<int>(w), static_cast<int>(h)};
}

// The row pointers are filled before setjmp, so the jump target is set only when the vector work
// is done. As in decoding, the caller frees the structs.
bool EncodePngSteps(PngState& s, const Texture& texture) {
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, PngErrorFn, PngWarningFn);
    if (s.png == nullptr) {
        std::snprintf(s.message, sizeof s.message, "out of memory");
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) {
        std::snprintf(s.message, sizeof s.message, "out of memory");
        return false;
    }
    const int h = texture.height();
    const std::size_t rowBytes = texture.rowBytes();
    s.rows.resize(static_cast<std::size_t>(h));
    auto* base = const_cast<std::uint8_t*>(texture.data().data());  // libpng only reads rows
    for (int i = 0; i < h; ++i) {
        // PNG wants the top row first while the texture holds it last, so the pointers run
        // backwards and no pixel is copied.
        s.rows[i] = base + static_cast<std::size_t>(h - 1 - i) * rowBytes;
    }
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_set_write_fn(s.png, &s, PngWriteFn, PngFlushFn);
    png_set_IHDR(s.png, s.info, texture.width(), h, 8,
                 texture.format() == TextureFormat::RGBA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    png_write_image(s.png, s.rows.data());
    png_write_end(s.png, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// JPEG

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// Copies the text, because it belongs to the decoder or encoder handle and may be replaced by a
// later call.
std::string TjMessage(tjhandle handle) {
    const char* text = tjGetErrorStr2(handle);
    return text != nullptr ? text : "unknown error";
}

// libjpeg's warnings for entropy-coded data that stops before the picture is complete (it then
// fills the rest with grey): a file cut short, even one with an end-of-image marker put back. The
// decoder reports the first warning it met, and a cut is met before anything that follows it.
bool DataEndsEarly(const std::string& warning) {
    // Matches without regard to case. The lambda takes unsigned char because std::tolower is
    // undefined for negative values.
    std::string lower = warning;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return lower.find("premature end") != std::string::npos;
}

// libjpeg only warns about a file that ends early and fills the rest with grey, so check the
// structure first: walk the marker segments to the first scan and require an end-of-image
// marker after it. (Inside entropy-coded data every 0xFF byte is stuffed or a restart marker, so
// FF D9 there can only be the real end.)
bool JpegIsComplete(std::span<const std::uint8_t> b) {
    const std::size_t n = b.size();
    // Relies on DetectImageFormat having matched the first three bytes; the start marker itself is
    // not checked again.
    std::size_t i = 2;  // after SOI
    while (i + 1 < n) {
        if (b[i] != 0xFF) {
            return false;
        }
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // The picture ends before any scan began, or there is no room left for the length field.
        if (marker == 0xD9 || i + 3 >= n) {
            return false;
        }
        // The length is big-endian and counts its own two bytes but not the marker. At i = 2,
        // bytes 00 10 give 16, so the next marker is at 2 + 2 + 16 = 20. A value below 2 could not
        // cover the field itself.
        const std::size_t length = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
        if (length < 2) {
            return false;
        }
        if (marker == 0xDA) {
            // Starts past the scan header. If that header claims to reach beyond the data, the
            // loop does not run and the file counts as incomplete.
            for (std::size_t j = i + 2 + length; j + 1 < n; ++j) {
                if (b[j] == 0xFF && b[j + 1] == 0xD9) {
                    return true;
                }
            }
            return false;
        }
        i += 2 + length;
    }
    return false;
}

// True when the first frame header is progressive (SOF2, SOF6, SOF10, SOF14): libjpeg then keeps
// every coefficient of the picture while it decodes, whatever the output size.
// Where the frame header's marker (SOFn) sits, walking the markers before the first scan.
std::optional<std::size_t> JpegFrameHeader(std::span<const std::uint8_t> b) {
    std::size_t i = 2;
    while (i + 3 < b.size()) {
        if (b[i] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return i;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return std::nullopt;
        }
        i += 2 + ((static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3]);
    }
    return std::nullopt;
}

bool JpegIsProgressive(std::span<const std::uint8_t> b) {
    const std::optional<std::size_t> at = JpegFrameHeader(b);
    const std::uint8_t marker = at ? b[*at + 1] : 0;
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// The width and height the frame header gives, for a header the decoder will not take.
std::optional<std::pair<int, int>> JpegFrameSize(std::span<const std::uint8_t> b) {
    const std::optional<std::size_t> at = JpegFrameHeader(b);
    if (!at || *at + 8 >= b.size()) {
        return std::nullopt;
    }
    const std::size_t i = *at;
    return std::pair<int, int>{(b[i + 7] << 8) | b[i + 8], (b[i + 5] << 8) | b[i + 6]};
}

// The smallest of the decoder's scaling factors (up to 1) that keeps the longer side at least
// `minLongerSide`; 1/1 when none is asked for.
tjscalingfactor ScalingFor(int w, int h, int minLongerSide) {
    tjscalingfactor best{1, 1};
    if (minLongerSide <= 0) {
        return best;
    }
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    const int longer = std::max(w, h);
    for (int i = 0; factors != nullptr && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom || TJSCALED(longer, f) < minLongerSide) {
            continue;
        }
        if (TJSCALED(longer, f) < TJSCALED(longer, best)) {
            best = f;
        }
    }
    return best;
}

std::optional<ReducedImage> DecodeJpeg(std::span<const std::uint8_t> bytes, int minLongerSide,
                                       std::string* error, std::optional<ImageSizeLimit>* tooLarge) {
    TjHandle handle(tjInitDecompress());
    if (!handle) {
        SetError(error, "bad JPEG: cannot start the decoder");
        return std::nullopt;
    }
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                            &subsampling, &colorspace) != 0) {
        // The decoder refuses a side above its own limit in the same breath as a broken header:
        // the frame header tells them apart.
        if (const auto size = JpegFrameSize(bytes);
            size && (size->first > kMaxImageSide || size->second > kMaxImageSide)) {
            SetError(error, "JPEG size " + SizeText(size->first, size->second) + " is outside 1.." +
                                std::to_string(kMaxImageSide));
            SetTooLarge(tooLarge, size->first, size->second);
            return std::nullopt;
        }
        SetError(error, "bad JPEG: " + TjMessage(handle.get()));
        return std::nullopt;
    }
    if (!SideOk(w) || !SideOk(h)) {
        SetError(error, "JPEG size " + SizeText(w, h) + " is outside 1.." + std::to_string(kMaxImageSide));
        SetTooLarge(tooLarge, w, h);
        return std::nullopt;
    }
    const tjscalingfactor scale = ScalingFor(w, h, minLongerSide);
    const bool progressive = JpegIsProgressive(bytes);
    const bool whole = progressive || scale.num == scale.denom;  // held at its full size
    const long long cap = whole ? kMaxDecodedPixels : kMaxReducedSourcePixels;
    if (static_cast<long long>(w) * h > cap) {
        SetError(error, TooManyPixels(progressive ? "progressive JPEG" : "JPEG", w, h, cap));
        SetTooLarge(tooLarge, ImageSizeLimit{ImageSizeLimit::Kind::Pixels, cap});
        return std::nullopt;
    }
    if (!JpegIsComplete(bytes)) {
        SetError(error, "bad JPEG: the data is truncated (no end of image after the scan)");
        return std::nullopt;
    }
    const int sw = TJSCALED(w, scale);
    const int sh = TJSCALED(h, scale);
    if (static_cast<long long>(sw) * sh > kMaxDecodedPixels) {
        SetError(error, TooManyPixels("JPEG", sw, sh, kMaxDecodedPixels));
        SetTooLarge(tooLarge, ImageSizeLimit{ImageSizeLimit::Kind::Pixels, kMaxDecodedPixels});
        return std::nullopt;
    }
    // libjpeg converts grey and YCbCr to RGB itself, but not CMYK: those are decoded raw and
    // converted below.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int pixelFormat = cmyk ? TJPF_CMYK : TJPF_RGB;
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(sw) * sh * tjPixelSize[pixelFormat]);
    } catch (const std::bad_alloc&) {
        SetError(error, "bad JPEG: out of memory for " + SizeText(sw, sh));
        return std::nullopt;
    }
    // The output size chooses the scaling factor.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), sw,
                      0, sh, pixelFormat, flags) != 0) {
        const std::string message = TjMessage(handle.get());
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || DataEndsEarly(message)) {
            SetError(error, "bad JPEG: " + message);
            return std::nullopt;
        }
        // Other warnings (stray bytes between markers and the like) leave a complete picture.
    }
    if (cmyk) {
        // Photoshop-style CMYK JPEGs (practically all of them) store inverted values.
        const std::size_t count = static_cast<std::size_t>(sw) * sh;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned c = pixels[i * 4], m = pixels[i * 4 + 1], y = pixels[i * 4 + 2],
                           k = pixels[i * 4 + 3];
            pixels[i * 3] = static_cast<std::uint8_t>((c * k + 127) / 255);
            pixels[i * 3 + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            pixels[i * 3 + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        }
        pixels.resize(count * 3);
    }
    Texture texture(sw, sh, TextureFormat::RGB24, std::move(pixels));
    // The smallest factor is 1/8: a panorama may still be twice as large as asked.
    if (const int block = BlockFor(std::max(sw, sh), minLongerSide); block > 1) {
        texture = ReducedByBlocks(texture, block);
    }
    // A camera writes the sensor's rows as they came and says in EXIF how the phone was held.
    const ImageOrientation orientation = JpegExifOrientation(bytes);
    if (orientation != ImageOrientation::Upright) {
        texture = Oriented(texture, orientation);
    }
    const bool swap = SwapsSides(orientation);
    return ReducedImage{std::move(texture), swap ? h : w, swap ? w : h};
}

// ---------------------------------------------------------------------------------------------
// Files

bool WriteFileAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = path;
    // The process id keeps processes apart and the counter keeps calls and threads within one
    // apart, so two writers to the same path do not share a temporary file. Appending to the full
    // path keeps it in the same directory, as rename cannot cross file systems.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, "cannot create " + temp.string() + ": " + std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted
    // by a signal before writing anything is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            SetError(error, "cannot write " + temp.string() + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the rename, so that after a crash the target's name does
    // not stand for contents that were never stored. Errors from close count too, as some file
    // systems report failed writes only there.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        SetError(error, "cannot flush " + temp.string() + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error,
                 "cannot rename " + temp.string() + " to " + path.string() + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool CheckEncodable(const Texture& texture, std::string* error) {
    if (texture.empty()) {
        SetError(error, "cannot encode an empty texture");
        return false;
    }
    return true;
}

}  // namespace

// Goes by content alone, so a JPEG named .png is still decoded as a JPEG. The size tests come
// first, so short or empty input gives Unknown without reading past its end.
ImageFileFormat DetectImageFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin())) {
        return ImageFileFormat::Png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageFileFormat::Jpeg;
    }
    return ImageFileFormat::Unknown;
}

std::optional<ReducedImage> DecodeImageReduced(std::span<const std::uint8_t> bytes, int minLongerSide,
                                               std::string* error, std::optional<ImageSizeLimit>* tooLarge) {
    if (tooLarge != nullptr) {
        tooLarge->reset();
    }
    // Whatever fails to allocate on the way (a reduction, a turn) is a refusal, not an exception.
    try {
        switch (DetectImageFormat(bytes)) {
            case ImageFileFormat::Png:
                return DecodePng(bytes, minLongerSide, error, tooLarge);
            case ImageFileFormat::Jpeg:
                return DecodeJpeg(bytes, minLongerSide, error, tooLarge);
            case ImageFileFormat::Unknown:
                break;
        }
    } catch (const std::bad_alloc&) {
        SetError(error, "out of memory while decoding the picture");
        return std::nullopt;
    }
    static constexpr std::uint8_t kPngStart[4] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 && std::equal(kPngStart, kPngStart + 4, bytes.begin())) {
        // The line-end bytes of the signature are there to catch a text-mode copy.
        SetError(
            error,
            "bad PNG: not a PNG signature (the bytes after \"PNG\" were changed, as a text-mode copy does)");
        return std::nullopt;
    }
    SetError(error, bytes.empty() ? "no image data" : "not a PNG or JPEG image");
    return std::nullopt;
}

std::optional<Texture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    std::optional<ReducedImage> image = DecodeImageReduced(bytes, 0, error);
    if (!image) {
        return std::nullopt;
    }
    return std::move(image->texture);
}

namespace {

std::optional<std::vector<std::uint8_t>> ReadImageFile(const fs::path& path, std::string* error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        SetError(error, path.string() + ": " + ec.message());
        return std::nullopt;
    }
    if (size > kMaxImageFileBytes) {
        SetError(error, path.string() + ": file of " + std::to_string(size) + " bytes is too large");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        SetError(error, path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        SetError(error, path.string() + ": read failed");
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<ReducedImage> DecodeImageFileReduced(const fs::path& path, int minLongerSide,
                                                   std::string* error,
                                                   std::optional<ImageSizeLimit>* tooLarge) {
    if (tooLarge != nullptr) {
        tooLarge->reset();
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadImageFile(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    std::string reason;
    std::optional<ReducedImage> image = DecodeImageReduced(*bytes, minLongerSide, &reason, tooLarge);
    if (!image) {
        SetError(error, path.string() + ": " + reason);
        return std::nullopt;
    }
    image->texture.name = path.stem().string();
    return image;
}

std::optional<Texture> DecodeImageFile(const fs::path& path, std::string* error) {
    std::optional<ReducedImage> image = DecodeImageFileReduced(path, 0, error);
    if (!image) {
        return std::nullopt;
    }
    return std::move(image->texture);
}

std::optional<std::vector<std::uint8_t>> EncodePng(const Texture& texture, std::string* error) {
    if (!CheckEncodable(texture, error)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    PngState s;
    s.output = &out;
    bool ok = false;
    try {
        // Only a starting guess at the compressed size, to save regrowing; PngWriteFn extends the
        // vector beyond it when needed.
        out.reserve(texture.data().size() / 2 + 1024);
        ok = EncodePngSteps(s, texture);
    } catch (const std::bad_alloc&) {
        std::snprintf(s.message, sizeof s.message, "out of memory");
    }
    png_destroy_write_struct(&s.png, &s.info);
    if (!ok) {
        SetError(error, std::string("PNG encoding failed: ") + s.message);
        return std::nullopt;
    }
    return out;
}

// JPEG has no alpha channel, so that of an RGBA texture is dropped, not blended. Colour is stored
// at half resolution both ways (4:2:0).
std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Texture& texture, int quality, std::string* error) {
    if (!CheckEncodable(texture, error)) {
        return std::nullopt;
    }
    TjHandle handle(tjInitCompress());
    if (!handle) {
        SetError(error, "JPEG encoding failed: cannot start the encoder");
        return std::nullopt;
    }
    // Null tells TurboJPEG to allocate the output itself, so it must be released with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const int pixelFormat = texture.format() == TextureFormat::RGBA32 ? TJPF_RGBA : TJPF_RGB;
    const int result =
        tjCompress2(handle.get(), texture.data().data(), texture.width(), 0, texture.height(), pixelFormat,
                    &jpeg, &jpegSize, TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_BOTTOMUP);
    // Takes ownership before the result is checked, so the buffer is freed on failure as well and
    // also if copying it into the vector throws.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, &tjFree);
    if (result != 0) {
        SetError(error, "JPEG encoding failed: " + TjMessage(handle.get()));
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(jpeg, jpeg + jpegSize);
}

// A failed encoding returns before the disk is touched. Only the encoder's reason gets the path
// added, since WriteFileAtomic names the files in its own messages.
bool WritePngFile(const fs::path& path, const Texture& texture, std::string* error) {
    std::string reason;
    const auto bytes = EncodePng(texture, &reason);
    if (!bytes) {
        SetError(error, path.string() + ": " + reason);
        return false;
    }
    return WriteFileAtomic(path, *bytes, error);
}

// Same order as WritePngFile: the whole JPEG exists in memory before the temporary file is
// created.
bool WriteJpegFile(const fs::path& path, const Texture& texture, int quality, std::string* error) {
    std::string reason;
    const auto bytes = EncodeJpeg(texture, quality, &reason);
    if (!bytes) {
        SetError(error, path.string() + ": " + reason);
        return false;
    }
    return WriteFileAtomic(path, *bytes, error);
}

}  // namespace pm
