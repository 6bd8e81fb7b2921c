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

// The test temporary folder can outlive a run, so an old folder of this name is deleted first;
// leftover files would otherwise turn up in the listings. Each test passes its own name to stay
// apart from the others.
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
    // 600x400 scales by 512/600, so the height is 341.33 and is cut to 341. For 1000x3 the height
    // is 1.536, cut to 1, and for 513x1025 the width is 256.25, cut to 256. 500x300 already fits
    // and is not enlarged.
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

TEST(PicturesFolder, TheDesktopsNameWinsElseHomePictures) {
    const fs::path dir = Scratch("dirs");
    const fs::path home = "/home/ana";
    // Each call overwrites the file with a new body. The stream is a temporary, destroyed at the
    // end of its statement, so the text is flushed and closed before PicturesFolder reads it.
    const auto with = [&](const std::string& body) {
        std::ofstream(dir / "user-dirs.dirs") << body;
        return PicturesFolder(home, dir / "user-dirs.dirs");
    };
    EXPECT_EQ(PicturesFolder(home, dir / "missing"), home / "Pictures");
    EXPECT_EQ(with("# written by the "
                   "desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Slike\"\n"),
              home / "Slike");
    EXPECT_EQ(with("XDG_PICTURES_DIR=\"/data/photos\"\n"), fs::path("/data/photos"));
    // An entry naming the home folder itself falls back to Pictures, as does the relative path
    // below. The commented-out line after that must not be read as a setting, though it contains
    // the variable's name.
    EXPECT_EQ(with("XDG_PICTURES_DIR=\"$HOME/\"\n"), home / "Pictures");
    EXPECT_EQ(with("XDG_PICTURES_DIR=\"relative/photos\"\n"), home / "Pictures");
    EXPECT_EQ(with("#XDG_PICTURES_DIR=\"$HOME/Old\"\n"), home / "Pictures");
    // Without a home folder there is nothing to put Pictures under, so the result is empty rather
    // than a relative path.
    EXPECT_TRUE(PicturesFolder("", dir / "user-dirs.dirs").empty());
}

TEST(ListGalleryFolder, FoldersAndPicturesByNameWithoutHiddenOrOtherFiles) {
    const fs::path dir = Scratch("list");
    fs::create_directories(dir / "Summer");
    fs::create_directories(dir / "autumn");
    fs::create_directories(dir / ".cache");
    // The files hold just "x", so pictures are told by extension, in either case, and not by
    // content. Mixed case also checks the sorting: by byte value "Summer" would come before
    // "autumn".
    for (const char* name : {"b.JPG", "a.png", "c.jpeg", "notes.txt", ".hidden.png"}) {
        std::ofstream(dir / name) << "x";
    }
    const GalleryListing listing = ListGalleryFolder(dir);
    EXPECT_TRUE(listing.error.empty());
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
    for (const char* name : {"c.png", "a.png", "b.png"}) {
        std::ofstream(dir / name) << "x";
    }
    // The limit counts folders and pictures together: two folders use up two of the three places,
    // leaving one for a.png. The limit of 5 below equals the number of entries, which must not
    // count as truncated. With 1, the second folder is dropped too.
    const GalleryListing some = ListGalleryFolder(dir, 3);
    EXPECT_TRUE(some.truncated);
    EXPECT_EQ(some.folders, (std::vector<fs::path>{dir / "d1", dir / "d2"}));
    EXPECT_EQ(some.pictures, (std::vector<fs::path>{dir / "a.png"}));
    const GalleryListing all = ListGalleryFolder(dir, 5);
    EXPECT_FALSE(all.truncated);
    EXPECT_EQ(all.pictures.size(), 3u);
    EXPECT_EQ(ListGalleryFolder(dir, 1).folders, (std::vector<fs::path>{dir / "d1"}));
    EXPECT_TRUE(ListGalleryFolder(dir, 1).pictures.empty());
}

TEST(ListGalleryFolder, AFolderThePlayerMayNotReadIsAnErrorNotAnEmptyFolder) {
    // Permission bits do not stop root, so the listing would succeed and the check would fail for
    // no good reason.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    const fs::path dir = Scratch("locked");
    std::ofstream(dir / "a.png") << "x";
    fs::permissions(dir, fs::perms::none);
    const GalleryListing listing = ListGalleryFolder(dir);
    // Access is given back before the check, so that Scratch can empty and remove this folder on
    // the next run.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(listing.error.empty());
}

TEST(MakeGalleryThumbnail, ShrinksAReadablePictureAndRefusesAnUnreadableOne) {
    const fs::path dir = Scratch("thumb");
    Texture picture(400, 200, TextureFormat::RGB24);
    ASSERT_TRUE(WritePngFile(dir / "wide.png", picture));
    std::ofstream(dir / "broken.png") << "not a picture";
    // 400x200 shrinks by its longer side to 128, and the height follows: 200 * 128 / 400 = 64. The
    // broken file has a picture's extension but not its content, so it has to fail at decoding and
    // give no value.
    const std::optional<Texture> thumb = MakeGalleryThumbnail(dir / "wide.png", 128);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->width(), 128);
    EXPECT_EQ(thumb->height(), 64);
    EXPECT_FALSE(MakeGalleryThumbnail(dir / "broken.png", 128).has_value());
}

}  // namespace
}  // namespace pm
