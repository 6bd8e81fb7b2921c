// How many pieces across (`devision`) a board may be cut, on a phone and on the desktop. Apart
// from BoardChoices.h so that the board's arithmetic (BoardLayout.h) can hold its caps to it.
#pragma once

namespace pm {

// Phones offer 4 to 14 pieces across, the widths the game was made with. The desktop, with a
// mouse and a large window, also offers big boards of up to 40 across (about 1,200 pieces on a
// photograph). A phone build defines PIECEMERE_PHONE (Android builds are phones by themselves).
#if defined(PIECEMERE_PHONE) || defined(__ANDROID__)
inline constexpr bool kDesktopBoards = false;
#else
inline constexpr bool kDesktopBoards = true;
#endif

inline constexpr int kMinDevision = 4;
inline constexpr int kMaxDevision = 14;         // the widest board on a phone
inline constexpr int kMaxDesktopDevision = 40;  // the widest board on the desktop

// The widest board offered where the game runs (or, for tests, on a desktop or a phone).
[[nodiscard]] constexpr int MaxOfferedDevision(bool desktop = kDesktopBoards) {
    return desktop ? kMaxDesktopDevision : kMaxDevision;
}

[[nodiscard]] constexpr bool IsOfferedDevision(int devision, bool desktop = kDesktopBoards) {
    return devision >= kMinDevision && devision <= MaxOfferedDevision(desktop);
}

}  // namespace pm
