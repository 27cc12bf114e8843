#pragma once
// Outgoing e-mail (password-reset codes, address verification). The provider is chosen by the
// MAIL_PROVIDER setting: unset, this build has no mail transport and says so; "record:<file>"
// appends every message as one JSON line to <file> instead of sending it (for tests and trials;
// the file then holds live reset codes, so the service warns about it at start).

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace brenvika::providers {

struct MailMessage {
    std::string to;
    std::string subject;
    std::string text;
};

class Mailer {
  public:
    virtual ~Mailer() = default;
    virtual bool configured() const = 0;
    // Never logs the message: it may carry a code.
    virtual std::expected<void, std::string> send(const MailMessage& message) = 0;
};

class UnconfiguredMailer final : public Mailer {
  public:
    bool configured() const override { return false; }
    std::expected<void, std::string> send(const MailMessage&) override;
};

class RecordingMailer final : public Mailer {
  public:
    explicit RecordingMailer(std::string path) : path_(std::move(path)) {}
    bool configured() const override { return true; }
    std::expected<void, std::string> send(const MailMessage& message) override;

  private:
    std::string path_;
    std::mutex mutex_;
};

// The provider a setting names; a failure text for a setting this build does not know.
std::expected<std::unique_ptr<Mailer>, std::string> make_mailer(std::string_view setting);

}  // namespace brenvika::providers
