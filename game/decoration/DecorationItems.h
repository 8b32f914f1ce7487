// DecorationItems.h: what the plating screens offer, as data.
//
// Four decoration categories, by the tag of their button:
//
//   cat  button               thumbnails            tags      x in the list   list width  item picture
//   1    "BT_plate.png"       "plate_thumb%d.png"   101-108   90 + 220 i      1760        "sushi6_plate%d.png"
//   2    "BT_sidedish.png"    "item_thumb%d.png"    201-210   90 + 220 i      2200        "tako_item%d.png"
//   3    "BT_sauce.png"       "sauce_thumb%d.png"   301-309   90 + 180 i      1620        "sushi6_sauce%d.png"
//   4    "BT_chopstick.png"   "stick_thumb%d.png"   401-408   80 + 180 i      1440        "sushi_stick%d.png"
//
// Every thumbnail stands at y 65 in the list; i counts from 0 and the item number (%d) is
// tag - 100 * category. The odd items are locked behind a rewarded video, except the ninth sauce:
// 17 locks, ids 11 to 27 in tag order, each with its badge "video_btn.png" at (75, 60) on the
// thumbnail ((45, 30) on the chopsticks). Both plating screens use these ids and the same stored
// keys (videoLockKey), so a lock opened on one is open on the other.
//
// The two plating screens differ only in what PlatingVariant holds.
#pragma once

#include <engine/math.h>

#include <array>
#include <string>
#include <vector>

namespace decoration {

inline constexpr int kCategoryCount = 4;
inline constexpr int kFirstLockId = 11;
inline constexpr int kLastLockId = 27;
inline constexpr int kLockCount = kLastLockId - kFirstLockId + 1;
inline constexpr float kThumbY = 65;

struct Category {
    int tag = 0;                 // 1 to 4: the button's tag
    const char* button = nullptr;      // the button's picture
    const char* thumbnail = nullptr;   // printf pattern of the thumbnails, %d = item number
    const char* picture = nullptr;     // printf pattern of the item pictures, %d = item number
    int itemCount = 0;
    float firstX = 0, spacing = 0;   // thumbnail i stands at (firstX + spacing * i, kThumbY)
    float innerWidth = 0;        // the list's inner width while the category shows
    engine::Vec2 badge;      // where the lock badge sits on a thumbnail
};

struct Item {
    int tag = 0;          // 100 * category + number
    int category = 0;     // 1 to 4
    int number = 0;       // 1 to the category's item count
    int lockId = 0;       // 0: free
    std::string thumbnail;
    std::string picture;
    engine::Vec2 position;  // in the list
};

// The four categories, by tag - 1.
const std::array<Category, kCategoryCount>& categories();
// Null unless 1 <= tag <= 4.
const Category* categoryByTag(int tag);
// All 35 items, by category, then number.
const std::vector<Item>& items();
// The items of one category (empty for an unknown one).
std::vector<const Item*> itemsOf(int category);
// Null for a tag that names no item.
const Item* itemByTag(int tag);
// The item a lock id belongs to; null outside 11 to 27.
const Item* itemByLock(int lockId);

// What tells Decoration (sushi, takoyaki) and Decoration1 (okonomiyaki, tempura) apart.
struct PlatingVariant {
    const char* className = nullptr;
    std::array<int, 2> foods{};        // the FoodIndex values it plates
    std::array<int, 2> storyCards{};   // LevelNumber for foods[0], foods[1]
    float plateScale = 0;                // times designScaleMin
    float bowlScale = 0;                 // times designScaleMin
    bool sidePlate = false;                  // the side dish sits on its own plate that slides in
    bool moreGamesIdleOffline = false;       // More games does nothing more while offline
    // The side dish: parent plate's space, its scale, hidden until the first choice.
    engine::Vec2 sideItemPosition;
    float sideItemScale = 0;
    bool sideItemHidden = false;
};

const PlatingVariant& decorationVariant();   // Decoration
const PlatingVariant& decoration1Variant();  // Decoration1
// The story card the variant's story board shows for this dish (0 when it does not plate it).
int storyCardFor(const PlatingVariant& variant, int foodIndex);

}  // namespace decoration
