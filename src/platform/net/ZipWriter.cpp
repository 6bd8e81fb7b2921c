/*
 * Builds a zip archive in a growing libzip memory buffer and returns its bytes. Entries are first
 * registered by reference, then zip_close compresses and writes them all, and only after that is
 * the buffer read back. Each failure path releases what it still owns.
 */
#include "platform/net/ZipWriter.h"

#include <zip.h>

#include <cstdio>

namespace pm::net {

std::optional<std::vector<std::uint8_t>> WriteZip(const std::vector<ZipEntry>& entries, std::string* error) {
    // Copies libzip's reason into a string, so call it before the zip_error_t or the archive
    // holding that reason is released.
    const auto fail = [&](const char* what, zip_error_t* why) -> std::optional<std::vector<std::uint8_t>> {
        if (error) {
            *error = std::string(what) + (why ? std::string(": ") + zip_error_strerror(why) : std::string());
        }
        return std::nullopt;
    };
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &openError);
    if (!memory) {
        auto result = fail("no archive buffer", &openError);
        zip_error_fini(&openError);
        return result;
    }
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &openError);
    if (!archive) {
        auto result = fail("the archive cannot be started", &openError);
        zip_error_fini(&openError);
        // A failed open leaves the source with the caller; a successful one hands it to the
        // archive.
        zip_source_free(memory);
        return result;
    }
    zip_error_fini(&openError);
    // This second reference outlives the one zip_close or zip_discard drops, so every later exit
    // must free it.
    zip_source_keep(memory);  // the written bytes are read from it after zip_close
    for (const ZipEntry& entry : entries) {
        // The final 0 keeps ownership with the caller: libzip reads these bytes during zip_close,
        // so `entries` must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            data ? zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8) : zip_int64_t{-1};
        if (index < 0) {
            if (data) {
                // Only a successful zip_file_add takes over `data`.
                zip_source_free(data);
            }
            auto result =
                fail(("entry \"" + entry.name + "\" cannot be added").c_str(), zip_get_error(archive));
            zip_discard(archive);
            zip_source_free(memory);
            return result;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        auto result = fail("the archive cannot be written", zip_get_error(archive));
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        zip_source_free(memory);
        return result;
    }
    std::vector<std::uint8_t> bytes;
    if (zip_source_open(memory) == 0) {
        zip_source_seek(memory, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(memory);
        zip_source_seek(memory, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            const zip_int64_t got = zip_source_read(memory, bytes.data(), bytes.size());
            // A failed read (-1) empties the vector, which the check below turns into an error.
            bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        zip_source_close(memory);
    }
    zip_source_free(memory);
    if (bytes.empty()) {
        return fail("the written archive cannot be read back", nullptr);
    }
    return bytes;
}

}  // namespace pm::net
