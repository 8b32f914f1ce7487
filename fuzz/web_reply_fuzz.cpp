// libFuzzer target for the promotions web service's reply readers: the poster list of every turn
// in both orientations, the more-games list and the single-game reply, each given the same body.
// Whatever a reader accepts must hold only http or https URLs and no more entries than asked.
// Seed it with the sample replies (scripts/fuzz.sh makes them from tools/promo/).
#include "fuzz_check.h"
#include "shell/WebReply.h"

#include <engine/log.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kMoreGamesShown = 6;
using fuzz_check::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] { engine::setLogEnabled(false); return true; }();
    (void)quiet;
    const std::vector<char> body(data, data + size);
    // The callers count a reply this short as none and never hand it to a reader.
    if (body.size() < kMinReplyBytes) return 0;

    for (int turn = 1; turn <= 5; ++turn) {
        for (bool landscape : {false, true}) {
            if (auto slots = readPosterList(body, turn, landscape)) {
                for (const PosterSlot& s : *slots) require(isWebUrl(s.picture) && isWebUrl(s.link));
            }
        }
    }
    if (auto games = readMoreGames(body, kMoreGamesShown)) {
        require(games->size() <= kMoreGamesShown);
        for (const MoreGameEntry& g : *games) require(isWebUrl(g.icon) && isWebUrl(g.link));
    }
    if (auto single = readSingleGame(body)) {
        for (const SingleGameEntry& g : *single) require(isWebUrl(g.icon) && isWebUrl(g.link));
    }
    return 0;
}
