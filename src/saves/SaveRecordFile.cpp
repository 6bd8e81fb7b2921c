#include "saves/SaveRecordFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/WorkerPool.h"
#include "platform/io/FileUtil.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/Texture.h"
#include "saves/SaveStructStream.h"

namespace pm {

nrbf::FileWriteResult WriteRecordFile(const std::filesystem::path& path, const SaveStruct& record) {
    const std::vector<std::uint8_t> bytes = SerializeSaveStruct(record);
    return nrbf::ReplaceFile(path, bytes);
}

namespace {

struct Mapping {
    void* map = nullptr;
    std::size_t size = 0;
};

// The file mapped read-only: without MAP_POPULATE, the parse reads only the pages it touches.
// Only a regular file is mapped (a FIFO opens without blocking and is refused; so is a device).
nrbf::Result<Mapping> MapFile(const std::filesystem::path& path, bool populate) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nrbf::Error{"cannot read the saved puzzle " + path.string() + ": " + std::strerror(errno)};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uintmax_t>(st.st_size) > kDefaultMaxFileBytes) {
        ::close(fd);
        return nrbf::Error{"cannot read the saved puzzle " + path.string() +
                           ": not a regular file of a record's size"};
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        return nrbf::Error{"cannot read the saved puzzle " + path.string() + ": " + std::strerror(errno)};
    }
    return Mapping{map, size};
}

std::span<const std::uint8_t> BytesOf(const Mapping& m) {
    return {static_cast<const std::uint8_t*>(m.map), m.size};
}

nrbf::Result<SaveStruct> ReadMapped(const std::filesystem::path& path, bool withPicture) {
    // With the picture, every page is read: they are mapped in one go rather than page by page.
    nrbf::Result<Mapping> m = MapFile(path, withPicture);
    if (!m) {
        return nrbf::Error{m.error()};
    }
    nrbf::Result<SaveStruct> record = DeserializeSaveStruct(BytesOf(*m), withPicture);
    ::munmap(m->map, m->size);
    if (!record) {
        return nrbf::Error{"the saved puzzle " + path.string() + " is damaged: " + record.error()};
    }
    return record;
}

}  // namespace

nrbf::Result<SaveStruct> ReadRecordFile(const std::filesystem::path& path, bool withPicture) {
    // Mapped, the picture is copied once, from the file's pages into its own bytes; read into
    // memory first, it would be copied twice.
    return ReadMapped(path, withPicture);
}

nrbf::Result<SaveStruct> ReadRecordFileListItem(const std::filesystem::path& path) {
    nrbf::Result<Mapping> m = MapFile(path, false);
    if (!m) {
        return nrbf::Error{m.error()};
    }
    nrbf::Result<SaveStruct> record = DeserializeSaveStructListItem(BytesOf(*m));
    ::munmap(m->map, m->size);
    if (!record) {
        return nrbf::Error{"the saved puzzle " + path.string() + " is damaged: " + record.error()};
    }
    return record;
}

MappedRecordPicture::~MappedRecordPicture() {
    // Letting go of a picture's worth of mapped pages takes a tenth of a millisecond or more,
    // which the board's first frame need not wait for: a worker does it.
    WorkerPool::Shared().Post([map = const_cast<void*>(map_), bytes = mapBytes_] { ::munmap(map, bytes); });
}

void MappedRecordPicture::Populate(std::span<const std::uint8_t> part) const {
#ifdef MADV_POPULATE_READ
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(part.data()) / page * page;
    const auto to = reinterpret_cast<std::uintptr_t>(part.data() + part.size());
    // Only a hint: where the system cannot, the pages are mapped as they are read.
    (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
#else
    (void)part;
#endif
}

nrbf::Result<RecordWithMappedPicture> ReadRecordFileMappingPicture(const std::filesystem::path& path) {
    nrbf::Result<Mapping> m = MapFile(path, false);
    if (!m) {
        return nrbf::Error{m.error()};
    }
    // The mapping belongs to the picture from here on, and goes with it.
    std::span<const std::uint8_t> view;
    nrbf::Result<SaveStruct> record = DeserializeSaveStruct(BytesOf(*m), false, &view);
    auto picture = std::make_shared<const MappedRecordPicture>(m->map, m->size, view);
    if (!record) {
        return nrbf::Error{"the saved puzzle " + path.string() + " is damaged: " + record.error()};
    }
    return RecordWithMappedPicture{std::move(*record), std::move(picture)};
}

std::optional<std::string> RecordPictureProblem(const SaveStruct& record) {
    return RecordPictureProblem(record, record.savedTextureData.size());
}

std::optional<std::string> RecordPictureProblem(const SaveStruct& record, std::size_t pictureBytes) {
    if (!IsKnownTextureFormat(record.textureFormat)) {
        return "unknown pixel format " + std::to_string(record.textureFormat);
    }
    const std::string size = std::to_string(record.texWidth) + " x " + std::to_string(record.texHeigth);
    if (record.texWidth < 1 || record.texHeigth < 1 || record.texWidth > kMaxRecordPictureSide ||
        record.texHeigth > kMaxRecordPictureSide) {
        return "a picture of " + size + " pixels";
    }
    const std::size_t needed =
        static_cast<std::size_t>(record.texWidth) * static_cast<std::size_t>(record.texHeigth) *
        static_cast<std::size_t>(BytesPerPixel(static_cast<TextureFormat>(record.textureFormat)));
    if (pictureBytes < needed) {
        return "a picture of " + size + " pixels in " + std::to_string(pictureBytes) +
               " bytes, fewer than the " + std::to_string(needed) + " it needs";
    }
    return std::nullopt;
}

}  // namespace pm
