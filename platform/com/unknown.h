#pragma once
// Reference-counted interfaces in the manner of IUnknown. An interface is an
// abstract class with a static `iid`; `Base` names the interface it extends
// so that asking an object for a base interface finds it. Objects are
// created with a count of one, held through `Ptr`, and delete themselves
// when the last reference goes.
//
// Host and add-in live in different shared objects, each with its own copy
// of this layer: they meet only through these virtual interfaces and ask
// each other for interfaces by id, never with dynamic_cast.

#include <atomic>
#include <type_traits>
#include <utility>

#include "com/guid.h"

namespace com {

class IUnknown {
public:
    static constexpr Guid iid = Guid::parse("{00000000-0000-0000-C000-000000000046}");

    // The interface with that id, with one reference added; nullptr when the
    // object does not offer it.
    virtual void* query_interface(const Guid& iid) = 0;
    virtual unsigned long add_ref() = 0;
    virtual unsigned long release() = 0;

protected:
    ~IUnknown() = default;
};

// Holds one reference. `adopt` takes over a reference the caller was given
// (a factory's result); the constructor from a plain pointer adds its own.
template <class T>
class Ptr {
public:
    Ptr() = default;
    explicit Ptr(T* p) : p_(p) {
        if (p_) p_->add_ref();
    }
    static Ptr adopt(T* p) {
        Ptr r;
        r.p_ = p;
        return r;
    }
    Ptr(const Ptr& o) : Ptr(o.p_) {}
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ptr& operator=(Ptr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ptr() {
        if (p_) p_->release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Asks the object for another of its interfaces; empty when it has none.
    template <class U>
    Ptr<U> query() const {
        if (!p_) return {};
        return Ptr<U>::adopt(static_cast<U*>(p_->query_interface(U::iid)));
    }

private:
    T* p_ = nullptr;
};

// Objects alive in this shared object; DllCanUnloadNow answers from it.
std::atomic<long>& live_objects();

namespace detail {

template <class I, class Self>
void* find_interface(Self* self, const Guid& iid) {
    if (iid == I::iid) return static_cast<I*>(self);
    if constexpr (requires { typename I::Base; }) {
        return find_interface<typename I::Base>(static_cast<I*>(self), iid);
    }
    return nullptr;
}

}  // namespace detail

// Implements IUnknown for a class that offers the listed interfaces.
template <class First, class... Rest>
class Object : public First, public Rest... {
public:
    Object() { ++live_objects(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void* query_interface(const Guid& iid) override {
        void* found = nullptr;
        if (iid == IUnknown::iid) {
            found = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            found = detail::find_interface<First>(this, iid);
            ((found = found ? found : detail::find_interface<Rest>(this, iid)), ...);
        }
        if (found) add_ref();
        return found;
    }
    unsigned long add_ref() override { return ++refs_; }
    unsigned long release() override {
        const unsigned long left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Object() { --live_objects(); }

private:
    std::atomic<unsigned long> refs_{1};
};

// A new object of class T with the caller holding the one reference.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
    return Ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace com
