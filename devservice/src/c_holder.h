#pragma once

#include <memory>

namespace devservice::detail {

/// Calls a C library's free function when the holder goes out of scope.
template <auto free_function>
struct CFree {
    template <class T>
    void operator()(T* object) const {
        if (object != nullptr) free_function(object);
    }
};

template <class T, auto free_function>
using CHolder = std::unique_ptr<T, CFree<free_function>>;

}  // namespace devservice::detail
