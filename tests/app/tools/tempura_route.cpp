// tempura_route FOOD [ROUTES_DIR]: writes the whole route of one tempura food (tempura_route.h) to
// stdout as a script for `tamberlux --script`; the foods are brinjal, carrot, cucumber, fish,
// mushroom and pepper. ROUTES_DIR defaults to the source tree's tests/app/routes.
#include "../tempura_route.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tempura_route FOOD [ROUTES_DIR]\n");
        return 2;
    }
    std::string dir = argc == 3 ? argv[2] : TAMBERLUX_ROUTES;
    if (dir.empty() || dir.back() != '/') dir += '/';
    for (const tempura_route::Food& food : tempura_route::kFoods) {
        if (argv[1] != std::string(food.name)) continue;
        const std::string script = tempura_route::compose(dir, food);
        if (script.empty()) {
            std::fprintf(stderr, "tempura_route: the route files in %s can't be read\n", dir.c_str());
            return 1;
        }
        std::fwrite(script.data(), 1, script.size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "tempura_route: no food \"%s\"\n", argv[1]);
    return 2;
}
