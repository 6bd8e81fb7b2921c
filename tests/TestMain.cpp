// The main of every unit-test binary: the tests run headless (SDL's dummy video and audio
// drivers) and without the image packs of the content service, which would otherwise arrive a
// moment after a menu starts and change what the scene tests count. A test that wants packs
// serves its own. Values already in the environment win.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("PIECEMERE_CONTENT_URL", "file:///nonexistent-piecemere-content", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
