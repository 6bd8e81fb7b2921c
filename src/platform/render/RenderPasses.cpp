/*
 * Keeps one process-wide list of drawing callbacks sorted by order, and runs either its negative
 * orders or the rest on demand.
 */
#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/render/RenderDevice.h"

namespace pm::RenderPasses {
namespace {
struct Entry {
    int order;
    int token;
    Pass pass;
};
// Built on first use, so static initialisers elsewhere can already register.
std::vector<Entry>& passes() {
    static std::vector<Entry> p;
    return p;
}
int g_next = 1;

void DrawRange(RenderDevice& device, bool underWorld) {
    const auto snapshot = passes();  // a pass may add or remove passes
    for (const Entry& e : snapshot) {
        if ((e.order < 0) == underWorld) {
            e.pass(device);
        }
    }
}
}  // namespace

int Add(int order, Pass pass) {
    const int token = g_next++;
    passes().push_back({order, token, std::move(pass)});
    // Stable, so passes of equal order run in the order they were added.
    std::stable_sort(passes().begin(), passes().end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return token;
}

// An unknown token changes nothing; a pass removed during a draw can still run from that draw's
// snapshot.
void Remove(int token) {
    std::erase_if(passes(), [token](const Entry& e) { return e.token == token; });
}

void DrawUnderWorld(RenderDevice& device) {
    DrawRange(device, true);
}

void DrawOverWorld(RenderDevice& device) {
    DrawRange(device, false);
}

}  // namespace pm::RenderPasses
