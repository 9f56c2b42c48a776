#pragma once
// A process-wide current implementation of a service (message boxes, the
// desktop) that tests and batch runs swap for a double; the real one stands
// in whenever none is installed.

#include <memory>
#include <mutex>

namespace os {

template <class Service, class Real>
class Current {
public:
    Service& get() {
        std::lock_guard lock(mutex_);
        if (!current_) current_ = real();
        return *current_;
    }
    // Installs s (null = the real one); returns the previous one.
    std::shared_ptr<Service> set(std::shared_ptr<Service> s) {
        std::lock_guard lock(mutex_);
        auto previous = current_ ? std::move(current_) : real();
        current_ = s ? std::move(s) : real();
        return previous;
    }

private:
    static std::shared_ptr<Service> real() {
        static const std::shared_ptr<Service> one = std::make_shared<Real>();
        return one;
    }
    std::mutex mutex_;
    std::shared_ptr<Service> current_;
};

// Installs a service for a scope and puts the previous one back.
template <class Service, std::shared_ptr<Service> (*set)(std::shared_ptr<Service>)>
class Scope {
public:
    explicit Scope(std::shared_ptr<Service> s) : previous_(set(std::move(s))) {}
    ~Scope() { set(std::move(previous_)); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::shared_ptr<Service> previous_;
};

}  // namespace os
