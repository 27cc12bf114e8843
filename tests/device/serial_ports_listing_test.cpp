/*
 * Checks serial_ports::list() against a made-up /sys, so the result does not depend on the
 * machine's hardware. FakeSysfs builds the directory tree in a temporary folder, list_with_sysfs
 * forks a child that mounts this folder over /sys and lists the ports, and the JSON comes back
 * through a pipe to be compared. The tree must be complete before the fork and may be removed once
 * the child has ended. Without the rights for a private mount the test is skipped.
 */
#include "device/serial_ports.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace vost::device {
namespace {

namespace fs = std::filesystem;

// A fake /sys laid out like the kernel's: class/tty links into the device tree.
class FakeSysfs {
  public:
    // The bus directories come first because the subsystem links made in port() point at them.
    explicit FakeSysfs(fs::path root) : root_(std::move(root)) {
        fs::create_directories(root_ / "class/tty");
        fs::create_directories(root_ / "bus/pci");
        fs::create_directories(root_ / "bus/platform");
    }
    // A USB adapter: the tty sits below the interface, the ids on the device above it.
    void usb_port(const std::string& tty, const std::string& usb_dev, bool under_interface_tty,
                  std::map<std::string, std::string> attributes) {
        fs::path device = root_ / "devices/pci0000:00/0000:00:14.0/usb1" / usb_dev;
        fs::path interface = device / (usb_dev + ":1.0");
        // Two layouts occur. ttyUSB0 has a directory of its own, 1-2:1.0/ttyUSB0/tty/ttyUSB0,
        // while ttyACM0 sits directly below the interface, 1-3:1.0/tty/ttyACM0.
        fs::path tty_dir =
            under_interface_tty ? interface / tty / "tty" / tty : interface / "tty" / tty;
        fs::create_directories(tty_dir);
        // The target counts from tty_dir. Three levels up from the first layout is the interface,
        // so the link goes down to the tty's own directory. From the second it is the USB device,
        // so it goes down to the interface.
        fs::create_directory_symlink(
            under_interface_tty ? "../../../" + tty : "../../../" + usb_dev + ":1.0",
            tty_dir / "device");
        for (const auto& [key, value] : attributes)
            write(device / key, value);
        link(tty, tty_dir);
    }
    void port(const std::string& tty, const fs::path& device_rel, const std::string& bus) {
        fs::path device = root_ / "devices" / device_rel;
        fs::path tty_dir = device / "tty" / tty;
        fs::create_directories(tty_dir);
        // Climbs from device/tty/name to the parent of the device and comes back down by the
        // device's own name.
        fs::create_directory_symlink("../../../" + device.filename().string(), tty_dir / "device");
        // An empty bus leaves the subsystem link out, so such a device can be told only by its
        // place in the tree or its name.
        if (!bus.empty())
            fs::create_directory_symlink(fs::relative(root_ / "bus" / bus, device),
                                         device / "subsystem");
        link(tty, tty_dir);
    }

  private:
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the next step.
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    // The target is relative so that it stays inside the tree when that is mounted at /sys. An
    // absolute one would lead back to the temporary folder.
    void link(const std::string& tty, const fs::path& tty_dir) {
        fs::create_directory_symlink(fs::relative(tty_dir, root_ / "class/tty"),
                                     root_ / "class/tty" / tty);
    }
    fs::path root_;
};

// Lists the ports inside a private mount namespace whose /sys is `fake`; the child reports the
// result as JSON through a pipe. Empty when the namespace cannot be made (not root).
std::optional<nlohmann::ordered_json> list_with_sysfs(const fs::path& fake) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The order matters: first a mount namespace of its own, then private propagation for the
        // whole tree, then the bind mount. Without the middle step the fake /sys could spread to
        // the rest of the system. Status 77 tells the parent that this setup failed.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(fake.c_str(), "/sys", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        auto ports = serial_ports::list();
        std::string text = ports ? nlohmann::ordered_json(*ports).dump()
                                 : nlohmann::ordered_json(ports.error()).dump();
        ssize_t ignored = ::write(fds[1], text.data(), text.size());
        (void)ignored;
        ::_exit(ports ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reads until end of file, which comes only because the parent has closed its own copy of the
    // write end. Reading goes before waitpid, as a child blocked on a full pipe would never exit.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a failed setup or a killed child counts as no result. Status 1 means that list() itself
    // failed, and the check below then prints its error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    return nlohmann::ordered_json::parse(text);
}

TEST(SerialPortListing, ReadsKindsAndUsbDetailsFromSysfs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace needs root";
    // The process id keeps test runs at the same time apart, and the removal clears what an
    // earlier run with the same id left behind.
    fs::path root = fs::temp_directory_path() / ("vost-sysfs-" + std::to_string(::getpid()));
    fs::remove_all(root);
    FakeSysfs sys(root);
    sys.usb_port("ttyUSB0", "1-2", true,
                 {{"busnum", "1\n"},
                  {"devnum", "5\n"},
                  {"idVendor", "0403\n"},
                  {"idProduct", "6001\n"},
                  {"manufacturer", "FTDI\n"},
                  {"product", "FT232R USB UART\n"},
                  {"serial", "A50285BI\n"}});
    // The manufacturer holds nothing but blanks and must be missing from the result. The values
    // end in a newline, as in the kernel's files, which must not reach the output either.
    sys.usb_port("ttyACM0", "1-3", false,
                 {{"busnum", "1\n"},
                  {"devnum", "7\n"},
                  {"idVendor", "2a3b\n"},
                  {"idProduct", "00ff\n"},
                  {"manufacturer", "   \n"}});
    sys.port("ttyS4", "pci0000:00/0000:00:16.3", "pci");
    sys.port("ttyAMA0", "platform/soc/fe201000.serial", "platform");
    // The path runs through a USB device, yet the expected kind is bluetooth.
    sys.port("rfcomm0", "pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/bluetooth/hci0", "");
    // A virtual console, which must not be listed: the expected array has five entries for the six
    // ports made here.
    sys.port("tty0", "virtual", "");

    auto listed = list_with_sysfs(root);
    // Removed before the skip below so that the folder goes away in that case too.
    fs::remove_all(root);
    if (!listed)
        GTEST_SKIP() << "no private mount namespace here";

    std::vector<nlohmann::ordered_json> ports(listed->begin(), listed->end());
    // Sorted by name so that the comparison does not depend on the order in which the directory is
    // read.
    std::sort(ports.begin(), ports.end(),
              [](const auto& a, const auto& b) { return a["name"] < b["name"]; });
    // The ids are hexadecimal text in the files and numbers here: "2a3b" is 10811 and "00ff" is
    // 255.
    const nlohmann::ordered_json expected = nlohmann::ordered_json::array({
        {{"name", "/dev/rfcomm0"}, {"kind", {{"type", "bluetooth"}}}},
        {{"name", "/dev/ttyACM0"}, {"kind", {{"type", "usb"}, {"vid", 0x2a3b}, {"pid", 0xff}}}},
        {{"name", "/dev/ttyAMA0"}, {"kind", {{"type", "unknown"}}}},
        {{"name", "/dev/ttyS4"}, {"kind", {{"type", "pci"}}}},
        {{"name", "/dev/ttyUSB0"},
         {"kind",
          {{"type", "usb"},
           {"vid", 0x0403},
           {"pid", 0x6001},
           {"manufacturer", "FTDI"},
           {"product", "FT232R USB UART"},
           {"serialNo", "A50285BI"}}}},
    });
    EXPECT_EQ(nlohmann::ordered_json(ports), expected);
}

}  // namespace
}  // namespace vost::device
