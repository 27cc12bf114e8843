/*
 * Names threads and runs a body on a thread with a chosen stack size. run_on_thread_and_join packs
 * the name and body into a ThreadStart on the heap; thread_main takes it over, names its thread
 * and runs the body before the caller's join returns.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace vost::platform {

void set_current_thread_name(std::string_view name) {
    std::string cut(name.substr(0, 15));
    // Do not leave half of a multi-byte character at the end.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
        cut.pop_back();
    // Fourteen ASCII letters and "é" (C3 A9) are cut after C3; that lead byte is dropped here and
    // 14 bytes stay.
    if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0)
        cut.pop_back();
    pthread_setname_np(pthread_self(), cut.c_str());
}

namespace {
struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    set_current_thread_name(start->name);
    start->body();
    return nullptr;
}
}  // namespace

std::expected<void, std::string> run_on_thread_and_join(std::string_view name,
                                                        std::size_t stack_size,
                                                        std::function<void()> body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_size);
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return std::unexpected(std::string(std::strerror(rc)));
    // The new thread owns the object now; on the failure path above it is still ours and is freed.
    start.release();
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace vost::platform
