/*
 * Turns one table row per decoration category into the full item list and answers lookups in it.
 * The list is built once, on the first call of items(), and is not changed afterwards, so the
 * pointers the lookups hand out stay valid. Free and locked items share that list, and a lock id
 * of 0 marks a free one.
 */
#include "decoration/DecorationItems.h"

#include <cstdio>

namespace decoration {

namespace {

// A row's place must equal its tag - 1, because categoryByTag indexes the table directly.
constexpr std::array<Category, kCategoryCount> kCategories{{
    {1, "BT_plate.png", "plate_thumb%d.png", "sushi6_plate%d.png", 8, 90, 220, 1760, {75, 60}},
    {2, "BT_sidedish.png", "item_thumb%d.png", "tako_item%d.png", 10, 90, 220, 2200, {75, 60}},
    {3, "BT_sauce.png", "sauce_thumb%d.png", "sushi6_sauce%d.png", 9, 90, 180, 1620, {75, 60}},
    {4, "BT_chopstick.png", "stick_thumb%d.png", "sushi_stick%d.png", 8, 80, 180, 1440, {45, 30}},
}};

std::string format(const char* pattern, int number) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

// Lock ids come from a counter that runs on across categories: plates get 11 to 14, side dishes 15
// to 19, sauces 20 to 23, chopsticks 24 to 27. The stored keys are made from these ids, so
// changing a count or the row order would tie saved unlocks to other items.
std::vector<Item> buildItems() {
    std::vector<Item> all;
    int nextLock = kFirstLockId;
    for (const Category& c : kCategories) {
        for (int n = 1; n <= c.itemCount; ++n) {
            Item item;
            item.tag = 100 * c.tag + n;
            item.category = c.tag;
            item.number = n;
            // Odd numbers are locked; the ninth sauce is the one odd item that is free.
            const bool locked = n % 2 == 1 && !(c.tag == 3 && n == 9);
            item.lockId = locked ? nextLock++ : 0;
            item.thumbnail = format(c.thumbnail, n);
            item.picture = format(c.picture, n);
            // The third sauce, for example, stands at 90 + 180 * 2 = 450.
            item.position = {c.firstX + c.spacing * float(n - 1), kThumbY};
            all.push_back(std::move(item));
        }
    }
    return all;
}

constexpr PlatingVariant kDecoration{
    "Decoration", {1, 4}, {5, 4}, 1.0f, 1.0f, false, true, {223, 226}, 1.0f, true,
};

constexpr PlatingVariant kDecoration1{
    "Decoration1", {2, 3}, {4, 5}, 0.8f, 0.85f, true, false, {104, 60}, 0.55f, false,
};

}  // namespace

const std::array<Category, kCategoryCount>& categories() { return kCategories; }

const Category* categoryByTag(int tag) {
    return tag >= 1 && tag <= kCategoryCount ? &kCategories[size_t(tag - 1)] : nullptr;
}

const std::vector<Item>& items() {
    static const std::vector<Item> all = buildItems();
    return all;
}

std::vector<const Item*> itemsOf(int category) {
    std::vector<const Item*> out;
    for (const Item& item : items())
        if (item.category == category) out.push_back(&item);
    return out;
}

const Item* itemByTag(int tag) {
    for (const Item& item : items())
        if (item.tag == tag) return &item;
    return nullptr;
}

const Item* itemByLock(int lockId) {
    // The range check also rejects 0, which would otherwise match the first free item, plate 102.
    if (lockId < kFirstLockId || lockId > kLastLockId) return nullptr;
    for (const Item& item : items())
        if (item.lockId == lockId) return &item;
    return nullptr;
}

const PlatingVariant& decorationVariant() { return kDecoration; }
const PlatingVariant& decoration1Variant() { return kDecoration1; }

// FoodIndex 4 in kDecoration sits at foods[1] and so gives storyCards[1], card 4.
int storyCardFor(const PlatingVariant& variant, int foodIndex) {
    for (size_t i = 0; i < variant.foods.size(); ++i)
        if (variant.foods[i] == foodIndex) return variant.storyCards[i];
    return 0;
}

}  // namespace decoration
