/*
 * Passes the embedded interface's table function to run and exits with its status.
 */
#include <cstdlib>

#include "lib.hpp"
#include "platform/assets.hpp"

namespace vost::generated {
platform::AssetTable interface_assets();
}

int main(int argc, char** argv) {
    std::exit(vost::run(argc, argv, &vost::generated::interface_assets));
}
