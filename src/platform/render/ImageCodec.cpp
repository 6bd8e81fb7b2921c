/*
 * Turns PNG and JPEG bytes into textures and textures back into such bytes, in memory or through
 * files. Decoding picks the codec from the leading bytes, checks the size against the side limit
 * before making the pixel buffer, and yields 8-bit RGB or RGBA with the bottom row first; encoding
 * flips the rows back. Failures come back as an empty optional or false, with a reason in the
 * caller's string if it gave one. File writers encode fully in memory first, then replace the
 * target through a temporary file.
 */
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
    // Bytes of `input` already handed to libpng; never more than its size, which PngReadFn relies
    // on.
    std::size_t offset = 0;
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

// Leaves the picture in `s`, or a message there and false. It never frees the libpng structs:
// DecodePng does that on success, error and bad_alloc alike.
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
    // An error in any libpng call below lands here with `s.message` already filled by PngErrorFn.
    // Nothing but `s` is used afterwards, since locals changed after setjmp may have lost their
    // values.
    if (setjmp(png_jmpbuf(s.png))) {
        return false;
    }
    png_set_read_fn(s.png, &s, PngReadFn);
    // Makes libpng itself refuse a larger header while reading it, ahead of the check on `w` and
    // `h` below.
    png_set_user_limits(s.png, kMaxImageSide, kMaxImageSide);
    // Ancillary chunks (ICC profiles, text) may not make libpng allocate without bound.
    png_set_chunk_malloc_max(s.png, 8u * 1024u * 1024u);
    png_read_info(s.png, s.info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!SideOk(w) || !SideOk(h)) {
        std::snprintf(s.message, sizeof s.message, "PNG size %ux%u is outside 1..%d",
                      static_cast<unsigned>(w), static_cast<unsigned>(h), kMaxImageSide);
        return false;
    }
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
    // Must follow all the png_set_ conversions: it makes the channel count and row length read
    // next describe the converted rows, not the stored ones.
    png_read_update_info(s.png, s.info);

    s.channels = png_get_channels(s.png, s.info);
    // Confirms that the conversions gave one byte per sample. The row pointers are spaced by this
    // length, so a longer row would run into its neighbour or past the buffer.
    if ((s.channels != 3 && s.channels != 4) || png_get_rowbytes(s.png, s.info) != w * s.channels) {
        std::snprintf(s.message, sizeof s.message, "unsupported PNG layout");
        return false;
    }
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * s.channels;
    s.pixels.resize(rowBytes * h);  // bad_alloc is caught by the caller
    s.rows.resize(h);
    // For h = 3, row 0 (the top) goes to offset 2 * rowBytes and row 2 to offset 0.
    for (png_uint_32 i = 0; i < h; ++i) {
        // PNG rows run top-down; textures store them bottom-up.
        s.rows[i] = s.pixels.data() + (h - 1 - i) * rowBytes;
    }
    png_read_image(s.png, s.rows.data());
    // Reads on to the end chunk, so a file cut off after its pixel data is rejected too.
    png_read_end(s.png, nullptr);
    return true;
}

// Owns the state whose address libpng holds, so that the jump and bad_alloc both end in this frame
// and the cleanup below runs once for either.
std::optional<Texture> DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    PngState s;
    s.input = bytes;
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
    return Texture(s.width, s.height, s.channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24,
                   std::move(s.pixels));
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

