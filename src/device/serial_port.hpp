#pragma once
// An open serial port on POSIX termios: one RAII owner of the descriptor, shared by the scale and
// printer transports. Works on real adapters and on pseudo-terminals (whose refusal of modem
// control lines is tolerated).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vost::device {

enum class SerialParity { None, Even, Odd };
enum class SerialFlowControl { None, Software, Hardware };

struct SerialPortOptions {
    std::uint32_t baud_rate = 9600;
    std::uint8_t data_bits = 8;  // 5, 6, 7 or 8
    SerialParity parity = SerialParity::None;
    std::uint8_t stop_bits = 1;  // 1 or 2
    SerialFlowControl flow_control = SerialFlowControl::None;
    bool exclusive = true;  // refuse other openers (TIOCEXCL)
    bool raise_dtr = true;  // DTR up right after opening
};

struct SerialError {
    enum class Kind {
        NoSuchDevice,      // the path names no device (absent or unplugged)
        PermissionDenied,  // the system refused access
        InvalidSettings,   // a setting the port or this code cannot apply
        TimedOut,          // a write could not proceed within its time-out
        Disconnected,      // the device hung up or vanished while open
        Io,                // any other system failure
    };
    Kind kind;
    std::string message;   // the system's error text (strerror) or a short English phrase
    int error_number = 0;  // errno when the failure came from the system, else 0
};

class SerialPort {
  public:
    // Opens `path` non-blocking and without becoming the controlling terminal, applies the
    // options in raw mode. Control-line requests the device refuses (ptys) are not fatal.
    static std::expected<SerialPort, SerialError> open(const std::string& path,
                                                       const SerialPortOptions& options);

    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Waits up to `timeout` for input (a blocking poll, no spinning) and reads at most
    // `buffer.size()` bytes. Returns the count, 0 when the time-out passed without data.
    // A hang-up or vanished device is SerialError::Kind::Disconnected.
    std::expected<std::size_t, SerialError> read(std::span<std::uint8_t> buffer,
                                                 std::chrono::milliseconds timeout);

    // Writes every byte, waiting at most `timeout` each time the output queue is full.
    std::expected<void, SerialError> write_all(std::span<const std::uint8_t> bytes,
                                               std::chrono::milliseconds timeout);

    // Waits until everything written has been transmitted (tcdrain).
    std::expected<void, SerialError> flush();

    std::expected<void, SerialError> set_rts(bool level);
    std::expected<void, SerialError> set_dtr(bool level);

    const std::string& path() const { return path_; }
    int native_handle() const { return fd_; }

  private:
    SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    void close() noexcept;

    int fd_ = -1;
    std::string path_;
};

}  // namespace vost::device
