// The network sweep and the connection test against printers on 127.0.0.n.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loopback_hosts.hpp"
#include "printer/discovery.hpp"

using namespace std::chrono_literals;
using vost::printer::discovery::DiscoveredNetworkPrinter;
using vost::printer::discovery::probe_printer_host;
using vost::printer::discovery::sweep_network;
using vost::printer::discovery::SweepOptions;
using vost::printer::discovery::test_tcp;
using vost::testing::LoopbackHosts;

namespace {

// Each silent host costs this long, so the sequential sweep below pays it once per silent address,
// while the concurrent one can overlap the waits.
constexpr auto kTimeout = 150ms;

// The sweep as the page's command defines it: one host after another.
std::vector<DiscoveredNetworkPrinter> one_after_another(std::string_view subnet,
                                                        std::uint16_t port) {
    std::vector<DiscoveredNetworkPrinter> found;
    // Covers 1 to 254, leaving out 0 and 255, the network and broadcast addresses of a /24 subnet.
    // The results come out in ascending order because the hosts are asked in that order.
    for (unsigned host = 1; host <= 254; ++host) {
        if (auto printer =
                probe_printer_host(subnet, static_cast<std::uint8_t>(host), port, kTimeout))
            found.push_back(*printer);
    }
    return found;
}

TEST(NetworkSweep, FindsTheAnsweringHostsInOrderWhateverTheConcurrency) {
    // The first list answers and the second stays silent. The answering hosts are given unsorted,
    // so the ascending result cannot merely echo this order.
    LoopbackHosts hosts({254, 3, 77}, {5, 200});
    std::vector<DiscoveredNetworkPrinter> expected = {
        {"127.0.0.3", hosts.port()}, {"127.0.0.77", hosts.port()}, {"127.0.0.254", hosts.port()}};
    // 1 makes the sweep sequential, and 300 exceeds the 254 hosts, so the limit may be larger than
    // the work.
    for (std::size_t in_flight : {1u, 4u, 64u, 300u}) {
        EXPECT_EQ(sweep_network("127.0.0", hosts.port(), SweepOptions{kTimeout, in_flight}),
                  expected)
            << in_flight << " in flight";
    }
    EXPECT_EQ(one_after_another("127.0.0", hosts.port()), expected);
}

TEST(NetworkSweep, TheSubnetIsTakenAsTyped) {
    LoopbackHosts hosts({1}, {});
    // Host 1 is listening throughout, so an empty result comes from the subnet text: neither
    // blanks nor commas are repaired here.
    for (const char* subnet : {"127.0.0.", " 127.0.0", "127,0,0", "localhost", ""}) {
        EXPECT_THAT(sweep_network(subnet, hosts.port(), SweepOptions{kTimeout, 64}),
                    ::testing::IsEmpty())
            << subnet;
        EXPECT_EQ(probe_printer_host(subnet, 1, hosts.port(), kTimeout), std::nullopt) << subnet;
    }
    EXPECT_EQ(probe_printer_host("127.0.0", 1, hosts.port(), kTimeout),
              (DiscoveredNetworkPrinter{"127.0.0.1", hosts.port()}));
}

TEST(ConnectionTest, TrueOnlyForAHostThatAccepts) {
    LoopbackHosts hosts({9}, {10});
    struct Case {
        const char* ip;
        bool expected;
    };
    // Unlike the sweep's subnet, this address is repaired first: " 127,0,0,9\t" becomes 127.0.0.9.
    // A host name or an address carrying its own port still gives false.
    for (const Case& c :
         {Case{"127.0.0.9", true}, Case{" 127,0,0,9\t", true}, Case{"127.0.0.10", false},  // silent
          Case{"127.0.0.11", false},  // refuses
          Case{"localhost", false}, Case{"127.0.0.9:1", false}, Case{"", false}}) {
        EXPECT_EQ(test_tcp(c.ip, hosts.port(), kTimeout), c.expected) << c.ip;
    }
}

}  // namespace
