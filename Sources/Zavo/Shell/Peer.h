#pragma once

#include <memory>

namespace zavo {

// A coordinator of the application object, as another coordinator holds it. Looked up at each use, so
// that the application object can build its coordinators in one pass although several use each other;
// none is used before the application object has finished building them. Tests hand in one they hold.
template <class T> class Peer {
public:
    explicit Peer(const std::unique_ptr<T>& owner) : owner_(&owner) {}
    explicit Peer(T& object) : object_(&object) {}

    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }

private:
    T* get() const { return owner_ ? owner_->get() : object_; }

    const std::unique_ptr<T>* owner_ = nullptr;
    T* object_ = nullptr;
};

// Built over an owner, the peer is of what it owns.
template <class T> Peer(std::unique_ptr<T>&) -> Peer<T>;
template <class T> Peer(const std::unique_ptr<T>&) -> Peer<T>;

} // namespace zavo