// Reads the header, then checks size and structure, and only then allocates, so a refused file
// costs no pixel buffer. The result is RGB24 even for grey or CMYK input.
std::optional<Texture> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
    TjHandle handle(tjInitDecompress());
    if (!handle) {
        SetError(error, "bad JPEG: cannot start the decoder");
        return std::nullopt;
    }
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                            &subsampling, &colorspace) != 0) {
        SetError(error, "bad JPEG: " + TjMessage(handle.get()));
        return std::nullopt;
    }
    if (!SideOk(w) || !SideOk(h)) {
        SetError(error, "JPEG size " + SizeText(w, h) + " is outside 1.." + std::to_string(kMaxImageSide));
        return std::nullopt;
    }
    if (!JpegIsComplete(bytes)) {
        SetError(error, "bad JPEG: the data is truncated (no end of image after the scan)");
        return std::nullopt;
    }
    // libjpeg converts grey and YCbCr to RGB itself, but not CMYK: those are decoded raw and
    // converted below.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int pixelFormat = cmyk ? TJPF_CMYK : TJPF_RGB;
    std::vector<std::uint8_t> pixels;
    try {
        // Four bytes per pixel for CMYK and three for RGB: a 2x2 picture takes 16 or 12. The cast
        // widens the product to size_t before it is multiplied.
        pixels.resize(static_cast<std::size_t>(w) * h * tjPixelSize[pixelFormat]);
    } catch (const std::bad_alloc&) {
        SetError(error, "bad JPEG: out of memory for " + SizeText(w, h));
        return std::nullopt;
    }
    // Bottom-up output matches the texture's row order, so no flip is needed. The scan limit makes
    // the decoder fail on a progressive file with an excessive number of scans, which would
    // otherwise take very long to decode.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), w,
                      0, h, pixelFormat, flags) != 0) {
        const std::string message = TjMessage(handle.get());
        // The call returns nonzero for warnings as well as errors, so the code tells them apart. A
        // warning is fatal only if it says that the data ran out.
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || DataEndsEarly(message)) {
            SetError(error, "bad JPEG: " + message);
            return std::nullopt;
        }
        // Other warnings (stray bytes between markers and the like) leave a complete picture.
    }
    if (cmyk) {
        // Photoshop-style CMYK JPEGs (practically all of them) store inverted values.
        const std::size_t count = static_cast<std::size_t>(w) * h;
        // Works in place: pixel i is read at i * 4 before being written at i * 3, so writing never
        // overtakes reading. With inverted values 255 means no ink, so each channel is colour
        // times black over 255, rounded: c = 200, k = 128 gives (25600 + 127) / 255 = 100.
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned c = pixels[i * 4], m = pixels[i * 4 + 1], y = pixels[i * 4 + 2],
                           k = pixels[i * 4 + 3];
            pixels[i * 3] = static_cast<std::uint8_t>((c * k + 127) / 255);
            pixels[i * 3 + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            pixels[i * 3 + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        }
        // Drops the unused last quarter, leaving exactly three bytes per pixel.
        pixels.resize(count * 3);
    }
    return Texture(w, h, TextureFormat::RGB24, std::move(pixels));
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

std::optional<Texture> DecodeImage(std::span<const std::uint8_t> bytes, std::string* error) {
    switch (DetectImageFormat(bytes)) {
        case ImageFileFormat::Png:
            return DecodePng(bytes, error);
        case ImageFileFormat::Jpeg:
            return DecodeJpeg(bytes, error);
        case ImageFileFormat::Unknown:
            break;
    }
    SetError(error, bytes.empty() ? "no image data" : "not a PNG or JPEG image");
    return std::nullopt;
}

// Puts the path in front of each reason, which DecodeImage cannot know.
std::optional<Texture> DecodeImageFile(const fs::path& path, std::string* error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        SetError(error, path.string() + ": " + ec.message());
        return std::nullopt;
    }
    // Checked before the buffer is made, so an oversized file is never loaded.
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
    // A file that shrank since its size was taken gives a short read and fails here. An empty file
    // passes with zero bytes and is refused by DecodeImage as having no data.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        SetError(error, path.string() + ": read failed");
        return std::nullopt;
    }
    std::string reason;
    std::optional<Texture> texture = DecodeImage(bytes, &reason);
    if (!texture) {
        SetError(error, path.string() + ": " + reason);
        return std::nullopt;
    }
    // The texture is named after the file without directory or last extension: art/wood.png
    // becomes "wood".
    texture->name = path.stem().string();
    return texture;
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
