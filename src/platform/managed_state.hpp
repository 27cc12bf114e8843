#pragma once
// One value per type, shared by every command and thread of the application.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace vost::platform {

class ManagedState {
  public:
    // Places a value; a type that is already there keeps its first value (returns false).
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::unique_lock lock(mutex_);
        return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    // The value of type T, or null when none was placed.
    template <class T>
    std::shared_ptr<T> get() const {
        std::shared_lock lock(mutex_);
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end())
            return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

    // Drops every value (at the end of the application, in no particular order).
    void clear() {
        std::unordered_map<std::type_index, std::shared_ptr<void>> doomed;
        {
            std::unique_lock lock(mutex_);
            doomed.swap(values_);
        }
    }

  private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vost::platform
