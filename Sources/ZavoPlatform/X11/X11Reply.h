#pragma once

#include <cstdlib>
#include <memory>

namespace zavo::platform {

// An XCB reply, which the library allocates with malloc and the caller must free.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T* value) {
    return Reply<T>(value, &std::free);
}

} // namespace zavo::platform
