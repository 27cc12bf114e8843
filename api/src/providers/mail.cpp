/*
 * Writes mail messages to a file as JSON lines and picks the mailer from a setting. An empty
 * setting gives a mailer whose send always fails, and an unknown one gives an error text instead
 * of a mailer.
 */
#include "providers/mail.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace brenvika::providers {

namespace {
constexpr std::string_view kRecordPrefix = "record:";
}  // namespace

std::expected<void, std::string> UnconfiguredMailer::send(const MailMessage&) {
    return std::unexpected("this build has no mail transport");
}

std::expected<void, std::string> RecordingMailer::send(const MailMessage& message) {
    const nlohmann::json line{
        {"to", message.to}, {"subject", message.subject}, {"text", message.text}};
    // Line breaks in the message are escaped, so one message stays one line. Invalid UTF-8 is
    // replaced rather than making dump throw.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(std::string("cannot open the mail record: ") + std::strerror(errno));
    // One write per line: a reader never sees half a message.
    const ssize_t written = ::write(fd, text.data(), text.size());
    // Kept before close, which may overwrite errno.
    const int saved = errno;
    ::close(fd);
    // A short write returns a count and sets no errno, so it is reported as EIO; only a result
    // below zero uses the saved value.
    if (written != static_cast<ssize_t>(text.size()))
        return std::unexpected(std::string("cannot write the mail record: ") +
                               std::strerror(written < 0 ? saved : EIO));
    return {};
}

std::expected<std::unique_ptr<Mailer>, std::string> make_mailer(std::string_view setting) {
    if (setting.empty())
        return std::make_unique<UnconfiguredMailer>();
    if (setting.starts_with(kRecordPrefix) && setting.size() > kRecordPrefix.size())
        return std::make_unique<RecordingMailer>(std::string(setting.substr(kRecordPrefix.size())));
    return std::unexpected("MAIL_PROVIDER is not a provider of this build: " +
                           std::string(setting));
}

}  // namespace brenvika::providers
