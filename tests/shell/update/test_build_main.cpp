// The program's entry for the test builds of the install-and-restart test; each build packs the
// test page under its own function name.
#include <cstdlib>

#include "lib.hpp"
#include "platform/assets.hpp"

namespace vost::generated {
platform::AssetTable VOST_ASSETS_FUNCTION();
}

int main(int argc, char** argv) {
    std::exit(vost::run(argc, argv, &vost::generated::VOST_ASSETS_FUNCTION));
}
