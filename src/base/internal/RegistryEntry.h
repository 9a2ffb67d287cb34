// One per-launch framework instance held in the module registry. The registry holds the
// entry's value under the module's name; emptying the registry's cache drops it, and the
// next get() loads the module again and builds a fresh instance. get() keeps a pointer to
// the loaded value, so the usual call does no lookup by name; the value clears that
// pointer when the registry drops it.
//
// A RegistryEntry is a constant-initialised object with a trivial destructor (define it
// at namespace scope, `constinit`), so it may be used from any static initialiser or
// destructor, including the registry's own destruction at exit.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "base/internal/RegistryEntry.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <memory>
#include <string>

#include "base/internal/FrameworkModules.h"
#include "engine/ModuleRegistry.h"

namespace playdock {

template <typename T>
class RegistryEntry {
public:
    // Builds the instance of a launch, at the first get() after the module was loaded.
    using Factory = std::shared_ptr<T> (*)();

    constexpr RegistryEntry(const char* name, Factory factory) : name_(name), factory_(factory) {}

    RegistryEntry(const RegistryEntry&) = delete;
    RegistryEntry& operator=(const RegistryEntry&) = delete;

    // The instance of the current launch: the module is loaded when the registry holds
    // none, the instance built when the loaded module holds none yet.
    std::shared_ptr<T> get() {
        current();
        return held_->instance;
    }

    // The instance that get() gives, without taking a share of it: for callers that use it
    // only until they return.
    T& current() {
        if (held_ == nullptr || !held_->instance) [[unlikely]] {
            prepare();
        }
        return *held_->instance;
    }

    // Whether the current launch's instance is built: current() would only return it.
    bool built() const { return held_ != nullptr && held_->instance; }

    // The module's name in the registry.
    const char* name() const { return name_; }

private:
    // The registry's value of the module: the instance once built.
    struct Held {
        explicit Held(RegistryEntry* entry) : owner(entry) {}
        ~Held() {
            if (owner->held_ == this) {
                owner->held_ = nullptr;
            }
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        RegistryEntry* owner;
        std::shared_ptr<T> instance;
    };

    // Loads the module when the registry holds none and builds the instance when the loaded
    // module holds none; kept out of current(), whose usual call is only the checks.
    [[gnu::noinline]] void prepare() {
        if (held_ == nullptr) {
            load();
        }
        if (!held_->instance) {
            held_->instance = factory_();
        }
    }

    // Loads the module (adding its loader to the framework's table) and keeps its value.
    void load() {
        addFrameworkModule(name_, [this](const std::string&) {
            return engine::ModuleValue(std::make_shared<Held>(this));
        });
        requireModule(name_);
        held_ =
            engine::ModuleRegistry::getInstance()->requireAs<std::shared_ptr<Held>>(name_).get();
    }

    const char* name_;
    Factory factory_;
    Held* held_ = nullptr;
};

}  // namespace playdock
