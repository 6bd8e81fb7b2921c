// The picture browser's folder: where the player's pictures folder is, what one folder lists, a
// thumbnail; and the size an imported picture is brought to.
#include "menu/GalleryFolder.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/ImportPicture.h"
#include "platform/render/ImageCodec.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// Gives a test an empty folder of its own. Leftovers of an earlier run are deleted first, because
// the listing tests compare the complete contents; two tests sharing a name would wipe each
// other's files.
fs::path Scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("gallery_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(ImportedPictureSize, TheLongerSideComesTo512ByTheFloatRatioTruncated) {
    struct Case {
        int w, h, ew, eh;
    };
    // Worked rows: 600 x 400 has the ratio 512/600 = 0.853, and 400 times that is 341.3, cut to
    // 341. 1000 x 3 gives 1.5, cut to 1. 500 x 300 already fits and is not enlarged.
    for (const Case& c : std::vector<Case>{{1024, 768, 512, 384},
                                           {768, 1024, 384, 512},
                                           {1024, 512, 512, 256},
                                           {512, 512, 512, 512},
                                           {2048, 2048, 512, 512},
                                           {600, 400, 512, 341},
                                           {500, 300, 500, 300},
                                           {1000, 3, 512, 1},
                                           {4000, 3000, 512, 384},
                                           {513, 1025, 256, 512}}) {
        const ImportSize got = ImportedPictureSize(c.w, c.h);
        EXPECT_EQ(got.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(got.height, c.eh) << c.w << "x" << c.h;
    }
}

TEST(ImportRefusal, APictureTheSmallestCutCannotPlayIsRefusedWithWhyInWords) {
    const char* wide = "This picture is too wide to cut into pieces.";
    const char* tall = "This picture is too tall to cut into pieces.";
    const char* small = "This picture is too small to cut into pieces.";
    struct Case {
        int w, h;             // as the import brought it (ImportedPictureSize)
        const char* refusal;  // nullptr: it can be played
    };
    // The limits come from the smallest cut, 4 across. At 512 x 64 a cell is 128 wide and 64 is
    // exactly half of it, which makes no row; one more pixel makes one. At 36 x 512 a cell is 9,
    // so 56 rows take 504 pixels and the 8 left over, more than half a cell, add a 57th row, which
    // is refused.
    for (const Case& c : std::vector<Case>{
             {512, 0, wide},      // an 8000 x 10 strip
             {512, 64, wide},     // 4 across: cells of 128, half a cell is no row
             {512, 65, nullptr},  // the widest a 512-wide picture can be
             {32, 8, nullptr},    // the smallest picture: one row of four 8 x 8 pieces
             {31, 8, small},      // pieces 7 pixels wide
             {32, 7, small},      // pieces 7 pixels high
             {20, 20, small},
             {0, 512, tall},  // a strip the other way
             {1, 512, tall},  // a 10 x 3000 needle: narrower than the cut
             {3, 3, small},
             {37, 512, nullptr},  // 56 rows at 4 across
             {36, 512, tall},     // 57 rows
             {512, 384, nullptr},
             {384, 512, nullptr},
         }) {
        const std::optional<std::string> got = ImportRefusal(c.w, c.h);
        if (c.refusal == nullptr) {
            // Reading *got is sound here because gtest evaluates the streamed message only when
            // the expectation fails, and it fails only when got holds a text.
            EXPECT_FALSE(got) << c.w << "x" << c.h << ": " << *got;
        } else {
            EXPECT_EQ(got.value_or("(played)"), c.refusal) << c.w << "x" << c.h;
        }
    }
}

// A JPEG with an EXIF segment of one Orientation entry, right after its start marker.
std::vector<std::uint8_t> WithOrientation(const std::vector<std::uint8_t>& jpeg, std::uint8_t orientation) {
    // The length 0x0022 counts its own two bytes but not the marker before it, so the 36 bytes
    // here give 34; it must be changed along with the contents. The orientation is a 16-bit value
    // at the front of a four-byte field, high byte first, followed by two bytes of padding.
    const std::vector<std::uint8_t> segment = {
        0xFF, 0xE1,        0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,     // APP1, 34 bytes
        'M',  'M',         0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,  // big-endian, IFD0 at 8, 1 entry
        0x01, 0x12,        0x00, 0x03, 0x00, 0x00, 0x00, 0x01,              // Orientation, SHORT, 1
        0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};             // the value, no next IFD
    // The first two bytes are the JPEG start marker, which has to stay in front of the segment.
    // The input must hold at least those two bytes.
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(MakeGalleryThumbnail, APhotoStoredSidewaysIsShownUpright) {
    // Stored 400 x 200 with red above blue; orientation 6 shows it a quarter turn clockwise:
    // 200 x 400, blue on the left, red on the right.
    Texture stored(400, 200, TextureFormat::RGB24);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            // Red fills the rows from 100 up and counts as the upper half, since row 0 of a
            // Texture is the bottom one.
            stored.SetPixel(x, y, y >= 100 ? Color32{230, 20, 20, 255} : Color32{20, 20, 230, 255});
        }
    }
    const auto jpeg = EncodeJpeg(stored, 90);
    ASSERT_TRUE(jpeg);
    const fs::path dir = Scratch("turned");
    const std::vector<std::uint8_t> bytes = WithOrientation(*jpeg, 6);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the thumbnail is made from it.
    std::ofstream(dir / "portrait.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::optional<Texture> thumb = MakeGalleryThumbnail(dir / "portrait.jpg", 128);
    ASSERT_TRUE(thumb.has_value());
    // The upright 200 x 400 picture is scaled by 128/400 to 64 x 128. Ignoring the orientation
    // would give 128 x 64.
    EXPECT_EQ(thumb->width(), 64);
    EXPECT_EQ(thumb->height(), 128);
    // Columns 10 and 54 lie well away from the colour border at 32, where scaling blends the two.
    // The threshold of 180 leaves room below the original 230 for JPEG loss.
    EXPECT_GT(thumb->GetPixel(10, 64).b, 180);  // left: blue
    EXPECT_GT(thumb->GetPixel(54, 64).r, 180);  // right: red
}

TEST(PicturesFolder, TheDesktopsNameWinsElseHomePictures) {
    const fs::path dir = Scratch("dirs");
    const fs::path home = "/home/ana";
    // Each call overwrites the file, so a case sees only its own lines. The stream is a temporary
    // and is closed before PicturesFolder reads the file.
    const auto with = [&](const std::string& body) {
        std::ofstream(dir / "user-dirs.dirs") << body;
        return PicturesFolder(home, dir / "user-dirs.dirs");
    };
    EXPECT_EQ(PicturesFolder(home, dir / "missing"), home / "Pictures");
    EXPECT_EQ(with("# written by the "
                   "desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Slike\"\n"),
              home / "Slike");
    EXPECT_EQ(with("XDG_PICTURES_DIR=\"/data/photos\"\n"), fs::path("/data/photos"));
    // A value that comes down to the home folder itself is not taken as a pictures folder; the
    // default is used, as it is for the relative path and the commented line below.
    EXPECT_EQ(with("XDG_PICTURES_DIR=\"$HOME/\"\n"), home / "Pictures");
    EXPECT_EQ(with("XDG_PICTURES_DIR=\"relative/photos\"\n"), home / "Pictures");
    EXPECT_EQ(with("#XDG_PICTURES_DIR=\"$HOME/Old\"\n"), home / "Pictures");
    // Without a home there is nothing to build the default from, and the file still holds only the
    // commented line of the last case, so the result is an empty path.
    EXPECT_TRUE(PicturesFolder("", dir / "user-dirs.dirs").empty());
}

TEST(ListGalleryFolder, FoldersAndPicturesByNameWithoutHiddenOrOtherFiles) {
    const fs::path dir = Scratch("list");
    fs::create_directories(dir / "Summer");
    fs::create_directories(dir / "autumn");
    fs::create_directories(dir / ".cache");
    // The files hold a single "x", so they are listed by their extension and not their content,
    // and .JPG counts like .jpg.
    for (const char* name : {"b.JPG", "a.png", "c.jpeg", "notes.txt", ".hidden.png"}) {
        std::ofstream(dir / name) << "x";
    }
    const GalleryListing listing = ListGalleryFolder(dir);
    EXPECT_TRUE(listing.error.empty());
    // Names are ordered without regard to case: by plain byte values "Summer" would come before
    // "autumn".
    EXPECT_EQ(listing.folders, (std::vector<fs::path>{dir / "autumn", dir / "Summer"}));
    EXPECT_EQ(listing.pictures, (std::vector<fs::path>{dir / "a.png", dir / "b.JPG", dir / "c.jpeg"}));
    const GalleryListing missing = ListGalleryFolder(dir / "gone");
    EXPECT_FALSE(missing.error.empty());
    EXPECT_TRUE(missing.folders.empty() && missing.pictures.empty());
}

TEST(ListGalleryFolder, AFullFolderKeepsItsFirstEntriesByNameFoldersFirst) {
    const fs::path dir = Scratch("full");
    for (const char* name : {"d2", "d1"}) {
        fs::create_directories(dir / name);
    }
    // Created out of order, so that keeping a.png below shows the choice is made by name.
    for (const char* name : {"c.png", "a.png", "b.png"}) {
        std::ofstream(dir / name) << "x";
    }
    // The limit counts folders and pictures together: two folders leave room for one picture out
    // of three.
    const GalleryListing some = ListGalleryFolder(dir, 3);
    EXPECT_TRUE(some.truncated);
    EXPECT_EQ(some.folders, (std::vector<fs::path>{dir / "d1", dir / "d2"}));
    EXPECT_EQ(some.pictures, (std::vector<fs::path>{dir / "a.png"}));
    // Five entries under a limit of five fit exactly, which does not count as truncated.
    const GalleryListing all = ListGalleryFolder(dir, 5);
    EXPECT_FALSE(all.truncated);
    EXPECT_EQ(all.pictures.size(), 3u);
    EXPECT_EQ(ListGalleryFolder(dir, 1).folders, (std::vector<fs::path>{dir / "d1"}));
    EXPECT_TRUE(ListGalleryFolder(dir, 1).pictures.empty());
}

TEST(ListGalleryFolder, AFolderThePlayerMayNotReadIsAnErrorNotAnEmptyFolder) {
    // Root is not held back by permission bits, so the folder would be listed and the test would
    // fail for no good reason.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    const fs::path dir = Scratch("locked");
    std::ofstream(dir / "a.png") << "x";
    fs::permissions(dir, fs::perms::none);
    const GalleryListing listing = ListGalleryFolder(dir);
    // Restored before the check, so that Scratch can delete the folder on the next run whatever
    // the result.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(listing.error.empty());
}

TEST(MakeGalleryThumbnail, ShrinksAReadablePictureAndRefusesAnUnreadableOne) {
    const fs::path dir = Scratch("thumb");
    // The pixels are left unset because only the sizes are checked: 400 x 200 scaled by 128/400
    // gives 128 x 64.
    Texture picture(400, 200, TextureFormat::RGB24);
    ASSERT_TRUE(WritePngFile(dir / "wide.png", picture));
    // The extension passes for a picture but the content does not decode, so the refusal has to
    // come from reading the file.
    std::ofstream(dir / "broken.png") << "not a picture";
    const std::optional<Texture> thumb = MakeGalleryThumbnail(dir / "wide.png", 128);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->width(), 128);
    EXPECT_EQ(thumb->height(), 64);
    EXPECT_FALSE(MakeGalleryThumbnail(dir / "broken.png", 128).has_value());
}

}  // namespace
}  // namespace pm
